// The management-class controller (dcgmcc.h).
#include "client/comgui/dcgmcc.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgopui.h"
#include "client/comgui/dcgviews.h"
#include "client/unx/dguiutil.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/mem/mempool.h"
#include "common/nls/nlmsg.h"
#include "common/pol/polset.h"
#include "common/ut/dates.h"
#include "common/ut/linklist.h"
#include "common/ut/numfmt.h"
#include "common/mem/vrkmem.h"
#include <cstring>

namespace {

constexpr int kPoolKind = 4;
constexpr unsigned kSerializationText[] = {NLMSG(15945), NLMSG(15946), NLMSG(15947), NLMSG(15948)};
constexpr unsigned kModeText[] = {NLMSG(15949), NLMSG(15950)};

// The text of a table entry by its 1-based value, or null when the value has none.
template <size_t N> const char *textOf(const unsigned (&table)[N], unsigned value)
{
    return value >= 1 && value <= N ? nlmessage(table[value - 1]) : nullptr;
}

char *poolCopy(int pool, const char *text) { return mpStrDup(pool, const_cast<char *>(text ? text : "")); }

} // namespace

DcgMgmtClassController::DcgMgmtClassController(DcgBaseController *o, MotifComponent *p, MotifComponent *second,
                                               Sess_o *s)
    : owner(o), parent(p), secondParent(second), session(s), textPool(-1), linePool(-1), window(nullptr)
{
}

DcgMgmtClassController::~DcgMgmtClassController()
{
    if (window && dcgViews.destroyPolicyInfo) dcgViews.destroyPolicyInfo(window);
    dropLines();
    if (classNames) delete_LinkedList(classNames);
    if (textPool != -1) mpDestroy(textPool);
}

void DcgMgmtClassController::dropLines()
{
    if (lines) delete_LinkedList(lines);
    lines = nullptr;
    if (linePool != -1) mpDestroy(linePool);
    linePool = -1;
}

int DcgMgmtClassController::cgGetPolicyInfo()
{
    // A second fill replaces the first.
    if (classNames) delete_LinkedList(classNames);
    classNames = nullptr;
    if (textPool != -1) mpDestroy(textPool);
    serverLine = domainName = policySetName = activationLine = defaultClassName = nullptr;
    defaultIndex = 0;

    PolicyObject *policy = session ? session->sessGetPolicy(session) : nullptr;
    textPool = mpCreate(kPoolKind);
    if (textPool == -1) {
        dcgBoxRc(RC_NO_MEMORY);
        return -1;
    }
    int rc = 0;
    PolicySetHdr_t *header = policy ? psqGetPolHdr(policy, 0) : nullptr;
    char text[NL_MSG_MAX];
    const char *server = session ? session->sessGetString(session, SESS_STR_SERVERNAME) : nullptr;
    nlsprintf(text, NLMSG(15941), server ? server : "");
    serverLine = poolCopy(textPool, text);
    if (header) {
        char date[64] = "", time[64] = "";
        dateFmt(&header->activated, date, time);
        nlsprintf(text, NLMSG(15924), date, time);
        activationLine = poolCopy(textPool, text);
        domainName = poolCopy(textPool, header->domainName);
        policySetName = poolCopy(textPool, header->policySetName);
        defaultClassName = poolCopy(textPool, header->defaultMCName);
    }

    char **names = policy ? psqGetMCList(policy, 0) : nullptr;
    if (!names) rc = RC_NO_MEMORY;
    if (rc == 0) {
        for (uint16_t i = 0; names[i]; ++i)
            if (defaultClassName && strcmp(names[i], defaultClassName) == 0) defaultIndex = i;
        classNames = new_LinkedList(nullptr);
        if (!classNames) rc = RC_NO_MEMORY;
        for (uint16_t i = 0; rc == 0 && names[i]; ++i) {
            char *copy = poolCopy(textPool, names[i]);
            if (!copy || !classNames->llInsertAtBottom(classNames, copy)) rc = RC_NO_MEMORY;
        }
    }
    if (names) vrkFree(names, __FILE__, __LINE__);
    if (rc == 0) return 0;
    dcgBoxRc(rc);
    return -1;
}

void DcgMgmtClassController::AddStringLine(unsigned int label, const char *value)
{
    if (!lines || linePool == -1) return;
    auto *line = static_cast<DcgPolicyLine *>(mpAlloc(linePool, sizeof(DcgPolicyLine)));
    if (!line) return;
    // The value first: it may be the message layer's buffer, which formatting the label reuses.
    line->value = poolCopy(linePool, value && *value ? value : " ");
    char text[NL_MSG_MAX];
    nlsprintf(text, label);
    line->label = poolCopy(linePool, text);
    if (line->label && line->value) lines->llInsertAtBottom(lines, line);
}

