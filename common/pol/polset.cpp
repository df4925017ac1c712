// The policy-set object: creation on an options values block, the item stream of the server's answer parsed
// into the set's own pool, the look-ups by class name and id, and the resolution of the classes that the
// options name; the set of the own node and one set of another node are held side by side.
#include "common/pol/polset.h"
#include <cstdlib>
#include <cstring>
#include "common/cu/codepage.h"
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"
#include "common/ut/byteorder.h"
#include "common/ut/dates.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

// A policy object outside a session cannot ask a server; the session gives its own object psqSendQuery.
int noSessionQuery(PolicyObject *, Sess_o *, char *) { return RC_INVALID_ARG; }

// The reserved name that psqGetMC answers with the default class, and the name given to that
// class's copy in ProcessMC. The spelling must stay the same for both uses.
const char kDefaultName[] = "DEFAULT";
const char kUnknownName[] = "<Unknown>";
const char kGraceName[] = "<Grace Period>";

// One parse of an answer into the set of hdr.
struct Parse {
    // Where the parse stores what it reads: text and records are allocated from this header's
    // pool, so they live exactly as long as the set.
    PolicySetHdr_t *hdr;
    uint8_t codePage;
};

// Reads the header of the item at data; the item must lie within the remaining bytes.
// -> 0, or 136 for an item shorter than its header or running past the end.
int GetItemFields(const unsigned char *data, uint32_t remaining, uint16_t *type, uint16_t *length,
                  const unsigned char **itemData)
{
    if (remaining < PS_ITEM_HEADER) return RC_PROTOCOL;
    uint16_t len = static_cast<uint16_t>(GetTwo(data));
    // Refusing a length below the header size keeps walkItems going: with length 0 its position
    // would never advance, and its subtraction of the header size would wrap around. An item that
    // claims 8 bytes when 4 are left is refused as well.
    if (len < PS_ITEM_HEADER || len > remaining) {
        TRACE(TR_POLICY, "policy set item of length %u does not fit the %u bytes left\n", len, remaining);
        return RC_PROTOCOL;
    }
    *length = len;
    *type = static_cast<uint16_t>(GetTwo(data + 2));
    *itemData = data + PS_ITEM_HEADER;
    return RC_OK;
}

// Calls visit(type, data, dataLength) for every item of the area until one answers non-zero.
template <typename Visit> int walkItems(const unsigned char *area, uint32_t areaLength, Visit visit)
{
    uint32_t pos = 0;
    // An empty area is valid and calls nothing. Items must fill the area exactly: bytes left over
    // after the last one are read as another item and refused if they do not form one.
    while (pos < areaLength) {
        uint16_t type = 0, length = 0;
        const unsigned char *data = nullptr;
        int rc = GetItemFields(area + pos, areaLength - pos, &type, &length, &data);
        // The visitor gets the data without the header. For a class or copy group item this data
        // is itself an area of items, which the visitor walks with a nested call.
        if (rc == RC_OK) rc = visit(type, data, static_cast<uint32_t>(length - PS_ITEM_HEADER));
        if (rc != RC_OK) return rc;
        pos += length;
    }
    return RC_OK;
}

void *poolZero(int pool, size_t size)
{
    void *p = mpAlloc(pool, static_cast<int32_t>(size));
    // The zero fill matters beyond tidiness: a null name means that no name item came, and a null
    // copy group pointer is what the duplicate checks of ProcessBCG and ProcessACG test.
    if (p) memset(p, 0, size);
    return p;
}

void noMemory() { trNlsLogPrintf(__FILE__, __LINE__, TR_POLICY, 20307); }

// Copies a text item into the pool, ends it and converts it to the client's code page.
int CpyStrItem(const Parse &ps, char **target, const unsigned char *data, uint32_t length)
{
    // One extra byte for the terminator, as the item's text arrives without one. An item without
    // data becomes an empty string, not a null pointer. If the same item comes twice, the later
    // text replaces the pointer and the earlier copy stays in the pool until the set is destroyed.
    auto *text = static_cast<char *>(mpAlloc(ps.hdr->pool, static_cast<int32_t>(length + 1)));
    if (!text) {
        noMemory();
        return RC_NO_MEMORY;
    }
    memcpy(text, data, length);
    text[length] = '\0';
    Cvt2ClientCS(ps.codePage, reinterpret_cast<unsigned char *>(text), length);
    *target = text;
    return RC_OK;
}

// Numbers are read from the item's first bytes; an item too short to hold its number is refused.
int readU32(const unsigned char *data, uint32_t length, uint32_t *out)
{
    // A longer item is accepted and its extra bytes are ignored. A failed read leaves the target
    // untouched, as with the two readers below.
    if (length < 4) return RC_PROTOCOL;
    *out = GetFour(data);
    return RC_OK;
}

