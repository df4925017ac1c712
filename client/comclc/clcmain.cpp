// Process frame of vrkc: start-up in the order the options must be read, the command loop, the dispatcher,
// the scheduler's callback, the final statistics of a command and the two shut-down paths.
#include "client/comclc/clcmain.h"
#include "client/comclc/clchand.h"
#include "client/comclc/clcparse.h"
#include "client/comclc/cledit.h"
#include "client/comclc/clerrmsg.h"
#include "client/comclc/clprompt.h"
#include "client/comclc/clsignon.h"
#include "client/comclc/clutil.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/cuoptps.h"
#include "common/fs/corrtab.h"
#include "common/fs/fslist.h"
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nllog.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optobj.h"
#include "common/opt/optvalid.h"
#include "common/sch/sched.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/unx/pssec.h"
#include "common/ut/dates.h"
#include "common/ut/instr.h"
#include "common/ut/numfmt.h"
#include "common/ut/strutil.h"
#include "common/ut/timers.h"
#include "common/ut/trace.h"
#include "common/ut/vrcore.h"
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/time.h>

// Runs one client process from the first option scan to its exit code. vrcmain calls vrcInit,
// which fills the global control block and creates options and session, then vrcLoop, which passes
// each parsed command to DoFunc and reads on while LOOP or a macro is active. The scheduler
// reaches the same DoFunc through schCallBack. Parser, handlers and shut-down share vrkcCB;
// vrkcStatVar gathers the counters of one command, cleared by DoFunc before the handler runs.
// VrcNormalCleanUp serves ordinary ends and endRun, CleanUp serves interrupts and exits itself,
// and cleanedUp keeps one from repeating the other.
vrkcCB_t vrkcCB;
vrkcStat_t vrkcStatVar;

namespace {

// Filled by the option passes of vrcInit. optErrorReset has to empty it before another pass, or
// reportOptions could show the line and keyword of an earlier failure.
optError *optionErrors = nullptr;
// Set while DoFunc logged the start of a scheduled command to the schedule log.
char scheduleName[CLC_LINE_SIZE];
// Fetched once, at the start of a scheduled command, and used again for its end message, so both
// log lines name the same event. clcCurrentSchedule needs at least 24 bytes here.
char scheduleDate[64];

bool isBackupCommand(int32_t cmd) { return cmd == CMD_INCREMENTAL || cmd == CMD_SELECTIVE || cmd == CMD_ARCHIVE; }
bool isRestoreCommand(int32_t cmd) { return cmd == CMD_RESTORE || cmd == CMD_RETRIEVE; }

// The code stored in the error object wins, because it belongs to the line, keyword and file shown
// with it. The caller's rc is used only when there is no object or it holds no code.
void reportOptions(int rc)
{
    optError *e = optionErrors;
    ReportOptionError(e && e->rc ? e->rc : static_cast<uint32_t>(rc), e ? e->lineNumber : 0, e ? e->keyword : "",
                      e ? e->line : "", e ? e->fileName : "");
}

// Can be called from the middle of vrcInit: the clean-up tests session, operands and option
// objects for null before it releases them.
[[noreturn]] void endRun(int code)
{
    VrcNormalCleanUp(&vrkcCB);
    clUtExit(code);
}

// The early-scan values are the caller's: freed once start-up has used them.
void freeLocalOptions()
{
    // The table ends at the entry without a name. Clearing the pointer after the free keeps a
    // second call from freeing the same text again.
    for (clPreScanEntry_t *e = clcLocalOptions; e->name; ++e) {
        if (e->value) VRK_FREE(e->value);
        e->value = nullptr;
    }
}

// An option given on the command line before the option files are read -> 0 or the validator's code.
int earlyOption(int row, const char *keyword)
{
    // An option that was not given also returns 0, so a caller that acts on an accepted value has
    // to test the table entry again, as vrcInit does.
    char *value = clcLocalOptions[row].value;
    if (!value) return 0;
    char word[64];
    snprintf(word, sizeof word, "%s", keyword);
    return optionObjectP->optValidateOption(optionObjectP, value, word, 0, 1, 8);
}

// Turns the two 32-bit start fields that DoFunc stamped back into the form SubTod takes.
void timevalOf(const vrkcStat_t &stats, struct timeval *start)
{
    start->tv_sec = stats.startSec;
    start->tv_usec = stats.startUsec;
}

// The result may point into field, past the leading blanks, so field must outlive it and the next
// call with the same buffer overwrites the text. The statistics functions therefore use one count
// per message.
const char *count(uint32_t value, char *field)
{
    const char *text = numFormatUint32ToString(value, field, 16, 0);
    if (!text) return "";
    while (*text == ' ') ++text;
    return text;
}

const char *hundredths(double microseconds, char *field)
{
    // A hundredth of a second is 10000 microseconds, and the remainder is dropped: 12345678
    // microseconds give 1234, which stands for 12.34 seconds. Zero or negative times give 0.
    uint32_t h = microseconds > 0 ? static_cast<uint32_t>(microseconds / 10000.0) : 0;
    const char *text = numFormatUint32ToString(h, field, 20, 2);
    if (!text) return "";
    while (*text == ' ') ++text;
    return text;
}

const char *elapsedText(double microseconds, char *out, size_t size)
{
    // The range is tested before the cast, because converting a double that does not fit the
    // integer type is undefined. Values outside it become 4294967295 seconds.
    unsigned long seconds = microseconds >= 0 && microseconds / 1000000.0 < 4294967295.0
                                ? static_cast<unsigned long>(microseconds / 1000000.0)
                                : 4294967295UL;
    const char sep = nls.timeSeparator ? nls.timeSeparator : ':';
    // Hours are not reduced to days, so they may take more than two digits: 3725 seconds give
    // 01:02:05, and 360000 seconds give 100:00:00.
    snprintf(out, size, "%02lu%c%02lu%c%02lu", seconds / 3600, sep, (seconds / 60) % 60, sep, seconds % 60);
    return out;
}

// ESC at the prompt: the user may leave LOOP mode.
void escapeAtPrompt(vrkcCB_t *cb)
{
    nlfprintf(stderr, 11325);
    // Only answer 1 ends LOOP mode. The run does not stop here: vrcLoop tests the flag after
    // DoFunc returns, and still reads on while a macro is open.
    if (CheckResp(11325) == 1) cb->loop = 0;
    nlfprintf(stderr, 11326);
}

} // namespace

