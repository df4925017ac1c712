// Fuzz target for the administrative client's response readers: the input after two control bytes is an answer
// stream, cut into AdmCmdResp verbs and read through an in-memory peer by the display loop (texts, tables of
// typed values in table, list or delimited layout, console messages, the end record). Byte 0 chooses the
// layout (bits 0-1: automatic, table, list), comma or tab delimiters (bits 2, 3) and the EBCDIC code page (bit
// 4); byte 1 is the payload size of the verbs (0: one verb as large as it may be). The program runs in
// interactive mode, the one mode in which a failed read does not end the process; output goes nowhere, and when
// the stream runs out the reader's sign-on again fails at once.
#include "admin/admglob.h"
#include "admin/admresp.h"
#include "admin/admverb.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/ut/trace.h"
#include "tests/support/fakelink.h"
#include <cstdint>
#include <cstring>

using namespace fakelink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 65536) return 0;
    SetMsgLoggingMode(0);
    memset(Trace, 0, sizeof Trace);
    optionObject *options = new_optionObject(CLIENT_ADMIN, nullptr);
    if (!options) return 0;
    optionObjectP = options;
    snprintf(options->optP->machineName, sizeof options->optP->machineName, "BOSS");
    // A communication method this platform does not have: signing on again fails without a connection.
    options->optP->commMethod = 0;
    quietmode = 1;
    fileout = 0;
    redirectlevel = -1;
    displayMode = (data[0] & 3) == 3 ? 0 : data[0] & 3;
    commadelim = (data[0] & 4) != 0;
    tabdelim = (data[0] & 8) != 0;
    mode = ADM_MODE_INTERACTIVE;
    const size_t chunk = data[1] ? data[1] : 32000;

    Sess_o *sess = new_SessionObject(options->optP);
    FakeLink link;
    if (sess) {
        sess->sessFillSCBstartUp(sess, "127.0.0.1", 1500, "BOSS", COMM_METHOD_TCPIP, 0, "AMENG");
        if (sess->sessInit(sess) == 0) {
            install(sess, &link);
            sess->sessOpen(sess);
            sess->sessSetUint8(sess, SESS_U8_STATE, sSignedOn);
            sess->sessSetUint8(sess, SESS_U8_SERVERCODEPAGE, data[0] & 0x10 ? 22 : 21);
            for (size_t at = 2; at < size; at += chunk) {
                size_t n = size - at < chunk ? size - at : chunk;
                link.feed(verb(241, std::vector<unsigned char>(data + at, data + at + n)));
            }
            admResetResponseReader();
            // Several answers may follow one another; each read ends at its end record or at a failure.
            for (int answers = 0; answers < 4 && link.unread() > 0 && sess->sessIsSignedOn(sess); ++answers)
                ProcessCommandResponse(sess);
            sess->sessSetUint8(sess, SESS_U8_LINKBROKEN, 1);
        }
        endSession(sess);
    }
    admResetResponseReader();
    optionObjectP = nullptr;
    delete_optionObject(options);
    return 0;
}