int readU16(const unsigned char *data, uint32_t length, uint16_t *out)
{
    if (length < 2) return RC_PROTOCOL;
    *out = static_cast<uint16_t>(GetTwo(data));
    return RC_OK;
}

int readU8(const unsigned char *data, uint32_t length, uint8_t *out)
{
    if (length < 1) return RC_PROTOCOL;
    *out = data[0];
    return RC_OK;
}

int ProcessBCG(const Parse &ps, pmMgmtClass *mc, const unsigned char *area, uint32_t areaLength)
{
    // A class holds at most one backup copy group, so a second such item ends the whole parse with
    // its own code.
    if (mc->backupCG) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_POLICY, 20308);
        return RC_PS_DUP_BACKUP_CG;
    }
    auto *cg = static_cast<BackupCopyGroup_t *>(poolZero(ps.hdr->pool, sizeof(BackupCopyGroup_t)));
    if (!cg) {
        noMemory();
        return RC_NO_MEMORY;
    }
    // Attached before its items are read, so a failure below leaves a partly filled group. That is
    // harmless because the error travels up to psqInstallPolicySet, which destroys the set.
    mc->backupCG = cg;
    return walkItems(area, areaLength, [&](uint16_t type, const unsigned char *d, uint32_t n) {
        switch (type) {
        case CG_ITEM_NAME: return CpyStrItem(ps, &cg->name, d, n);
        case CG_ITEM_ID: return readU32(d, n, &cg->id);
        case CG_ITEM_VALUE_4030: return readU16(d, n, &cg->value4030);
        case CG_ITEM_VALUE_4040: return readU16(d, n, &cg->value4040);
        case CG_ITEM_VALUE_4050: return readU16(d, n, &cg->value4050);
        case CG_ITEM_VALUE_4060: return readU16(d, n, &cg->value4060);
        case CG_ITEM_VALUE_4070: return readU16(d, n, &cg->value4070);
        case CG_ITEM_SERIALIZATION: return readU8(d, n, &cg->serialization);
        case CG_ITEM_MODE: return readU8(d, n, &cg->mode);
        case CG_ITEM_DESTINATION: return CpyStrItem(ps, &cg->destination, d, n);
        // Items of unknown type are skipped without an error, so an answer may carry types that
        // this code does not handle. The other item switches do the same.
        default: return static_cast<int>(RC_OK);
        }
    });
}

int ProcessACG(const Parse &ps, pmMgmtClass *mc, const unsigned char *area, uint32_t areaLength)
{
    // Works like ProcessBCG, with its own duplicate code and a smaller set of items.
    if (mc->archiveCG) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_POLICY, 20309);
        return RC_PS_DUP_ARCHIVE_CG;
    }
    auto *cg = static_cast<ArchiveCopyGroup_t *>(poolZero(ps.hdr->pool, sizeof(ArchiveCopyGroup_t)));
    if (!cg) {
        noMemory();
        return RC_NO_MEMORY;
    }
    mc->archiveCG = cg;
    return walkItems(area, areaLength, [&](uint16_t type, const unsigned char *d, uint32_t n) {
        switch (type) {
        case CG_ITEM_NAME: return CpyStrItem(ps, &cg->name, d, n);
        case CG_ITEM_ID: return readU32(d, n, &cg->id);
        case CG_ITEM_VALUE_4030: return readU16(d, n, &cg->value4030);
        case CG_ITEM_VALUE_4080: return readU16(d, n, &cg->value4080);
        case CG_ITEM_SERIALIZATION: return readU8(d, n, &cg->serialization);
        case CG_ITEM_MODE: return readU8(d, n, &cg->mode);
        case CG_ITEM_DESTINATION: return CpyStrItem(ps, &cg->destination, d, n);
        default: return static_cast<int>(RC_OK);
        }
    });
}

