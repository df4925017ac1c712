// Server inventory tree: directory lookups that find or create nodes along a path, helped by per-list hints
// (the list's tail and the last node found in it) and by a cache of the last path resolved, so that sorted
// server answers cost one comparison per component; file lists kept sorted with tail appends; the examination
// cursors, the walk, the pre-order iteration and the listing. File records are kept packed: the fields that most
// files share once per tree, the rest as variable-length differences from the first record of the same kind.
#include "common/ba/dirtree.h"
#include <cstddef>
#include <cstring>
#include "common/filem/filespec.h"
#include "common/filem/fmparse.h"
#include "common/fio/fiolocal.h"
#include "common/mem/mempool.h"
#include "common/nls/nlsstr.h"
#include "common/ut/dates.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

// Chunk size of a tree's own pool, in kilobytes.
constexpr int DT_POOL_KB = 32;
// The walk hands its callbacks a duplicate specification; it takes a fresh one after this many callbacks,
// so that the names set into it do not pile up in one pool over a whole file space.
constexpr uint32_t DT_WALK_RENEW = 4096;

// Name comparison of every tree: 1 case-sensitive, 0 case-insensitive.
static int caseSensitive = 1;

static int nameCmp(const char *a, const char *b) { return caseSensitive ? nls.StrCmp(a, b) : nls.StriCmp(a, b); }

// ---- packed file records
// An incremental keeps the server's record of every file of a file space; a whole record is several times the
// size of the name. The fields that tell files apart (size, inode, times, server date) are stored per entry as
// variable-length numbers relative to the first record with the same other fields (its shape); the shapes are
// few (owners, modes, classes) and kept once per tree. Unpacking gives back the record exactly as inserted.

// Shapes beyond this many are not kept: such records are stored whole in their entry.
constexpr uint32_t DT_SHAPE_LIMIT = 1u << 16;
constexpr uint32_t DT_SHAPE_FIRST = 16;
// Longest packed record: the shape number and seven numbers of at most ten bytes, or a marker and the record.
constexpr size_t DT_PACKED_MAX = sizeof(Attrib) + 1 > 5 + 7 * 10 ? sizeof(Attrib) + 1 : 5 + 7 * 10;
// A field added to the record must be given either to the shape (sameShape, shapeHash) or to the numbers packed
// per entry (packAttrib, unpackAttrib); this reminds whoever changes its size.
static_assert(sizeof(Attrib) == 136 && sizeof(attribPlat_t) == 96, "Attrib changed: review its packed form");

struct dtShapeTable_t {
    Attrib *items;   // the first record of each shape
    uint32_t *slots; // open addressing over items: index + 1, or 0 for a free slot
    uint32_t count, capacity, slotMask;
    uint32_t last; // index of the shape used last, tried first
};

static bool sameShape(const Attrib &a, const Attrib &b)
{
    const attribPlat_t &p = a.plat, &q = b.plat;
    return a.mcP == b.mcP && a.mcId == b.mcId && a.cgId == b.cgId && a.kind == b.kind && a.version == b.version &&
           a.nameSpace == b.nameSpace && a.format == b.format && a.flags == b.flags && a.flags2 == b.flags2 &&
           p.blockVersion == q.blockVersion && p.mode == q.mode && p.uid == q.uid && p.gid == q.gid &&
           p.aclSize == q.aclSize && p.aclWord == q.aclWord && p.carriedWord == q.carriedWord &&
           p.aclChecksum == q.aclChecksum && p.devMajor == q.devMajor && p.devMinor == q.devMinor &&
           p.carried[0].hi == q.carried[0].hi && p.carried[0].lo == q.carried[0].lo &&
           p.carried[1].hi == q.carried[1].hi && p.carried[1].lo == q.carried[1].lo &&
           p.carried[2].hi == q.carried[2].hi && p.carried[2].lo == q.carried[2].lo;
}

static uint32_t shapeHash(const Attrib &a)
{
    const attribPlat_t &p = a.plat;
    const uint64_t words[] = {reinterpret_cast<uintptr_t>(a.mcP),
                              uint64_t{a.mcId} << 32 | a.cgId,
                              uint64_t{a.kind} << 48 | uint64_t{a.version} << 40 | uint64_t{a.nameSpace} << 32 |
                                  uint64_t{a.format} << 24 | uint64_t{a.flags} << 16 | uint64_t{a.flags2} << 8 |
                                  p.blockVersion,
                              uint64_t{p.mode} << 32 | p.uid,
                              uint64_t{p.gid} << 32 | p.aclSize,
                              uint64_t{p.aclWord} << 32 | p.carriedWord,
                              uint64_t{p.aclChecksum} << 32 | p.devMajor,
                              uint64_t{p.devMinor} << 32 | p.carried[0].hi,
                              uint64_t{p.carried[0].lo} << 32 | p.carried[1].hi,
                              uint64_t{p.carried[1].lo} << 32 | p.carried[2].hi,
                              p.carried[2].lo};
    uint64_t h = 0x9E3779B97F4A7C15u;
    for (uint64_t w : words) h = (h ^ w) * 0xFF51AFD7ED558CCDu;
    return static_cast<uint32_t>(h ^ h >> 32);
}

