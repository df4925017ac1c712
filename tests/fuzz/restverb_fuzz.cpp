// Fuzz target for the readers of the restore engine's verbs: the restartable-restore answer, the options-info
// string it carries, and the object header, media mount and end verbs of a server-driven restore. The first
// input byte picks the reader and the sizes of the caller's buffers; the rest is the verb as the server sent
// it. Every output buffer is followed by guard bytes that no reader may touch, and every text it fills must be
// terminated inside it.
#include "tests/fuzz/fuzzguard.h"
#include "common/ba/rsverb.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using fuzzguard::Guarded;

namespace {

// A pointer handed back must lie inside the input.
void inside(const unsigned char *p, uint32_t n, const unsigned char *data, size_t size)
{
    if (n == 0) return;
    if (p < data || p + n > data + size) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t pick = data[0];
    const size_t room = (pick >> 3) & 1 ? 1100 : static_cast<size_t>(pick >> 4) * 5 + 1;
    const unsigned char *verb = data + 1;
    const uint32_t length = static_cast<uint32_t>(size - 1);
    const uint8_t codePage = (pick & 0x80) ? 22 : 21;

    switch (pick & 7) {
    case 0: {
        Guarded node(room), owner(room);
        OptionsInfo_t info;
        const unsigned char *str = nullptr;
        uint16_t len = 0;
        int rc = rsParseRestQryResp(verb, length, codePage, node.span(), owner.span(), &info, &str, &len);
        if (rc != 0 && rc != 136) abort();
        node.check(rc == 0);
        owner.check(rc == 0);
        if (rc == 0) {
            inside(str, len, verb, length);
            rsOptionsInfo_t parts;
            if (rsParseOptionsInfo(str, len, &parts) == 0) {
                inside(reinterpret_cast<const unsigned char *>(parts.source), strlen(parts.source) + 1, str, len);
                if (*parts.destination)
                    inside(reinterpret_cast<const unsigned char *>(parts.destination), strlen(parts.destination) + 1,
                           str, len);
            }
        }
        break;
    }
    case 1: {
        rsOptionsInfo_t parts;
        if (rsParseOptionsInfo(verb, length, &parts) == 0) {
            inside(reinterpret_cast<const unsigned char *>(parts.source), strlen(parts.source) + 1, verb, length);
            if (*parts.destination)
                inside(reinterpret_cast<const unsigned char *>(parts.destination), strlen(parts.destination) + 1, verb,
                       length);
        }
        break;
    }
    case 2:
    case 3: {
        Guarded path(room), name(room), mc(room);
        rsInsNorm_t in{};
        int rc = rsParseInsNorm(verb, length, path.span(), name.span(), mc.span(), &in);
        // 134: a name with a zero byte in it, its outputs filled up to it.
        if (rc != 0 && rc != 136 && rc != 134) abort();
        path.check(rc != 136);
        name.check(rc != 136);
        mc.check(rc != 136);
        if (rc != 136) inside(in.attrib, in.attribLength, verb, length);
        break;
    }
    case 4:
    case 5: {
        Guarded v1(room), v2(room), path(room), name(room);
        int rc = rsParseMediaMount(verb, length, codePage, v1.span(), v2.span(), path.span(), name.span());
        if (rc != 0 && rc != 136) abort();
        v1.check(rc == 0);
        v2.check(rc == 0);
        path.check(rc == 0);
        name.check(rc == 0);
        break;
    }
    default: {
        uint32_t hi, lo;
        uint8_t status;
        int rc = rsParseEndObjData(verb, length, &hi, &lo, &status);
        if (rc != 0 && rc != 136) abort();
        rc = rsParseEndNoQryRestore(verb, length, &status);
        if (rc != 0 && rc != 136) abort();
        break;
    }
    }
    return 0;
}
