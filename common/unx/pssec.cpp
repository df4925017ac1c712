// User and group names from the system's databases (the decimal id when a database has no entry), cached in
// one ring per kind, most recently used first, at most ID_CACHE_MAX entries each.
#include "common/unx/pssec.h"
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlsstr.h"
#include "common/ut/vrktypes.h"
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// The system's name of an id into out (ID_NAME_SIZE bytes).
void GetIDFromOS(uint32_t id, char *out, int kind)
{
    std::vector<char> work(16384);
    const char *name = nullptr;
    if (kind == ID_KIND_USER) {
        struct passwd pw {
        }, *found = nullptr;
        if (getpwuid_r(static_cast<uid_t>(id), &pw, work.data(), work.size(), &found) == 0 && found)
            name = found->pw_name;
    } else {
        struct group gr {
        }, *found = nullptr;
        if (getgrgid_r(static_cast<gid_t>(id), &gr, work.data(), work.size(), &found) == 0 && found)
            name = found->gr_name;
    }
    if (name) snprintf(out, ID_NAME_SIZE, "%s", name);
    else snprintf(out, ID_NAME_SIZE, "%u", id);
}

// The ring's entry for id, made the head; a new id takes a new entry, or the least recently used one once
// the ring is full. Null when no entry could be made.
idCacheEntry_t *GetId(idCacheEntry_t *&head, uint32_t &count, uint32_t id, int kind)
{
    if (head && head->id == id) return head;
    if (head) {
        for (idCacheEntry_t *e = head->next; e != head; e = e->next) {
            if (e->id != id) continue;
            e->prev->next = e->next; // unlink, then insert before the old head
            e->next->prev = e->prev;
            e->next = head;
            e->prev = head->prev;
            head->prev->next = e;
            head->prev = e;
            head = e;
            return e;
        }
    }

    char name[ID_NAME_SIZE];
    GetIDFromOS(id, name, kind);
    char *copy = nls.StrDup(name);
    if (!copy) return nullptr;

    if (head && count >= ID_CACHE_MAX) {
        head = head->prev; // in a ring the least recently used entry becomes the head in place
        VRK_FREE(head->name);
        head->id = id;
        head->name = copy;
        return head;
    }
    idCacheEntry_t *e = static_cast<idCacheEntry_t *>(VRK_CALLOC(1, sizeof(idCacheEntry_t)));
    if (!e) {
        VRK_FREE(copy);
        return nullptr;
    }
    e->id = id;
    e->name = copy;
    if (head) {
        e->next = head;
        e->prev = head->prev;
        head->prev->next = e;
        head->prev = e;
    } else {
        e->next = e->prev = e;
    }
    head = e;
    ++count;
    return e;
}

void freeRing(idCacheEntry_t *head)
{
    if (!head) return;
    head->prev->next = nullptr;
    while (head) {
        idCacheEntry_t *next = head->next;
        VRK_FREE(head->name);
        VRK_FREE(head);
        head = next;
    }
}

} // namespace

idObject_t *new_idObject()
{
    idObject_t *object = static_cast<idObject_t *>(VRK_CALLOC(1, sizeof(idObject_t)));
    if (object) object->idObjGetName = idObjGetName;
    return object;
}

void delete_idObject(idObject_t *object)
{
    if (!object) return;
    freeRing(object->priv.users);
    freeRing(object->priv.groups);
    VRK_FREE(object);
}

int idObjGetName(idObject_t *object, uint32_t id, char *nameOut, int kind)
{
    if (!object || !nameOut || (kind != ID_KIND_USER && kind != ID_KIND_GROUP)) return RC_INVALID_ARG;
    idCacheEntry_t *e = kind == ID_KIND_USER ? GetId(object->priv.users, object->priv.userCount, id, kind)
                                             : GetId(object->priv.groups, object->priv.groupCount, id, kind);
    if (!e) return RC_NO_MEMORY;
    snprintf(nameOut, ID_NAME_SIZE, "%s", e->name);
    return RC_OK;
}

int GetSingleIDName(uint32_t id, char *nameOut, int kind)
{
    if (!nameOut || (kind != ID_KIND_USER && kind != ID_KIND_GROUP)) return RC_INVALID_ARG;
    GetIDFromOS(id, nameOut, kind);
    return RC_OK;
}

int psGetOwner(char *nameOut) { return GetSingleIDName(static_cast<uint32_t>(getuid()), nameOut, ID_KIND_USER); }

int psCanPrompt() { return tcgetpgrp(STDIN_FILENO) == getpgrp() ? RC_OK : RC_AUTH_FAILURE; }

void psGetApiPath() {}

int psCreateSessionPool(int sizeKB, int shared)
{
    int pool = mpCreate(sizeKB + PS_SESSION_POOL_EXTRA_KB);
    if (pool != MEMPOOL_INVALID && shared) mpSetShmPoolBit(pool);
    return pool;
}
