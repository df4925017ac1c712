// LZW compression stream of object data: the compressor (sending side) and the expander (restore side).
// The stream is stored by the server as sent, so its format never changes. Both objects are resumable over
// input and output buffers of the caller's sizes and keep all their state between calls.
#pragma once
#include "common/ut/vrkrc.h"
#include <cstdint>

// Return codes of the data operations beyond 0 and 121 (end of the stream): CM_RC_* of common/ut/vrkrc.h.

// Status word of the data operations: what the caller does next.
enum : int {
    CM_INPUT_USED = 2,   // call again with the next input (none at the end of the data), same output buffer
    CM_OUTPUT_READY = 3, // take the produced bytes; the next call starts a new output buffer
    CM_STREAM_DONE = 4,  // nothing more (return code 121)
};

// Smallest output buffer of the compressor: a whole group of the widest codes.
constexpr uint32_t CM_LZW_MAX_CMP_BITS = 12;

struct cmLzwCompState;
struct cmLzwExpState;

// An input buffer must stay unchanged until the call that answers CM_INPUT_USED: after CM_OUTPUT_READY the
// object goes on in the input it holds, whatever input that call is given.
struct cmCompression_t {
    int (*init)(cmCompression_t *obj, uint16_t maxBits);
    int (*compress)(cmCompression_t *obj, const unsigned char *in, uint32_t inLen, unsigned char *out, uint32_t outSize,
                    uint32_t *produced, int *status);
    void (*end)(cmCompression_t *obj);
    cmLzwCompState *state;
};

struct cmExpansion_t {
    int (*init)(cmExpansion_t *obj, uint16_t maxBits);
    int (*expand)(cmExpansion_t *obj, const unsigned char *in, uint32_t inLen, unsigned char *out, uint32_t outSize,
                  uint32_t *produced, int *status);
    void (*end)(cmExpansion_t *obj);
    cmLzwExpState *state;
};

cmCompression_t *cmNewCompression();
void cmDeleteCompression(cmCompression_t *obj);
// maxBits is clamped to 9..12. 0, or 102 when a table cannot be allocated.
int cmInitCompress(cmCompression_t *obj, uint16_t maxBits);
// 0; 121 when the stream is finished (or there was no input at all); 114 in no known state; 109 when an
// output buffer of fewer than CM_LZW_MAX_CMP_BITS bytes is given to a call that starts one.
int cmCompressData(cmCompression_t *obj, const unsigned char *in, uint32_t inLen, unsigned char *out, uint32_t outSize,
                   uint32_t *produced, int *status);
void cmEndCompress(cmCompression_t *obj);

// Segments: a stream cut into pieces that are compressed side by side, each in one call of its own. The
// first segment begins the stream with its header; every segment but the last ends with the clear code and
// its group, so that the next one starts with an empty table and 9-bit codes on a group boundary, exactly as
// after a full table; the last one ends the stream. The segments' bytes in order are one stream that every
// reader of the format expands; a stream of one segment is the one cmCompressData makes of the same data.
// Largest output of a segment of inLen bytes (at most 1.5 bytes a code, and the padding of the groups that
// a width change or a clear code completes).
constexpr uint32_t cmSegmentBound(uint32_t inLen) { return inLen + inLen / 2 + inLen / 64 + 128; }
// obj: set up by cmInitCompress, whose maximum width the segment uses; the object keeps nothing of the
// segment. The call allocates nothing and writes no trace, so objects set up beforehand can run on other
// threads. in: at least one byte; out: at least cmSegmentBound(inLen) bytes. -> 0 and *produced; 109 for a
// missing buffer, no input or a short output buffer; 114 for an object that was not set up.
int cmCompressSegment(cmCompression_t *obj, const unsigned char *in, uint32_t inLen, bool first, bool last,
                      unsigned char *out, uint32_t outSize, uint32_t *produced);

cmExpansion_t *cmNewExpansion();
void cmDeleteExpansion(cmExpansion_t *obj);
// maxBits (the widest stream accepted) is clamped to 9..16. 0, or 102 when a table cannot be allocated.
int cmInitExpand(cmExpansion_t *obj, uint16_t maxBits);
// 0; 121 after the end of the stream; 129 wrong magic; 130 stream too wide; 114 in no known state; 109 when
// the output buffer is empty or smaller than the position reached in it.
int cmExpandData(cmExpansion_t *obj, const unsigned char *in, uint32_t inLen, unsigned char *out, uint32_t outSize,
                 uint32_t *produced, int *status);
void cmEndExpand(cmExpansion_t *obj);
