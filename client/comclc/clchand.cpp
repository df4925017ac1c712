// Command handlers of vrkc. A command whose handler this client lacks names itself in message 1822 and is
// refused, so that a batch run ends with a non-zero code instead of seeming to have done the work.
#include "client/comclc/clchand.h"
#include "client/comclc/clcmain.h"
#include "client/comclc/clcparse.h"
#include "client/comclc/clerrmsg.h"
#include "client/comclc/clprompt.h"
#include "client/comclc/clutil.h"
#include "common/com/sesscntl.h"
#include "common/com/sessrc.h"
#include "common/com/sessobj.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optdisp.h"
#include "common/opt/optobj.h"
#include "common/sch/sched.h"
#include "common/ut/clmisc.h"
#include "common/ut/dates.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstdio>
#include <sys/stat.h>

namespace {

// The session signed on (with the policy set when asked) and pointed at the node the command names -> 0, or the
// failure after its message.
int signOnForNode(vrkcCB_t *cb, int withPolicy)
{
    Sess_o *sess = cb->sess;
    int rc = CheckSession(sess, withPolicy);
    if (rc != 0) {
        ProcessError2(rc, sess, "", "", "", 0, __FILE__, __LINE__);
        return rc;
    }
    sess->sessSetString(sess, SESS_STR_ACCESSNODE, cb->nodeName);
    return 0;
}

} // namespace

int clcNotAvailable(const char *command)
{
    nlfprintf(stderr, 1822, command);
    return CLC_RC_NOT_AVAILABLE;
}

int clcRunSubCommand(vrkcCB_t *cb)
{
    const clcCmdEntry_t *command = clcCommandRow(cb->cmd);
    const clcSubCmdEntry_t *sub = command ? clcSubCommandRow(command->subCommands, cb->subCmd) : nullptr;
    if (!sub) return 1;
    if (sub->handler) return sub->handler(cb);
    char name[64];
    snprintf(name, sizeof name, "%s %s", command->name, sub->name);
    return clcNotAvailable(name);
}

int VrcDeleteTop() { return clcRunSubCommand(&vrkcCB); }
int VrcSetTop() { return clcRunSubCommand(&vrkcCB); }
int VrcCancelTop()
{
    vrkcCB_t *cb = &vrkcCB;
    int rc = signOnForNode(cb, 0);
    return rc != 0 ? rc : clcRunSubCommand(cb);
}
int VrcRestartTop() { return clcRunSubCommand(&vrkcCB); }

namespace {
// The scheduler's way into the command dispatcher.
int scheduledCommand(char *commandLine, void *) { return schCallBack(commandLine); }
} // namespace

int VrcSchedule(vrkcCB_t *cb)
{
    SchedObj *scheduler = new_SchedObj(cb->sess, scheduledCommand, cb, cb->sleepCallback, cb->sleepCallbackArg);
    if (!scheduler) {
        nlprintf(1075);
        return RC_NO_MEMORY;
    }
    // From now on every message also reaches the schedule log.
    getNlsGlobalObjectHandle()->schedLogCopy = 1;
    cb->scheduler = scheduler;
    int rc = scheduler->InitScheduler(scheduler);
    if (rc == 0) {
        if (cb->operandCount > 0 && cb->operands[0]) scheduler->UseExternalTimer(scheduler, cb->operands[0]);
        rc = scheduler->Scheduler(scheduler);
    }
    // An interrupt that ended the loop is acted on while the scheduler can still tell whether an event ran.
    clUtCheckInterrupt();
    cb->scheduler = nullptr;
    delete_SchedObj(scheduler);
    return rc;
}

bool clcCurrentSchedule(vrkcCB_t *cb, char *name, size_t nameSize, char *dateText)
{
    if (!cb->scheduler) return false;
    const pendingSchedule_t *current = cb->scheduler->GetCurrentSchedule(cb->scheduler);
    snprintf(name, nameSize, "%s", current->schedName);
    dateNfDateToString(&current->windowStart, dateText);
    return true;
}

void clcDeleteScheduler(vrkcCB_t *cb)
{
    delete_SchedObj(cb->scheduler);
    cb->scheduler = nullptr;
}

int VrcQueryTop()
{
    vrkcCB_t *cb = &vrkcCB;
    int rc = signOnForNode(cb, 1);
    if (rc != 0) return rc;
    if (cb->ownerName[0]) cb->sess->sessSetString(cb->sess, SESS_STR_ACCESSOWNER, cb->ownerName);
    return clcRunSubCommand(cb);
}

int clcQueryOptions(vrkcCB_t *)
{
    optDisplay(optionObjectP);
    return 0;
}

int clcQueryTraceStatus(vrkcCB_t *cb)
{
    trStatus(cb->traceSelector);
    return 0;
}

int clcQuerySession(vrkcCB_t *cb)
{
    ConnectionInfo(cb->sess);
    return 0;
}

int clcQueryInclExcl(vrkcCB_t *cb)
{
    optDispInclExclList(optionObjectP, cb->operandCount > 1 ? cb->operands[1] : nullptr);
    return 0;
}

int clcQueryTsa(vrkcCB_t *)
{
    nlprintf(11567);
    return 0;
}

int clcSetPassword(vrkcCB_t *cb)
{
    int rc = SetPassword(0, cb->operands, static_cast<uint16_t>(cb->operandCount), cb->sess);
    // A trusted agent that cannot be started ends the change before any sign-on, where nothing else says why.
    if (rc == TCA_RC_NOT_FOUND || rc == TCA_RC_NOT_SETUID || rc == TCA_RC_NO_ACCESS)
        ProcessError2(rc, cb->sess, "", "", "", 0, __FILE__, __LINE__);
    return rc;
}

int VrcMacro()
{
    vrkcCB_t *cb = &vrkcCB;
    if (cb->macroNesting >= CLC_MACRO_LEVELS) {
        nlfprintf(stderr, 1145);
        return -1;
    }
    if (cb->operandCount < 1 || !cb->operands[0]) {
        nlfprintf(stderr, 1079);
        return -1;
    }
    // Only a regular file is read: a device such as /dev/zero would feed empty commands for ever.
    FILE *file = clmOpenRegularFile(cb->operands[0]);
    if (!file) {
        struct stat st {};
        const bool other = stat(cb->operands[0], &st) == 0 && !S_ISREG(st.st_mode);
        nlfprintf(stderr, other ? NLMSG(22420) : NLMSG(1146), cb->operands[0]);
        return -1;
    }
    cb->macroFiles[cb->macroNesting++] = file;
    cb->input = file;
    return 0;
}
