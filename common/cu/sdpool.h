// Compression helpers of the object sender: threads that compress segments of object data side by side while
// the sender reads and sends. The sender owns every segment and its buffers (allocated and freed on its own
// thread); a helper only writes the segment's output and never allocates, so the checked heap stays with one
// thread. Without helpers a segment is compressed at once on the sender's thread.
#pragma once
#include <cstdint>

struct sdPool_t;

// One segment of an object's data stream: its input, room for its output (cmSegmentBound of the input's
// capacity), where it stands in the stream, and, once compressed, the output's length and the return code.
// The input is the segment's own, or borrowed: bytes of a buffer the caller keeps until the segment is back.
struct sdSegment_t {
    uint8_t *in;
    uint32_t inLen;
    uint32_t inSize; // capacity of in, or the most a borrowed input may hold
    uint8_t *out;
    uint32_t outLen;
    uint32_t outSize;
    bool first, last;
    bool borrowed; // in is not the segment's own
    int rc;
    bool queued; // submitted and not yet taken back (the pool's lock guards it and done)
    bool done;
};

// Helper threads this machine can spare for compression: its processors less one, at most eight.
uint32_t sdPoolHelpers();
// A pool with up to helpers threads (fewer when a thread cannot start; none compresses on the caller's
// thread), or nullptr when no compressor can be set up.
sdPool_t *sdPoolStart(uint32_t helpers);
// Stops the helpers once they finish the segment in hand; segments still waiting are left uncompressed.
void sdPoolStop(sdPool_t *pool);
uint32_t sdPoolThreads(const sdPool_t *pool);

// A segment with room for inSize bytes of input -> nullptr when memory is short. With borrowed set it has
// room for the output only, and the caller points in at up to inSize bytes of its own.
sdSegment_t *sdSegNew(uint32_t inSize, bool borrowed = false);
void sdSegFree(sdSegment_t *seg);
// The same through the pool's stores (a send's segments and buffers come and go by the thousand; fresh
// memory for each would cost a page fault every few KiB): sdPoolTake gives a stored borrowing segment for
// inSize bytes, or a new one, and sdPoolGive keeps up to keep of them; sdPoolTakeBuffer and
// sdPoolGiveBuffer do the same for input buffers of one size. The caller's thread only.
sdSegment_t *sdPoolTake(sdPool_t *pool, uint32_t inSize);
void sdPoolGive(sdPool_t *pool, sdSegment_t *seg, uint32_t keep);
uint8_t *sdPoolTakeBuffer(sdPool_t *pool, uint32_t size);
void sdPoolGiveBuffer(sdPool_t *pool, uint8_t *buffer, uint32_t size, uint32_t keep);

// Compresses seg (inLen > 0, first and last set) on a helper, or at once without one.
void sdPoolSubmit(sdPool_t *pool, sdSegment_t *seg);
// Waits for a submitted segment -> its return code (0, or the compressor's).
int sdPoolWait(sdPool_t *pool, sdSegment_t *seg);
// Takes back a submitted segment whatever its state: one still waiting is withdrawn, one in hand is waited
// for. Afterwards the segment can be freed.
void sdPoolCancel(sdPool_t *pool, sdSegment_t *seg);
