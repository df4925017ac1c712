// Compression helpers: segments compressed by the helpers are those the compressor makes on the caller's
// thread, whatever the order they finish in; segments withdrawn while waiting or while in hand, and a pool
// stopped with segments still queued, leave nothing running on memory the caller frees.
#include "common/cu/sdpool.h"
#include "common/ut/lzw.h"
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes input(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes d(size);
    // Text-like runs and noise, so that segments take different times.
    for (size_t i = 0; i < size; ++i) d[i] = (i / 4096) % 3 == 0 ? static_cast<unsigned char>(rng()) : "abcab"[i % 5];
    return d;
}

Bytes expected(const Bytes &in, bool first, bool last)
{
    cmCompression_t *cm = cmNewCompression();
    EXPECT_EQ(cmInitCompress(cm, CM_LZW_MAX_CMP_BITS), 0);
    Bytes out(cmSegmentBound(static_cast<uint32_t>(in.size())));
    uint32_t produced = 0;
    EXPECT_EQ(cmCompressSegment(cm, in.data(), static_cast<uint32_t>(in.size()), first, last, out.data(),
                                static_cast<uint32_t>(out.size()), &produced),
              0);
    cmDeleteCompression(cm);
    out.resize(produced);
    return out;
}

sdSegment_t *segmentOf(const Bytes &in, bool first, bool last)
{
    sdSegment_t *seg = sdSegNew(static_cast<uint32_t>(in.size()));
    EXPECT_NE(seg, nullptr);
    memcpy(seg->in, in.data(), in.size());
    seg->inLen = static_cast<uint32_t>(in.size());
    seg->first = first;
    seg->last = last;
    return seg;
}

TEST(CompressionHelpers, SegmentsComeBackAsTheCompressorMakesThem)
{
    for (uint32_t helpers : {0u, 3u}) {
        SCOPED_TRACE(helpers);
        sdPool_t *pool = sdPoolStart(helpers);
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(sdPoolThreads(pool), helpers);
        std::vector<Bytes> inputs;
        std::vector<sdSegment_t *> segs;
        for (uint32_t k = 0; k < 40; ++k) {
            inputs.push_back(input(1000 + 7919 * k, k));
            segs.push_back(segmentOf(inputs.back(), k % 5 == 0, k % 5 == 4));
            sdPoolSubmit(pool, segs.back());
        }
        // Every third segment is withdrawn, queued or in hand; the others are waited for in reverse.
        for (size_t k = 0; k < segs.size(); k += 3) {
            sdPoolCancel(pool, segs[k]);
            sdSegFree(segs[k]);
            segs[k] = nullptr;
        }
        for (size_t k = segs.size(); k-- > 0;) {
            if (!segs[k]) continue;
            ASSERT_EQ(sdPoolWait(pool, segs[k]), 0);
            Bytes got(segs[k]->out, segs[k]->out + segs[k]->outLen);
            EXPECT_TRUE(got == expected(inputs[k], segs[k]->first, segs[k]->last)) << k;
            sdSegFree(segs[k]);
        }
        // A pool stopped with work queued: the helpers finish what they hold and leave the rest.
        for (uint32_t k = 0; k < 20; ++k) {
            segs[k] = segmentOf(input(200000, k), true, true);
            sdPoolSubmit(pool, segs[k]);
        }
        sdPoolStop(pool);
        for (uint32_t k = 0; k < 20; ++k) sdSegFree(segs[k]);
    }
}

TEST(CompressionHelpers, StoredSegmentsAreReused)
{
    sdPool_t *pool = sdPoolStart(0);
    ASSERT_NE(pool, nullptr);
    sdSegment_t *a = sdPoolTake(pool, 4096);
    ASSERT_NE(a, nullptr);
    a->inLen = 10;
    sdPoolGive(pool, a, 1);
    sdSegment_t *b = sdPoolTake(pool, 4096);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->inLen, 0u);
    sdSegment_t *c = sdPoolTake(pool, 4096); // the store is empty: a new one
    EXPECT_NE(c, b);
    sdPoolGive(pool, b, 1);
    sdPoolGive(pool, c, 1);                      // beyond what is kept: freed
    sdSegment_t *other = sdPoolTake(pool, 8192); // another size is never taken from the store
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->inSize, 8192u);
    sdSegFree(other);
    sdPoolStop(pool);
}

} // namespace
