// LZW compressor: codes of growing width (9 up to the maximum) in groups of eight codes, an open-addressing
// string table with secondary probing, a clear code when the table is full. Resumable: each call runs
// until its input is used up or its output buffer is full, and keeps everything else in the object.
#include "common/mem/vrkmem.h"
#include "common/ut/lzw.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstring>

namespace {

constexpr uint32_t kClearCode = 256;
constexpr uint32_t kFirstEntry = 257;
constexpr uint32_t kMinBits = 9;
constexpr uint32_t kMaxBits = 12;

// String table slots by maximum width 9..12: primes above 2^(width + 4), so that even a full table is
// sparse and nearly every lookup ends at its first slot (found, or empty), probing on as the classic
// secondary hash does. A slot is one 32-bit word,
// (code << 20) | key with key = byte << 12 | prefix, or 0 when empty (no code below 257 is stored).
constexpr uint32_t tabSizeArr[4] = {8209, 16411, 32771, 65537};
// First slot: the prefix XOR the byte times an odd constant, within 2^(width + 4). Multiplying spreads even
// neighbouring byte values over the high bits, where the prefix cannot cancel them (a plain shift of the
// byte left binary data with its small byte values colliding often).
constexpr uint32_t kByteSpread = 0x9E37;
constexpr uint32_t kKeyMask = 0xFFFFF;

constexpr uint8_t kMagic0 = 0xF1, kMagic1 = 0xD9;
constexpr uint8_t kFlagWriter = 0x80, kFlagGroupAligned = 0x40;

enum CompressState : int {
    csUnknown = 0, // zeroed object, or ended
    csInitial,
    csRunning,
    csFullAfterCode,    // a code filled the output buffer
    csFullClearPending, // ... and the clear code is still to be written
    csFullFlushPending, // the end of the stream is still to be written
    csInputUsed,
    csFinished,
};

} // namespace

struct cmLzwCompState {
    uint32_t hashSize;
    uint32_t width;
    uint32_t maxBits;
    uint32_t maxCode;    // largest code of the current width
    uint32_t maxMaxCode; // 2^maxBits
    uint32_t freeEnt;    // next free table entry
    unsigned char *outBuf;
    uint32_t inIndex;
    uint32_t outPos;
    uint32_t outSize;
    uint32_t bitOff;   // bits of the current group: whole 32-bit words in the group buffer, the rest in acc
    uint32_t *hashTab; // string table, slots as described at tabSizeArr
    uint32_t *usedTab; // the slots filled since the table was last emptied, so that emptying is cheap
    uint32_t used;
    uint32_t flushPending; // bytes of the group buffer held back for the next output buffer
    int state;
    uint32_t prefix;
    unsigned char group[16]; // a group of at most 12 bytes
    uint32_t tabAlloc;       // slots allocated in the string table
    const unsigned char *inBuf;
    uint32_t inLen;
    uint32_t wantInput; // the last answer asked for input (or none was given yet)
    uint64_t acc;       // bits of the group above its last whole 32-bit word
    uint32_t quiet;     // a segment call: no trace (it may run on another thread)
};

