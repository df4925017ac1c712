// The sign-on callback of vrkadmc. Passwords are read from the terminal without echo, in upper case, and
// every copy this module makes of one is wiped before it goes.
#include "admin/admlogin.h"
#include "admin/admglob.h"
#include "client/comclc/clutil.h"
#include "common/com/sesscntl.h"
#include "common/nls/nlmsg.h"
#include "common/unx/pssec.h"
#include "common/ut/dates.h"
#include "common/ut/hooks.h"
#include "common/ut/strutil.h"
#include "common/ut/vrktypes.h"
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Answers the questions that the session layer asks during sign-on, by prompting at the terminal
// and writing into the caller's records. The session layer enters through gsLoginCallback, whose
// code decides the type of the record and the dialogue that runs. The password dialogues build on
// each other: readPassword does the reading, DoPassword asks for a current password,
// GetNewPassword asks twice for a new one, and the expiry and change dialogues combine the two. A
// result of 0 lets the sign-on go on; 137 and 173 tell that there is no usable password.
constexpr uint16_t kConfirmSize = 65;
// New passwords asked for this often without an acceptable answer end the dialogue, so that a terminal at its
// end of input cannot keep it going for ever.
constexpr int kNewPasswordRounds = 5;

// A message on standard error.
void toStderr(unsigned msgno, ...)
{
    va_list args;
    va_start(args, msgno);
    std::string text = admFormatMessage(msgno, args);
    va_end(args);
    // Written directly and not through OutText, so prompts reach the terminal even in quiet mode
    // or while output is redirected.
    fputs(text.c_str(), stderr);
    fflush(stderr);
}

void lineEndToStderr()
{
    fputc('\n', stderr);
    fflush(stderr);
}

// Reads a password without echo into buffer (maximum characters and the end) -> 0, or 173.
int readPassword(char *buffer, uint16_t maximum)
{
    // The size passed on counts the terminator, so buffer needs maximum + 1 bytes; a limit of 64
    // means a buffer of 65.
    if (clUtReadPassword(buffer, static_cast<uint16_t>(maximum + 1)) != 0) return ADM_LOGIN_READ_FAILED;
    return RC_OK;
}

} // namespace

int DoLoginDialog(loginStart_t *record)
{
    // A name that is already filled in is kept and nothing is asked; a record without a name
    // buffer is passed over as well.
    if (!record->nodeName || record->nodeName[0] != '\0') return RC_OK;
    toStderr(NLMSG(18020));
    // Two bytes beyond the capacity hold the line end and the terminator. With a capacity of 64, a
    // name of 64 characters and its newline fit, and the whole line is consumed.
    std::string line(static_cast<size_t>(record->nodeNameCap) + 2, '\0');
    if (fgets(line.data(), static_cast<int>(line.size()), stdin)) {
        // The rest of a longer line is not read as a command later.
        if (!strchr(line.c_str(), '\n'))
            for (int c = getchar(); c != EOF && c != '\n'; c = getchar()) {}
        // The name ends at the first line-end character and is then limited to nodeNameCap, so
        // nodeName needs one byte more than that for its terminator. At the end of input the name
        // stays empty and the result is still 0.
        size_t n = strcspn(line.c_str(), "\r\n");
        if (n > record->nodeNameCap) n = record->nodeNameCap;
        memcpy(record->nodeName, line.data(), n);
        record->nodeName[n] = '\0';
        for (char *p = record->nodeName; *p; ++p) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    }
    lineEndToStderr();
    return RC_OK;
}

int DoPassword(const char *, char *password, uint16_t maximum)
{
    fflush(stdout);
    fflush(stderr);
    // Without a terminal to prompt at, the dialogue ends before the buffer is touched or a prompt
    // is written.
    if (psCanPrompt() != RC_OK) return ADM_LOGIN_NO_PASSWORD;
    password[0] = '\0';
    toStderr(NLMSG(18021));
    int rc = readPassword(password, maximum);
    // The typed line end is not echoed, so the first call finishes the prompt line and the second
    // leaves an empty line.
    lineEndToStderr();
    lineEndToStderr();
    if (rc != RC_OK) {
        OutMsg(NLMSG(11281), 0);
        OutMsg(NLMSG(1839), 0);
        return ADM_LOGIN_READ_FAILED;
    }
    // An empty answer counts as no password and gives 137, the code for which DisplayErrorMessage
    // stays silent.
    if (password[0] == '\0') return ADM_LOGIN_NO_PASSWORD;
    return RC_OK;
}

