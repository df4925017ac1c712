// Names of users and groups, with a small most-recently-used cache per kind, the owner of the process and
// the test whether the process may prompt on its terminal.
#pragma once
#include <cstdint>

// Buffer size every name output must have; longer names are cut.
constexpr int ID_NAME_SIZE = 256;
// Entries per cache ring.
constexpr uint32_t ID_CACHE_MAX = 128;

enum : int { ID_KIND_USER = 0, ID_KIND_GROUP = 1 };

// One cached name; the ring runs from the most recently used (the head) to the least (the head's previous).
struct idCacheEntry_t {
    uint32_t id;
    char *name;
    idCacheEntry_t *prev;
    idCacheEntry_t *next;
};

struct idObject_t;
// Name of a user (kind 0) or group (kind 1) into nameOut (ID_NAME_SIZE bytes) -> 0; 109 for a null output or
// another kind; 102 when the name could not be stored.
typedef int (*idObjGetName_t)(idObject_t *object, uint32_t id, char *nameOut, int kind);

struct idObject_t {
    idObjGetName_t idObjGetName;
    struct {
        uint32_t userCount;
        uint32_t groupCount;
        idCacheEntry_t *users;
        idCacheEntry_t *groups;
    } priv;
};

idObject_t *new_idObject();
void delete_idObject(idObject_t *object);
int idObjGetName(idObject_t *object, uint32_t id, char *nameOut, int kind);

// The same without a cache.
int GetSingleIDName(uint32_t id, char *nameOut, int kind);
// The name of the real user.
int psGetOwner(char *nameOut);

// 0 when the terminal on descriptor 0 has this process's group in the foreground, else 137.
int psCanPrompt();

// Where the programming interface finds its files; nothing to do on this platform.
void psGetApiPath();

// Kilobytes a session pool gets beyond the size its creator asks for.
constexpr int PS_SESSION_POOL_EXTRA_KB = 25;
// The memory pool of a session: sizeKB plus the extra room per chunk, in System V shared memory when shared is
// set (the trusted agent then maps it). -> the pool handle, or MEMPOOL_INVALID.
int psCreateSessionPool(int sizeKB, int shared);