int ProcessMC(const Parse &ps, const unsigned char *area, uint32_t areaLength)
{
    PolicySetHdr_t *hdr = ps.hdr;
    auto *mc = static_cast<pmMgmtClass *>(poolZero(hdr->pool, sizeof(pmMgmtClass)));
    if (!mc) {
        noMemory();
        return RC_NO_MEMORY;
    }
    // Inserting at the head leaves the list in reverse order of arrival: classes A, B, C are
    // listed as C, B, A. When two classes share a name, psqGetMC therefore finds the one received
    // last.
    mc->next = hdr->mcList;
    hdr->mcList = mc;
    int rc = walkItems(area, areaLength, [&](uint16_t type, const unsigned char *d, uint32_t n) {
        int r = RC_OK;
        switch (type) {
        case MC_ITEM_NAME:
            r = CpyStrItem(ps, &mc->name, d, n);
            // Measured after the conversion to the client's code page, so the maximum fits the
            // names as they are held here.
            if (r == RC_OK && strlen(mc->name) > hdr->longestMCName)
                hdr->longestMCName = static_cast<uint16_t>(strlen(mc->name));
            return r;
        case MC_ITEM_ID: return readU32(d, n, &mc->id);
        case MC_ITEM_DESCRIPTION: return CpyStrItem(ps, &mc->description, d, n);
        case MC_ITEM_TECHNIQUE: return readU8(d, n, &mc->technique);
        case MC_ITEM_VALUE_3050: return readU16(d, n, &mc->value3050);
        case MC_ITEM_FLAG_3060: {
            uint8_t b = 0;
            r = readU8(d, n, &b);
            // The value 1 sets the flag; other values count as not set.
            mc->flag3060 = b == 1 ? 1 : 0;
            return r;
        }
        case MC_ITEM_TEXT_3070: return CpyStrItem(ps, &mc->text3070, d, n);
        case MC_ITEM_BACKUP_CG:
            r = ProcessBCG(ps, mc, d, n);
            hdr->anyBackupCG = 1;
            return r;
        case MC_ITEM_ARCHIVE_CG:
            r = ProcessACG(ps, mc, d, n);
            hdr->anyArchiveCG = 1;
            return r;
        default: return r;
        }
    });
    // The name comparison below has to wait for the end of the walk, since the name and the copy
    // groups may come in any order within the class item.
    if (rc != RC_OK) return rc;
    // The default class is known by the name received before it; a later class of that name replaces it.
    if (mc->name && hdr->defaultMCName && strcmp(mc->name, hdr->defaultMCName) == 0) {
        // The default class is a copy beside the list, so the original stays listed under its real
        // name. The copy shares the original's copy groups and texts; those must not be freed or
        // changed for one of the two alone.
        auto *copy = static_cast<pmMgmtClass *>(mpAlloc(hdr->pool, sizeof(pmMgmtClass)));
        char *name = copy ? mpStrDup(hdr->pool, kDefaultName) : nullptr;
        // One test covers both allocations, because name stays null when the copy could not be
        // allocated.
        if (!name) {
            noMemory();
            return RC_NO_MEMORY;
        }
        *copy = *mc;
        copy->id = hdr->defaultMCId;
        copy->name = name;
        // The copy is not a member of the list. If it kept the original's link, a walk starting
        // from it would run into the listed classes.
        copy->next = nullptr;
        hdr->defaultMC = copy;
    }
    return RC_OK;
}

int parseAnswer(const Parse &ps, const unsigned char *data, uint32_t length)
{
    PolicySetHdr_t *hdr = ps.hdr;
    return walkItems(data, length, [&](uint16_t type, const unsigned char *d, uint32_t n) {
        switch (type) {
        case PS_ITEM_DOMAIN: return CpyStrItem(ps, &hdr->domainName, d, n);
        case PS_ITEM_POLICYSET: return CpyStrItem(ps, &hdr->policySetName, d, n);
        case PS_ITEM_DEFAULT_NAME: return CpyStrItem(ps, &hdr->defaultMCName, d, n);
        case PS_ITEM_ACTIVATED:
            // The date is taken over byte for byte into nfDate, so the item must hold at least
            // that many bytes; further bytes are ignored.
            if (n < sizeof(nfDate)) return static_cast<int>(RC_PROTOCOL);
            memcpy(&hdr->activated, d, sizeof(nfDate));
            return static_cast<int>(RC_OK);
        case PS_ITEM_DEFAULT_ID: return readU32(d, n, &hdr->defaultMCId);
        case PS_ITEM_GRACE_ID: return readU32(d, n, &hdr->graceMCId);
        case PS_ITEM_VALUE_2070: return readU16(d, n, &hdr->value2070);
        case PS_ITEM_VALUE_2080: return readU16(d, n, &hdr->value2080);
        case PS_ITEM_CLASS: {
            int r = ProcessMC(ps, d, n);
            // Counts class items, including those without a name. psqGetMCList sizes its array by
            // this number, so it must not fall below the number of listed classes that have names.
            ++hdr->mcCount;
            return r;
        }
        default: return static_cast<int>(RC_OK);
        }
    });
}

// Makes a placeholder class outside the class list, so psqGetMC and psqGetMCList do not show it.
// Returns null if either allocation fails; what was allocated stays with the pool.
pmMgmtClass *newNamedClass(PolicySetHdr_t *hdr, uint32_t id, const char *name)
{
    auto *mc = static_cast<pmMgmtClass *>(poolZero(hdr->pool, sizeof(pmMgmtClass)));
    if (!mc) return nullptr;
    mc->id = id;
    mc->name = mpStrDup(hdr->pool, name);
    return mc->name ? mc : nullptr;
}