// Sizes the table for capacity shapes, the old contents carried over; the old arrays stay in the pool, which
// frees only as a whole (they add up to less than the new ones).
static bool growShapes(int32_t pool, dtShapeTable_t &t, uint32_t capacity)
{
    auto *items = static_cast<Attrib *>(mpAlloc(pool, static_cast<int32_t>(capacity * sizeof(Attrib))));
    auto *slots = static_cast<uint32_t *>(mpAlloc(pool, static_cast<int32_t>(2 * capacity * sizeof(uint32_t))));
    if (!items || !slots) return false;
    if (t.count) memcpy(items, t.items, t.count * sizeof(Attrib));
    memset(slots, 0, 2 * capacity * sizeof(uint32_t));
    t.items = items;
    t.slots = slots;
    t.capacity = capacity;
    t.slotMask = 2 * capacity - 1;
    for (uint32_t i = 0; i < t.count; ++i) {
        uint32_t s = shapeHash(items[i]) & t.slotMask;
        while (slots[s]) s = (s + 1) & t.slotMask;
        slots[s] = i + 1;
    }
    return true;
}

// Number of the record's shape, added when new -> its index + 1, or 0 when it cannot be kept.
static uint32_t shapeOf(dirTree_t *tree, const Attrib &a)
{
    if (!tree->shapes) {
        auto *t = static_cast<dtShapeTable_t *>(mpAlloc(tree->ownPool, sizeof(dtShapeTable_t)));
        if (!t) return 0;
        memset(t, 0, sizeof *t);
        if (!growShapes(tree->ownPool, *t, DT_SHAPE_FIRST)) return 0;
        tree->shapes = t;
    }
    dtShapeTable_t &t = *tree->shapes;
    if (t.count && sameShape(t.items[t.last], a)) return t.last + 1;
    uint32_t s = shapeHash(a) & t.slotMask;
    for (; t.slots[s]; s = (s + 1) & t.slotMask) {
        if (sameShape(t.items[t.slots[s] - 1], a)) {
            t.last = t.slots[s] - 1;
            return t.slots[s];
        }
    }
    if (t.count == DT_SHAPE_LIMIT) return 0;
    if (t.count == t.capacity) {
        if (!growShapes(tree->ownPool, t, 2 * t.capacity)) return 0;
        for (s = shapeHash(a) & t.slotMask; t.slots[s];) s = (s + 1) & t.slotMask;
    }
    t.items[t.count] = a;
    t.slots[s] = ++t.count;
    t.last = t.count - 1;
    return t.count;
}

static uint8_t *putNumber(uint8_t *out, uint64_t v)
{
    for (; v >= 0x80; v >>= 7) *out++ = static_cast<uint8_t>(v | 0x80);
    *out++ = static_cast<uint8_t>(v);
    return out;
}

static const uint8_t *getNumber(const uint8_t *in, uint64_t &v)
{
    v = 0;
    for (int shift = 0;; shift += 7) {
        uint8_t b = *in++;
        v |= uint64_t{static_cast<uint8_t>(b & 0x7F)} << shift;
        if (!(b & 0x80)) return in;
    }
}

// Differences as small unsigned numbers, either sign alike; modulo 2^64, so every pair of values round-trips.
static uint64_t zigzag(uint64_t delta) { return delta << 1 ^ (0 - (delta >> 63)); }
static uint64_t unzigzag(uint64_t v) { return v >> 1 ^ (0 - (v & 1)); }

static uint64_t wide(vrUint64_t v) { return uint64_t{v.hi} << 32 | v.lo; }
static vrUint64_t narrow(uint64_t v) { return {static_cast<uint32_t>(v >> 32), static_cast<uint32_t>(v)}; }
static uint64_t dateNumber(const nfDate &d)
{
    return uint64_t{d.year[0]} << 48 | uint64_t{d.year[1]} << 40 | uint64_t{d.mon} << 32 | uint64_t{d.day} << 24 |
           uint64_t{d.hour} << 16 | uint64_t{d.min} << 8 | d.sec;
}
static nfDate dateOf(uint64_t n)
{
    auto byte = [n](int shift) { return static_cast<uint8_t>(n >> shift); };
    return {{byte(48), byte(40)}, byte(32), byte(24), byte(16), byte(8), byte(0)};
}
static uint64_t timeDelta(int32_t value, int32_t base)
{
    return zigzag(static_cast<uint64_t>(int64_t{value} - int64_t{base}));
}
static int32_t timeOf(uint64_t packed, int32_t base)
{
    return static_cast<int32_t>(int64_t{base} + static_cast<int64_t>(unzigzag(packed)));
}

