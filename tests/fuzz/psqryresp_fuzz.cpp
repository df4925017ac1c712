// Fuzz target for the policy-set answer: the input is the item stream of a PSQryResp, installed as the own
// node's policy set against options that name classes (include statements, DIRMC, ARCHMC), then listed and
// looked up; the first byte chooses the server's code page and the archive-directory rule.
#include <cstdint>
#include <cstring>
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/opt/optvalid.h"
#include "common/pol/polset.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    SetMsgLoggingMode(0);
    optionObject *options = new_optionObject(CLIENT_BACKUP, nullptr);
    if (!options) return 0;
    optSetValidMode(options, VALID_SYSTEM);
    optValidateOptionStr(options, "INCLUDE /a/* MC1", 1, 1);
    optValidateOptionStr(options, "INCLUDE /b/*", 1, 1);
    optValidateOptionStr(options, "EXCLUDE /c/*", 1, 1);
    if (data[0] & 4) optValidateOptionStr(options, "DIRMC MC1", 1, 1);
    if (data[0] & 8) options->optP->archMC.mcName = VRK_STRDUP("MC2");
    PolicyObject *pol = new_PolicyObject(options->optP);
    if (pol) {
        Answer answer{data + 1, static_cast<uint16_t>(size - 1)};
        psqSource_t source{options->optP, static_cast<uint8_t>(data[0] & 1 ? 22 : 21), data[0] & 2u, fetch,
                           &answer};
        if (psqInstallPolicySet(pol, &source, nullptr) == 0 || psqGetPolHdr(pol, 0)) {
            if (char **names = psqGetMCList(pol, 0)) {
                for (char **n = names; *n; ++n) psqGetMC(pol, *n, 0);
                VRK_FREE(names);
            }
            psqGetMCName(pol, 0, 0);
            psqGetMC_N(pol, 1, 0);
        }
        delete_PolicyObject(pol);
    }
    delete_optionObject(options);
    return 0;
}
