// Transaction flush: the queued items turned into server transactions. Each pass opens a transaction, sends
// the pending items, and ends it with the client's vote; by the vote that comes back the items are committed,
// sent again, sent alone, or retired as failed, a server abort being mapped reason by reason. A lost session is
// reopened and what is not yet done is sent again. Also the end and the abandonment of a list, the run statistics, the
// volume-mount questions and a test hook that makes committed transactions look aborted.
#include "common/ba/txnlist.h"
#include "common/ba/txnpriv.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/confirm.h"
#include "common/cu/cuarch.h"
#include "common/cu/cuback.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cutxn.h"
#include "common/cu/sdpool.h"
#include "common/cu/sdsend.h"
#include "common/filem/filespec.h"
#include "common/mem/mempool.h"
#include "common/opt/optobj.h"
#include "common/pol/polset.h"
#include "common/ut/instr.h"
#include "common/ut/timers.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sys/time.h>

namespace {

// Sends after which an item goes only at the head of a transaction, and after which it is retired.
constexpr int32_t kLeadAfter = 3;
constexpr int32_t kRetireAfter = 5;
// A single object that fails for space before three commits is retired only when it is larger than this.
constexpr uint32_t kSpaceLargeObject = 307200;
constexpr uint32_t kSpaceAbortsFatal = 3;
constexpr uint8_t kClientAbortReason = 3;

bool oneOf(int value, std::initializer_list<uint32_t> values) { return tlOneOf(static_cast<uint32_t>(value), values); }

const char *nz(const char *text) { return text ? text : ""; }

int32_t changingRetries(const TxnList_t *l)
{
    const clientOptions *o = l->sess->sessGetOptions(l->sess);
    return o ? o->maxRetries : 0;
}

// The space-management callback of a type-6 list; 140 when there is none.
int migrReport(TxnList_t *l, int code, TxnBlock *t)
{
    if (l->txnType != TL_TYPE_SPACEMGMT || !l->migrCallback) return RC_CONTINUE;
    return l->migrCallback(code, t, l->cbData);
}

// Object type of the expiry and rebind verbs.
uint8_t objTypeOf(const Attrib &a)
{
    return (a.kind & ATTR_TYPE_MASK) == ATTR_TYPE_DIR && (a.kind & ATTR_CLASS_MASK) != ATTR_CLASS_SYMLINK ? CU_OBJ_DIR
                                                                                                          : CU_OBJ_FILE;
}

bool insertsWithData(uint32_t kind)
{
    return tlOneOf(kind, {TXN_BACK_FILE, TXN_BACK_DIR, TXN_BACK_LINK, TXN_ARCH_FILE, TXN_BACK_UPDATE, TXN_MIGR_FILE,
                          TXN_BACK_FILE_ALT, TXN_SM_ARCH, TXN_ARCH_FILE_DEL, TXN_SM_ITEM, TXN_SM_ITEM_ALT,
                          TXN_SM_ARCH_ALT, TXN_ARCH_DIR, TXN_BACK_MOUNTPOINT, TXN_ARCH_LINK, TXN_ARCH_LINK_DEL});
}
bool archiveSide(uint32_t kind)
{
    return tlOneOf(kind, {TXN_ARCH_FILE, TXN_SM_ARCH, TXN_ARCH_FILE_DEL, TXN_SM_ARCH_ALT, TXN_ARCH_DIR, TXN_ARCH_LINK,
                          TXN_ARCH_LINK_DEL});
}

// The verbs of one item -> the send's result.
int sendIt(TxnList_t *l, TxnBlock *t, sdAhead_t *ahead)
{
    Sess_o *sess = l->sess;
    t->bytesSent = pkMake64(0);
    const uint32_t kind = t->kind;
    const fileSpec_t *fs = t->fileSpec;
    // A migrated object whose data are not resident sends nothing.
    if (kind == TXN_MIGR_FILE && (t->attrib.flags2 & 0xC0)) return RC_OK;
    // The server refuses a verb with a null id by ending the session; such an item cannot be sent.
    if (insertsWithData(kind) || kind == TXN_BACK_EXPIRE || kind == TXN_BACK_REBIND) {
        if (!fs || fs->fsID == NULL_FSID) return RC_INVALID_ARG;
        bool needClass = insertsWithData(kind) && kind != TXN_BACK_UPDATE;
        if ((needClass && t->attrib.mcId == NULL_MGMTCLASS) || t->attrib.cgId == NULL_COPYGROUP)
            return archiveSide(kind) ? TL_RC_NO_ARCHIVE_CG : TL_RC_NO_BACKUP_CG;
        if (kind == TXN_BACK_REBIND && t->newMcId == NULL_MGMTCLASS) return RC_INVALID_ARG;
    }
    switch (kind) {
    case TXN_BACK_EXPIRE: return cuBackDel(sess, t->fileSpec, objTypeOf(t->attrib), t->attrib.cgId);
    case TXN_ARCH_DELETE: return cuArchDel(sess, t->objId.hi, t->objId.lo);
    case TXN_BACK_REBIND: return cuBackRebind(sess, t->fileSpec, objTypeOf(t->attrib), t->attrib.cgId, t->newMcId);
    default:
        if (!insertsWithData(kind)) {
            TRACE(TR_TXN, "PrivFlush - Invalid kind %d\n", static_cast<int>(kind));
            return RC_UNEXPECTED_ERRNO;
        }
    }
    sdAheadOffer(ahead, sess, l->items, l->count, static_cast<int>(t - l->items));
    return sdSendObjAhead(sess, t, l->callback, l->cbData, l->confirm, l->compressAlways, l->idCache, ahead);
}

// Compression helpers for a flush whose list compresses anything; stopped when the flush returns.
struct AheadScope {
    sdAhead_t *ahead = nullptr;
    explicit AheadScope(const TxnList_t *l)
    {
        for (int i = 0; i < l->count; ++i) {
            if (l->items[i].compress != 0) {
                ahead = sdAheadBegin(sdPoolHelpers());
                break;
            }
        }
    }
    ~AheadScope() { sdAheadEnd(ahead); }
    AheadScope(const AheadScope &) = delete;
    AheadScope &operator=(const AheadScope &) = delete;
};

struct NextState {
    uint32_t state;
    int fatal;
};

// What becomes of an item whose send failed.
NextState findNextState(TxnBlock *t, int rc)
{
    if (rc < 0) {
        TRACE(TR_TXN, "findNextState: the session failed, rc = %d\n", rc);
        return {TXN_ST_FATAL, rc};
    }
    if (oneOf(rc, {RC_ABORT_BY_USER, RC_NO_MEMORY, RC_PASSWORD_LENGTH, CM_RC_BAD_STATE, RC_CREATE_FAILED,
                   RC_UNEXPECTED_ERRNO, RC_PROTOCOL, RC_COMPRESS_START, RC_COMM_UNAVAILABLE, RC_REOPEN_FAILED}))
        return {TXN_ST_FATAL, rc};
    // Retrying cannot help: the object is gone, cannot be read, was skipped or has no copy group (800, 802 and 803
    // are codes of the space-management client).
    if (oneOf(rc, {RC_NOT_FOUND, RC_ACCESS_DENIED, RC_INVALID_ARG, RC_LINK_LOOP, RC_SKIPPED, TL_RC_NO_BACKUP_CG,
                   TL_RC_NO_ARCHIVE_CG, TL_RC_SM_MIGRATED, 800, 802, 803}))
        return {TXN_ST_FAILED, 0};
    if (rc == TL_RC_SERVER_ABORT) return {TXN_ST_PENDING, 0};
    if (rc == RC_COMPRESS_GREW) t->compress = 0;
    return {TXN_ST_PENDING | TXN_ST_LEAD, 0};
}

// Items sent in the running pass and the pass's own values.
struct Pass {
    uint8_t vote = TXN_VOTE_COMMIT;
    uint8_t reason = 0;
    bool clientAborted = false;
    uint32_t nextState = 0; // what the failing item becomes when the client aborts the pass
    uint32_t sent = 0;
    vrUint64_t bytes{0, 0};
    struct timeval start {
    }, end{};
};

// The volume-mount question of a server abort with reason 9 -> 907 wait, 144 pass over, 101 stop, or the
// notice's other answer.
int HandleMediaWaitCallBack(TxnList_t *l, TxnBlock *t)
{
    const bool askedBefore = l->mediaWaitAsked != 0;
    if (l->mediaWaitMode == BA_MEDIA_ASK && !l->mediaWaitAsked) {
        t->rc = 0;
        l->mediaWaitMode = static_cast<uint32_t>(tlReport(l, BA_CB_MEDIA_WAIT, t));
        l->mediaWaitAsked = 1;
    }
    switch (l->mediaWaitMode) {
    case RC_ABORT_BY_USER: return RC_ABORT_BY_USER;
    case BA_MEDIA_ASK:
    case BA_MEDIA_WAIT:
        if (!askedBefore) {
            t->rc = 1;
            l->mediaWaitAsked = 1;
            int answer = tlReport(l, BA_CB_MEDIA_WAIT, t);
            if (answer != RC_CONTINUE) return answer;
        }
        return TL_RC_WAIT_MOUNT;
    case BA_MEDIA_SKIP_ALL: return TL_RC_SKIP_MOUNT;
    default: l->mediaWaitMode = BA_MEDIA_ASK; return TL_RC_WAIT_MOUNT;
    }
}

// Reasons 11 and 12 on a pass of one item: retire the object or end the flush.
NextState DetermineAbortMetric(TxnList_t *l, TxnBlock *t, int reason)
{
    auto fails = [&](int why) {
        t->rc = why;
        if (why == TL_RC_SPACE) l->lastSpaceAbort = TL_RC_SPACE;
        return NextState{TXN_ST_FAILED, 0};
    };
    if (l->verbosity == 0) {
        t->rc = reason;
        return NextState{TXN_ST_FAILED, 0};
    }
    if (l->spaceAborts == kSpaceAbortsFatal) return {TXN_ST_FATAL, reason};
    ++l->spaceAborts;
    if (reason != TL_RC_SPACE) return fails(reason);
    if (l->committedObjects < 3)
        return tlGreater64(t->attrib.size, pkMake64(kSpaceLargeObject)) ? fails(TL_RC_SPACE)
                                                                        : NextState{TXN_ST_FATAL, reason};
    vrUint64_t remainder;
    vrUint64_t average = Div64(l->committedSent, pkMake64(l->committedObjects), &remainder);
    return !tlGreater64(average, t->attrib.size) ? fails(TL_RC_SPACE) : NextState{TXN_ST_FATAL, reason};
}

// What becomes of an item sent in a pass that the server aborted.
NextState findAbortState(TxnList_t *l, TxnBlock *t, int reason, uint32_t sent)
{
    auto fails = [&]() {
        t->rc = reason;
        return NextState{TXN_ST_FAILED, 0};
    };
    const NextState single{TXN_ST_PENDING | TXN_ST_SINGLE, 0};
    switch (reason) {
    case 0:
    case 15: return {TXN_ST_PENDING, 0};
    case 13: t->sizeAllowance = 1; return {TXN_ST_PENDING, 0};
    case 4:
        if (sent == 1 && (t->attrib.kind & ATTR_TYPE_MASK) == ATTR_TYPE_DIR &&
            (t->attrib.kind & ATTR_CLASS_MASK) == ATTR_CLASS_SYMLINK)
            t->attrib.kind = static_cast<uint16_t>((t->attrib.kind & ~(ATTR_TYPE_MASK | ATTR_CLASS_MASK)) |
                                                   ATTR_TYPE_DIR | ATTR_CLASS_ORDINARY);
        return sent >= 2 ? single : fails();
    case 2:
    case 8:
    case 10: return sent >= 2 ? single : fails();
    case 9: {
        if (sent >= 2 && l->retryMountsSingly) return single;
        int rc = HandleMediaWaitCallBack(l, t);
        if (rc == TL_RC_WAIT_MOUNT) {
            t->mountWait = CU_MOUNTWAIT_YES;
            return {l->retryMountsSingly ? single.state : TXN_ST_PENDING, 0};
        }
        if (rc == TL_RC_SKIP_MOUNT) {
            t->rc = BA_ANSWER_SKIP;
            return {TXN_ST_FAILED, 0};
        }
        return {TXN_ST_FATAL, rc};
    }
    case 11:
    case 12: return sent >= 2 ? single : DetermineAbortMetric(l, t, reason);
    case 1:
    case 3:
    case 5:
    case 7:
    case 14:
    case 16:
    case 17:
    case 18:
    case 29:
    case 30:
    case 38: return {TXN_ST_FATAL, reason};
    case 24:
        trNlsLogPrintf(__FILE__, __LINE__, TR_TXN, 20270);
        trNlsLogPrintf(__FILE__, __LINE__, TR_TXN, 20271, nz(fmGetFullName(t->fileSpec)));
        return {TXN_ST_FATAL, reason};
    case 25:
        trNlsLogPrintf(__FILE__, __LINE__, TR_TXN, 20267);
        trNlsLogPrintf(__FILE__, __LINE__, TR_TXN, 20268, nz(fmGetFullName(t->fileSpec)));
        trNlsLogPrintf(__FILE__, __LINE__, TR_TXN, 20269, sent);
        return {TXN_ST_FATAL, reason};
    default: trNlsLogPrintf(__FILE__, __LINE__, TR_TXN, 20272, reason); return {TXN_ST_FATAL, reason};
    }
}

// The kinds whose objects the run statistics count.
bool dataKind(uint32_t kind)
{
    return tlOneOf(kind, {TXN_BACK_FILE, TXN_BACK_DIR, TXN_ARCH_FILE, TXN_BACK_FILE_ALT, TXN_SM_ARCH, TXN_ARCH_FILE_DEL,
                          TXN_SM_ARCH_ALT, TXN_ARCH_DIR});
}

void countCommitted(TxnList_t *l, const TxnBlock *t)
{
    if (!dataKind(t->kind)) return;
    if (tlGreater64(t->bytesSent, l->largestSent)) l->largestSent = t->bytesSent;
    if (tlGreater64(l->smallestSent, t->bytesSent)) l->smallestSent = t->bytesSent;
    l->committedSent = Add64(l->committedSent, t->bytesSent);
    l->committedRead = Add64(l->committedRead, t->bytesRead);
    ++l->committedObjects;
}

void traceStatistics(const TxnList_t *l)
{
    if (!Trace[TR_TXN] || l->committedObjects == 0) return;
    char a[24], b[24], c[24], d[24];
    trPrintf(__FILE__, __LINE__,
             "Transaction statistics: largest %s, smallest %s, bytes read %s, bytes sent %s, objects %u\n",
             I64toCh(l->largestSent, a, 10), I64toCh(l->smallestSent, b, 10), I64toCh(l->committedRead, c, 10),
             I64toCh(l->committedSent, d, 10), l->committedObjects);
    if (l->committedObjects > 1)
        trPrintf(__FILE__, __LINE__, "  average bytes sent %.0f\n", Div64byU32(l->committedSent, l->committedObjects));
    if (tlGreater64(l->committedRead, pkMake64(100)))
        trPrintf(__FILE__, __LINE__, "  compression saved %d%%\n",
                 100 - static_cast<int>(Percent64(l->committedSent, l->committedRead)));
    trPrintf(__FILE__, __LINE__, "  space aborts %u\n", l->spaceAborts);
}

// The ENDTXN test flag: a committed transaction treated as aborted with the flag's value, or as the user says.
void endTxnTestHook(Pass &p)
{
    const trTestEntry_t &flag = trTestVec[TEST_ENDTXN];
    if (!flag.set) return;
    if (flag.value != 0) {
        p.vote = TXN_VOTE_ABORT;
        p.reason = static_cast<uint8_t>(flag.value);
        return;
    }
    char line[80] = "";
    fputs("\nAbort txn? (y/n):", stdout);
    fflush(stdout);
    if (!fgets(line, sizeof line, stdin) || (line[0] != 'y' && line[0] != 'Y')) return;
    p.vote = TXN_VOTE_ABORT;
    fputs("\n   abortReasonCode:", stdout);
    fflush(stdout);
    if (fgets(line, sizeof line, stdin)) p.reason = static_cast<uint8_t>(atoi(line));
}

void traceItem(int index, const TxnBlock *t, const char *what)
{
    TRACE(TR_TXN, "PrivFlush2: %s item %d '%s%s', retries %d, rc %d, state 0%o\n", what, index,
          t->fileSpec ? nz(t->fileSpec->hl) : "", t->fileSpec ? nz(t->fileSpec->ll) : "", t->retryCount, t->rc,
          t->state);
}

// Ends the pass's transaction and carries out what its outcome means -> 0, or the code that ends the flush.
int closePass(TxnList_t *l, Pass &p, int last)
{
    l->txnOpen = 0;
    if (Trace[TR_INSTR_CLIENT_DETAIL]) trPrintInstrDetail(0x11);
    int rc = cuEndTxn(l->sess, &p.vote, &p.reason);
    if (Trace[TR_INSTR_CLIENT_DETAIL]) trPrintInstrDetail(0x12);
    if (Trace[TR_CONFIRM])
        trPrintf(__FILE__, __LINE__, "PrivFlush2: EndTxn rc %d, vote %u, reason %u\n", rc, p.vote, p.reason);
    if (rc != RC_OK) {
        if (last >= 0) migrReport(l, BA_CB_FAILED, &l->items[last]);
        TRACE(TR_TXN, "PrivFlush2: EndTxn failed, rc = %d\n", rc);
        return rc;
    }
    GetTod(&p.end);
    endTxnTestHook(p);

    l->timerRecord = sdStats_t{BA_TIMER_TXN, 0, p.bytes, SubTod(&p.end, &p.start), 0};
    if (tlReport(l, BA_CB_STATS, &l->timerRecord) == RC_ABORT_BY_USER) {
        tlAbort(l);
        return RC_ABORT_BY_USER;
    }
    if (last >= 0) {
        TxnBlock *t = &l->items[last];
        if ((l->count == 1 || (t->state & TXN_ST_SINGLE)) && t->rc == 0) {
            t->rc = p.vote == TXN_VOTE_COMMIT && !p.clientAborted ? 0 : TL_RC_SERVER_ABORT;
            if (tlReport(l, BA_CB_SENT, t) == RC_ABORT_BY_USER) {
                tlAbort(l);
                return RC_ABORT_BY_USER;
            }
        }
    }

    if (p.clientAborted) {
        // The items sent before the failing one stay pending and go again in the next pass.
        for (int i = 0; i < l->count; ++i) {
            TxnBlock *t = &l->items[i];
            if (i == last && !(t->state & TXN_ST_FAILED)) t->state = p.nextState;
            t->state &= ~TXN_ST_SENT;
        }
        return RC_OK;
    }
    if (p.vote == TXN_VOTE_COMMIT) {
        for (int i = 0; i < l->count; ++i) {
            TxnBlock *t = &l->items[i];
            if (!(t->state & TXN_ST_SENT)) continue;
            t->state = TXN_ST_DONE;
            traceItem(i, t, "committed");
            if (migrReport(l, BA_CB_COMMITTED, t) == RC_ABORT_BY_USER ||
                tlReport(l, BA_CB_COMMITTED, t) == RC_ABORT_BY_USER) {
                tlAbort(l);
                return RC_ABORT_BY_USER;
            }
            countCommitted(l, t);
            if (l->spaceAborts) --l->spaceAborts;
        }
        return RC_OK;
    }
    // The server aborted.
    l->retryMountsSingly = !l->enhancedList;
    l->mediaWaitAsked = 0;
    for (int i = 0; i < l->count; ++i) {
        TxnBlock *t = &l->items[i];
        if (!(t->state & TXN_ST_SENT)) continue;
        migrReport(l, BA_CB_FAILED, t);
        NextState next = findAbortState(l, t, p.reason, p.sent);
        t->state = next.state;
        if (next.fatal != 0) {
            TRACE(TR_TXN, "PrivFlush2: the server's abort reason %u ends the flush with %d\n", p.reason, next.fatal);
            if (next.fatal == RC_ABORT_BY_USER) tlAbort(l);
            return next.fatal;
        }
    }
    return RC_OK;
}

} // namespace

