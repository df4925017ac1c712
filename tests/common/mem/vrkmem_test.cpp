// Checked heap: block sizes and placement, merging, segment release, resizing, the reports for bad
// pointers and overwritten guard words, statistics, and a seeded stress run over the whole interface.
// The heap's state is read back from its own validation dump (MEMDETAIL trace) and its block headers.
#include "common/mem/vrkmem.h"
#include "common/ut/trace.h"
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// A block's size counts its own 8-byte header, so a request of exactly VR_SEG_SIZE needs
// VR_SEG_SIZE + 8 bytes and fills one segment completely.
constexpr int32_t FULL = VR_SEG_SIZE + 8; // the one free block of an empty segment

// A block as parsed from the dump. size includes the header, and data() is the address the heap
// hands out, 8 bytes after hdr. The pointers are plain copies, so they dangle once the segment is
// released.
struct Block {
    char *hdr;
    long size;
    bool busy;
    char *data() const { return hdr + 8; }
};
struct SegView {
    char *addr;
    std::vector<Block> blocks;
};
// A block allocated outside the segments. total includes VRK_DIR_HEAD, so the usable part is total
// - VRK_DIR_HEAD.
struct DirView {
    char *data;
    long total;
};
struct HeapView {
    std::vector<SegView> segs;
    std::vector<DirView> dirs;
    // -1 means that the dump did not contain the figure, which keeps a missing line apart from a
    // true 0.
    long alloced = -1, freeBytes = -1, segCount = -1, dirCount = -1, maxSegs = -1, maxDirs = -1;

    // Looks up a pointer as returned by the allocator, not a header address. The result points
    // into this view and must not outlive it.
    const Block *find(const void *data) const
    {
        for (auto &s : segs)
            for (auto &b : s.blocks)
                if (b.data() == data) return &b;
        return nullptr;
    }
    const DirView *findDir(const void *data) const
    {
        for (auto &d : dirs)
            if (d.data == data) return &d;
        return nullptr;
    }
    // Two views are equal when segments, blocks and direct blocks match in address, size, state
    // and order, and the two byte totals agree. The segment and direct-block counts and the
    // high-water marks are not compared.
    bool operator==(const HeapView &o) const
    {
        if (segs.size() != o.segs.size() || dirs.size() != o.dirs.size()) return false;
        for (size_t i = 0; i < segs.size(); ++i) {
            if (segs[i].addr != o.segs[i].addr || segs[i].blocks.size() != o.segs[i].blocks.size()) return false;
            for (size_t j = 0; j < segs[i].blocks.size(); ++j) {
                const Block &a = segs[i].blocks[j], &b = o.segs[i].blocks[j];
                if (a.hdr != b.hdr || a.size != b.size || a.busy != b.busy) return false;
            }
        }
        for (size_t i = 0; i < dirs.size(); ++i)
            if (dirs[i].data != o.dirs[i].data || dirs[i].total != o.dirs[i].total) return false;
        return alloced == o.alloced && freeBytes == o.freeBytes;
    }
};

// Expects a header address. A caller holding a data pointer has to subtract 8 first, as in hdrAt(p
// - 8).
CBlkHead *hdrAt(char *p) { return reinterpret_cast<CBlkHead *>(p); }

