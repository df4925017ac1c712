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

// Hash table size by maximum width 9..16 (primes; the compressor writes at most 12 bits).
constexpr uint32_t tabSizeArr[8] = {631, 1277, 2503, 5003, 10007, 20011, 40031, 80071};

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
    uint32_t bitOff;  // bits used in the group buffer
    int32_t *hashTab; // entry key, or -1 when empty
    uint16_t *codeTab;
    uint32_t flushPending; // bytes of the group buffer held back for the next output buffer
    int state;
    uint32_t hashShift;
    uint32_t prefix;
    unsigned char group[16]; // a group of at most 12 bytes, and slack for packing a code in 3 byte steps
    uint32_t tabAlloc;       // slots allocated in the two tables
    const unsigned char *inBuf;
    uint32_t inLen;
    uint32_t wantInput; // the last answer asked for input (or none was given yet)
};

namespace {

void clearHash(cmLzwCompState *s)
{
    memset(s->hashTab, 0xFF, s->hashSize * sizeof(int32_t));
}

// Writes n bytes of the group buffer when the output has more than n bytes free, else holds them back.
// Returns true when held back (the output buffer counts as full).
inline bool emitGroup(cmLzwCompState *s, uint32_t n)
{
    if (s->outSize - s->outPos > n) {
        memcpy(s->outBuf + s->outPos, s->group, n);
        s->outPos += n;
        memset(s->group, 0, sizeof s->group);
        return false;
    }
    s->flushPending = n;
    return true;
}

// First thing in a fresh output buffer (at least CM_LZW_MAX_CMP_BITS bytes): what the last one could not
// take.
void writePending(cmLzwCompState *s)
{
    if (!s->flushPending)
        return;
    memcpy(s->outBuf + s->outPos, s->group, s->flushPending);
    s->outPos += s->flushPending;
    s->flushPending = 0;
    memset(s->group, 0, sizeof s->group);
}

// Packs one code into the group; completes the group on a width change or after the clear code.
// Returns true when the output buffer is full (a group is held back).
inline bool outputCode(cmLzwCompState *s, uint32_t code)
{
    uint32_t off = s->bitOff;
    unsigned char *g = s->group + (off >> 3);
    uint32_t v = code << (off & 7);
    g[0] |= static_cast<unsigned char>(v);
    g[1] |= static_cast<unsigned char>(v >> 8);
    g[2] |= static_cast<unsigned char>(v >> 16);
    off += s->width;
    bool full = false;
    if (off == s->width * 8) {
        full = emitGroup(s, s->width);
        off = 0;
    }
    s->bitOff = off;
    if (s->freeEnt > s->maxCode || code == kClearCode) {
        if (off > 0) {
            full = emitGroup(s, s->width);
            s->bitOff = 0;
        }
        if (code == kClearCode) {
            s->width = kMinBits;
            s->maxCode = (1u << kMinBits) - 1;
        } else {
            ++s->width;
            s->maxCode = s->width == s->maxBits ? s->maxMaxCode : (1u << s->width) - 1;
        }
        if (Trace[TR_COMPRESS])
            trNlsTracePoint(__FILE__, __LINE__, TR_COMPRESS, 22175, s->width);
    }
    return full;
}

// The end of the stream: the last partial group with only the bytes its bits need.
bool finalFlush(cmLzwCompState *s)
{
    uint32_t bytes = (s->bitOff + 7) / 8;
    s->bitOff = 0;
    if (bytes < s->outSize - s->outPos) {
        memcpy(s->outBuf + s->outPos, s->group, bytes);
        s->outPos += bytes;
        memset(s->group, 0, sizeof s->group);
        return false;
    }
    s->flushPending = bytes;
    return true;
}

// Runs over the held input until it is used up (CM_INPUT_USED) or the output is full (CM_OUTPUT_READY).
int runInput(cmLzwCompState *s)
{
    const unsigned char *in = s->inBuf;
    const uint32_t n = s->inLen;
    uint32_t i = s->inIndex;
    uint32_t prefix = s->prefix;
    int32_t *const htab = s->hashTab;
    uint16_t *const ctab = s->codeTab;
    const int32_t hsize = static_cast<int32_t>(s->hashSize);
    const uint32_t hshift = s->hashShift;
    int result = CM_INPUT_USED;

    while (i < n) {
        const uint32_t c = in[i++];
        const int32_t key = static_cast<int32_t>((c << 16) + prefix);
        int32_t slot = static_cast<int32_t>((c << hshift) ^ prefix);
        int32_t h = htab[slot];
        if (h == key) {
            prefix = ctab[slot];
            continue;
        }
        if (h >= 0) {
            const int32_t step = slot == 0 ? 1 : hsize - slot;
            do {
                slot -= step;
                if (slot < 0)
                    slot += hsize;
                h = htab[slot];
            } while (h != key && h >= 0);
            if (h == key) {
                prefix = ctab[slot];
                continue;
            }
        }
        bool full = outputCode(s, prefix);
        prefix = c;
        if (s->freeEnt < s->maxMaxCode) {
            ctab[slot] = static_cast<uint16_t>(s->freeEnt++);
            htab[slot] = key;
        } else {
            clearHash(s);
            s->freeEnt = kFirstEntry;
            if (full) {
                s->state = csFullClearPending;
                result = CM_OUTPUT_READY;
                break;
            }
            full = outputCode(s, kClearCode);
        }
        if (full) {
            s->state = csFullAfterCode;
            result = CM_OUTPUT_READY;
            break;
        }
    }
    s->inIndex = i;
    s->prefix = prefix;
    if (result == CM_INPUT_USED) {
        s->state = csInputUsed;
        s->wantInput = 1;
    }
    return result;
}

int compressData(cmCompression_t *obj, const unsigned char *in, uint32_t inLen, unsigned char *out,
                 uint32_t outSize, uint32_t *produced, int *status)
{
    return cmCompressData(obj, in, inLen, out, outSize, produced, status);
}

} // namespace

