// Command handlers of vrkc. A command whose handler this client lacks names itself in message 1821 and is
// refused, so that a batch run ends with a non-zero code instead of seeming to have done the work.
#include "client/comclc/clchand.h"
#include "client/comclc/clcmain.h"
#include "client/comclc/clcparse.h"
#include "client/comclc/clerrmsg.h"
#include "client/comclc/clprompt.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optdisp.h"
#include "common/opt/optobj.h"
#include "common/ut/trace.h"
#include <cstdio>

int clcNotAvailable(const char *command)
{
    nlfprintf(stderr, 1821, command);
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
int VrcCancelTop() { return clcRunSubCommand(&vrkcCB); }
int VrcRestartTop() { return clcRunSubCommand(&vrkcCB); }
int VrcSchedule(vrkcCB_t *) { return clcNotAvailable("SCHEDULE"); }
bool clcCurrentSchedule(vrkcCB_t *, char *, size_t, char *) { return false; }
void clcDeleteScheduler(vrkcCB_t *cb) { cb->scheduler = nullptr; }

int VrcQueryTop()
{
    vrkcCB_t *cb = &vrkcCB;
    Sess_o *sess = cb->sess;
    int rc = CheckSession(sess, 1);
    if (rc != 0) {
        ProcessError2(rc, sess, "", "", "", 0, __FILE__, __LINE__);
        return rc;
    }
    sess->sessSetString(sess, SESS_STR_ACCESSNODE, cb->nodeName);
    if (cb->ownerName[0]) sess->sessSetString(sess, SESS_STR_ACCESSOWNER, cb->ownerName);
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
    return SetPassword(0, cb->operands, static_cast<uint16_t>(cb->operandCount), cb->sess);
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
    FILE *file = fopen(cb->operands[0], "re");
    if (!file) {
        nlfprintf(stderr, 1146, cb->operands[0]);
        return -1;
    }
    cb->macroFiles[cb->macroNesting++] = file;
    cb->input = file;
    return 0;
}
