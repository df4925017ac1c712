// Checked heap: segments with boundary tags and 128 free-block size classes, tracked direct blocks for
// large requests, pointer classification by magic word, whole-heap validation and dumps under trace.
// The memory pools take their chunks from here; core start-up and clean-up bracket its life.
#include "common/mem/vrkmem.h"
#include "common/ut/trace.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>

namespace {

// A free block keeps the links of its size-class list right after its header.
struct FreeBlk {
    CBlkHead h;
    FreeBlk *next;
    FreeBlk *prev;
};

// Head of one segment; the first block follows directly.
struct Segment {
    Segment *next;
    Segment *prev;
    uint64_t pad; // keeps the first block's data on a 16-byte boundary
};

// Head of one direct block; the caller's data follows directly.
struct DirBlk {
    uint32_t unused;
    uint32_t total; // size of the whole system allocation
    DirBlk *next;
    DirBlk *prev;
    CBlkHead h;
};

static_assert(sizeof(FreeBlk) <= VRK_MIN_BLOCK);
static_assert(sizeof(Segment) == VRK_SEG_HEAD);
static_assert(sizeof(DirBlk) == VRK_DIR_HEAD);
static_assert(VRK_SEG_HEAD % VRK_MEM_ALIGN == VRK_MEM_ALIGN - sizeof(CBlkHead));
static_assert((VR_SEG_SIZE + sizeof(CBlkHead)) % VRK_MEM_ALIGN == 0);
static_assert(VR_SEG_SIZE + sizeof(CBlkHead) <= UINT16_MAX); // prevFree holds any segment block size

constexpr int32_t HDR = sizeof(CBlkHead);
constexpr int32_t FULL_BLOCK = VR_SEG_SIZE + HDR; // the single free block of an empty segment
constexpr int FB_CLASSES = 128;
constexpr int FB_EXACT = 96;       // classes below this hold one size each
constexpr int32_t FB_RANGE = 2048; // width of each class from FB_EXACT up
constexpr int32_t FB_HEAD_SIZE = 0x7FFFFFFF;
constexpr int SEG_MIN_COUNT = 2;

// Size-class heads are laid out as free blocks: the class number in place of the magic word and the
// size 0x7FFFFFFF, which stops every upward walk of the circular, ascending list.
struct FbTable {
    FreeBlk head[FB_CLASSES];
    constexpr FbTable() : head{}
    {
        for (int c = 0; c < FB_CLASSES; ++c) {
            head[c].h = CBlkHead{static_cast<uint16_t>(c), 0, FB_HEAD_SIZE};
            head[c].next = head[c].prev = &head[c];
        }
    }
};

} // namespace

// Process-wide state. All of it starts in the initial state, so the heap also serves code that runs
// before the core start-up; vrkInitMemStatics and vrkFreeMemoryList bring it back there.
static constinit Segment SegList = {&SegList, &SegList, 0};
static constinit DirBlk DirBlockList = {0, 0, &DirBlockList, &DirBlockList, {CB_MAGVAL, 0, 0}};
static constinit FbTable fbTable;
// One bit per class; word 4 is always 0 and word 5 all ones, which ends the search for a marked class.
static uint32_t fbMask[6] = {0, 0, 0, 0, 0, 0xFFFFFFFFu};
static constinit FreeBlk NoVictim = {{0, 0, 0}, nullptr, nullptr};
static FreeBlk *Victim = &NoVictim;

static long SegCount, DirBlockCount, MaxSegments, MaxDirBlocks, TotalAlloced, TotalFree;
static int SegMinCount = SEG_MIN_COUNT;
static const char *SrcFile = "";
static int SrcLine;
static int (*pfnCallIfNoMem)();
static void (*pfnCallIfAbort)();
static int CheckLevel, CheckCount;

// Accessors named as the consistency rules are written.
#define CB_HDRP(p) (reinterpret_cast<CBlkHead *>(p))
#define FB_SIZE(b) (CB_HDRP(b)->bSize)
#define FB_MAGIC(b) (CB_HDRP(b)->magic)
#define FB_PREVFREE(b) (CB_HDRP(b)->prevFree)
#define CB_PREVFREE(b) (CB_HDRP(b)->prevFree)
#define SEG_NEXTPREV(seg) ((seg)->next->prev)
#define DB_NEXTPREV(d) ((d)->next->prev)
#define IsAligned(p) ((reinterpret_cast<uintptr_t>(p) & (VRK_MEM_ALIGN - 1)) == 0)