void InitVrkcCB(vrkcCB_t *cb)
{
    // Clears everything, cleanedUp and all pointers included, so this must run before the session,
    // editor or operands are stored in the block; a later call would lose them.
    memset(cb, 0, sizeof *cb);
    cb->verbose = 1;
    cb->progressConstant = 8;
    cb->traceSelector = 'g';
    cb->input = stdin;
    cb->canPrintInCleanUp = clUtCanPrintInCleanUp();
    cb->preservePath = 1;
    cb->stdoutRedirected = clUtIsStdoutRedirected();
    clUtGetScreenSize(&cb->screenRows, &cb->screenColumns);
    cb->sleepCallback = clcSleepCallbackFunc;
    cb->sleepCallbackArg = cb;
}

// Uses plain printf and a fixed text because vrcInit can get here before any message text is
// loaded. It also bypasses VrcNormalCleanUp, which works with objects that may not exist yet. The
// file name printed is this one, so the line number only makes sense for calls made from here.
[[noreturn]] void OutOfMemory(int sourceLine)
{
    printf("CRITICAL ERROR: unable to allocate memory for ZOMA initialization.\n");
    printf("                file (%s), line (%d)\n", __FILE__, sourceLine);
    fflush(stdout);
    vrkFreeMemoryList();
    exit(-1);
}

