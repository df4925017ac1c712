// Handles of the programming interface: the handle list, the call-sequence table and its state machine, the
// object-name checks, the date conversion, the entry and exit traces, and the two hooks the shared core expects
// every program to supply.
#include "api/apianchor.h"
#include "api/apibind.h"
#include "api/apidata.h"
#include "api/apiget.h"
#include "api/apiquery.h"
#include "api/apitxn.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>
#include "common/com/sessobj.h"
#include "common/fs/corrtab.h"
#include "common/mem/vrkmem.h"
#include "common/ut/dates.h"
#include "common/ut/hooks.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

Anchor *globalAnchor = nullptr;

namespace {

constexpr uint16_t END = 0xFFFF;
constexpr uint32_t kOnlyHandle = 1;
constexpr size_t kTraceLineSize = 1025;

} // namespace

// Rows of one state stand together, states in the order idle, idle bound, transaction, transaction bound, sending,
// get, get bound, get object, get object bound, query, query bound, password only.
const anTransition_t sTable[] = {
    {AN_ST_IDLE, AN_EV_BEGINGETDATA, AN_ST_GET},
    {AN_ST_IDLE, AN_EV_BEGINQUERY, AN_ST_QUERY},
    {AN_ST_IDLE, AN_EV_BEGINTXN, AN_ST_TXN},
    {AN_ST_IDLE, AN_EV_BINDMC, AN_ST_IDLE_BOUND},
    {AN_ST_IDLE, AN_EV_CHANGEPW, AN_ST_IDLE},
    {AN_ST_IDLE, AN_EV_DELETEFS, AN_ST_IDLE},
    {AN_ST_IDLE, AN_EV_IDLE17, AN_ST_IDLE},
    {AN_ST_IDLE, AN_EV_REGISTERFS, AN_ST_IDLE},
    {AN_ST_IDLE, AN_EV_TERMINATE, AN_ST_TERMINATED},
    {AN_ST_IDLE, AN_EV_UPDATEFS, AN_ST_IDLE},
    {AN_ST_IDLE, AN_EV_ANY23, AN_ST_IDLE},
    {AN_ST_IDLE, AN_EV_LOGEVENT, AN_ST_IDLE},
    {AN_ST_IDLE, AN_EV_QUERYSESSOPTIONS, AN_ST_IDLE},
    {AN_ST_IDLE, AN_EV_SETACCESS, AN_ST_IDLE},
    {AN_ST_IDLE, AN_EV_QUERYACCESS, AN_ST_IDLE},
    {AN_ST_IDLE, AN_EV_DELETEACCESS, AN_ST_IDLE},

    {AN_ST_IDLE_BOUND, AN_EV_BEGINGETDATA, AN_ST_GET_BOUND},
    {AN_ST_IDLE_BOUND, AN_EV_BEGINQUERY, AN_ST_QUERY_BOUND},
    {AN_ST_IDLE_BOUND, AN_EV_BEGINTXN, AN_ST_TXN_BOUND},
    {AN_ST_IDLE_BOUND, AN_EV_BINDMC, AN_ST_IDLE_BOUND},
    {AN_ST_IDLE_BOUND, AN_EV_CHANGEPW, AN_ST_IDLE_BOUND},
    {AN_ST_IDLE_BOUND, AN_EV_DELETEFS, AN_ST_IDLE_BOUND},
    {AN_ST_IDLE_BOUND, AN_EV_IDLE17, AN_ST_IDLE_BOUND},
    {AN_ST_IDLE_BOUND, AN_EV_REGISTERFS, AN_ST_IDLE_BOUND},
    {AN_ST_IDLE_BOUND, AN_EV_TERMINATE, AN_ST_TERMINATED},
    {AN_ST_IDLE_BOUND, AN_EV_UPDATEFS, AN_ST_IDLE_BOUND},
    {AN_ST_IDLE_BOUND, AN_EV_ANY23, AN_ST_IDLE_BOUND},
    {AN_ST_IDLE_BOUND, AN_EV_LOGEVENT, AN_ST_IDLE_BOUND},
    {AN_ST_IDLE_BOUND, AN_EV_QUERYSESSOPTIONS, AN_ST_IDLE_BOUND},
    {AN_ST_IDLE_BOUND, AN_EV_SETACCESS, AN_ST_IDLE_BOUND},
    {AN_ST_IDLE_BOUND, AN_EV_QUERYACCESS, AN_ST_IDLE_BOUND},
    {AN_ST_IDLE_BOUND, AN_EV_DELETEACCESS, AN_ST_IDLE_BOUND},

    {AN_ST_TXN, AN_EV_BINDMC, AN_ST_TXN_BOUND},
    {AN_ST_TXN, AN_EV_DELETEOBJ, AN_ST_TXN},
    {AN_ST_TXN, AN_EV_ENDTXN_COMMIT, AN_ST_IDLE},
    {AN_ST_TXN, AN_EV_TERMINATE, AN_ST_TERMINATED},
    {AN_ST_TXN, AN_EV_ANY23, AN_ST_TXN},
    {AN_ST_TXN, AN_EV_ENDTXN_ABORT, AN_ST_IDLE},

    {AN_ST_TXN_BOUND, AN_EV_BINDMC, AN_ST_TXN_BOUND},
    {AN_ST_TXN_BOUND, AN_EV_DELETEOBJ, AN_ST_TXN_BOUND},
    {AN_ST_TXN_BOUND, AN_EV_ENDTXN_COMMIT, AN_ST_IDLE_BOUND},
    {AN_ST_TXN_BOUND, AN_EV_SENDOBJ, AN_ST_SENDING},
    {AN_ST_TXN_BOUND, AN_EV_TERMINATE, AN_ST_TERMINATED},
    {AN_ST_TXN_BOUND, AN_EV_ANY23, AN_ST_TXN_BOUND},
    {AN_ST_TXN_BOUND, AN_EV_ENDTXN_ABORT, AN_ST_IDLE_BOUND},
    {AN_ST_TXN_BOUND, AN_EV_UPDATEOBJ, AN_ST_TXN_BOUND},

    {AN_ST_SENDING, AN_EV_ENDSENDOBJ, AN_ST_TXN_BOUND},
    {AN_ST_SENDING, AN_EV_SENDDATA, AN_ST_SENDING},
    {AN_ST_SENDING, AN_EV_TERMINATE, AN_ST_TERMINATED},
    {AN_ST_SENDING, AN_EV_ANY23, AN_ST_SENDING},
    {AN_ST_SENDING, AN_EV_ENDTXN_ABORT, AN_ST_IDLE},

    {AN_ST_GET, AN_EV_ENDGETDATA, AN_ST_IDLE},
    {AN_ST_GET, AN_EV_GETOBJ, AN_ST_GETOBJ},
    {AN_ST_GET, AN_EV_TERMINATE, AN_ST_TERMINATED},
    {AN_ST_GET, AN_EV_ANY23, AN_ST_GET},

    {AN_ST_GET_BOUND, AN_EV_ENDGETDATA, AN_ST_IDLE_BOUND},
    {AN_ST_GET_BOUND, AN_EV_GETOBJ, AN_ST_GETOBJ_BOUND},
    {AN_ST_GET_BOUND, AN_EV_TERMINATE, AN_ST_TERMINATED},
    {AN_ST_GET_BOUND, AN_EV_ANY23, AN_ST_GET_BOUND},

    {AN_ST_GETOBJ, AN_EV_ENDGETDATA, AN_ST_IDLE},
    {AN_ST_GETOBJ, AN_EV_ENDGETOBJ, AN_ST_GET},
    {AN_ST_GETOBJ, AN_EV_GETDATA, AN_ST_GETOBJ},
    {AN_ST_GETOBJ, AN_EV_TERMINATE, AN_ST_TERMINATED},
    {AN_ST_GETOBJ, AN_EV_ANY23, AN_ST_GETOBJ},

    {AN_ST_GETOBJ_BOUND, AN_EV_ENDGETDATA, AN_ST_IDLE_BOUND},
    {AN_ST_GETOBJ_BOUND, AN_EV_ENDGETOBJ, AN_ST_GET_BOUND},
    {AN_ST_GETOBJ_BOUND, AN_EV_GETDATA, AN_ST_GETOBJ_BOUND},
    {AN_ST_GETOBJ_BOUND, AN_EV_TERMINATE, AN_ST_TERMINATED},
    {AN_ST_GETOBJ_BOUND, AN_EV_ANY23, AN_ST_GETOBJ_BOUND},

    {AN_ST_QUERY, AN_EV_ENDQUERY, AN_ST_IDLE},
    {AN_ST_QUERY, AN_EV_GETNEXTQOBJ, AN_ST_QUERY},
    {AN_ST_QUERY, AN_EV_TERMINATE, AN_ST_TERMINATED},
    {AN_ST_QUERY, AN_EV_ANY23, AN_ST_QUERY},

    {AN_ST_QUERY_BOUND, AN_EV_ENDQUERY, AN_ST_IDLE_BOUND},
    {AN_ST_QUERY_BOUND, AN_EV_GETNEXTQOBJ, AN_ST_QUERY_BOUND},
    {AN_ST_QUERY_BOUND, AN_EV_TERMINATE, AN_ST_TERMINATED},
    {AN_ST_QUERY_BOUND, AN_EV_ANY23, AN_ST_QUERY_BOUND},

    {AN_ST_PSWD_ONLY, AN_EV_CHANGEPW, AN_ST_IDLE},
    {AN_ST_PSWD_ONLY, AN_EV_TERMINATE, AN_ST_TERMINATED},
    {END, END, END},
};

