// The policy information window: the server, the policy domain and set with its activation and the default
// management class, a menu of every class and, in a two-column list, the attributes of the chosen class's
// copy groups. The management-class controller creates it, supplies every text and removes it when the user
// closes it.
#pragma once
#include "client/comgui/dcgopui.h"
#include "client/unx/dbasewin.h"
#include "client/unx/dlistbox.h"
#include <vector>

class DcgMgmtClassController;
class MotifBorderLineForm;
class MotifLabel;
class MotifOptionMenu;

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
