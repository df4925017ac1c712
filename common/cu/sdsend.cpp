// Object data sender: one transaction item at a time, its insert or update verb with the attribute block, the
// object's data stream in Data or ExtendedData verbs (plain, or LZW-compressed with a fall-back to plain when
// compression only makes it larger), symbolic-link targets and mount-point texts, Confirm verbs whenever the
// transaction confirm timer pops, and the re-read of the object's attributes that reports a change.
#include "common/cu/sdsend.h"
#include "common/com/sessobj.h"
#include "common/com/verb.h"
#include "common/cu/confirm.h"
#include "common/cu/cuarch.h"
#include "common/cu/cuback.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cutxn.h"
#include "common/filem/filespec.h"
#include "common/fio/fiolocal.h"
#include "common/fio/fiostrm.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optobj.h"
#include "common/pol/polset.h"
#include "common/unx/psos.h"
#include "common/unx/pssec.h"
#include "common/ut/instr.h"
#include "common/ut/lzw.h"
#include "common/ut/timers.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint16_t kClassLink = ATTR_CLASS_SYMLINK;
constexpr uint16_t kClassMountPoint = 0x28;
// Name spaces of the distributed file systems whose mount points travel as links.
constexpr uint32_t kNameSpaceAfs = 4, kNameSpaceDfs = 7;
constexpr uint32_t kLinkVerbMax = SD_DATA_VERB_SIZE; // a link target or mount-point text travels in one verb

inline bool oneOf(uint32_t kind, std::initializer_list<uint32_t> kinds)
{
    for (uint32_t k : kinds)
        if (k == kind) return true;
    return false;
}

// Kinds whose owner is the session's owner and whose serialization comes from the archive copy group.
inline bool archiveLike(uint32_t kind)
{
    return oneOf(kind, {TXN_ARCH_FILE, TXN_SM_ARCH, TXN_ARCH_FILE_DEL, TXN_SM_ARCH_ALT, TXN_ARCH_DIR, TXN_ARCH_LINK,
                        TXN_ARCH_LINK_DEL});
}
inline bool backupLike(uint32_t kind)
{
    return oneOf(kind, {TXN_BACK_FILE, TXN_BACK_DIR, TXN_BACK_LINK, TXN_BACK_REBIND, TXN_BACK_UPDATE, TXN_BACK_FILE_ALT,
                        TXN_BACK_MOUNTPOINT});
}

inline uint16_t attrClass(const Attrib &a) { return a.kind & ATTR_CLASS_MASK; }
inline bool isZero(vrUint64_t v) { return v.hi == 0 && v.lo == 0; }
inline bool greater64(vrUint64_t a, vrUint64_t b) { return a.hi != b.hi ? a.hi > b.hi : a.lo > b.lo; }

inline void instrDetail(int state)
{
    if (Trace[TR_INSTR_CLIENT_DETAIL]) trPrintInstrDetail(state);
}

// Instrumentation points of the phases of a send.
enum : int {
    kInstrCallbackIn = 5,
    kInstrCallbackOut = 6,
    kInstrReadIn = 9,
    kInstrReadOut = 10,
    kInstrCompressIn = 11,
    kInstrCompressOut = 12,
    kInstrSendIn = 13,
    kInstrSendOut = 14,
    kInstrConfirmIn = 15,
    kInstrConfirmOut = 16,
};

// Everything the data loops of one object share.
struct SendCtx {
    Sess_o *sess;
    TxnBlock *item;
    baCallback_t callback;
    void *cbData;
    vrConfirmSettings_t *confirm;
    uint32_t compressAlways;
    bool extended;     // ExtendedData verbs
    uint32_t verbSize; // data bytes per verb
    uint32_t headerLen;
};