// Packs the record into out (DT_PACKED_MAX bytes) -> the bytes used.
static size_t packAttrib(dirTree_t *tree, const Attrib &a, uint8_t *out)
{
    uint32_t shape = shapeOf(tree, a);
    uint8_t *p = putNumber(out, shape);
    if (!shape) {
        memcpy(p, &a, sizeof a);
        return static_cast<size_t>(p - out) + sizeof a;
    }
    const Attrib &base = tree->shapes->items[shape - 1];
    p = putNumber(p, wide(a.size));
    p = putNumber(p, zigzag(a.plat.inode - base.plat.inode));
    p = putNumber(p, timeDelta(a.plat.mtime, base.plat.mtime));
    p = putNumber(p, timeDelta(a.plat.ctime, base.plat.ctime));
    p = putNumber(p, timeDelta(a.plat.atime, base.plat.atime));
    p = putNumber(p, wide(a.plat.allocSize));
    p = putNumber(p, zigzag(dateNumber(a.serverDate) - dateNumber(base.serverDate)));
    return static_cast<size_t>(p - out);
}

static void unpackAttrib(const dirTree_t *tree, const uint8_t *in, Attrib *out)
{
    uint64_t shape, v;
    in = getNumber(in, shape);
    if (!shape) {
        memcpy(out, in, sizeof *out);
        return;
    }
    const Attrib &base = tree->shapes->items[shape - 1];
    *out = base;
    in = getNumber(in, v);
    out->size = narrow(v);
    in = getNumber(in, v);
    out->plat.inode = base.plat.inode + unzigzag(v);
    in = getNumber(in, v);
    out->plat.mtime = timeOf(v, base.plat.mtime);
    in = getNumber(in, v);
    out->plat.ctime = timeOf(v, base.plat.ctime);
    in = getNumber(in, v);
    out->plat.atime = timeOf(v, base.plat.atime);
    in = getNumber(in, v);
    out->plat.allocSize = narrow(v);
    getNumber(in, v);
    out->serverDate = dateOf(dateNumber(base.serverDate) + unzigzag(v));
}

// The packed record of an entry follows its name.
static const uint8_t *packedOf(const dirFile_t *entry)
{
    return reinterpret_cast<const uint8_t *>(entry->name) + nls.StrLen(entry->name) + 1;
}
static void fileAttrib(const dirTree_t *tree, const dirFile_t *entry, Attrib *out)
{
    if (out) unpackAttrib(tree, packedOf(entry), out);
}

// A directory's record, packed into the tree's own pool where its node is -> null when there is no room.
static const uint8_t *packDirAttrib(dirTree_t *tree, const Attrib &a)
{
    uint8_t packed[DT_PACKED_MAX];
    size_t length = packAttrib(tree, a, packed);
    auto *copy = static_cast<uint8_t *>(mpAlloc(tree->ownPool, static_cast<int32_t>(length)));
    if (copy) memcpy(copy, packed, length);
    return copy;
}

// The directory's record, or an empty one when it has none.
static void dirAttrib(const dirTree_t *tree, const dirNode_t *node, Attrib *out)
{
    if (node->flags & DT_HAS_ATTRIB) unpackAttrib(tree, node->attrib, out);
    else memset(out, 0, sizeof *out);
}

static void clearLookup(dirTree_t *tree)
{
    tree->currentDir = nullptr;
    tree->cachedPath = nullptr;
    tree->cachedParent = nullptr;
    tree->cachedNode = nullptr;
    tree->primaryPath[0] = '\0';
}

static dirNode_t *newNode(int32_t pool, const char *name)
{
    size_t length = nls.StrLen(name);
    size_t bytes = offsetof(dirNode_t, name) + length + 1;
    auto *node = static_cast<dirNode_t *>(mpAlloc(pool, static_cast<int32_t>(bytes)));
    if (!node) return nullptr;
    memset(node, 0, offsetof(dirNode_t, name));
    memcpy(node->name, name, length + 1);
    return node;
}

// The platform keeps no alternate names, so every node's alternate name is the platform's empty answer.
static const char *altNameOf(const dirNode_t *) { return fioGetAltName(nullptr); }

// The directory of the cached path when path is that path and names are matched as cached.
static dirNode_t *cachedDir(const dirTree_t *tree, const char *path)
{
    if (tree->useAltName || !tree->cachedPath || !path || nls.StrCmp(path, tree->cachedPath) != 0) return nullptr;
    return tree->cachedNode;
}

