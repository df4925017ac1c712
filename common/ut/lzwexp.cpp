// LZW expander: reads the header and the groups of codes of a compressed stream and rebuilds the data
// through a decode stack. Resumable over input and output buffers of any size; safe on any input: a corrupt
// stream yields wrong bytes, never a read or write outside the tables or the caller's buffers.
#include "common/mem/vrkmem.h"
#include "common/ut/lzw.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstring>

namespace {

constexpr uint32_t kClearCode = 256;
constexpr uint32_t kFirstEntry = 257;
constexpr uint32_t kMinBits = 9;
constexpr uint32_t kMaxBits = 16;

constexpr uint8_t kMagic0 = 0xF1, kMagic1 = 0xD9;
constexpr uint8_t kFlagGroupAligned = 0x40, kWidthMask = 0x1F;

// Earlier streams: groups read at one width before a copy is kept, by maximum width 9..16 (2^(max-4)).
constexpr uint32_t bufReadAmt[8] = {32, 64, 128, 256, 512, 1024, 2048, 4096};

enum ExpandState : int {
    esUnknown = 0, // zeroed object, or ended
    esInitial,     // collecting the header
    esFirstCode,
    esRunning,
    esEnd,      // the data ended; the last bytes have been handed out
    esFinished, // every further call answers 121
};

enum ReaderVariant : uint32_t { rvEarlier = 0, rvGroupAligned = 1 };

enum ReadResult { rdCode, rdNeedInput, rdEnd };

} // namespace

struct cmLzwExpState {
    uint32_t width;
    uint32_t allowedBits;
    uint32_t maxBits; // the stream's
    uint32_t clearFlag;
    uint16_t *prefixTab;
    unsigned char *suffixTab;
    uint16_t *lenTab; // length of each entry's string (at least 1), so that strings are written in place
    unsigned char *decodeStack;
    const unsigned char *inBuf;
    uint32_t maxCode;
    uint32_t maxMaxCode; // 2^maxBits
    uint32_t freeEnt;
    int state;
    uint32_t inPos;
    uint32_t inLen;
    uint32_t missing;        // bytes still missing from the current group
    uint32_t tabEntries;     // 2^allowed maximum: size of the three tables
    uint32_t usableBits;     // of the current group
    uint32_t bitOff;         // in the current group
    unsigned char *stackPtr; // next byte to hand out; the stack runs up to decodeStack + tabEntries
    uint32_t finChar;        // last output character
    uint32_t oldCode;        // previous code
    uint32_t outPos;
    unsigned char group[20]; // a group of at most 16 bytes, and slack for reading a code in 3 byte steps
    uint32_t groupHave;      // bytes of the current group collected
    uint32_t variant;
    uint32_t codesRead;
    unsigned char savedGroup[16]; // earlier streams: copy of a group kept for the clear-code check
    const unsigned char *replayPtr;
    uint32_t replayCount;
    uint32_t groupsAtWidth;
    unsigned char header[3];
    uint32_t headerHave;
    unsigned char replay[16];
    uint32_t groupReplayed; // some bytes of the current group came from the replay
    uint32_t atEnd;         // a call without input has marked the end of the data
    uint32_t wantInput;     // the last answer asked for input (or none was given yet)
};

