// Object data sender: one transaction item at a time, its insert or update verb with the attribute block, the
// object's data stream in Data or ExtendedData verbs (plain, or LZW-compressed with a fall-back to plain when
// compression only makes it larger), symbolic-link targets and mount-point texts, Confirm verbs whenever the
// transaction confirm timer pops, and the re-read of the object's attributes that reports a change.
// This object links into the file layer's library (vrkfs): it reads objects through the file layer.
#include "common/cu/sdsend.h"
#include "common/com/sessobj.h"
#include "common/com/verb.h"
#include "common/cu/confirm.h"
#include "common/cu/cuarch.h"
#include "common/cu/cuback.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cutxn.h"
#include "common/cu/sdpool.h"
#include "common/filem/filespec.h"
#include "common/fio/fiolocal.h"
#include "common/fio/fiostrm.h"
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
#include <algorithm>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint16_t kClassLink = ATTR_CLASS_SYMLINK;
constexpr uint16_t kClassMountPoint = 0x28;
// Name spaces of the distributed file systems whose mount points travel as links.
constexpr uint32_t kNameSpaceAfs = 4, kNameSpaceDfs = 7;
constexpr uint32_t kLinkVerbMax = SD_DATA_VERB_SIZE; // a link target or mount-point text travels in one verb
// Input of one compression segment: a larger stream is compressed in segments of this size side by side (its
// reads keep the path's piece sizes). Small enough that an object of a few segments does not wait long for
// its first; large enough that the clear code between segments costs nothing measurable (a full table
// clears every few KiB anyway) and the hand-over to a helper is a small part of the work.
constexpr uint32_t kSegmentIn = 128u << 10;
// Small files read and compressed ahead: a stream that fits one segment, at most four items a helper and
// 2 MiB of buffers held.
constexpr uint32_t kAheadItemsPerHelper = 4;
constexpr uint64_t kAheadBytes = 2u << 20;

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
    sdPool_t *pool; // compresses the segments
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

// The object's data bytes put into data verbs in order: the first data byte is the indicator, a verb goes as
// soon as it is full and the last one at finish. With pace set a Confirm may follow every verb, as in the
// plain loop. The verb buffer keeps the bytes between calls (a Confirm has a buffer of its own).
class VerbFill {
public:
    VerbFill(const SendCtx &c, uint8_t indicator, uint8_t mode, bool pace)
        : c_(c), data_(c.sess->sessGetBufferP(c.sess) + c.headerLen), mode_(mode), pace_(pace)
    {
        data_[0] = indicator;
    }
    // -> 0, the code of a send or a Confirm, or the callback's answer other than 140.
    int put(const uint8_t *p, uint32_t n)
    {
        while (n > 0) {
            const uint32_t take = std::min(n, c_.verbSize - fill_);
            memcpy(data_ + fill_, p, take);
            fill_ += take;
            p += take;
            n -= take;
            if (fill_ == c_.verbSize) {
                int rc = flush();
                if (rc != RC_OK) return rc;
            }
        }
        return RC_OK;
    }
    int finish() { return fill_ > 0 ? flush() : RC_OK; }
    uint64_t given() const { return sent_ + fill_; } // bytes put so far, the indicator included
    vrUint64_t sent() const { return pkSet64(static_cast<uint32_t>(sent_ >> 32), static_cast<uint32_t>(sent_)); }
    uint32_t verbs() const { return verbs_; }

private:
    int flush()
    {
        double elapsed = 0;
        const uint32_t len = fill_;
        int rc = sendData(c_, len, &elapsed);
        if (rc != RC_OK) return rc;
        fill_ = 0;
        sent_ += len;
        ++verbs_;
        int answer = report(c_, SD_STATS_SENT, len, elapsed, mode_);
        if (answer != RC_CONTINUE) return answer;
        return pace_ ? paceConfirms(c_, "UncompressedFileSend()", false) : RC_OK;
    }

