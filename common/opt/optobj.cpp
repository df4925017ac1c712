// The options object: creation with its private data and row index, the defaults of every option, the
// client-type, environment and valid-mode accessors, the per-option source flags and the option error record.
#include "common/opt/optobj.h"
#include <cstring>
#include "common/mem/vrkmem.h"
#include "common/opt/optdisp.h"
#include "common/opt/optinex.h"
#include "common/opt/optpriv.h"
#include "common/opt/optserv.h"
#include "common/opt/optspec.h"
#include "common/opt/optsrc.h"
#include "common/opt/optvalid.h"
#include "common/pol/polset.h"
#include "common/ut/strutil.h"
#include "common/ut/anchor.h"
#include "common/ut/vrktypes.h"

// Builds, resets and tears down the options object, and answers questions about its private state.
// Creation runs in a fixed order: shared table, private data with client type and row index,
// operation pointers, values block, then the defaults, which need all the earlier parts in place.
// The private data steers later calls: the client type affects one default, and the early node
// name flag decides whether a reset keeps the machine name. Code that has no object at hand gets
// one through the thread lookup, which falls back to the process-wide pointer. Creating an object
// does not set that pointer, but deleting the object it names clears it.
optionObject *optionObjectP = nullptr;

bool optObjectUsable(const optionObject *object) { return object && object->privP && object->optP; }

// Turns the byte offset stored in a table row into an address inside the given block. The pointer
// is untyped, so the caller must know the field's type from the row. Only the start of the field
// is checked against the block size, not its length.
void *optFieldP(clientOptions *values, const optionTableEntry *row)
{
    if (!values || !row || row->valueField == OPT_NO_FIELD || row->valueField >= sizeof(clientOptions)) return nullptr;
    return reinterpret_cast<char *>(values) + row->valueField;
}

// Fills every operation slot of the record and leaves the values block, shared table and private
// data pointers alone, so it can be repeated on a live object. Without private data it does
// nothing, and the slots keep what they held.
void optResetMethods(optionObject *object)
{
    if (!object || !object->privP) return;
    object->new_optionObject = new_optionObject;
    object->delete_optionObject = delete_optionObject;
    object->optGetClientType = optGetClientType;
    object->optSetClientType = optSetClientType;
    object->optSetClientTypeAny = optSetClientTypeAny;
    object->optGetEnvironmentType = optGetEnvironmentType;
    object->optGetValidMode = optGetValidMode;
    object->optSetValidMode = optSetValidMode;
    object->optGetOptionP = optGetOptionP;
    object->optGetShTabP = optGetShTabP;
    object->reserved = nullptr;
    object->optEnvVarInit = optEnvVarInit;
    object->optNwEnvVarInit = optNwEnvVarInit;
    object->optDisplay = optDisplay;
    object->optDispInclExclList = optDispInclExclList;
    object->optPrintToScreen = optPrintToScreen;
    object->optValidateOptionStr = optValidateOptionStr;
    object->optValidateAnyOptionStr = optValidateAnyOptionStr;
    object->optValidateOption = optValidateOption;
    object->optSetVerifier = optSetVerifier;
    object->optSetOptionDefaults = optSetOptionDefaults;
    object->optOpenUserOptionFile = optOpenUserOptionFile;
    object->optOpenSystemOptionFile = optOpenSystemOptionFile;
    object->optProcessOptions = optProcessOptions;
    object->optAddIncludeExcludeEntry = optAddIncludeExcludeEntry;
    object->optGetLocalFS = optGetLocalFS;
    object->optPrintPrivateData = optPrintPrivateData;
    object->optPrintOptions = optPrintOptions;
    object->optIsOptServerForced = optIsOptServerForced;
    object->optApplyServerOption = optApplyServerOption;
    object->optResetMethods = optResetMethods;
    object->optGetSourceEntry = optGetSourceEntry;
    object->optAddDirExcludeEntry = optAddDirExcludeEntry;
    object->optAddFsExcludeEntry = optAddFsExcludeEntry;
    object->optCheckFsExclude = optCheckFsExclude;
    object->optCheckNodeName = optCheckNodeName;
    object->optCheckUser = optCheckUser;
    object->optFSNotAllLocal = optFSNotAllLocal;
    object->optRefreshLocal = optRefreshLocal;
    object->optTypeFreeOptions = optTypeFreeOptions;
    object->optSetPreparsedClusterNode = optSetPreparsedClusterNode;
    object->optSetPreparsedNodename = optSetPreparsedNodename;
}

