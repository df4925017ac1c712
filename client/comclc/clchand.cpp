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

namespace {

int notAvailable(const char *command)
{
    nlfprintf(stderr, 1821, command);
    return CLC_RC_NOT_AVAILABLE;
}

const char *subCommandName(int32_t cmd, int32_t sub)
{
    const clcCmdEntry_t *table = nullptr;
    int rows = 0;
    switch (cmd) {
    case CMD_QUERY:
        table = qrysubcmdtab;
        rows = 15;
        break;
    case CMD_DELETE:
        table = delsubcmdtab;
        rows = 6;
        break;
    case CMD_SET:
        table = setsubcmdtab;
        rows = 2;
        break;
    default: return "";
    }
    for (int i = 0; i < rows; ++i)
        if (table[i].id == sub) return table[i].name;
    return "";
}

char commandText[64];

// "QUERY BACKUP" and the like for the message.
const char *withSubCommand(const char *command, int32_t cmd, int32_t sub)
{
    snprintf(commandText, sizeof commandText, "%s %s", command, subCommandName(cmd, sub));
    return commandText;
}

} // namespace

int VrcArchive(Sess_o *) { return notAvailable("ARCHIVE"); }
int VrcIncrBack(Sess_o *) { return notAvailable("INCREMENTAL"); }
int VrcSelBack(Sess_o *) { return notAvailable("SELECTIVE"); }
int VrcRestore(Sess_o *) { return notAvailable(vrkcCB.restart ? "RESTART RESTORE" : "RESTORE"); }
int VrcRetrieve(Sess_o *) { return notAvailable("RETRIEVE"); }
int VrcDeleteTop() { return notAvailable(withSubCommand("DELETE", CMD_DELETE, vrkcCB.subCmd)); }
int VrcCancelTop() { return notAvailable("CANCEL RESTORE"); }
int VrcRestartTop() { return notAvailable("RESTART RESTORE"); }
int VrcSchedule(vrkcCB_t *) { return notAvailable("SCHEDULE"); }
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
    switch (cb->subCmd) {
    case SUB_OPTIONS: optDisplay(optionObjectP); return 0;
    case SUB_TRACESTATUS: trStatus(cb->traceSelector); return 0;
    case SUB_SESSION: ConnectionInfo(sess); return 0;
    case SUB_INCLEXCL: optDispInclExclList(optionObjectP, cb->operandCount > 1 ? cb->operands[1] : nullptr); return 0;
    case SUB_TSA: nlprintf(11567); return 0;
    default: return notAvailable(withSubCommand("QUERY", CMD_QUERY, cb->subCmd));
    }
}

int VrcSetTop()
{
    vrkcCB_t *cb = &vrkcCB;
    switch (cb->subCmd) {
    case SUB_PASSWORD: return SetPassword(0, cb->operands, static_cast<uint16_t>(cb->operandCount), cb->sess);
    case SUB_ACCESS: return notAvailable("SET ACCESS");
    default: return 1;
    }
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
