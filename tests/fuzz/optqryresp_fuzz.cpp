// Fuzz target for the server's option set. The first byte chooses the server's code page (bit 0) and the
// form of the input (bit 7): the option data of one OptQryResp applied item by item, or the whole stream of
// verbs a server sends after OptQry, read through an in-memory peer and applied as optSendQuery does. The
// options object has local values and include/exclude statements; the server's entries are withdrawn again.
#include "tests/support/fakelink.h"
#include <cstdint>
#include <cstring>
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/opt/optserv.h"
#include "common/opt/optvalid.h"
#include "common/ut/trace.h"

using namespace fakelink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    // Items may name log and trace files: nothing may be written outside the process.
    SetMsgLoggingMode(0);
    memset(Trace, 0, sizeof Trace);
    optionObject *options = new_optionObject(CLIENT_BACKUP, nullptr);
    if (!options) return 0;
    options->optP->traceFileName[0] = 'x';
    optSetNodeNameGiven(options, true);
    optSetValidMode(options, VALID_SYSTEM);
    optValidateOptionStr(options, "TXNBYTELIMIT 400", 1, 1);
    optValidateOptionStr(options, "EXCLUDE /tmp/*", 1, 1);
    uint8_t codePage = data[0] & 1 ? 22 : 21;
    if (data[0] & 0x80) {
        Sess_o *sess = new_SessionObject(options->optP);
        FakeLink link;
        if (sess) {
            sess->sessFillSCBstartUp(sess, "127.0.0.1", 1500, "node", COMM_METHOD_TCPIP, 0, "AMENG");
            if (sess->sessInit(sess) == 0) {
                install(sess, &link);
                link.inbound.assign(data + 1, data + size);
                sess->sessSetUint8(sess, SESS_U8_STATE, sSignedOn);
                sess->sessSetUint8(sess, SESS_U8_SERVERCODEPAGE, codePage);
                optionObject *saved = optionObjectP;
                optionObjectP = options;
                optSendQuery(sess);
                optionObjectP = saved;
                sess->sessSetUint8(sess, SESS_U8_LINKBROKEN, 1);
            }
            endSession(sess);
        }
    } else {
        optApplyServerItems(options, codePage, data + 1, static_cast<uint32_t>(size - 1));
    }
    optTypeFreeOptions(options, 6);
    delete_optionObject(options);
    return 0;
}