namespace {

// Decides whether the next code opens a new group, and if so its width; for earlier streams also the
// replay of bytes after a clear code.
void startGroup(cmLzwExpState *s)
{
    if (s->clearFlag) {
        // A clear group made of replayed bytes is never replayed again: no writer puts a clear code there,
        // and a corrupt stream could otherwise replay forever without reading input.
        if (s->variant == rvEarlier && !s->groupReplayed) {
            const uint32_t n = s->maxBits - 2;
            if (memcmp(s->group + 2, s->savedGroup + 2, n) != 0) {
                memcpy(s->replay, s->group + 2, n);
                s->replayPtr = s->replay;
                s->replayCount = n;
            }
        }
        s->width = kMinBits;
        s->maxCode = (1u << kMinBits) - 1;
        s->clearFlag = 0;
        s->groupsAtWidth = 0;
    } else if (s->freeEnt > s->maxCode) {
        ++s->width;
        s->maxCode = s->width == s->maxBits ? s->maxMaxCode : (1u << s->width) - 1;
        s->groupsAtWidth = 0;
    }
    s->missing = s->width;
    s->groupHave = 0;
    s->groupReplayed = 0;
    s->bitOff = 0;
    s->usableBits = 0;
}

// Collects the bytes of the current group from the replay bytes and the input.
ReadResult fillGroup(cmLzwExpState *s)
{
    while (s->missing && s->replayCount) {
        s->groupReplayed = 1;
        s->group[s->groupHave++] = *s->replayPtr++;
        --s->replayCount;
        --s->missing;
    }
    if (s->missing) {
        uint32_t avail = s->inLen - s->inPos;
        uint32_t take = avail < s->missing ? avail : s->missing;
        memcpy(s->group + s->groupHave, s->inBuf + s->inPos, take);
        s->inPos += take;
        s->groupHave += take;
        s->missing -= take;
    }
    if (s->missing) {
        if (!s->atEnd) return rdNeedInput;
        // The data ends inside this group: use what there is of it.
        if (s->groupHave * 8 < s->width) return rdEnd;
        s->usableBits = s->groupHave * 8 - (s->width - 1);
        s->missing = 0;
        return rdCode;
    }
    s->usableBits = s->width * 8 - (s->width - 1);
    if (s->variant == rvEarlier && ++s->groupsAtWidth == bufReadAmt[s->maxBits - kMinBits])
        memcpy(s->savedGroup, s->group, sizeof s->savedGroup);
    return rdCode;
}

inline ReadResult readCode(cmLzwExpState *s, uint32_t *code)
{
    if (s->missing == 0 && (s->clearFlag || s->bitOff >= s->usableBits || s->freeEnt > s->maxCode)) startGroup(s);
    if (s->missing) {
        ReadResult r = fillGroup(s);
        if (r != rdCode) return r;
    }
    const unsigned char *g = s->group + (s->bitOff >> 3);
    uint32_t v = static_cast<uint32_t>(g[0]) | static_cast<uint32_t>(g[1]) << 8 | static_cast<uint32_t>(g[2]) << 16;
    *code = (v >> (s->bitOff & 7)) & ((1u << s->width) - 1);
    s->bitOff += s->width;
    ++s->codesRead;
    return rdCode;
}

// Header: magic, flags with the maximum width and the reader variant. Tables are set for a new stream.
int readHeader(cmLzwExpState *s)
{
    while (s->headerHave < 3 && s->inPos < s->inLen) s->header[s->headerHave++] = s->inBuf[s->inPos++];
    if (s->headerHave < 3) return CM_INPUT_USED;
    if (s->header[0] != kMagic0 || s->header[1] != kMagic1) return CM_RC_BAD_MAGIC;
    const uint32_t bits = s->header[2] & kWidthMask;
    if (bits > s->allowedBits) return CM_RC_TOO_WIDE;
    if (bits < kMinBits) return CM_RC_BAD_MAGIC; // no writer ever made such a stream
    s->maxBits = bits;
    s->maxMaxCode = 1u << bits;
    s->variant = (s->header[2] & kFlagGroupAligned) ? rvGroupAligned : rvEarlier;
    for (uint32_t c = 0; c < 256; ++c) {
        s->prefixTab[c] = 0;
        s->suffixTab[c] = static_cast<unsigned char>(c);
        s->lenTab[c] = 1;
    }
    s->freeEnt = kFirstEntry;
    return RC_OK;
}

// Writes the n bytes of the string that ends with the entry code, backwards from last. Exactly n bytes are
// written whatever the tables hold, so a corrupt stream (entries chained into a loop, a stale entry) can
// give wrong bytes but never a write outside the n bytes.
inline unsigned char writeString(const uint16_t *prefix, const unsigned char *suffix, uint32_t code,
                                 unsigned char *last, uint32_t n)
{
    for (; n > 1; --n) {
        *last-- = suffix[code];
        code = prefix[code];
    }
    *last = suffix[code];
    return *last;
}

// A code above the next free entry: traced, and taken as the next free entry.
void outOfSequence(uint32_t code, uint32_t freeEnt, uint32_t codesRead)
{
    trLogPrintf(__FILE__, __LINE__, TR_COMPRESS,
                "The %ldth code was found to be out of sequence.\nThe code (%d) was greater than (%d), the "
                "next available slot in the string table.\n",
                static_cast<long>(codesRead), static_cast<int>(code), static_cast<int>(freeEnt));
}

// The decoder's running values, kept in registers by the loops that call decodeInto.
struct DecodeRegs {
    uint32_t freeEnt, oldCode, finChar;
};

// Decodes one code (not the clear code) into its string, straight into out when it fits there (room
// bytes), else onto the empty decode stack, and adds the new table entry. Returns the bytes written to out.
inline uint32_t decodeInto(const cmLzwExpState *s, DecodeRegs &r, uint32_t code, unsigned char *out, uint32_t room,
                           unsigned char *&stackPtr, uint32_t codesRead)
{
    uint16_t *const prefix = s->prefixTab;
    unsigned char *const suffix = s->suffixTab;
    uint16_t *const len = s->lenTab;
    const uint32_t limit = s->tabEntries;
    if (code > r.freeEnt) {
        outOfSequence(code, r.freeEnt, codesRead);
        code = r.freeEnt;
    }
    const uint32_t taken = code;
    uint32_t n, first;
    unsigned char *last;
    if (code == r.freeEnt) {
        // The entry being made: the previous string and its own first byte.
        n = len[r.oldCode] + 1u;
        if (n > limit) n = limit;
        unsigned char *end = n <= room ? out + n : stackPtr;
        if (n > room) stackPtr -= n;
        end[-1] = static_cast<unsigned char>(r.finChar);
        last = end - 2;
        first = n > 1 ? writeString(prefix, suffix, r.oldCode, last, n - 1) : r.finChar;
    } else {
        n = len[code];
        if (n > limit) n = limit;
        unsigned char *end = n <= room ? out + n : stackPtr;
        if (n > room) stackPtr -= n;
        last = end - 1;
        first = writeString(prefix, suffix, code, last, n);
    }
    if (r.freeEnt < s->maxMaxCode) {
        prefix[r.freeEnt] = static_cast<uint16_t>(r.oldCode);
        suffix[r.freeEnt] = static_cast<unsigned char>(first);
        const uint32_t l = len[r.oldCode] + 1u;
        len[r.freeEnt] = static_cast<uint16_t>(l < 0xFFFF ? l : 0xFFFF);
        ++r.freeEnt;
    }
    r.finChar = first;
    r.oldCode = taken;
    return n <= room ? n : 0;
}

// Decodes a group-aligned stream while every group lies whole in the input: the reader's state in
// registers, groups taken 16 bytes at a time. Returns when a group is not whole in the input, the output is
// full, or a string went to the decode stack.
void fastRun(cmLzwExpState *s, unsigned char *out, uint32_t outSize)
{
    const unsigned char *const in = s->inBuf;
    const uint32_t inLen = s->inLen;
    unsigned char *const group = s->group;
    const uint32_t maxBits = s->maxBits, maxMaxCode = s->maxMaxCode;
    uint32_t inPos = s->inPos, outPos = s->outPos, width = s->width, maxCode = s->maxCode;
    uint32_t bitOff = s->bitOff, usable = s->usableBits, clearFlag = s->clearFlag, codesRead = s->codesRead;
    DecodeRegs r{s->freeEnt, s->oldCode, s->finChar};
    unsigned char *stackPtr = s->stackPtr;
    unsigned char *const top = s->decodeStack + s->tabEntries;

    while (outPos < outSize) {
        if (clearFlag || bitOff >= usable || r.freeEnt > maxCode) {
            if (inLen - inPos < 16) break;
            if (clearFlag) {
                width = kMinBits;
                maxCode = (1u << kMinBits) - 1;
                clearFlag = 0;
            } else if (r.freeEnt > maxCode) {
                ++width;
                maxCode = width == maxBits ? maxMaxCode : (1u << width) - 1;
            }
            memcpy(group, in + inPos, 16);
            inPos += width;
            bitOff = 0;
            usable = width * 8 - (width - 1);
        }
        const unsigned char *g = group + (bitOff >> 3);
        const uint32_t v = static_cast<uint32_t>(g[0]) | static_cast<uint32_t>(g[1]) << 8 |
                           static_cast<uint32_t>(g[2]) << 16;
        const uint32_t code = (v >> (bitOff & 7)) & ((1u << width) - 1);
        bitOff += width;
        ++codesRead;
        if (code == kClearCode) {
            for (uint32_t c = 0; c < 256; ++c) s->prefixTab[c] = 0;
            clearFlag = 1;
            r.freeEnt = kFirstEntry - 1;
            continue;
        }
        outPos += decodeInto(s, r, code, out + outPos, outSize - outPos, stackPtr, codesRead);
        if (stackPtr < top) break;
    }
    s->inPos = inPos;
    s->outPos = outPos;
    s->width = width;
    s->maxCode = maxCode;
    s->bitOff = bitOff;
    s->usableBits = usable;
    s->clearFlag = clearFlag;
    s->codesRead = codesRead;
    s->freeEnt = r.freeEnt;
    s->oldCode = r.oldCode;
    s->finChar = r.finChar;
    s->stackPtr = stackPtr;
}

// Frees the three tables (and the lengths); the object needs init again.
void freeTables(cmLzwExpState *s)
{
    if (s->prefixTab) VRK_FREE(s->prefixTab);
    if (s->suffixTab) VRK_FREE(s->suffixTab);
    if (s->lenTab) VRK_FREE(s->lenTab);
    if (s->decodeStack) VRK_FREE(s->decodeStack);
    s->prefixTab = nullptr;
    s->suffixTab = nullptr;
    s->lenTab = nullptr;
    s->decodeStack = nullptr;
    s->tabEntries = 0;
    s->state = esUnknown;
}

int expandData(cmExpansion_t *obj, const unsigned char *in, uint32_t inLen, unsigned char *out, uint32_t outSize,
               uint32_t *produced, int *status)
{
    return cmExpandData(obj, in, inLen, out, outSize, produced, status);
}

} // namespace

