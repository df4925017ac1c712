// The window client's allocation operators: every class instance and array that the window client creates
// with a new-expression is zero-filled, and an allocation that fails yields null instead of an exception.
// Also the block and string helpers of the same allocator and the inert entry points of its checking mode.
//
// The replacement operators live in their own object library that only the window client and its tests link;
// the client core keeps its own memory interface. Code that relies on a null result from a plain
// new-expression is compiled with -fcheck-new (the toolkit library passes it on to everything that links it).
#pragma once
#include <cstddef>
#include <new>

// Tagged forms: the three texts label the block (place, type, member) and are otherwise ignored.
void *operator new(std::size_t size, const char *where, const char *type, const char *what) noexcept;
void *operator new[](std::size_t size, const char *where, const char *type, const char *what) noexcept;
void operator delete(void *p, const char *where, const char *type, const char *what) noexcept;
void operator delete[](void *p, const char *where, const char *type, const char *what) noexcept;

// Blocks: the request is count x size bytes, zero-filled; null when it cannot be had.
void *MemAlloc(unsigned int count, int size, const char *type, const char *where, const char *what);
void *MemAllocSimple(unsigned int size);
void MemFree(void *p, const char *tag);
void MemFreeZero(void **pp, const char *tag);
void *MemRealloc(void *p, unsigned int size, const char *tag);

// Strings.
char *MemStrdup(const char *s, const char *where, const char *what);
char *MemStringDuplicate(const char *s);
char *NewString(const char *s, const char *what);
void strcpy_null(char *dst, const char *src);
void string_fill(const char *pattern, void *dst, int n);
void string_clear_and_free(char **ps);

// Limits: a request above the single-block maximum is refused (0 = no limit); the total maximum is only kept.
void MemSetSingleMaximum(int n);
void MemSetTotalMaximum(int n);

// Checking and statistics: switched off in this system, each answers with its fixed result.
void MemCheckForDelete(void *p, const char *tag);
void MemPrintAll();
void MemStatisticByProcedure(const char *procedure);
void MemStatisticByName(const char *name);
void MemStatisticBySelection(const char *procedure, const char *name, int a, int b, int c, int d);
int MemWatchPointSet(void *p, const char *name, const char *what, int a, int b, int c, int d);
void MemWatchPointDelete(int id);
int MemCheckIfInvalid(void *p);
int MemCheckIfInvalidOffset(void *p, unsigned long offset);
int MemCheckIfInvalidAddress(void *base, void *p);
void *MemGetMemoryForAddress(void *p);
int MemGetMemoryInformation(void *p, int *size, int *serial, int *line, char *type, char *where, char *what,
                            int *count);
int MemPrintInformation(void *p);
void MemMemoryConsumption(int *bytes, int *blocks, int *serial);
void MemEntireTest();
