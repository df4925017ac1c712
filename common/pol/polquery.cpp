// The policy-set query of the session: PSQry and its answer through the session's verbs, handed to the
// installation of the policy object with what the session knows of the server (code page, function map).
// This object links into the session library (vrksess), whose verbs it sends.
#include "common/com/sessobj.h"
#include "common/cu/cuoptps.h"
#include "common/pol/polset.h"
#include "common/ut/vrktypes.h"

namespace {

// Server function map bit: directories stored by archive operations take the default class when it can.
constexpr unsigned kFuncArchiveDirDefault = 9;

int fetchPolicySet(void *arg, const char *node, const unsigned char **data, uint16_t *length)
{
    auto *sess = static_cast<Sess_o *>(arg);
    int rc = cuPSQry(sess, node);
    if (rc != RC_OK) return rc;
    unsigned char *answer = nullptr;
    rc = cuGetPSQryResp(sess, &answer, length);
    *data = answer;
    return rc;
}

} // namespace

int psqSendQuery(PolicyObject *pol, Sess_o *sess, char *node)
{
    if (!pol || !sess) return RC_INVALID_ARG;
    psqSource_t source{sess->sessGetOptions(sess), sess->sessGetUint8(sess, SESS_U8_SERVERCODEPAGE),
                       sess->sessTestFuncMap(sess, kFuncArchiveDirDefault) ? 1u : 0u, fetchPolicySet, sess};
    return psqInstallPolicySet(pol, &source, node);
}