int tlHandleReopenCallBack(Sess_o *, int reason, void *list, const char *text)
{
    auto *l = static_cast<TxnList_t *>(list);
    static const int codes[] = {BA_CB_REOPEN_ASK, BA_CB_REOPEN_WAITING, BA_CB_REOPEN_REFUSED, BA_CB_REOPEN_DONE,
                                BA_CB_REOPEN_GAVE_UP};
    if (reason < 1 || reason > 5) return RC_CONTINUE;
    baReopenRecord_t record{0, 0, nullptr, text};
    return tlReport(l, codes[reason - 1], &record);
}

namespace {

// The passes of one flush. A flush resumed after a reopen leaves the items that are done (committed or
// reported as failed) as they are: sending a committed item again would store a second version of it on the
// server and push a real older version out of the version limit.
int flushPasses(TxnList_t *l, bool resumed)
{
    if (l->count == 0) return RC_OK;
    Sess_o *sess = l->sess;
    uint32_t remaining = 0;
    for (int i = 0; i < l->count; ++i) {
        TxnBlock *t = &l->items[i];
        if (resumed && t->state == TXN_ST_DONE) continue;
        t->rc = 0;
        t->state = TXN_ST_PENDING;
        ++remaining;
    }
    l->txnOpen = 0;
    const int32_t allowedChanges = changingRetries(l);
    AheadScope ahead(l);

    while (remaining != 0) {
        const uint32_t before = remaining;
        Pass p;
        vrInitNumberOfConfirmsDone(l->confirm);
        vrStartTxnConfirmTimer(l->confirm);
        int last = -1;
        bool stopped = false;
        for (int i = 0; i < l->count && !stopped; ++i) {
            TxnBlock *t = &l->items[i];
            traceItem(i, t, "walk");
            bool check = true;
            if (t->state & TXN_ST_PENDING) {
                if ((t->state & TXN_ST_SINGLE) && l->txnOpen) {
                    last = i - 1;
                    break;
                }
                if (p.sent > 0) {
                    if (t->state & TXN_ST_LEAD) {
                        last = i - 1;
                        break;
                    }
                    if (t->retryCount >= kLeadAfter) {
                        t->state |= TXN_ST_LEAD;
                        continue;
                    }
                }
                const uint8_t ser = t->serialization;
                // An object without a copy-group setting that keeps changing is retired like a shared-static one.
                const bool sharedStatic = ser == CG_SER_SHARED_STATIC || ser == 0;
                if ((t->rc == RC_OBJ_CHANGED && ser == CG_SER_STATIC) ||
                    (t->rc == RC_OBJ_CHANGED && t->changeRetries > allowedChanges && sharedStatic) ||
                    t->retryCount >= kRetireAfter) {
                    t->state = TXN_ST_FAILED;
                } else {
                    int answer = migrReport(l, BA_CB_START, t);
                    if (oneOf(answer, {RC_NO_MEMORY, RC_UNEXPECTED_ERRNO, 810, 827})) { // 810, 827: space management
                        tlAbort(l);
                        return answer;
                    }
                    if (answer != RC_CONTINUE) {
                        t->rc = answer;
                        t->state = TXN_ST_FAILED;
                    } else {
                        check = false;
                    }
                }
            }
            if (!check) {
                if (!l->txnOpen) {
                    GetTod(&p.start);
                    if (Trace[TR_INSTR_CLIENT_DETAIL]) trPrintInstrDetail(7);
                    int rc = l->enhancedBegin ? cuBeginTxnEnhanced(sess, l->byteTotal.hi, l->byteTotal.lo)
                                              : cuBeginTxn(sess);
                    if (Trace[TR_INSTR_CLIENT_DETAIL]) trPrintInstrDetail(8);
                    if (rc > 0) {
                        TRACE(TR_TXN, "PrivFlush2: BeginTxn failed, rc = %d\n", rc);
                        tlAbort(l);
                        return rc;
                    }
                    // A negative code comes back again at the first send.
                    l->txnOpen = 1;
                    p.bytes = pkMake64(0);
                }
                int answer = tlReport(l, BA_CB_START, t);
                if (answer == RC_ABORT_BY_USER) {
                    tlAbort(l);
                    return RC_ABORT_BY_USER;
                }
                if (answer == BA_ANSWER_SKIP) {
                    // Nothing is sent; an earlier failure of the item no longer counts.
                    t->rc = 0;
                    t->state |= TXN_ST_FAILED;
                } else {
                    t->rc = sendIt(l, t, ahead.ahead);
                    if (Trace[TR_TXN])
                        trNlsPrintf(__FILE__, __LINE__, 20265, i, t->kind,
                                    nz(t->fileSpec ? fmGetFullName(t->fileSpec) : nullptr), t->rc);
                    if (t->rc == RC_ABORT_BY_USER) {
                        tlAbort(l);
                        return RC_ABORT_BY_USER;
                    }
                }
                t->state |= TXN_ST_SENT;
                const uint8_t ser = t->serialization;
                if (t->rc == RC_OBJ_CHANGED && ser == CG_SER_DYNAMIC) t->rc = 0;
                if (t->rc == RC_OBJ_CHANGED && ser == CG_SER_STATIC) t->state |= TXN_ST_FAILED;
                if (t->rc == RC_OBJ_CHANGED) ++t->changeRetries;
                else ++t->retryCount;
                if (t->rc == RC_OBJ_CHANGED && t->changeRetries > allowedChanges && ser == CG_SER_SHARED_DYNAMIC)
                    t->rc = 0;
                ++p.sent;
                p.bytes = Add64(p.bytes, t->bytesSent);
                if (t->rc != 0 || (l->count > 1 && !(t->state & TXN_ST_SINGLE))) {
                    if (tlReport(l, BA_CB_SENT, t) == RC_ABORT_BY_USER) {
                        tlAbort(l);
                        return RC_ABORT_BY_USER;
                    }
                }
                if (t->rc != 0) {
                    TRACE(TR_TXN, "PrivFlush2: item %d failed, rc = %d\n", i, t->rc);
                    migrReport(l, BA_CB_FAILED, t);
                    NextState next = findNextState(t, t->rc);
                    p.nextState = next.state;
                    last = i;
                    stopped = true;
                    if (t->rc == TL_RC_SERVER_ABORT) continue; // the server's own vote follows at EndTxn
                    p.vote = TXN_VOTE_ABORT;
                    p.reason = kClientAbortReason;
                    p.clientAborted = true;
                    if (next.fatal != 0) {
                        TRACE(TR_TXN, "PrivFlush2: rc %d ends the flush\n", next.fatal);
                        return next.fatal;
                    }
                    continue;
                }
            }
            // The failed check, for every item reached.
            if (t->state & TXN_ST_FAILED) {
                if (tlReport(l, BA_CB_FAILED, t) == RC_ABORT_BY_USER) {
                    tlAbort(l);
                    return RC_ABORT_BY_USER;
                }
                traceItem(i, t, "failed");
                t->state = TXN_ST_DONE;
                if (l->txnOpen) {
                    last = i;
                    stopped = true;
                }
            }
        }
        if (!stopped && last < 0) last = l->count - 1;
        if (Trace[TR_CONFIRM])
            trPrintf(__FILE__, __LINE__, "PrivFlush2: %u Confirm verbs in the transaction\n",
                     vrGetNumberOfConfirmsDone(l->confirm));
        if (l->txnOpen) {
            int rc = closePass(l, p, last);
            if (rc != RC_OK) return rc;
        }
        remaining = 0;
        for (int i = 0; i < l->count; ++i)
            if (l->items[i].state != TXN_ST_DONE) ++remaining;
        // Every pass sends or retires something; a pass that did neither would be repeated for ever.
        if (p.sent == 0 && remaining == before) {
            TRACE(TR_TXN, "PrivFlush2: a pass made no progress; %u items are left\n", remaining);
            return RC_UNEXPECTED_ERRNO;
        }
    }
    TRACE(TR_TXN, "PrivFlush2: every item is done\n");
    tlDestroyMP(l);
    return tlInit(l);
}

} // namespace