static void appendBounded(char *buffer, size_t size, const char *text)
{
    size_t used = nls.StrLen(buffer), length = nls.StrLen(text);
    if (used + length < size) memcpy(buffer + used, text, length + 1);
}

// Where a component stands in one subdirectory list: the equal node, or the node it goes after (null: at the
// head) and whether that is the list's tail.
struct ListPos {
    dirNode_t *found = nullptr;
    dirNode_t *after = nullptr;
    bool atTail = false;
};

// Walks from start (prev leads to it) to the first name not below the component. The list is sorted, so a
// walk that must end before a known greater node needs no bound.
static void walkList(dirNode_t *prev, dirNode_t *start, const char *component, ListPos &pos)
{
    for (dirNode_t *n = start; n; prev = n, n = n->next) {
        int c = nameCmp(n->name, component);
        if (c == 0) {
            pos.found = n;
            return;
        }
        if (c > 0) {
            pos.after = prev;
            return;
        }
    }
    pos.after = prev;
    pos.atTail = true;
}

static ListPos searchList(const dirNode_t *parent, const char *component)
{
    ListPos pos;
    dirNode_t *head = parent->firstSub;
    if (!head) {
        pos.atTail = true;
        return pos;
    }
    dirNode_t *finger = head->finger, *tail = head->tail;
    if (!finger || !tail) {
        walkList(nullptr, head, component, pos);
        return pos;
    }
    int c = nameCmp(component, finger->name);
    if (c == 0) {
        pos.found = finger;
    } else if (c < 0) {
        walkList(nullptr, head, component, pos);
    } else if (finger == tail) {
        pos.after = tail;
        pos.atTail = true;
    } else if ((c = nameCmp(component, tail->name)) == 0) {
        pos.found = tail;
    } else if (c > 0) {
        pos.after = tail;
        pos.atTail = true;
    } else {
        walkList(finger, finger->next, component, pos);
    }
    return pos;
}

// Links a new node at pos in parent's list and keeps the hints of the list's first node.
static void linkNode(dirNode_t *parent, dirNode_t *node, const ListPos &pos)
{
    dirNode_t *head = parent->firstSub;
    if (!pos.after) {
        node->next = head;
        parent->firstSub = node;
        // The hints belong to the first node; a new first node takes them over.
        node->tail = head ? head->tail : node;
        if (head) head->tail = head->finger = nullptr;
        return;
    }
    node->next = pos.after->next;
    pos.after->next = node;
    if (pos.atTail) head->tail = node;
}

// Finds (mode 1) or finds and creates (mode 2) the directory of path. -> 0 with *out set, DT_RC_NOT_FOUND,
// 102, or DT_RC_PATH_TOO_LONG. With the cache, the tree's lookup state then describes the path resolved.
// Empty components ("//", a trailing delimiter) name no directory and are passed over.
static int privFindDir(dirTree_t *tree, const char *path, dirNode_t **out, int mode, bool useCache)
{
    size_t length = path ? nls.StrLen(path) : 0;
    if (length <= 1) {
        if (useCache) clearLookup(tree);
        *out = tree->root;
        return RC_OK;
    }
    if (length > DT_PATH_SIZE - 2) return DT_RC_PATH_TOO_LONG;
    bool alt = tree->useAltName != 0;
    if (alt) {
        tree->primaryPath[0] = '\0';
        useCache = false;
    }
    if (useCache && tree->cachedPath) {
        const char *cached = tree->cachedPath;
        if (nls.StrCmp(path, cached) == 0) {
            *out = tree->currentDir = tree->cachedNode;
            return RC_OK;
        }
        const char *cut = tree->cachedParent ? nls.StrrChr(cached, cached[0]) : nullptr;
        if (cut && static_cast<size_t>(cut - cached) == length && memcmp(path, cached, length) == 0) {
            tree->cachedPath[length] = '\0';
            tree->cachedNode = tree->cachedParent;
            tree->cachedParent = nullptr;
            *out = tree->currentDir = tree->cachedNode;
            return RC_OK;
        }
    }

    char work[DT_PATH_SIZE + 1];
    char resolved[DT_PATH_SIZE]; // the path as resolved: its components without empty ones
    memcpy(work, path, length + 1);
    work[length + 1] = '\0';
    resolved[0] = '\0';
    size_t resolvedLength = 0;
    const char delimiter = work[0];
    dirNode_t *node = tree->root, *parent = nullptr;
    for (char *p = work; *p;) {
        char *end = p + 1;
        while (*end && *end != delimiter) end = nls.CharAdv(end);
        if (end == p + 1) {
            p = end;
            continue;
        }
        char saved = *end;
        *end = '\0';
        const char *component = p;
        ListPos pos;
        if (alt) {
            for (dirNode_t *n = node->firstSub; n && !pos.found; n = n->next)
                if (nameCmp(altNameOf(n), component) == 0) pos.found = n;
            if (!pos.found && mode == 2) pos = searchList(node, component);
        } else {
            pos = searchList(node, component);
        }
        dirNode_t *next = pos.found;
        if (!next) {
            if (mode != 2) return DT_RC_NOT_FOUND;
            next = newNode(tree->ownPool, component);
            if (!next) {
                trNlsLogPrintf(__FILE__, __LINE__, TR_MEMORY, 20480, path);
                return RC_NO_MEMORY;
            }
            linkNode(node, next, pos);
        }
        node->firstSub->finger = next;
        if (alt) appendBounded(tree->primaryPath, sizeof tree->primaryPath, next->name);
        size_t componentLength = static_cast<size_t>(end - p);
        memcpy(resolved + resolvedLength, component, componentLength + 1);
        resolvedLength += componentLength;
        parent = node;
        node = next;
        *end = saved;
        p = end;
    }
    *out = node;
    if (useCache) {
        if (!parent) {
            clearLookup(tree);
            return RC_OK;
        }
        memcpy(tree->cachedPathBuf, resolved, resolvedLength + 1);
        tree->cachedPath = tree->cachedPathBuf;
        tree->cachedParent = parent;
        tree->cachedNode = node;
        tree->currentDir = node;
    }
    return RC_OK;
}