// Tolerates a null pointer because creation also calls it when the private block itself could not
// be allocated.
static void freePrivate(optPrivData *priv)
{
    if (!priv) return;
    VRK_FREE(priv->sourceFlags);
    VRK_FREE(priv->rowIndex);
    VRK_FREE(priv);
}

int optPrivateDataInitialize(optionObject *object, int32_t clientType)
{
    if (!object || !object->privP) return RC_INVALID_ARG;
    optPrivData *priv = object->privP;
    // Zeroes without freeing, so the private data must not hold arrays yet. The client type is
    // stored afterwards, since this would wipe it.
    memset(priv, 0, sizeof *priv);
    int rc = optSetClientType(object, clientType);
    if (rc != RC_OK) return rc;
    priv->validMode = VALID_COMBINED;
    priv->source = OPT_SRC_NONE;
    priv->environment = ENV_THIS_PLATFORM;
    priv->tableEntries = optOptTableEntries;
    priv->sourceFlags = static_cast<uint8_t *>(VRK_CALLOC(OPT_ID_LIMIT, 1));
    if (!priv->sourceFlags) return RC_NO_MEMORY;
    priv->rowIndex = static_cast<const optionTableEntry **>(VRK_CALLOC(OPT_ID_LIMIT, sizeof(const optionTableEntry *)));
    // The pointer is nulled after the free because the caller's cleanup goes through freePrivate,
    // which would otherwise free the same array again.
    if (!priv->rowIndex) {
        VRK_FREE(priv->sourceFlags);
        priv->sourceFlags = nullptr;
        return RC_NO_MEMORY;
    }
    const optionTableEntry *row = optionTable;
    // Gives lookup by option id without a table scan. Ids at or above the limit are skipped to
    // stay inside the array, and ids that have no row keep the null from the zeroed allocation.
    for (; row->id != OPT_END; ++row)
        if (row->id < OPT_ID_LIMIT) priv->rowIndex[row->id] = row;
    // The loop stops on the end row without indexing it, so it is entered here and a lookup of
    // OPT_END finds the terminator instead of null.
    priv->rowIndex[OPT_END] = row;
    return RC_OK;
}

// Returns null on any failure, after releasing what was built so far. With values null the block
// is allocated here and belongs to the object; otherwise the caller's block is used, its former
// content is lost, and it must outlive the object.
optionObject *new_optionObject(cliType_t clientType, clientOptions *values)
{
    auto *object = static_cast<optionObject *>(VRK_CALLOC(1, sizeof(optionObject)));
    if (!object) return nullptr;
    object->shTabP = new_optSharedTable();
    if (!object->shTabP) {
        VRK_FREE(object);
        return nullptr;
    }
    object->privP = static_cast<optPrivData *>(VRK_CALLOC(1, sizeof(optPrivData)));
    if (!object->privP || optPrivateDataInitialize(object, clientType) != RC_OK) {
        freePrivate(object->privP);
        delete_optSharedTable(object->shTabP);
        VRK_FREE(object);
        return nullptr;
    }
    optResetMethods(object);
    if (!values) {
        values = static_cast<clientOptions *>(VRK_CALLOC(1, sizeof(clientOptions)));
        if (!values) {
            freePrivate(object->privP);
            delete_optSharedTable(object->shTabP);
            VRK_FREE(object);
            return nullptr;
        }
        // Records ownership: delete_optionObject frees the values block only when this is set.
        object->privP->optionsAllocated = 1;
    } else {
        // The full reset below clears the caller's block; it must not take what is there for our lists.
        memset(values, 0, sizeof *values);
    }
    // Must precede the defaults, because optSetOptionDefaults refuses an object that has no values
    // block. From here on delete_optionObject can do the whole cleanup.
    object->optP = values;
    if (optSetOptionDefaults(object, 1) != RC_OK) {
        delete_optionObject(object);
        return nullptr;
    }
    return object;
}