cmExpansion_t *cmNewExpansion()
{
    auto *obj = static_cast<cmExpansion_t *>(VRK_CALLOC(1, sizeof(cmExpansion_t)));
    if (!obj) return nullptr;
    obj->state = static_cast<cmLzwExpState *>(VRK_CALLOC(1, sizeof(cmLzwExpState)));
    if (!obj->state) {
        VRK_FREE(obj);
        return nullptr;
    }
    obj->init = cmInitExpand;
    obj->expand = expandData;
    obj->end = cmEndExpand;
    return obj;
}

void cmDeleteExpansion(cmExpansion_t *obj)
{
    if (!obj) return;
    obj->end(obj);
    VRK_FREE(obj->state);
    VRK_FREE(obj);
}

int cmInitExpand(cmExpansion_t *obj, uint16_t maxBits)
{
    cmLzwExpState *s = obj->state;
    const uint32_t bits = maxBits >= kMaxBits ? kMaxBits : maxBits < 10 ? kMinBits : maxBits;
    const uint32_t entries = 1u << bits;
    // The tables are kept across init calls; a wider allowance than the last needs bigger ones.
    if (s->tabEntries < entries) {
        freeTables(s);
        // One entry more than codes: a stream of 9 bits widens to 10 once its table is full, and a corrupt
        // one can then repair a code to the next free entry 2^max, which is looked up but never filled.
        s->suffixTab = static_cast<unsigned char *>(VRK_CALLOC(static_cast<int32_t>(entries + 1), 1));
        s->prefixTab = static_cast<uint16_t *>(VRK_CALLOC(static_cast<int32_t>(entries + 1), sizeof(uint16_t)));
        s->lenTab = static_cast<uint16_t *>(VRK_MALLOC(static_cast<int32_t>((entries + 1) * sizeof(uint16_t))));
        s->decodeStack = static_cast<unsigned char *>(VRK_MALLOC(static_cast<int32_t>(entries)));
        if (!s->suffixTab || !s->prefixTab || !s->lenTab || !s->decodeStack) {
            freeTables(s);
            return RC_NO_MEMORY;
        }
        for (uint32_t e = 0; e <= entries; ++e) s->lenTab[e] = 1;
        s->tabEntries = entries;
    }
    s->allowedBits = bits;
    s->maxBits = bits;
    s->width = kMinBits;
    s->maxCode = (1u << kMinBits) - 1;
    s->maxMaxCode = 1u << bits;
    s->freeEnt = kFirstEntry;
    s->clearFlag = 0;
    s->inBuf = nullptr;
    s->inPos = 0;
    s->inLen = 0;
    s->missing = 0;
    s->usableBits = 0;
    s->bitOff = 0;
    s->stackPtr = s->decodeStack + s->tabEntries;
    s->finChar = 0;
    s->oldCode = 0;
    s->outPos = 0;
    s->groupHave = 0;
    s->codesRead = 0;
    s->replayPtr = nullptr;
    s->replayCount = 0;
    s->groupReplayed = 0;
    s->groupsAtWidth = 0;
    s->headerHave = 0;
    s->atEnd = 0;
    s->wantInput = 1;
    memset(s->group, 0, sizeof s->group);
    memset(s->savedGroup, 0, sizeof s->savedGroup);
    s->state = esInitial;
    return RC_OK;
}