// The attribute lets the compiler check the arguments against the format string. It stands on a
// separate declaration because GCC does not accept it in this position on a definition.
std::string fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char *format, ...)
{
    // vsnprintf cuts off a longer result, so an expected line must stay below 512 characters to be
    // found whole.
    char buf[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

class HeapTest : public ::testing::Test {
protected:
    FILE *out = nullptr;
    // Trace text that view() had to move out of the file before taking its dump. take() hands it
    // out later, so looking at the heap loses no messages of the test.
    std::string held;

    // The trace object itself comes from the heap. It is made as usual and then moved to static storage,
    // so that the heap under test starts empty and can be emptied at will.
    void SetUp() override
    {
        static TraceObject outsideHeap;
        // Handlers and trace flags are global to the process. Resetting them here keeps one test's
        // settings from reaching the next.
        vrkSetNoMemHandler(nullptr);
        vrkSetAbortHandler(nullptr);
        memset(Trace, 0, sizeof Trace);
        traceObj = nullptr;
        ASSERT_EQ(new_TraceObject(), 0);
        // The copy has to be made before the heap original is freed on the next line.
        outsideHeap = *traceObj;
        VRK_FREE(traceObj);
        traceObj = &outsideHeap;
        // Freeing the trace object still leaves its empty segment with the heap. This call gives
        // that back too, so the first view of a test shows no segments.
        vrkFreeMemoryList();
        out = tmpfile();
        ASSERT_NE(out, nullptr);
        trSet(out);
        trStartTracing();
    }
    void TearDown() override
    {
        // Tracing is switched off before the heap is emptied, and the stream is detached before it
        // is closed. A test may therefore leave blocks allocated, since they are released here.
        memset(Trace, 0, sizeof Trace);
        vrkFreeMemoryList();
        trSet(nullptr);
        fclose(out);
        traceObj = nullptr;
    }

    // Everything traced since the last call.
    std::string drain()
    {
        // Pending output must reach the file before it is read back, and C requires a
        // repositioning call such as rewind between writing and reading the same stream.
        fflush(out);
        std::string text;
        char buf[4096];
        rewind(out);
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, out)) > 0) text.append(buf, n);
        EXPECT_EQ(ftruncate(fileno(out), 0), 0);
        // Truncating does not move the file position. Without this rewind the next trace line
        // would land at the old offset, behind a gap of zero bytes.
        rewind(out);
        return text;
    }
    std::string take()
    {
        // Held text is older than what is still in the file, so this order keeps messages in the
        // sequence they were written. Tests also call take() and drop the result, to start a check
        // with an empty log.
        std::string text = held + drain();
        held.clear();
        return text;
    }

    // Each label is matched literally, including its padding, and names the HeapView field that
    // takes the number after it. A change to the spacing in the dump leaves the field at -1.
    static constexpr std::pair<const char *, long HeapView::*> statistics[] = {
        {"Total memory allocated: ", &HeapView::alloced},   {"Total memory free     : ", &HeapView::freeBytes},
        {"Segments count        : ", &HeapView::segCount},  {"Direct blocks count   : ", &HeapView::dirCount},
        {"Max of segments         : ", &HeapView::maxSegs}, {"Max of direct blocks    : ", &HeapView::maxDirs},
    };

    // The heap as its validation dump shows it.
    HeapView view()
    {
        // Earlier messages are set aside first, so that the text drained after the check is the
        // dump alone. That dump is consumed here and never reaches take(); a test that wants the
        // validation's own messages has to call vrkCheckMemory itself.
        held += drain();
        unsigned char saved = Trace[TR_MEMDETAIL];
        Trace[TR_MEMDETAIL] = 1;
        EXPECT_EQ(vrkCheckMemory(), 0);
        Trace[TR_MEMDETAIL] = saved;
        std::string text = drain();
        HeapView v;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            // A last line without a newline is still parsed; pos then passes the end of the text
            // and the loop stops.
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(pos, end - pos);
            pos = end + 1;
            void *a = nullptr, *h = nullptr, *pr = nullptr, *nx = nullptr;
            long size = 0;
            const char *s;
            // strstr finds the label anywhere in the line, so text in front of it does no harm.
            // The sscanf count makes sure that a line with only part of its values is not taken.
            if ((s = strstr(line.c_str(), "Segment at ")) && sscanf(s, "Segment at %p", &a) == 1) {
                v.segs.push_back({static_cast<char *>(a), {}});
            } else if ((s = strstr(line.c_str(), "Busy block at ")) &&
                       sscanf(s, "Busy block at %p(%p): size %ld", &a, &h, &size) == 3) {
                // Blocks are added to the segment read last, so this relies on the dump naming a
                // segment before its blocks.
                v.segs.back().blocks.push_back({static_cast<char *>(h), size, true});
            } else if ((s = strstr(line.c_str(), "Free block at ")) &&
                       sscanf(s, "Free block at %p(%p): size %ld", &a, &h, &size) == 3) {
                v.segs.back().blocks.push_back({static_cast<char *>(h), size, false});
            } else if ((s = strstr(line.c_str(), "Direct block at ")) &&
                       sscanf(s, "Direct block at %p(%p),prev %p,next %p,Size %ld", &a, &h, &pr, &nx, &size) == 5) {
                v.dirs.push_back({static_cast<char *>(a), size});
            } else {
                for (const auto &[label, field] : statistics)
                    if ((s = strstr(line.c_str(), label))) v.*field = atol(s + strlen(label));
            }
        }
        return v;
    }

    // Boundary tags and tiling of every segment; statistics that add up.
    void checkLayout(const HeapView &v)
    {
        long segBytes = 0, dirBytes = 0;
        for (auto &s : v.segs) {
            // The address where the next header has to be. It starts just after the segment head
            // and moves on by each block's size, so a gap or an overlap shows at the first wrong
            // block.
            char *expect = s.addr + VRK_SEG_HEAD;
            long sum = 0;
            bool prevFree = false;
            long prevSize = 0;
            for (auto &b : s.blocks) {
                // A failed ASSERT leaves only this helper, not the test that called it. Loops that
                // must stop on failure have to ask the fixture for it.
                ASSERT_EQ(b.hdr, expect) << "blocks must tile the segment";
                ASSERT_EQ(reinterpret_cast<uintptr_t>(b.data()) % VRK_MEM_ALIGN, 0u);
                ASSERT_EQ(b.size % VRK_MEM_ALIGN, 0);
                ASSERT_GE(b.size, VRK_MIN_BLOCK);
                EXPECT_EQ(hdrAt(b.hdr)->magic, b.busy ? CB_MAGVAL : FB_MAGVAL);
                // prevFree holds the size of the block in front when that one is free, otherwise
                // 0. For example, a busy block after a free one of 48 bytes must carry 48, and a
                // block after a busy one must carry 0.
                EXPECT_EQ(hdrAt(b.hdr)->prevFree, prevFree ? prevSize : 0);
                // Freeing has to merge neighbours at once, so two free blocks in a row mean that a
                // merge was missed.
                EXPECT_FALSE(prevFree && !b.busy) << "two free blocks side by side at " << (void *)b.hdr;
                prevFree = !b.busy;
                prevSize = b.size;
                sum += b.size;
                expect += b.size;
            }
            EXPECT_EQ(sum, FULL);
            // The end mark sits right behind the last block. It carries the busy magic with EMark
            // as its size, and its prevFree describes the last block just as an ordinary header
            // would.
            CBlkHead *endMark = hdrAt(s.addr + VRK_SEG_HEAD + FULL);
            EXPECT_EQ(endMark->magic, CB_MAGVAL);
            EXPECT_EQ(endMark->bSize, EMark);
            EXPECT_EQ(endMark->prevFree, prevFree ? prevSize : 0);
            segBytes += sum;
        }
        for (auto &d : v.dirs) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(d.data) % VRK_MEM_ALIGN, 0u);
            dirBytes += d.total;
        }
        EXPECT_EQ(v.segCount, static_cast<long>(v.segs.size()));
        EXPECT_EQ(v.dirCount, static_cast<long>(v.dirs.size()));
        // Headers count as part of their blocks, free or busy, and direct blocks count with their
        // VRK_DIR_HEAD. The segment heads and end marks are in neither total.
        EXPECT_EQ(v.alloced + v.freeBytes, segBytes + dirBytes);
    }

    void expectEmptySegment(const HeapView &v, size_t i)
    {
        // An ASSERT, because the lines below index the vector; a missing segment becomes a failure
        // instead of a read past the end.
        ASSERT_LT(i, v.segs.size());
        ASSERT_EQ(v.segs[i].blocks.size(), 1u);
        EXPECT_FALSE(v.segs[i].blocks[0].busy);
        EXPECT_EQ(v.segs[i].blocks[0].size, FULL);
        EXPECT_EQ(hdrAt(v.segs[i].addr + VRK_SEG_HEAD + FULL)->prevFree, FULL);
    }
};

