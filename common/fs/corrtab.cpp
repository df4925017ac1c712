// The server file-space table: reloads from one file-space query of the table's node, lookups by id or name,
// registration through fsCheckAdd with the entry brought up to date, and the sorted index for listings. All
// entries and their strings live in the table's pool, which is replaced whole whenever the table is emptied.
#include "common/fs/corrtab.h"
#include "common/com/sessobj.h"
#include "common/cu/cufs.h"
#include "common/filem/filespec.h"
#include "common/fs/fslist.h"
#include "common/fs/fsreg.h"
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/opt/optobj.h"
#include "common/unx/psstr.h"
#include "common/ut/linklist.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <algorithm>
#include <cassert>
#include <cstring>
#include <span>
#include <vector>

namespace {

constexpr int CT_POOL_KB = 2;

// File-space types of other platforms' name spaces, services and directory trees: never entered here.
constexpr const char *kForeignTypes[] = {"NTWFS",    "NTW:MAC",   "NTW:NFS",  "NTW:FTAM", "NTW:LONG", "NWBINDRY",
                                         "NWDIRECT", "NovellSMS", "NWDOSTSA", "NWZPXTSA", "NDS"};

corrSTablePriv *priv(corrSTable_t *table)
{
    assert(table != nullptr);
    assert(table->privData != nullptr);
    return table->privData;
}

LinkedList_t *list(corrSTable_t *table)
{
    LinkedList_t *l = priv(table)->tableHandle;
    assert(l != nullptr);
    return l;
}

// List search comparisons: 0 match, 2 when the entry sorts before the key, 1 after it.
int compareFsID(const void *data, const void *key)
{
    return static_cast<const _CorrServerInfo *>(data)->fsID == *static_cast<const uint32_t *>(key) ? 0 : 1;
}

bool namesIgnoreCase(const _CorrServerInfo *entry)
{
    if (!psIsFSCaseInsensitive(entry->filespaceType)) return false;
    uint32_t clientType = CLIENT_BACKUP;
    if (optionObjectP) optGetClientType(optionObjectP, &clientType);
    return clientType != CLIENT_API;
}

int compareFsName(const void *data, const void *key)
{
    const auto *entry = static_cast<const _CorrServerInfo *>(data);
    const char *name = static_cast<const char *>(key);
    int c = namesIgnoreCase(entry) ? psSBCSStriCmp(entry->filespaceName, name) : strcmp(entry->filespaceName, name);
    return c == 0 ? 0 : c < 0 ? 2 : 1;
}

// Copies at most maxLen characters of text into the pool, terminated.
char *poolCopy(int32_t pool, const char *text, size_t maxLen)
{
    size_t len = strnlen(text, maxLen);
    if (len == strlen(text)) return mpStrDup(pool, text);
    auto *copy = static_cast<char *>(mpAlloc(pool, static_cast<int32_t>(len + 1)));
    if (copy) {
        memcpy(copy, text, len);
        copy[len] = '\0';
    }
    return copy;
}

// A new entry from the record, appended at the end of the list -> 0, or 102 when the pool or the list has no
// room for it.
int addEntry(corrSTable_t *table, const fsQryInfo &rec)
{
    corrSTablePriv *p = priv(table);
    auto *entry = static_cast<_CorrServerInfo *>(mpAlloc(p->pool, sizeof(_CorrServerInfo)));
    if (!entry) return RC_NO_MEMORY;
    memset(entry, 0, sizeof *entry);
    entry->fsID = rec.fsID;
    entry->filespaceName = poolCopy(p->pool, rec.fsName, CT_FSNAME_MAX);
    entry->filespaceType = poolCopy(p->pool, rec.fsType, CT_FSTYPE_BUFSIZE - 1);
    if (!entry->filespaceName || !entry->filespaceType) return RC_NO_MEMORY;
    entry->fsAccess = entry->filespaceName;
    entry->drive = rec.drive;
    entry->fsWord = rec.fsWord;
    entry->backStartDate = rec.backStartDate;
    entry->backCompleteDate = rec.backCompleteDate;
    memcpy(entry->fsInfo, rec.fsInfo, CT_FSINFO_LEN);
    entry->reserved = 0;
    entry->listItem = list(table)->llInsertAtBottom(list(table), entry);
    return entry->listItem ? RC_OK : RC_NO_MEMORY;
}

// Reads and drops what is left of an answer list, so that the session can go on with its next transaction.
void dropRestOfList(Sess_o *sess)
{
    while (cuGetFSQryResp(sess, {}, nullptr, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr) == RC_OK) {}
}

int ctGetTable(corrSTable_t *table);
int ctRemTable(corrSTable_t *table);
int ctCheckAddFileSpace(corrSTable_t *table, const char *fsName, uint32_t driveNumber, uint32_t *idOut,
                        fileSpec_t *spec);
uint32_t ctGetNumEntries(corrSTable_t *table);
_CorrServerInfo *ctGetNextItem(corrSTable_t *table, _CorrServerInfo *previous);
_CorrServerInfo *ctFindItem(corrSTable_t *table, uint32_t fsID, const char *fsName);

uint32_t ctGetfsID([[maybe_unused]] corrSTable_t *table, const _CorrServerInfo *entry)
{
    assert(table != nullptr);
    return entry ? entry->fsID : 0;
}

char *ctGetFilespaceName([[maybe_unused]] corrSTable_t *table, const _CorrServerInfo *entry)
{
    assert(table != nullptr);
    return entry ? entry->filespaceName : nullptr;
}

char *ctGetFsAccess([[maybe_unused]] corrSTable_t *table, const _CorrServerInfo *entry)
{
    assert(table != nullptr);
    return entry ? entry->fsAccess : nullptr;
}

char *ctGetFilespaceType([[maybe_unused]] corrSTable_t *table, const _CorrServerInfo *entry)
{
    assert(table != nullptr);
    return entry ? entry->filespaceType : nullptr;
}

void ctGetDriveLetter([[maybe_unused]] corrSTable_t *table, const _CorrServerInfo *entry, char *buffer)
{
    assert(table != nullptr);
    assert(entry != nullptr);
    buffer[0] = static_cast<char>(64 + entry->fsInfo[CT_FSINFO_LEN - 1]);
    buffer[1] = ':';
    buffer[2] = '\0';
}

nfDate *ctGetBackStartDate([[maybe_unused]] corrSTable_t *table, const _CorrServerInfo *entry, nfDate *date)
{
    assert(table != nullptr);
    assert(entry != nullptr);
    *date = entry->backStartDate;
    return date;
}

nfDate *ctGetBackCompleteDate([[maybe_unused]] corrSTable_t *table, const _CorrServerInfo *entry, nfDate *date)
{
    assert(table != nullptr);
    assert(entry != nullptr);
    *date = entry->backCompleteDate;
    return date;
}

_CorrServerInfo **ctMakeIndexArray(corrSTable_t *table)
{
    uint32_t count = table->ctGetNumEntries(table);
    auto **array = static_cast<_CorrServerInfo **>(VRK_MALLOC(std::max<size_t>(count, 1) * sizeof(void *)));
    if (!array) return nullptr;
    _CorrServerInfo *entry = nullptr;
    for (uint32_t i = 0; i < count; ++i) array[i] = entry = table->ctGetNextItem(table, entry);
    std::stable_sort(array, array + count, [](const _CorrServerInfo *a, const _CorrServerInfo *b) {
        return strcmp(a->filespaceName, b->filespaceName) < 0;
    });
    return array;
}

int ctGetTable(corrSTable_t *table)
{
    corrSTablePriv *p = priv(table);
    LinkedList_t *l = list(table);
    if (!l->llIsEmpty(l)) ctRemTable(table);

    const char *node = p->nodeName && *p->nodeName ? p->nodeName : nullptr;
    int rc = cuFSQry(p->sess, node, "*");
    if (rc != RC_OK) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_FS, 20617, node ? node : "", rc);
        return rc;
    }
    // A name may be as long as a verb can carry; the entry keeps at most CT_FSNAME_MAX characters of it.
    std::vector<char> name(std::max(sessGetBufferSize(p->sess), CT_FSNAME_BUFSIZE) + 1);
    for (;;) {
        char type[CT_FSTYPE_BUFSIZE] = {};
        unsigned char info[CT_FSINFO_LEN] = {};
        uint16_t infoLen = 0;
        uint8_t drive = 0;
        fsQryInfo rec{};
        rec.fsName = name.data();
        rec.fsType = type;
        rec.fsInfo = info;
        name[0] = '\0';
        rc = cuGetFSQryResp(p->sess, std::span<char>(name), &rec.fsID, type, info, &infoLen, &drive, &rec.fsWord,
                            &rec.backStartDate, &rec.backCompleteDate);
        if (rc != RC_OK) break;
        rec.drive = static_cast<char>(drive);
        if (!fsIsFSTypeSupported(rec.drive, rec.fsType)) {
            TRACE(TR_FS, "ctGetTable: file space '%s' (drive %u, type %s) is not of this platform; skipped\n",
                  rec.fsName, static_cast<unsigned>(drive), rec.fsType);
            continue;
        }
        if (addEntry(table, rec) != RC_OK) {
            trNlsLogPrintf(__FILE__, __LINE__, TR_FS, 20618, rec.fsName);
            dropRestOfList(p->sess);
            ctRemTable(table);
            return RC_NO_MEMORY;
        }
    }
    if (rc == RC_MORE_DATA_END || rc == RC_NOTHING_MATCHED) return RC_OK;
    ctRemTable(table);
    trNlsLogPrintf(__FILE__, __LINE__, TR_FS, 20623, node ? node : "", rc);
    return rc;
}