int PrivFlush2(TxnList_t *l) { return flushPasses(l, false); }

int PrivFlush(TxnList_t *l)
{
    int first = PrivFlush2(l);
    int rc = first;
    while (rc < 0) {
        l->txnOpen = 0;
        rc = ReopenSess(l->sess, tlHandleReopenCallBack, l);
        // What the lost transaction held goes again; what earlier transactions committed does not.
        if (rc == RC_OK) rc = flushPasses(l, true);
    }
    if (rc == RC_REOPEN_FAILED) {
        tlAbort(l);
        rc = first;
    }
    return rc;
}

int tlFlush(TxnList_t *l)
{
    int rc = PrivFlush(l);
    if (rc != RC_OK) return tlAbortWith(l, rc);
    traceStatistics(l);
    return RC_OK;
}

int tlEnd(TxnList_t *l)
{
    const bool spaceBefore = l->lastSpaceAbort == TL_RC_SPACE;
    tlReleaseSparseTrees(l);
    int rc = PrivFlush(l);
    if (rc == RC_OK) traceStatistics(l);
    if (spaceBefore || l->lastSpaceAbort == TL_RC_SPACE) rc = TL_RC_SPACE;
    if (rc != RC_OK) return tlAbortWith(l, rc);
    tlDestroyMP(l);
    tlClearContents(l);
    return RC_OK;
}

void tlAbort(TxnList_t *l)
{
    TRACE(TR_TXN, "tlAbort: %u items, transaction %s\n", l->count, l->txnOpen ? "open" : "closed");
    tlReleaseSparseTrees(l);
    if (l->txnType == TL_TYPE_SPACEMGMT && l->migrCallback)
        for (int i = 0; i < l->count; ++i) migrReport(l, BA_CB_FAILED, &l->items[i]);
    tlDestroyMP(l);
    tlClearContents(l);
    l->lastDestination = nullptr;
    l->fsName = nullptr;
    if (l->txnOpen) {
        uint8_t vote = TXN_VOTE_ABORT, reason = kClientAbortReason;
        int rc = cuEndTxn(l->sess, &vote, &reason);
        if (rc != RC_OK) TRACE(TR_TXN, "tlAbort: EndTxn failed, rc = %d\n", rc);
        l->txnOpen = 0;
    }
}