int report(const SendCtx &c, uint32_t kind, uint32_t bytes, double elapsed, uint8_t mode)
{
    if (c.callback == nullptr) return RC_CONTINUE;
    sdStats_t stats{kind, 0, pkMake64(bytes), elapsed, mode};
    instrDetail(kInstrCallbackIn);
    // The statistics record travels in the item's place; the engine tells it apart by the code.
    int answer = c.callback(BA_CB_STATS, reinterpret_cast<TxnBlock *>(&stats), c.cbData);
    instrDetail(kInstrCallbackOut);
    return answer;
}

// Frames the data bytes already in the verb buffer behind the header and sends them. *elapsed: the send's time.
int sendData(const SendCtx &c, uint32_t dataLen, double *elapsed)
{
    unsigned char *verb = c.sess->sessGetBufferP(c.sess);
    if (c.extended) vbSetExtHeader(verb, VB_ExtendedData, VB_EXT_HDR_LEN + dataLen);
    else vbSetHeader(verb, VB_Data, VB_HDR_LEN + dataLen);
    struct timeval before, after;
    GetTod(&before);
    instrDetail(kInstrSendIn);
    int rc = c.sess->sessSendVerb(c.sess, verb);
    instrDetail(kInstrSendOut);
    GetTod(&after);
    *elapsed = SubTod(&after, &before);
    return rc;
}

// Sends a Confirm when the transaction timer has popped and restarts the timer -> 0 or the Confirm's code.
int paceConfirms(const SendCtx &c, const char *who, bool compressed)
{
    if (!vrHasTxnConfirmTimerPopped(c.confirm)) return RC_OK;
    if (Trace[TR_CONFIRM]) trPrintf(__FILE__, __LINE__, "%s: Txn Confirm Timer Pop.\n", who);
    vrIncrNumberOfConfirmsDone(c.confirm);
    instrDetail(kInstrConfirmIn);
    int rc = cuConfirm(c.sess);
    instrDetail(kInstrConfirmOut);
    if (Trace[TR_CONFIRM]) trPrintf(__FILE__, __LINE__, "%s: cuConfirm: rc=%d.\n", who, rc);
    if (rc != RC_OK) {
        if (compressed) trNlsLogPrintf(__FILE__, __LINE__, TR_CONFIRM, 21712);
        else if (Trace[TR_CONFIRM] || Trace[TR_TXN]) trNlsPrintf(__FILE__, __LINE__, 21718);
        return rc;
    }
    if (Trace[TR_CONFIRM]) trPrintf(__FILE__, __LINE__, "%s: Restarting txn confirm timer.\n", who);
    vrStartTxnConfirmTimer(c.confirm);
    return RC_OK;
}

// Data bytes per verb: plain verbs carry 32,764; extended verbs 64 KiB, or what the SENDVERBSIZE test flag asks
// (in KiB, at least one). Never more than the session's verb buffer holds behind the header.
uint32_t dataVerbSize(Sess_o *sess, bool extended)
{
    uint32_t size = SD_DATA_VERB_SIZE;
    if (extended) {
        size = SD_EXT_DATA_VERB_SIZE;
        const trTestEntry_t &flag = trTestVec[TEST_SENDVERBSIZE];
        uint64_t asked = static_cast<uint64_t>(flag.value) * 1024;
        if (flag.set && asked > 0 && asked < SD_EXT_DATA_VERB_LIMIT) size = static_cast<uint32_t>(asked);
    }
    uint32_t header = extended ? VB_EXT_HDR_LEN : VB_HDR_LEN;
    uint32_t room = sessGetBufferSize(sess);
    if (room > header && size > room - header) size = room - header;
    return size;
}

