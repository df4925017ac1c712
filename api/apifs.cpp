// File spaces of the programming interface: an application registers its own file spaces, changes their type,
// information, occupancy or capacity, deletes their backup or archive data, and lists file spaces (query type
// 3). The information it stores carries a 12-byte mark and its type the prefix "API:", both taken off again
// when the file spaces are listed; the handle's file-space table is reloaded around the changes.
#include <cstring>
#include "api/apianchor.h"
#include "api/apiqresp.h"
#include "api/apiquery.h"
#include "api/apisess.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/cufs.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/curtrv.h"
#include "common/fs/corrtab.h"
#include "common/opt/optobj.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

// The mark in front of the information this interface stores, and the other clients' mark it recognises.
constexpr unsigned char kInfoMark[] = {'3', '3', '3', '3', '3', '3', '3', 0, 3, 12, 0xFF, 2};
constexpr uint32_t kInfoMarkLen = sizeof kInfoMark;
constexpr uint32_t kMarkTestLen = 7;
constexpr uint32_t kOtherMarkLen = 8;
constexpr char kTypePrefix[] = "API:";
constexpr uint32_t kTypePrefixLen = sizeof kTypePrefix - 1;

constexpr uint16_t kRegisterInfoMax = 480;
constexpr uint16_t kUpdateInfoMax = 500;
// The update actions the interface passes on; the name (0x01) and delimiter (0x80) bits have no field the
// library sends, and a server acting on them would take an absent name or delimiter.
constexpr uint32_t kUpdateActions = 0x02 | 0x04 | 0x08 | 0x10 | 0x20 | 0x40;

// Room for the information a server may hold for a file space: the most this interface stores, with its mark.
constexpr uint16_t kInfoScratch = VRK_FSREPLY_INFO_SIZE + kInfoMarkLen;

int16_t finish(const char *operation, int rc) { return static_cast<int16_t>(apiTraceExit(operation, rc)); }

_CorrServerInfo *lookUp(AnchorInfo *info, const char *fsName)
{
    corrSTable_t *table = info->fsTable;
    return table && fsName && fsName[0] ? table->ctFindItem(table, 0, fsName) : nullptr;
}

// The stored information: the mark, then length bytes of the application's.
uint16_t markedInfo(unsigned char (&out)[kInfoMarkLen + VRK_FSINFO_SIZE], const char *info, uint16_t length)
{
    memcpy(out, kInfoMark, kInfoMarkLen);
    if (length) memcpy(out + kInfoMarkLen, info, length);
    return static_cast<uint16_t>(kInfoMarkLen + length);
}

bool allBytes(const unsigned char *data, uint32_t length, unsigned char value)
{
    for (uint32_t i = 0; i < length; ++i)
        if (data[i] != value) return false;
    return true;
}

// Reads the one file space that FSQry answered for the name just registered -> 0, or the answer's code (the
// rest of the answers drained when they are not over).
int readBackOne(Sess_o *sess)
{
    bool ended = false;
    int rc = apicuGetFSQryResp(sess, apiFSAnswer_t{}, &ended);
    if (rc == RC_OK) {
        rc = apicuGetFSQryResp(sess, apiFSAnswer_t{}, &ended);
        if (rc == RC_MORE_DATA_END) return RC_OK;
        if (rc == RC_OK) rc = RC_PROTOCOL;
    }
    if (!ended) cuFlushServerStream(sess);
    return rc;
}

// The frame of register and update: the handle, the call's event, a signed-on session with its policy set.
int enterSignedOn(vrkHandle handle, int16_t event, Anchor **anchor)
{
    int rc = anEnter(handle, event, anchor);
    return rc == RC_OK ? CheckSession((*anchor)->info->sess, 1) : rc;
}

} // namespace

