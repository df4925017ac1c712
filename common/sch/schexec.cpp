// Running a scheduled event. The session is opened by each CheckSession as needed and closed before every
// retry sleep, after a refused start and after the report. The event's own pre- and post-commands stay in the
// scheduler's buffers until the next event names others. A command that was waited for and failed (a pre- or
// post-command, or the command of a Command event) makes the reported result its exit status, so that the
// server never records such an event as a success.
// This object links into the command-line client's library (vrkclc).
#include "common/sch/schexec.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/cuoptps.h"
#include "common/filem/fmparse.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/sch/acceptor.h"
#include "common/sch/sched.h"
#include "common/sch/schprune.h"
#include "common/unx/psos.h"
#include "common/ut/instr.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include <cstdio>
#include <cstring>
#include <sys/wait.h>

namespace {

constexpr const char *kCommandAction = "Command";
constexpr int32_t kReportNoRetry = 4;
constexpr int32_t kResultNotRun = 1;

enum : uint8_t { kCompleteQuit = 1, kCompleteShutdown = 2 };

const char *skipBlanks(const char *text)
{
    while (*text == ' ') ++text;
    return text;
}

clientOptions *optionsOf(const schedPrivate_t *p) { return p->sess->sessGetOptions(p->sess); }

// The keywords of an event's options text that name its own pre- and post-commands, in the order of the
// fields below.
enum { kPreNoWait, kPreWait, kPostNoWait, kPostWait, kKeywordCount };

// Takes the event's pre- and post-commands from its options text into the scheduler's buffers and the
// schedule-command fields of the options.
void scanEventCommands(schedPrivate_t *p, const char *options)
{
    clientOptions *o = optionsOf(p);
    clPreScanEntry_t keys[] = {{"PRENSCHEDULECMD", nullptr, 4},
                               {"PRESCHEDULECMD", nullptr, 4},
                               {"POSTNSCHEDULECMD", nullptr, 5},
                               {"POSTSCHEDULECMD", nullptr, 5},
                               {nullptr, nullptr, 0}};
    o->S_PreCmd = o->S_PostCmd = 0;
    if (clPreScan(keys, options) == 0) {
        auto take = [](clPreScanEntry_t &wait, clPreScanEntry_t &noWait, char *buffer, uint32_t *gave,
                       uint32_t *waitFlag) {
            if (!wait.value && !noWait.value) return;
            *gave = 1;
            *waitFlag = wait.value ? 1 : 0;
            snprintf(buffer, SCHED_CMD_BUFFER_SIZE, "%s", wait.value ? wait.value : noWait.value);
        };
        take(keys[kPreWait], keys[kPreNoWait], p->preCommand, &o->S_PreCmd, &o->S_waitforPreCmd);
        take(keys[kPostWait], keys[kPostNoWait], p->postCommand, &o->S_PostCmd, &o->S_waitforPostCmd);
    }
    for (int i = 0; i < kKeywordCount; ++i)
        if (keys[i].value) VRK_FREE(keys[i].value);
}

// A pre- or post-command: the event's own, else the client's waiting one, else the client's other one
// -> the result to report for it: 0, or the failure of a command that was waited for.
int32_t sideCommand(schedPrivate_t *p, uint32_t gave, const char *eventCommand, uint32_t eventWait,
                    const char *waitingOption, const char *otherOption)
{
    const char *command = gave ? eventCommand : waitingOption;
    uint32_t wait = gave ? eventWait : 1;
    if (!*command) {
        command = otherOption;
        wait = 0;
    }
    if (!*command) return 0;
    nlprintf(11282, command);
    const int status = osCmdExecute(p, command, wait);
    if (wait) nlprintf(11283, status);
    if (status == PS_CMD_NO_CHILD) return PS_CMD_NO_CHILD;
    return wait ? schedCommandResult(status) : 0;
}

// A retry after a failed attempt: the session closed, a sleep of the retry period -> go-on.
int retrySleep(schedPrivate_t *p)
{
    CloseSchedSession(p->sess);
    nlprintf(11240);
    int goOn = NightyNight(p, schedRetryMinutes(p));
    if (goOn) nlprintf(11241, p->current.schedName);
    return goOn;
}

void refusedStart(schedPrivate_t *p)
{
    CloseSchedSession(p->sess);
    nlprintf(1814, p->current.schedName);
    nlprintf(1815);
}

} // namespace

int32_t schedCommandResult(int waitStatus)
{
    if (waitStatus == PS_CMD_NO_CHILD || waitStatus < 0) return waitStatus;
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return waitStatus;
}

int osCmdExecute(schedPrivate_t *, const char *command, uint32_t wait)
{
    int rc = psCmdExecute(command, wait);
    if (rc == PS_CMD_NO_CHILD) nlprintf(1821, command);
    return rc;
}