// The command line is parsed twice: first only for the options in clcLocalOptions, which affect
// how the option files are read, then in full once those files and the final language are known.
// Failures leave through OutOfMemory or endRun and never come back, so a return from here means 0.
int vrcInit(int argc, char **argv)
{
    if (vrCoreInit() == RC_NO_MEMORY) OutOfMemory(__LINE__);
    if (!getNlsGlobalObjectHandle() || !getNlsGlobalObjectHandle()->nlsPrivDataP) OutOfMemory(__LINE__);
    optionErrors = new_optError();
    if (!optionErrors) OutOfMemory(__LINE__);
    if (new_TraceObject() == RC_NO_MEMORY) OutOfMemory(__LINE__);
    if (clUtPreInitialize(argc, argv, CleanUp) == RC_NO_MEMORY) OutOfMemory(__LINE__);
    FileSubsystemInit();
    InitVrkcCB(&vrkcCB);
    optionObjectP = new_optionObject(CLIENT_BACKUP, nullptr);
    if (!optionObjectP) OutOfMemory(__LINE__);
    clientOptions *o = optionObjectP->optP;
    optionObjectP->optEnvVarInit(optionObjectP);

    // First load, with the language known before any option file is read, so that errors in those
    // files can already be reported as messages.
    if (nlinitAtStartup(o->language, 10, o->error_log, "VRK_DIR") != 0) endRun(11);
    vrkcCB.messagesReady = 1;
    trReset();

    clcParseCmdLine(argc, argv, clcLocalOptions);
    int largeBuffers = TOGGLE_UNKNOWN;
    // LARGECOMMBUFFERS wins when both keywords are given. The text is turned into a number now
    // because freeLocalOptions releases it before the value is applied.
    char *large = clcLocalOptions[CLC_LOCAL_LARGECOMMBUFFERS].value ? clcLocalOptions[CLC_LOCAL_LARGECOMMBUFFERS].value
                                                                    : clcLocalOptions[CLC_LOCAL_USELARGEBUFFERS].value;
    if (large) largeBuffers = utilParseToggle(large, 1, 0);
    if (earlyOption(CLC_LOCAL_TRACEMAX, "TRACEMAX") != 0) trReset();
    if (earlyOption(CLC_LOCAL_TRACEFILE, "TRACEFILE") != 0) trReset();
    else if (const char *file = clcLocalOptions[CLC_LOCAL_TRACEFILE].value)
        snprintf(o->traceFileName, sizeof o->traceFileName, "%s", file);
    char userFile[OPT_PATH_LEN] = "";
    if (const char *file = clcLocalOptions[CLC_LOCAL_OPTFILE].value) {
        snprintf(o->optFileName, sizeof o->optFileName, "%s", file);
        // A copy is needed, since the early value is freed before optProcessOptions gets the path.
        snprintf(userFile, sizeof userFile, "%s", file);
    }
    if (earlyOption(CLC_LOCAL_CLUSTERNODE, "CLUSTERNODE") != 0) trReset();
    else if (clcLocalOptions[CLC_LOCAL_CLUSTERNODE].value) optSetPreparsedClusterNode(optionObjectP);
    if (earlyOption(CLC_LOCAL_NODENAME, "NODENAME") != 0) trReset();
    else if (clcLocalOptions[CLC_LOCAL_NODENAME].value) optSetPreparsedNodename(optionObjectP);
    freeLocalOptions();

    // Only an OPTFILE that cannot be opened gives way to the default file; a statement that fails in it is
    // reported once, at its line, like one of the default file.
    const bool optFileGiven = userFile[0] != '\0';
    int rc = optionObjectP->optProcessOptions(optionObjectP, 1, userFile, 1, optionErrors);
    if (rc == RC_OPT_FILE_OPEN && optFileGiven) {
        nlfprintf(stderr, 1838, userFile);
        nlfprintf(stderr, 1841);
        fputs("\n\n", stderr);
        userFile[0] = '\0';
        optErrorReset(optionErrors);
        rc = optionObjectP->optProcessOptions(optionObjectP, 1, userFile, 1, optionErrors);
    }
    if (rc != 0) {
        reportOptions(rc);
        endRun(-1);
    }
    // Set after the option file was processed so that the command line overrides it.
    // TOGGLE_UNKNOWN, the starting value when neither keyword was given, leaves the file's setting
    // alone.
    if (largeBuffers != TOGGLE_UNKNOWN) o->LargeCommBufSize = static_cast<uint32_t>(largeBuffers);

    // The option file may have changed the language, so the messages are loaded again. While the
    // flag is 0, CleanUp prints no interrupt message.
    vrkcCB.messagesReady = 0;
    if (nlinitAtStartup(o->language, 50, o->error_log, "VRK_DIR") != 0) endRun(13);
    vrkcCB.messagesReady = 1;
    nlprintf(11000, 3, 1, 0, 8, " ");

    if (StartEditor(&vrkcCB.editor, clUtUseFget()) == RC_NO_MEMORY) OutOfMemory(__LINE__);
    if (clUtPostInitialize() != 0) endRun(-1);

    rc = clcParseCmdLine(argc, argv, nullptr);
    if (rc != 0) {
        clUtExitingNotification();
        endRun(rc);
    }
    // Can be decided only after the full parse, which sets cmd. SCHEDULE is the one command for
    // which this call is left out.
    if (vrkcCB.cmd != CMD_SCHEDULE) clUtCatchSignal(SIGHUP);

    char systemFile[OPT_PATH_LEN] = "";
    optErrorReset(optionErrors);
    rc = optionObjectP->optProcessOptions(optionObjectP, 2, systemFile, 1, optionErrors);
    if (rc != 0) {
        reportOptions(rc);
        endRun(-1);
    }
    // 403 is the only answer that lets the run go on; any other ends it before a session is
    // created.
    if (optionObjectP->optCheckUser(optionObjectP) != 403) {
        nlfprintf(stderr, 1216);
        endRun(-1);
    }
    vrkcCB.sess = new_SessionObject(o);
    if (!vrkcCB.sess) {
        nlfprintf(stderr, 1030);
        fputc('\n', stderr);
        endRun(11);
    }
    Sess_o *sess = vrkcCB.sess;
    char owner[ID_NAME_SIZE] = "";
    psGetOwner(owner);
    // Root gets an empty owner, every other user the own name. LoopCleanUp copies this value back
    // as the access owner after each command.
    sess->sessSetString(sess, SESS_STR_OWNER, strcmp(owner, "root") == 0 ? "" : owner);
    vrkcCB.fsTable = new_CorrSTable(sess, sess->sessGetString(sess, SESS_STR_NODENAME));
    // cmd still holds the command from the process's own command line, so this separates a single
    // batch command from an interactive LOOP.
    if (vrkcCB.cmd != CMD_LOOP) sess->sessSetBool(sess, SESS_BOOL_GIVEUPAUTH, 1);
    return 0;
}