TEST_F(HeapTest, RequestSizesChooseBlockAndSource)
{
    // The block size is the request plus 8, rounded up to 16 and at least 32: 24 gives 32, 25
    // gives 33 and so 48, 1529 gives 1537 and so 1552. Near the top, VR_SEG_SIZE - 48 needs FULL -
    // 48 and the 48 bytes left stay a free block, while VR_SEG_SIZE - 32 leaves 32 bytes, which
    // are handed out with the block.
    struct Case {
        int32_t request;
        long block;  // block size in a segment, 0 for a direct block
        long direct; // total size of the direct block
    } cases[] = {
        {1, 32, 0},
        {8, 32, 0},
        {24, 32, 0},
        {25, 48, 0},
        {40, 48, 0},
        {41, 64, 0},
        {1000, 1008, 0},
        {1528, 1536, 0},
        {1529, 1552, 0},
        {VR_SEG_SIZE - 48, FULL - 48, 0},
        {VR_SEG_SIZE - 32, FULL, 0}, // a remainder of one smallest block goes with it
        {VR_SEG_SIZE - 16, FULL, 0},
        {VR_SEG_SIZE, FULL, 0},
        {VR_SEG_SIZE + 1, 0, 65400 + VRK_DIR_HEAD},
        {200000, 0, 200008 + VRK_DIR_HEAD},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request);
        // Each case starts from an empty heap, so the checks that dirs or segs is empty speak
        // about this request alone.
        vrkFreeMemoryList();
        auto *p = static_cast<char *>(vrkMalloc(c.request, "size.cpp", 1));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        memset(p, 0xA5, static_cast<size_t>(c.request)); // the whole request must be usable
        HeapView v = view();
        checkLayout(v);
        if (c.block) {
            const Block *b = v.find(p);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->size, c.block);
            EXPECT_TRUE(v.dirs.empty());
        } else {
            const DirView *d = v.findDir(p);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->total, c.direct);
            EXPECT_TRUE(v.segs.empty());
        }
        vrkFree(p, "size.cpp", 2);
        v = view();
        checkLayout(v);
        EXPECT_TRUE(v.dirs.empty());
        // The only segment is kept after its last block is freed, as a single free block ready for
        // reuse.
        if (c.block) expectEmptySegment(v, 0);
    }
}

TEST_F(HeapTest, SmallBlocksArePlacedFromTheEndOfTheSegment)
{
    char *p[4];
    for (auto &q : p) q = static_cast<char *>(VRK_MALLOC(8));
    HeapView v = view();
    checkLayout(v);
    ASSERT_EQ(v.segs.size(), 1u);
    char *endMark = v.segs[0].addr + VRK_SEG_HEAD + FULL;
    // The first block ends at the end mark and each later one lies 32 bytes lower. For i = 0 the
    // data is at endMark - 24, for i = 3 at endMark - 120.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p[i], endMark - 32 * (i + 1) + 8) << i;
    // Four busy blocks and, in front of them, the one free block they were cut from.
    ASSERT_EQ(v.segs[0].blocks.size(), 5u);
    EXPECT_FALSE(v.segs[0].blocks[0].busy);
    EXPECT_EQ(v.segs[0].blocks[0].size, FULL - 4 * 32);
    for (auto q : p) VRK_FREE(q);
    expectEmptySegment(view(), 0);
}

TEST_F(HeapTest, FreeingInAnyOrderMergesBackToOneBlock)
{
    // With headers and rounding these become blocks of 32, 112, 320, 2016 and 9008 bytes, 11488 in
    // total, so all five are neighbours in one segment.
    const int32_t sizes[5] = {8, 100, 300, 2000, 9000};
    // next_permutation reaches all 5! = 120 orders only when it starts from the sorted one; it
    // returns false after the last.
    int order[5] = {0, 1, 2, 3, 4};
    int runs = 0;
    do {
        char *p[5];
        // The blocks are allocated in the same sequence in each round; only the order of freeing
        // changes.
        for (int i = 0; i < 5; ++i) p[i] = static_cast<char *>(VRK_MALLOC(sizes[i]));
        for (int i : order) {
            VRK_FREE(p[i]);
            checkLayout(view());
            // Stops at the first bad order. Going on with a damaged heap would only bury the first
            // report under later ones.
            if (HasFatalFailure() || HasNonfatalFailure()) return;
        }
        HeapView v = view();
        ASSERT_EQ(v.segs.size(), 1u);
        expectEmptySegment(v, 0);
        ++runs;
    } while (std::next_permutation(order, order + 5));
    EXPECT_EQ(runs, 120);
}

