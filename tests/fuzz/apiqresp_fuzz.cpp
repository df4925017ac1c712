// Fuzz target for the programming interface's own readers of query answers: archive and backup records (all
// five forms, the active one included), file-space records and the object-information block. The first input
// byte picks the reader and the sizes of the caller's buffers; the rest is the verb as the server sent it.
// Every output buffer is followed by guard bytes that no reader may touch, a text it fills must be terminated
// inside it, and the information it reports must fit the buffer it was given.
#include "tests/fuzz/fuzzguard.h"
#include "api/apiqresp.h"
#include "common/fio/fioattr.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using fuzzguard::Guarded;
using fuzzguard::kGuard;
using fuzzguard::kGuardLen;

namespace {

// Codes a reader may give: 0, 121, 122, 136, or a server's reason (one byte).
void checkCode(int rc)
{
    if (rc < 0 || rc > 255) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t pick = data[0];
    const size_t room = (pick >> 3) & 1 ? 1025 : static_cast<size_t>(pick >> 4) * 5 + 1;
    const uint16_t infoRoom = (pick >> 3) & 1 ? 256 : static_cast<uint16_t>((pick >> 4) * 3);
    const unsigned char *verb = data + 1;
    const uint32_t length = static_cast<uint32_t>(size - 1);
    const uint8_t codePage = (pick & 0x80) ? 22 : 21;

    switch (pick & 3) {
    case 0:
    case 1: {
        Guarded hl(room), ll(room), descr(room), info(infoRoom);
        apiObjInfo_t objInfo{0xFFFF, info.bytes.data(), infoRoom, {0, 0}};
        ServerAttrib sAttr{};
        replyExtrasRec extras{};
        uint32_t fsID = 0;
        bool ended = false;
        const apiAnswerKind_t kind = (pick & 1) ? API_ANSWER_ARCHIVE : API_ANSWER_BACKUP;
        int rc = apiReadObjAnswer(verb, length, kind, apiRespCtx_t{codePage, (pick & 0x40) != 0, nullptr},
                                  {&fsID, hl.span(), ll.span(), &objInfo, &sAttr, descr.span(), &extras}, &ended);
        checkCode(rc);
        // A server's reason may have any number: only a record that was read fills the names.
        const bool read = !ended && (rc == 0 || rc == 122);
        hl.check(read);
        ll.check(read);
        descr.check(false);
        info.check(false);
        if (rc == 0 && objInfo.objInfoLen > infoRoom) abort();
        if (memchr(extras.owner, 0, sizeof extras.owner) == nullptr) abort();
        break;
    }
    case 2: {
        Guarded name(room), type(room);
        std::vector<unsigned char> info(infoRoom + kGuardLen, kGuard);
        uint16_t infoLen = infoRoom;
        uint32_t fsID;
        vrUint64_t occupancy, capacity;
        vrkDate start, end;
        apiFSAnswer_t out{name.span(), &fsID, type.span(), info.data(), &infoLen, &occupancy, &capacity, &start, &end};
        int rc = apiReadFSAnswer(verb, length, codePage, out);
        checkCode(rc);
        name.check(rc == 0);
        type.check(rc == 0);
        for (size_t i = infoRoom; i < info.size(); ++i)
            if (info[i] != kGuard) abort();
        if (rc == 0 && infoLen > infoRoom) abort();
        break;
    }
    default: {
        Guarded info(infoRoom);
        apiObjInfo_t objInfo{0, info.bytes.data(), infoRoom, {0, 0}};
        int rc = ApiNetToAttrib(&objInfo, verb, length);
        if (rc != 0 && rc != 122) abort();
        info.check(false);
        if (rc == 0 && objInfo.objInfoLen > infoRoom) abort();
        break;
    }
    }
    return 0;
}