dirTree_t *dtCreate(uint32_t fsID, const char *fsName)
{
    int32_t pool = mpCreate(DT_POOL_KB);
    if (pool == MEMPOOL_INVALID) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_MEMORY, 20465);
        return nullptr;
    }
    auto *tree = static_cast<dirTree_t *>(mpAlloc(pool, sizeof(dirTree_t)));
    if (!tree) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_MEMORY, 20466);
        mpDestroy(pool);
        return nullptr;
    }
    memset(tree, 0, sizeof *tree);
    tree->root = newNode(pool, "");
    if (!tree->root) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_MEMORY, 20467);
        mpDestroy(pool);
        return nullptr;
    }
    tree->allocPool = pool;
    tree->ownPool = pool;
    tree->fsID = fsID;
    if (fsName) {
        tree->fsName = mpStrDup(pool, fsName);
        if (!tree->fsName) trNlsLogPrintf(__FILE__, __LINE__, TR_MEMORY, 20468, fsName);
    }
    return tree;
}

// ---- directory iteration state, one per process
// One slot per level and one for the end of the deepest level's subdirectories.
static dirNode_t *iterStack[DT_MAX_LEVELS + 1];
static int iterLevel = -1;
static char iterPath[DT_WALK_PATH_SIZE];
static const dirTree_t *iterTree = nullptr;
static Attrib iterAttrib; // the record of the directory returned last

void dtDestroy(dirTree_t *tree)
{
    if (!tree) return;
    if (iterTree == tree) {
        iterTree = nullptr;
        iterLevel = -1;
    }
    mpDestroy(tree->ownPool);
}

int dtInsDir(dirTree_t *tree, const char *path, const Attrib *attrib, const ServerAttrib *srvAttrib)
{
    if (!tree) return RC_INVALID_ARG;
    dirNode_t *node;
    int rc = privFindDir(tree, path, &node, 2, true);
    if (rc != RC_OK) return rc;
    if (!(node->flags & DT_HAS_ATTRIB)) {
        ServerAttrib *copy = nullptr;
        if (srvAttrib) {
            copy = static_cast<ServerAttrib *>(mpAlloc(tree->allocPool, sizeof(ServerAttrib)));
            if (!copy) return DT_RC_NO_ENTRY;
            *copy = *srvAttrib;
        }
        const uint8_t *packed = nullptr;
        if (attrib && !(packed = packDirAttrib(tree, *attrib))) return DT_RC_NO_ENTRY;
        node->srvAttrib = copy;
        if (attrib) {
            node->attrib = packed;
            node->flags |= DT_HAS_ATTRIB;
        } else {
            node->flags &= static_cast<uint8_t>(~DT_HAS_ATTRIB);
        }
        return RC_OK;
    }
    if (!srvAttrib) return DT_RC_HAD_ATTRIB;
    if (!node->srvAttrib) {
        auto *copy = static_cast<ServerAttrib *>(mpAlloc(tree->allocPool, sizeof(ServerAttrib)));
        if (!copy) return DT_RC_NO_ENTRY;
        *copy = *srvAttrib;
        node->srvAttrib = copy;
    } else if (dateCmp(&srvAttrib->date1, &node->srvAttrib->date1) > 0) {
        *node->srvAttrib = *srvAttrib;
    }
    return RC_OK;
}