void delete_optionObject(optionObject *object)
{
    if (!object || !object->privP) return;
    // The lists go first, as their heads live inside the block. A block supplied by the caller is
    // left as it is, lists and texts included.
    if (object->privP->optionsAllocated && object->optP) {
        optFreeOptions(object);
        VRK_FREE(object->optP);
    }
    object->optP = nullptr;
    delete_optSharedTable(object->shTabP);
    freePrivate(object->privP);
    // Keeps the process-wide pointer from dangling; optGetThreadOptionObjectP then returns null
    // when no thread context supplies an object.
    if (optionObjectP == object) optionObjectP = nullptr;
    VRK_FREE(object);
}

// Leaves the block itself and its plain fields in place, and since the freed fields are emptied, a
// second call finds nothing to free. The pmMgmtClass pointers beside the three class names are not
// freed here.
void optFreeOptions(optionObject *object)
{
    if (!object || !object->optP) return;
    clientOptions *o = object->optP;
    optFreeInclExclList(&o->fileInExList);
    optFreeInclExclList(&o->dfsFileInExList);
    optFreeDomainList(&o->fsnameList);
    optFreeDomainList(&o->domainList);
    optFreeDirExclList(&o->dirExList);
    optFreeDirExclList(&o->fsExList);
    optFreeDirExclList(&o->dfsDirExList);
    optFreeDomainList(&o->fileSpaceList);
    optFreeDomainList(&o->automountList);
    // Holds the addresses of the fields rather than their values, so that the loop can null each
    // field after freeing its text.
    char **texts[] = {&o->dfsInclExcl,  &o->groups,           &o->users,      &o->inclExcl,   &o->archMC.mcName,
                      &o->dirMC.mcName, &o->dirArchMC.mcName, &o->FSTypes[0], &o->FSTypes[1], &o->FSTypes[2]};
    for (char **t : texts) {
        if (*t) VRK_FREE(*t);
        *t = nullptr;
    }
    // errorList is not used on this platform; nothing is ever put on it.
    o->errorList = nullptr;
}

// The successor is read before each node is freed, at both the class and the copy group level. The
// list comes in by value, so the caller's own pointer is stale afterwards and must not be used
// again.
void optFreePMMgmtClass(pmMgmtClass *list)
{
    auto freeText = [](char *text) {
        if (text) VRK_FREE(text);
    };
    while (list) {
        pmMgmtClass *next = list->next;
        for (BackupCopyGroup_t *g = list->backupCG; g;) {
            BackupCopyGroup_t *after = g->next;
            freeText(g->name);
            freeText(g->destination);
            VRK_FREE(g);
            g = after;
        }
        for (ArchiveCopyGroup_t *g = list->archiveCG; g;) {
            ArchiveCopyGroup_t *after = g->next;
            freeText(g->name);
            freeText(g->destination);
            VRK_FREE(g);
            g = after;
        }
        freeText(list->name);
        freeText(list->description);
        freeText(list->text3070);
        VRK_FREE(list);
        list = next;
    }
}

// Fields that keep their value across a partial reset.
#define KEEP(field)                                                                                                    \
    {                                                                                                                  \
        offsetof(clientOptions, field), sizeof(clientOptions::field)                                                   \
    }