int vrcLoop(int argc, char **argv)
{
    vrkcCB_t *cb = &vrkcCB;
    int rc = 0;
    // The result of a macro as a whole: the first failure of its MACRO command or of a command read from its
    // files (one that did not parse included), kept until the next command of the terminal or command line.
    int macroRc = 0;
    // The first command was already parsed by vrcInit, so each round runs a command first and
    // parses the next one at its end. A single batch command makes one round.
    do {
        // The safe point of the loop: an interrupt noted meanwhile signs off and ends the run here.
        clUtCheckInterrupt();
        rc = 0;
        // Taken before the command runs, because a successful MACRO raises macroNesting itself.
        // The test for CMD_MACRO makes the opening command count at nesting 0 too, so a macro file
        // that cannot be opened also sets macroRc.
        const bool partOfMacro = cb->macroNesting > 0 || cb->cmd == CMD_MACRO;
        if (!partOfMacro && cb->cmd != CMD_NONE) macroRc = 0;
        clientOptions *o = cb->sess->sessGetOptions(cb->sess);
        // Handlers such as the queries pass nodeName on as the access node, so a command that
        // named none gets this client's own.
        if (cb->nodeName[0] == '\0') snprintf(cb->nodeName, sizeof cb->nodeName, "%s", o->machineName);
        if (Trace[TR_GENERAL]) {
            trPrintf(__FILE__, __LINE__, "\nCommand line operands are:\n");
            // The operands of SET PASSWORD are passwords: they never reach the trace file.
            const bool secret = cb->cmd == CMD_SET && cb->subCmd == SUB_PASSWORD;
            for (int i = 0; i < cb->operandCount; ++i)
                trPrintf(__FILE__, __LINE__, "\toperand[%d] is '%s'\n", i,
                         secret && i > 0 ? "********" : cb->operands[i]);
        }
        if (o->tcpDebug) nlprintf(11290);
        if (cb->cmd == CMD_SCHEDULE) {
            // An unattended client needs the node's password in its keeping (PASSWORDACCESS GENERATE). A
            // refused SCHEDULE is a failed command: a batch run of it must not end as a success.
            if (o->passwordAccess != 1) {
                nlprintf(1817);
                rc = CLC_RC_REFUSED;
            } else if (cb->loop) {
                nlprintf(1818);
                rc = CLC_RC_REFUSED;
            } else {
                rc = VrcSchedule(cb);
            }
        } else {
            rc = DoFunc(cb);
        }
        // An interrupt noted during the command ends the run here, before its result is recorded;
        // CleanUp then prints the statistics that DoFunc left out.
        clUtCheckInterrupt();
        // Only the first failure is kept: commands returning 0, 8, 12 and 0 leave macroRc at 8,
        // and a batch run ends with 8 although its last command succeeded.
        if (partOfMacro && rc != 0 && macroRc == 0) macroRc = rc;
        if (cb->cmd != CMD_LOOP && cb->cmd != CMD_QUIT && cb->cmd != CMD_SCHEDULE) {
            if (Trace[TR_INSTR_CLIENT]) trPrintInstr(5);
            if (Trace[TR_INSTR_CLIENT_DETAIL]) trPrintInstrDetail(19);
        }
        if (cb->loop || cb->macroNesting > 0) {
            int parsed;
            // A line that does not parse is dropped and the next one read, so DoFunc sees only
            // parsed commands. The clean-up comes before each parse, because it clears the
            // operands that the parse fills.
            do {
                LoopCleanUp();
                const bool fromMacro = cb->macroNesting > 0;
                parsed = clcParseCmdLine(argc, argv, nullptr);
                // A macro line that does not parse is a failed command of the macro; an empty line is none.
                if (fromMacro && parsed != 0 && cb->line[0] != '\0' && macroRc == 0) macroRc = parsed;
            } while (parsed != 0);
        }
    } while (cb->loop || cb->macroNesting > 0);
    // A batch run that ends with its macro ends with the macro's result.
    if (rc == 0) rc = macroRc;
    clUtExitingNotification();
    VrcNormalCleanUp(cb);
    // A run that did its work but could not keep the node's password does not end as a success.
    if (rc == 0 && clcPasswordFileFailed()) rc = CL_RC_PASSWORD_NOT_STORED;
    return rc;
}