static dirFile_t *nextOf(const dirFile_t *entry)
{
    dirFile_t *next;
    memcpy(&next, entry->link, sizeof next);
    return next;
}
static void setNext(dirFile_t *entry, dirFile_t *next) { memcpy(entry->link, &next, sizeof next); }

// Room for a file entry of bytes, carved end to end from blocks of the allocation pool: the pool would round
// every entry up to a multiple of eight. The rest of a block that cannot hold an entry is left unused; an entry
// larger than a quarter of a block has its own allocation. Eight blocks fill a chunk of a 32 KiB pool (the
// tree's and the backup's per-directory pools) and one a chunk of a 4 KiB pool, with little left over.
constexpr uint32_t DT_ENTRY_BLOCK = 4000;
static unsigned char *entryBytes(dirTree_t *tree, size_t bytes)
{
    if (bytes > tree->spareBytes) {
        if (bytes > DT_ENTRY_BLOCK / 4)
            return static_cast<unsigned char *>(mpAlloc(tree->allocPool, static_cast<int32_t>(bytes)));
        auto *block = static_cast<unsigned char *>(mpAlloc(tree->allocPool, DT_ENTRY_BLOCK));
        if (!block) return nullptr;
        tree->spare = block;
        tree->spareBytes = DT_ENTRY_BLOCK;
    }
    unsigned char *entry = tree->spare;
    tree->spare += bytes;
    tree->spareBytes -= static_cast<uint32_t>(bytes);
    return entry;
}

static dirFile_t *newFile(dirTree_t *tree, const char *name, const Attrib *attrib)
{
    uint8_t packed[DT_PACKED_MAX];
    size_t packedLength = packAttrib(tree, *attrib, packed);
    size_t length = nls.StrLen(name);
    size_t bytes = offsetof(dirFile_t, name) + length + 1 + packedLength;
    auto *entry = reinterpret_cast<dirFile_t *>(entryBytes(tree, bytes));
    if (!entry) return nullptr;
    setNext(entry, nullptr);
    memcpy(entry->name, name, length + 1);
    memcpy(entry->name + length + 1, packed, packedLength);
    return entry;
}

static int addFile(dirTree_t *tree, dirNode_t *dir, const char *name, const Attrib *attrib)
{
    dirFile_t *prev = nullptr, *at = nullptr;
    bool same = false;
    if (dir->firstFile && nameCmp(name, dir->lastFile->name) <= 0) {
        for (at = dir->firstFile; at; prev = at, at = nextOf(at)) {
            int c = nameCmp(at->name, name);
            if (c == 0) same = true;
            if (c >= 0) break;
        }
    } else {
        prev = dir->lastFile;
    }
    // A name inserted again takes the place of its entry, under the name as first inserted (the names may differ
    // in case): the new record may pack to another length.
    dirFile_t *entry = newFile(tree, same ? at->name : name, attrib);
    if (!entry) return DT_RC_NO_ENTRY;
    if (same) {
        setNext(entry, nextOf(at));
        if (tree->currentFile == at) tree->currentFile = entry;
        if (dir->lastFile == at) dir->lastFile = entry;
    } else {
        setNext(entry, at);
        if (!at) dir->lastFile = entry;
    }
    if (prev) setNext(prev, entry);
    else dir->firstFile = entry;
    return RC_OK;
}

int dtInsFile(dirTree_t *tree, const char *path, const char *name, const Attrib *attrib)
{
    if (!tree || !name || !attrib) return RC_INVALID_ARG;
    dirNode_t *dir = cachedDir(tree, path);
    if (!dir) {
        clearLookup(tree);
        int rc = privFindDir(tree, path, &dir, 2, true);
        if (rc != RC_OK) return rc;
    }
    return addFile(tree, dir, name, attrib);
}

int dtFindFile(dirTree_t *tree, const char *path, const char *name, Attrib *attrib, int useCache)
{
    if (!tree || !name) return 0;
    dirNode_t *dir = cachedDir(tree, path);
    if (!dir && privFindDir(tree, path, &dir, 1, useCache != 0) != RC_OK) return 0;
    dirFile_t *entry = dir->firstFile;
    if (dir == tree->lookupDir && tree->currentFile && nameCmp(name, tree->currentFile->name) > 0)
        entry = nextOf(tree->currentFile);
    tree->currentDir = dir;
    tree->lookupDir = dir;
    for (; entry; entry = nextOf(entry)) {
        int c = nameCmp(entry->name, name);
        if (c == 0) break;
        if (c > 0) {
            entry = nullptr;
            break;
        }
    }
    tree->currentFile = entry;
    if (!entry) return 0;
    fileAttrib(tree, entry, attrib);
    return 1;
}

void dtInitFindFile(dirTree_t *tree)
{
    if (!tree) return;
    tree->currentDir = nullptr;
    tree->currentFile = nullptr;
    tree->lookupDir = nullptr;
}

