// Fuzz target of the verb receive path and every parser of server answers: the input is what a hostile server
// sends, read by the session through an in-memory peer. The first byte picks the parser (and the size of the
// small area for a raw receive); the parser runs until the stream is used up or it fails. Nothing may be read
// or written outside the verb buffer, the caller's area or the received verb.
#include "tests/fuzz/fuzzsession.h"
#include "common/cu/cusess.h"
#include "common/cu/cutxn.h"
#include "common/cu/cuverb.h"
#include "common/opt/optfwd.h"
#include "common/ut/trace.h"
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

int runOne(Sess_o *sess, unsigned which, unsigned areaSize)
{
    switch (which % 12) {
    case 0: return sess->sessRecvVerb(sess, sess->sessGetBufferP(sess), sessGetBufferSize(sess));
    case 1: {
        // A small area inside a heap block of its own size, so the sanitizer sees any write past it.
        std::vector<unsigned char> area(areaSize);
        return sess->sessRecvVerb(sess, area.data(), areaSize);
    }
    case 2: return cuIdentifyResp(sess);
    case 3: return cuSignOnResp(sess);
    case 4: return cuSignOnEResp(sess);
    case 5: return cuGetAuthResult(sess);
    case 6: return cuSignOnAsAdminResp(sess);
    case 7: {
        std::vector<unsigned char> out(areaSize);
        uint32_t length = areaSize;
        return cuGetSignOnAuth(sess, out.data(), &length);
    }
    case 8: return cuPing(sess);
    case 9: {
        uint8_t vote = 1, reason = 0;
        return cuEndTxn(sess, &vote, &reason);
    }
    case 10: {
        uint8_t vote = 1, reason = 0;
        return cuGetEndTxn(sess, &vote, &reason);
    }
    default: return cuConfirm(sess);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzzsession::Harness h;
    if (!h.sess || size < 2) return 0;
    h.feed(data + 2, size - 2);
    for (int round = 0; round < 16 && h.link.unread() > 0; ++round) {
        h.sess->sessSetUint8(h.sess, SESS_U8_STATE, sSignedOn);
        h.sess->sessSetUint8(h.sess, SESS_U8_LINKBROKEN, 0);
        if (runOne(h.sess, data[0], data[1]) != 0) break;
    }
    return 0;
}
