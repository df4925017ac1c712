// Fuzz target for the LZW expander: any bytes, fed in pieces of varying size into output buffers of varying
// size. The expander must never read or write outside its tables or the caller's buffers, and must end.
#include "common/ut/lzw.h"
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) return 0;
    // Two control bytes: allowed width and the piece and buffer sizes; the rest is the stream, given a
    // valid magic half of the time so that the code reader is reached.
    const uint16_t allowed = static_cast<uint16_t>(9 + data[0] % 8);
    const uint32_t inPiece = 1 + (data[1] & 0x0F) * 37;
    const uint32_t outSize = 1 + (data[1] >> 4) * 211;
    std::vector<uint8_t> stream(data + 2, data + size);
    if ((data[0] & 0x80) && stream.size() >= 2) {
        stream[0] = 0xF1;
        stream[1] = 0xD9;
    }

    cmExpansion_t *e = cmNewExpansion();
    if (!e) return 0;
    if (e->init(e, allowed) != 0) {
        cmDeleteExpansion(e);
        return 0;
    }
    // Exactly sized heap buffers, so that any overrun is caught.
    std::vector<uint8_t> out(outSize);
    size_t pos = 0, total = 0;
    // Each piece in its own exactly sized allocation, kept until the expander has used it up.
    std::unique_ptr<uint8_t[]> piece;
    uint32_t inLen = 0;
    auto next = [&] {
        inLen = static_cast<uint32_t>(stream.size() - pos < inPiece ? stream.size() - pos : inPiece);
        piece.reset(inLen ? new uint8_t[inLen] : nullptr);
        if (inLen) memcpy(piece.get(), stream.data() + pos, inLen);
        pos += inLen;
    };
    next();
    int endCalls = 0;
    for (int calls = 0; calls < 200000 && total < (size_t(4) << 20); ++calls) {
        uint32_t produced = 0;
        int status = 0;
        int rc = e->expand(e, piece.get(), inLen, out.data(), outSize, &produced, &status);
        if (rc != 0) break;
        if (produced > outSize) __builtin_trap();
        if (status == CM_OUTPUT_READY) {
            total += produced;
        } else if (status == CM_INPUT_USED) {
            if (!piece && ++endCalls > 2) break;
            next();
        } else {
            break;
        }
    }
    cmDeleteExpansion(e);
    return 0;
}