extern "C" int16_t vrkRegisterFS(vrkHandle handle, fsRegisterRec *fs)
{
    static const char op[] = "vrkRegisterFS";
    int rc = apiTraceEntry("vrkRegisterFS ENTRY: vrkHandle=%d fsName: %.1024s occupancy: %u:%u capacity: %u:%u "
                           "fsInfoLen: %u",
                           static_cast<int>(handle), fs && fs->fsName ? fs->fsName : "", fs ? fs->occupancy.hi : 0,
                           fs ? fs->occupancy.lo : 0, fs ? fs->capacity.hi : 0, fs ? fs->capacity.lo : 0,
                           fs ? fs->fsInfoLen : 0);
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    Anchor *anchor = nullptr;
    rc = enterSignedOn(handle, AN_EV_REGISTERFS, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    AnchorInfo *info = anchor->info;
    Sess_o *sess = info->sess;
    if (!fs) return finish(op, RC_INVALID_ARG);
    if (fs->version != fsRegisterRecVersion) return finish(op, VRK_RC_UNSUPPORTED_VERSION);
    if (!fs->fsName || !fs->fsName[0]) return finish(op, VRK_RC_EMPTY_FSNAME);
    if (fs->fsName[0] != '/') return finish(op, VRK_RC_INVALID_FS);
    if (strnlen(fs->fsName, VRK_FS_SIZE) >= VRK_FS_SIZE) return finish(op, VRK_RC_FS_TOO_LONG);

    rc = GetMyFSTable(info);
    if (rc != RC_OK) return finish(op, rc);
    if (lookUp(info, fs->fsName)) {
        rc = anFinishStateMachine(anchor);
        return finish(op, rc != RC_OK ? rc : static_cast<int>(VRK_RC_FS_REGISTERED));
    }
    if (fs->fsInfoLen > kRegisterInfoMax) return finish(op, VRK_RC_FSINFO_TOO_LONG);
    unsigned char stored[kInfoMarkLen + VRK_FSINFO_SIZE];
    const uint16_t storedLen = markedInfo(stored, fs->fsInfo, fs->fsInfoLen);
    // The type travels with its prefix; a type that a listing could not give back whole is refused.
    char type[VRK_FSTYPE_SIZE];
    const size_t typeLen = fs->fsType ? strnlen(fs->fsType, sizeof type) : 0;
    if (kTypePrefixLen + typeLen >= sizeof type) return finish(op, RC_INVALID_ARG);
    memcpy(type, kTypePrefix, kTypePrefixLen);
    if (typeLen) memcpy(type + kTypePrefixLen, fs->fsType, typeLen);
    type[kTypePrefixLen + typeLen] = '\0';

    rc = cuFSAdd(sess, fs->fsName, type, stored, storedLen, '/', 0, fs->capacity.hi, fs->capacity.lo, fs->occupancy.hi,
                 fs->occupancy.lo);
    if (rc != RC_OK) {
        TRACE(TR_API, "vrkRegisterFS: cuFSAdd rc = %d\n", rc);
        return finish(op, rc);
    }
    rc = cuFSQry(sess, sess->sessGetString(sess, SESS_STR_NODENAME), fs->fsName);
    if (rc == RC_OK) rc = readBackOne(sess);
    if (rc != RC_OK) {
        TRACE(TR_API, "RegisterFS: apicuGetFSQryResp rc = %d\n", rc);
        return finish(op, rc);
    }
    rc = GetMyFSTable(info);
    if (rc != RC_OK) {
        TRACE(TR_API, "vrkRegisterFS: fsGetTable rc = %d\n", rc);
        return finish(op, rc);
    }
    rc = anFinishStateMachine(anchor);
    TRACE(TR_API, "vrkRegisterFS: complete for fsName = %s, rc=%d\n", fs->fsName, rc);
    return finish(op, rc);
}

extern "C" int16_t vrkUpdateFS(vrkHandle handle, const char *fsName, fsUpdateRec *fs, uint32_t fsUpdAct)
{
    static const char op[] = "vrkUpdateFS";
    int rc = apiTraceEntry("vrkUpdateFS ENTRY: vrkHandle=%d fsName: %.1024s fsUpdAct: 0x%x", static_cast<int>(handle),
                           fsName ? fsName : "", static_cast<unsigned>(fsUpdAct));
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    Anchor *anchor = nullptr;
    rc = enterSignedOn(handle, AN_EV_UPDATEFS, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    AnchorInfo *info = anchor->info;
    Sess_o *sess = info->sess;
    if (!fs) return finish(op, RC_INVALID_ARG);
    if (fs->version != fsUpdateRecVersion) return finish(op, VRK_RC_UNSUPPORTED_VERSION);
    if ((fsUpdAct & kUpdateActions) == 0) return finish(op, VRK_RC_INVALID_FSUPDACT);

    rc = GetMyFSTable(info);
    if (rc != RC_OK) return finish(op, rc);
    _CorrServerInfo *entry = lookUp(info, fsName);
    if (!entry) return finish(op, VRK_RC_FS_NOT_REGISTERED);
    const uint32_t fsID = info->fsTable->ctGetfsID(info->fsTable, entry);

    unsigned char stored[kInfoMarkLen + VRK_FSINFO_SIZE];
    uint16_t storedLen = 0;
    if (fsUpdAct & VRK_FSUPD_INFO) {
        if (fs->fsInfoLen > kUpdateInfoMax) return finish(op, VRK_RC_FSINFO_TOO_LONG);
        storedLen = markedInfo(stored, fs->fsInfo, fs->fsInfoLen);
    }
    const uint16_t action = static_cast<uint16_t>(fsUpdAct & kUpdateActions);
    rc = cuFSUpd(sess, fsID, action, nullptr, fs->fsType, storedLen ? stored : nullptr, storedLen, &fs->capacity,
                 &fs->occupancy, nullptr);
    if (rc != RC_OK) {
        TRACE(TR_API, "vrkUpdateFS: cuFSUpd rc = %d\n", rc);
        return finish(op, rc);
    }
    return finish(op, anFinishStateMachine(anchor));
}

extern "C" int16_t vrkDeleteFS(vrkHandle handle, const char *fsName, uint8_t repository)
{
    static const char op[] = "vrkDeleteFS";
    int rc = apiTraceEntry("vrkDeleteFS ENTRY: vrkHandle=%d fsName: %.1024s repository: %u", static_cast<int>(handle),
                           fsName ? fsName : "", static_cast<unsigned>(repository));
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    Anchor *anchor = nullptr;
    rc = anEnter(handle, AN_EV_DELETEFS, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    AnchorInfo *info = anchor->info;
    if (info->optObject->optP->passwordAccess != 1) return finish(op, VRK_RC_NOT_ALLOWED);
    Sess_o *sess = info->sess;
    rc = CheckSession(sess, 1);
    if (rc != RC_OK) return finish(op, rc);
    if (repository != VRK_REPOS_ALL && repository != VRK_REPOS_ARCHIVE && repository != VRK_REPOS_BACKUP)
        return finish(op, VRK_RC_INVALID_REPOSITORY);
    _CorrServerInfo *entry = lookUp(info, fsName);
    const uint32_t fsID = entry ? info->fsTable->ctGetfsID(info->fsTable, entry) : 0;
    if (fsID == 0) return finish(op, VRK_RC_FS_NOT_KNOWN);
    rc = cuFSDel(sess, fsID, repository);
    if (rc != RC_OK) {
        TRACE(TR_API, "vrkDeleteFS: cuFSDel rc = %d\n", rc);
        return finish(op, rc);
    }
    rc = info->fsTable->ctGetTable(info->fsTable);
    if (rc != RC_OK) {
        TRACE(TR_API, "vrkDeleteFS: fsGetTable rc = %d\n", rc);
        return finish(op, rc);
    }
    rc = anFinishStateMachine(anchor);
    TRACE(TR_API, "vrkDeleteFS: complete for fsName = %s\n", fsName);
    return finish(op, rc);
}

int beginQueryFS(AnchorInfo *info, const fsQueryRec *query)
{
    Sess_o *sess = info->sess;
    const char *fromNode = info->optObject->optP->fromNode;
    const char *node = sess->sessGetString(sess, SESS_STR_NODENAME);
    if (fromNode[0]) {
        sess->sessSetString(sess, SESS_STR_ACCESSNODE, fromNode);
        node = fromNode;
    }
    int rc = cuFSQry(sess, node, query->fsName ? query->fsName : "");
    if (rc != RC_OK) TRACE(TR_API, "beginQueryFS: cuFSQry rc = %d\n", rc);
    return rc;
}

int getNextFS(AnchorInfo *info, DataBlk *data, uint32_t *size, bool *ended)
{
    if (!data) return VRK_RC_NULL_DATABLK;
    if (!data->bufferPtr) return VRK_RC_NULL_BUFFER_PTR;
    if (data->bufferLen < sizeof(uint16_t)) return VRK_RC_BUFFER_TOO_SMALL;
    uint16_t version;
    memcpy(&version, data->bufferPtr, sizeof version);
    if (version != 1 && version != 2) return VRK_RC_UNSUPPORTED_VERSION;
    const uint32_t recordSize = version == 2 ? API_FSREPLY_V2 : API_FSREPLY_V1;
    if (data->bufferLen < recordSize) return VRK_RC_BUFFER_TOO_SMALL;

    fsReplyRec rec;
    memset(&rec, 0, sizeof rec);
    memcpy(&rec, data->bufferPtr, recordSize);
    char type[VRK_FSTYPE_SIZE] = {};
    unsigned char stored[kInfoScratch];
    uint16_t storedLen = sizeof stored;
    apiFSAnswer_t out{rec.fsName,
                      nullptr,
                      type,
                      stored,
                      &storedLen,
                      &rec.occupancy,
                      &rec.capacity,
                      version == 2 ? &rec.backStartDate : nullptr,
                      version == 2 ? &rec.backCompleteDate : nullptr};
    int rc = apicuGetFSQryResp(info->sess, out, ended);
    if (rc != RC_OK) {
        TRACE(TR_API, "getNextFS: apicuGetFSQryResp rc = %d\n", rc);
        return rc;
    }
    // This interface's own mark, another client's 8-byte mark, or information without a mark.
    const unsigned char *infoFrom = stored;
    uint32_t infoLen = storedLen;
    const char *typeText = version == 2 ? type : nullptr;
    if (infoLen >= kInfoMarkLen && allBytes(stored, kMarkTestLen, '3')) {
        infoFrom += kInfoMarkLen;
        infoLen -= kInfoMarkLen;
        if (version == 1) typeText = strncmp(type, kTypePrefix, kTypePrefixLen) == 0 ? type + kTypePrefixLen : type;
    } else if (infoLen >= kOtherMarkLen && allBytes(stored, kMarkTestLen, 0)) {
        infoFrom += kOtherMarkLen;
        infoLen -= kOtherMarkLen;
        if (version == 1) typeText = type;
    }
    if (infoLen > sizeof rec.fsInfo) return RC_PROTOCOL;
    if (typeText) {
        size_t n = strnlen(typeText, sizeof rec.fsType - 1);
        memcpy(rec.fsType, typeText, n);
        rec.fsType[n] = '\0';
    }
    memcpy(rec.fsInfo, infoFrom, infoLen);
    rec.fsInfoLen = static_cast<uint16_t>(infoLen);
    memcpy(data->bufferPtr, &rec, recordSize);
    *size = recordSize;
    TRACE(TR_API, "getNextFS: fsName = %s\n", rec.fsName);
    return RC_OK;
}