namespace {

constexpr size_t kRows = sizeof sTable / sizeof sTable[0] - 1;
static_assert(kRows == 79, "the call-sequence table has 79 rows");

// Frees a heap record that may be absent.
void freeIf(void *p)
{
    if (p) VRK_FREE(p);
}

} // namespace

int anCreateAnchor(Anchor **out)
{
    if (!out) return RC_INVALID_ARG;
    *out = nullptr;
    if (globalAnchor) {
        TRACE(TR_API, "anCreateAnchor: a handle exists already.\n");
        return VRK_RC_BAD_CALL_SEQUENCE;
    }
    auto *anchor = static_cast<Anchor *>(VRK_CALLOC(1, static_cast<int32_t>(sizeof(Anchor))));
    if (!anchor) return RC_NO_MEMORY;
    auto *info = static_cast<AnchorInfo *>(VRK_CALLOC(1, static_cast<int32_t>(sizeof(AnchorInfo))));
    if (!info) {
        VRK_FREE(anchor);
        return RC_NO_MEMORY;
    }
    info->magic = AN_INFO_MAGIC;
    info->state = AN_ST_IDLE;
    anchor->magic = AN_ANCHOR_MAGIC;
    anchor->handle = kOnlyHandle;
    anchor->info = info;
    globalAnchor = anchor;
    *out = anchor;
    return RC_OK;
}