// The plain loop: pieces of the data stream read straight into the verb buffer behind the header; the very
// first data byte is the indicator 0. *sent: the data bytes sent.
int UncompressedFileSend(const SendCtx &c, fioHandle_t *h, vrUint64_t *sent)
{
    static const char who[] = "UncompressedFileSend()";
    unsigned char *data = c.sess->sessGetBufferP(c.sess) + c.headerLen;
    *sent = pkMake64(0);
    bool first = true;
    for (;;) {
        uint32_t skip = first ? 1 : 0;
        uint32_t got = 0;
        instrDetail(kInstrReadIn);
        int rc = fioRead(h, data + skip, c.verbSize - skip, &got);
        instrDetail(kInstrReadOut);
        if (rc == RC_MORE_DATA_END || (rc == RC_OK && got == 0)) return RC_OK;
        if (rc != RC_OK) return rc;
        if (first) data[0] = 0;
        uint32_t len = got + skip;
        first = false;
        double elapsed = 0;
        rc = sendData(c, len, &elapsed);
        if (rc != RC_OK) return rc;
        *sent = Incr64(*sent, len);
        int answer = report(c, SD_STATS_SENT, len, elapsed, SD_MODE_PLAIN);
        if (answer != RC_CONTINUE) return answer;
        rc = paceConfirms(c, who, false);
        if (rc != RC_OK) return rc;
    }
}

struct CompressionDeleter {
    void operator()(cmCompression_t *cm) const { cmDeleteCompression(cm); }
};
struct HeapDeleter {
    void operator()(uint8_t *p) const { VRK_FREE(p); }
};

// The compressed loop: the stream is read in pieces into a buffer of its own and the compressor fills the
// verb buffer behind the header; the first verb starts with the item's compression byte. *sent and *read:
// data bytes sent and stream bytes read; *verbs: data verbs sent (155 with none sent can be retried plain).
int CompressedFileSend(const SendCtx &c, fioHandle_t *h, vrUint64_t *sent, vrUint64_t *read, uint32_t *verbs)
{
    static const char who[] = "CompressedFileSend()";
    *sent = pkMake64(0);
    *read = pkMake64(0);
    *verbs = 0;

    std::unique_ptr<cmCompression_t, CompressionDeleter> cm(cmNewCompression());
    if (!cm) return RC_COMPRESS_START;
    int rc = cm->init(cm.get(), CM_LZW_MAX_CMP_BITS);
    if (rc != RC_OK) {
        if (Trace[TR_TXN] || Trace[TR_COMPRESS]) trNlsPrintf(__FILE__, __LINE__, 21710);
        return rc == RC_NO_MEMORY ? RC_COMPRESS_START : rc;
    }
    const uint32_t pieceSize = c.extended ? SD_EXT_CMP_READ_SIZE : SD_CMP_READ_SIZE;
    std::unique_ptr<uint8_t, HeapDeleter> piece(static_cast<uint8_t *>(VRK_MALLOC(pieceSize)));
    if (!piece) return RC_COMPRESS_START;

    uint32_t got = 0;
    instrDetail(kInstrReadIn);
    rc = fioRead(h, piece.get(), pieceSize, &got);
    instrDetail(kInstrReadOut);
    if (rc != RC_OK && rc != RC_MORE_DATA_END) {
        if (Trace[TR_TXN] || Trace[TR_COMPRESS]) trNlsPrintf(__FILE__, __LINE__, 21711);
        return rc;
    }
    bool inputEnded = rc == RC_MORE_DATA_END || got == 0;
    *read = Incr64(*read, got);
    int answer = report(c, SD_STATS_READ, got, 0, SD_MODE_READ_FOR_COMPRESSION);
    if (answer != RC_CONTINUE) return answer;

    unsigned char *data = c.sess->sessGetBufferP(c.sess) + c.headerLen;
    const uint8_t *in = inputEnded ? nullptr : piece.get();
    uint32_t inLen = inputEnded ? 0 : got;
    for (;;) {
        bool firstVerb = *verbs == 0;
        uint32_t skip = firstVerb ? 1 : 0;
        uint32_t produced = 0;
        int status = 0;
        instrDetail(kInstrCompressIn);
        rc = cm->compress(cm.get(), in, inLen, data + skip, c.verbSize - skip, &produced, &status);
        instrDetail(kInstrCompressOut);
        if (rc == RC_MORE_DATA_END || status == CM_STREAM_DONE) return RC_OK;
        if (rc != RC_OK) return rc;

        if (status == CM_INPUT_USED) {
            if (inputEnded) continue; // the call without input flushes what the compressor holds
            instrDetail(kInstrReadIn);
            rc = fioRead(h, piece.get(), pieceSize, &got);
            instrDetail(kInstrReadOut);
            if (rc == RC_MORE_DATA_END || (rc == RC_OK && got == 0)) {
                inputEnded = true;
                in = nullptr;
                inLen = 0;
                continue;
            }
            if (rc != RC_OK) {
                if (Trace[TR_TXN] || Trace[TR_COMPRESS]) trNlsPrintf(__FILE__, __LINE__, 21713);
                return rc;
            }
            *read = Incr64(*read, got);
            in = piece.get();
            inLen = got;
            answer = report(c, SD_STATS_READ, got, 0, SD_MODE_READ_FOR_COMPRESSION);
            if (answer != RC_CONTINUE) return answer;
            rc = paceConfirms(c, who, true);
            if (rc != RC_OK) return rc;
            continue;
        }
        if (status != CM_OUTPUT_READY) return RC_PROTOCOL;

        // A verb's worth of compressed data; the input in hand stays where it is for the next call.
        if (firstVerb && !c.compressAlways && greater64(pkMake64(produced), *read)) {
            if (Trace[TR_TXN] || Trace[TR_COMPRESS]) trNlsPrintf(__FILE__, __LINE__, 21714);
            return RC_COMPRESS_GREW;
        }
        if (firstVerb) data[0] = c.item->compress;
        uint32_t len = produced + skip;
        vrUint64_t total = Incr64(*sent, len);
        if (!c.compressAlways && greater64(total, *read)) {
            if (Trace[TR_TXN] || Trace[TR_COMPRESS]) trNlsPrintf(__FILE__, __LINE__, 21715);
            return RC_COMPRESS_GREW;
        }
        double elapsed = 0;
        rc = sendData(c, len, &elapsed);
        if (rc != RC_OK) return rc;
        *sent = total;
        ++*verbs;
        answer = report(c, SD_STATS_SENT, len, elapsed, SD_MODE_COMPRESSED);
        if (answer != RC_CONTINUE) return answer;
    }
}

