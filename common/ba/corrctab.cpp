// The client file-space table: filled from the local file-space list or one operand's file space at a time,
// searched by identifier, name or access path, iterated by the kind of file system. Entries are appended in
// the order they are added; all of them and their texts live in the table's pool, which is released whole.
#include "common/ba/corrctab.h"
#include "common/ba/pathstr.h"
#include "common/filem/filespec.h"
#include "common/fs/fslist.h"
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/ut/linklist.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstring>

namespace {

constexpr int CT_POOL_KB = 1;

bool clusterNode() { return optionObjectP && optionObjectP->optP && optionObjectP->optP->bClusterNode; }

// List search comparisons: 0 equal, 2 the entry sorts before the key, 1 after it.
int byteOrder(int c) { return c == 0 ? 0 : c < 0 ? 2 : 1; }
int SearchOnFsName(const void *data, const void *key)
{
    return byteOrder(strcmp(static_cast<const _CorrCInfo *>(data)->name, static_cast<const char *>(key)));
}
int SearchOnfsAccess(const void *data, const void *key)
{
    return byteOrder(strcmp(static_cast<const _CorrCInfo *>(data)->access, static_cast<const char *>(key)));
}

_CorrCInfo *ctGetNextItem(CorrCTable *table, _CorrCInfo *previous, uint16_t mask);

// A pool copy of text (null for null), setting failed when the copy cannot be had.
char *copyText(int32_t pool, const char *text, bool &failed)
{
    if (!text) return nullptr;
    char *copy = mpStrDup(pool, text);
    if (!copy) failed = true;
    return copy;
}

int AddCorrItem(CorrCTable *table, fileSpec_t *spec, const fsStatInfo &info, _CorrCInfo **corrCID)
{
    corrCTablePriv *p = table->privData;
    auto *e = static_cast<_CorrCInfo *>(mpAlloc(p->pool, sizeof(_CorrCInfo)));
    if (!e) return RC_NO_MEMORY;
    memset(e, 0, sizeof *e);
    e->corrCID = e;
    e->delimiter = info.drive;
    e->fsWord = info.fsWord;
    e->driveLetter = info.fsDriveLetter;
    e->fsCapacity = info.fsCapacity;
    e->fsOccupancy = info.fsOccupancy;
    e->fsGUICapacity = info.fsGUICapacity;
    e->fsBlockSize = info.fsBlockSize;
    e->fsPercntUsed = info.fsPercntUsed;
    e->remote = info.Remote;
    e->removable = info.Removable;
    e->namePresent = info.fsAttrFlag1;
    e->labelPresent = info.fsAttrFlag2;
    e->infoWord1 = info.reserved1;
    e->fsRootInode = info.fsRootInode;
    e->driveType = info.fsMountType;
    e->infoWord2 = info.reserved2;
    e->clusterDisk = 0;

    bool failed = false;
    if (!e->namePresent || !e->labelPresent) {
        char text[NL_MSG_MAX];
        if (e->namePresent) nlsprintf(text, 11308);
        else if (e->status) nlsprintf(text, 11310, e->driveLetter);
        else nlsprintf(text, 11309);
        e->name = copyText(p->pool, text, failed);
    } else {
        e->name = copyText(p->pool, info.fsName, failed);
    }
    e->access = copyText(p->pool, spec->fs ? spec->fs : "", failed);
    e->type = copyText(p->pool, info.fsType, failed);
    e->serverName = copyText(p->pool, spec->serverName ? spec->serverName : "", failed);
    e->targetService = copyText(p->pool, spec->targetService ? spec->targetService : "", failed);
    if (e->labelPresent) e->label = copyText(p->pool, info.fsName, failed);
    if (!failed) {
        e->listItem = p->list->llInsertAtBottom(p->list, e);
        if (!e->listItem) failed = true;
    }
    if (failed) return RC_NO_MEMORY;

    *corrCID = e->corrCID;
    fmSetCorrEntry(spec, e);
    if (e->labelPresent) {
        for (_CorrCInfo *o = ctGetNextItem(table, nullptr, CT_SEL_ALL); o; o = ctGetNextItem(table, o, CT_SEL_ALL)) {
            if (o == e || strStrCmpFS(o->name, e->name) != 0 || strStrCmpFS(o->access, e->access) == 0) continue;
            o->duplicateName = 1;
            e->duplicateName = 1;
        }
    }
    TRACE(TR_FS, "AddCorrItem: '%s' access '%s' type %s\n", e->name, e->access, e->type);
    return RC_OK;
}

int ctRemTable(CorrCTable *table)
{
    corrCTablePriv *p = table->privData;
    if (p->pool != MEMPOOL_INVALID) mpDestroy(p->pool);
    p->pool = MEMPOOL_INVALID;
    if (p->list) p->list->llDeleteAllItems(p->list);
    return RC_OK;
}

int ctGetTable(CorrCTable *table, uint16_t typeMask)
{
    if (table->privData->pool == MEMPOOL_INVALID) return RC_NO_MEMORY;
    FileSpaceList *list = new_FileSpaceList(typeMask);
    fileSpec_t *spec = list ? fmNewFileSpec("", "", "") : nullptr;
    if (!spec) {
        delete_FileSpaceList(list);
        return RC_NO_MEMORY;
    }
    int rc;
    fsStatInfo info;
    while ((rc = list->fsGetNextFileSpace(list, &info, spec)) == RC_OK) {
        _CorrCInfo *id = nullptr;
        if ((rc = AddCorrItem(table, spec, info, &id)) != RC_OK) break;
    }
    fmDeleteFileSpec(spec);
    delete_FileSpaceList(list);
    return rc == RC_MORE_DATA_END ? RC_OK : rc;
}

_CorrCInfo *ctFindItem(CorrCTable *table, _CorrCInfo *corrCID, const char *name, const char *access);

int ctCheckAddFileSpace(CorrCTable *table, fileSpec_t *spec, _CorrCInfo **corrCID)
{
    if (table->privData->pool == MEMPOOL_INVALID) return RC_NO_MEMORY;
    if (_CorrCInfo *e = ctFindItem(table, nullptr, nullptr, spec->fs)) {
        *corrCID = e->corrCID;
        return RC_OK;
    }
    fsStatInfo info;
    memset(&info, 0, sizeof info);
    if (fioStatFS(spec, &info) != RC_OK) {
        TRACE(TR_FS, "ctCheckAddFileSpace: '%s' cannot be examined\n", spec->fs);
        return CT_RC_FS_NOT_EXAMINED;
    }
    return AddCorrItem(table, spec, info, corrCID);
}

uint32_t ctGetNumEntries(CorrCTable *table)
{
    LinkedList_t *l = table->privData->list;
    return l ? l->llGetNumItems(l) : 0;
}

bool selected(const _CorrCInfo *e, uint16_t mask)
{
    if (clusterNode()) return (mask & CT_SEL_LOCAL) && !e->remote && !e->removable && e->clusterDisk;
    return ((mask & CT_SEL_LOCAL) && !e->remote && !e->removable && !e->clusterDisk) ||
           ((mask & CT_SEL_REMOTE) && e->remote) || ((mask & CT_SEL_REMOVABLE) && e->removable);
}

_CorrCInfo *ctGetNextItem(CorrCTable *table, _CorrCInfo *previous, uint16_t mask)
{
    LinkedList_t *l = table->privData->list;
    if (!l) return nullptr;
    for (llNode_t *n = previous ? l->llGetNextItem(l, previous->listItem) : l->head; n; n = l->llGetNextItem(l, n)) {
        auto *e = static_cast<_CorrCInfo *>(l->llGetData(l, n));
        if (selected(e, mask)) return e;
    }
    return nullptr;
}

_CorrCInfo *ctFindItem(CorrCTable *table, _CorrCInfo *corrCID, const char *name, const char *access)
{
    LinkedList_t *l = table->privData->list;
    if (!l) {
        TRACE(TR_FS, "Corr Table Handle is NULL\n");
        return nullptr;
    }
    if (corrCID) return corrCID;
    llNode_t *n = nullptr;
    if (name && *name) n = l->llFindItem(l, name, SearchOnFsName);
    else if (access && *access) n = l->llFindItem(l, access, SearchOnfsAccess);
    else {
        trNlsLogPrintf(__FILE__, __LINE__, TR_FS, 20630);
        return nullptr;
    }
    return n ? static_cast<_CorrCInfo *>(l->llGetData(l, n)) : nullptr;
}

_CorrCInfo *ctGetcorrCID([[maybe_unused]] CorrCTable *table, const _CorrCInfo *entry) { return entry->corrCID; }
char *ctGetFilespaceName([[maybe_unused]] CorrCTable *table, const _CorrCInfo *entry) { return entry->name; }
char *ctGetFilespaceAccess([[maybe_unused]] CorrCTable *table, const _CorrCInfo *entry) { return entry->access; }
char *ctGetFilespaceType([[maybe_unused]] CorrCTable *table, const _CorrCInfo *entry) { return entry->type; }
void ctGetDriveLetter([[maybe_unused]] CorrCTable *table, const _CorrCInfo *entry, char *buffer)
{
    buffer[0] = entry->driveLetter;
    buffer[1] = ':';
    buffer[2] = '\0';
}
uint32_t ctGetAssociatedFsID([[maybe_unused]] CorrCTable *table, const _CorrCInfo *entry)
{
    return entry->associatedFsID;
}
void ctSetAssociatedFsID([[maybe_unused]] CorrCTable *table, _CorrCInfo *entry, uint32_t fsID)
{
    entry->associatedFsID = fsID;
}
uint32_t ctIsClusterDisk([[maybe_unused]] CorrCTable *table, const _CorrCInfo *entry) { return entry->clusterDisk; }

} // namespace

