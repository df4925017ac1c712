// Process settings, output routing, return-code messages, the administrator's session and the ends of vrkadmc.
// All output of the program passes through OutText, which knows the terminal, the output file and the
// redirection file of the command being run.
#include "admin/admglob.h"
#include "client/comclc/cledit.h"
#include "client/comclc/clutil.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optfwd.h"
#include "common/unx/psos.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

// Holds the settings that the rest of the program reads and gives it common routines to write
// text, sign on and end. A message number becomes a string in admFormatMessage and goes on to
// OutText, which picks the destinations from mode, quietmode, fileout and the redirection
// variables; a return code is first turned into a message number by the table below. The ends of
// the program meet in exitClient, whose steps depend on their order: the session goes first, the
// closing messages are written while the output file and the message repository are still open,
// and ExitProgram comes last.
int mode = ADM_MODE_INTERACTIVE;
int justdoit = 0;
int itemcommit = 0;
int fileout = 0;
int fileopenrc = 0;
char outfile[ADM_FILENAME_SIZE] = "";
FILE *outlist = nullptr;
int batchRedirectOutput = 0;
int quietmode = 0;
int echoall = 0;
int commadelim = 0;
int tabdelim = 0;
int displayMode = ADM_DISPLAY_AUTO;
char fullcmd[ADM_CMD_SIZE] = "";
int maxrc = 0;
int redirectlevel = -1;
char redirectfile[ADM_FILENAME_SIZE] = "";
FILE *redirectfileout = nullptr;
char CommitCmd[ADM_UOW_CMD_SIZE] = "";
char RollbackCmd[ADM_UOW_CMD_SIZE] = "";
Sess_o *staticSessP = nullptr;
clEditor_t *editorHandle = nullptr;

namespace {

struct CodeMessage {
    int rc;
    // 0 marks a code that is known but shows nothing, unlike a code missing from the table, which
    // is reported with kUnknownCodeMessage.
    unsigned msgno;
};

// The message of each return code the program reports; 137 has none (its sign-on dialogue said enough).
constexpr CodeMessage kCodeMessages[] = {
    {-452, NLMSG(1475)},
    {-451, NLMSG(1474)},
    {-422, NLMSG(1466)},
    {-421, NLMSG(1471)},
    {-420, NLMSG(1470)},
    {-419, NLMSG(1468)},
    {-418, NLMSG(8063)},
    {-417, NLMSG(1465)},
    {-416, NLMSG(1457)},
    {-415, NLMSG(1458)},
    {-414, NLMSG(1451)},
    {-413, NLMSG(1459)},
    {-412, NLMSG(1456)},
    {-411, NLMSG(1463)},
    {-410, NLMSG(1462)},
    {-409, NLMSG(1461)},
    {-408, NLMSG(1460)},
    {-407, NLMSG(1464)},
    {-406, NLMSG(1450)},
    {-405, NLMSG(1295)},
    {-404, NLMSG(1294)},
    {-403, NLMSG(1293)},
    {-402, NLMSG(1453)},
    {-401, NLMSG(1452)},
    {-352, NLMSG(1292)},
    {-351, NLMSG(1291)},
    {-350, NLMSG(1290)},
    {-307, NLMSG(1049)},
    {-306, NLMSG(1047)},
    {-305, NLMSG(1048)},
    {-304, NLMSG(1404)},
    {-303, NLMSG(1403)},
    {-302, NLMSG(1402)},
    {-301, NLMSG(1401)},
    {-300, NLMSG(1400)},
    {-226, NLMSG(8062)},
    {-225, NLMSG(8060)},
    {-224, NLMSG(8059)},
    {-223, NLMSG(8058)},
    {-222, NLMSG(1277)},
    {-221, NLMSG(1276)},
    {-220, NLMSG(1270)},
    {-219, NLMSG(1860)},
    {-218, NLMSG(1859)},
    {-217, NLMSG(8050)},
    {-216, NLMSG(1858)},
    {-215, NLMSG(1856)},
    {-214, NLMSG(1857)},
    {-213, NLMSG(1854)},
    {-212, NLMSG(1853)},
    {-211, NLMSG(1852)},
    {-210, NLMSG(1851)},
    {-209, NLMSG(1850)},
    {-208, NLMSG(1849)},
    {-207, NLMSG(1848)},
    {-206, NLMSG(1847)},
    {-205, NLMSG(1846)},
    {-204, NLMSG(1845)},
    {-203, NLMSG(1844)},
    {-202, NLMSG(1843)},
    {-201, NLMSG(1842)},
    {-190, NLMSG(1865)},
    {-181, NLMSG(8051)},
    {-180, NLMSG(8052)},
    {-161, NLMSG(1021)},
    {-160, NLMSG(1020)},
    {-159, NLMSG(1019)},
    {-158, NLMSG(1018)},
    {-155, NLMSG(1014)},
    {-153, NLMSG(1012)},
    {-152, NLMSG(1011)},
    {-151, NLMSG(1010)},
    {-150, NLMSG(1009)},
    {-57, NLMSG(1275)},
    {-56, NLMSG(1274)},
    {-55, NLMSG(1271)},
    {-54, NLMSG(8053)},
    {-53, NLMSG(1033)},
    {-52, NLMSG(1032)},
    {-51, NLMSG(8049)},
    {-50, NLMSG(1017)},
    {16, NLMSG(1316)},
    {51, NLMSG(8055)},
    {53, NLMSG(8034)},
    {54, NLMSG(1354)},
    {55, NLMSG(1355)},
    {56, NLMSG(1356)},
    {57, NLMSG(1357)},
    {58, NLMSG(1358)},
    {59, NLMSG(1359)},
    {60, NLMSG(8057)},
    {61, NLMSG(8056)},
    {62, NLMSG(1362)},
    {63, NLMSG(1363)},
    {64, NLMSG(1317)},
    {65, NLMSG(1316)},
    {66, NLMSG(1366)},
    {67, NLMSG(1368)},
    {70, NLMSG(8061)},
    {102, NLMSG(8054)},
    {113, NLMSG(1026)},
    {115, NLMSG(1236)},
    {125, NLMSG(1221)},
    {131, NLMSG(8046)},
    {132, NLMSG(8055)},
    {136, NLMSG(1026)},
    {137, 0},
    {151, NLMSG(8047)},
    {156, NLMSG(1000)},
    {500, NLMSG(8045)},
};

constexpr unsigned kUnknownCodeMessage = NLMSG(1235);
constexpr unsigned kGatewayMessage = NLMSG(1009);

// This platform keeps no gateway name for the message of code -150.
constexpr char kNoGateway[] = "";

} // namespace

