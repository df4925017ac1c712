// The backup object and the defaults of the backup specification record.
#include "common/ba/baobj.h"
#include "common/ba/txnlist.h"
#include "common/com/sessobj.h"
#include "common/cu/cusess.h"
#include "common/mem/vrkmem.h"
#include "common/opt/optobj.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstring>

namespace {

// A transaction list for the object's session and callback, sized by the options in force.
TxnList_t *newList(Sess_o *sess, baCallback_t callback, void *cbData)
{
    TxnList_t *list = tlNewTransaction(sess, callback, 0, cbData);
    if (!list) return nullptr;
    clientOptions *o = sess->sessGetOptions(sess);
    // A zero or negative limit, or missing options, gives 2097152 bytes; testing the sign before
    // the cast keeps a negative value from turning into a huge unsigned one.
    uint32_t byteLimit = o && o->maxTxnByteLimit > 0 ? static_cast<uint32_t>(o->maxTxnByteLimit) : 2097152u;
    uint32_t verbosity = o ? static_cast<uint32_t>(o->msgMode) & 0xFFu : 4u;
    if (tlInitialzeEx(list, byteLimit, sess->sessGetUint16(sess, SESS_U16_MAXOBJECTS), verbosity) != RC_OK) {
        tlDeleteTransaction(list);
        return nullptr;
    }
    return list;
}

} // namespace

BackupObj *baNewBackupObj(Sess_o *sess, baCallback_t callback, void *cbData, [[maybe_unused]] uint32_t unused)
{
    // The zeroed block leaves the tree, the pattern and the ping counter empty, so these need no
    // setting here.
    auto *obj = static_cast<BackupObj *>(VRK_CALLOC(1, sizeof(BackupObj)));
    if (!obj) return nullptr;
    obj->sess = sess;
    obj->callback = callback;
    obj->cbData = cbData;
    obj->txnList = newList(sess, callback, cbData);
    if (!obj->txnList) {
        VRK_FREE(obj);
        return nullptr;
    }
    return obj;
}

void baDeleteBackupObj(BackupObj *obj)
{
    if (!obj) return;
    if (obj->pattern) VRK_FREE(obj->pattern);
    if (obj->txnList) tlDeleteTransaction(obj->txnList);
    VRK_FREE(obj);
}

int baResetBAObj(BackupObj *obj, void *cbData)
{
    obj->pingCount = 0;
    obj->dirTree = nullptr;
    // The tree pointer is merely dropped because the object does not own it; the list is owned and
    // must go before its pointer is overwritten. If the new list fails, txnList stays null, which
    // baDeleteBackupObj accepts.
    if (obj->txnList) tlDeleteTransaction(obj->txnList);
    obj->txnList = newList(obj->sess, obj->callback, cbData);
    obj->cbData = cbData;
    return obj->txnList ? RC_OK : RC_NO_MEMORY;
}

void *baGetCallbackDataP(BackupObj *obj) { return obj->cbData; }

void baSetCompressStates(BackupObj *obj, uint8_t compress, uint32_t compressAlways)
{
    tlSetCompressStates(obj->txnList, compress, compressAlways);
}

int baSetPattern(BackupObj *obj, const char *pattern, uint32_t length)
{
    // The old copy is freed first, so pattern must not point into obj->pattern. length does not
    // count a terminator; one is added below.
    if (obj->pattern) VRK_FREE(obj->pattern);
    obj->pattern = nullptr;
    obj->patternLen = 0;
    if (!pattern) return RC_OK;
    obj->pattern = static_cast<char *>(VRK_MALLOC(length + 1));
    if (!obj->pattern) return RC_NO_MEMORY;
    memcpy(obj->pattern, pattern, length);
    obj->pattern[length] = '\0';
    obj->patternLen = length;
    return RC_OK;
}

BackupSpec *baInitDefaultSpec(BackupSpec *spec, fileSpec_t *fileSpec, vrBackType_t backType)
{
    // Saved around the memset, which would otherwise wipe the caller's pointer.
    void *callerInfo = spec->callerInfo;
    memset(spec, 0, sizeof *spec);
    spec->callerInfo = callerInfo;
    spec->fileSpec = fileSpec;
    spec->backType = backType;
    spec->sparseTree = 1;
    spec->invMode = BA_INV_PER_DIR;
    return spec;
}

int baCountProcessed(BackupObj *obj)
{
    // The counter is raised before the test: reports 1 to 500 return at once, and report 501 sets
    // it back to 0 and pings. It restarts even if the ping then fails.
    if (++obj->pingCount <= BA_PING_INTERVAL) return RC_OK;
    obj->pingCount = 0;
    int rc = cuPing(obj->sess);
    if (rc != RC_OK) TRACE(TR_INCR, "baCountProcessed: Ping failed, rc %d\n", rc);
    return rc;
}

int baReportProcessed(BackupObj *obj, fileSpec_t *fs, const Attrib *attr)
{
    int answer = RC_CONTINUE;
    if (obj->callback) {
        TxnBlock item;
        memset(&item, 0, sizeof item);
        item.kind = TXN_BACK_FILE;
        item.fileSpec = fs;
        if (attr) item.attrib = *attr;
        answer = obj->callback(BA_CB_PROCESSED, &item, obj->cbData);
    }
    // An answer other than 140 goes straight back and is not counted. Below, a count that succeeds
    // with 0 is turned into 140, so callers need to test for that one value.
    if (answer != RC_CONTINUE) return answer;
    int rc = baCountProcessed(obj);
    return rc != RC_OK ? rc : RC_CONTINUE;
}