// Serialization of the copy group bound to the record: the backup group for backup kinds, the archive group
// for archive kinds; 0 without a bound class or group.
uint8_t copySerialization(uint32_t kind, const Attrib *attr)
{
    const pmMgmtClass *mc = attr->mcP;
    if (mc == nullptr) return 0;
    if (backupLike(kind)) return mc->backupCG ? mc->backupCG->serialization : 0;
    if (archiveLike(kind)) return mc->archiveCG ? mc->archiveCG->serialization : 0;
    return 0;
}

// Opens, sends and closes the object's data stream, then reads the object's attributes again. attr is the
// record that was sent; after 153 the item holds the fresh record.
int SendFileData(Sess_o *sess, fileSpec_t *spec, const Attrib *attr, TxnBlock *item, int recheck, baCallback_t callback,
                 void *cbData, vrConfirmSettings_t *confirm, uint32_t compressAlways)
{
    const uint32_t kind = item->kind;
    uint8_t serialization = copySerialization(kind, attr);
    int16_t mode = kind == TXN_MIGR_FILE            ? FIO_READ_SPACEMGMT
                   : serialization == CG_SER_STATIC ? FIO_READ_LOCKED
                                                    : FIO_READ;
    fioHandle_t *h = nullptr;
    int rc = fioOpen(spec, attr, mode, 0, &h);
    if (rc != RC_OK) {
        if (Trace[TR_TXN]) trNlsPrintf(__FILE__, __LINE__, 21705);
        return rc;
    }

    SendCtx c{};
    c.sess = sess;
    c.item = item;
    c.callback = callback;
    c.cbData = cbData;
    c.confirm = confirm;
    c.compressAlways = compressAlways;
    c.extended = sess->sessGetBool(sess, SESS_BOOL_LARGEBUFFERS) != 0;
    c.verbSize = dataVerbSize(sess, c.extended);
    c.headerLen = c.extended ? VB_EXT_HDR_LEN : VB_HDR_LEN;
    if (Trace[TR_TXN])
        trPrintf(__FILE__, __LINE__, "SendFileData(): DataVerbSize is %d Byte, %d KByte.\n",
                 static_cast<int>(c.verbSize), static_cast<int>(c.verbSize / 1024));

    vrUint64_t sent = pkMake64(0), read = pkMake64(0);
    if (item->compress == 0) {
        rc = UncompressedFileSend(c, h, &sent);
        read = sent;
    } else {
        uint32_t verbs = 0;
        rc = CompressedFileSend(c, h, &sent, &read, &verbs);
        if (rc == RC_COMPRESS_GREW && verbs == 0) {
            rc = fioGotoStart(h);
            if (rc == RC_OK) {
                rc = UncompressedFileSend(c, h, &sent);
                read = sent;
            }
        }
    }
    item->bytesSent = sent;
    item->bytesRead = read;
    int closeRc = fioClose(h);
    if (rc != RC_OK) return rc;
    if (closeRc != RC_OK) return closeRc;

    const vrSystemInfo_t *info = &gosSystemInfo;
    if (kind == TXN_MIGR_FILE && info->initialized && (info->dfsWord || info->dfsSwitch)) return RC_OK;

    Attrib fresh;
    rc = fioGetAttrib(spec, &fresh, recheck);
    if (rc != RC_OK) return rc == RC_NOT_FOUND ? RC_OBJ_DISAPPEARED : rc;
    sdAttrState_t binding;
    SaveAttrState(&binding, attr);
    RestoreAttrState(&fresh, &binding);
    if (Trace[TR_TXN]) {
        char readText[24], sentText[24];
        int saved = 100 - static_cast<int>(Percent64(sent, read));
        trNlsPrintf(__FILE__, __LINE__, 21707, fmGetFullName(spec), I64toCh(read, readText, 10),
                    I64toCh(sent, sentText, 10), saved);
    }
    if (Trace[TR_FIOATTRIBS]) trNlsPrintf(__FILE__, __LINE__, 21708);
    if (fioCmpAttribs(attr, &fresh) != ATTRIBS_EQUAL && attrClass(*attr) != kClassMountPoint &&
        attrClass(fresh) != kClassMountPoint) {
        item->attrib = fresh;
        return RC_OBJ_CHANGED;
    }
    return RC_OK;
}

