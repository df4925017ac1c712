// Fuzz target for the two formats the file system layer reads from the server: the platform attribute block
// (behind its generic header, any length) and the object data stream's main and block headers fed in pieces.
// The first byte picks the reader and the piece sizes.
#include "common/fio/fioattr.h"
#include "common/fio/fiostrm.h"
#include "common/ut/byteorder.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void attributeBlock(const uint8_t *data, size_t size)
{
    uint8_t header[20] = {};
    size_t h = size < sizeof header ? size : sizeof header;
    memcpy(header, data, h);
    // An exactly sized copy, so that any read past the block is caught.
    std::vector<uint8_t> block(data + h, data + size);
    Attrib attr{};
    attr.size = pkSet64(GetFour(header + 8), GetFour(header + 12));
    int rc = transSrvAttribDep(header, &attr, block.empty() ? nullptr : block.data(),
                               static_cast<uint32_t>(block.size()));
    bool native = (header[0] == 5 || header[0] == 6) && header[7] == 1;
    if (native && rc == 0 && block.size() >= ATTRIB_BLOCK_SIZE && block[0] >= 2) {
        uint8_t again[ATTRIB_BLOCK_SIZE];
        if (transCliAttribDep(again, &attr.plat) != ATTRIB_BLOCK_SIZE) abort();
        if (memcmp(again, block.data(), ATTRIB_BLOCK_SIZE) != 0) abort();
    }
    if (!native && !(attr.flags & ATTR_FLAG_FOREIGN)) abort();
}

void streamHeaders(uint8_t seed, const uint8_t *data, size_t size)
{
    sdbHeaderReader_t reader{};
    size_t at = 0;
    uint32_t piece = seed % 13 + 1;
    while (at < size) {
        uint32_t n = static_cast<uint32_t>(size - at < piece ? size - at : piece);
        std::vector<uint8_t> chunk(data + at, data + at + n);
        uint32_t used = 0;
        int rc = sdbTakeHeader(&reader, chunk.data(), n, &used);
        if (used > n) abort();
        if (rc == RC_STREAM_INVALID) return;
        if (rc != SDB_HDR_MORE && rc != SDB_HDR_DONE) abort();
        if (rc == SDB_HDR_MORE && used != n) abort();
        if (used == 0) abort();
        at += used;
        if (rc == SDB_HDR_DONE) {
            if (reader.version == 1 && reader.size.hi != 0) abort();
            uint64_t skip = (static_cast<uint64_t>(reader.size.hi) << 32) | reader.size.lo;
            at += skip < size - at ? static_cast<size_t>(skip) : size - at;
        }
        piece = piece * 7 % 13 + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    if (data[0] & 1) streamHeaders(data[0], data + 1, size - 1);
    else attributeBlock(data + 1, size - 1);
    return 0;
}
