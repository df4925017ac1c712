// Memory pools: bulk data of one object carved from chunks and freed only as a whole, named by small
// handles into one process-wide table. A pool marked shared lives in one System V shared-memory segment
// that the trusted agent attaches too; this unit also owns the shared-memory, semaphore and signal wrappers.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int MEMPOOL_INVALID = -1;  // no pool
constexpr int MP_POOL_ENTRIES = 512; // table size; handles run from 1 to 511

// Pool allocations are multiples of the pointer width, so everything kept in a pool is aligned for it.
constexpr int32_t MP_ALIGN = 8;
// Chunk header in front of every chunk's payload: bytes used, bytes free, next chunk, one reserved word.
constexpr int32_t MP_CHUNK_HEAD = 24;

void mpPoolInit();
int mpCreate(int incKB);
void *mpAlloc(int handle, int32_t size);
char *mpStrDup(int handle, const char *str);
void mpDestroy(int handle);
void mpDestroyAll();
int mpStatus(int handle);
void mpSetShmPoolBit(int handle);
int mpGetShmPoolID(int handle);
void *mpGetShmPoolAddr(int handle);
void mpPoolOverride();

// System V shared memory: a new private segment of size bytes owned by the real user, attached anywhere;
// null on failure. Release detaches and removes it (nothing when id is -1).
void *pkShmMalloc(size_t size, int *id);
void pkReleaseShrMem(int id, void *address);

// Offset of the semaphore set id (32 bits) in the trusted agent's shared area.
constexpr size_t TCA_SEMID_OFFSET = 16;
// Removes the semaphore set whose id the trusted agent's area holds, when it holds one.
void pkDeleteSemaphores(const void *area);

// Installs handler for the signal with an empty mask and no flags; the result of sigaction.
int pkInstallSignalHandler(int signal, void (*handler)(int));
