// Compression helpers of the object sender: a queue of segments taken in order by the helper threads, each
// with a compressor of its own that the pool set up on the starting thread.
#include "common/cu/sdpool.h"
#include "common/mem/vrkmem.h"
#include "common/ut/lzw.h"
#include "common/ut/vrkrc.h"
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kMaxHelpers = 8;

void compressSegment(cmCompression_t *cm, sdSegment_t *seg)
{
    seg->outLen = 0;
    seg->rc = cmCompressSegment(cm, seg->in, seg->inLen, seg->first, seg->last, seg->out, seg->outSize, &seg->outLen);
}

} // namespace

struct sdPool_t {
    std::mutex lock;
    std::condition_variable work; // a segment was queued, or the pool stops
    std::condition_variable done; // a segment was compressed
    std::deque<sdSegment_t *> queue;
    bool stopping = false;
    std::vector<cmCompression_t *> compressors; // one per helper; the first serves the caller when none runs
    std::vector<std::thread> helpers;
    std::vector<sdSegment_t *> store; // free borrowing segments, the caller's thread only
    std::vector<uint8_t *> buffers;   // free input buffers of bufferSize bytes, the same
    uint32_t bufferSize = 0;

    uint32_t busy = 0;     // helpers compressing
    uint32_t sleeping = 0; // helpers waiting for work

    void run(cmCompression_t *cm)
    {
        pthread_setname_np(pthread_self(), "vrkc-compress");
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            ++sleeping;
            work.wait(held, [this] { return stopping || !queue.empty(); });
            --sleeping;
            if (stopping) return;
            ++busy;
            // A helper that is awake takes one segment after another without sleeping in between.
            while (!queue.empty() && !stopping) {
                sdSegment_t *seg = queue.front();
                queue.pop_front();
                held.unlock();
                compressSegment(cm, seg);
                held.lock();
                seg->done = true;
                done.notify_all();
            }
            --busy;
        }
    }
};

uint32_t sdPoolHelpers()
{
    const uint32_t cores = std::thread::hardware_concurrency();
    return cores > 1 ? std::min(cores - 1, kMaxHelpers) : 0;
}

sdPool_t *sdPoolStart(uint32_t helpers)
{
    auto *pool = new (std::nothrow) sdPool_t;
    if (!pool) return nullptr;
    helpers = std::min(helpers, kMaxHelpers);
    // The compressors (and their tables) come from the checked heap here, on the caller's thread.
    for (uint32_t k = 0; k < std::max(helpers, 1u); ++k) {
        cmCompression_t *cm = cmNewCompression();
        if (!cm || cmInitCompress(cm, CM_LZW_MAX_CMP_BITS) != RC_OK) {
            if (cm) cmDeleteCompression(cm);
            if (pool->compressors.empty()) {
                delete pool;
                return nullptr;
            }
            break;
        }
        pool->compressors.push_back(cm);
    }
    if (helpers == 0) return pool;
    for (cmCompression_t *cm : pool->compressors) {
        try {
            pool->helpers.emplace_back([pool, cm] { pool->run(cm); });
        } catch (const std::system_error &) {
            break; // the helpers that did start do the work
        }
    }
    return pool;
}

void sdPoolStop(sdPool_t *pool)
{
    if (!pool) return;
    {
        std::lock_guard<std::mutex> held(pool->lock);
        pool->stopping = true;
    }
    pool->work.notify_all();
    for (std::thread &t : pool->helpers) t.join();
    for (cmCompression_t *cm : pool->compressors) cmDeleteCompression(cm);
    for (sdSegment_t *seg : pool->store) sdSegFree(seg);
    for (uint8_t *b : pool->buffers) VRK_FREE(b);
    delete pool;
}

uint32_t sdPoolThreads(const sdPool_t *pool) { return pool ? static_cast<uint32_t>(pool->helpers.size()) : 0; }