void destroySet(PolicySetHdr_t **slot)
{
    // The header lies in the pool it names, so destroying the pool frees the header together with
    // its classes and texts. The slot is cleared because its pointer is dead after that. An empty
    // slot is accepted.
    if (*slot) mpDestroy((*slot)->pool);
    *slot = nullptr;
}

PolicySetHdr_t *chooseSet(PolicyObject *pol, uint32_t other)
{
    if (!pol || !pol->privP) return nullptr;
    // A look-up for the other node falls back to the own set when no other set is held. The result
    // is null until a set has been installed.
    if (other && pol->privP->otherPS) return pol->privP->otherPS;
    return pol->privP->ownPS;
}

// The option classes point into the own set; they are dropped before that set is replaced, so that nothing
// keeps a class of a destroyed set when the new one cannot be installed.
void forgetOptionClasses(polPrivate_t *priv)
{
    // The private data holds pointers to the list heads, which are null when the object has no
    // options block.
    for (OptInclExcl **head : {priv->inclExcl, priv->dfsInclExcl})
        if (head)
            for (OptInclExcl *e = *head; e; e = e->nextP) e->mcP = nullptr;
    for (optMcInfo *pair : {priv->archMC, priv->dirMC, priv->dirArchMC})
        if (pair) pair->mcP = nullptr;
}

// A null and an empty name both count as not given.
bool nameSet(const char *name) { return name && *name; }

void traceChoice(const pmMgmtClass *mc)
{
    if (!Trace[TR_POLICY] && !Trace[TR_CONFIG]) return;
    if (mc) trNlsPrintf(__FILE__, __LINE__, 20303, mc->name ? mc->name : "");
    else trNlsPrintf(__FILE__, __LINE__, 20302);
}

// The class for directories that archive operations store.
pmMgmtClass *chooseArchiveDirClass(const PolicySetHdr_t *hdr, uint32_t archDirDefault)
{
    pmMgmtClass *best = nullptr;
    if (archDirDefault) {
        // With this setting the default class wins outright if it can take archives. Otherwise the
        // smallest 4080 value wins: of classes with 30 and 365, the one with 30 is taken.
        if (hdr->defaultMC && hdr->defaultMC->archiveCG) return hdr->defaultMC;
        for (pmMgmtClass *mc = hdr->mcList; mc; mc = mc->next)
            if (mc->archiveCG && (!best || mc->archiveCG->value4080 < best->archiveCG->value4080)) best = mc;
        return best;
    }
    // Without the setting the largest 4080 value wins: of 30 and 365, the one with 365 is taken.
    // The default class is the starting candidate and the comparison is strict, so it keeps its
    // place against a listed class of equal value.
    if (hdr->defaultMC && hdr->defaultMC->archiveCG) best = hdr->defaultMC;
    for (pmMgmtClass *mc = hdr->mcList; mc; mc = mc->next)
        if (mc->archiveCG && (!best || mc->archiveCG->value4080 > best->archiveCG->value4080)) best = mc;
    return best;
}

// The class for directories when DIRMC names none: the largest 4070 value among the classes with a backup copy
// group, a class of absolute mode only when no other qualifies.
pmMgmtClass *chooseDirClass(const PolicySetHdr_t *hdr)
{
    // Two candidates are kept so that a class of absolute mode cannot push out another one. With a
    // class of another mode at 30 and an absolute one at 90, the result is the class with 30, in
    // whichever order they are listed.
    pmMgmtClass *best = nullptr, *fallback = nullptr;
    for (pmMgmtClass *mc = hdr->mcList; mc; mc = mc->next) {
        if (!mc->backupCG) continue;
        if (best && mc->backupCG->value4070 <= best->backupCG->value4070) continue;
        if (mc->backupCG->mode == CG_MODE_ABSOLUTE) fallback = mc;
        else best = mc;
    }
    return best ? best : fallback;
}