int ctRemTable(corrSTable_t *table)
{
    corrSTablePriv *p = priv(table);
    if (p->pool != MEMPOOL_INVALID) mpDestroy(p->pool);
    p->pool = mpCreate(CT_POOL_KB);
    LinkedList_t *l = list(table);
    if (!l->llIsEmpty(l)) l->llDeleteAllItems(l);
    return RC_OK;
}

int ctCheckAddFileSpace(corrSTable_t *table, const char *fsName, uint32_t driveNumber, uint32_t *idOut,
                        fileSpec_t *spec)
{
    corrSTablePriv *p = priv(table);
    if (idOut) *idOut = 0;
    // The name goes to the server as it is: one that does not fit would register another file space.
    if (!fsName || strlen(fsName) >= CT_FSNAME_BUFSIZE) return RC_INVALID_ARG;
    char name[CT_FSNAME_BUFSIZE];
    char type[CT_FSTYPE_BUFSIZE] = {};
    unsigned char info[CT_FSINFO_LEN] = {};
    strcpy(name, fsName);
    fsQryInfo rec{};
    rec.fsName = name;
    rec.fsType = type;
    rec.fsInfo = info;
    rec.driveNumber = driveNumber & 0xFF;
    rec.drive = spec->dirDelimiter;

    int rc = fsCheckAdd(p->sess, &rec, spec);
    if (rc == RC_OK) {
        _CorrServerInfo *known = rec.fsID != 0 ? ctFindItem(table, rec.fsID, nullptr) : nullptr;
        if (rec.changed == 1) {
            if (known) list(table)->llDeleteItem(list(table), known->listItem);
            rc = addEntry(table, rec);
        } else if (!known) {
            rc = addEntry(table, rec);
        }
        if (rc != RC_OK) trNlsLogPrintf(__FILE__, __LINE__, TR_FS, 20618, rec.fsName);
    } else if (rc == RC_NOTHING_MATCHED) {
        rc = RC_FS_NOT_KNOWN;
    }
    if (idOut) *idOut = rec.fsID;
    return rc;
}