    const SendCtx &c_;
    unsigned char *data_;
    uint8_t mode_;
    bool pace_;
    uint32_t fill_ = 1;
    uint64_t sent_ = 0;
    uint32_t verbs_ = 0;
};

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

struct SegmentDeleter {
    void operator()(sdSegment_t *seg) const { sdSegFree(seg); }
};
using SegmentPtr = std::unique_ptr<sdSegment_t, SegmentDeleter>;

// A buffer of whole reads of the compressed loop, cut into segments that borrow it.
struct Block {
    uint8_t *data;
    uint32_t len;
    uint32_t segsLeft; // its segments not yet sent
};

// The segments and buffers of one send: the segments submitted to the pool, in stream order, and the blocks
// they borrow, then the one the reads fill and a full one held until a read shows whether the stream goes
// on. Whatever is still out when the send ends is taken back; free segments and buffers go to the pool.
struct SegmentQueue {
    sdPool_t *pool;
    uint32_t blockSize;
    uint32_t keep;
    std::deque<sdSegment_t *> out;
    std::deque<Block> blocks;
    ~SegmentQueue()
    {
        for (sdSegment_t *seg : out) {
            sdPoolCancel(pool, seg);
            sdPoolGive(pool, seg, keep);
        }
        for (Block &b : blocks) sdPoolGiveBuffer(pool, b.data, blockSize, keep);
    }
};