TEST_F(HeapTest, WhollyFreeSegmentsGoBackOnlyAtTheFrontAndAboveTwo)
{
    // The front segment is the newest. A free releases wholly free segments from the front as long
    // as more than two exist, and stops at one still in use. In "a run behind the newest", freeing
    // 1 and 2 changes nothing because 3 is busy in front; freeing 3 then releases 3 and 2, going
    // from 4 to 2, and 1 stays although it is free.
    struct Case {
        const char *name;
        int segments;
        std::vector<int> freeOrder;      // indices in allocation order (0 = oldest)
        std::vector<size_t> countsAfter; // segments left after each free
    } cases[] = {
        {"newest first", 3, {2, 1, 0}, {2, 2, 2}},
        {"middle then newest", 3, {1, 2, 0}, {3, 2, 2}},
        {"a run behind the newest", 4, {1, 2, 3, 0}, {4, 4, 2, 2}},
        {"oldest first", 4, {0, 3, 2, 1}, {4, 3, 2, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vrkFreeMemoryList();
        std::vector<void *> seg;
        // A request of VR_SEG_SIZE takes a whole segment, so each allocation opens a new one and
        // index i stands for the i-th segment.
        for (int i = 0; i < c.segments; ++i) seg.push_back(VRK_MALLOC(VR_SEG_SIZE));
        ASSERT_EQ(view().segs.size(), static_cast<size_t>(c.segments));
        for (size_t k = 0; k < c.freeOrder.size(); ++k) {
            VRK_FREE(seg[c.freeOrder[k]]);
            HeapView v = view();
            checkLayout(v);
            EXPECT_EQ(v.segs.size(), c.countsAfter[k]) << "after free " << k;
        }
        HeapView v = view();
        for (size_t i = 0; i < v.segs.size(); ++i) expectEmptySegment(v, i);
    }
    // The last two segments outlive ordinary frees; it takes this call to release them.
    vrkFreeMemoryList();
    HeapView v = view();
    EXPECT_TRUE(v.segs.empty());
}

TEST_F(HeapTest, FreeMemoryListReturnsToTheInitialState)
{
    // A snapshot of a new heap holding one block of 40 bytes, kept as the pattern for the heap
    // after clean-up.
    HeapView fresh;
    {
        void *p = VRK_MALLOC(40);
        fresh = view();
        VRK_FREE(p);
        vrkFreeMemoryList();
    }
    std::vector<void *> keep;
    // Requests of 1000 to 50000 bytes come from segments and the 300000 after them is a direct
    // block, so the clean-up has both kinds to release. The pointers in keep are invalid after it
    // and are not freed one by one.
    for (int i = 0; i < 50; ++i) keep.push_back(VRK_MALLOC(1000 * (i + 1)));
    keep.push_back(VRK_MALLOC(300000));
    EXPECT_GT(view().segs.size(), 2u);

    vrkFreeMemoryList();
    HeapView v = view();
    EXPECT_TRUE(v.segs.empty());
    EXPECT_TRUE(v.dirs.empty());
    EXPECT_EQ(v.alloced, 0);
    EXPECT_EQ(v.freeBytes, 0);
    // The high-water marks are reset too, unlike after ordinary frees, where they stay.
    EXPECT_EQ(v.maxSegs, 0);
    EXPECT_EQ(v.maxDirs, 0);

    vrkInitMemStatics(); // core start-up after clean-up
    void *p = VRK_MALLOC(40);
    HeapView again = view();
    checkLayout(again);
    ASSERT_EQ(again.segs.size(), 1u);
    ASSERT_EQ(again.segs[0].blocks.size(), fresh.segs[0].blocks.size());
    // Only sizes and states are compared. The addresses in fresh belong to a segment already
    // released, and the new one may lie elsewhere.
    for (size_t i = 0; i < again.segs[0].blocks.size(); ++i) {
        EXPECT_EQ(again.segs[0].blocks[i].size, fresh.segs[0].blocks[i].size);
        EXPECT_EQ(again.segs[0].blocks[i].busy, fresh.segs[0].blocks[i].busy);
    }
    VRK_FREE(p);
}

TEST_F(HeapTest, InitMemStaticsLeavesALiveHeapAlone)
{
    // One block in a segment and one direct block, so that a repeated initialisation would show if
    // it dropped either list.
    void *p = VRK_MALLOC(100);
    void *d = VRK_MALLOC(100000);
    HeapView before = view();
    vrkInitMemStatics();
    EXPECT_TRUE(view() == before);
    VRK_FREE(p);
    VRK_FREE(d);
    HeapView v = view();
    checkLayout(v);
    EXPECT_TRUE(v.dirs.empty());
}

TEST_F(HeapTest, DoubleFreeIsReportedAndChangesNothing)
{
    struct Mode {
        const char *name;
        TraceClass cls; // TR_NUM_CLASSES: no tracing
    } modes[] = {{"MEMORY", TR_MEMORY}, {"ERROR", TR_ERROR}, {"none", TR_NUM_CLASSES}};
    for (const Mode &m : modes) {
        SCOPED_TRACE(m.name);
        vrkFreeMemoryList();
        // The flag of the previous mode is still set at this point. Clearing it keeps the
        // allocations below out of the log.
        memset(Trace, 0, sizeof Trace);
        char *a = static_cast<char *>(vrkMalloc(8, "df.cpp", 1));
        char *b = static_cast<char *>(vrkMalloc(8, "df.cpp", 2));
        char *c = static_cast<char *>(vrkMalloc(8, "df.cpp", 3)); // lowest, next to the free space
        vrkFree(b, "df.cpp", 4);                                  // stays a free block of its own
        if (m.cls != TR_NUM_CLASSES) Trace[m.cls] = 1;
        // Empties the log, so the text taken after the second free holds nothing older.
        take();

        HeapView before = view();
        vrkFree(b, "df.cpp", 5);
        EXPECT_TRUE(view() == before);
        std::string log = take();
        if (m.cls != TR_NUM_CLASSES) {
            // b still lies between two busy blocks and has kept its own header as a free block, so
            // the heap can tell that this pointer was freed before.
            EXPECT_NE(
                log.find(fmt("Attempt to free pointer to a free block. Addr %p, File df.cpp, Line 5\n", (void *)b)),
                std::string::npos)
                << log;
        }

        vrkFree(c, "df.cpp", 6); // merges with the free space before it and with b after it
        before = view();
        take();
        // After the merge the old headers of c and b lie inside one larger free block and no
        // longer start a block. Both pointers are therefore reported as unknown, not as free.
        vrkFree(c, "df.cpp", 7);
        vrkFree(b, "df.cpp", 8);
        EXPECT_TRUE(view() == before);
        log = take();
        if (m.cls != TR_NUM_CLASSES) {
            EXPECT_NE(log.find(fmt("Attempt to free unknown pointer. Addr %p, File df.cpp, Line 7\n", (void *)c)),
                      std::string::npos)
                << log;
            EXPECT_NE(log.find(fmt("Attempt to free unknown pointer. Addr %p, File df.cpp, Line 8\n", (void *)b)),
                      std::string::npos)
                << log;
        }
        vrkFree(a, "df.cpp", 9);
        HeapView v = view();
        checkLayout(v);
        expectEmptySegment(v, 0);
    }
}

TEST_F(HeapTest, ForeignPointersAreReportedAndIgnored)
{
    // Aligned to 16, so outside + 64 looks like a proper data address and has to be refused for
    // not belonging to the heap rather than for its alignment.
    alignas(16) static char outside[256];
    char *block = static_cast<char *>(VRK_MALLOC(200));
    // Zeroes the contents, so the 8 bytes in front of block + 32 cannot pass for a block header by
    // chance.
    memset(block, 0, 200);
    void *sys = malloc(64);
    struct Case {
        const char *name;
        void *ptr;
        bool headerReadable; // safe to read 8 bytes before it without tracing
    } cases[] = {
        {"static buffer", outside + 64, true},
        {"inside a block", block + 32, true},
        {"misaligned", block + 1, true},
        {"system allocator", sys, false},
    };
    for (bool traced : {true, false}) {
        for (const Case &c : cases) {
            // The bytes in front of the system block belong to another allocator, so that case is
            // run with tracing on only.
            if (!traced && !c.headerReadable) continue;
            SCOPED_TRACE(std::string(c.name) + (traced ? " traced" : " untraced"));
            Trace[TR_MEMORY] = traced;
            HeapView before = view();
            take();
            vrkFree(c.ptr, "fp.cpp", 10);
            // A foreign pointer yields nullptr, whereas a null or already freed pointer is
            // answered with a new block, as ReallocEdgeArguments shows.
            EXPECT_EQ(vrkRealloc(c.ptr, 64, "fp.cpp", 11), nullptr);
            std::string log = take();
            if (traced) {
                EXPECT_NE(log.find(fmt("Attempt to free unknown pointer. Addr %p, File fp.cpp, Line 10\n", c.ptr)),
                          std::string::npos)
                    << log;
                EXPECT_NE(log.find(fmt("Attempt to realloc unknown pointer. Addr %p, File fp.cpp, Line 11\n", c.ptr)),
                          std::string::npos)
                    << log;
            }
            EXPECT_TRUE(view() == before);
        }
    }
    Trace[TR_MEMORY] = 0;
    free(sys);
    VRK_FREE(block);
    expectEmptySegment(view(), 0);
}

TEST_F(HeapTest, OverwrittenGuardWordIsCaught)
{
    for (bool traced : {true, false}) {
        SCOPED_TRACE(traced ? "traced" : "untraced");
        vrkFreeMemoryList();
        Trace[TR_MEMORY] = 0;
        char *a = static_cast<char *>(VRK_MALLOC(8));
        char *b = static_cast<char *>(VRK_MALLOC(8)); // directly below a
        ASSERT_EQ(b + 32, a);
        memset(b, 'x', 24); // the whole block: fine
        uint16_t saved = hdrAt(a - 8)->magic;
        // b has 32 - 8 = 24 usable bytes, so b + 24 is a - 8, the header of a, whose first two
        // bytes are the magic word.
        memset(b + 24, 'x', 2); // two bytes too far: a's magic word
        HeapView before = view();
        take();

        Trace[TR_MEMORY] = traced;
        // Called directly and not through view(), because the message about the overwritten word
        // has to end up in the log that take() returns.
        vrkCheckMemory();
        vrkFree(a, "gw.cpp", 20);
        std::string log = take();
        if (traced) {
            EXPECT_NE(log.find("(Magic value overwritten)\n"), std::string::npos) << log;
            EXPECT_NE(log.find(fmt("Attempt to free unknown pointer. Addr %p, File gw.cpp, Line 20\n", (void *)a)),
                      std::string::npos)
                << log;
        }
        Trace[TR_MEMORY] = 0;
        EXPECT_TRUE(view() == before) << "the damaged block is not freed";

        // With the magic word back in place, a is a valid block again, and the frees below can
        // merge the segment into one block.
        hdrAt(a - 8)->magic = saved;
        VRK_FREE(a);
        VRK_FREE(b);
        HeapView v = view();
        checkLayout(v);
        expectEmptySegment(v, 0);
    }
}

TEST_F(HeapTest, ResizeInsideASegment)
{
    // Three blocks from the end: top, mid, low (low lowest). Freeing mid leaves a gap above low.
    struct Case {
        const char *name;
        int32_t low, mid, top; // request sizes
        bool freeMid;
        int32_t newSize;
        bool sameAddress;
        // Worked out from the requests: 100 gives a 112-byte block and 40 gives 48, so growing to
        // 140 needs 160, exactly both together. Growing to 300 needs 320 and must move. Shrinking
        // 120 to 100 would free 128 - 112 = 16 bytes, too few for a block, so it stays 128; from
        // 136 the tail is 144 - 112 = 32 and is split off. 0 stands for a direct block.
        long newBlock; // expected block size afterwards
    } cases[] = {
        {"grow into the free block, taking it whole", 100, 40, 8, true, 140, true, 112 + 48},
        {"grow into the free block, splitting it", 100, 400, 8, true, 200, true, 208},
        {"grow with no room moves", 100, 40, 8, false, 200, false, 208},
        {"grow past the free block moves", 100, 40, 8, true, 300, false, 320},
        {"shrink by less than a block stays", 120, 40, 8, false, 100, true, 128},
        {"shrink by one smallest block frees it", 136, 40, 8, false, 100, true, 112},
        {"shrink frees the tail", 1000, 40, 8, false, 100, true, 112},
        {"shrink frees the tail and merges it", 1000, 40, 8, true, 100, true, 112},
        {"grow beyond a segment becomes direct", 1000, 40, 8, false, VR_SEG_SIZE + 100, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vrkFreeMemoryList();
        char *top = static_cast<char *>(VRK_MALLOC(c.top));
        char *mid = static_cast<char *>(VRK_MALLOC(c.mid));
        char *low = static_cast<char *>(VRK_MALLOC(c.low));
        for (int32_t i = 0; i < c.low; ++i) low[i] = static_cast<char>(i * 7);
        if (c.freeMid) VRK_FREE(mid);
        // Growth in place uses the block above. The segment's large free space lies directly below
        // low, yet "grow with no room moves" expects a new address.
        char *n = static_cast<char *>(VRK_REALLOC(low, c.newSize));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n == low, c.sameAddress);
        for (int32_t i = 0; i < std::min(c.low, c.newSize); ++i) ASSERT_EQ(n[i], static_cast<char>(i * 7)) << i;
        // Fills the full new size, so that a block that came out too small would damage the next
        // header and fail the layout check.
        memset(n, 0x5A, static_cast<size_t>(c.newSize));
        HeapView v = view();
        checkLayout(v);
        if (c.newBlock) {
            const Block *b = v.find(n);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->size, c.newBlock);
        } else {
            EXPECT_NE(v.findDir(n), nullptr);
        }
        VRK_FREE(n);
        if (!c.freeMid) VRK_FREE(mid);
        VRK_FREE(top);
        v = view();
        checkLayout(v);
        expectEmptySegment(v, 0);
        EXPECT_TRUE(v.dirs.empty());
    }
}

TEST_F(HeapTest, ResizeOfDirectBlocks)
{
    struct Case {
        const char *name;
        int32_t from, to;
        bool sameAddress;
        long directTotal; // 0: the result lives in a segment
    } cases[] = {
        {"shrink by less than 1 KiB stays", 100000, 99200, true, 100008 + VRK_DIR_HEAD},
        {"shrink by more is resized", 100000, 80000, false, 80008 + VRK_DIR_HEAD},
        {"grow is resized", 70000, 150000, false, 150008 + VRK_DIR_HEAD},
        {"down to segment size moves into a segment", 100000, 5000, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vrkFreeMemoryList();
        void *other = VRK_MALLOC(90000); // a neighbour in the direct list whose links must follow
        auto *p = static_cast<unsigned char *>(VRK_MALLOC(c.from));
        // 251 is prime, so the pattern does not line up with pages or other powers of two, and
        // data copied from a wrong offset such as 4096 would show.
        for (int32_t i = 0; i < c.from; ++i) p[i] = static_cast<unsigned char>(i % 251);
        auto *n = static_cast<unsigned char *>(VRK_REALLOC(p, c.to));
        ASSERT_NE(n, nullptr);
        // The address is checked only where the block has to stay. A resized direct block may come
        // back at the same address or at another, so false here demands nothing, unlike in
        // ResizeInsideASegment.
        if (c.sameAddress) { EXPECT_EQ(n, p); }
        for (int32_t i = 0; i < std::min(c.from, c.to); ++i) ASSERT_EQ(n[i], i % 251) << i;
        HeapView v = view();
        checkLayout(v);
        if (c.directTotal) {
            const DirView *d = v.findDir(n);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->total, c.directTotal);
            // other plus the resized block; when the result moves into a segment, other alone
            // remains in the direct list.
            EXPECT_EQ(v.dirs.size(), 2u);
        } else {
            EXPECT_NE(v.find(n), nullptr);
            EXPECT_EQ(v.dirs.size(), 1u);
        }
        VRK_FREE(n);
        VRK_FREE(other);
        v = view();
        EXPECT_TRUE(v.dirs.empty());
        EXPECT_EQ(v.dirCount, 0);
    }
}

TEST_F(HeapTest, ReallocEdgeArguments)
{
    Trace[TR_ERROR] = 1; // shows what goes to the error log
    char *p = static_cast<char *>(vrkMalloc(50, "ra.cpp", 1));
    strcpy(p, "kept");

    EXPECT_EQ(vrkRealloc(p, -1, "ra.cpp", 2), nullptr);
    EXPECT_STREQ(p, "kept") << "a negative size leaves the block alone";
    EXPECT_NE(take().find("Wrong Realloc call: Size -1 File ra.cpp Line 2\n"), std::string::npos);

    // Size 0 is logged and returns nullptr like a negative size, but it also frees the block, as
    // the empty segment below shows. p must not be used after this.
    EXPECT_EQ(vrkRealloc(p, 0, "ra.cpp", 3), nullptr);
    EXPECT_NE(take().find("Wrong Realloc call: Size 0 File ra.cpp Line 3\n"), std::string::npos);
    expectEmptySegment(view(), 0);

    // A null pointer is reported, yet the call still delivers a new block, as an allocation would.
    char *q = static_cast<char *>(vrkRealloc(nullptr, 10, "ra.cpp", 4));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(take().find("Attempt to realloc NULL pointer. File ra.cpp Line 4\n"), std::string::npos);
    memset(q, 1, 10);
    void *below = vrkMalloc(10, "ra.cpp", 5); // keeps q from merging when it is freed
    vrkFree(q, "ra.cpp", 5);

    // Reported as well, but the caller still gets a usable block. It may or may not have q's
    // address, so only its presence in the heap is checked.
    char *r = static_cast<char *>(vrkRealloc(q, 20, "ra.cpp", 6)); // q is free now
    ASSERT_NE(r, nullptr);
    EXPECT_NE(take().find(fmt("Attempt to realloc free pointer. Addr %p, File ra.cpp, Line 6\n", (void *)q)),
              std::string::npos);
    EXPECT_NE(view().find(r), nullptr);
    vrkFree(r, "ra.cpp", 7);
    vrkFree(below, "ra.cpp", 7);
    checkLayout(view());
}

TEST_F(HeapTest, CallocClearsTheWholeBlockAndChecksItsArguments)
{
    for (int32_t n : {5, 3000, 70000}) {
        SCOPED_TRACE(n);
        void *dirty = VRK_MALLOC(n);
        // Leaves non-zero bytes behind in the space that calloc is likely to be given next; fresh
        // memory could be zero without any clearing.
        memset(dirty, 0xEE, static_cast<size_t>(n));
        VRK_FREE(dirty);
        auto *p = static_cast<unsigned char *>(VRK_CALLOC(n, 1));
        ASSERT_NE(p, nullptr);
        HeapView v = view();
        // The cleared range is the whole usable part, not just the request: for 5 bytes the block
        // is 32, so 24 bytes must be zero.
        long usable = v.find(p) ? v.find(p)->size - 8 : v.findDir(p)->total - VRK_DIR_HEAD;
        ASSERT_GE(usable, n);
        for (long i = 0; i < usable; ++i) ASSERT_EQ(p[i], 0) << i;
        VRK_FREE(p);
    }

    Trace[TR_ERROR] = 1;
    struct Bad {
        int32_t count, size;
        // The last two rows multiply two valid arguments. 65536 * 65536 is 2^32, which would wrap
        // to 0 in 32 bits, and 65536 * 32768 is 2^31, one more than an int32_t can hold. The
        // report must show the full product.
        const char *report;
    } bad[] = {
        {0, 5, "Wrong Calloc call: Size 5 Count 0 File ca.cpp Line 9\n"},
        {5, -2, "Wrong Calloc call: Size -2 Count 5 File ca.cpp Line 9\n"},
        {-1, -1, "Wrong Calloc call: Size -1 Count -1 File ca.cpp Line 9\n"},
        {65536, 65536, "Calloc failed: Size 4294967296 File ca.cpp Line 9\n"}, // beyond 32 bits
        {65536, 32768, "Calloc failed: Size 2147483648 File ca.cpp Line 9\n"},
    };
    HeapView before = view();
    take();
    for (const Bad &b : bad) {
        EXPECT_EQ(vrkCalloc(b.count, b.size, "ca.cpp", 9), nullptr);
        EXPECT_NE(take().find(b.report), std::string::npos) << b.report;
    }
    EXPECT_TRUE(view() == before);
}

TEST_F(HeapTest, ArgumentErrorsAreLogged)
{
    Trace[TR_ERROR] = 1;
    EXPECT_EQ(vrkMalloc(0, "ae.cpp", 1), nullptr);
    EXPECT_EQ(vrkMalloc(-7, "ae.cpp", 2), nullptr);
    vrkFree(nullptr, "ae.cpp", 3);
    std::string log = take();
    EXPECT_NE(log.find("Wrong Alloc call: Size 0 File ae.cpp Line 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Wrong Alloc call: Size -7 File ae.cpp Line 2\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Attempt to free NULL pointer. File ae.cpp Line 3\n"), std::string::npos) << log;
    // Refused requests must not have opened a segment.
    EXPECT_TRUE(view().segs.empty());
}

TEST_F(HeapTest, MemoryTraceNamesEveryCall)
{
    Trace[TR_MEMORY] = 1;
    void *m = vrkMalloc(10, "tr.cpp", 1);
    void *c = vrkCalloc(3, 4, "tr.cpp", 2);
    void *r = vrkRealloc(m, 50, "tr.cpp", 3);
    const char *src = "hello";
    char *s = vrkStrdup(src, "tr.cpp", 4);
    // An empty string is logged as a wrong call but still yields a valid empty copy, which has to
    // be freed like any other.
    char *e = vrkStrdup("", "tr.cpp", 5);
    vrkFree(c, "tr.cpp", 6);
    std::string log = take();
    ASSERT_STREQ(s, "hello");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e, "");
    // m was given up in the realloc, so its old value is only printed here, not followed. The Size
    // 6 of the copied "hello" includes the terminating zero.
    const std::string expected[] = {
        fmt("VRKEM(+) Addr %p Size 10 File tr.cpp Line 1\n", m),
        fmt("VRKEM(c+) Addr %p Size 4 Count 3 File tr.cpp Line 2\n", c),
        fmt("VRKEM(r+) naddr %p oaddr %p nsize 50 File tr.cpp Line 3\n", r, m),
        fmt("VRKEM(s+) addr %p oaddr %p Size 6 File tr.cpp Line 4\n", (void *)s, (const void *)src),
        "Wrong Strdup call: String length is 0. File tr.cpp Line 5\n",
        fmt("VRKEM(-) Addr %p File tr.cpp Line 6\n", c),
    };
    size_t at = 0;
    for (const std::string &line : expected) {
        // Each search starts where the previous line was found, so lines that are present but out
        // of call order fail as well. A missing line leaves the starting point unchanged, and the
        // rest is still checked.
        size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\nin:\n" << log;
        if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(log.find("Hash table error"), std::string::npos);
    vrkFree(r, "tr.cpp", 7);
    vrkFree(s, "tr.cpp", 8);
    vrkFree(e, "tr.cpp", 9);
}

TEST_F(HeapTest, StatisticsCountEverySegmentAndDirectBlock)
{
    // Fills the first segment completely, which forces the small block into a second one.
    void *whole = VRK_MALLOC(VR_SEG_SIZE);
    void *small = VRK_MALLOC(100);
    void *d1 = VRK_MALLOC(100000);
    void *d2 = VRK_MALLOC(70000);
    HeapView v = view();
    checkLayout(v);
    EXPECT_EQ(v.segCount, 2);
    EXPECT_EQ(v.dirCount, 2);
    // Totals count whole blocks: the request of 100 counts as 112, and the direct blocks with
    // their rounding and VRK_DIR_HEAD.
    EXPECT_EQ(v.alloced, FULL + 112 + (100008 + VRK_DIR_HEAD) + (70008 + VRK_DIR_HEAD));
    EXPECT_EQ(v.freeBytes, FULL - 112);
    EXPECT_EQ(v.maxSegs, 2);
    EXPECT_EQ(v.maxDirs, 2);

    VRK_FREE(d1);
    VRK_FREE(d2);
    VRK_FREE(whole);
    v = view();
    EXPECT_EQ(v.dirCount, 0);
    // The first segment is wholly free now but is kept, as no more than two exist. Its FULL bytes
    // move from allocated to free.
    EXPECT_EQ(v.segCount, 2);
    EXPECT_EQ(v.alloced, 112);
    EXPECT_EQ(v.freeBytes, 2 * FULL - 112);
    EXPECT_EQ(v.maxDirs, 2) << "high-water marks stay";
    VRK_FREE(small);
}

// The handler is asked again and again until it gives up; answer 2 calls the abort handler first.
static int answers[8], answerCount, abortCalls;
// Each call uses up one scripted answer. The attribute avoids a warning in sanitizer builds, where
// the test that needs these functions is compiled out.
[[maybe_unused]] static int noMemHandler() { return answers[answerCount++]; }
[[maybe_unused]] static void abortHandler() { ++abortCalls; }

// Runs in a child under an address-space limit; the exit status counts what went wrong.
[[noreturn, maybe_unused]] static void outOfMemoryChild()
{
    // 512 MiB of address space, so the 1 GiB requests below cannot be met however much memory the
    // machine has.
    rlimit lim{512L << 20, 512L << 20};
    // 100 lies far above any count of failed checks, so a limit that could not be set is easy to
    // recognise in the exit status.
    if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(100);
    int fails = 0;
    // Without a handler the request fails at once.
    if (vrkMalloc(1 << 30, "om.cpp", 1) != nullptr) ++fails;
    // The answers 3, 2 and 0 each lead to another attempt and 1 ends it. The handler is thus asked
    // four times, and the single 2 calls the abort handler once.
    const int seq[] = {3, 2, 0, 1};
    memcpy(answers, seq, sizeof seq);
    vrkSetNoMemHandler(noMemHandler);
    vrkSetAbortHandler(abortHandler);
    if (vrkMalloc(1 << 30, "om.cpp", 2) != nullptr) ++fails;
    if (answerCount != 4 || abortCalls != 1) ++fails;
    // A request that can be served does not bother the handler.
    void *p = vrkMalloc(100, "om.cpp", 3);
    if (!p || answerCount != 4) ++fails;
    // _exit leaves without running exit handlers or flushing stdio buffers copied from the parent.
    _exit(fails);
}

TEST_F(HeapTest, OutOfMemoryAsksTheHandler)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be combined with the sanitizer";
#else
    // In the fast style the child is forked and runs the statement directly. Its address-space
    // limit, handlers and counters vanish with it and do not touch the other tests.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(outOfMemoryChild(), ::testing::ExitedWithCode(0), "");
#endif
}