int dtStrtExam(dirTree_t *tree, const char *path)
{
    if (!tree) return 0;
    tree->lookupDir = nullptr;
    if (!path) {
        tree->currentDir = tree->root;
        tree->currentFile = nullptr;
        return 1;
    }
    dirNode_t *dir;
    if (privFindDir(tree, path, &dir, 1, true) != RC_OK) {
        tree->currentDir = nullptr;
        tree->currentFile = nullptr;
        return 0;
    }
    tree->currentDir = dir->firstSub;
    tree->currentFile = dir->firstFile;
    return 1;
}

const char *dtGetNext(dirTree_t *tree, int kind, Attrib *attrib)
{
    if (!tree) return nullptr;
    if (kind == DT_NEXT_DIR) {
        dirNode_t *node = tree->currentDir;
        if (!node) return nullptr;
        if (attrib) dirAttrib(tree, node, attrib);
        tree->currentDir = node->next;
        return node->name;
    }
    if (kind == DT_NEXT_FILE) {
        dirFile_t *entry = tree->currentFile;
        tree->lookupDir = nullptr;
        if (!entry) return nullptr;
        fileAttrib(tree, entry, attrib);
        tree->currentFile = nextOf(entry);
        return entry->name;
    }
    trNlsLogPrintf(__FILE__, __LINE__, TR_GENERAL, 20472, kind);
    return nullptr;
}

// ---- walk

struct WalkState {
    const dirTree_t *tree;
    const fileSpec_t *origin;
    fileSpec_t *dup;
    uint32_t calls;
    dtWalkCallback_t callback;
    void *cbData;
    char path[DT_WALK_PATH_SIZE];
};

static int walkReport(WalkState &w, const char *name, Attrib *attrib)
{
    if (++w.calls % DT_WALK_RENEW == 0) {
        fileSpec_t *fresh = fmFileSpecDup(w.origin);
        if (!fresh) return RC_NO_MEMORY;
        fmDeleteFileSpec(w.dup);
        w.dup = fresh;
    }
    if (fmSetPathName(w.dup, w.path) != RC_OK || fmSetFileName(w.dup, name) != RC_OK) return RC_NO_MEMORY;
    return w.callback(w.cbData, w.dup, attrib);
}

static int walkDir(WalkState &w, dirNode_t *dir, size_t pathLength)
{
    for (dirFile_t *f = dir->firstFile; f; f = nextOf(f)) {
        Attrib attrib;
        fileAttrib(w.tree, f, &attrib);
        int rc = walkReport(w, f->name, &attrib);
        if (rc != 0) return rc;
    }
    for (dirNode_t *sub = dir->firstSub; sub; sub = sub->next) {
        size_t nameLength = nls.StrLen(sub->name);
        if (pathLength + nameLength >= sizeof w.path) return DT_RC_PATH_TOO_LONG;
        memcpy(w.path + pathLength, sub->name, nameLength + 1);
        int rc = walkDir(w, sub, pathLength + nameLength);
        w.path[pathLength] = '\0';
        if (rc != 0) return rc;
        if (sub->flags & DT_HAS_ATTRIB) {
            Attrib attrib;
            dirAttrib(w.tree, sub, &attrib);
            rc = walkReport(w, sub->name, &attrib);
            if (rc != 0) return rc;
        }
    }
    return 0;
}

int dtWalk(dirTree_t *tree, const fileSpec_t *spec, dtWalkCallback_t callback, void *cbData)
{
    if (!tree || !spec || !callback) return 0;
    WalkState w{tree, spec, nullptr, 0, callback, cbData, {}};
    const char *hl = spec->hl ? spec->hl : "", *ll = spec->ll ? spec->ll : "";
    size_t hlLength = nls.StrLen(hl), llLength = nls.StrLen(ll);
    // A longer path cannot be in the tree: lookups refuse paths that do not fit their working copy.
    if (hlLength + llLength >= DT_PATH_SIZE - 1) return 0;
    memcpy(w.path, hl, hlLength);
    memcpy(w.path + hlLength, ll, llLength + 1);
    dirNode_t *start;
    if (privFindDir(tree, w.path, &start, 1, false) != RC_OK) return 0;
    w.dup = fmFileSpecDup(spec);
    if (!w.dup) return RC_NO_MEMORY;
    int rc = walkDir(w, start, hlLength + llLength);
    fmDeleteFileSpec(w.dup);
    return rc;
}

// ---- pre-order iteration

