// Checked heap, first version: passes through to the system allocator with the same interface.
#include "common/mem/vrkmem.h"
#include <cstdlib>
#include <cstring>

void *vrkMalloc(int32_t size, const char *, int) { return size > 0 ? malloc(size) : nullptr; }
void *vrkCalloc(int32_t count, int32_t size, const char *, int)
{
    return count > 0 && size > 0 ? calloc(count, size) : nullptr;
}
void *vrkRealloc(void *ptr, int32_t size, const char *, int)
{
    if (size <= 0) { free(ptr); return nullptr; }
    return realloc(ptr, size);
}
char *vrkStrdup(const char *str, const char *, int) { return strdup(str); }
void vrkFree(void *ptr, const char *, int) { free(ptr); }
int vrkCheckMemory() { return 0; }
void vrkSetNoMemHandler(int (*)()) {}
void vrkSetAbortHandler(void (*)()) {}
void vrkFreeMemoryList() {}
void vrkInitMemStatics() {}
void vrkInitMemCheck(int) {}
void *vrkNativeMalloc(size_t size) { return malloc(size); }
void vrkNativeFree(void *ptr) { free(ptr); }