int resolveOptionClasses(PolicyObject *pol, const PolicySetHdr_t *hdr, uint32_t archDirDefault)
{
    // The look-ups below go through pol, not through hdr, so hdr must already be installed as the
    // own set when this runs.
    polPrivate_t *priv = pol->privP;
    int rc = RC_OK;

    optMcInfo *arch = priv->archMC;
    if (arch && nameSet(arch->mcName)) {
        // Upper-cases the option's own text in place, because psqGetMC compares names exactly.
        nls.StrUpper(arch->mcName);
        arch->mcP = psqGetMC(pol, arch->mcName, 0);
        // The error is kept and not returned at once, so the directory classes and INCLUDE
        // statements are still resolved. The caller gets it at the end, unless the DIRMC check
        // below returns its own code first.
        if (!arch->mcP) rc = RC_PS_ARCHMC_UNKNOWN;
    }

    optMcInfo *archDir = priv->dirArchMC;
    if (archDir && !nameSet(archDir->mcName)) {
        // A named ARCHMC also serves archived directories. If that name is unknown, the directory
        // class becomes null as well, and pbDirBind then marks directories as excluded.
        if (arch && nameSet(arch->mcName)) archDir->mcP = arch->mcP;
        else archDir->mcP = chooseArchiveDirClass(hdr, archDirDefault);
        traceChoice(archDir->mcP);
    }

    optMcInfo *dir = priv->dirMC;
    if (dir && !nameSet(dir->mcName)) {
        dir->mcP = chooseDirClass(hdr);
        traceChoice(dir->mcP);
    } else if (dir) {
        nls.StrUpper(dir->mcName);
        pmMgmtClass *mc = psqGetMC(pol, dir->mcName, 0);
        // A class named by DIRMC must have a backup copy group, since pbDirBind takes the
        // directory's copy group id from it. The two return codes tell an unknown class from one
        // without that group.
        if (!mc || !mc->backupCG) {
            trNlsLogPrintf(__FILE__, __LINE__, TR_CONFIG, 20305, dir->mcName);
            return mc ? RC_PS_DIRMC_NO_BACKUP_CG : RC_PS_DIRMC_UNKNOWN;
        }
        dir->mcP = mc;
    }

    for (OptInclExcl **head : {priv->inclExcl, priv->dfsInclExcl}) {
        if (!head) continue;
        for (OptInclExcl *e = *head; e; e = e->nextP) {
            // EXCLUDE statements bind no class and keep their null pointer.
            if (e->mode != IE_INCLUDE) continue;
            // An INCLUDE without a class name gets the default class here, because psqGetMC treats
            // a null or empty name that way.
            e->mcP = psqGetMC(pol, e->mcName, 0);
            // An unknown class name is logged with the statement's line number but does not fail
            // the installation; the statement then binds the default class.
            if (!e->mcP) {
                trNlsLogPrintf(__FILE__, __LINE__, TR_POLICY, 20306, e->mcName ? e->mcName : "",
                               static_cast<int>(e->lineNumber));
                e->mcP = hdr->defaultMC;
            }
        }
    }
    return rc;
}

const char *textOr(const char *text, const char *none) { return text ? text : none; }

const char *techniqueText(uint8_t technique)
{
    switch (technique) {
    case 1: return "Auto";
    case 2: return "Selective";
    case 3: return "None";
    default: return "Not supported - old server";
    }
}

const char *serializationText(uint8_t serialization)
{
    switch (serialization) {
    case CG_SER_STATIC: return "Static";
    case CG_SER_SHARED_STATIC: return "Shared Static";
    case CG_SER_SHARED_DYNAMIC: return "Shared Dynamic";
    default: return "Dynamic";
    }
}

const char *modeText(uint8_t mode) { return mode == CG_MODE_MODIFIED ? "Modified" : "Absolute"; }

int MCCmp(const void *a, const void *b)
{
    // qsort passes pointers to the array's elements, which are themselves char pointers, hence the
    // extra dereference. The order follows the collation of the current locale.
    return strcoll(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}

} // namespace

void polPtrsInit(PolicyObject *pol)
{
    if (!pol) return;
    // Starts with the function that refuses queries. A session must put its own function in after
    // this call, which would otherwise overwrite it.
    pol->psqSendQuery = noSessionQuery;
    pol->psqEnableQuery = psqEnableQuery;
    pol->psqDisableQuery = psqDisableQuery;
    pol->psqGetMC = psqGetMC;
    pol->psqGetMC_N = psqGetMC_N;
    pol->psqGetMCName = psqGetMCName;
    pol->psqGetPolHdr = psqGetPolHdr;
    pol->psqGetMCList = psqGetMCList;
    pol->psqSetOverRideMC = psqSetOverRideMC;
    pol->psqGetOverRideMC = psqGetOverRideMC;
    pol->psqSetOptInclExcl = psqSetOptInclExcl;
    pol->psqGetOptInclExcl = psqGetOptInclExcl;
    pol->psqSetOptDirExcl = psqSetOptDirExcl;
    pol->psqGetOptDirExcl = psqGetOptDirExcl;
    pol->psqPolicyObjectUpdate = psqPolicyObjectUpdate;
}