namespace {

void clearHash(cmLzwCompState *s)
{
    for (uint32_t k = 0; k < s->used; ++k) s->hashTab[s->usedTab[k]] = 0;
    s->used = 0;
}

inline void store32(unsigned char *p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Adds a code to the group: the bits collect in a register and go to the group buffer a 32-bit word at a
// time (codes are narrower than a word, so at most one word completes per code).
inline void packCode(unsigned char *group, uint64_t &acc, uint32_t &off, uint32_t code, uint32_t width)
{
    acc |= static_cast<uint64_t>(code) << (off & 31);
    const uint32_t next = off + width;
    store32(group + (off >> 5) * 4, static_cast<uint32_t>(acc));
    acc >>= (next ^ off) & 32; // the word index went up by one: its low bit flipped
    off = next;
}

// Moves the bits still in the register into the group buffer and fills the group to n bytes with zeros.
inline void settleGroup(unsigned char *group, uint64_t &acc, uint32_t off, uint32_t n)
{
    unsigned char *p = group + (off >> 5) * 4;
    for (unsigned char *end = group + n; p < end; acc >>= 8) *p++ = static_cast<unsigned char>(acc);
    acc = 0;
}

// Writes the n bytes of a settled group when the output has more than n bytes free, else holds them back.
// Returns true when held back (the output buffer counts as full).
inline bool emitGroup(cmLzwCompState *s, uint32_t n)
{
    settleGroup(s->group, s->acc, s->bitOff, n);
    s->bitOff = 0;
    if (s->outSize - s->outPos > n) {
        memcpy(s->outBuf + s->outPos, s->group, n);
        s->outPos += n;
        return false;
    }
    s->flushPending = n;
    return true;
}

// First thing in a fresh output buffer (at least CM_LZW_MAX_CMP_BITS bytes): what the last one could not
// take.
void writePending(cmLzwCompState *s)
{
    if (!s->flushPending) return;
    memcpy(s->outBuf + s->outPos, s->group, s->flushPending);
    s->outPos += s->flushPending;
    s->flushPending = 0;
}

// Width change after a code: the next free entry passed the largest code of the width, or the clear code.
void changeWidth(cmLzwCompState *s, uint32_t code)
{
    if (code == kClearCode) {
        s->width = kMinBits;
        s->maxCode = (1u << kMinBits) - 1;
    } else {
        ++s->width;
        s->maxCode = s->width == s->maxBits ? s->maxMaxCode : (1u << s->width) - 1;
    }
    if (!s->quiet && Trace[TR_COMPRESS]) trNlsTracePoint(__FILE__, __LINE__, TR_COMPRESS, 22175, s->width);
}

// Packs one code into the group; completes the group when it holds eight codes, on a width change and
// after the clear code. Returns true when the output buffer is full (a group is held back).
bool outputCode(cmLzwCompState *s, uint32_t code)
{
    packCode(s->group, s->acc, s->bitOff, code, s->width);
    bool full = false;
    if (s->bitOff == s->width * 8) full = emitGroup(s, s->width);
    if (s->freeEnt > s->maxCode || code == kClearCode) {
        if (s->bitOff > 0) full = emitGroup(s, s->width);
        changeWidth(s, code);
    }
    return full;
}

// The end of the stream: the last partial group with only the bytes its bits need.
bool finalFlush(cmLzwCompState *s)
{
    const uint32_t bytes = (s->bitOff + 7) / 8;
    settleGroup(s->group, s->acc, s->bitOff, bytes);
    s->bitOff = 0;
    if (bytes < s->outSize - s->outPos) {
        memcpy(s->outBuf + s->outPos, s->group, bytes);
        s->outPos += bytes;
        return false;
    }
    s->flushPending = bytes;
    return true;
}

// Runs over the held input until it is used up (CM_INPUT_USED) or the output is full (CM_OUTPUT_READY),
// for one maximum width (so that the table size and hash shift are constants). The hot state lives in
// locals and goes back to the object when the call returns; the rare paths (width change, clear code,
// held-back group) use the object's own routines.
template <uint32_t Bits> int runInputBits(cmLzwCompState *s)
{
    constexpr int32_t hsize = static_cast<int32_t>(tabSizeArr[Bits - kMinBits]);
    constexpr uint32_t slotMask = (1u << (Bits + 4)) - 1;
    constexpr uint32_t maxMaxCode = 1u << Bits;
    const unsigned char *p = s->inBuf + s->inIndex;
    const unsigned char *const end = s->inBuf + s->inLen;
    uint32_t prefix = s->prefix;
    uint32_t *const htab = s->hashTab;
    unsigned char *const out = s->outBuf;
    unsigned char *const group = s->group;
    uint32_t outPos = s->outPos;
    uint32_t off = s->bitOff;
    uint64_t acc = s->acc;
    uint32_t width = s->width;
    uint32_t freeEnt = s->freeEnt;
    uint32_t maxCode = s->maxCode;
    const uint32_t outSize = s->outSize;
    int result = CM_INPUT_USED;

    auto spill = [&] {
        s->outPos = outPos;
        s->bitOff = off;
        s->acc = acc;
        s->width = width;
        s->freeEnt = freeEnt;
        s->maxCode = maxCode;
    };
    auto reload = [&] {
        outPos = s->outPos;
        off = s->bitOff;
        acc = s->acc;
        width = s->width;
        freeEnt = s->freeEnt;
        maxCode = s->maxCode;
    };

    while (p < end) {
        const uint32_t c = *p++;
        const uint32_t key = (c << 12) | prefix;
        int32_t slot = static_cast<int32_t>(((c * kByteSpread) ^ prefix) & slotMask);
        uint32_t h = htab[slot];
        // Most bytes extend the current string: keep that path straight.
        if (__builtin_expect(((h ^ key) & kKeyMask) == 0 && h != 0, 1)) {
            prefix = h >> 20;
            continue;
        }
        if (h != 0) {
            const int32_t step = slot == 0 ? 1 : hsize - slot;
            do {
                slot -= step;
                if (slot < 0) slot += hsize;
                h = htab[slot];
            } while (h != 0 && ((h ^ key) & kKeyMask) != 0);
            if (h != 0) {
                prefix = h >> 20;
                continue;
            }
        }

        // Miss: the prefix goes out as a code. The common cases, a code inside its group or one that
        // completes a group with room in the output, without a width change, are handled here.
        bool full = false;
        if (freeEnt <= maxCode && (off + width < width * 8 || outSize - outPos > width)) {
            packCode(group, acc, off, prefix, width);
            if (off == width * 8) {
                settleGroup(group, acc, off, width);
                memcpy(out + outPos, group, width);
                outPos += width;
                off = 0;
            }
        } else {
            spill();
            full = outputCode(s, prefix);
            reload();
        }
        prefix = c;
        if (freeEnt < maxMaxCode) {
            htab[slot] = (freeEnt++ << 20) | key;
            s->usedTab[s->used++] = static_cast<uint32_t>(slot);
        } else {
            spill();
            clearHash(s);
            s->freeEnt = kFirstEntry;
            if (full) {
                s->state = csFullClearPending;
                result = CM_OUTPUT_READY;
                break;
            }
            full = outputCode(s, kClearCode);
            reload();
        }
        if (full) {
            spill();
            s->state = csFullAfterCode;
            result = CM_OUTPUT_READY;
            break;
        }
    }
    if (result == CM_INPUT_USED) {
        spill();
        s->state = csInputUsed;
        s->wantInput = 1;
    }
    s->inIndex = static_cast<uint32_t>(p - s->inBuf);
    s->prefix = prefix;
    return result;
}

// A new stream over the tables in place: the state cmInitCompress leaves, for the width it chose.
void resetStream(cmLzwCompState *s)
{
    s->width = kMinBits;
    s->maxCode = (1u << kMinBits) - 1;
    s->maxMaxCode = 1u << s->maxBits;
    s->freeEnt = kFirstEntry;
    s->bitOff = 0;
    s->outPos = 0;
    s->outBuf = nullptr;
    s->outSize = 0;
    s->flushPending = 0;
    s->acc = 0;
    s->inBuf = nullptr;
    s->inLen = 0;
    s->inIndex = 0;
    s->prefix = 0;
    s->wantInput = 1;
    s->quiet = 0;
    memset(s->group, 0, sizeof s->group);
    clearHash(s);
    s->state = csInitial;
}

int runInput(cmLzwCompState *s)
{
    switch (s->maxBits) {
    case 9: return runInputBits<9>(s);
    case 10: return runInputBits<10>(s);
    case 11: return runInputBits<11>(s);
    default: return runInputBits<12>(s);
    }
}

int compressData(cmCompression_t *obj, const unsigned char *in, uint32_t inLen, unsigned char *out, uint32_t outSize,
                 uint32_t *produced, int *status)
{
    return cmCompressData(obj, in, inLen, out, outSize, produced, status);
}

} // namespace

cmCompression_t *cmNewCompression()
{
    auto *obj = static_cast<cmCompression_t *>(VRK_CALLOC(1, sizeof(cmCompression_t)));
    if (!obj) return nullptr;
    obj->state = static_cast<cmLzwCompState *>(VRK_CALLOC(1, sizeof(cmLzwCompState)));
    if (!obj->state) {
        VRK_FREE(obj);
        return nullptr;
    }
    obj->init = cmInitCompress;
    obj->compress = compressData;
    obj->end = cmEndCompress;
    return obj;
}

void cmDeleteCompression(cmCompression_t *obj)
{
    if (!obj) return;
    obj->end(obj);
    VRK_FREE(obj->state);
    VRK_FREE(obj);
}

int cmInitCompress(cmCompression_t *obj, uint16_t maxBits)
{
    cmLzwCompState *s = obj->state;
    uint32_t bits = maxBits >= kMaxBits ? kMaxBits : maxBits < 10 ? kMinBits : maxBits;
    uint32_t size = tabSizeArr[bits - kMinBits];
    // The tables are kept across init calls; a wider stream than the last needs bigger ones.
    if (s->tabAlloc < size) {
        if (s->hashTab) VRK_FREE(s->hashTab);
        if (s->usedTab) VRK_FREE(s->usedTab);
        s->tabAlloc = 0;
        s->used = 0;
        s->hashTab = static_cast<uint32_t *>(VRK_CALLOC(static_cast<int32_t>(size), sizeof(uint32_t)));
        s->usedTab = static_cast<uint32_t *>(VRK_MALLOC(static_cast<int32_t>((1u << kMaxBits) * sizeof(uint32_t))));
        if (!s->hashTab || !s->usedTab) {
            VRK_FREE(s->hashTab);
            VRK_FREE(s->usedTab);
            s->hashTab = nullptr;
            s->usedTab = nullptr;
            s->state = csUnknown;
            return RC_NO_MEMORY;
        }
        s->tabAlloc = size;
    }
    s->hashSize = size;
    s->maxBits = bits;
    resetStream(s);
    return RC_OK;
}


int cmCompressSegment(cmCompression_t *obj, const unsigned char *in, uint32_t inLen, bool first, bool last,
                      unsigned char *out, uint32_t outSize, uint32_t *produced)
{
    if (!obj || !obj->state || !in || inLen == 0 || !out || !produced || outSize < cmSegmentBound(inLen))
        return RC_INVALID_ARG;
    cmLzwCompState *s = obj->state;
    if (s->state == csUnknown || !s->hashTab) return CM_RC_BAD_STATE;
    resetStream(s);
    s->quiet = 1;
    s->outBuf = out;
    s->outSize = outSize;
    if (first) {
        out[0] = kMagic0;
        out[1] = kMagic1;
        out[2] = static_cast<unsigned char>(kFlagWriter | kFlagGroupAligned | s->maxBits);
        s->outPos = 3;
    }
    s->inBuf = in;
    s->inLen = inLen;
    s->prefix = in[0];
    s->inIndex = 1;
    // The bound leaves room for every code and group, so no group is ever held back.
    bool full = runInput(s) != CM_INPUT_USED;
    if (!full) full = outputCode(s, s->prefix);
    if (!full) full = last ? finalFlush(s) : outputCode(s, kClearCode);
    *produced = s->outPos;
    s->inBuf = nullptr;
    s->outBuf = nullptr;
    s->quiet = 0;
    s->state = csFinished;
    return full ? CM_RC_BAD_STATE : RC_OK;
}

int cmCompressData(cmCompression_t *obj, const unsigned char *in, uint32_t inLen, unsigned char *out, uint32_t outSize,
                   uint32_t *produced, int *status)
{
    if (!obj || !obj->state || !produced || !status) return RC_INVALID_ARG;
    cmLzwCompState *s = obj->state;
    const bool noInput = !in || inLen == 0;

    switch (s->state) {
    case csInitial:
    case csRunning:
    case csFullAfterCode:
    case csFullClearPending:
    case csFullFlushPending:
    case csInputUsed: break;
    case csFinished:
        *produced = 0;
        *status = CM_STREAM_DONE;
        return RC_MORE_DATA_END;
    default:
        trLogPrintf(__FILE__, __LINE__, TR_COMPRESS, "cmCompressData: Invalid compress state: compressState = %d\n",
                    s->state);
        return CM_RC_BAD_STATE;
    }

    if (s->state == csInitial && noInput) {
        *produced = 0;
        *status = CM_STREAM_DONE;
        s->state = csFinished;
        return RC_MORE_DATA_END;
    }
    // Every call except the one after CM_INPUT_USED starts an output buffer.
    if (s->state != csInputUsed) {
        if (!out || outSize < CM_LZW_MAX_CMP_BITS) return RC_INVALID_ARG;
        s->outBuf = out;
        s->outSize = outSize;
        s->outPos = 0;
        writePending(s);
    }
    if (s->wantInput && !noInput) {
        s->inBuf = in;
        s->inLen = inLen;
        s->inIndex = 0;
    }
    const bool endOfData = s->wantInput && noInput;
    s->wantInput = 0;

    int st = CM_OUTPUT_READY;
    switch (s->state) {
    case csInitial:
        s->outBuf[0] = kMagic0;
        s->outBuf[1] = kMagic1;
        s->outBuf[2] = static_cast<unsigned char>(kFlagWriter | kFlagGroupAligned | s->maxBits);
        s->outPos = 3;
        s->prefix = s->inBuf[0];
        s->inIndex = 1;
        st = runInput(s);
        break;
    case csFullClearPending:
        if (outputCode(s, kClearCode)) {
            s->state = csFullAfterCode;
            break;
        }
        st = runInput(s);
        break;
    case csFullAfterCode:
    case csRunning: st = runInput(s); break;
    case csInputUsed:
        if (!endOfData) {
            st = runInput(s);
            break;
        }
        if (outputCode(s, s->prefix) || finalFlush(s)) {
            s->state = csFullFlushPending;
            break;
        }
        s->state = csFinished;
        break;
    case csFullFlushPending:
        // The held-back bytes went first; what remains of the last group follows.
        s->state = finalFlush(s) ? csFullFlushPending : csFinished;
        break;
    }
    *produced = s->outPos;
    *status = st;
    return RC_OK;
}

void cmEndCompress(cmCompression_t *obj)
{
    if (!obj || !obj->state) return;
    cmLzwCompState *s = obj->state;
    if (s->hashTab) VRK_FREE(s->hashTab);
    if (s->usedTab) VRK_FREE(s->usedTab);
    s->hashTab = nullptr;
    s->usedTab = nullptr;
    s->tabAlloc = 0;
    s->used = 0;
    s->state = csUnknown;
    if (Trace[TR_COMPRESS]) trNlsTracePoint(__FILE__, __LINE__, TR_COMPRESS, 22161);
}