// The compressed loop: the stream is read in the path's pieces into blocks, which are cut into segments of
// about 128 KiB that the pool compresses side by side (two more out than it has helpers); their output goes
// into the verbs in order, the first verb starting with the item's compression byte. Output is weighed
// before it is sent: the first block's whole against its bytes, then each later segment's, with what was
// sent before, against the bytes of the segments sent; when it would pass them the send stops with 155
// (compressAlways keeps on), before the first verb when the first block grows. The compression itself runs
// on the helpers, so it has no instrumentation points of its own. *sent and *read: data bytes sent and
// stream bytes read; *verbs: data verbs sent (155 with none sent can be retried plain).
int CompressedFileSend(const SendCtx &c, fioHandle_t *h, vrUint64_t *sent, vrUint64_t *read, uint32_t *verbs)
{
    static const char who[] = "CompressedFileSend()";
    *sent = pkMake64(0);
    *read = pkMake64(0);
    *verbs = 0;
    const uint32_t pieceSize = c.extended ? SD_EXT_CMP_READ_SIZE : SD_CMP_READ_SIZE;
    // A block holds whole pieces: one of 1 MiB, or four of 32 KiB; its segments are of equal size.
    const uint32_t blockSize = pieceSize * std::max(1u, kSegmentIn / pieceSize);
    const uint32_t segsPerBlock = (blockSize + kSegmentIn - 1) / kSegmentIn;
    const uint32_t segmentIn = (blockSize + segsPerBlock - 1) / segsPerBlock;
    // Segments out before the oldest is waited for: one in each helper's hands and two more.
    const uint32_t depth = sdPoolThreads(c.pool) + 2;
    SegmentQueue q{c.pool, blockSize, depth, {}, {}};
    Block *filling = nullptr, *full = nullptr;
    VerbFill out(c, c.item->compress, SD_MODE_COMPRESSED, false);
    uint64_t readTotal = 0, readConsumed = 0;
    bool firstSegment = true, firstBlock = true;

    auto finish = [&](int rc) {
        *sent = out.sent();
        *verbs = out.verbs();
        return rc;
    };
    // Submits the segments of a block -> false when memory is short.
    auto cut = [&](Block *b, bool lastBlock) {
        for (uint32_t at = 0; at < b->len;) {
            sdSegment_t *seg = sdPoolTake(c.pool, segmentIn);
            if (!seg) return false;
            seg->in = b->data + at;
            seg->inLen = std::min(segmentIn, b->len - at);
            at += seg->inLen;
            seg->first = firstSegment;
            seg->last = lastBlock && at == b->len;
            firstSegment = false;
            ++b->segsLeft;
            sdPoolSubmit(c.pool, seg);
            q.out.push_back(seg);
        }
        return true;
    };
    // Sends the oldest segment's output -> 0, 155, or the code of the compressor, a send or the callback.
    uint32_t unchecked = 0; // segments of the first block, judged together
    auto consume = [&]() {
        if (firstBlock) {
            // The first block is judged whole before any of it is sent, as the first piece of a stream is read
            // whole before its output is weighed: a random start followed by text still compresses.
            firstBlock = false;
            const Block &b = q.blocks.front();
            uint64_t total = 1;
            for (uint32_t k = 0; k < b.segsLeft; ++k) {
                int rc = sdPoolWait(c.pool, q.out[k]);
                if (rc != RC_OK) return rc;
                total += q.out[k]->outLen;
            }
            if (!c.compressAlways && total > b.len) {
                if (Trace[TR_TXN] || Trace[TR_COMPRESS]) trNlsPrintf(__FILE__, __LINE__, 21714);
                return RC_COMPRESS_GREW;
            }
            unchecked = b.segsLeft;
        }
        sdSegment_t *seg = q.out.front();
        int rc = sdPoolWait(c.pool, seg);
        q.out.pop_front();
        if (rc == RC_OK) {
            readConsumed += seg->inLen;
            if (unchecked > 0) {
                --unchecked;
                rc = out.put(seg->out, seg->outLen);
            } else if (!c.compressAlways && out.given() + seg->outLen > readConsumed) {
                if (Trace[TR_TXN] || Trace[TR_COMPRESS]) trNlsPrintf(__FILE__, __LINE__, out.verbs() ? 21715 : 21714);
                rc = RC_COMPRESS_GREW;
            } else {
                rc = out.put(seg->out, seg->outLen);
            }
        }
        sdPoolGive(c.pool, seg, q.keep);
        // Segments go in order, so the one sent belongs to the first block.
        if (--q.blocks.front().segsLeft == 0) {
            sdPoolGiveBuffer(c.pool, q.blocks.front().data, blockSize, q.keep);
            q.blocks.pop_front();
        }
        return rc;
    };

    for (bool firstRead = true;; firstRead = false) {
        if (!filling) {
            uint8_t *data = sdPoolTakeBuffer(c.pool, blockSize);
            if (!data) return finish(RC_COMPRESS_START);
            q.blocks.push_back({data, 0, 0});
            filling = &q.blocks.back();
        }
        uint32_t got = 0;
        instrDetail(kInstrReadIn);
        int rc = fioRead(h, filling->data + filling->len, std::min(pieceSize, blockSize - filling->len), &got);
        instrDetail(kInstrReadOut);
        if (rc == RC_MORE_DATA_END || (rc == RC_OK && got == 0)) break;
        if (rc != RC_OK) {
            if (Trace[TR_TXN] || Trace[TR_COMPRESS]) trNlsPrintf(__FILE__, __LINE__, firstRead ? 21711 : 21713);
            return finish(rc);
        }
        filling->len += got;
        readTotal += got;
        *read = pkSet64(static_cast<uint32_t>(readTotal >> 32), static_cast<uint32_t>(readTotal));
        int answer = report(c, SD_STATS_READ, got, 0, SD_MODE_READ_FOR_COMPRESSION);
        if (answer != RC_CONTINUE) return finish(answer);
        if (!firstRead && (rc = paceConfirms(c, who, true)) != RC_OK) return finish(rc);
        // More bytes came: the full block before this one is not the last.
        if (full) {
            if (!cut(full, false)) return finish(RC_COMPRESS_START);
            full = nullptr;
        }
        if (filling->len == blockSize) {
            full = filling;
            filling = nullptr;
        }
        while (q.out.size() >= depth) {
            if ((rc = consume()) != RC_OK) return finish(rc);
        }
    }
    // The end of the stream: the last block is the one being filled, or the full one before it.
    bool cutOk = true;
    if (filling && filling->len > 0) {
        if (full) cutOk = cut(full, false);
        if (cutOk) cutOk = cut(filling, true);
    } else {
        if (filling) {
            sdPoolGiveBuffer(c.pool, filling->data, blockSize, q.keep);
            q.blocks.pop_back();
        }
        if (full) cutOk = cut(full, true);
    }
    if (!cutOk) return finish(RC_COMPRESS_START);
    if (firstSegment) return finish(RC_OK); // no data at all: nothing to send
    while (!q.out.empty()) {
        int rc = consume();
        if (rc != RC_OK) return finish(rc);
    }
    return finish(out.finish());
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

// The read mode of an object's stream: space management, locked for a static copy group, else plain.
int16_t readModeOf(uint32_t kind, const Attrib *attr)
{
    const uint8_t serialization = copySerialization(kind, attr);
    return kind == TXN_MIGR_FILE ? FIO_READ_SPACEMGMT : serialization == CG_SER_STATIC ? FIO_READ_LOCKED : FIO_READ;
}

// A small file read whole ahead of its turn: the record it was read with, its stream in a segment submitted
// for compression, and the sizes of the reads (reported when the item is sent).
struct HeldItem {
    const TxnBlock *item;
    Attrib attr;
    sdSegment_t *seg;
    std::vector<uint32_t> reads;
};

} // namespace