int anFindAnchor(uint32_t handle, Anchor **out)
{
    if (out) *out = nullptr;
    Anchor *anchor = globalAnchor;
    while (anchor && anchor->handle != handle) anchor = anchor->next;
    if (!anchor) {
        TRACE(TR_API, "anFindAnchor: Anchor not found. handle = %lu.\n", static_cast<unsigned long>(handle));
        return VRK_RC_INVALID_HANDLE;
    }
    if (anchor->magic != AN_ANCHOR_MAGIC) {
        TRACE(TR_API, "anFindAnchor: Anchor's magic number does not match. magic = %lu.\n",
              static_cast<unsigned long>(anchor->magic));
        return VRK_RC_INVALID_HANDLE;
    }
    if (out) *out = anchor;
    return RC_OK;
}

int anDeleteAnchor(uint32_t handle)
{
    Anchor *anchor = nullptr;
    int rc = anFindAnchor(handle, &anchor);
    if (rc != RC_OK) return rc;
    if (AnchorInfo *info = anchor->info) {
        if (info->password) {
            utWipe(info->password, VRK_NAME_SIZE);
            VRK_FREE(info->password);
        }
        apiFreeQueryRec(info);
        delete_CorrSTable(info->fsTable);
        if (info->sess) delete_SessionObject(info->sess);
        apiFreeBindRec(info);
        apiFreeGetRec(info);
        apiEndTxn(info);
        freeIf(info->accessRules);
        info->magic = 0;
        VRK_FREE(info);
    }
    if (anchor == globalAnchor) globalAnchor = anchor->next;
    if (anchor->previous) anchor->previous->next = anchor->next;
    if (anchor->next) anchor->next->previous = anchor->previous;
    TRACE(TR_API, "anDeleteAnchor: Free the space for myAnchor handle is %d\n", static_cast<int>(anchor->handle));
    anchor->magic = 0;
    VRK_FREE(anchor);
    return RC_OK;
}