namespace {
// A byte range inside clientOptions, which lets one loop copy fields of different types. For
// example, language follows four 4-byte integers and holds 1024 characters, so its entry is offset
// 16, size 1024.
struct keptField {
    size_t offset;
    size_t size;
};
// List only fields that hold their data in place. A pointer that optFreeOptions releases would be
// copied back from the saved block after its target was freed. The machine name is absent because
// keeping it depends on a flag.
constexpr keptField partialResetKeeps[] = {
    KEEP(error_log),
    KEEP(vr_dir),
    KEEP(vr_log),
    KEEP(vr_pw),
    KEEP(vr_config),
    KEEP(langAbbrev),
    KEEP(defaultServerName),
    KEEP(backupServerName),
    KEEP(archiveServerName),
    KEEP(migrateServerName),
    KEEP(ipxSocket),
    KEEP(ipxServerAddress),
    KEEP(traceFileName),
    KEEP(schedLogName),
    KEEP(fromNode),
    KEEP(fromOwner),
    KEEP(LargeCommBufSize),
    KEEP(language),
    KEEP(servqueueName),
    KEEP(date_format),
    KEEP(time_format),
    KEEP(number_format),
};
} // namespace
#undef KEEP

// Works only where a local named o points at the values block.
#define SET_TEXT(field, text) utCopyText(o->field, text)

// Only the value 1 means a full reset; any other value is a partial one. Fields not assigned below
// end up zero from the memset, unless they are kept. The private data, including the source flags
// of each option, is not touched.
int optSetOptionDefaults(optionObject *object, uint32_t full)
{
    if (!optObjectUsable(object)) return RC_INVALID_ARG;
    clientOptions *o = object->optP;
    optPrivData *priv = object->privP;

    if (full == 1) {
        // A node name given before the options were read survives even a full reset.
        char machineName[sizeof o->machineName];
        memcpy(machineName, o->machineName, sizeof machineName);
        optFreeOptions(object);
        memset(o, 0, sizeof *o);
        if (priv->preparsedNodename) memcpy(o->machineName, machineName, sizeof machineName);
    } else {
        // Everything but the kept fields goes back to its default; dropped list entries are freed.
        auto *saved = static_cast<clientOptions *>(VRK_MALLOC(sizeof(clientOptions)));
        // Allocated before anything is freed or cleared, so running out of memory leaves the
        // current options intact.
        if (!saved) return RC_NO_MEMORY;
        memcpy(saved, o, sizeof *o);
        optFreeOptions(object);
        memset(o, 0, sizeof *o);
        for (const keptField &k : partialResetKeeps)
            memcpy(reinterpret_cast<char *>(o) + k.offset, reinterpret_cast<char *>(saved) + k.offset, k.size);
        if (priv->preparsedNodename) memcpy(o->machineName, saved->machineName, sizeof o->machineName);
        VRK_FREE(saved);
    }

    // The memset wiped the owner too, so it is set again after either kind of reset.
    o->owner = object;
    o->commMethod = OPT_COMM_TCPIP;
    o->compressal = 1;
    // Both texts are among the kept fields, so setting them on a partial reset would overwrite the
    // values just restored.
    if (full == 1) {
        SET_TEXT(language, "vrcameng.txt");
        SET_TEXT(servqueueName, "\\QUEUES\\ZOMA\\VRKSERV");
    }
    o->msgMode = 4;
    SET_TEXT(pipeName, "\\PIPE\\VRKSERV");
    SET_TEXT(netbiosName, "ZOMA");
    SET_TEXT(serverbiosName, "ZOMASERV1");
    o->netbiosBufSize = 16384;
    o->netbiosTimeout = 60;
    // The only default that depends on the client type, which must therefore be set before the
    // reset. Changing the type later does not alter this value until the next reset.
    o->passwordAccess = priv->clitype == CLIENT_SPACEMGT ? 1 : 0;
    o->replace = 1;
    o->followsym = 2;
    o->archSymLinkAsFile = 1;
    o->subdir = 2;
    o->tcpPortNum = 1500;
    o->shmPortNum = 1510;
    o->tcpWindowSize = 32768;
    // This is 31 * 1024, one KiB below the window size of 32 * 1024 set just above.
    o->tcpBuffSize = 31744;
    o->ipxServerSock0 = 0x85;
    o->ipxServerSock1 = 0x22;
    o->ipxBuffSize = 16384;
    o->maxTxnByteLimit = 2097152;
    o->comfirmFileSize = 2097152;
    o->maxRetries = 4;
    o->doSparseFile = 1;
    o->displayLogo = 1;
    SET_TEXT(vrkcDefaultCommand, "LOOP");
    o->virutalRootUser = 1;
    o->dotDirCheck = 1;
    o->dCPICBufSize = 31744;
    o->scheduledRuns = 10000;
    o->schedLogRetDays = 10000;
    o->errorLogRetDays = 10000;
    o->schedLogDisposition = 'D';
    o->errorLogDisposition = 'D';
    o->editor = 1;
    o->maxCmdRetries = 2;
    o->retryPeriod = 20;
    o->querySchedPeriod = 12;
    o->schedMode = 1;
    o->tcpClientPortNum = 1501;
    o->ScrollLines = 20;
    o->filterFS = 1;
    o->checkThresholds = 5;
    o->reconcileInterval = 24;
    o->maxThresholdProc = 3;
    o->maxReconcileProce = 3;
    o->minRecallDaemons = 3;
    o->maxRecallDaemons = 20;
    o->migFileExpiration = 7;
    // The zero left by the memset would be a valid file descriptor, so -1 is stored to mean none.
    o->mfsDevFd = -1;
    o->mfsDevFd2 = -1;
    o->kernelMessages = 1;
    o->commRestartDuration = 60;
    o->commRestartInterval = 15;
    o->NFStimeout = 10;
    o->stubNotify = -1;
    o->fastQueryBackup = 2;
    o->allowWildcardCh = 2;
    o->e2aObjName = 2;
    o->httpPort = 1581;
    // Sets all sixteen bits, so the four class bits 1, 2, 4 and 8 are all on.
    o->revokeRemoteAccess = 0xFFFF;
    return RC_OK;
}
#undef SET_TEXT