// Alternate names: the name the server knows the object by, swapped in for the verbs only.
bool hasAltName(const fileSpec_t *spec)
{
    return (spec->altFileName && *spec->altFileName) || (spec->altPathName && *spec->altPathName);
}

int sendRename(Sess_o *sess, fileSpec_t *spec, uint8_t objType, bool alt)
{
    if (alt && fmSwapAltName(spec) != RC_OK) return RC_NO_MEMORY;
    const char *newHl = spec->newPathName ? spec->newPathName : spec->hl;
    const char *newLl = spec->newFileName ? spec->newFileName : spec->ll;
    int rc = cuBackRename(sess, spec->fsID, objType, spec->hl, spec->ll, newHl, newLl);
    if (alt && fmSwapAltName(spec) != RC_OK && rc == RC_OK) rc = RC_NO_MEMORY;
    return rc;
}

// Size estimate of a data object: the stream's expected size plus one, rounded up to whole KiB.
vrUint64_t sizeEstimate(const Attrib *attr, uint32_t allowance)
{
    vrUint64_t est = fioApproxSize(attr);
    if (!isZero(est)) {
        est = Incr64(est, 1);
        uint32_t rest = est.lo % 1024;
        if (rest) est = Incr64(est, 1024 - rest);
        if (allowance == 1) est = Incr64(est, SD_ALLOWANCE_FILE);
    }
    if (trTestVec[TEST_NODATA].set) est = pkMake64(0);
    return est;
}

