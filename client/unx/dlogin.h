// The sign-on dialogs of the window client: node name and password at the start, the password alone, the
// password change (for an expired password and for a change the user asked for), the open registration of an
// unknown node, and the read-only connection information. Each runs modally from a plain entry function that
// the sign-on callback (client/comgui/dcglogin.h) calls: the entry builds the dialog with the application as
// parent, waits in a nested event loop until a button answers, copies the answer into the caller's buffers
// (never more than their sizes, always terminated), destroys the dialog and returns 0 (OK) or 101 (cancelled).
// Passwords are typed into fields that show one '*' a character; every copy a dialog makes of one is wiped.
#pragma once
#include "client/unx/dbasewin.h"
#include "client/unx/ddialog.h"
#include "common/ut/vrktypes.h"

class MotifLabel;
class MotifTextLine;
class MotifTextPassword;
struct loginConnInfo_t;

typedef void (*DLoginButtonCallback)(void *data);

class DLoginWindow : public DBaseWindow {
public:
    DLoginButtonCallback loginCallback;
    void *loginData;
    DLoginButtonCallback cancelCallback;
    void *cancelData;
    MotifTextPassword *passwordField;
    MotifTextLine *userField;
    vrBool_t focusToPassword;
    int state; // 0 waiting, 1 login, 2 cancel

    explicit DLoginWindow(MotifComponent *parent);
    ~DLoginWindow() override;

    // Shown at the place remembered under "LoginBox".
    void Popup();
    void Popdown();
    void setLoginCallback(DLoginButtonCallback fn, void *data);
    void setCancelCallback(DLoginButtonCallback fn, void *data);
    void getUsername(char *buffer, int size);
    void getPassword(char *buffer, int size);
    void setUsername(const char *name);
    void setPasswordActive(vrBool_t active);
    void setFocusToPassword(vrBool_t on);
    // Popup, focus, wait for a button, Popdown -> the state.
    int ProcessAsModalDialog();
    // The server list is not shown.
    void addServerSelection(const char *) {}
    void getServername(char *) {}

    static void login_cb(Widget w, void *clientData, void *callData);
    static void cancel_cb(Widget w, void *clientData, void *callData);
};

class DPassword : public DBaseWindow {
public:
    MotifTextPassword *passwordField;
    MotifLabel *nodeLabel;
    int state; // 0 waiting, 1 OK, 2 cancel

    explicit DPassword(MotifComponent *parent);
    ~DPassword() override;

    static DPassword *CreatePassword(MotifComponent *parent);
    void setName(const char *node);
    void getPassword(char *buffer, int size);
    // Modal until a button -> the state.
    int execute();

    static void ok_cb(Widget w, void *clientData, void *callData);
    static void cancel_cb(Widget w, void *clientData, void *callData);
};

class DChangePassword : public DBaseWindow {
public:
    MotifTextPassword *oldField;
    MotifTextPassword *newField;
    MotifTextPassword *confirmField;
    int state; // 0 waiting, 1 OK, 2 cancel
    MotifLabel *explanation;
    MotifLabel *nodeLabel;

    explicit DChangePassword(MotifComponent *parent);
    ~DChangePassword() override;

    static DChangePassword *CreateChangePassword(MotifComponent *parent);
    void setNodeName(const char *node);
    void setExpiredString(const char *text);

    static void ok_cb(Widget w, void *clientData, void *callData);
    static void cancel_cb(Widget w, void *clientData, void *callData);
};

class DOpenRegistration : public DBaseWindow {
public:
    MotifTextPassword *passwordField;
    MotifTextPassword *confirmField;
    MotifTextLine *contactField;
    MotifLabel *nodeLabel;
    int state; // 0 waiting, 2 OK, 1 cancel

    explicit DOpenRegistration(MotifComponent *parent);
    ~DOpenRegistration() override;

    static DOpenRegistration *CreateOpenRegistration(MotifComponent *parent);

    static void ok_cb(Widget w, void *clientData, void *callData);
    static void cancel_cb(Widget w, void *clientData, void *callData);
};

constexpr int DCONNINFO_VALUES = 10;

class DConnectionInfo : public DDialog {
public:
    int state; // 0 while shown, 1 closed
    // Server name, type, level, backup-delete and archive-delete permission, last access, node name, owner,
    // from-node, from-owner.
    MotifLabel *values[DCONNINFO_VALUES];

    explicit DConnectionInfo(MotifComponent *parent);
    ~DConnectionInfo() override;

    // The record's texts; the owner "root" when empty, the from-node and from-owner of the application state
    // when it has them (else the record's from-node and "root").
    void ciSetFields(const loginConnInfo_t *info);

    static void close_cb(Widget w, void *clientData, void *callData);
};

// The entries. Sizes are those of the caller's buffers, terminator included.
int DoLoginDialog(char *user, unsigned short userSize, char *serverList, unsigned short serverCount, unsigned short,
                  char *password, unsigned short passwordSize, vrBool_t passwordNeeded);
int DoPassword(char *node, char *password, unsigned short size);
int DoPasswordExpDialog(char *node, char *oldPassword, char *newPassword, unsigned short size);
int DoNewPassword(char *node, char *oldPassword, char *newPassword, unsigned short size);
// The old and the new password, upper-cased; a new password and confirmation that differ, or an empty new
// password, are refused with a warning and the dialog stays.
int DoChangePassword(char *node, char *oldPassword, char *newPassword, unsigned short size, vrBool_t expired);
// The new password (typed twice, upper-cased) and the contact -> 0; 101 when cancelled or when either
// buffer is missing.
int DoOpenRegDialog(char *node, char *password, unsigned short passwordSize, char *contact, unsigned short contactSize);
void DoConnectionInfo(const loginConnInfo_t *info);