int vrcmain(int argc, char **argv)
{
    int rc = vrcInit(argc, argv);
    if (rc == 0) rc = vrcLoop(argc, argv);
    return rc;
}

int DoFunc(vrkcCB_t *cb)
{
    // Wipes the start time along with the counters, so it has to come before the time is stamped
    // below.
    ClearStats();
    bool logged = false;
    // A scheduled backup or restore gets a start line, an end line and a line on each side of its
    // statistics. When clcCurrentSchedule finds no scheduler, logged stays false and none of the
    // four is written.
    if (getNlsGlobalObjectHandle()->schedLogCopy && cb->scheduler &&
        (isBackupCommand(cb->cmd) || isRestoreCommand(cb->cmd))) {
        char buffer[NL_MSG_MAX];
        if (clcCurrentSchedule(cb, scheduleName, sizeof scheduleName, scheduleDate)) {
            nlsprintf(buffer, 11432, scheduleName, scheduleDate);
            LogSchedMsg(buffer);
            logged = true;
        }
    }
    if (Trace[TR_INSTR_CLIENT]) trPrintInstr(0);
    if (Trace[TR_INSTR_CLIENT_DETAIL]) trPrintInstrDetail(0);
    struct timeval start {};
    gettimeofday(&start, nullptr);
    vrkcStatVar.startSec = static_cast<int32_t>(start.tv_sec);
    vrkcStatVar.startUsec = static_cast<int32_t>(start.tv_usec);

    Sess_o *sess = cb->sess;
    int rc = 0;
    // ESC has its own branch ahead of the table. A command id without a table row does nothing and
    // gives 0, while a row without a handler is refused by name.
    if (cb->cmd == CMD_ESCAPE) {
        escapeAtPrompt(cb);
    } else if (const clcCmdEntry_t *row = clcCommandRow(cb->cmd)) {
        rc = row->handler ? row->handler(cb) : clcNotAvailable(row->name);
    }
    // An interrupted command's statistics are shown by the interrupt's clean-up, after the sign-off.
    if (clUtInterruptPending()) return static_cast<int16_t>(rc);

    if (logged) {
        char buffer[NL_MSG_MAX];
        nlsprintf(buffer, 11433, scheduleName, scheduleDate);
        LogSchedMsg(buffer);
    }
    if (isBackupCommand(cb->cmd) || isRestoreCommand(cb->cmd)) {
        char buffer[NL_MSG_MAX];
        if (logged) {
            nlsprintf(buffer, 11434);
            LogSchedMsg(buffer);
        }
        if (isBackupCommand(cb->cmd)) DispInsertStats(vrkcStatVar, sess, cb->cmd);
        else DispRestoreStats(vrkcStatVar, sess, cb->cmd);
        if (logged) {
            nlsprintf(buffer, 11435);
            LogSchedMsg(buffer);
        }
    }
    // Only the low 16 bits go back, with their sign: -1 stays -1, but 65536 would arrive as 0.
    // Handler codes must fit that range.
    return static_cast<int16_t>(rc);
}

