// Memory pools on chunks from the checked heap or, for a shared pool, on one System V shared-memory
// segment; the pool table of the process; and the shared-memory, semaphore and signal wrappers that the
// session layer and the platform services use.
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/ut/trace.h"
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {

struct PoolChunk {
    uint32_t used;
    uint32_t free;
    PoolChunk *next;
    void *reserved;
};
static_assert(sizeof(PoolChunk) == MP_CHUNK_HEAD);

struct PoolEntry {
    int32_t incSize;      // chunk size in bytes; 0 while the entry is free
    int32_t chunkPayload; // standard payload of a chunk
    PoolChunk *chunks;    // most free space first; ends at ListSentry
    PoolEntry *nextFree;
    uint32_t shared;
    int32_t shmId; // -1 until a shared pool has its segment
    uint32_t exhausted;
    int32_t handle;
};

// Message numbers of this unit.
enum : unsigned {
    MSG_NO_TABLE = 21150,
    MSG_CREATED = 21151,
    MSG_NO_HANDLE = 21152,
    MSG_DESTROY_BAD = 21153,
    MSG_DESTROY = 21154,
    MSG_ALLOC_SIZE = 21155,
    MSG_BAD_HANDLE = 21156,
    MSG_ALLOC_NOMEM = 21157,
    MSG_ALLOC_OK = 21158,
    MSG_STRDUP_NOMEM = 21159,
    MSG_STAT_HEAD = 21161,
    MSG_STAT_CHUNK = 21162,
    MSG_STAT_TOTAL = 21163,
};

} // namespace

static PoolEntry *PoolTable;
static PoolEntry *FreeEntryList;
static int PoolEntryCount;
static int PoolExtCount;
static int MemFull;
static int poolOverride;
static PoolChunk ListSentry;
static char EmptyString[1];

static bool memOrGeneral() { return Trace[TR_MEMORY] || Trace[TR_GENERAL]; }

// The entry of a handle in use, or null (the caller's error is logged).
static PoolEntry *entryOf(int handle)
{
    if (handle >= 1 && handle < PoolEntryCount && PoolTable[handle].incSize > 0) return &PoolTable[handle];
    trNlsLogPrintf(__FILE__, __LINE__, TR_MEMORY, MSG_BAD_HANDLE);
    return nullptr;
}

static size_t textLength(const char *s)
{
    nlsInfo_t *info = getNlsGlobalObjectHandle()->nlsInfo;
    return info && info->StrLen ? info->StrLen(s) : strlen(s);
}

static void textCopy(char *dest, const char *src)
{
    nlsInfo_t *info = getNlsGlobalObjectHandle()->nlsInfo;
    if (info && info->StrCpy) info->StrCpy(dest, src);
    else strcpy(dest, src);
}

void mpPoolInit()
{
    PoolTable = nullptr;
    FreeEntryList = nullptr;
    PoolEntryCount = 0;
    PoolExtCount = 0;
    MemFull = 0;
    poolOverride = 0;
    ListSentry = PoolChunk{0, 0, nullptr, nullptr};
}

int mpCreate(int incKB)
{
    if (incKB > INT32_MAX / 1024) return MEMPOOL_INVALID; // a chunk size that cannot be expressed
    if (!FreeEntryList) {
        if (PoolTable) {
            if (Trace[TR_MEMORY]) trNlsPrintf(__FILE__, __LINE__, MSG_NO_HANDLE);
            return MEMPOOL_INVALID;
        }
        PoolTable = static_cast<PoolEntry *>(
            vrkCalloc(MP_POOL_ENTRIES, static_cast<int32_t>(sizeof(PoolEntry)), __FILE__, __LINE__));
        if (!PoolTable) {
            trNlsLogPrintf(__FILE__, __LINE__, TR_MEMORY, MSG_NO_TABLE);
            return MEMPOOL_INVALID;
        }
        for (int i = 0; i < MP_POOL_ENTRIES; ++i) {
            PoolTable[i].handle = i;
            PoolTable[i].chunks = &ListSentry;
            PoolTable[i].shmId = -1;
            PoolTable[i].nextFree = i + 1 < MP_POOL_ENTRIES ? &PoolTable[i + 1] : nullptr;
        }
        PoolEntryCount = MP_POOL_ENTRIES;
        FreeEntryList = &PoolTable[1];
    }
    PoolEntry *pool = FreeEntryList;
    FreeEntryList = pool->nextFree;
    pool->nextFree = nullptr;
    pool->incSize = incKB >= 2 ? incKB * 1024 : 2048;
    // Four bytes per kilobyte stay unused, so a chunk with its header still fits a heap segment; the
    // payload stays a multiple of the allocation unit, so a request of exactly the payload fits it.
    int32_t head = (pool->incSize - MP_CHUNK_HEAD + MP_ALIGN - 1) / MP_ALIGN * MP_ALIGN;
    pool->chunkPayload = (head - 4 * (incKB > 0 ? incKB : 0)) / MP_ALIGN * MP_ALIGN;
    pool->chunks = &ListSentry;
    pool->shared = 0;
    pool->shmId = -1;
    pool->exhausted = 0;
    if (Trace[TR_MEMORY]) trNlsPrintf(__FILE__, __LINE__, MSG_CREATED, pool->handle, pool->incSize);
    return pool->handle;
}

