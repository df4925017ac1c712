// The query of the server's option set after sign-on: OptQry through the session, each answer's items applied
// to the calling thread's options object. Kept apart from the item rules so that the options object alone does
// not bring in the session layer.
// This object links into the session library (vrksess), whose verbs it sends.
#include "common/com/sessobj.h"
#include "common/cu/cuoptps.h"
#include "common/opt/optobj.h"
#include "common/opt/optserv.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

int optSendQuery(Sess_o *sess)
{
    optionObject *object = optGetThreadOptionObjectP();
    TRACE(TR_ENTER, "Enter function: optSenQuery\n");
    if (!sess) return RC_INVALID_ARG;
    int rc = cuOptQry(sess);
    if (rc != RC_OK) return rc;
    uint8_t codePage = sess->sessGetUint8(sess, SESS_U8_SERVERCODEPAGE);
    bool malformed = false;
    unsigned char *data = nullptr;
    uint16_t length = 0;
    while ((rc = cuGetOptQryResp(sess, &data, &length)) == RC_CONTINUE) {
        // After a malformed answer the rest of the stream is read but not applied.
        if (!malformed && optApplyServerItems(object, codePage, data, length) != RC_OK) malformed = true;
    }
    return malformed && rc == RC_OK ? RC_PROTOCOL : rc;
}