int schCallBack(char *command)
{
    TRACE(TR_GENERAL, "Arrived at vrc callback, cmd = %s\n", command ? command : "");
    vrkcCB_t *cb = &vrkcCB;
    int rc = 0;
    // An ordinary command takes one round. When it opens a macro, macroNesting keeps the loop
    // going through the lines of the file. Any result but 0 or 4 stops it, whereas vrcLoop goes on
    // after a failed macro line.
    do {
        char *argv[] = {command, nullptr};
        rc = clcParseCmdLine(0, argv, nullptr);
        if (rc == 0) {
            if (cb->nodeName[0] == '\0' && cb->sess)
                snprintf(cb->nodeName, sizeof cb->nodeName, "%s", cb->sess->sessGetString(cb->sess, SESS_STR_NODENAME));
            rc = DoFunc(cb);
        }
        // Runs after the command, even a failed one, so that the next scheduled command does not
        // inherit its operands or access names.
        LoopCleanUp();
    } while ((rc == 0 || rc == 4) && cb->macroNesting > 0);
    return rc;
}

Sess_o *GetSessionAddress() { return vrkcCB.sess; }

void ClearStats() { memset(&vrkcStatVar, 0, sizeof vrkcStatVar); }

void DispInsertStats(vrkcStat_t stats, Sess_o *sess, int32_t cmd)
{
    // A command that ended before it looked at an object prints no block of zeros.
    if (stats.inspected == 0) return;
    // 10 is 2 plus 8, and the 8 is added only for a connected session. The flush at the end tests
    // that bit, which also keeps it from using a null sess.
    const uint8_t flags = sess && IsConnected(sess) ? 10 : 2;
    struct timeval end {
    }, start{};
    gettimeofday(&end, nullptr);
    timevalOf(stats, &start);
    const double elapsed = SubTod(&end, &start);
    char f[64], bytes[64], rate[64], aggregate[64], elapsedBuf[64];
    putchar('\n');
    cuLogEvent(flags, sess, 14952, count(stats.inspected, f));
    cuLogEvent(flags, sess, cmd == CMD_ARCHIVE ? 14953 : 14954, count(stats.backedUp, f));
    cuLogEvent(flags, sess, 14958, count(stats.updated, f));
    cuLogEvent(flags, sess, 14960, count(stats.rebound, f));
    cuLogEvent(flags, sess, 14957, count(stats.expired, f));
    cuLogEvent(flags, sess, 14959, count(stats.failed, f));
    cuLogEvent(flags, sess, 14961, numFormatUint64ToMegKB(stats.bytes, bytes, 8));
    cuLogEvent(flags, sess, 14963, hundredths(stats.transferTime, f));
    cuLogEvent(flags, sess, 14966, numCalcXferRate(stats.bytes, stats.transferTime, rate));
    // The line before divides by the transfer time alone; this one divides by the whole time since
    // DoFunc stamped the start, so work between transfers lowers it.
    cuLogEvent(flags, sess, 14967, numCalcXferRate(stats.bytes, elapsed, aggregate));
    // Share of the bytes left after compression: 250 of 1000 keep 25 and save 75. Without a byte
    // count it stays 100, which reports 0 saved and avoids a division by zero. A result of 0 is
    // raised to 1, so at most 99 percent is reported as saved.
    uint32_t kept = 100;
    if (stats.bytesBefore.hi || stats.bytesBefore.lo) {
        kept = Percent64(stats.bytesAfter, stats.bytesBefore);
        if (kept == 0) kept = 1;
    }
    // Data can grow under compression. The subtraction is unsigned, so a kept value of 120 would
    // wrap to a huge number without this test.
    const uint32_t saved = kept >= 100 ? 0 : 100 - kept;
    cuLogEvent(flags, sess, 14968, count(saved, f));
    cuLogEvent(flags, sess, 14964, elapsedText(elapsed, elapsedBuf, sizeof elapsedBuf));
    if (Trace[TR_STATS]) {
        char before[64], after[64];
        trPrintf(__FILE__, __LINE__, "Total number of bytes pre-compress:  %8s\n",
                 numFormatUint64ToString(stats.bytesBefore, before, sizeof before));
        trPrintf(__FILE__, __LINE__, "Total number of bytes post-compress: %8s\n",
                 numFormatUint64ToString(stats.bytesAfter, after, sizeof after));
        // Guards the average below against dividing by zero when objects were inspected but none
        // was sent.
        if (stats.backedUp > 0) {
            vrUint64_t rest;
            char average[64];
            trNlsPrintf(__FILE__, __LINE__, 14962,
                        numFormatUint64ToMegKB(Div64(stats.bytesBefore, pkMake64(stats.backedUp), &rest), average, 8));
        }
    }
    if (flags & 8) sess->sessFlushVerb(sess);
}