uint32_t ctGetNumEntries(corrSTable_t *table)
{
    LinkedList_t *l = list(table);
    return l->llGetNumItems(l);
}

_CorrServerInfo *ctGetNextItem(corrSTable_t *table, _CorrServerInfo *previous)
{
    LinkedList_t *l = list(table);
    llNode_t *node = l->llGetNextItem(l, previous ? previous->listItem : nullptr);
    return node ? static_cast<_CorrServerInfo *>(l->llGetData(l, node)) : nullptr;
}

_CorrServerInfo *ctFindItem(corrSTable_t *table, uint32_t fsID, const char *fsName)
{
    LinkedList_t *l = priv(table)->tableHandle;
    if (!l) {
        trLogPrintf(__FILE__, __LINE__, TR_FS, "Corr Table Handle is NULL\n");
        return nullptr;
    }
    llNode_t *node = nullptr;
    if (fsID != 0) {
        node = l->llFindItem(l, &fsID, compareFsID);
    } else if (fsName && *fsName) {
        node = l->llFindItem(l, fsName, compareFsName);
    } else {
        trNlsLogPrintf(__FILE__, __LINE__, TR_FS, 20630);
        return nullptr;
    }
    return node ? static_cast<_CorrServerInfo *>(l->llGetData(l, node)) : nullptr;
}

} // namespace

