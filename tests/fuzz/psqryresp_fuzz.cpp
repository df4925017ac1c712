// Fuzz target for the policy-set answer. The first byte chooses the server's code page (bit 0), the
// archive-directory rule (bit 1), DIRMC and ARCHMC (bits 2, 3) and the form of the input (bit 7): the item
// stream of a PSQryResp installed directly, or the whole stream of verbs a server sends after PSQry, read
// through an in-memory peer by the session's policy object. The set is then listed and looked up.
#include "tests/support/fakelink.h"
#include <cstdint>
#include <cstring>
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/opt/optvalid.h"
#include "common/pol/polset.h"
#include "common/ut/trace.h"

using namespace fakelink;

namespace {

struct Answer {
    const uint8_t *data;
    uint16_t length;
};

int fetch(void *arg, const char *, const unsigned char **data, uint16_t *length)
{
    auto *answer = static_cast<Answer *>(arg);
    *data = answer->data;
    *length = answer->length;
    return 0;
}

void lookUp(PolicyObject *pol)
{
    if (char **names = psqGetMCList(pol, 0)) {
        for (char **n = names; *n; ++n) psqGetMC(pol, *n, 0);
        VRK_FREE(names);
    }
    psqGetMCName(pol, 0, 0);
    psqGetMC_N(pol, 1, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    SetMsgLoggingMode(0);
    memset(Trace, 0, sizeof Trace);
    optionObject *options = new_optionObject(CLIENT_BACKUP, nullptr);
    if (!options) return 0;
    optSetNodeNameGiven(options, true);
    optSetValidMode(options, VALID_SYSTEM);
    optValidateOptionStr(options, "INCLUDE /a/* MC1", 1, 1);
    optValidateOptionStr(options, "INCLUDE /b/*", 1, 1);
    optValidateOptionStr(options, "EXCLUDE /c/*", 1, 1);
    if (data[0] & 4) optValidateOptionStr(options, "DIRMC MC1", 1, 1);
    if (data[0] & 8) options->optP->archMC.mcName = VRK_STRDUP("MC2");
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
                PolicyObject *pol = sess->sessGetPolicy(sess);
                pol->psqSendQuery(pol, sess, nullptr);
                lookUp(pol);
                sess->sessSetUint8(sess, SESS_U8_LINKBROKEN, 1);
            }
            endSession(sess);
        }
    } else if (PolicyObject *pol = new_PolicyObject(options->optP)) {
        Answer answer{data + 1, static_cast<uint16_t>(size - 1)};
        psqSource_t source{options->optP, codePage, data[0] & 2u, fetch, &answer};
        psqInstallPolicySet(pol, &source, nullptr);
        lookUp(pol);
        delete_PolicyObject(pol);
    }
    delete_optionObject(options);
    return 0;
}