TEST_F(HeapTest, BrokenStructuresStopWithTheRuleBroken)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case {
        const char *name;
        // Written straight into the header of a live block. One value too large in each sign must
        // trip the same size rule, and zero must trip its own.
        int32_t bSize;
        const char *rule;
    } cases[] = {
        {"size beyond a segment", -70000, "bs <= (VR_SEG_SIZE + sizeof(CBlkHead))"},
        {"free size beyond a segment", 0x10000, "bs <= (VR_SEG_SIZE + sizeof(CBlkHead))"},
        {"size zero", 0, "FB_SIZE(b) != 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vrkFreeMemoryList();
        char *p = static_cast<char *>(VRK_MALLOC(64));
        take();
        // Set before the fork, so that the child inherits it and logs the broken rule.
        Trace[TR_ERROR] = 1;
        // The damage is done in the child's copy of the heap, which is why the parent can still
        // free p. The child writes to the same open trace file, so the parent finds the message
        // there. The empty pattern accepts any text on stderr.
        EXPECT_DEATH(
            {
                hdrAt(p - 8)->bSize = c.bSize;
                vrkCheckMemory();
            },
            "");
        Trace[TR_ERROR] = 0;
        std::string log = take();
        EXPECT_NE(log.find(std::string("Heap assertion failed: ") + c.rule), std::string::npos) << log;
        VRK_FREE(p);
    }
}

