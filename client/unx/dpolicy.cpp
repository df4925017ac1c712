// The policy information window (dpolicy.h).
#include "client/unx/dpolicy.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motbform.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motoption.h"
#include "common/nls/nlmsg.h"
#include "common/ut/linklist.h"

// Shows the policy texts a controller supplies and lets the user step through its management
// classes. The constructor lays out empty labels, an empty menu and an empty list; once
// ciSetController has run, ciInitializeWindowItems pulls in the texts and shows the default class.
// A later menu choice goes through option_cb and optionChanged to ciFillCopyGroupList, which
// replaces the rows. The list works on pointers into the rows vector, so the vector may change
// only while the list is empty.
DPolicyInfo::DPolicyInfo(MotifComponent *parent, MotifApplication *app)
    : DBaseWindow(parent, app, "res2500"), frame(nullptr), classMenu(nullptr), list(nullptr), domainValue(nullptr),
      policySetValue(nullptr), activationValue(nullptr), defaultClassValue(nullptr), application(app)
{
    controller = nullptr;
    MotifLineForm *form = getForm();
    DGuiUtil::ciAddIconColumn(form, "", "plcyinf", app);
    MotifLineForm *right = nullptr;

    form->addColumnForm(right, "DPolicyInfo content");
    *right += new MotifLabelForm(right, "policy", NLMSG(15131), 'C');
    right->addCharSpace(0.5f);
    MotifLineForm *group = nullptr;
    frame = new MotifBorderLineForm(right, "res2500", 'C', "XXX", group);
    *right += frame;
    MotifLineForm *table = nullptr, *captions = nullptr, *values = nullptr;
    group->addRowForm(table, "DPolicyInfo table");
    table->addColumnForm(captions, "DPolicyInfo captions");
    for (int message : {NLMSG(15134), NLMSG(15135), NLMSG(15136), NLMSG(15137), NLMSG(15138)})
        *captions += new MotifLabel(captions, "", message, 'R');
    captions->Arrange(-1);
    table->addColumnForm(values, "DPolicyInfo values");
    // These four stand beside the first four captions and the menu, appended after them, beside
    // the fifth. A new value needs its caption at the same position.
    MotifLabel **labels[4] = {&domainValue, &policySetValue, &activationValue, &defaultClassValue};
    for (MotifLabel **label : labels) {
        *label = new MotifLabel(values, "", "", 'L');
        *values += *label;
    }
    classMenu = new MotifOptionMenu(values, "res2506", "");
    classMenu->setCallback(option_cb, this);
    *values += classMenu;
    values->Arrange(-1);
    table->Arrange(0);
    const int average = app ? app->getAverageCharWidth() : 8;
    list = new DPolicyListBox(group, "res2500", app, 60 * average, -1);
    *group += list;
    group->Arrange(0);
    right->Arrange(0);
    form->Arrange('R', -2);
    form->setBorderAndMargin(0, 5);

    MotifDialogBoxActionArea *buttons = getActionArea();
    buttons->AddButton("res1041", NLMSG(15132), cancel_cb, this, 1);
    buttons->AddButton("res2500", NLMSG(15820), DUnxHelp::HelpButtonCb, this, 0);
    buttons->setDefaultButton(0);
    buttons->Arrange();
    setTitel(NLMSG(15130));
    setWMStyle(0, 0, 0, 0);
    DUnxHelp::InstallHelpCallback(getWidget());
}

DPolicyInfo::~DPolicyInfo() {}

// The window is shown without a controller, so its values stay blank until ciInitializeWindowItems
// runs. Without an application the answer is null.
DPolicyInfo *DPolicyInfo::ciCreatePolicyInfo(MotifComponent *, MotifComponent *)
{
    MotifApplication *app = gSoup.application;
    if (!app) return nullptr;
    auto *window = new DPolicyInfo(app, app);
    if (window) window->manage();
    return window;
}

int DPolicyInfo::ciDestroyPolicyInfo(DPolicyInfo *window)
{
    delete window;
    return 1;
}