PolicyObject *new_PolicyObject(clientOptions *values)
{
    auto *pol = static_cast<PolicyObject *>(VRK_CALLOC(1, sizeof(PolicyObject)));
    if (!pol) return nullptr;
    // The zeroed block means that no set is held yet: class look-ups return null until
    // psqInstallPolicySet has succeeded.
    pol->privP = static_cast<polPrivate_t *>(VRK_CALLOC(1, sizeof(polPrivate_t)));
    if (!pol->privP) {
        VRK_FREE(pol);
        return nullptr;
    }
    polPtrsInit(pol);
    pol->privP->queryEnabled = 1;
    // The object keeps pointers into values and copies nothing, so the block must outlive the
    // object or be replaced by another psqPolicyObjectUpdate.
    psqPolicyObjectUpdate(pol, values);
    return pol;
}

void delete_PolicyObject(PolicyObject *pol)
{
    if (!pol) return;
    if (pol->privP) {
        // The sets go first, because their slots lie in the private block freed next. The option
        // lists and pairs are not freed; they belong to the options block.
        destroySet(&pol->privP->ownPS);
        destroySet(&pol->privP->otherPS);
        VRK_FREE(pol->privP);
    }
    VRK_FREE(pol);
}

int psqPolicyObjectUpdate(PolicyObject *pol, clientOptions *values)
{
    if (!pol || !pol->privP) return RC_INVALID_ARG;
    polPrivate_t *priv = pol->privP;
    // Stores the address of the list head, not the head itself, so statements added to the list
    // later are seen without another update. With null values the pointers are cleared and the
    // option look-ups return null. The policy sets are not touched, and classes for the new
    // options are resolved at the next installation for the own node.
    priv->inclExcl = values ? &values->fileInExList : nullptr;
    priv->dirExcl = values ? &values->dirExList : nullptr;
    priv->fsExcl = values ? &values->fsExList : nullptr;
    priv->dfsInclExcl = values ? &values->dfsFileInExList : nullptr;
    priv->dfsDirExcl = values ? &values->dfsDirExList : nullptr;
    priv->archMC = values ? &values->archMC : nullptr;
    priv->dirMC = values ? &values->dirMC : nullptr;
    priv->dirArchMC = values ? &values->dirArchMC : nullptr;
    return RC_OK;
}

void psqEnableQuery(PolicyObject *pol)
{
    if (pol && pol->privP) pol->privP->queryEnabled = 1;
}

void psqDisableQuery(PolicyObject *pol)
{
    if (pol && pol->privP) pol->privP->queryEnabled = 0;
}

pmMgmtClass *psqGetMC(PolicyObject *pol, const char *name, uint32_t other)
{
    PolicySetHdr_t *hdr = chooseSet(pol, other);
    if (!hdr) return nullptr;
    // The reserved name is tested before the list, so a received class that is itself called
    // DEFAULT cannot be reached by name. Comparison is case-sensitive. The returned class belongs
    // to the set and is gone once that set is replaced.
    if (!nameSet(name) || strcmp(name, kDefaultName) == 0) return hdr->defaultMC;
    for (pmMgmtClass *mc = hdr->mcList; mc; mc = mc->next)
        if (mc->name && strcmp(mc->name, name) == 0) return mc;
    return nullptr;
}

pmMgmtClass *psqGetMC_N(PolicyObject *pol, uint32_t id, uint32_t other)
{
    PolicySetHdr_t *hdr = chooseSet(pol, other);
    if (!hdr) return nullptr;
    // The default id is tested before the list, which also holds the original class. If the
    // default id is 5, id 5 returns the copy named DEFAULT and not the listed class with its real
    // name.
    if (hdr->defaultMC && id == hdr->defaultMCId) return hdr->defaultMC;
    if (hdr->graceMC && id == hdr->graceMCId) return hdr->graceMC;
    for (pmMgmtClass *mc = hdr->mcList; mc; mc = mc->next)
        if (mc->id == id) return mc;
    // An id that no class has yields the placeholder named <Unknown>, so callers get a class to
    // show instead of null.
    return hdr->unknownMC;
}

char *psqGetMCName(PolicyObject *pol, uint32_t id, uint32_t other)
{
    PolicySetHdr_t *hdr = chooseSet(pol, other);
    if (!hdr) return nullptr;
    // Tested ahead of psqGetMC_N, which looks at the default id first. If both ids are equal, this
    // function answers with the grace period name, while psqGetMC_N returns the default class.
    if (hdr->graceMC && id == hdr->graceMCId) return hdr->graceMC->name;
    pmMgmtClass *mc = psqGetMC_N(pol, id, other);
    return mc ? mc->name : nullptr;
}

PolicySetHdr_t *psqGetPolHdr(PolicyObject *pol, uint32_t other) { return chooseSet(pol, other); }