int GetNewPassword(char *buffer, uint16_t maximum, unsigned promptMsg)
{
    char confirm[kConfirmSize];
    for (int round = 0; round < kNewPasswordRounds; ++round) {
        toStderr(promptMsg);
        int rc = readPassword(buffer, maximum);
        lineEndToStderr();
        if (rc != RC_OK) return rc;
        toStderr(NLMSG(11346));
        rc = readPassword(confirm, kConfirmSize - 1);
        lineEndToStderr();
        if (rc != RC_OK) {
            // The first entry has already been read into the caller's buffer, so it is wiped when
            // its confirmation cannot be read.
            utWipe(buffer, maximum + 1u);
            return rc;
        }
        // The result is kept in a variable because the wipe on the next line destroys one of the
        // two strings compared.
        const bool same = strcmp(buffer, confirm) == 0;
        utWipe(confirm, sizeof confirm);
        // Equality is tested before emptiness: two empty entries get the notice about an empty
        // password, while one empty and one filled entry count as a mismatch. Either way the next
        // round starts.
        if (!same) {
            toStderr(NLMSG(11311));
        } else if (buffer[0] == '\0') {
            toStderr(NLMSG(1051));
        } else {
            return RC_OK;
        }
    }
    // After five rounds the buffer may still hold the last rejected entry, so it is cleared before
    // giving up.
    utWipe(buffer, maximum + 1u);
    return ADM_LOGIN_NO_PASSWORD;
}

int DoPasswordExpDialog(loginNewPassword_t *record)
{
    toStderr(NLMSG(11344));
    // The old password goes into the session's own password field, which the record shows read-only.
    int rc = DoPassword(record->nodeName, const_cast<char *>(record->password), record->newPasswordCap);
    if (rc != RC_OK) return rc;
    return GetNewPassword(record->newPassword, record->newPasswordCap, NLMSG(11345));
}

int DoNewPassword(loginNewPassword_t *record)
{
    int rc = RC_OK;
    // Only what is missing is asked for: a filled password is taken as it is, and a null one means
    // that the old password is not wanted. DoPasswordExpDialog, in contrast, asks for both.
    if (record->password && record->password[0] == '\0')
        rc = DoPassword(record->nodeName, const_cast<char *>(record->password), record->newPasswordCap);
    if (rc == RC_OK && record->newPassword[0] == '\0')
        rc = GetNewPassword(record->newPassword, record->newPasswordCap, NLMSG(11345));
    return rc;
}

int DoOpenRegDialog(loginRegister_t *) { return RC_OK; }

int DoLoginSuccessful(loginSignedOn_t *record)
{
    if (record->show != 1) return RC_OK;
    OutMsg(NLMSG(11109), 0);
    // Null names are replaced by empty strings, because these values are formatted as message
    // inserts.
    OutMsg(NLMSG(11110), 0, record->serverName ? record->serverName : "", record->serverType ? record->serverType : "");
    OutMsg(NLMSG(11111), 0, static_cast<int>(record->version), static_cast<int>(record->release),
           static_cast<int>(record->level), static_cast<int>(record->sublevel));
    char date[64] = "", time[64] = "";
    // The two buffers serve both dates in turn, so each message must be written before the next
    // dateFmt call.
    dateFmt(&record->serverDate, date, time);
    OutMsg(NLMSG(11112), 0, date, time);
    dateFmt(&record->authDate, date, time);
    OutMsg(NLMSG(11113), 0, date, time);
    return RC_OK;
}

int gsLoginCallback(uint16_t code, void *record)
{
    // The record is cast by its code alone, so the caller must pass the type that belongs to the
    // code. Codes without a case are answered with 0 and do not stop the sign-on.
    switch (code) {
    case LOGIN_START: return DoLoginDialog(static_cast<loginStart_t *>(record));
    case LOGIN_PASSWORD_EXPIRED: return DoPasswordExpDialog(static_cast<loginNewPassword_t *>(record));
    case LOGIN_PASSWORD: {
        auto *rec = static_cast<loginPassword_t *>(record);
        return DoPassword(rec->nodeName, rec->password, rec->passwordCap);
    }
    case LOGIN_NEW_PASSWORD: return DoNewPassword(static_cast<loginNewPassword_t *>(record));
    case LOGIN_REGISTER: return DoOpenRegDialog(static_cast<loginRegister_t *>(record));
    case LOGIN_MESSAGE:
        // These are notices without an answer: an unknown kind prints nothing, and the result is 0
        // in every case.
        switch (static_cast<loginMessage_t *>(record)->kind) {
        case 1:
            toStderr(NLMSG(1801));
            toStderr(NLMSG(1507));
            break;
        case 2: toStderr(NLMSG(1801)); break;
        case 4: toStderr(NLMSG(11312)); break;
        case 5: toStderr(NLMSG(11313)); break;
        case 6: toStderr(NLMSG(1144)); break;
        case 10: toStderr(NLMSG(1051)); break;
        case 11: toStderr(NLMSG(1502)); break;
        case 12: toStderr(NLMSG(1503)); break;
        default: break;
        }
        return RC_OK;
    case LOGIN_SIGNED_ON: return DoLoginSuccessful(static_cast<loginSignedOn_t *>(record));
    default: return RC_OK;
    }
}