int DoCommand(schedPrivate_t *p)
{
    Sess_o *sess = p->sess;
    clientOptions *o = optionsOf(p);
    const pendingSchedule_t &s = p->current;
    int retries = p->retryCount;
    int goOn = 1;
    int32_t result = kResultNotRun;

    const char *options = skipBlanks(s.options);
    if (*options != '\0' && *options != '\n' && *options != '-') {
        // The refused text is shown with any password in it as asterisks.
        char shown[SCHED_SHOWN_OPTIONS_SIZE];
        utHidePasswords(options, shown, sizeof shown, SCHED_PASSWORD_ABBREV);
        nlprintf(1038, shown);
        nlprintf(1820, shown);
        return ReportResults(p, sess, kReportNoRetry);
    }
    const bool isCommand = strcmp(s.action, kCommandAction) == 0;
    char line[SCHED_EVENT_LINE_SIZE];
    snprintf(line, sizeof line, "%s %s %s", s.action, options, isCommand ? "" : s.objects);
    const char *objects = skipBlanks(s.objects);
    if ((*objects == '\0' || *objects == '\n') && optionObjectP && optionObjectP->optRefreshLocal(optionObjectP) &&
        optionObjectP->optGetLocalFS(optionObjectP) != 0)
        return 0;

    scanEventCommands(p, options);
    int32_t preFailure = 0, postFailure = 0;
    if (!o->blockCmd)
        preFailure = sideCommand(p, o->S_PreCmd, p->preCommand, o->S_waitforPreCmd, o->preScheduleCmd,
                                 o->preNScheduleCmd);

    if (isCommand) {
        if (s.objects[0] != '\0' && !o->blockCmd) {
            bool started = false;
            int rc;
            do {
                rc = CheckSession(sess, 0);
                if (rc == 0) {
                    if (cuSendStartOp(sess, &s) != 0) {
                        refusedStart(p);
                        return goOn;
                    }
                    started = true;
                } else if (retries > 0) {
                    goOn = retrySleep(p);
                }
                --retries;
            } while (rc != 0 && retries >= 0 && goOn);
            if (started) {
                nlprintf(11282, s.objects);
                const int status = osCmdExecute(p, s.objects, 1);
                nlprintf(11283, status);
                result = schedCommandResult(status);
            }
        }
    } else {
        do {
            if (CheckSession(sess, 0) == 0) {
                if (cuSendStartOp(sess, &s) != 0) {
                    refusedStart(p);
                    return goOn;
                }
                // The dispatcher parses the line in place: every attempt gets a fresh copy.
                char attempt[SCHED_EVENT_LINE_SIZE];
                memcpy(attempt, line, sizeof attempt);
                result = p->command(attempt, p->commandContext);
                // A command that had to reopen the session as an ordinary client leaves it so.
                if (sess->sessGetUint8(sess, SESS_U8_CLIENTTYPE) == CT_BACKUP_CLIENT) {
                    CloseSchedSession(sess);
                    sess->sessSetUint8(sess, SESS_U8_CLIENTTYPE, CT_SCHEDULED_CLIENT);
                }
                if (result != 0 && result != kReportNoRetry && retries > 0) goOn = retrySleep(p);
            } else if (retries > 0) {
                goOn = retrySleep(p);
            }
            --retries;
        } while (result != 0 && result != kReportNoRetry && retries >= 0 && goOn);
    }

    if (!o->blockCmd)
        postFailure = sideCommand(p, o->S_PostCmd, p->postCommand, o->S_waitforPostCmd, o->postScheduleCmd,
                                  o->postNScheduleCmd);
    if (result == 0) result = preFailure != 0 ? preFailure : postFailure;
    if (goOn) goOn = ReportResults(p, sess, result);
    return goOn;
}

int ReportResults(schedPrivate_t *p, Sess_o *sess, int32_t result)
{
    const pendingSchedule_t &s = p->current;
    if (result == 0) nlprintf(11266, s.schedName);
    else nlprintf(1512, s.schedName, result);
    nlprintf(11267, s.schedName);
    int goOn = 1;
    for (;;) {
        int rc = CheckSession(sess, 0);
        if (rc == 0) rc = cuSendSchedResult(sess, &s, result);
        if (rc == 0) break;
        CloseSchedSession(sess);
        nlprintf(11242, s.schedName);
        goOn = NightyNight(p, schedQueryMinutes(p));
        if (!goOn) break;
        nlprintf(11243, s.schedName);
    }
    CloseSchedSession(sess);
    nlprintf(11333, s.schedName);
    return goOn;
}

void CheckForCompleteAction(schedPrivate_t *p, Sess_o *sess)
{
    switch (optionsOf(p)->schedCompleteAction) {
    case kCompleteQuit: p->running = 0; break;
    case kCompleteShutdown: CloseSchedSession(sess); break;
    default: break;
    }
}

int ExecuteSchedule(SchedObj *object)
{
    schedPrivate_t *p = object->priv;
    nlprintf(11238);
    if (Trace[TR_INSTR_CLIENT_DETAIL]) trPrintInstrDetail(0);
    p->running = DoCommand(p);
    if (Trace[TR_INSTR_CLIENT_DETAIL]) trPrintInstrDetail(19);
    (void)PruneScheduleLog(p);
    if (p->running) CheckForCompleteAction(p, p->sess);
    return 0;
}

int ReopenSchedSessionHandler(Sess_o *sess)
{
    auto *object = static_cast<SchedObj *>(sess->sessGetVoid(sess, SESS_VOID_SCHEDCONTEXT));
    if (!object) return 0;
    const pendingSchedule_t &s = object->priv->current;
    int rc = CheckSession(sess, 0);
    if (rc != 0) {
        trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20402, rc);
        return rc;
    }
    if (cuSendStartOp(sess, &s) == 0) return 0;
    // The server does not take the event again: the session goes on as an ordinary client's, and the
    // server's activity log tells why.
    sess->sessClose(sess);
    sess->sessSetUint8(sess, SESS_U8_CLIENTTYPE, CT_BACKUP_CLIENT);
    rc = sess->sessOpen(sess);
    if (rc == 0) rc = sess->negotiateSession(sess);
    if (rc == 0) {
        cuLogEvent(CU_EV_SERVER, sess, 14900, s.schedName);
        sess->sessFlushVerb(sess);
        return 0;
    }
    sess->sessSetUint8(sess, SESS_U8_CLIENTTYPE, CT_SCHEDULED_CLIENT);
    return rc;
}