CorrCTable *new_CorrCTable()
{
    auto *table = static_cast<CorrCTable *>(VRK_CALLOC(1, sizeof(CorrCTable)));
    auto *p = table ? static_cast<corrCTablePriv *>(VRK_CALLOC(1, sizeof(corrCTablePriv))) : nullptr;
    int32_t pool = p ? mpCreate(CT_POOL_KB) : MEMPOOL_INVALID;
    LinkedList_t *list = pool != MEMPOOL_INVALID ? new_LinkedList(nullptr) : nullptr;
    if (!list) {
        if (pool != MEMPOOL_INVALID) mpDestroy(pool);
        if (p) VRK_FREE(p);
        if (table) VRK_FREE(table);
        return nullptr;
    }
    p->list = list;
    p->pool = pool;
    table->privData = p;
    table->ctGetTable = ctGetTable;
    table->ctRemTable = ctRemTable;
    table->ctCheckAddFileSpace = ctCheckAddFileSpace;
    table->ctGetNumEntries = ctGetNumEntries;
    table->ctGetNextItem = ctGetNextItem;
    table->ctFindItem = ctFindItem;
    table->ctGetcorrCID = ctGetcorrCID;
    table->ctGetFilespaceName = ctGetFilespaceName;
    table->ctGetFilespaceAccess = ctGetFilespaceAccess;
    table->ctGetFilespaceType = ctGetFilespaceType;
    table->ctGetDriveLetter = ctGetDriveLetter;
    table->ctGetAssociatedFsID = ctGetAssociatedFsID;
    table->ctSetAssociatedFsID = ctSetAssociatedFsID;
    table->ctIsClusterDisk = ctIsClusterDisk;
    return table;
}

void delete_CorrCTable(CorrCTable *table)
{
    if (!table) return;
    corrCTablePriv *p = table->privData;
    if (p) {
        if (p->list) ctRemTable(table);
        delete_LinkedList(p->list);
        if (p->pool != MEMPOOL_INVALID) mpDestroy(p->pool);
        VRK_FREE(p);
    }
    VRK_FREE(table);
}