corrSTable_t *new_CorrSTable(Sess_o *sess, const char *nodeName)
{
    auto *table = static_cast<corrSTable_t *>(VRK_CALLOC(1, sizeof(corrSTable_t)));
    auto *p = static_cast<corrSTablePriv *>(VRK_CALLOC(1, sizeof(corrSTablePriv)));
    if (!table || !p) {
        if (table) VRK_FREE(table);
        if (p) VRK_FREE(p);
        return nullptr;
    }
    table->ctGetTable = ctGetTable;
    table->ctRemTable = ctRemTable;
    table->ctCheckAddFileSpace = ctCheckAddFileSpace;
    table->ctGetNumEntries = ctGetNumEntries;
    table->ctGetNextItem = ctGetNextItem;
    table->ctFindItem = ctFindItem;
    table->ctGetfsID = ctGetfsID;
    table->ctGetFilespaceName = ctGetFilespaceName;
    table->ctGetFsAccess = ctGetFsAccess;
    table->ctGetFilespaceType = ctGetFilespaceType;
    table->ctGetDriveLetter = ctGetDriveLetter;
    table->ctGetBackStartDate = ctGetBackStartDate;
    table->ctGetBackCompleteDate = ctGetBackCompleteDate;
    table->ctMakeIndexArray = ctMakeIndexArray;
    table->privData = p;
    p->sess = sess;
    p->pool = mpCreate(CT_POOL_KB);
    p->nodeName = VRK_STRDUP(nodeName ? nodeName : "");
    p->tableHandle = new_LinkedList(nullptr);
    if (p->pool == MEMPOOL_INVALID || !p->nodeName || !p->tableHandle) {
        delete_LinkedList(p->tableHandle);
        if (p->pool != MEMPOOL_INVALID) mpDestroy(p->pool);
        if (p->nodeName) VRK_FREE(p->nodeName);
        VRK_FREE(p);
        VRK_FREE(table);
        return nullptr;
    }
    return table;
}

void delete_CorrSTable(corrSTable_t *table)
{
    if (!table) return;
    corrSTablePriv *p = priv(table);
    if (p->tableHandle) ctRemTable(table);
    delete_LinkedList(p->tableHandle);
    if (p->pool != MEMPOOL_INVALID) mpDestroy(p->pool);
    if (p->nodeName) VRK_FREE(p->nodeName);
    VRK_FREE(p);
    VRK_FREE(table);
}

void ctTempSetFromNode(corrSTable_t *table, Sess_o *sess, const char *nodeName)
{
    corrSTablePriv *p = priv(table);
    char *copy = VRK_STRDUP(nodeName ? nodeName : "");
    if (!copy) {
        // Without memory for the new name the table keeps its node rather than losing it.
        TRACE(TR_FS, "ctTempSetFromNode: no memory to copy the node name\n");
        return;
    }
    if (p->nodeName) VRK_FREE(p->nodeName);
    p->nodeName = copy;
    p->sess = sess;
}

int fsIsFSTypeSupported(char drive, const char *type)
{
    if (drive != 0 && drive != '/') return 0;
    if (!type) return 1;
    for (const char *foreign : kForeignTypes)
        if (strcmp(type, foreign) == 0) return 0;
    return 1;
}