void OutText(const char *text, int redirect)
{
    // Redirected text goes to the redirection file alone, neither to the terminal nor to the
    // output file. With batchRedirectOutput set the test fails on purpose, so the text takes the
    // ordinary way to standard output.
    if (redirect && redirectlevel != -1 && !batchRedirectOutput) {
        if (redirectfileout) fputs(text, redirectfileout);
        return;
    }
    // A batch command with an output file writes there instead of the terminal; in the other modes
    // the text goes to both.
    if (!quietmode && !(mode == ADM_MODE_BATCH && fileout)) fputs(text, stdout);
    fflush(stdout);
    if (fileout && outlist) fputs(text, outlist);
}

std::string admFormatMessage(unsigned msgno, va_list args)
{
    // Room for the repository's longest message, which nlvsprintf may fill.
    std::string text(NL_MSG_MAX, '\0');
    nlvsprintf(text.data(), static_cast<uint16_t>(msgno), args);
    // The buffer was sized for the longest message, so it is cut back to the terminator; otherwise
    // callers that test text.back() would see a null character instead of the line end.
    text.resize(strlen(text.c_str()));
    return text;
}

void OutMsg(unsigned msgno, int redirect, ...)
{
    va_list args;
    va_start(args, redirect);
    std::string line = admFormatMessage(msgno, args);
    va_end(args);
    OutText(line.c_str(), redirect);
}

unsigned admErrorMessageFor(int rc)
{
    // The search is linear and takes the first match, so the order of the table has no effect, but
    // a code entered twice would show its first message only.
    for (const CodeMessage &c : kCodeMessages)
        if (c.rc == rc) return c.msgno;
    return kUnknownCodeMessage;
}

namespace {

std::string formatted(unsigned msgno, ...)
{
    va_list args;
    va_start(args, msgno);
    std::string text = admFormatMessage(msgno, args);
    va_end(args);
    return text;
}

} // namespace

void DisplayErrorMessage(int rc)
{
    // A server that stopped answering is named as such, not as a connection that failed.
    if (uint32_t waited = rc == -50 && staticSessP ? sessAnswerTimedOut(staticSessP) : 0) {
        // The value from sessAnswerTimedOut is both the test and the insert: 0 means no timeout
        // was noted, and code -50 then gets its ordinary message from the table.
        std::string text = formatted(NLMSG(1016), waited);
        if (!text.empty() && text.back() != '\n') text += '\n';
        OutText(text.c_str(), 0);
        return;
    }
    unsigned msgno = admErrorMessageFor(rc);
    // Code 137 ends here without output, because its table entry is 0.
    if (msgno == 0) return;
    // The two messages that carry an insert get theirs; the others take none.
    std::string text = msgno == kUnknownCodeMessage ? formatted(msgno, rc)
                       : msgno == kGatewayMessage   ? formatted(msgno, kNoGateway)
                                                    : formatted(msgno);
    // Messages shared with the other programs may leave the line end to the caller: the report is a line.
    if (!text.empty() && text.back() != '\n') text += '\n';
    OutText(text.c_str(), 0);
}

void InitializeSessionValues(Sess_o *sess) { sess->sessFillSCBadmin(sess, '*', '?', 1); }