void DispRestoreStats(vrkcStat_t stats, Sess_o *sess, int32_t cmd)
{
    // Failures alone are enough for a report here, so a restore in which every object failed still
    // shows its count.
    if (stats.restored == 0 && stats.failed == 0) return;
    const bool connected = sess && IsConnected(sess);
    const uint8_t flags = connected ? 10 : 2;
    if (connected) sess->sessFlushEvent(sess);
    struct timeval end {
    }, start{};
    gettimeofday(&end, nullptr);
    timevalOf(stats, &start);
    const double elapsed = SubTod(&end, &start);
    char f[64], bytes[64], rate[64], aggregate[64], elapsedBuf[64];
    putchar('\n');
    cuLogEvent(flags, sess, cmd == CMD_RETRIEVE ? 14956 : 14955, count(stats.restored, f));
    cuLogEvent(flags, sess, 14959, count(stats.failed, f));
    cuLogEvent(flags, sess, 14961, numFormatUint64ToMegKB(stats.bytes, bytes, 8));
    cuLogEvent(flags, sess, 14963, hundredths(stats.transferTime, f));
    cuLogEvent(flags, sess, 14966, numCalcXferRate(stats.bytes, stats.transferTime, rate));
    cuLogEvent(flags, sess, 14967, numCalcXferRate(stats.bytes, elapsed, aggregate));
    cuLogEvent(flags, sess, 14964, elapsedText(elapsed, elapsedBuf, sizeof elapsedBuf));
    if (connected) sess->sessFlushVerb(sess);
}

// Undoes what a single command left in the session and the control block. The session itself,
// nodeName and the macro levels are kept for the next command.
void LoopCleanUp()
{
    vrkcCB_t *cb = &vrkcCB;
    if (Sess_o *sess = cb->sess) {
        const char *node = sess->sessGetString(sess, SESS_STR_NODENAME);
        const char *owner = sess->sessGetString(sess, SESS_STR_OWNER);
        if (node && *node) sess->sessSetString(sess, SESS_STR_ACCESSNODE, node);
        // The super-user's own owner is empty (any owner): a FROMOWNER of the last command must not outlive it.
        if (owner) sess->sessSetString(sess, SESS_STR_ACCESSOWNER, owner);
        // A query of another node (FROMNODE) pointed the file-space table there; the next command's
        // registrations and look-ups are this node's again.
        if (node && *node && cb->fsTable) ctTempSetFromNode(cb->fsTable, sess, node);
    }
    cb->description[0] = '\0';
    cb->noMorePaging = 0;
    if (cb->fsTable) cb->fsTable->ctRemTable(cb->fsTable);
    // Goes over the whole capacity and not just operandCount, so no pointer of an earlier, longer
    // command survives. The strings are not freed here, and the array stays for reuse.
    for (int i = 0; i < cb->operandCapacity; ++i) cb->operands[i] = nullptr;
    if (Trace[TR_INSTR]) trInstrReset();
}

