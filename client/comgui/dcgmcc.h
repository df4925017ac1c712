// The management-class controller: the policy that the server applies to this node, as texts for the policy
// window. It holds the header lines of the session's active policy set (server, domain, policy set, activation,
// default class), the sorted names of its classes, and for the class chosen in the window the label and value
// lines of its backup and archive copy groups. The application controller creates it on 3018 and sends it
// 3600; the window's Cancel sends 3602, after which the controller tells its owner 3019.
#pragma once
#include "client/unx/dpolicy.h"
#include "common/ut/vrktypes.h"
#include <cstdint>

class DcgPolicyView;
class MotifComponent;
struct Sess_o;

// A copy-group value that means "no limit".
constexpr unsigned DCG_NO_LIMIT = 10000;

// The header texts, class names and lines it fills are its window's (DPolicySource, dpolicy.h).
class DcgMgmtClassController : public DPolicySource {
public:
    DcgBaseController *owner;
    MotifComponent *parent;
    MotifComponent *secondParent;
    Sess_o *session;
    int textPool; // header texts; -1 until filled
    int linePool; // -1 while there are no lines
    DcgPolicyView *window;

    DcgMgmtClassController(DcgBaseController *owner, MotifComponent *parent, MotifComponent *secondParent,
                           Sess_o *session);
    ~DcgMgmtClassController() override;
    DcgMgmtClassController(const DcgMgmtClassController &) = delete;
    DcgMgmtClassController &operator=(const DcgMgmtClassController &) = delete;

    int cgGetPolicyInfo() override;
    int cgGetMgmtClassInfo(unsigned short index) override;
    void AddStringLine(unsigned int label, const char *value);
    // The value inserted into the unit message, or the no-limit text when testNoLimit and value is noLimit.
    void AddNumLine(unsigned int label, unsigned int value, vrBool_t testNoLimit, unsigned int noLimit,
                    unsigned int unit);

    // 3600 opens the window (or shows it again) -> 0 or the session's code; 3602 closes it.
    int32_t cgListenToInforms(unsigned short inform, void *data) override;

private:
    void dropLines();
};
