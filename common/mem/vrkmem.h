// Checked heap: every dynamic allocation of the client core, with the caller's source file and line.
// Small and medium blocks come from 64 KiB segments with boundary tags and 128 size classes; larger
// requests are tracked direct blocks. Every block carries a magic word so bad pointers are recognised.
#pragma once
#include <cstddef>
#include <cstdint>

void *vrkMalloc(int32_t size, const char *file, int line);
void *vrkCalloc(int32_t count, int32_t size, const char *file, int line);
void *vrkRealloc(void *ptr, int32_t size, const char *file, int line);
char *vrkStrdup(const char *str, const char *file, int line);
void vrkFree(void *ptr, const char *file, int line);

int vrkCheckMemory();
void vrkSetNoMemHandler(int (*fn)());
void vrkSetAbortHandler(void (*fn)());
void vrkFreeMemoryList();
void vrkInitMemStatics();
void vrkInitMemCheck(int level);
void *vrkNativeMalloc(size_t size);
void vrkNativeFree(void *ptr);

// Caller-position shorthands.
#define VRK_MALLOC(size) vrkMalloc((size), __FILE__, __LINE__)
#define VRK_CALLOC(count, size) vrkCalloc((count), (size), __FILE__, __LINE__)
#define VRK_REALLOC(ptr, size) vrkRealloc((ptr), (size), __FILE__, __LINE__)
#define VRK_STRDUP(str) vrkStrdup((str), __FILE__, __LINE__)
#define VRK_FREE(ptr) vrkFree((ptr), __FILE__, __LINE__)

// Heap layout. Block sizes always include the 8-byte block header.
//
// The header stays 8 bytes with fixed-width fields. Links are 8-byte pointers here, and every address
// handed out must suit any type (long double, SSE vectors), so block sizes are multiples of 16 and every
// block header sits 8 bytes below a 16-byte boundary. From that follow:
//   - the smallest block: header + two free-list links = 24, rounded up to 32 bytes;
//   - a request is raised to 24 bytes and then rounded so that it plus the header is a multiple of 16;
//   - a segment starts with its two list links and 8 bytes of padding (24 bytes), so its first block's
//     data is aligned; the segment is that head, one block of VR_SEG_SIZE + 8 bytes and the 8-byte end
//     mark: VR_SEG_SIZE + 40 = 65424 bytes;
//   - a direct block's head is one unused word, the 32-bit total size, two links and the block header:
//     32 bytes, so the data that follows is aligned as well.
// The size classes keep their rule with the 16-byte step: one exact size per class below class 96
// (32 to 1536 bytes), then 2048-byte ranges; class 127 also takes every larger block.
constexpr int32_t VR_SEG_SIZE = 65384; // largest payload served from a segment
constexpr uint16_t FB_MAGVAL = 0x5386; // magic of a free block
constexpr uint16_t CB_MAGVAL = 0x3917; // magic of a block in use, direct block, end mark
constexpr int32_t EMark = INT32_MIN;   // bSize of a segment's end mark (bit pattern 0x80000000)
constexpr int32_t VRK_MEM_ALIGN = 16;  // alignment of every data address and block size
constexpr int32_t VRK_MIN_BLOCK = 32;  // smallest block: header and two links, aligned
constexpr int32_t VRK_SEG_HEAD = 24;   // segment links and padding before the first block
constexpr int32_t VRK_DIR_HEAD = 32;   // direct-block head in front of the caller's data
constexpr int32_t VRK_SEG_ALLOC = VRK_SEG_HEAD + VR_SEG_SIZE + 8 + 8; // one system allocation per segment

// The header in front of every block (machine byte order).
struct CBlkHead {
    uint16_t magic;    // FB_MAGVAL or CB_MAGVAL
    uint16_t prevFree; // size of the free block just before this one in its segment, else 0
    int32_t bSize;     // > 0 free block, < 0 block in use (negated size), 0 direct block, EMark end mark
};
static_assert(sizeof(CBlkHead) == 8);
