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
