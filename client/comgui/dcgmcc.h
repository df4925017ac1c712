// The management-class controller: the policy that the server applies to this node, as texts for the policy
// window. It holds the header lines of the session's active policy set (server, domain, policy set, activation,
// default class), the sorted names of its classes, and for the class chosen in the window the label and value
// lines of its backup and archive copy groups. The application controller creates it on 3018 and sends it
// 3600; the window's Cancel sends 3602, after which the controller tells its owner 3019.
#pragma once
#include "client/comgui/dcgbasec.h"
#include "common/ut/vrktypes.h"
#include <cstdint>

class DcgPolicyView;
class MotifComponent;
struct LinkedList_t;
struct Sess_o;

// One display line of a class: both texts live in the controller's line pool.
struct DcgPolicyLine {
    char *label;
    char *value;
};

// A copy-group value that means "no limit".
constexpr unsigned DCG_NO_LIMIT = 10000;

class DcgMgmtClassController : public DcgBaseController {
public:
    DcgBaseController *owner;
    MotifComponent *parent;
    MotifComponent *secondParent;
    Sess_o *session;
    int textPool; // header texts; -1 until filled
    char *serverLine;
    char *domainName;
    char *policySetName;
    char *activationLine;
    char *defaultClassName;
    LinkedList_t *classNames; // copies of the class names, sorted
    uint16_t defaultIndex;    // position of the default class in classNames; 0 when it is not there
    LinkedList_t *lines;      // DcgPolicyLine of the chosen class
    int linePool;             // -1 while there are no lines
    DcgPolicyView *window;

    DcgMgmtClassController(DcgBaseController *owner, MotifComponent *parent, MotifComponent *secondParent,
                           Sess_o *session);
    ~DcgMgmtClassController() override;
    DcgMgmtClassController(const DcgMgmtClassController &) = delete;
    DcgMgmtClassController &operator=(const DcgMgmtClassController &) = delete;

    // 0, or -1 after the warning of what failed.
    int cgGetPolicyInfo();
    // The lines of the class at position index of classNames; none when there is no such class. -> 0.
    int cgGetMgmtClassInfo(unsigned short index);
    void AddStringLine(unsigned int label, const char *value);
    // The value inserted into the unit message, or the no-limit text when testNoLimit and value is noLimit.
    void AddNumLine(unsigned int label, unsigned int value, vrBool_t testNoLimit, unsigned int noLimit,
                    unsigned int unit);

    // 3600 opens the window (or shows it again) -> 0 or the session's code; 3602 closes it.
    int32_t cgListenToInforms(unsigned short inform, void *data) override;

private:
    void dropLines();
};