int dtGetSubDir(dirTree_t *tree, char *path, const char **name, Attrib **attrib, ServerAttrib **srvAttrib, int *depth,
                int *lastSibling)
{
    if (tree) {
        iterTree = tree;
        iterPath[0] = '\0';
        iterStack[0] = tree->root;
        iterLevel = 0;
    }
    if (iterLevel < 0) return RC_MORE_DATA_END;
    while (!iterStack[iterLevel]) {
        // This level is done: back to the parent's level, where the parent's name is cut off the path, and
        // on to the parent's next sibling.
        if (--iterLevel < 0) return RC_MORE_DATA_END;
        dirNode_t *parent = iterStack[iterLevel];
        iterPath[nls.StrLen(iterPath) - nls.StrLen(parent->name)] = '\0';
        iterStack[iterLevel] = parent->next;
    }
    dirNode_t *node = iterStack[iterLevel];
    size_t pathLength = nls.StrLen(iterPath), nameLength = nls.StrLen(node->name);
    // Lookups keep every directory's path below DT_PATH_SIZE, so neither limit is reached by a tree they built.
    if (pathLength + nameLength >= sizeof iterPath || (node->firstSub && iterLevel + 1 >= DT_MAX_LEVELS)) {
        iterLevel = -1;
        return DT_RC_PATH_TOO_LONG;
    }
    if (path) memcpy(path, iterPath, pathLength + 1);
    if (name) *name = node->name;
    bool has = (node->flags & DT_HAS_ATTRIB) != 0;
    if (attrib) {
        *attrib = nullptr;
        if (has) {
            dirAttrib(iterTree, node, &iterAttrib);
            *attrib = &iterAttrib;
        }
    }
    if (srvAttrib) *srvAttrib = has ? node->srvAttrib : nullptr;
    if (depth) *depth = iterLevel;
    if (lastSibling) *lastSibling = node->next ? 0 : 1;
    memcpy(iterPath + pathLength, node->name, nameLength + 1);
    iterStack[++iterLevel] = node->firstSub;
    return RC_OK;
}

static uint32_t countDirs(const dirNode_t *node)
{
    uint32_t count = 1;
    for (const dirNode_t *sub = node->firstSub; sub; sub = sub->next) count += countDirs(sub);
    return count;
}

uint32_t dtCountSubDirs(dirTree_t *tree) { return tree ? countDirs(tree->root) : 0; }

int dtFindMissingDir(dirTree_t *tree, const char *path, char *out)
{
    out[0] = '\0';
    if (!tree) return RC_INVALID_ARG;
    if (!path) path = "";
    size_t length = nls.StrLen(path);
    if (length > DT_PATH_SIZE - 2) return DT_RC_PATH_TOO_LONG;
    parsePathCtx_t walk;
    parsePath(&walk, path);
    size_t used = 0;
    const dirNode_t *node = tree->root;
    for (const char *component = parsePath(&walk, nullptr); component; component = parsePath(&walk, nullptr)) {
        size_t componentLength = nls.StrLen(component);
        if (componentLength <= 1) continue; // an empty component, as lookups pass it over
        memcpy(out + used, component, componentLength + 1);
        used += componentLength;
        const dirNode_t *sub = node->firstSub;
        int c = 1;
        while (sub && (c = nameCmp(sub->name, component)) < 0) sub = sub->next;
        if (!sub || c != 0 || !(sub->flags & DT_HAS_ATTRIB)) return DT_RC_MISSING_DIR;
        node = sub;
    }
    out[0] = '\0';
    return RC_OK;
}

int32_t dtChgMemPool(dirTree_t *tree, int32_t pool)
{
    int32_t previous = tree->allocPool;
    tree->allocPool = pool;
    // The block entries were being carved from belongs to the previous pool, which the caller may destroy.
    tree->spare = nullptr;
    tree->spareBytes = 0;
    return previous;
}

int dtSetUseAltName(dirTree_t *tree, uint32_t flag)
{
    tree->useAltName = flag;
    return RC_OK;
}

int dtDirPath(dirTree_t *tree, const char **path)
{
    if (tree->useAltName) *path = tree->primaryPath;
    else *path = tree->cachedPath ? tree->cachedPath : "";
    return RC_OK;
}

int dtSetCompare(dirTree_t *, int mode)
{
    int previous = caseSensitive ? DT_CASE_SENSITIVE : DT_CASE_INSENSITIVE;
    if (mode == DT_CASE_SENSITIVE) caseSensitive = 1;
    else if (mode == DT_CASE_INSENSITIVE) caseSensitive = 0;
    else trNlsLogPrintf(__FILE__, __LINE__, TR_GENERAL, 20478, mode);
    return previous;
}

static void printDir(const dirNode_t *node, int level)
{
    trPrintf(__FILE__, __LINE__, "%*s%s\n", 3 * level, "", node->name);
    for (const dirNode_t *sub = node->firstSub; sub; sub = sub->next) printDir(sub, level + 1);
}

void dtPrintDirTree(dirTree_t *tree)
{
    if (tree) printDir(tree->root, 0);
}