int anRunStateMachine(Anchor *anchor, int16_t event)
{
    if (!anchor || !anchor->info) {
        TRACE(TR_API, "anRunStateMachine: Anchor is NULL\n");
        return RC_INVALID_ARG;
    }
    const uint16_t state = anchor->info->state;
    const anTransition_t *row = sTable;
    while (row->state != END && row->state != state) ++row;
    if (row->state == END) {
        TRACE(TR_API, "anRunStateMachine: Session may not be initialized\n");
        return VRK_RC_BAD_CALL_SEQUENCE;
    }
    while (row->state == state && row->event != static_cast<uint16_t>(event)) ++row;
    if (row->state != state) {
        TRACE(TR_API, "anRunStateMachine: Bad sequence call, event = %d, state = %d.\n", event, state);
        return VRK_RC_BAD_CALL_SEQUENCE;
    }
    anchor->info->pendingState = row->next;
    return RC_OK;
}

int anFinishStateMachine(Anchor *anchor)
{
    if (!anchor || !anchor->info) {
        TRACE(TR_API, "anFinishStateMachine: Anchor is NULL\n");
        return RC_INVALID_ARG;
    }
    AnchorInfo *info = anchor->info;
    if (info->pendingState == 0) return AN_RC_NO_PENDING_STATE;
    info->state = info->pendingState;
    info->pendingState = 0;
    return RC_OK;
}

int anEnter(uint32_t handle, int16_t event, Anchor **out)
{
    int rc = anFindAnchor(handle, out);
    return rc == RC_OK ? anRunStateMachine(*out, event) : rc;
}

void anMutexInit() {}
void anMutexDestroy() {}

void Date2VrkDate(vrkDate *out, const nfDate *in)
{
    vrDate_t d;
    dateNfdateToVrdate(in, &d);
    *out = vrkDate{d.year, d.mon, d.day, d.hour, d.min, d.sec};
}

void VrkDate2Date(nfDate *out, const vrkDate *in)
{
    const vrDate_t d{in->year, in->mon, in->day, in->hour, in->min, in->sec};
    dateVrdateToNfdate(&d, out);
}

int getFullPath(char *out, const objName *name)
{
    if (!out || !name) return RC_INVALID_ARG;
    // Each part is read only up to its own field's end, so an unterminated field cannot run into the next.
    char whole[AN_FULLPATH_SIZE];
    size_t n = 0;
    for (auto [part, size] : {std::pair<const char *, size_t>{name->fs, sizeof name->fs},
                              {name->hl, sizeof name->hl},
                              {name->ll, sizeof name->ll}}) {
        size_t len = strnlen(part, size - 1);
        memcpy(whole + n, part, len);
        n += len;
    }
    whole[n] = '\0';
    if (n == 0 || whole[0] != '/') return VRK_RC_INVALID_FULLPATH;
    if (n > 1 && whole[n - 1] == '/') whole[--n] = '\0';
    char *to = out;
    for (size_t i = 0; i < n; ++i)
        if (whole[i] != '/' || to == out || to[-1] != '/') *to++ = whole[i];
    *to = '\0';
    return RC_OK;
}

int checkDirDel(const objName *name)
{
    if (!name) return RC_INVALID_ARG;
    if (name->fs[0] != '/') return VRK_RC_INVALID_FS;
    char hl = name->hl[0];
    if (hl != '\0' && hl != '*' && hl != '?' && hl != '/') return VRK_RC_INVALID_HL;
    if (name->ll[0] != '/') return VRK_RC_INVALID_LL;
    return RC_OK;
}

int checkNameFields(const objName *name)
{
    if (!name) return VRK_RC_NULL_OBJNAME;
    if (strnlen(name->fs, sizeof name->fs) >= sizeof name->fs) return VRK_RC_FS_TOO_LONG;
    if (strnlen(name->hl, sizeof name->hl) >= sizeof name->hl) return VRK_RC_HL_TOO_LONG;
    if (strnlen(name->ll, sizeof name->ll) >= sizeof name->ll) return VRK_RC_LL_TOO_LONG;
    return checkDirDel(name);
}

// The library runs on its caller's thread and has nothing to yield to.
void SwitchProcess(int) {}

int psIsEntryAllowed(int) { return RC_OK; }

int apiTraceEntry(const char *format, ...)
{
    if (!Trace[TR_API]) return RC_OK;
    auto *line = static_cast<char *>(VRK_MALLOC(static_cast<int32_t>(kTraceLineSize)));
    if (!line) return RC_NO_MEMORY;
    va_list args;
    va_start(args, format);
    vsnprintf(line, kTraceLineSize, format, args);
    va_end(args);
    trPrintf(__FILE__, __LINE__, "%s\n", line);
    VRK_FREE(line);
    return RC_OK;
}

int apiTraceExit(const char *operation, int rc)
{
    TRACE(TR_API, "%s EXIT: rc = >%d<.\n", operation, rc);
    return rc;
}