// A broken rule means a caller overwrote the heap's own structures: report the rule and stop.
[[noreturn]] static void memAssertFail(const char *rule, const char *file, int line)
{
    trLogPrintf(file, static_cast<unsigned>(line), TR_ERROR, "Heap assertion failed: %s\n", rule);
    fflush(nullptr);
    abort();
}
#define memAssert(cond)                                                                                                \
    do {                                                                                                               \
        if (__builtin_expect(!(cond), 0)) memAssertFail(#cond, __FILE__, __LINE__);                                    \
    } while (0)

// The paths every allocation and free takes are inlined into the interface functions; reports and
// checks that only run under trace or for bad arguments stay out of line.
#define HOT inline __attribute__((always_inline))
#define COLD __attribute__((noinline, cold))

static inline const char *fileText(const char *file) { return file ? file : ""; }
static inline char *bytes(void *p) { return static_cast<char *>(p); }
static inline FreeBlk *blockAt(void *p) { return static_cast<FreeBlk *>(p); }
static inline char *firstBlock(Segment *seg) { return bytes(seg) + VRK_SEG_HEAD; }
static inline DirBlk *dirOf(void *data) { return reinterpret_cast<DirBlk *>(bytes(data) - VRK_DIR_HEAD); }

// Usable size for a request: at least the links of a free block, and the block a multiple of the alignment.
static inline size_t roundedSize(size_t size)
{
    size_t r = ((size + HDR + VRK_MEM_ALIGN - 1) & ~static_cast<size_t>(VRK_MEM_ALIGN - 1)) - HDR;
    return r < static_cast<size_t>(VRK_MIN_BLOCK - HDR) ? VRK_MIN_BLOCK - HDR : r;
}

static HOT int sizeClass(int32_t s)
{
    uint32_t u = static_cast<uint32_t>(s - VRK_MEM_ALIGN); // every block has at least VRK_MIN_BLOCK bytes
    if (u < FB_EXACT * VRK_MEM_ALIGN) return static_cast<int>(u / VRK_MEM_ALIGN);
    uint32_t c = FB_EXACT + u / FB_RANGE;
    return c < FB_CLASSES ? static_cast<int>(c) : FB_CLASSES - 1;
}

static inline bool isMarked(int c) { return fbMask[c >> 5] & (1u << (c & 31)); }
static inline void markClass(int c) { fbMask[c >> 5] |= 1u << (c & 31); }
static inline void unmarkClass(int c) { fbMask[c >> 5] &= ~(1u << (c & 31)); }

// ---- size classes ----------------------------------------------------------------------------------

// Files a block after every block of equal or smaller size in its class.
static HOT void fbHashAdd(FreeBlk *b)
{
    int32_t s = b->h.bSize;
    int c = sizeClass(s);
    FreeBlk *head = &fbTable.head[c];
    FreeBlk *after = head->prev;
    while (after != head && after->h.bSize > s) after = after->prev;
    b->prev = after;
    b->next = after->next;
    after->next->prev = b;
    after->next = b;
    markClass(c);
    if (s > Victim->h.bSize) Victim = b;
}

static HOT void fbHashDel(FreeBlk *b)
{
    b->prev->next = b->next;
    b->next->prev = b->prev;
    if (b->next == b->prev) unmarkClass(b->next->h.magic); // the list is down to its head
    Victim = &NoVictim;
}

// Gives a filed block a new size. Leaving it where it is, when that is where filing would put it, ends
// in the same state as unfiling and filing it again.
static HOT void fbHashResize(FreeBlk *b, int32_t newSize)
{
    int32_t old = b->h.bSize;
    int c = sizeClass(old);
    if (c == sizeClass(newSize)) {
        FreeBlk *head = &fbTable.head[c];
        bool inPlace = newSize < old ? (b->prev == head || b->prev->h.bSize <= newSize) : b->next->h.bSize > newSize;
        if (inPlace) {
            b->h.bSize = newSize;
            Victim = b;
            return;
        }
    }
    fbHashDel(b);
    b->h.bSize = newSize;
    fbHashAdd(b);
}

// Finds a free block of at least n bytes, or null.
static HOT FreeBlk *fbHashScan(int32_t n)
{
    int c = sizeClass(n);
    FreeBlk *head = &fbTable.head[c];
    if (isMarked(c) && head->prev->h.bSize >= n) {
        if (c < FB_EXACT) return head->next; // every block of an exact class has size n
        FreeBlk *b = head->prev;
        while (b->prev != head && b->prev->h.bSize >= n) b = b->prev;
        return b;
    }
    if (Victim->h.bSize >= n) return Victim;
    int start = c + 1;
    int w = start >> 5;
    uint32_t bits = fbMask[w] & (~0u << (start & 31));
    while (!bits) bits = fbMask[++w];
    int found = w * 32 + __builtin_ctz(bits);
    if (found >= FB_CLASSES) return nullptr;
    return fbTable.head[found].next;
}

static void fbHashReset()
{
    for (int c = 0; c < FB_CLASSES; ++c) fbTable.head[c].next = fbTable.head[c].prev = &fbTable.head[c];
    for (int w = 0; w < 4; ++w) fbMask[w] = 0;
    fbMask[4] = 0;
    fbMask[5] = 0xFFFFFFFFu;
    Victim = &NoVictim;
}

static int fbCheckTable()
{
    for (int c = 0; c < FB_CLASSES; ++c) {
        bool empty = fbTable.head[c].next == &fbTable.head[c];
        if (isMarked(c) && empty) trLogPrintf(__FILE__, __LINE__, TR_MEMORY, "Hash table error: bit %d marked\n", c);
        if (!isMarked(c) && !empty)
            trLogPrintf(__FILE__, __LINE__, TR_MEMORY, "Hash table error: bit %d not marked\n", c);
    }
    return 0;
}

// ---- system memory ---------------------------------------------------------------------------------

static void *sysAllocOnce(size_t n)
{
    void *p = nullptr;
    return posix_memalign(&p, VRK_MEM_ALIGN, n) == 0 ? p : nullptr;
}

// The out-of-memory protocol: the installed handler decides whether to give up (1), to call the abort
// handler and retry (2) or just to retry (anything else).
static void *sysAlloc(size_t n)
{
    for (;;) {
        void *p = sysAllocOnce(n);
        if (p || !pfnCallIfNoMem) return p;
        int answer = pfnCallIfNoMem();
        if (answer == 1) return nullptr;
        if (answer == 2 && pfnCallIfAbort) pfnCallIfAbort();
    }
}

// Resizes a system allocation keeping the alignment; the old one stays valid when this fails.
static void *sysResize(void *old, size_t n)
{
    void *p = realloc(old, n);
    if (!p || IsAligned(p)) return p;
    // An allocator that aligns to less than 16 bytes: the data moves on to an aligned allocation.
    void *q = sysAllocOnce(n);
    if (!q) memAssertFail("IsAligned(nptr)", __FILE__, __LINE__);
    memcpy(q, p, n);
    free(p);
    return q;
}

// ---- segments and direct blocks --------------------------------------------------------------------

static COLD FreeBlk *VrkSegAlloc()
{
    auto *seg = static_cast<Segment *>(sysAlloc(VRK_SEG_ALLOC));
    if (!seg) return nullptr;
    seg->pad = 0;
    seg->next = SegList.next;
    seg->prev = &SegList;
    SegList.next->prev = seg;
    SegList.next = seg;
    if (++SegCount > MaxSegments) MaxSegments = SegCount;
    char *b = firstBlock(seg);
    *CB_HDRP(b) = CBlkHead{FB_MAGVAL, 0, FULL_BLOCK};
    *CB_HDRP(b + FULL_BLOCK) = CBlkHead{CB_MAGVAL, static_cast<uint16_t>(FULL_BLOCK), EMark};
    fbHashAdd(blockAt(b));
    return blockAt(b);
}

// Gives wholly free segments back while they stand first in the list and more than the minimum remain.
// Segments released in one run go back to the system lowest address first: the system allocator then
// merges them among themselves before they reach its top, instead of shrinking that top once per segment.
static COLD void VrkSegFree(FreeBlk *blkP)
{
    memAssert(FB_PREVFREE(blkP) == 0);
    memAssert(CB_HDRP((char *)blkP + FB_SIZE(blkP))->bSize == EMark);
    memAssert(CB_HDRP((char *)blkP + FB_SIZE(blkP))->prevFree == FB_SIZE(blkP));
    auto *seg = reinterpret_cast<Segment *>(bytes(blkP) - VRK_SEG_HEAD);
    Segment *released[64];
    size_t count = 0;
    auto giveBack = [&]() {
        std::sort(released, released + count, std::less<Segment *>());
        for (size_t i = 0; i < count; ++i) free(released[i]);
        count = 0;
    };
    while (seg == SegList.next && SegCount > SegMinCount) {
        fbHashDel(blkP);
        seg->prev->next = seg->next;
        seg->next->prev = seg->prev;
        --SegCount;
        released[count++] = seg;
        if (count == std::size(released)) giveBack();
        seg = SegList.next;
        if (seg == &SegList) break;
        blkP = blockAt(firstBlock(seg));
        if (FB_MAGIC(blkP) != FB_MAGVAL || FB_SIZE(blkP) != FULL_BLOCK) break;
    }
    giveBack();
}

static __attribute__((noinline)) void *VrkDirAlloc(size_t r)
{
    size_t total = r + VRK_DIR_HEAD;
    if (total > UINT32_MAX) return nullptr;
    auto *d = static_cast<DirBlk *>(sysAlloc(total));
    if (!d) return nullptr;
    d->unused = 0;
    d->total = static_cast<uint32_t>(total);
    d->h = CBlkHead{CB_MAGVAL, 0, 0};
    d->next = DirBlockList.next;
    d->prev = &DirBlockList;
    DirBlockList.next->prev = d;
    DirBlockList.next = d;
    if (++DirBlockCount > MaxDirBlocks) MaxDirBlocks = DirBlockCount;
    return bytes(d) + VRK_DIR_HEAD;
}

static __attribute__((noinline)) void VrkDirFree(void *ptr)
{
    DirBlk *d = dirOf(ptr);
    d->prev->next = d->next;
    d->next->prev = d->prev;
    --DirBlockCount;
    d->h.magic = 0;
    free(d);
}

// A direct block moved by the system allocator: its neighbours learn the new address.
static void *dirRelinked(DirBlk *d, size_t total)
{
    d->total = static_cast<uint32_t>(total);
    d->next->prev = d;
    d->prev->next = d;
    return bytes(d) + VRK_DIR_HEAD;
}

// ---- blocks ----------------------------------------------------------------------------------------

static HOT void *VrkBlockAlloc(int32_t size)
{
    memAssert(size > 0);
    size_t rsize = roundedSize(static_cast<size_t>(size));
    memAssert(rsize >= static_cast<size_t>(size));
    if (rsize > static_cast<size_t>(VR_SEG_SIZE)) return VrkDirAlloc(rsize);
    int32_t n = static_cast<int32_t>(rsize) + HDR;
    FreeBlk *fb = fbHashScan(n);
    if (!fb && !(fb = VrkSegAlloc())) return nullptr;
    memAssert(FB_SIZE(fb) >= n);
    memAssert(FB_MAGIC(fb) == FB_MAGVAL);
    char *bn = bytes(fb) + FB_SIZE(fb);
    memAssert(CB_PREVFREE(bn) == FB_SIZE(fb));
    int32_t rest = FB_SIZE(fb) - n;
    char *buf;
    if (rest <= VRK_MIN_BLOCK) {
        fbHashDel(fb);
        fb->h.bSize = -fb->h.bSize;
        fb->h.magic = CB_MAGVAL;
        buf = bytes(fb);
    } else {
        // Cut from the end, so the free remainder keeps its place and its predecessor's tag stays right.
        fbHashResize(fb, rest);
        buf = bytes(fb) + rest;
        *CB_HDRP(buf) = CBlkHead{CB_MAGVAL, static_cast<uint16_t>(rest), -n};
    }
    CB_PREVFREE(bn) = 0;
    buf += HDR;
    memAssert(IsAligned(buf));
    return buf;
}

static void *VrkBlock0Alloc(int32_t size)
{
    void *p = VrkBlockAlloc(size);
    if (!p) return nullptr;
    int32_t bs = CB_HDRP(bytes(p) - HDR)->bSize;
    size_t usable = bs ? static_cast<size_t>(-bs) - HDR : dirOf(p)->total - VRK_DIR_HEAD;
    memset(p, 0, usable);
    return p;
}

// Unknown pointer report of the inner routines, with the position of the call in progress.
static COLD void reportUnknownFree(void *ptr)
{
    trLogPrintf(__FILE__, __LINE__, TR_MEMORY, "Attempt to free unknown pointer. Addr %p, File %s, Line %d\n", ptr,
                SrcFile, SrcLine);
}

static HOT void VrkBlockFree(void *ptr)
{
    memAssert(ptr != NULL);
    char *blkP = bytes(ptr) - HDR;
    if (!IsAligned(ptr) || FB_MAGIC(blkP) != CB_MAGVAL || FB_SIZE(blkP) > 0 || FB_SIZE(blkP) == EMark) {
        reportUnknownFree(ptr);
        return;
    }
    if (FB_SIZE(blkP) == 0) {
        VrkDirFree(ptr);
        return;
    }
    memAssert(FB_SIZE(blkP) < 0);
    int32_t size = -FB_SIZE(blkP);
    char *bn = blkP + size;
    memAssert(CB_PREVFREE(bn) == 0);
    bool filed = false;
    if (FB_PREVFREE(blkP) != 0) {
        memAssert(CB_HDRP((char *)blkP - FB_PREVFREE(blkP))->bSize == FB_PREVFREE(blkP));
        char *before = blkP - FB_PREVFREE(blkP);
        size += FB_PREVFREE(blkP);
        FB_MAGIC(blkP) = 0; // an absorbed header must never again read as a block
        blkP = before;
        filed = true;
    } else {
        FB_MAGIC(blkP) = FB_MAGVAL;
    }
    if (FB_SIZE(bn) > 0) {
        memAssert(CB_HDRP((char *)bn + FB_SIZE(bn))->prevFree == FB_SIZE(bn));
        fbHashDel(blockAt(bn));
        size += FB_SIZE(bn);
        FB_MAGIC(bn) = 0;
        bn = blkP + size;
    }
    memAssert(FB_SIZE(bn) < 0);
    memAssert(FB_MAGIC(bn) == CB_MAGVAL);
    CB_PREVFREE(bn) = static_cast<uint16_t>(size);
    if (filed) {
        fbHashResize(blockAt(blkP), size);
    } else {
        FB_SIZE(blkP) = size;
        fbHashAdd(blockAt(blkP));
    }
    if (size == FULL_BLOCK) VrkSegFree(blockAt(blkP));
}

// Moves the data of a block to a new one of r bytes; the old block stays as it is when there is none.
static void *moveBlock(void *ptr, void *nptr, size_t copy)
{
    if (!nptr) return nullptr;
    memcpy(nptr, ptr, copy);
    VrkBlockFree(ptr);
    return nptr;
}

static void *VrkBlockRealloc(void *ptr, int32_t size)
{
    memAssert(IsAligned(ptr));
    size_t r = roundedSize(static_cast<size_t>(size));
    char *blkP = bytes(ptr) - HDR;
    if (FB_SIZE(blkP) == 0) {
        DirBlk *d = dirOf(ptr);
        size_t u = d->total - VRK_DIR_HEAD;
        if (r > u || r - HDR > static_cast<size_t>(VR_SEG_SIZE)) {
            if (r <= u && u - r < 1024) return ptr;
            if (r + VRK_DIR_HEAD > UINT32_MAX) return nullptr;
            auto *nd = static_cast<DirBlk *>(sysResize(d, r + VRK_DIR_HEAD));
            return nd ? dirRelinked(nd, r + VRK_DIR_HEAD) : nullptr;
        }
        void *nptr = VrkBlockAlloc(static_cast<int32_t>(r));
        if (!nptr) return nullptr;
        memcpy(nptr, ptr, r);
        VrkDirFree(ptr);
        return nptr;
    }
    int32_t osize = -FB_SIZE(blkP);
    memAssert(osize > 0);
    size_t u = static_cast<size_t>(osize - HDR);
    char *bn = blkP + osize;
    if (r <= u) {
        if (u - r < static_cast<size_t>(VRK_MIN_BLOCK)) return ptr;
        int32_t nsize = static_cast<int32_t>(r) + HDR;
        char *tail = blkP + nsize;
        int32_t tsize = osize - nsize;
        if (FB_SIZE(bn) > 0) {
            fbHashDel(blockAt(bn));
            tsize += FB_SIZE(bn);
            FB_MAGIC(bn) = 0;
        }
        *CB_HDRP(tail) = CBlkHead{FB_MAGVAL, 0, tsize};
        CB_PREVFREE(tail + tsize) = static_cast<uint16_t>(tsize);
        fbHashAdd(blockAt(tail));
        FB_SIZE(blkP) = -nsize;
        return ptr;
    }
    if (r > static_cast<size_t>(VR_SEG_SIZE)) return moveBlock(ptr, VrkDirAlloc(r), u);
    int32_t grow = static_cast<int32_t>(r - u);
    int32_t f = FB_SIZE(bn);
    if (f > 0 && f >= grow) {
        fbHashDel(blockAt(bn));
        FB_MAGIC(bn) = 0;
        if (f - grow <= VRK_MIN_BLOCK) {
            FB_SIZE(blkP) = -(osize + f);
            CB_PREVFREE(bn + f) = 0;
        } else {
            int32_t nsize = static_cast<int32_t>(r) + HDR;
            int32_t rest = f - grow;
            char *nb = blkP + nsize;
            *CB_HDRP(nb) = CBlkHead{FB_MAGVAL, 0, rest};
            CB_PREVFREE(nb + rest) = static_cast<uint16_t>(rest);
            fbHashAdd(blockAt(nb));
            FB_SIZE(blkP) = -nsize;
        }
        return ptr;
    }
    return moveBlock(ptr, VrkBlockAlloc(static_cast<int32_t>(r)), u);
}

// ---- checks and dumps ------------------------------------------------------------------------------

static bool memTraceOn() { return Trace[TR_MEMORY] || Trace[TR_ERROR]; }

static void magicOverwritten() { trLogPrintf(__FILE__, __LINE__, TR_MEMORY, "(Magic value overwritten)\n"); }

// 0: a block in use, 1: unknown, 2: already free.
static COLD int VrkCheckPtr(void *ptr)
{
    if (!memTraceOn()) {
        if (!IsAligned(ptr)) return 1;
        CBlkHead *h = CB_HDRP(bytes(ptr) - HDR);
        if (h->magic == CB_MAGVAL && h->bSize <= 0 && h->bSize != EMark) return 0;
        if (h->magic == FB_MAGVAL && h->bSize > 0) return 2;
        return 1;
    }
    for (Segment *seg = SegList.next; seg != &SegList; seg = seg->next) {
        for (char *b = firstBlock(seg); FB_SIZE(b) != EMark;) {
            char *data = b + HDR;
            if (data > bytes(ptr)) break;
            bool busy = FB_SIZE(b) < 0;
            if (FB_MAGIC(b) != (busy ? CB_MAGVAL : FB_MAGVAL)) magicOverwritten();
            if (data == ptr) return busy ? 0 : 2;
            memAssert(FB_SIZE(b) != 0);
            size_t bs = static_cast<size_t>(busy ? -static_cast<int64_t>(FB_SIZE(b)) : FB_SIZE(b));
            memAssert(bs <= (VR_SEG_SIZE + sizeof(CBlkHead)));
            b += bs;
        }
    }
    for (DirBlk *d = DirBlockList.next; d != &DirBlockList; d = d->next)
        if (bytes(d) + VRK_DIR_HEAD == ptr) return 0;
    return 1;
}

// Prints a block's bytes in lines of 16, folding runs of repeated lines.
static void VrkBlockDump(const unsigned char *p, size_t len)
{
    const unsigned char *last = nullptr;
    int skipped = 0;
    auto printLine = [](const unsigned char *l, size_t n) {
        char hex[49] = "", text[17] = "";
        for (size_t i = 0; i < n; ++i) {
            snprintf(hex + 3 * i, 4, "%02X ", l[i]);
            text[i] = l[i] >= 0x20 && l[i] < 0x7F ? static_cast<char>(l[i]) : ' ';
        }
        text[n] = 0;
        trPrintf(__FILE__, __LINE__, "%-48s   %s\n", hex, text);
    };
    auto flushSkipped = [&]() {
        if (skipped == 1) printLine(last, 16);
        else if (skipped > 1)
            trPrintf(__FILE__, __LINE__, " (%d lines [%d bytes] identical to above line skipped)\n", skipped,
                     skipped * 16);
        skipped = 0;
    };
    for (size_t off = 0; off < len; off += 16) {
        size_t n = len - off < 16 ? len - off : 16;
        const unsigned char *l = p + off;
        if (last && n == 16 && memcmp(l, last, 16) == 0) {
            ++skipped;
            continue;
        }
        flushSkipped();
        printLine(l, n);
        last = l;
    }
    flushSkipped();
}

// Walks one segment's blocks, checks them, counts them and traces them; contents on request.
static void VrkSegDump(char *first, bool dumpBusy, bool dumpFree)
{
    bool detail = Trace[TR_MEMDETAIL];
    for (char *b = first; FB_SIZE(b) != EMark;) {
        memAssert(FB_SIZE(b) != 0);
        if (FB_SIZE(b) < 0) {
            size_t bs = static_cast<size_t>(-static_cast<int64_t>(FB_SIZE(b)));
            if (FB_MAGIC(b) != CB_MAGVAL) magicOverwritten();
            if (detail)
                trPrintf(__FILE__, __LINE__, "\t\tBusy block at %p(%p): size %6ld bytes.\n",
                         static_cast<void *>(b + HDR), static_cast<void *>(b), static_cast<long>(bs));
            memAssert(bs <= (VR_SEG_SIZE + sizeof(CBlkHead)));
            if (detail && dumpBusy) VrkBlockDump(reinterpret_cast<unsigned char *>(b + HDR), bs - HDR);
            TotalAlloced += static_cast<long>(bs);
            b += bs;
        } else {
            size_t bs = static_cast<size_t>(FB_SIZE(b));
            FreeBlk *fb = blockAt(b);
            if (detail)
                trPrintf(__FILE__, __LINE__, "\t\tFree block at %p(%p): size %6ld bytes.%s\n",
                         static_cast<void *>(b + sizeof(FreeBlk)), static_cast<void *>(b), static_cast<long>(bs), "");
            if (FB_MAGIC(b) != FB_MAGVAL) magicOverwritten();
            memAssert(bs > 0);
            memAssert(bs <= (VR_SEG_SIZE + sizeof(CBlkHead)));
            if (fb->next->prev != fb || fb->prev->next != fb)
                trLogPrintf(__FILE__, __LINE__, TR_MEMORY, "%s\n", "  (Bad free list links)");
            if (detail && dumpFree)
                VrkBlockDump(reinterpret_cast<unsigned char *>(b + sizeof(FreeBlk)), bs - sizeof(FreeBlk));
            TotalFree += static_cast<long>(bs);
            b += bs;
        }
    }
}

static COLD int VrkPoolCheck()
{
    bool detail = Trace[TR_MEMDETAIL];
    if (detail) {
        trPrintf(__FILE__, __LINE__, "VRKEM(v) Pool validation started\n");
        trPrintf(__FILE__, __LINE__, "****    Memory Dump    ****\n");
        trPrintf(__FILE__, __LINE__, "\t\t---- Segments dump ----\n");
    }
    TotalAlloced = TotalFree = SegCount = DirBlockCount = 0;
    for (Segment *seg = SegList.next; seg != &SegList; seg = seg->next) {
        ++SegCount;
        if (detail) trPrintf(__FILE__, __LINE__, "\tSegment at %p\n", static_cast<void *>(seg));
        memAssert(SEG_NEXTPREV(seg) == seg);
        VrkSegDump(firstBlock(seg), false, false);
    }
    if (detail) trPrintf(__FILE__, __LINE__, "\t\t---- Direct allocated blocks dump ----\n");
    for (DirBlk *dirBlockP = DirBlockList.next; dirBlockP != &DirBlockList; dirBlockP = dirBlockP->next) {
        ++DirBlockCount;
        if (detail)
            trPrintf(__FILE__, __LINE__, "Direct block at %p(%p),prev %p,next %p,Size %ld\n",
                     static_cast<void *>(bytes(dirBlockP) + VRK_DIR_HEAD), static_cast<void *>(dirBlockP),
                     static_cast<void *>(dirBlockP->prev), static_cast<void *>(dirBlockP->next),
                     static_cast<long>(dirBlockP->total));
        memAssert(DB_NEXTPREV(dirBlockP) == dirBlockP);
        TotalAlloced += static_cast<long>(dirBlockP->total);
    }
    if (detail) trPrintf(__FILE__, __LINE__, "****    End of memory dump    ****\n\n");
    if (MaxSegments < SegCount) MaxSegments = SegCount;
    if (MaxDirBlocks < DirBlockCount) MaxDirBlocks = DirBlockCount;
    int rc = fbCheckTable();
    if (detail) {
        trPrintf(__FILE__, __LINE__, "VRKEM(v) Pool validation finished. RC = %d\n", rc);
        trPrintf(__FILE__, __LINE__, "VRKEM(v) Memory statistics\n");
        trPrintf(__FILE__, __LINE__, "  Total memory allocated: %ld\n", TotalAlloced);
        trPrintf(__FILE__, __LINE__, "  Total memory free     : %ld\n", TotalFree);
        trPrintf(__FILE__, __LINE__, "  Segments count        : %ld\n", SegCount);
        trPrintf(__FILE__, __LINE__, "  Direct blocks count   : %ld\n", DirBlockCount);
        trPrintf(__FILE__, __LINE__, "Max of segments         : %ld\n", MaxSegments);
        trPrintf(__FILE__, __LINE__, "Max of direct blocks    : %ld\n", MaxDirBlocks);
    }
    return rc;
}

static void VrkFreeAll()
{
    for (Segment *seg = SegList.next; seg != &SegList;) {
        Segment *next = seg->next;
        free(seg);
        seg = next;
    }
    SegList.next = SegList.prev = &SegList;
    fbHashReset();
    for (DirBlk *d = DirBlockList.next; d != &DirBlockList;) {
        DirBlk *next = d->next;
        free(d);
        d = next;
    }
    DirBlockList.next = DirBlockList.prev = &DirBlockList;
    SegCount = DirBlockCount = MaxSegments = MaxDirBlocks = TotalAlloced = TotalFree = 0;
    SegMinCount = SEG_MIN_COUNT;
}

// End of one of the five calls: forget the caller's position, validate everything under MEMORY.
static void endCall()
{
    SrcFile = "";
    SrcLine = 0;
    if (Trace[TR_MEMORY]) VrkPoolCheck();
}

// ---- interface -------------------------------------------------------------------------------------

// Bad sizes and the MEMORY trace.
static COLD void *vrkMallocTraced(int32_t size, const char *file, int line)
{
    if (size <= 0) {
        trLogPrintf(__FILE__, __LINE__, TR_MEMORY, "Wrong Alloc call: Size %ld File %s Line %d\n",
                    static_cast<long>(size), fileText(file), line);
        return nullptr;
    }
    SrcFile = fileText(file);
    SrcLine = line;
    void *p = VrkBlockAlloc(size);
    if (Trace[TR_MEMORY]) {
        if (p)
            trPrintf(__FILE__, __LINE__, "VRKEM(+) Addr %p Size %ld File %s Line %d\n", p, static_cast<long>(size),
                     fileText(file), line);
        else
            trPrintf(__FILE__, __LINE__, "Alloc failed: Size %ld File %s Line %d\n", static_cast<long>(size),
                     fileText(file), line);
    }
    endCall();
    return p;
}

void *vrkMalloc(int32_t size, const char *file, int line)
{
    if (__builtin_expect(size <= 0 || Trace[TR_MEMORY], 0)) return vrkMallocTraced(size, file, line);
    // No report of the allocation path names the caller, so its position need not be kept here.
    return VrkBlockAlloc(size);
}

void *vrkCalloc(int32_t count, int32_t size, const char *file, int line)
{
    // The product is formed in 64 bits: one that does not fit a 32-bit size cannot be served.
    int64_t product = static_cast<int64_t>(count) * size;
    if (count <= 0 || size <= 0) {
        trLogPrintf(__FILE__, __LINE__, TR_MEMORY, "Wrong Calloc call: Size %ld Count %ld File %s Line %d\n",
                    static_cast<long>(size), static_cast<long>(count), fileText(file), line);
        return nullptr;
    }
    SrcFile = fileText(file);
    SrcLine = line;
    void *p = product <= INT32_MAX ? VrkBlock0Alloc(static_cast<int32_t>(product)) : nullptr;
    if (!p)
        trLogPrintf(__FILE__, __LINE__, TR_MEMORY, "Calloc failed: Size %ld File %s Line %d\n",
                    static_cast<long>(product), fileText(file), line);
    else if (Trace[TR_MEMORY])
        trPrintf(__FILE__, __LINE__, "VRKEM(c+) Addr %p Size %ld Count %ld File %s Line %d\n", p,
                 static_cast<long>(size), static_cast<long>(count), fileText(file), line);
    endCall();
    return p;
}

void *vrkRealloc(void *ptr, int32_t size, const char *file, int line)
{
    if (size <= 0) {
        trLogPrintf(__FILE__, __LINE__, TR_MEMORY, "Wrong Realloc call: Size %ld File %s Line %d\n",
                    static_cast<long>(size), fileText(file), line);
        if (size == 0 && ptr) vrkFree(ptr, file, line);
        return nullptr;
    }
    if (!ptr) {
        trLogPrintf(__FILE__, __LINE__, TR_MEMORY, "Attempt to realloc NULL pointer. File %s Line %d\n", fileText(file),
                    line);
        return vrkMalloc(size, file, line);
    }
    switch (VrkCheckPtr(ptr)) {
    case 1:
        trLogPrintf(__FILE__, __LINE__, TR_MEMORY, "Attempt to realloc unknown pointer. Addr %p, File %s, Line %d\n",
                    ptr, fileText(file), line);
        return nullptr;
    case 2:
        trLogPrintf(__FILE__, __LINE__, TR_MEMORY, "Attempt to realloc free pointer. Addr %p, File %s, Line %d\n", ptr,
                    fileText(file), line);
        return vrkMalloc(size, file, line);
    default: break;
    }
    SrcFile = fileText(file);
    SrcLine = line;
    void *nptr = VrkBlockRealloc(ptr, size);
    if (!nptr)
        trLogPrintf(__FILE__, __LINE__, TR_MEMORY, "Realloc failed: Old addr %p New Size %ld File %s Line %d\n", ptr,
                    static_cast<long>(size), fileText(file), line);
    else memAssert(IsAligned(nptr));
    if (Trace[TR_MEMORY])
        trPrintf(__FILE__, __LINE__, "VRKEM(r+) naddr %p oaddr %p nsize %ld File %s Line %d\n", nptr, ptr,
                 static_cast<long>(size), fileText(file), line);
    endCall();
    return nptr;
}

// Null pointers, the pointer classification under MEMORY or ERROR, and the MEMORY trace.
static COLD void vrkFreeChecked(void *ptr, const char *file, int line)
{
    if (!ptr) {
        trLogPrintf(__FILE__, __LINE__, TR_MEMORY, "Attempt to free NULL pointer. File %s Line %d\n", fileText(file),
                    line);
        return;
    }
    if (memTraceOn()) {
        switch (VrkCheckPtr(ptr)) {
        case 1:
            trLogPrintf(__FILE__, __LINE__, TR_MEMORY, "Attempt to free unknown pointer. Addr %p, File %s, Line %d\n",
                        ptr, fileText(file), line);
            return;
        case 2:
            trLogPrintf(__FILE__, __LINE__, TR_MEMORY,
                        "Attempt to free pointer to a free block. Addr %p, File %s, Line %d\n", ptr, fileText(file),
                        line);
            return;
        default: break;
        }
    }
    SrcFile = fileText(file);
    SrcLine = line;
    VrkBlockFree(ptr);
    if (Trace[TR_MEMORY]) trPrintf(__FILE__, __LINE__, "VRKEM(-) Addr %p File %s Line %d\n", ptr, fileText(file), line);
    endCall();
}

void vrkFree(void *ptr, const char *file, int line)
{
    if (__builtin_expect(!ptr || memTraceOn(), 0)) return vrkFreeChecked(ptr, file, line);
    SrcFile = fileText(file);
    SrcLine = line;
    VrkBlockFree(ptr);
    SrcFile = "";
    SrcLine = 0;
}

char *vrkStrdup(const char *str, const char *file, int line)
{
    memAssert(str != NULL);
    size_t len = strlen(str);
    if (len == 0 && Trace[TR_MEMORY])
        trPrintf(__FILE__, __LINE__, "Wrong Strdup call: String length is 0. File %s Line %d\n", fileText(file), line);
    SrcFile = fileText(file);
    SrcLine = line;
    auto *copy = len < static_cast<size_t>(INT32_MAX)
                     ? static_cast<char *>(VrkBlockAlloc(static_cast<int32_t>(len + 1)))
                     : nullptr;
    if (copy) {
        memcpy(copy, str, len + 1);
        if (Trace[TR_MEMORY])
            trPrintf(__FILE__, __LINE__, "VRKEM(s+) addr %p oaddr %p Size %ld File %s Line %d\n",
                     static_cast<void *>(copy), static_cast<const void *>(str), static_cast<long>(len + 1),
                     fileText(file), line);
    } else if (memTraceOn()) {
        trLogPrintf(__FILE__, __LINE__, TR_MEMORY, "Strdup fail. Old addr %p Size %ld File %s Line %d\n",
                    static_cast<const void *>(str), static_cast<long>(len + 1), fileText(file), line);
    }
    endCall();
    return copy;
}

int vrkCheckMemory() { return VrkPoolCheck(); }

void vrkSetNoMemHandler(int (*fn)()) { pfnCallIfNoMem = fn; }
void vrkSetAbortHandler(void (*fn)()) { pfnCallIfAbort = fn; }

void vrkFreeMemoryList() { VrkFreeAll(); }

// Sets the initial state. While the heap still owns segments or direct blocks the state is left alone:
// forgetting them would leave live blocks pointing into lists the heap no longer knows.
void vrkInitMemStatics()
{
    if (SegList.next != &SegList || DirBlockList.next != &DirBlockList) return;
    fbHashReset();
    DirBlockList.unused = 0;
    DirBlockList.total = 0;
    DirBlockList.h = CBlkHead{CB_MAGVAL, 0, 0};
    SegCount = DirBlockCount = MaxSegments = MaxDirBlocks = TotalAlloced = TotalFree = 0;
    SegMinCount = SEG_MIN_COUNT;
    SrcFile = "";
    SrcLine = 0;
}

void vrkInitMemCheck(int level)
{
    CheckLevel = level;
    CheckCount = 1;
}

void *vrkNativeMalloc(size_t size) { return malloc(size); }
void vrkNativeFree(void *ptr) { free(ptr); }