int EstablishServerSession(Sess_o *sess)
{
    // The form of sign-on, the client type and the session values are all set before CheckSession,
    // which does the sign-on with them.
    sess->sessSetUint8(sess, SESS_U8_SIGNONFORM, 1);
    uint8_t type = mode == ADM_MODE_CONSOLE ? CT_ADMIN_CONSOLE
                   : mode == ADM_MODE_MOUNT ? CT_ADMIN_MOUNT
                                            : CT_ADMIN_CLIENT;
    sess->sessSetUint8(sess, SESS_U8_CLIENTTYPE, type);
    InitializeSessionValues(sess);
    int rc = CheckSession(sess, 0);
    // The message is shown here, so a caller that gets a code other than 0 need not report it
    // again.
    if (rc != RC_OK) DisplayErrorMessage(rc);
    trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 18031, rc);
    return rc;
}

void CloseServerSession(Sess_o *sess)
{
    // The session is closed before it is terminated. The object itself stays allocated, which lets
    // SendCommandToServer sign on again with the same pointer; exitClient is the one that deletes
    // it.
    sess->sessClose(sess);
    trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 18033);
    sess->sessTerminate(sess);
    trNlsTracePoint(__FILE__, __LINE__, TR_GENERAL, 18034);
}

namespace {

[[noreturn]] void exitClient(Sess_o *sess, int code, bool withMessages)
{
    // The editor ends before any closing message is written, and its handle is cleared so that
    // nothing uses it afterwards.
    EndEditor(editorHandle);
    editorHandle = nullptr;
    if (sess) {
        CloseServerSession(sess);
        delete_SessionObject(sess);
        // DisplayErrorMessage and BreakHandler read staticSessP, so it must not go on pointing at
        // the deleted object.
        if (staticSessP == sess) staticSessP = nullptr;
    }
    psCleanUpatExit();
    // These messages need the repository and may go to the output file, so they come before the
    // fclose and the nlterm below.
    if (withMessages) {
        OutMsg(NLMSG(11281), 0);
        OutMsg(NLMSG(8002), 0, code);
        OutMsg(NLMSG(11281), 0);
    }
    if (outlist) {
        fclose(outlist);
        outlist = nullptr;
        // Clearing outlist and fileout together keeps a later OutText from writing to the closed
        // file.
        fileout = 0;
    }
    if (redirectfileout && !batchRedirectOutput) fclose(redirectfileout);
    redirectfileout = nullptr;
    // The repository is closed only on the way that used it for the messages; ExitClient2 serves
    // the case in which it could not be opened.
    if (withMessages) nlterm();
    ExitProgram(code);
}

} // namespace

void ExitClient(Sess_o *sess, int code) { exitClient(sess, code, true); }

void ExitClient2(Sess_o *sess, int code) { exitClient(sess, code, false); }

void ExitProgram(int code)
{
    destroyNlsGlobalObject();
    fflush(stdout);
    // The internal code is not the exit status: clUtExitStatus translates it, so negative codes
    // can be passed here as they are.
    exit(clUtExitStatus(code));
}

void BreakHandler(int)
{
    OutMsg(NLMSG(11281), 0);
    OutMsg(NLMSG(8035), 0);
    // ExitClient does not return, so the main flow is not resumed after an interrupt.
    ExitClient(staticSessP, maxrc);
}

void SetBreakHandler()
{
    // The handler only notes the signal; BreakHandler runs at the next safe point of the main flow, and a second
    // signal ends the program at once with the highest return code so far.
    clUtSetInterruptAction(BreakHandler, &maxrc);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) clUtCatchSignal(sig);
}

void admRaiseMaxrc(int rc)
{
    // The code keeps its sign: with maxrc at 4, a code of -50 makes it -50, and a later 8 leaves
    // it there. Codes of equal magnitude keep the earlier one.
    if (abs(rc) > abs(maxrc)) maxrc = rc;
}

std::string admMessageText(unsigned msgno)
{
    std::string text(NL_MSG_MAX, '\0');
    nlsprintf(text.data(), msgno);
    // The text is cut at its terminator first and then loses its line ends, because callers
    // compare it with typed words or use its length as the prompt width, where a trailing newline
    // would count.
    text.resize(strlen(text.c_str()));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

void admFormatUowCommand(char *command, unsigned msgno)
{
    std::string text = admMessageText(msgno);
    // The command array must hold ADM_UOW_CMD_SIZE bytes; a longer message text is cut to 29
    // characters.
    snprintf(command, ADM_UOW_CMD_SIZE, "%s", text.c_str());
}

void UpperCase(char *text)
{
    // Holds the quote character that is open, or 0. Only the same character closes it, so an
    // apostrophe inside double quotes does not end the quoted part.
    char quote = 0;
    for (char *p = text; *p; ++p) {
        if (quote) {
            if (*p == quote) quote = 0;
        } else if (*p == '"' || *p == '\'') {
            // Only a to z are changed, without regard to the locale, so bytes of other code sets
            // pass through unaltered.
            quote = *p;
        } else if (*p >= 'a' && *p <= 'z') {
            *p = static_cast<char>(*p - 'a' + 'A');
        }
    }
}

void ConvertFileName(char *) {}