int optGetClientType(optionObject *object, uint32_t *out)
{
    if (!object || !object->privP || !out) return RC_INVALID_ARG;
    *out = object->privP->clitype;
    return RC_OK;
}

// Stores the type twice: as the plain number that optGetClientType reports, and as a bit for mask
// tests. A type without a bit is refused before either is written, so the two stay in step.
int optSetClientType(optionObject *object, int32_t clientType)
{
    if (!object || !object->privP) return RC_INVALID_ARG;
    uint16_t bit = optClientTypeBit(clientType);
    if (!bit) return RC_INVALID_ARG;
    object->privP->clitype = static_cast<uint32_t>(clientType);
    object->privP->clientType = bit;
    return RC_OK;
}

// Widens only the mask. The plain number stays, so optGetClientType still reports the type set
// before; a later optSetClientType narrows the mask again.
int optSetClientTypeAny(optionObject *object)
{
    if (!object || !object->privP) return RC_INVALID_ARG;
    object->privP->clientType = CLIENT_ANY;
    return RC_OK;
}

int optGetEnvironmentType(optionObject *object, uint32_t *out)
{
    if (!object || !object->privP || !out) return RC_INVALID_ARG;
    *out = object->privP->environment;
    return RC_OK;
}

int optGetValidMode(optionObject *object, uint32_t *out)
{
    if (!object || !object->privP || !out) return RC_INVALID_ARG;
    *out = object->privP->validMode;
    return RC_OK;
}

int optSetValidMode(optionObject *object, uint32_t mode)
{
    if (!object || !object->privP) return RC_INVALID_ARG;
    // At least one of the low five bits must be on unless the mode is VALID_ANY. So 0x21 passes
    // because of its lowest bit and is stored whole, with the higher bit included.
    if (mode != VALID_ANY && (mode & 0x1F) == 0) return RC_INVALID_ARG;
    object->privP->validMode = mode;
    return RC_OK;
}