sdSegment_t *sdSegNew(uint32_t inSize, bool borrowed)
{
    auto *seg = static_cast<sdSegment_t *>(VRK_CALLOC(1, sizeof(sdSegment_t)));
    if (!seg) return nullptr;
    seg->inSize = inSize;
    seg->outSize = cmSegmentBound(inSize);
    seg->borrowed = borrowed;
    if (!borrowed) seg->in = static_cast<uint8_t *>(VRK_MALLOC(static_cast<int32_t>(inSize)));
    seg->out = static_cast<uint8_t *>(VRK_MALLOC(static_cast<int32_t>(seg->outSize)));
    if ((!borrowed && !seg->in) || !seg->out) {
        sdSegFree(seg);
        return nullptr;
    }
    return seg;
}

void sdSegFree(sdSegment_t *seg)
{
    if (!seg) return;
    if (seg->in && !seg->borrowed) VRK_FREE(seg->in);
    if (seg->out) VRK_FREE(seg->out);
    VRK_FREE(seg);
}

sdSegment_t *sdPoolTake(sdPool_t *pool, uint32_t inSize)
{
    if (!pool->store.empty() && pool->store.back()->inSize == inSize) {
        sdSegment_t *seg = pool->store.back();
        pool->store.pop_back();
        seg->in = nullptr;
        seg->inLen = 0;
        seg->outLen = 0;
        return seg;
    }
    return sdSegNew(inSize, true);
}

void sdPoolGive(sdPool_t *pool, sdSegment_t *seg, uint32_t keep)
{
    if (!seg) return;
    if (seg->borrowed && pool->store.size() < keep &&
        (pool->store.empty() || pool->store.back()->inSize == seg->inSize)) {
        try {
            pool->store.push_back(seg);
            return;
        } catch (const std::bad_alloc &) {
        }
    }
    sdSegFree(seg);
}

uint8_t *sdPoolTakeBuffer(sdPool_t *pool, uint32_t size)
{
    if (!pool->buffers.empty() && pool->bufferSize == size) {
        uint8_t *b = pool->buffers.back();
        pool->buffers.pop_back();
        return b;
    }
    return static_cast<uint8_t *>(VRK_MALLOC(static_cast<int32_t>(size)));
}

void sdPoolGiveBuffer(sdPool_t *pool, uint8_t *buffer, uint32_t size, uint32_t keep)
{
    if (!buffer) return;
    if (pool->buffers.empty()) pool->bufferSize = size;
    if (pool->bufferSize == size && pool->buffers.size() < keep) {
        try {
            pool->buffers.push_back(buffer);
            return;
        } catch (const std::bad_alloc &) {
        }
    }
    VRK_FREE(buffer);
}

void sdPoolSubmit(sdPool_t *pool, sdSegment_t *seg)
{
    seg->done = false;
    seg->queued = true;
    if (pool->helpers.empty()) {
        compressSegment(pool->compressors.front(), seg);
        seg->done = true;
        return;
    }
    bool wake;
    {
        std::lock_guard<std::mutex> held(pool->lock);
        pool->queue.push_back(seg);
        // Waking a helper costs the sender a system call: one is woken only when the helpers at work
        // already have as many segments waiting as they are (they take the queue one after another).
        wake = pool->sleeping > 0 && pool->queue.size() > pool->busy;
    }
    if (wake) pool->work.notify_one();
}

int sdPoolWait(sdPool_t *pool, sdSegment_t *seg)
{
    if (!pool->helpers.empty()) {
        std::unique_lock<std::mutex> held(pool->lock);
        pool->done.wait(held, [seg] { return seg->done; });
    }
    seg->queued = false;
    return seg->rc;
}

void sdPoolCancel(sdPool_t *pool, sdSegment_t *seg)
{
    if (!seg->queued) return;
    if (!pool->helpers.empty()) {
        std::unique_lock<std::mutex> held(pool->lock);
        auto at = std::find(pool->queue.begin(), pool->queue.end(), seg);
        if (at != pool->queue.end()) pool->queue.erase(at);
        else pool->done.wait(held, [seg] { return seg->done; });
    }
    seg->queued = false;
}