char **psqGetMCList(PolicyObject *pol, uint32_t other)
{
    PolicySetHdr_t *hdr = chooseSet(pol, other);
    if (!hdr) return nullptr;
    // One more entry than there are classes, for the null that ends the list. The caller owns the
    // array, but the names in it lie in the set's pool and must not be freed or used after the set
    // is replaced.
    auto **names = static_cast<char **>(VRK_MALLOC(static_cast<int32_t>((hdr->mcCount + 1u) * sizeof(char *))));
    if (!names) return nullptr;
    size_t n = 0;
    // A class item without a name item has no name to list.
    for (pmMgmtClass *mc = hdr->mcList; mc && n < hdr->mcCount; mc = mc->next)
        if (mc->name) names[n++] = mc->name;
    qsort(names, n, sizeof(char *), MCCmp);
    names[n] = nullptr;
    return names;
}

void psqSetOverRideMC(PolicyObject *pol, uint8_t kind, optMcInfo *pair)
{
    if (!pol || !pol->privP) return;
    switch (kind) {
    // Only the pointer is kept, so the pair must live as long as it is set here. An unknown kind
    // changes nothing.
    case PSQ_ARCHMC: pol->privP->archMC = pair; break;
    case PSQ_DIRMC: pol->privP->dirMC = pair; break;
    case PSQ_DIRARCHMC: pol->privP->dirArchMC = pair; break;
    default: break;
    }
}

optMcInfo *psqGetOverRideMC(PolicyObject *pol, uint8_t kind)
{
    if (!pol || !pol->privP) return nullptr;
    switch (kind) {
    case PSQ_ARCHMC: return pol->privP->archMC;
    case PSQ_DIRMC: return pol->privP->dirMC;
    case PSQ_DIRARCHMC: return pol->privP->dirArchMC;
    default: return nullptr;
    }
}

void psqSetOptInclExcl(PolicyObject *pol, uint8_t kind, OptInclExcl **head)
{
    if (!pol || !pol->privP) return;
    if (kind == PSQ_INCLEXCL) pol->privP->inclExcl = head;
    if (kind == PSQ_DFS_INCLEXCL) pol->privP->dfsInclExcl = head;
}

OptInclExcl *psqGetOptInclExcl(PolicyObject *pol, uint8_t kind)
{
    if (!pol || !pol->privP) return nullptr;
    // A missing list and an empty one both return null, so callers can walk the result without
    // telling them apart.
    OptInclExcl **head = kind == PSQ_INCLEXCL       ? pol->privP->inclExcl
                         : kind == PSQ_DFS_INCLEXCL ? pol->privP->dfsInclExcl
                                                    : nullptr;
    return head ? *head : nullptr;
}

void psqSetOptDirExcl(PolicyObject *pol, uint8_t kind, OptDirExcl **head)
{
    if (!pol || !pol->privP) return;
    if (kind == PSQ_DIREXCL) pol->privP->dirExcl = head;
    if (kind == PSQ_FSEXCL) pol->privP->fsExcl = head;
    if (kind == PSQ_DFS_DIREXCL) pol->privP->dfsDirExcl = head;
}

OptDirExcl *psqGetOptDirExcl(PolicyObject *pol, uint8_t kind)
{
    if (!pol || !pol->privP) return nullptr;
    OptDirExcl **head = kind == PSQ_DIREXCL       ? pol->privP->dirExcl
                        : kind == PSQ_FSEXCL      ? pol->privP->fsExcl
                        : kind == PSQ_DFS_DIREXCL ? pol->privP->dfsDirExcl
                                                  : nullptr;
    return head ? *head : nullptr;
}