clientOptions *optGetOptionP(optionObject *object) { return object ? object->optP : nullptr; }

// Reports the shared table only once a values block is attached, even though the table is created
// earlier.
optSharedTable *optGetShTabP(optionObject *object) { return object && object->optP ? object->shTabP : nullptr; }

// A host that registers a main anchor keeps its per-thread context in slot 0; the context's fourth word is
// the operation that, called with 1, yields the calling thread's options object.
optionObject *optGetThreadOptionObjectP()
{
    if (GAnchorP) {
        auto *context = static_cast<void **>(anchorGet(GAnchorP, 0));
        // A missing context, an empty fourth word or a null result from the call each fall through
        // to the process-wide object.
        if (context && context[3]) {
            void *(*yield)(int);
            // Copies the bits because standard C++ does not guarantee a cast from an object
            // pointer to a function pointer.
            memcpy(&yield, &context[3], sizeof yield);
            if (auto *object = static_cast<optionObject *>(yield(1))) return object;
        }
    }
    return optionObjectP;
}

clientOptions *optGetThreadOptionP()
{
    optionObject *object = optGetThreadOptionObjectP();
    return object ? object->optP : nullptr;
}

// Makes each later reset, full or partial, carry the machine name over. Nothing here clears the
// flag again, and it does not set the name itself.
void optSetPreparsedNodename(optionObject *object)
{
    if (object && object->privP) object->privP->preparsedNodename = 1;
}

void optSetPreparsedClusterNode(optionObject *) {}

// Returns 1 or 0 rather than an RC code, and on 0 leaves *flags unwritten, so the caller must test
// the result before reading it.
int optGetSourceEntry(optionObject *object, uint16_t id, uint8_t *flags)
{
    if (!object || !object->privP || !object->privP->sourceFlags || !flags || id >= OPT_END) return 0;
    *flags = object->privP->sourceFlags[id];
    return 1;
}

int optIsOptServerForced(optionObject *object, uint16_t id, uint32_t *forced)
{
    // Cleared before the checks, so a caller that ignores the return code reads "not forced" after
    // an error.
    if (forced) *forced = 0;
    if (!optObjectUsable(object) || !forced) return RC_INVALID_ARG;
    // Stops the end marker and anything above it from indexing the flags: id 998 is looked up, 999
    // gives RC_INVALID_OPTION.
    if (id >= OPT_END) return RC_INVALID_OPTION;
    *forced = (object->privP->sourceFlags[id] & OPT_SRC_SERVER_FORCED) ? 1 : 0;
    return RC_OK;
}

// The allocation leaves the bytes undefined, so the reset is what makes the record usable. Returns
// null when memory runs out.
optError *new_optError()
{
    auto *record = static_cast<optError *>(VRK_MALLOC(sizeof(optError)));
    if (record) optErrorReset(record);
    return record;
}

void delete_optError(optError *record) { VRK_FREE(record); }

void optErrorReset(optError *record)
{
    if (!record) return;
    // This clears the operation pointers along with the texts, line number and code, which is why
    // they are all assigned again below.
    memset(record, 0, sizeof *record);
    record->new_optError = new_optError;
    record->delete_optError = delete_optError;
    record->optErrorReset = optErrorReset;
    record->optErrorLog = optErrorLog;
}

// Does nothing, but gives the record's slot a function that can be called.
void optErrorLog(optError *) {}

bool optNodeNameGiven(const optionObject *object) { return object && object->privP && object->privP->nodeNameSet; }

// This flag is separate from the one set by optSetPreparsedNodename: it does not protect the name
// during a reset, and optSetOptionDefaults does not clear it.
void optSetNodeNameGiven(optionObject *object, bool given)
{
    if (object && object->privP) object->privP->nodeNameSet = given ? 1 : 0;
}