void DcgMgmtClassController::AddNumLine(unsigned int label, unsigned int value, vrBool_t testNoLimit,
                                        unsigned int noLimit, unsigned int unit)
{
    if (testNoLimit == bTrue && value == noLimit) {
        AddStringLine(label, nlmessage(NLMSG(15942)));
        return;
    }
    char number[100];
    numFormatUint32ToString(value, number, sizeof number, 0);
    // The number comes right-aligned in the field: the line shows it without the padding.
    const char *digits = number + strspn(number, " ");
    AddStringLine(label, nlmessage(unit, digits));
}

int DcgMgmtClassController::cgGetMgmtClassInfo(unsigned short index)
{
    dropLines();
    lines = new_LinkedList(nullptr);
    linePool = mpCreate(kPoolKind);
    const char *name = classNames ? static_cast<const char *>(
                                        classNames->llGetData(classNames, classNames->llGetItemAt(classNames, index)))
                                  : nullptr;
    PolicyObject *policy = session ? session->sessGetPolicy(session) : nullptr;
    pmMgmtClass *mc = name && policy ? psqGetMC(policy, name, 0) : nullptr;
    if (!mc) return 0;

    AddStringLine(NLMSG(15925), mc->name);
    AddStringLine(NLMSG(15926), mc->description);
    if (const BackupCopyGroup_t *cg = mc->backupCG) {
        AddStringLine(NLMSG(15927), "");
        AddStringLine(NLMSG(15928), cg->name);
        AddStringLine(NLMSG(15929), nlmessage(NLMSG(15951)));
        AddNumLine(NLMSG(15930), cg->value4030, bFalse, 0, NLMSG(15943));
        AddNumLine(NLMSG(15931), cg->value4040, bTrue, DCG_NO_LIMIT, NLMSG(15944));
        AddNumLine(NLMSG(15932), cg->value4050, bTrue, DCG_NO_LIMIT, NLMSG(15944));
        AddNumLine(NLMSG(15933), cg->value4060, bTrue, DCG_NO_LIMIT, NLMSG(15943));
        AddNumLine(NLMSG(15934), cg->value4070, bTrue, DCG_NO_LIMIT, NLMSG(15943));
        AddStringLine(NLMSG(15935), textOf(kSerializationText, cg->serialization));
        AddStringLine(NLMSG(15936), textOf(kModeText, cg->mode));
        AddStringLine(NLMSG(15937), cg->destination);
    }
    if (const ArchiveCopyGroup_t *cg = mc->archiveCG) {
        AddStringLine(NLMSG(15927), "");
        AddStringLine(NLMSG(15928), cg->name);
        AddStringLine(NLMSG(15929), nlmessage(NLMSG(15952)));
        AddStringLine(NLMSG(15939), nlmessage(NLMSG(15527)));
        AddNumLine(NLMSG(15938), cg->value4080, bTrue, DCG_NO_LIMIT, NLMSG(15943));
        AddStringLine(NLMSG(15935), textOf(kSerializationText, cg->serialization));
        AddStringLine(NLMSG(15936), textOf(kModeText, cg->mode));
        AddStringLine(NLMSG(15937), cg->destination);
    }
    return 0;
}

int32_t DcgMgmtClassController::cgListenToInforms(unsigned short inform, void *)
{
    switch (inform) {
    case INFORM_OPEN: {
        if (window) {
            window->ciShowWindow();
            return 0;
        }
        dcgSpin(bTrue);
        int rc = CheckSession(session, session && session->sessIsUninit(session) == bTrue ? 1 : 0);
        dcgSpin(bFalse);
        if (rc != 0) {
            dcgBoxRc(rc);
            return rc;
        }
        window = dcgViews.createPolicyInfo ? dcgViews.createPolicyInfo(parent, secondParent) : nullptr;
        if (!window) {
            dcgBoxRc(RC_NO_MEMORY);
            return 0;
        }
        window->ciSetController(this);
        window->ciInitializeWindowItems();
        return 0;
    }
    case INFORM_CLOSE:
        if (window && dcgViews.destroyPolicyInfo) dcgViews.destroyPolicyInfo(window);
        window = nullptr;
        if (owner) owner->cgListenToInforms(INFORM_POLICY_CLOSED, nullptr);
        return 0;
    default: return 0;
    }
}