// Random malloc, calloc, realloc and free with content checks; the layout is checked as it goes.
class HeapStress : public HeapTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HeapStress, RandomOperationsKeepContentsAndLayout)
{
    const bool traced = GetParam();
    Trace[TR_MEMORY] = traced;
    // A fixed seed, and no choice depends on an address, so a failure at a given op comes back at
    // the same op on the next run.
    std::mt19937 rng(20240611);
    struct Slot {
        unsigned char *p = nullptr;
        int32_t size = 0;
        unsigned char fill = 0;
    };
    // Traced runs use fewer slots and operations, as every call writes to the log.
    std::vector<Slot> slots(traced ? 120 : 400);
    const int ops = traced ? 4000 : 60000;
    // 55% of the sizes are 1 to 256, 30% are 257 to 8256, 12% are 8257 to exactly VR_SEG_SIZE, and
    // 3% are larger and become direct blocks.
    auto pickSize = [&]() -> int32_t {
        unsigned k = rng() % 100;
        if (k < 55) return 1 + static_cast<int32_t>(rng() % 256);
        if (k < 85) return 257 + static_cast<int32_t>(rng() % 8000);
        if (k < 97) return 8257 + static_cast<int32_t>(rng() % (VR_SEG_SIZE - 8256));
        return VR_SEG_SIZE + 1 + static_cast<int32_t>(rng() % 150000);
    };
    auto verify = [&](const Slot &s, int32_t upTo) {
        for (int32_t i = 0; i < upTo; ++i)
            if (s.p[i] != s.fill) return false;
        return true;
    };
    // Gives each write a new fill byte, so that a block overwritten by another one shows. It wraps
    // after 255, so a value returns after 256 writes.
    unsigned char gen = 0;
    for (int op = 0; op < ops; ++op) {
        Slot &s = slots[rng() % slots.size()];
        // An empty slot is always filled. An occupied one is freed or resized with equal chance.
        if (!s.p) {
            int32_t n = pickSize();
            bool zeroed = rng() % 4 == 0;
            s.p = static_cast<unsigned char *>(zeroed ? vrkCalloc(n, 1, "st.cpp", op) : vrkMalloc(n, "st.cpp", op));
            ASSERT_NE(s.p, nullptr);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(s.p) % 16, 0u);
            if (zeroed) {
                s.fill = 0;
                ASSERT_TRUE(verify({s.p, n, 0}, n));
            }
            s.size = n;
            s.fill = ++gen;
            memset(s.p, s.fill, static_cast<size_t>(n));
        } else if (rng() % 2) {
            ASSERT_TRUE(verify(s, s.size)) << "op " << op;
            vrkFree(s.p, "st.cpp", op);
            s = Slot{};
        } else {
            // One time in three the size moves by -256 to +255, which exercises resizing in place.
            // The lower bound of 1 matters because realloc with 0 would free the block and return
            // nullptr.
            int32_t n = rng() % 3 ? pickSize() : std::max<int32_t>(1, s.size + static_cast<int32_t>(rng() % 512) - 256);
            auto *np = static_cast<unsigned char *>(vrkRealloc(s.p, n, "st.cpp", op));
            ASSERT_NE(np, nullptr);
            s.p = np;
            // s.size and s.fill still describe the old contents here, so this checks the part that
            // realloc had to keep. They may be updated only afterwards.
            ASSERT_TRUE(verify(s, std::min(s.size, n))) << "op " << op;
            s.size = n;
            s.fill = ++gen;
            memset(s.p, s.fill, static_cast<size_t>(n));
        }
        if (op % 500 == 499) {
            // view() puts the messages since the last check aside before its dump, and take() on
            // the next line returns them for the search.
            checkLayout(view());
            std::string log = take();
            for (const char *bad : {"Hash table error", "overwritten", "Bad free list", "unknown pointer", "failed"})
                ASSERT_EQ(log.find(bad), std::string::npos) << bad << " at op " << op;
            if (HasFailure()) return;
        }
    }
    for (Slot &s : slots)
        if (s.p) {
            ASSERT_TRUE(verify(s, s.size));
            vrkFree(s.p, "st.cpp", 0);
        }
    HeapView v = view();
    checkLayout(v);
    EXPECT_TRUE(v.dirs.empty());
    // With nothing left in use, the front rule releases segments until two remain, or fewer if
    // fewer were open.
    EXPECT_LE(v.segs.size(), 2u);
    for (size_t i = 0; i < v.segs.size(); ++i) expectEmptySegment(v, i);
    EXPECT_EQ(v.alloced, 0);
}

// GoogleTest requires parameter names to be unique and made of letters, digits or underscores;
// these replace the default index in the test's name.
INSTANTIATE_TEST_SUITE_P(Tracing, HeapStress, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Memory" : "Off"; });

} // namespace