int psqInstallPolicySet(PolicyObject *pol, const psqSource_t *source, const char *node)
{
    if (!pol || !pol->privP || !source || !source->fetch) return RC_INVALID_ARG;
    polPrivate_t *priv = pol->privP;
    // With queries disabled this is a success that changes nothing: sets already held stay in use
    // and nothing is fetched.
    if (!priv->queryEnabled) return RC_OK;

    const char *ownNode = source->values ? source->values->machineName : "";
    // A missing or empty node means the own node, as does the machine name from the options.
    // Without an options block the own name is empty, so a given node name counts as another node.
    bool own = !nameSet(node) || strcmp(node, ownNode) == 0;
    // When the own node is asked for by name, the other node's set is dropped. Look-ups for the
    // other node then fall back to the own set through chooseSet instead of finding the previous
    // node's classes.
    if (own && nameSet(node)) destroySet(&priv->otherPS);
    const char *queryNode = own ? ownNode : node;
    PolicySetHdr_t **slot = own ? &priv->ownPS : &priv->otherPS;
    // Must come before destroySet, while the classes these pointers refer to still exist. Another
    // node's set needs no such step, as the options point into the own set.
    if (own) forgetOptionClasses(priv);
    destroySet(slot);

    int pool = mpCreate(1);
    if (pool == MEMPOOL_INVALID) {
        noMemory();
        return RC_NO_MEMORY;
    }
    auto *hdr = static_cast<PolicySetHdr_t *>(poolZero(pool, sizeof(PolicySetHdr_t)));
    if (!hdr) {
        // There is no header yet that would lead destroySet to the pool, so it is destroyed
        // directly.
        mpDestroy(pool);
        return RC_NO_MEMORY;
    }
    // Recorded before the header goes into the slot, because destroySet finds the pool through it.
    hdr->pool = pool;
    *slot = hdr;

    const unsigned char *data = nullptr;
    uint16_t length = 0;
    int rc = source->fetch(source->arg, queryNode, &data, &length);
    if (rc != RC_OK) return rc;
    // Without data the length is ignored. The answer then counts as empty, no default class is
    // found, and the call ends with RC_PS_NO_DEFAULT.
    if (!data) length = 0;

    Parse ps{hdr, source->serverCodePage};
    rc = parseAnswer(ps, data, length);
    if (rc == RC_OK) {
        hdr->unknownMC = newNamedClass(hdr, 0, kUnknownName);
        // Made after the parse, because the grace id item may come anywhere in the answer. The
        // second class is tried only if the first succeeded, so the one test below catches a
        // failure of either.
        hdr->graceMC = hdr->unknownMC ? newNamedClass(hdr, hdr->graceMCId, kGraceName) : nullptr;
        if (!hdr->graceMC) {
            noMemory();
            rc = RC_NO_MEMORY;
        }
    }
    // A set without a default class is not kept, since the look-ups and the bindings rely on
    // having one to fall back on.
    if (rc != RC_OK || !hdr->defaultMC) {
        destroySet(slot);
        return rc != RC_OK ? rc : RC_PS_NO_DEFAULT;
    }
    // The default class id item may follow the class items.
    hdr->defaultMC->id = hdr->defaultMCId;

    if (Trace[TR_POLICY]) {
        trNlsPrintf(__FILE__, __LINE__, 20301, queryNode);
        DumpPS(hdr);
    }
    // Options apply to the own node, so a set fetched for another node leaves the classes of the
    // options alone.
    if (!own) return RC_OK;
    return resolveOptionClasses(pol, hdr, source->archDirDefault);
}

void DumpPS(const PolicySetHdr_t *hdr)
{
    if (!Trace[TR_POLICY] || !hdr) return;
    // Both start as empty strings, so the message has valid text to print even if nothing is
    // written into them.
    char date[32] = "", time[32] = "";
    dateFmt(&hdr->activated, date, time);
    // Text items may be missing from the answer, which leaves null pointers; textOr replaces them
    // because the message needs real strings.
    trNlsPrintf(__FILE__, __LINE__, 20310, textOr(hdr->domainName, ""), textOr(hdr->policySetName, ""), date, time,
                textOr(hdr->defaultMCName, ""), hdr->defaultMCId, hdr->graceMCId, unsigned{hdr->value2070},
                unsigned{hdr->value2080}, unsigned{hdr->mcCount}, unsigned{hdr->longestMCName},
                hdr->anyBackupCG ? "True" : "False", hdr->anyArchiveCG ? "True" : "False");
    // Walks the class list, so the default copy and the two placeholders are not printed as
    // classes. The default shows up through its name and id in the line above.
    for (const pmMgmtClass *mc = hdr->mcList; mc; mc = mc->next) {
        trNlsPrintf(__FILE__, __LINE__, 20311, textOr(mc->name, ""), mc->id, textOr(mc->description, ""),
                    techniqueText(mc->technique), unsigned{mc->value3050}, mc->flag3060 ? "Yes" : "No",
                    textOr(mc->text3070, "<NULL>"));
        if (const BackupCopyGroup_t *b = mc->backupCG)
            trNlsPrintf(__FILE__, __LINE__, 20312, textOr(b->name, ""), b->id, unsigned{b->value4030},
                        unsigned{b->value4040}, unsigned{b->value4050}, unsigned{b->value4060}, unsigned{b->value4070},
                        serializationText(b->serialization), modeText(b->mode), textOr(b->destination, ""));
        if (const ArchiveCopyGroup_t *a = mc->archiveCG)
            trNlsPrintf(__FILE__, __LINE__, 20313, textOr(a->name, ""), a->id, unsigned{a->value4030},
                        unsigned{a->value4080}, serializationText(a->serialization), modeText(a->mode),
                        textOr(a->destination, ""));
    }
}