// Takes size bytes from the pool: from the chunk with the least free space that holds them, or from a
// new chunk put first. A shared pool has exactly one chunk, its segment: the trusted agent sees nothing
// else, so when that chunk cannot serve a request the pool is exhausted.
static void *PoolGet(PoolEntry *pool, int32_t size)
{
    if (pool->exhausted) return nullptr;
    uint32_t r = size < MP_ALIGN ? MP_ALIGN : (static_cast<uint32_t>(size) + MP_ALIGN - 1) & ~(MP_ALIGN - 1u);
    PoolChunk **link = &pool->chunks;
    PoolChunk *c = pool->chunks;
    if (c->free < r || (poolOverride && !pool->shared)) {
        void *mem = nullptr;
        uint32_t payload = poolOverride || r > static_cast<uint32_t>(pool->chunkPayload)
                               ? r
                               : static_cast<uint32_t>(pool->chunkPayload);
        if (pool->shared) {
            if (c == &ListSentry && r <= static_cast<uint32_t>(pool->chunkPayload)) {
                payload = static_cast<uint32_t>(pool->chunkPayload);
                mem = pkShmMalloc(static_cast<size_t>(pool->incSize), &pool->shmId);
            }
        } else if (payload <= static_cast<uint32_t>(INT32_MAX - MP_CHUNK_HEAD)) {
            mem = vrkMalloc(static_cast<int32_t>(payload + MP_CHUNK_HEAD), __FILE__, __LINE__);
        }
        if (!mem) {
            pool->exhausted = 1;
            MemFull = 1;
            return nullptr;
        }
        c = static_cast<PoolChunk *>(mem);
        *c = PoolChunk{0, payload, pool->chunks, nullptr};
        pool->chunks = c;
    } else {
        while (c->next != &ListSentry && c->next->free >= r) {
            link = &c->next;
            c = c->next;
        }
    }
    void *p = reinterpret_cast<char *>(c) + MP_CHUNK_HEAD + c->used;
    c->used += r;
    c->free -= r;
    if (c->next->free > c->free) {
        // Keep the list in descending order of free space: move the chunk behind every fuller one.
        PoolChunk *after = c->next;
        *link = after;
        while (after->next->free > c->free) after = after->next;
        c->next = after->next;
        after->next = c;
    }
    return p;
}

void *mpAlloc(int handle, int32_t size)
{
    PoolEntry *pool = entryOf(handle);
    if (!pool) return nullptr;
    if (size < 1) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_MEMORY, MSG_ALLOC_SIZE, handle);
        return nullptr;
    }
    void *p = PoolGet(pool, size);
    if (!p) {
        if (memOrGeneral()) trNlsPrintf(__FILE__, __LINE__, MSG_ALLOC_NOMEM, handle, static_cast<int>(size));
    } else if (Trace[TR_MEMORY]) {
        trNlsPrintf(__FILE__, __LINE__, MSG_ALLOC_OK, static_cast<int>(size), handle);
    }
    return p;
}

char *mpStrDup(int handle, const char *str)
{
    PoolEntry *pool = entryOf(handle);
    if (!pool || !str) return nullptr;
    size_t len = textLength(str);
    if (len == 0) return EmptyString;
    char *copy = len < static_cast<size_t>(INT32_MAX)
                     ? static_cast<char *>(PoolGet(pool, static_cast<int32_t>(len + 1)))
                     : nullptr;
    if (!copy) {
        if (memOrGeneral()) trNlsPrintf(__FILE__, __LINE__, MSG_STRDUP_NOMEM, str, handle);
        return nullptr;
    }
    textCopy(copy, str);
    return copy;
}

static void poolStatistics(const PoolEntry *pool)
{
    trNlsPrintf(__FILE__, __LINE__, MSG_STAT_HEAD, pool->incSize, 45);
    long chunkBytes = 0, freeBytes = 0, usedBytes = 0, count = 0;
    for (const PoolChunk *c = pool->chunks; c != &ListSentry; c = c->next) {
        ++count;
        trNlsPrintf(__FILE__, __LINE__, MSG_STAT_CHUNK, static_cast<int>(count), static_cast<int>(c->used + c->free),
                    static_cast<int>(c->free));
        chunkBytes += c->used + c->free;
        freeBytes += c->free;
        usedBytes += c->used;
    }
    trNlsPrintf(__FILE__, __LINE__, MSG_STAT_TOTAL, static_cast<int>(chunkBytes + MP_CHUNK_HEAD * count),
                static_cast<int>(chunkBytes), static_cast<int>(freeBytes), static_cast<int>(usedBytes));
}

