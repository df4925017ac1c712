// The policy information window: the server, the policy domain and set with its activation and the default
// management class, a menu of every class and, in a two-column list, the attributes of the chosen class's
// copy groups. The management-class controller creates it, supplies every text and removes it when the user
// closes it.
#pragma once
#include "client/comgui/dcgbasec.h"
#include "client/comgui/dcgviews.h"
#include "client/unx/dbasewin.h"
#include "client/unx/dlistbox.h"
#include <cstdint>
#include <vector>

class MotifBorderLineForm;
class MotifLabel;
class MotifOptionMenu;
struct LinkedList_t;

// One display line of a class: both texts live in the controller's line pool.
struct DcgPolicyLine {
    char *label;
    char *value;
};

// The policy window's controller as the window reads it (the management-class controller,
// client/comgui/dcgmcc.h): the header texts of the session's active policy set, the sorted class names and
// the lines of the chosen class.
class DPolicySource : public DcgBaseController {
public:
    char *serverLine = nullptr;
    char *domainName = nullptr;
    char *policySetName = nullptr;
    char *activationLine = nullptr;
    char *defaultClassName = nullptr;
    LinkedList_t *classNames = nullptr; // copies of the class names, sorted
    uint16_t defaultIndex = 0;          // position of the default class in classNames; 0 when it is not there
    LinkedList_t *lines = nullptr;      // DcgPolicyLine of the chosen class

    // 0, or -1 after the warning of what failed.
    virtual int cgGetPolicyInfo() = 0;
    // The lines of the class at position index of classNames; none when there is no such class. -> 0.
    virtual int cgGetMgmtClassInfo(unsigned short index) = 0;
};

class DPolicyInfo : public DBaseWindow, public DcgPolicyView {
public:
    MotifBorderLineForm *frame; // its title is the server line
    MotifOptionMenu *classMenu;
    DPolicyListBox *list;
    MotifLabel *domainValue, *policySetValue, *activationValue, *defaultClassValue;
    MotifApplication *application;
    std::vector<DPolicyRow> rows; // the rows the list shows; their texts are the controller's

    DPolicyInfo(MotifComponent *parent, MotifApplication *app);
    ~DPolicyInfo() override;

    // Creates the window over the application and shows it; the arguments are not used.
    static DPolicyInfo *ciCreatePolicyInfo(MotifComponent *, MotifComponent *);
    // Deletes the window when there is one -> 1.
    virtual int ciDestroyPolicyInfo(DPolicyInfo *window);

    void ciSetController(DcgBaseController *c) override { controller = c; }
    // Fills the window from the controller -> what its cgGetPolicyInfo answered.
    int ciInitializeWindowItems() override;
    void ciShowWindow() override { DBaseWindow::ciShowWindow(); }
    // The lines of the class at index (from 0) -> the controller's answer.
    int ciFillCopyGroupList(unsigned short index);
    void optionChanged();

    static void option_cb(Widget w, void *clientData, void *callData);
    static void cancel_cb(Widget w, void *clientData, void *callData);
};