cmCompression_t *cmNewCompression()
{
    auto *obj = static_cast<cmCompression_t *>(VRK_CALLOC(1, sizeof(cmCompression_t)));
    if (!obj)
        return nullptr;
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
    if (!obj)
        return;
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
        VRK_FREE(s->hashTab);
        VRK_FREE(s->codeTab);
        s->tabAlloc = 0;
        s->hashTab = static_cast<int32_t *>(VRK_MALLOC(static_cast<int32_t>(size * sizeof(int32_t))));
        s->codeTab = static_cast<uint16_t *>(VRK_MALLOC(static_cast<int32_t>(size * sizeof(uint16_t))));
        if (!s->hashTab || !s->codeTab) {
            VRK_FREE(s->hashTab);
            VRK_FREE(s->codeTab);
            s->hashTab = nullptr;
            s->codeTab = nullptr;
            s->state = csUnknown;
            return RC_NO_MEMORY;
        }
        s->tabAlloc = size;
    }
    s->hashSize = size;
    s->maxBits = bits;
    s->hashShift = bits - 8;
    s->width = kMinBits;
    s->maxCode = (1u << kMinBits) - 1;
    s->maxMaxCode = 1u << bits;
    s->freeEnt = kFirstEntry;
    s->bitOff = 0;
    s->outPos = 0;
    s->outBuf = nullptr;
    s->outSize = 0;
    s->flushPending = 0;
    s->inBuf = nullptr;
    s->inLen = 0;
    s->inIndex = 0;
    s->prefix = 0;
    s->wantInput = 1;
    memset(s->group, 0, sizeof s->group);
    clearHash(s);
    s->state = csInitial;
    return RC_OK;
}

int cmCompressData(cmCompression_t *obj, const unsigned char *in, uint32_t inLen, unsigned char *out,
                   uint32_t outSize, uint32_t *produced, int *status)
{
    if (!obj || !obj->state || !produced || !status)
        return RC_INVALID_ARG;
    cmLzwCompState *s = obj->state;
    const bool noInput = !in || inLen == 0;

    switch (s->state) {
    case csInitial:
    case csRunning:
    case csFullAfterCode:
    case csFullClearPending:
    case csFullFlushPending:
    case csInputUsed:
        break;
    case csFinished:
        *produced = 0;
        *status = CM_STREAM_DONE;
        return RC_MORE_DATA_END;
    default:
        trLogPrintf(__FILE__, __LINE__, TR_COMPRESS,
                    "cmCompressData: Invalid compress state: compressState = %d\n", s->state);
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
        if (!out || outSize < CM_LZW_MAX_CMP_BITS)
            return RC_INVALID_ARG;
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
    case csRunning:
        st = runInput(s);
        break;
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
    if (!obj || !obj->state)
        return;
    cmLzwCompState *s = obj->state;
    VRK_FREE(s->hashTab);
    VRK_FREE(s->codeTab);
    s->hashTab = nullptr;
    s->codeTab = nullptr;
    s->tabAlloc = 0;
    s->state = csUnknown;
    if (Trace[TR_COMPRESS])
        trNlsTracePoint(__FILE__, __LINE__, TR_COMPRESS, 22161);
}