static void PoolDestroy(PoolEntry *pool)
{
    if (pool->shared) {
        if (pool->chunks != &ListSentry) pkReleaseShrMem(pool->shmId, pool->chunks);
    } else {
        for (PoolChunk *c = pool->chunks; c != &ListSentry;) {
            PoolChunk *next = c->next;
            vrkFree(c, __FILE__, __LINE__);
            c = next;
        }
    }
    pool->chunks = &ListSentry;
    pool->incSize = 0;
    pool->chunkPayload = 0;
    pool->shared = 0;
    pool->shmId = -1;
    pool->nextFree = FreeEntryList;
    FreeEntryList = pool;
    if (MemFull) {
        for (int i = 0; i < PoolEntryCount; ++i) PoolTable[i].exhausted = 0;
        MemFull = 0;
    }
}

void mpDestroy(int handle)
{
    if (handle < 1 || handle >= PoolEntryCount || PoolTable[handle].incSize <= 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_MEMORY, MSG_DESTROY_BAD, handle);
        return;
    }
    PoolEntry *pool = &PoolTable[handle];
    if (Trace[TR_MEMORY]) {
        trNlsPrintf(__FILE__, __LINE__, MSG_DESTROY, handle, 32);
        poolStatistics(pool);
    }
    PoolDestroy(pool);
}

void mpDestroyAll()
{
    if (!PoolTable) return;
    for (int i = 1; i < PoolEntryCount; ++i)
        if (PoolTable[i].incSize != 0) PoolDestroy(&PoolTable[i]);
    vrkFree(PoolTable, __FILE__, __LINE__);
    PoolTable = nullptr;
    FreeEntryList = nullptr;
    PoolEntryCount = 0;
}

int mpStatus(int handle)
{
    if (handle < 1 || handle >= MP_POOL_ENTRIES) return -1;
    return PoolTable && PoolTable[handle].exhausted ? 1 : 0;
}

// Only a pool that holds no chunk yet can move to shared memory.
void mpSetShmPoolBit(int handle)
{
    PoolEntry *pool = entryOf(handle);
    if (pool && pool->chunks == &ListSentry) pool->shared = 1;
}

int mpGetShmPoolID(int handle)
{
    PoolEntry *pool = entryOf(handle);
    return pool ? pool->shmId : -1;
}

void *mpGetShmPoolAddr(int handle)
{
    PoolEntry *pool = entryOf(handle);
    return pool && pool->chunks != &ListSentry ? pool->chunks : nullptr;
}

void mpPoolOverride() { poolOverride = 1; }

void *pkShmMalloc(size_t size, int *id)
{
    int shmId = shmget(IPC_PRIVATE, size, IPC_CREAT | IPC_EXCL | 0600);
    if (shmId < 0) return nullptr;
    // A program running with other effective rights leaves the segment owned by its user.
    shmid_ds status;
    if (shmctl(shmId, IPC_STAT, &status) == 0) {
        status.shm_perm.uid = getuid();
        shmctl(shmId, IPC_SET, &status);
    }
    void *address = shmat(shmId, nullptr, 0);
    if (Trace[TR_TRUSTED] || Trace[TR_GENERAL])
        trPrintf(__FILE__, __LINE__, "Value of shrMemP (sys-client): %lx\n", reinterpret_cast<unsigned long>(address));
    if (address == reinterpret_cast<void *>(-1)) {
        int err = errno;
        trLogPrintf(__FILE__, __LINE__, TR_TRUSTED, "Unable to attach shared memory block, errno = %d.\n", err);
        shmctl(shmId, IPC_RMID, nullptr);
        return nullptr;
    }
    *id = shmId;
    return address;
}

void pkReleaseShrMem(int id, void *address)
{
    if (id == -1) return;
    shmdt(address);
    shmctl(id, IPC_RMID, nullptr);
}

// The area's id is 0 until its semaphore set exists, so neither 0 nor -1 names a set to remove.
void pkDeleteSemaphores(const void *area)
{
    if (!area) return;
    int32_t semId;
    memcpy(&semId, static_cast<const char *>(area) + TCA_SEMID_OFFSET, sizeof semId);
    if (semId != -1 && semId != 0) semctl(semId, 0, IPC_RMID);
}

int pkInstallSignalHandler(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    return sigaction(signal, &action, nullptr);
}
