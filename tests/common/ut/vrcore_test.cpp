// Core start-up and clean-up run twice in one process, each round using the heap, pools (one of them in
// shared memory), the message layer and the main anchor; nothing may outlive a round. The main anchor's slots.
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/ut/trace.h"
#include "common/ut/vrcore.h"
#include "support/sysvipc.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The trace object is made as the programs make it and then kept outside the heap, so that the heap's
// own statistics can be read after the clean-up has released every heap byte.
struct HeapStatistics {
    long segments = -1, directBlocks = -1, allocated = -1;
};

HeapStatistics readHeap(FILE *out)
{
    fflush(out);
    rewind(out);
    EXPECT_EQ(ftruncate(fileno(out), 0), 0);
    Trace[TR_MEMDETAIL] = 1;
    vrkCheckMemory();
    Trace[TR_MEMDETAIL] = 0;
    fflush(out);
    rewind(out);
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, out)) > 0) text.append(buf, n);
    HeapStatistics s;
    auto field = [&](const char *label) {
        size_t at = text.find(label);
        return at == std::string::npos ? -1L : atol(text.c_str() + at + strlen(label));
    };
    s.segments = field("Segments count        : ");
    s.directBlocks = field("Direct blocks count   : ");
    s.allocated = field("Total memory allocated: ");
    return s;
}

TEST(CoreStartUp, StartsAndStopsTwiceLeavingNothingBehind)
{
    static TraceObject outsideHeap;
    const int segmentsBefore = vrktest::ownShmSegments();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(vrCoreInit(), 0);
        NlsGlobalObject_t *nls = getNlsGlobalObjectHandle();
        EXPECT_NE(nls->nlsInfo, nullptr);
        EXPECT_NE(nls->nlsPrivDataP, nullptr);
        for (nlOutputFunc_t f : nls->output) EXPECT_EQ(f, nullptr);

        ASSERT_EQ(new_TraceObject(), 0);
        outsideHeap = *traceObj;
        VRK_FREE(traceObj);
        traceObj = &outsideHeap;
        FILE *out = tmpfile();
        ASSERT_NE(out, nullptr);
        trSet(out);
        trStartTracing();

        int pool = mpCreate(4);
        EXPECT_EQ(pool, 1) << "every round starts with an empty pool table";
        ASSERT_NE(mpStrDup(pool, "/home/user"), nullptr);
        int shared = mpCreate(8);
        mpSetShmPoolBit(shared);
        ASSERT_NE(mpAlloc(shared, 512), nullptr);
        EXPECT_EQ(vrktest::ownShmSegments(), segmentsBefore + 1);
        ASSERT_NE(VRK_MALLOC(100000), nullptr); // left for the clean-up, as is every block below
        ASSERT_NE(VRK_STRDUP("left over"), nullptr);
        MainAnchor *anchor = new_MainAnchor();
        ASSERT_NE(anchor, nullptr);
        EXPECT_EQ(GAnchorP, anchor);
        HeapStatistics during = readHeap(out);
        EXPECT_GE(during.segments, 1);
        EXPECT_EQ(during.directBlocks, 1);

        EXPECT_EQ(vrCoreCleanUp(), 0);
        GAnchorP = nullptr; // its memory went with the heap
        EXPECT_EQ(vrktest::ownShmSegments(), segmentsBefore) << "the shared pool's segment is removed";
        HeapStatistics after = readHeap(out);
        EXPECT_EQ(after.segments, 0);
        EXPECT_EQ(after.directBlocks, 0);
        EXPECT_EQ(after.allocated, 0);
        EXPECT_EQ(getNlsGlobalObjectHandle()->nlsPrivDataP, nullptr);

        trSet(nullptr);
        fclose(out);
        memset(Trace, 0, sizeof Trace);
        traceObj = nullptr;
    }
}

TEST(MainAnchor, HoldsSixtyFourSlots)
{
    vrCoreInit();
    MainAnchor *anchor = new_MainAnchor();
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(GAnchorP, anchor);
    for (void *slot : anchor->slotArray) EXPECT_EQ(slot, nullptr);
    int a = 1, b = 2;
    EXPECT_EQ(anchorStore(anchor, &a, 63), 0);
    EXPECT_EQ(anchorGet(anchor, 63), &a);
    EXPECT_EQ(anchor->store(anchor, &b, 0), 0);
    EXPECT_EQ(anchor->get(anchor, 0), &b);
    EXPECT_EQ(anchorStore(anchor, &b, 64), -1);
    EXPECT_EQ(anchorStore(anchor, &b, -1), -1);
    EXPECT_EQ(anchorGet(anchor, 64), nullptr);
    for (int i = 1; i < 63; ++i) EXPECT_EQ(anchorGet(anchor, i), nullptr) << i;
    delete_MainAnchor(anchor);
    EXPECT_EQ(GAnchorP, anchor) << "the process-wide pointer is left as it is";
    delete_MainAnchor(nullptr);
    GAnchorP = nullptr;
    vrCoreCleanUp();
}

} // namespace
