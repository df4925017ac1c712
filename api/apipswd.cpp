// Session services of the programming interface: vrkChangePW changes the node's password on the server (and so
// completes a handle whose sign-on found the password expired), vrkLogEvent puts an application message into
// the server's event log or the local error log, vrkTrace writes an application line into the trace.
#include <cstring>
#include "api/apianchor.h"
#include "api/apisess.h"
#include "api/vrkapi.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/cuoptps.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/pol/polset.h"
#include "common/unx/psextp.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

constexpr size_t kPasswordMax = 64;
constexpr size_t kMessageMax = 1024;
constexpr int kTraceMessageMax = 100;
// Destinations of an event: the line end, the local error log and the server's event log.
constexpr uint8_t kEventAll = 0x0D;
constexpr uint8_t kEventErrorLog = 0x04;
constexpr uint8_t kEventServer = CU_EV_SERVER;

int16_t finish(const char *operation, int rc) { return static_cast<int16_t>(apiTraceExit(operation, rc)); }

bool empty(const char *text) { return !text || !text[0]; }

// The handle keeps the password it signs on with; after a change that is the new one.
void keepPassword(AnchorInfo *info, const char *password)
{
    if (!info->password) {
        info->password = static_cast<char *>(VRK_CALLOC(1, VRK_NAME_SIZE));
        if (!info->password) return;
    }
    utWipe(info->password, VRK_NAME_SIZE);
    memcpy(info->password, password, strlen(password));
}

} // namespace

extern "C" int16_t vrkChangePW(vrkHandle handle, const char *oldPassword, const char *newPassword)
{
    static const char op[] = "vrkChangePW";
    int rc = apiTraceEntry("vrkChangePW ENTRY: vrkHandle=%d", static_cast<int>(handle));
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    Anchor *anchor = nullptr;
    rc = anEnter(handle, AN_EV_CHANGEPW, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    if (empty(oldPassword)) return finish(op, VRK_RC_NO_OLD_PASSWORD);
    if (empty(newPassword)) return finish(op, VRK_RC_NO_NEW_PASSWORD);
    if (strnlen(oldPassword, kPasswordMax + 1) > kPasswordMax || strnlen(newPassword, kPasswordMax + 1) > kPasswordMax)
        return finish(op, VRK_RC_PASSWORD_TOO_LONG);

    AnchorInfo *info = anchor->info;
    // Only a process that may handle the node's password, or one whose node came from the client option file,
    // may change it; a node the application named in vrkInit cleared that mark.
    if (!psGetpswdA() && info->optObject->optP->virtualMachine != 1) return finish(op, VRK_RC_NOT_ALLOWED);

    Sess_o *sess = info->sess;
    rc = NewPassword(sess, oldPassword, newPassword);
    if (rc != RC_OK) {
        TRACE(TR_API, "vrkChangePW: NewPassword rc = %d\n", rc);
        return finish(op, rc);
    }
    keepPassword(info, newPassword);
    // A vrkInit that found the password expired stopped before the file spaces were read.
    if (!info->fsTable) {
        rc = GetMyFSTable(info);
        if (rc != RC_OK) return finish(op, rc);
    }
    PolicyObject *policy = sess->sessGetPolicy(sess);
    rc = policy ? policy->psqSendQuery(policy, sess, sess->sessGetString(sess, SESS_STR_ACCESSNODE)) : RC_NO_MEMORY;
    if (rc != RC_OK) {
        TRACE(TR_API, "vrkChangePW: psqSendQuery rc = %d\n", rc);
        return finish(op, rc);
    }
    return finish(op, anFinishStateMachine(anchor));
}

extern "C" int16_t vrkLogEvent(vrkHandle handle, logEventRec *event)
{
    static const char op[] = "vrkLogEvent";
    int rc = apiTraceEntry("vrkLogEvent ENTRY: vrkHandle=%d logFlags  = %#8.8x message: '%.*s'",
                           static_cast<int>(handle), event ? static_cast<unsigned>(event->destination) : 0u,
                           kTraceMessageMax, event && event->message ? event->message : "");
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    Anchor *anchor = nullptr;
    rc = anEnter(handle, AN_EV_LOGEVENT, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    if (!event || !event->message) return finish(op, RC_INVALID_ARG);
    if (strnlen(event->message, kMessageMax + 1) > kMessageMax) return finish(op, VRK_RC_MESSAGE_TOO_LONG);

    Sess_o *sess = anchor->info->sess;
    rc = CheckSession(sess, 1);
    if (rc != RC_OK) return finish(op, rc);
    uint8_t flags = kEventAll;
    if (event->destination == 0) flags = static_cast<uint8_t>(flags & ~kEventErrorLog);
    else if (event->destination == 1) flags = static_cast<uint8_t>(flags & ~kEventServer);
    rc = cuLogEvent(flags, sess, NLMSG(14990), event->message);
    if (rc == RC_OK) rc = sess->sessFlushVerb(sess);
    if (rc != RC_OK) {
        TRACE(TR_API, "vrkLogEvent: cuLogEvent rc = %d\n", rc);
        return finish(op, rc);
    }
    return finish(op, anFinishStateMachine(anchor));
}

extern "C" int16_t vrkTrace(vrkHandle handle, const char *text)
{
    int rc = anFindAnchor(handle, nullptr);
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    if (empty(text) || !Trace[TR_API]) return RC_OK;
    trPrintf(__FILE__, __LINE__, "vrkTrace: %s\n", text);
    return RC_OK;
}