int cmExpandData(cmExpansion_t *obj, const unsigned char *in, uint32_t inLen, unsigned char *out, uint32_t outSize,
                 uint32_t *produced, int *status)
{
    if (!obj || !obj->state || !produced || !status) return RC_INVALID_ARG;
    cmLzwExpState *s = obj->state;
    *produced = 0;
    switch (s->state) {
    case esInitial:
    case esFirstCode:
    case esRunning:
    case esEnd: break;
    case esFinished:
        *produced = 0;
        *status = CM_STREAM_DONE;
        return RC_MORE_DATA_END;
    default:
        if (Trace[TR_GENERAL] || Trace[TR_COMPRESS]) trNlsTracePoint(__FILE__, __LINE__, TR_COMPRESS, 20358, s->state);
        return CM_RC_BAD_STATE;
    }
    if (s->state == esEnd) {
        *produced = 0;
        *status = CM_STREAM_DONE;
        s->state = esFinished;
        return RC_MORE_DATA_END;
    }
    if (!out || outSize == 0 || s->outPos > outSize) return RC_INVALID_ARG;

    // New input is taken only when the last answer asked for it; after a full output buffer the object
    // goes on in the input it holds.
    if (s->wantInput) {
        if (in && inLen) {
            s->inBuf = in;
            s->inLen = inLen;
            s->inPos = 0;
            s->atEnd = 0;
        } else {
            s->atEnd = 1;
        }
        s->wantInput = 0;
    }

    if (s->state == esInitial) {
        int rc = readHeader(s);
        if (rc == CM_INPUT_USED || (rc == RC_OK && s->inPos == s->inLen && !s->atEnd)) {
            s->wantInput = 1;
            *produced = s->outPos;
            *status = CM_INPUT_USED;
            return RC_OK;
        }
        if (rc != RC_OK) {
            s->state = esFinished;
            return rc;
        }
        s->state = esFirstCode;
    }

    for (;;) {
        // Hand out the decode stack while there is room.
        const unsigned char *top = s->decodeStack + s->tabEntries;
        if (s->stackPtr < top) {
            uint32_t n = static_cast<uint32_t>(top - s->stackPtr);
            uint32_t room = outSize - s->outPos;
            if (n > room) n = room;
            memcpy(out + s->outPos, s->stackPtr, n);
            s->outPos += n;
            s->stackPtr += n;
        }
        if (s->outPos < outSize && s->state == esRunning && s->variant == rvGroupAligned && s->missing == 0 &&
            s->stackPtr == top)
            fastRun(s, out, outSize);
        if (s->stackPtr < top && s->outPos < outSize) continue;
        if (s->outPos == outSize) {
            *produced = s->outPos;
            *status = CM_OUTPUT_READY;
            s->outPos = 0;
            return RC_OK;
        }
        uint32_t code;
        ReadResult r = readCode(s, &code);
        if (r == rdNeedInput) {
            s->wantInput = 1;
            *produced = s->outPos;
            *status = CM_INPUT_USED;
            return RC_OK;
        }
        if (r == rdEnd) {
            *produced = s->outPos;
            *status = CM_OUTPUT_READY;
            s->outPos = 0;
            s->state = esEnd;
            return RC_OK;
        }
        if (s->state == esFirstCode) {
            s->oldCode = code;
            s->finChar = code & 0xFF;
            *--s->stackPtr = static_cast<unsigned char>(code);
            s->state = esRunning;
            continue;
        }
        if (code == kClearCode) {
            for (uint32_t c = 0; c < 256; ++c) s->prefixTab[c] = 0;
            s->clearFlag = 1;
            s->freeEnt = kFirstEntry - 1;
            continue;
        }
        DecodeRegs regs{s->freeEnt, s->oldCode, s->finChar};
        s->outPos += decodeInto(s, regs, code, out + s->outPos, outSize - s->outPos, s->stackPtr, s->codesRead);
        s->freeEnt = regs.freeEnt;
        s->oldCode = regs.oldCode;
        s->finChar = regs.finChar;
    }
}

void cmEndExpand(cmExpansion_t *obj)
{
    if (!obj || !obj->state) return;
    freeTables(obj->state);
    if (Trace[TR_COMPRESS]) trNlsTracePoint(__FILE__, __LINE__, TR_COMPRESS, 22161);
}
