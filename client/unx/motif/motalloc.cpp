// The window client's replacement of the global allocation operators, its zero-filling block allocator and
// string helpers. Blocks carry no header: the operators hand out what malloc returns and give it back to free.
// The checking allocator's interface is kept, switched off: its entry points answer with fixed results.
#include "client/unx/motif/motalloc.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Process-wide limits, 0 = none. Only the single-block maximum is consulted.
unsigned int singleMaximum = 0;
unsigned int totalMaximum = 0;

// A request of a plain or tagged new-expression; sizes beyond 32 bits can never be served.
void *allocateObject(std::size_t size)
{
    if (size > UINT32_MAX) return nullptr;
    // An object of size 0 still needs an address of its own.
    return MemAlloc(size ? static_cast<unsigned int>(size) : 1u, 1, nullptr, nullptr, nullptr);
}

void reportDisabled() { fputs("MemAlloc: memory-check disabled\n", stderr); }

} // namespace

void *operator new(std::size_t size) { return allocateObject(size); }
void *operator new[](std::size_t size) { return allocateObject(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocateObject(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocateObject(size); }
void *operator new(std::size_t size, const char *, const char *, const char *) noexcept { return allocateObject(size); }
void *operator new[](std::size_t size, const char *, const char *, const char *) noexcept
{
    return allocateObject(size);
}

void operator delete(void *p) noexcept { MemFree(p, nullptr); }
void operator delete[](void *p) noexcept { MemFree(p, nullptr); }
void operator delete(void *p, std::size_t) noexcept { MemFree(p, nullptr); }
void operator delete[](void *p, std::size_t) noexcept { MemFree(p, nullptr); }
void operator delete(void *p, const std::nothrow_t &) noexcept { MemFree(p, nullptr); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { MemFree(p, nullptr); }
void operator delete(void *p, const char *, const char *, const char *) noexcept { MemFree(p, nullptr); }
void operator delete[](void *p, const char *, const char *, const char *) noexcept { MemFree(p, nullptr); }

void *MemAlloc(unsigned int count, int size, const char *, const char *, const char *)
{
    // The product is a 32-bit request; one that does not fit is refused rather than cut short.
    if (size < 0) return nullptr;
    uint64_t wanted = static_cast<uint64_t>(count) * static_cast<uint32_t>(size);
    if (wanted > UINT32_MAX) return nullptr;
    unsigned int request = static_cast<unsigned int>(wanted);
    if (singleMaximum != 0 && request > singleMaximum) {
        fputs("MemAlloc: Allocation of maximum-size\n", stderr);
        return nullptr;
    }
    return MemAllocSimple(request);
}

void *MemAllocSimple(unsigned int size)
{
    void *p = malloc(size);
    if (p) memset(p, 0, size);
    return p;
}

void MemFree(void *p, const char *)
{
    if (p) free(p);
}

void MemFreeZero(void **pp, const char *tag)
{
    if (!pp) return;
    MemFree(*pp, tag);
    *pp = nullptr;
}

void *MemRealloc(void *p, unsigned int size, const char *)
{
    if (singleMaximum != 0 && size > singleMaximum) {
        fputs("MemRealloc: allocation over maximum size\n", stderr);
        return nullptr;
    }
    return realloc(p, size);
}

char *MemStrdup(const char *s, const char *where, const char *what)
{
    if (!s) return nullptr;
    size_t len = strlen(s);
    char *copy = static_cast<char *>(MemAlloc(1, static_cast<int>(len + 1), "char", where, what));
    if (copy) memcpy(copy, s, len);
    return copy;
}

char *MemStringDuplicate(const char *s)
{
    if (!s) return nullptr;
    size_t len = strlen(s);
    char *copy = static_cast<char *>(MemAllocSimple(static_cast<unsigned int>(len + 1)));
    if (copy) memcpy(copy, s, len);
    return copy;
}

char *NewString(const char *s, const char *what)
{
    size_t len = s ? strlen(s) : 0;
    char *copy = new ("NewString", "char", what) char[len + 1];
    if (copy && s) memcpy(copy, s, len);
    return copy;
}

void strcpy_null(char *dst, const char *src)
{
    if (!dst) return;
    if (!src) *dst = '\0';
    else strcpy(dst, src);
}

void string_fill(const char *pattern, void *dst, int n)
{
    if (!pattern || !*pattern || !dst) return;
    unsigned char *out = static_cast<unsigned char *>(dst);
    const char *next = pattern;
    for (int i = 0; i < n; ++i) {
        out[i] = static_cast<unsigned char>(*next++);
        if (!*next) next = pattern;
    }
}

void string_clear_and_free(char **ps)
{
    if (!ps || !*ps) return;
    for (char *c = *ps; *c; ++c) *c = static_cast<char>(0xFF);
    MemFree(*ps, nullptr);
    *ps = nullptr;
}

void MemSetSingleMaximum(int n) { singleMaximum = static_cast<unsigned int>(n); }
void MemSetTotalMaximum(int n) { totalMaximum = static_cast<unsigned int>(n); }

void MemCheckForDelete(void *, const char *) {}
void MemPrintAll() { fputs("MemPrintAll: memory check disabled\n", stderr); }
void MemStatisticByProcedure(const char *) { reportDisabled(); }
void MemStatisticByName(const char *) { reportDisabled(); }
void MemStatisticBySelection(const char *, const char *, int, int, int, int) { reportDisabled(); }

int MemWatchPointSet(void *, const char *, const char *, int, int, int, int)
{
    reportDisabled();
    return -1;
}

// The watch-point list is always empty while checking is off.
void MemWatchPointDelete(int) {}
int MemCheckIfInvalid(void *) { return -1; }
int MemCheckIfInvalidOffset(void *, unsigned long) { return -1; }
int MemCheckIfInvalidAddress(void *, void *) { return -1; }
void *MemGetMemoryForAddress(void *) { return nullptr; }
int MemGetMemoryInformation(void *, int *, int *, int *, char *, char *, char *, int *) { return 0; }
int MemPrintInformation(void *) { return 0; }

void MemMemoryConsumption(int *bytes, int *blocks, int *serial)
{
    if (bytes) *bytes = 0;
    if (blocks) *blocks = 0;
    if (serial) *serial = 0;
}

void MemEntireTest() {}