struct sdAhead_t {
    sdPool_t *pool = nullptr;
    std::deque<HeldItem> held; // in the items' order
    const TxnBlock *items = nullptr;
    int next = 0; // the next item to look at
    int lastFrom = -1;
    uint64_t heldBytes = 0;
};

namespace {

void dropFront(sdAhead_t *a)
{
    HeldItem &h = a->held.front();
    a->heldBytes -= h.seg->inSize + h.seg->outSize;
    sdPoolCancel(a->pool, h.seg);
    sdSegFree(h.seg);
    a->held.pop_front();
}

// Items worth reading ahead: backups of regular files to be compressed whose stream fits one segment, read
// in the plain mode (no lock, no space management), not yet sent.
bool aheadWanted(const TxnBlock *t)
{
    if (t->kind != TXN_BACK_FILE || t->compress == 0 || !t->fileSpec || !(t->state & TXN_ST_PENDING)) return false;
    if ((t->attrib.kind & ATTR_TYPE_MASK) != ATTR_TYPE_FILE || readModeOf(t->kind, &t->attrib) != FIO_READ)
        return false;
    if (trTestVec[TEST_NODATA].set) return false;
    const vrUint64_t est = fioApproxSize(&t->attrib);
    return est.hi == 0 && est.lo > 0 && est.lo <= kSegmentIn - 4096;
}

// Reads the item's whole stream and submits it -> false when it cannot be read whole now (the item is then
// sent the usual way, which meets the same condition and reports it).
bool readAhead(sdAhead_t *a, uint32_t pieceSize, TxnBlock *t)
{
    const uint32_t est = fioApproxSize(&t->attrib).lo;
    SegmentPtr seg(sdSegNew(std::min<uint32_t>(est + 4096, kSegmentIn)));
    if (!seg) return false;
    HeldItem h{t, t->attrib, nullptr, {}};
    fioHandle_t *fh = nullptr;
    if (fioOpen(t->fileSpec, &t->attrib, FIO_READ, 0, &fh) != RC_OK) return false;
    // Whole: the stream ended within the buffer (a full buffer must be followed by the stream's end).
    bool whole = false;
    for (;;) {
        const uint32_t room = seg->inSize - seg->inLen;
        unsigned char probe[16];
        uint32_t got = 0;
        int rc = room > 0 ? fioRead(fh, seg->in + seg->inLen, std::min(pieceSize, room), &got)
                          : fioRead(fh, probe, sizeof probe, &got);
        if (rc == RC_MORE_DATA_END || (rc == RC_OK && got == 0)) whole = true;
        if (whole || rc != RC_OK || room == 0) break;
        seg->inLen += got;
        h.reads.push_back(got);
    }
    const int closeRc = fioClose(fh);
    if (!whole || closeRc != RC_OK || seg->inLen == 0) return false;
    seg->first = true;
    seg->last = true;
    sdPoolSubmit(a->pool, seg.get());
    h.seg = seg.release();
    a->heldBytes += h.seg->inSize + h.seg->outSize;
    a->held.push_back(std::move(h));
    return true;
}

// The held stream of the item when it was read with the record about to be sent; what lies before it is dropped.
bool takeHeld(sdAhead_t *a, const TxnBlock *item, const Attrib *attr, HeldItem *out)
{
    if (!a) return false;
    while (!a->held.empty() && a->held.front().item != item) {
        if (a->held.front().item > item) return false;
        dropFront(a);
    }
    if (a->held.empty()) return false;
    if (fioCmpAttribs(&a->held.front().attr, attr) != ATTRIBS_EQUAL) {
        dropFront(a);
        return false;
    }
    *out = std::move(a->held.front());
    a->heldBytes -= out->seg->inSize + out->seg->outSize;
    a->held.pop_front();
    return true;
}

// Sends a held stream: its reads are reported as if made now, then its compressed form, or the stream itself
// when compression made it larger (and compressAlways is off). *sent and *read as the loops give them.
int sendHeld(const SendCtx &c, sdSegment_t *seg, const std::vector<uint32_t> &reads, vrUint64_t *sent, vrUint64_t *read)
{
    static const char who[] = "CompressedFileSend()";
    *sent = pkMake64(0);
    *read = pkMake64(seg->inLen);
    int rc = sdPoolWait(c.pool, seg);
    if (rc != RC_OK) return rc;
    for (size_t k = 0; k < reads.size(); ++k) {
        int answer = report(c, SD_STATS_READ, reads[k], 0, SD_MODE_READ_FOR_COMPRESSION);
        if (answer != RC_CONTINUE) return answer;
        if (k > 0 && (rc = paceConfirms(c, who, true)) != RC_OK) return rc;
    }
    if (!c.compressAlways && seg->outLen + 1 > seg->inLen) {
        if (Trace[TR_TXN] || Trace[TR_COMPRESS]) trNlsPrintf(__FILE__, __LINE__, 21714);
        VerbFill plain(c, 0, SD_MODE_PLAIN, true);
        rc = plain.put(seg->in, seg->inLen);
        if (rc == RC_OK) rc = plain.finish();
        *sent = plain.sent();
        *read = *sent;
        return rc;
    }
    VerbFill out(c, c.item->compress, SD_MODE_COMPRESSED, false);
    rc = out.put(seg->out, seg->outLen);
    if (rc == RC_OK) rc = out.finish();
    *sent = out.sent();
    return rc;
}

int recheckAttribs(fileSpec_t *spec, const Attrib *attr, TxnBlock *item, int recheck, vrUint64_t sent, vrUint64_t read);

struct PoolStopper {
    void operator()(sdPool_t *pool) const { sdPoolStop(pool); }
};

// Opens, sends and closes the object's data stream, then reads the object's attributes again. attr is the
// record that was sent; after 153 the item holds the fresh record.
int SendFileData(Sess_o *sess, fileSpec_t *spec, const Attrib *attr, TxnBlock *item, int recheck, baCallback_t callback,
                 void *cbData, vrConfirmSettings_t *confirm, uint32_t compressAlways, sdAhead_t *ahead)
{
    const uint32_t kind = item->kind;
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
    HeldItem held{};
    if (item->compress != 0 && takeHeld(ahead, item, attr, &held)) {
        // Read and compressed ahead: the stream was read and closed then.
        SegmentPtr seg(held.seg);
        c.pool = ahead->pool;
        int rc = sendHeld(c, seg.get(), held.reads, &sent, &read);
        item->bytesSent = sent;
        item->bytesRead = read;
        if (rc != RC_OK) return rc;
        return recheckAttribs(spec, attr, item, recheck, sent, read);
    }

    fioHandle_t *h = nullptr;
    int rc = fioOpen(spec, attr, readModeOf(kind, attr), 0, &h);
    if (rc != RC_OK) {
        if (Trace[TR_TXN]) trNlsPrintf(__FILE__, __LINE__, 21705);
        return rc;
    }
    std::unique_ptr<sdPool_t, PoolStopper> inlinePool;
    if (item->compress != 0) {
        // Without helpers the segments are compressed on this thread, one at a time.
        if (ahead) c.pool = ahead->pool;
        else inlinePool.reset(c.pool = sdPoolStart(0));
        if (!c.pool) {
            fioClose(h);
            return RC_COMPRESS_START;
        }
    }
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
    return recheckAttribs(spec, attr, item, recheck, sent, read);
}

// After the data: the object's attributes read again; a change while it was sent gives 153 with the fresh
// record in the item, a vanished object 157.
int recheckAttribs(fileSpec_t *spec, const Attrib *attr, TxnBlock *item, int recheck, vrUint64_t sent, vrUint64_t read)
{
    const uint32_t kind = item->kind;
    const vrSystemInfo_t *info = &gosSystemInfo;
    if (kind == TXN_MIGR_FILE && info->initialized && (info->dfsWord || info->dfsSwitch)) return RC_OK;

    Attrib fresh;
    int rc = fioGetAttrib(spec, &fresh, recheck);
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

sdAhead_t *sdAheadBegin(uint32_t helpers)
{
    if (helpers == 0) return nullptr;
    sdPool_t *pool = sdPoolStart(helpers);
    if (!pool) return nullptr;
    if (sdPoolThreads(pool) == 0) {
        sdPoolStop(pool);
        return nullptr;
    }
    auto *a = new (std::nothrow) sdAhead_t;
    if (!a) {
        sdPoolStop(pool);
        return nullptr;
    }
    a->pool = pool;
    return a;
}

void sdAheadEnd(sdAhead_t *ahead)
{
    if (!ahead) return;
    while (!ahead->held.empty()) dropFront(ahead);
    sdPoolStop(ahead->pool);
    delete ahead;
}

void sdAheadOffer(sdAhead_t *ahead, Sess_o *sess, TxnBlock *items, int count, int from)
{
    if (!ahead) return;
    // A new list, or a new pass that starts again further up: what is held may be sent in another order.
    if (items != ahead->items || from < ahead->lastFrom) {
        while (!ahead->held.empty()) dropFront(ahead);
        ahead->items = items;
        ahead->next = from;
    }
    ahead->lastFrom = from;
    while (!ahead->held.empty() && ahead->held.front().item < items + from) dropFront(ahead);
    if (ahead->next < from) ahead->next = from;
    const uint32_t pieceSize = sess->sessGetBool(sess, SESS_BOOL_LARGEBUFFERS) != 0 ? SD_EXT_CMP_READ_SIZE
                                                                                    : SD_CMP_READ_SIZE;
    const size_t most = kAheadItemsPerHelper * sdPoolThreads(ahead->pool);
    while (ahead->next < count && ahead->held.size() < most && ahead->heldBytes < kAheadBytes) {
        TxnBlock *t = &items[ahead->next++];
        if (aheadWanted(t)) readAhead(ahead, pieceSize, t);
    }
}

int sdSendObj(Sess_o *sess, TxnBlock *item, baCallback_t callback, void *cbData, vrConfirmSettings_t *confirm,
              uint32_t compressAlways, idObject_t *ownerLookup)
{
    return sdSendObjAhead(sess, item, callback, cbData, confirm, compressAlways, ownerLookup, nullptr);
}

int sdSendObjAhead(Sess_o *sess, TxnBlock *item, baCallback_t callback, void *cbData, vrConfirmSettings_t *confirm,
                   uint32_t compressAlways, idObject_t *ownerLookup, sdAhead_t *ahead)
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
    if (!isZero(est))
        rc = SendFileData(sess, spec, &work, item, recheck, callback, cbData, confirm, compressAlways, ahead);
    if (rc == RC_OK && spec->doRename) rc = sendRename(sess, spec, objType, alt);
    return rc;
}