int DPolicyInfo::ciInitializeWindowItems()
{
    // The cast is unchecked: whatever ciSetController stored has to be a DPolicySource.
    auto *mcc = static_cast<DPolicySource *>(controller);
    list->ciInitialize(this);
    const int average = application ? application->getAverageCharWidth() : 8;
    struct Column {
        int title;
        int width;
        cgColItemType_t type;
    } const columns[2] = {{NLMSG(15139), 30, COL_REASON}, {NLMSG(15140), 40, COL_NAME}};
    for (const Column &c : columns) {
        auto *item = new DcgColHeadItem(DGuiUtil::ciGetNLSMessage(c.title), static_cast<unsigned>(c.width * average),
                                        sortTypeAscending, c.type, 1);
        // A header the list refuses with a nonzero answer still belongs to this method and is
        // deleted here. With an average character width of 8 the two columns ask for 240 and 320.
        if (item && list->ciAddColHeader(item) != 0) delete item;
    }
    list->ciForceSizeRecalc();
    if (!mcc) return -1;
    // A failure does not stop the filling: the answer is kept for the caller and a null text is
    // shown as an empty one.
    int rc = mcc->cgGetPolicyInfo();
    auto text = [](const char *t) { return t ? t : ""; };
    frame->setTitel(text(mcc->serverLine));
    domainValue->setLabel(text(mcc->domainName));
    policySetValue->setLabel(text(mcc->policySetName));
    activationValue->setLabel(text(mcc->activationLine));
    defaultClassValue->setLabel(text(mcc->defaultClassName));
    // Menu entries count from 1 and class positions from 0, so a default index of 2 selects entry
    // 3. optionChanged takes the 1 off again.
    if (mcc->classNames)
        DGuiUtil::ciFillPopupMenuFromLinkedList(classMenu, mcc->classNames,
                                                static_cast<unsigned short>(mcc->defaultIndex + 1));
    ciFillCopyGroupList(mcc->defaultIndex);
    return rc;
}

int DPolicyInfo::ciFillCopyGroupList(unsigned short index)
{
    // The list goes first because its items are addresses of elements of rows; clearing the vector
    // before it would leave the list with dangling pointers.
    list->ciDeleteAllItems();
    rows.clear();
    auto *mcc = static_cast<DPolicySource *>(controller);
    if (!mcc) return -1;
    int rc = mcc->cgGetMgmtClassInfo(index);
    // On failure, or with no lines, the list stays empty and is redrawn that way.
    if (rc != 0 || !mcc->lines) {
        list->Refresh();
        return rc;
    }
    LinkedList_t *lines = mcc->lines;
    for (llNode_t *n = lines->llGetNextItem(lines, nullptr); n; n = lines->llGetNextItem(lines, n))
        if (auto *line = static_cast<DcgPolicyLine *>(lines->llGetData(lines, n)))
            rows.push_back(DPolicyRow{line->label, line->value});
    // Rows are added once the vector no longer moves.
    for (DPolicyRow &row : rows) list->ciAddItemToEnd(&row, bTrue);
    return rc;
}

void DPolicyInfo::optionChanged()
{
    // The 0 stands for no choice and leaves the list as it is; entry 1 is the class at index 0.
    int position = 0;
    classMenu->getActualOption(nullptr, &position);
    if (position >= 1) ciFillCopyGroupList(static_cast<unsigned short>(position - 1));
}

void DPolicyInfo::option_cb(Widget, void *clientData, void *)
{
    static_cast<DPolicyInfo *>(clientData)->optionChanged();
}

void DPolicyInfo::cancel_cb(Widget, void *clientData, void *)
{
    auto *window = static_cast<DPolicyInfo *>(clientData);
    // The window does not delete itself. The controller may remove it during this call, so nothing
    // may use the window afterwards. Without a controller the button has no effect.
    if (window->controller) window->controller->cgListenToInforms(INFORM_CLOSE, window->controller);
}