bool archiveInsert(Sess_o *sess, uint32_t kind)
{
    if (oneOf(kind, {TXN_ARCH_FILE, TXN_ARCH_FILE_DEL, TXN_ARCH_DIR, TXN_ARCH_LINK_DEL})) return true;
    // Space-management objects are archived only when they go to another server than the migration server.
    if (!oneOf(kind, {TXN_SM_ARCH, TXN_SM_ARCH_ALT})) return false;
    const clientOptions *opts = sess->sessGetOptions(sess);
    return opts && nls.StrCmp(opts->migrateServerName, opts->serverName) != 0;
}

} // namespace

int SendSymData(Sess_o *sess, const char *fileSpace, const char *path, const char *name, baCallback_t callback,
                void *cbData, vrUint64_t *bytesSent)
{
    *bytesSent = pkMake64(0);
    std::string full = std::string(fileSpace ? fileSpace : "") + (path ? path : "") + (name ? name : "");
    unsigned char *verb = sess->sessGetBufferP(sess);
    unsigned char *data = verb + VB_HDR_LEN;
    // One byte more than a verb carries tells a target that would not fit from one that just fits.
    ssize_t n = readlink(full.c_str(), reinterpret_cast<char *>(data), kLinkVerbMax + 1);
    if (n < 0 || static_cast<uint32_t>(n) > kLinkVerbMax) {
        int e = n < 0 ? errno : ENAMETOOLONG;
        if (Trace[TR_TXN] || Trace[TR_GENERAL]) trNlsPrintf(__FILE__, __LINE__, 21719, e);
        return RC_OBJ_DISAPPEARED;
    }
    SendCtx c{};
    c.sess = sess;
    c.callback = callback;
    c.cbData = cbData;
    c.headerLen = VB_HDR_LEN;
    double elapsed = 0;
    int rc = sendData(c, static_cast<uint32_t>(n), &elapsed);
    if (rc != RC_OK) return rc;
    uint32_t len = static_cast<uint32_t>(n) + VB_HDR_LEN;
    *bytesSent = pkMake64(len);
    int answer = report(c, SD_STATS_SENT, len, elapsed, SD_MODE_PLAIN);
    return answer == RC_CONTINUE ? RC_OK : answer;
}

int SendMntData(Sess_o *sess, const char *fileSpace, const char *path, const char *name, baCallback_t callback,
                void *cbData, vrUint64_t *bytesSent, uint32_t nameSpace)
{
    *bytesSent = pkMake64(0);
    if (nameSpace != kNameSpaceAfs && nameSpace != kNameSpaceDfs) return RC_OK;
    std::string full = std::string(fileSpace ? fileSpace : "") + (path ? path : "") + (name ? name : "");
    size_t cut = full.rfind('/');
    std::string directory = cut == std::string::npos ? std::string() : full.substr(0, cut);
    std::string leaf = cut == std::string::npos ? full : full.substr(cut + 1);
    unsigned char *verb = sess->sessGetBufferP(sess);
    char *text = reinterpret_cast<char *>(verb + VB_HDR_LEN);
    uint32_t length = 0;
    int rc = nameSpace == kNameSpaceAfs ? getAfsMountPoint(directory.c_str(), leaf.c_str(), text, &length)
                                        : getDfsMountPoint(directory.c_str(), leaf.c_str(), text, &length);
    if (length == 0) return RC_OK;
    if (rc != RC_OK) return rc;
    if (length > kLinkVerbMax) return RC_INVALID_ARG;
    SendCtx c{};
    c.sess = sess;
    c.callback = callback;
    c.cbData = cbData;
    c.headerLen = VB_HDR_LEN;
    double elapsed = 0;
    rc = sendData(c, length, &elapsed);
    if (rc != RC_OK) return rc;
    uint32_t len = length + VB_HDR_LEN;
    *bytesSent = pkMake64(len);
    int answer = report(c, SD_STATS_SENT, len, elapsed, SD_MODE_PLAIN);
    return answer == RC_CONTINUE ? RC_OK : answer;
}