void VrcNormalCleanUp(vrkcCB_t *cb)
{
    if (cb->cleanedUp) return;
    EndEditor(cb->editor);
    cb->editor = nullptr;
    // Signs off while the session object still exists, then deletes it. The file-space table can
    // be released in the same branch because vrcInit creates it only after the session.
    if (Sess_o *sess = cb->sess) {
        if (sess->sessIsSignedOn(sess)) sess->sessClose(sess);
        sess->sessTerminate(sess);
        delete_SessionObject(sess);
        cb->sess = nullptr;
        delete_CorrSTable(cb->fsTable);
        cb->fsTable = nullptr;
    }
    if (cb->operands) VRK_FREE(cb->operands);
    cb->operands = nullptr;
    cb->operandCapacity = cb->operandCount = 0;
    // Closes macro files still open, innermost first. input may point to one of them, so it goes
    // back to stdin afterwards.
    while (cb->macroNesting > 0) {
        fclose(cb->macroFiles[--cb->macroNesting]);
        cb->macroFiles[cb->macroNesting] = nullptr;
    }
    cb->input = stdin;
    FileSubsystemTerm();
    psCleanUpatExit();
    if (optionObjectP) delete_optionObject(optionObjectP);
    optionObjectP = nullptr;
    if (optionErrors) delete_optError(optionErrors);
    optionErrors = nullptr;
    // Trace and messages are shut down after the objects above, whose clean-up may still use them,
    // and the core that vrcInit started first goes last.
    trClose();
    delete_TraceObject();
    nlterm();
    clUtCleanUp();
    vrCoreCleanUp();
    cb->cleanedUp = 1;
}

// The interrupt action: clUtCheckInterrupt runs it in the main flow, never the signal handler itself.
void CleanUp(int sig)
{
    vrkcCB_t *cb = &vrkcCB;
    // The only way this function returns; otherwise it ends the process.
    if (cb->cleanedUp) return;
    // A service manager stops the scheduled client with SIGTERM: between events that is an ordinary end, told
    // as such; an interrupted event is a failure as for any command.
    const bool ordinaryStop = (sig == SIGTERM || sig == SIGINT) && cb->scheduler && schedBetweenEvents(cb->scheduler);
    if (cb->messagesReady && cb->canPrintInCleanUp) {
        if (ordinaryStop) {
            nlprintf(11274, sig == SIGTERM ? "SIGTERM" : "SIGINT");
        } else {
            nlfprintf(stderr, 11159);
            TRACE(TR_GENERAL, "CleanUp: Process Interrupted!!  Severing connection. (break) \n");
        }
    }
    if (cb->sess && cb->sess->sessIsSignedOn(cb->sess)) {
        cb->sess->sessClose(cb->sess);
        if (cb->verbose && cb->canPrintInCleanUp) {
            if (isBackupCommand(cb->cmd)) DispInsertStats(vrkcStatVar, cb->sess, cb->cmd);
            else if (isRestoreCommand(cb->cmd)) DispRestoreStats(vrkcStatVar, cb->sess, cb->cmd);
        }
    }
    EndEditor(cb->editor);
    cb->editor = nullptr;
    // The scheduler was created with the session pointer, so it goes before the session.
    // ordinaryStop had to be worked out earlier, as it asks the scheduler.
    clcDeleteScheduler(cb);
    if (cb->sess) {
        cb->sess->sessTerminate(cb->sess);
        delete_SessionObject(cb->sess);
        cb->sess = nullptr;
    }
    delete_CorrSTable(cb->fsTable);
    cb->fsTable = nullptr;
    if (cb->operands) VRK_FREE(cb->operands);
    cb->operands = nullptr;
    psCleanUpatExit();
    if (optionObjectP) delete_optionObject(optionObjectP);
    optionObjectP = nullptr;
    mpDestroyAll();
    vrkFreeMemoryList();
    cb->cleanedUp = 1;
    clUtCleanUp();
    fflush(stdout);
    // The exit status keeps only the low eight bits, so -1 reaches the parent process as 255.
    exit(ordinaryStop ? 0 : -1);
}