int sdSendObj(Sess_o *sess, TxnBlock *item, baCallback_t callback, void *cbData, vrConfirmSettings_t *confirm,
              uint32_t compressAlways, idObject_t *ownerLookup)
{
    fileSpec_t *spec = item->fileSpec;
    const uint32_t kind = item->kind;
    item->bytesSent = pkMake64(0);
    item->bytesRead = pkMake64(0);

    // 1. Working copy; a directory's attributes are read afresh.
    Attrib work = item->attrib;
    sdAttrState_t binding;
    SaveAttrState(&binding, &item->attrib);
    int rc;
    if (kind == TXN_BACK_DIR) {
        rc = fioGetAttrib(spec, &work, 0);
        if (rc != RC_OK) return rc;
        RestoreAttrState(&work, &binding);
    }

    // 2. Re-check flag; where it is set the item's own record is refreshed and is what gets sent.
    int recheck = 0;
    if (kind != TXN_ARCH_LINK && kind != TXN_ARCH_LINK_DEL)
        recheck = (attrClass(work) == kClassLink && kind == TXN_BACK_DIR) ||
                  oneOf(kind, {TXN_ARCH_FILE, TXN_ARCH_DIR, TXN_ARCH_FILE_DEL});
    if (recheck && kind != TXN_SM_ITEM) {
        Attrib fresh;
        rc = fioGetAttrib(spec, &fresh, recheck);
        if (rc != RC_OK) {
            if (Trace[TR_TXN] || Trace[TR_GENERAL]) trNlsPrintf(__FILE__, __LINE__, 21700);
            return rc;
        }
        RestoreAttrState(&fresh, &binding);
        item->attrib = fresh;
        work = fresh;
    }

    // 3. Owner name.
    char owner[ID_NAME_SIZE] = "";
    const bool sessionOwner = archiveLike(kind);
    if (sessionOwner) {
        const char *name = sess->sessGetString(sess, SESS_STR_OWNER);
        snprintf(owner, sizeof owner, "%s", name && *name ? name : "root");
    } else if (ownerLookup != nullptr && ownerLookup->idObjGetName(ownerLookup, work.plat.uid, owner, 0) != RC_OK) {
        owner[0] = '\0';
    }
    if (kind == TXN_BACK_MOUNTPOINT) {
        work.kind = static_cast<uint16_t>((work.kind ^ kClassMountPoint) | kClassLink);
        work.plat.mode = (work.plat.mode ^ S_IFDIR) | S_IFLNK;
        const char *name = sess->sessGetString(sess, SESS_STR_ACCESSOWNER);
        snprintf(owner, sizeof owner, "%s", name ? name : "");
    } else if (work.nameSpace == kNameSpaceDfs && !sessionOwner) {
        owner[0] = '\0';
        fioUnixNumToName(work.plat.uid, owner);
    }

    // 4. Attribute block; the alternate name, when there is one, names the object in the verbs.
    uint8_t block[SD_ATTR_BLOCK_LEN];
    AttribToNet(block, &work);
    uint16_t blockLen = static_cast<uint16_t>(SD_ATTR_HDR_LEN + AttribDepToNetDep(block + SD_ATTR_HDR_LEN, &work.plat));
    const bool alt = hasAltName(spec);
    auto swapIn = [&]() { return alt ? fmSwapAltName(spec) : RC_OK; };
    auto swapBack = [&](int verbRc) {
        int swapRc = alt ? fmSwapAltName(spec) : RC_OK;
        return verbRc != RC_OK ? verbRc : swapRc;
    };

    // 5. Links, mount points and attribute updates.
    if (oneOf(kind, {TXN_BACK_LINK, TXN_ARCH_LINK, TXN_ARCH_LINK_DEL, TXN_BACK_MOUNTPOINT})) {
        vrUint64_t est = work.size;
        if (item->sizeAllowance == 1) est = Incr64(est, SD_ALLOWANCE_LINK);
        if ((rc = swapIn()) != RC_OK) return rc;
        if (kind == TXN_ARCH_LINK || kind == TXN_ARCH_LINK_DEL)
            rc = cuArchIns(sess, spec, CU_OBJ_FILE, work.mcId, work.cgId, owner, item->description, block, blockLen,
                           est.hi, est.lo, static_cast<uint8_t>(item->mountWait));
        else
            rc = cuBackIns(sess, spec, CU_OBJ_FILE, work.mcId, work.cgId, owner, block, blockLen, est.hi, est.lo,
                           static_cast<uint8_t>(item->mountWait));
        rc = swapBack(rc);
        if (rc != RC_OK) return rc;
        vrUint64_t sent = pkMake64(0);
        if (!isZero(work.size)) {
            rc = kind == TXN_BACK_MOUNTPOINT
                     ? SendMntData(sess, spec->fs, spec->hl, spec->ll, callback, cbData, &sent, work.nameSpace)
                     : SendSymData(sess, spec->fs, spec->hl, spec->ll, callback, cbData, &sent);
        }
        item->bytesSent = sent;
        item->bytesRead = sent;
        return rc;
    }
    if (kind == TXN_BACK_UPDATE) {
        uint8_t objType = (work.kind & ATTR_TYPE_MASK) == ATTR_TYPE_DIR && attrClass(work) == ATTR_CLASS_ORDINARY
                              ? CU_OBJ_DIR
                              : CU_OBJ_FILE;
        if ((rc = swapIn()) != RC_OK) return rc;
        rc = swapBack(cuBackUpd(sess, spec, objType, work.cgId, nullptr, block, blockLen, CU_BACKUPD_ATTRIBS));
        if (rc == RC_OK && spec->doRename) rc = sendRename(sess, spec, objType, alt);
        return rc;
    }

    // 6. Files and directories: insert, data, rename.
    uint8_t objType = 0;
    if (oneOf(kind, {TXN_BACK_FILE, TXN_ARCH_FILE, TXN_MIGR_FILE, TXN_BACK_FILE_ALT, TXN_SM_ARCH, TXN_ARCH_FILE_DEL,
                     TXN_SM_ARCH_ALT}))
        objType = CU_OBJ_FILE;
    else if (kind == TXN_BACK_DIR || kind == TXN_ARCH_DIR) objType = CU_OBJ_DIR;
    else if (Trace[TR_TXN]) trNlsPrintf(__FILE__, __LINE__, 21704, static_cast<int>(kind));

    vrUint64_t est = sizeEstimate(&work, item->sizeAllowance);
    if ((rc = swapIn()) != RC_OK) return rc;
    if (archiveInsert(sess, kind))
        rc = cuArchIns(sess, spec, objType, work.mcId, work.cgId, owner, item->description, block, blockLen, est.hi,
                       est.lo, static_cast<uint8_t>(item->mountWait));
    else
        rc = cuBackIns(sess, spec, objType, work.mcId, work.cgId, owner, block, blockLen, est.hi, est.lo,
                       static_cast<uint8_t>(item->mountWait));
    rc = swapBack(rc);
    if (rc != RC_OK) return rc;
    if (!isZero(est)) rc = SendFileData(sess, spec, &work, item, recheck, callback, cbData, confirm, compressAlways);
    if (rc == RC_OK && spec->doRename) rc = sendRename(sess, spec, objType, alt);
    return rc;
}
