// The sign-on dialogs. Every one has its picture at the left, its controls in a column beside it (captions
// and values in two columns of equal cells, so that each caption stands level with its value), a button row
// whose first button is the default and whose cancel (or close) button also answers the window manager's
// close, a Help button, context help, and no resize handles, window menu or maximise and minimise buttons.
// What the user types is read back only when the dialog is answered with OK, into working copies that are
// checked before anything reaches the caller's buffers, and wiped afterwards.
#include "client/unx/dlogin.h"
#include "client/comgui/dcgappst.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/mottext.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/nls/nlmsg.h"
#include "common/ut/strutil.h"
#include <Xm/Xm.h>
#include <cstring>
#include <vector>

namespace {

// Room for what the user may type into one field: more than any buffer a caller hands over, so that a longer
// entry is seen and refused rather than cut.
constexpr int kTyped = 1024;

// The callback is run with the data pointer that addButtons takes for the whole row, so the
// buttons of one dialog share one context.
struct Button {
    const char *name;
    int message;
    MotifButtonCallback callback;
};

// The button row: the buttons in order, the first the default; `closing` is the one that also answers the
// window manager's close; then Help under the dialog's own name.
void addButtons(MotifDialogShell *dialog, std::initializer_list<Button> buttons, int closing, const char *helpName,
                void *data)
{
    MotifDialogBoxActionArea *row = dialog->getActionArea();
    // Counts along with the loop to find the closing button. With closing 1 the login button gets
    // 0 and Cancel gets 1; the connection information has a single button of its own and passes 0.
    int i = 0;
    for (const Button &b : buttons) {
        row->AddButton(b.name, b.message, b.callback, data, static_cast<char>(i == closing));
        ++i;
    }
    // Help comes after the caller's buttons, so their positions stay as listed: index 0 is still
    // the default and `closing` still names the right one.
    row->AddButton(helpName, NLMSG(15820), DUnxHelp::HelpButtonCb, data, 0);
    row->setDefaultButton(0);
    row->Arrange();
}

// The picture at the left of a dialog and the column of its controls beside it.
struct Frame {
    // `form` is the dialog's own form, `row` holds the picture and the content, and `content` is
    // what a dialog's constructor fills between building the Frame and calling finish().
    MotifLineForm *form = nullptr;
    MotifLineForm *row = nullptr;
    MotifLineForm *content = nullptr;

    Frame(MotifLineForm *f, const char *icon, MotifApplication *app, bool formIsRow) : form(f)
    {
        form->setMargin(5);
        // With formIsRow the dialog's form itself serves as the row, so both pointers are equal,
        // and finish() relies on that. Only the connection information asks for this; the others
        // get a row inside the form.
        if (formIsRow) row = form;
        else form->addRowForm(row, "sign-on row");
        MotifLineForm *picture = nullptr;
        row->addColumnForm(picture, "sign-on picture");
        *picture += new MotifIcon(picture, "", icon, app);
        picture->Arrange('C', -2);
        row->addCharSpace(1);
        row->addColumnForm(content, "sign-on content");
        row->addCharSpace(1);
    }
    // Lays the frame out once its content is complete; `stretch` names the content's growing child.
    void finish(int stretch)
    {
        // The layout goes from the inside out: content, then row, then form. When the form is the
        // row it has just been arranged, so the last step is left out.
        content->Arrange('C', stretch);
        row->Arrange('R', 2);
        if (row != form) form->Arrange('C', 0);
    }
};

// A bordered heading line.
void addHeading(MotifLineForm *content, const char *name, int message)
{
    MotifLineForm *heading = nullptr;
    content->addRowForm(heading, "sign-on heading");
    // The heading has a row form of its own, so the border goes round the heading and not round
    // the whole content.
    heading->setBorderAndMargin(2, 3);
    *heading += new MotifLabel(heading, name, message, 'C');
    heading->Arrange(0);
    content->addCharSpace(1);
}

// Two columns of equal cells, captions and values.
struct Grid {
    // The columns are matched by order alone: the third caption() belongs to the third value(). A
    // cell added to one column only would shift the rows after it, so a field without a caption
    // still needs a blank one.
    MotifLineForm *captions = nullptr;
    MotifLineForm *values = nullptr;

    explicit Grid(MotifLineForm *content)
    {
        MotifLineForm *table = nullptr;
        content->addRowForm(table, "sign-on table");
        table->addColumnForm(captions, "sign-on captions");
        table->addCharSpace(1);
        table->addColumnForm(values, "sign-on values");
        table->Arrange('R', 2);
    }
    // Message 0 makes a cell holding one blank. The open registration uses it beside the
    // confirmation field, which has no caption of its own.
    void caption(const char *name, int message, char alignment)
    {
        *captions += message ? new MotifLabel(captions, name, message, alignment)
                             : new MotifLabel(captions, name, " ", alignment);
    }
    // Hands the component back with its own type, so a constructor can create a field, place it
    // and keep the pointer in one statement. The component must have been created with `values` as
    // its parent.
    template <typename T> T *value(T *component)
    {
        *values += component;
        return component;
    }
    void finish()
    {
        // Both columns are arranged with the same argument, so their cells divide alike. Call this
        // once both are filled and before Frame::finish, which lays out the content around them.
        captions->Arrange(-1);
        values->Arrange(-1);
    }
};

MotifTextPassword *newPasswordField(MotifLineForm *parent, const char *name)
{
    return new MotifTextPassword(parent, name, 0, nullptr, nullptr);
}

// The dialog's look that every sign-on dialog shares; the focus goes to `first` when the dialog opens.
void finishDialog(MotifDialogShell *dialog, int title, MotifComponent *first)
{
    dialog->setWMStyle(0, 0, 0, 0);
    dialog->setTitel(title);
    DUnxHelp::InstallHelpCallback(dialog->getWidget());
    // The null at the end closes Xt's argument list. When `first` is null, as for the read-only
    // connection information, the choice of the initial focus is left to the toolkit.
    if (first && first->getWidget()) XtVaSetValues(dialog->getWidget(), XmNinitialFocus, first->getWidget(), nullptr);
}

void focus(MotifComponent *field)
{
    // The entries call this once the dialog is managed, in addition to the initial focus set by
    // finishDialog. A missing field or widget is passed over, so callers need not test for it.
    if (field && field->getWidget()) field->activate();
}

// A password field's text into a working buffer of kTyped bytes.
void typedPassword(MotifTextPassword *field, char *out)
{
    // Terminated first, so a missing field reads as an empty password and not as whatever the
    // buffer held.
    out[0] = '\0';
    if (field) field->getPassword(out, kTyped);
}

// Copies text into a caller's buffer of size bytes -> false (nothing written) when it does not fit.
bool fits(const char *text, char *buffer, unsigned short size)
{
    // The length must stay below size to leave room for the terminator: with size 9, eight
    // characters pass and nine are refused.
    if (!buffer || size == 0 || strlen(text) >= size) return false;
    memcpy(buffer, text, strlen(text) + 1);
    return true;
}

// Working buffers that are wiped when they go.
struct Secret {
    // Filled with zeros, so it reads as an empty string until something is typed into it. The
    // vector must not grow: a reallocation would leave the old block behind unwiped.
    std::vector<char> text = std::vector<char>(kTyped, '\0');
    // Runs however the block is left, so a Secret declared in a loop body is wiped at the end of
    // each round and on break as well.
    ~Secret() { utWipe(text.data(), text.size()); }
    char *get() { return text.data(); }
};

// May be null, which is why the entry functions test it before they build a dialog.
MotifApplication *application() { return gSoup.application; }

void warning(int message) { msgAlertBoxNLS(static_cast<unsigned short>(message), MSGBOX_WARNING, nullptr); }

// Waits on the dialog's state; the state is reset first.
void waitFor(int &state)
{
    // Without the reset, the answer of an earlier round, such as the 1 that led to a refused
    // password, would count as a new one. With no application there is no wait and the state stays
    // 0, which no caller takes for OK.
    state = 0;
    if (MotifApplication *app = application()) app->ProcessEventAndWaitFor(&state);
}

void setLabel(MotifLabel *label, const char *text)
{
    if (label) label->setLabel(text ? text : "");
}

} // namespace

// ---- The login dialog

DLoginWindow::DLoginWindow(MotifComponent *parent)
    : DBaseWindow(parent, application(), "res2000"), loginCallback(nullptr), loginData(nullptr),
      cancelCallback(nullptr), cancelData(nullptr), passwordField(nullptr), userField(nullptr), focusToPassword(bFalse),
      state(0)
{
    // `this` travels as void * and is cast back to DLoginWindow * in the callbacks, so it has to
    // be passed as exactly that type and not as a pointer to a base class.
    addButtons(this, {{"res2003", NLMSG(15346), login_cb}, {"res1033", NLMSG(15345), cancel_cb}}, 1, "res2000", this);
    Frame frame(getForm(), "password", application(), false);
    addHeading(frame.content, "", NLMSG(15341));
    Grid grid(frame.content);
    grid.caption("res2002", NLMSG(15343), 'R');
    grid.caption("res2004", NLMSG(15344), 'L');
    userField = grid.value(new MotifTextLine(grid.values, "res2002", nullptr, nullptr));
    passwordField = grid.value(newPasswordField(grid.values, "res2004"));
    grid.finish();
    frame.finish(-2);
    finishDialog(this, NLMSG(15340), userField);
}

DLoginWindow::~DLoginWindow() {}

void DLoginWindow::Popup() { manageAtPosition("LoginBox"); }

void DLoginWindow::Popdown() { unmanage(); }

void DLoginWindow::setLoginCallback(DLoginButtonCallback fn, void *data)
{
    // The callback is optional: login_cb tests it, so a null pointer takes it away again. The data
    // pointer is handed back to it as it is.
    loginCallback = fn;
    loginData = data;
}

void DLoginWindow::setCancelCallback(DLoginButtonCallback fn, void *data)
{
    cancelCallback = fn;
    cancelData = data;
}

void DLoginWindow::getUsername(char *buffer, int size)
{
    // Without the field the buffer is not touched, so pass one that is already terminated, as
    // DoLoginDialog does with its zeroed Secret.
    if (userField) userField->getText(buffer, size);
}

void DLoginWindow::getPassword(char *buffer, int size)
{
    if (passwordField) passwordField->getPassword(buffer, size);
}

void DLoginWindow::setUsername(const char *name)
{
    if (userField) userField->setText(name ? name : "");
}

void DLoginWindow::setPasswordActive(vrBool_t active)
{
    if (!passwordField) return;
    // Only bTrue opens the field for typing; any other value makes it insensitive.
    if (active == bTrue) passwordField->sensitive();
    else passwordField->insensitive();
}

void DLoginWindow::setFocusToPassword(vrBool_t on)
{
    focusToPassword = on;
    // The cast gives the conditional one common type, the base class, to which userField then
    // converts.
    MotifComponent *first = on == bTrue ? static_cast<MotifComponent *>(passwordField) : userField;
    // Replaces the initial focus that finishDialog gave to the user field. ProcessAsModalDialog
    // makes the same choice from focusToPassword, so the flag and this resource have to change
    // together.
    if (first && first->getWidget()) XtVaSetValues(getWidget(), XmNinitialFocus, first->getWidget(), nullptr);
}

int DLoginWindow::ProcessAsModalDialog()
{
    Popup();
    focus(focusToPassword == bTrue ? static_cast<MotifComponent *>(passwordField) : userField);
    waitFor(state);
    // Popdown hides the window but destroys nothing, so the caller can still read the fields after
    // this returns and must delete the dialog only afterwards.
    Popdown();
    return state;
}

void DLoginWindow::login_cb(Widget, void *clientData, void *)
{
    auto *self = static_cast<DLoginWindow *>(clientData);
    // The answer is recorded before the registered callback runs. That callback is still inside
    // the nested event loop, with the dialog on the screen.
    self->state = 1;
    if (self->loginCallback) self->loginCallback(self->loginData);
}

void DLoginWindow::cancel_cb(Widget, void *clientData, void *)
{
    auto *self = static_cast<DLoginWindow *>(clientData);
    // Cancel is the closing button of the row, so the window manager's close arrives here too and
    // counts as a cancel.
    self->state = 2;
    if (self->cancelCallback) self->cancelCallback(self->cancelData);
}

int DoLoginDialog(char *user, unsigned short userSize, char *, unsigned short, unsigned short, char *password,
                  unsigned short passwordSize, vrBool_t passwordNeeded)
{
    // The three unnamed parameters, among them the server list and its count, are accepted but not
    // read.
    MotifApplication *app = application();
    if (!app) return RC_ABORT_BY_USER;
    DLoginWindow *dialog = new DLoginWindow(app);
    if (!dialog) return RC_ABORT_BY_USER;
    dialog->setPasswordActive(passwordNeeded);
    if (user && *user) {
        dialog->setUsername(user);
        // With the name known, only the password is left to type. A user "NODE1" and bTrue start
        // in the password field; with bFalse that field is insensitive, so the focus stays on the
        // name.
        if (passwordNeeded == bTrue) dialog->setFocusToPassword(bTrue);
    } else {
        dialog->setUsername("");
    }
    // Starts as the refusal, so every path but the accepted one returns it.
    int rc = RC_ABORT_BY_USER;
    if (dialog->ProcessAsModalDialog() == 1) {
        Secret typedUser, typedPassword;
        dialog->getUsername(typedUser.get(), kTyped);
        // Skipped when no password is needed; the zeroed working copy then gives the caller an
        // empty string.
        if (passwordNeeded == bTrue) dialog->getPassword(typedPassword.get(), kTyped);
        // Both answers fit, or neither is taken: a name or password cut to the buffer would be another one.
        const bool userFits = !user || strlen(typedUser.get()) < userSize;
        // A null buffer counts as fitting, since the caller does not want that answer. With
        // userSize 9, a name of nine letters leaves both buffers as they were, even if the
        // password would fit.
        const bool passwordFits = !password || strlen(typedPassword.get()) < passwordSize;
        if (userFits && passwordFits) {
            if (user) fits(typedUser.get(), user, userSize);
            if (password) fits(typedPassword.get(), password, passwordSize);
            rc = 0;
        } else {
            // This entry does not ask again: rc stays RC_ABORT_BY_USER, so to the caller a refused
            // entry looks like a cancel. DoPassword, in contrast, shows its dialog once more.
            warning(NLMSG(5063));
        }
    }
    if (rc == 0 && passwordNeeded != bTrue && password && passwordSize) password[0] = '\0';
    delete dialog;
    return rc;
}

// ---- The password prompt

DPassword::DPassword(MotifComponent *parent)
    : DBaseWindow(parent, application(), "res2100"), passwordField(nullptr), nodeLabel(nullptr), state(0)
{
    addButtons(this, {{"res2003", NLMSG(15351), ok_cb}, {"res1033", NLMSG(15352), cancel_cb}}, 1, "res2100", this);
    Frame frame(getForm(), "password", application(), false);
    MotifLineForm *content = frame.content;
    *content += new MotifLabel(content, "res2004", NLMSG(15353), 'C');
    content->addCharSpace(1);
    MotifLineForm *nodeRow = nullptr;
    content->addRowForm(nodeRow, "DPassword");
    *nodeRow += new MotifLabel(nodeRow, "", NLMSG(15354), 'L');
    nodeRow->addCharSpace(1);
    // The node is not known yet, so the label starts with a blank and setName fills it before the
    // dialog is shown.
    nodeLabel = new MotifLabel(nodeRow, "", " ", 'C');
    *nodeRow += nodeLabel;
    nodeRow->Arrange('R', 2);
    content->addCharSpace(1);
    passwordField = newPasswordField(content, "res2004");
    *content += passwordField;
    frame.finish(-2);
    finishDialog(this, NLMSG(15350), passwordField);
}

DPassword::~DPassword() {}

DPassword *DPassword::CreatePassword(MotifComponent *parent) { return new DPassword(parent); }

void DPassword::setName(const char *node) { setLabel(nodeLabel, node); }

void DPassword::getPassword(char *buffer, int size)
{
    if (passwordField) passwordField->getPassword(buffer, size);
}

int DPassword::execute()
{
    // Shows and hides the window within one call, so it can be called again on the same object, as
    // DoPassword does after a refused entry.
    setApplicationModal();
    manage();
    focus(passwordField);
    waitFor(state);
    unmanage();
    return state;
}

// Setting the state is all that is needed: the wait in execute() watches it and ends.
void DPassword::ok_cb(Widget, void *clientData, void *) { static_cast<DPassword *>(clientData)->state = 1; }

void DPassword::cancel_cb(Widget, void *clientData, void *) { static_cast<DPassword *>(clientData)->state = 2; }

int DoPassword(char *node, char *password, unsigned short size)
{
    MotifApplication *app = application();
    if (!app || !password || size == 0) return RC_ABORT_BY_USER;
    DPassword *dialog = DPassword::CreatePassword(app);
    if (!dialog) return RC_ABORT_BY_USER;
    dialog->setName(node);
    int rc = RC_ABORT_BY_USER;
    for (;;) {
        if (dialog->execute() != 1) break;
        Secret typed;
        dialog->getPassword(typed.get(), kTyped);
        // An empty password is accepted here and the case is kept, unlike in the password change.
        // The caller's buffer is written on success only, so a cancel leaves it as it was.
        if (fits(typed.get(), password, size)) {
            rc = 0;
            break;
        }
        warning(NLMSG(5063));
    }
    delete dialog;
    return rc;
}

// ---- The password change

DChangePassword::DChangePassword(MotifComponent *parent)
    : DBaseWindow(parent, application(), "res2200"), oldField(nullptr), newField(nullptr), confirmField(nullptr),
      state(0), explanation(nullptr), nodeLabel(nullptr)
{
    addButtons(this, {{"res2205", NLMSG(15300), ok_cb}, {"res1033", NLMSG(15301), cancel_cb}}, 1, "res2200", this);
    Frame frame(getForm(), "passold", application(), false);
    // Begins with the text for an expired password. DoChangePassword replaces it when the user
    // asked for the change.
    explanation = new MotifLabel(frame.content, "", NLMSG(15303), 'C');
    *frame.content += explanation;
    frame.content->addCharSpace(1);
    Grid grid(frame.content);
    grid.caption("", NLMSG(15304), 'R');
    grid.caption("res2201", NLMSG(15305), 'R');
    grid.caption("res2202", NLMSG(15306), 'R');
    grid.caption("res2203", NLMSG(15307), 'R');
    nodeLabel = grid.value(new MotifLabel(grid.values, "", " ", 'L'));
    oldField = grid.value(newPasswordField(grid.values, "res2201"));
    newField = grid.value(newPasswordField(grid.values, "res2202"));
    confirmField = grid.value(newPasswordField(grid.values, "res2203"));
    grid.finish();
    frame.finish(-2);
    finishDialog(this, NLMSG(15302), oldField);
}

DChangePassword::~DChangePassword() {}

DChangePassword *DChangePassword::CreateChangePassword(MotifComponent *parent) { return new DChangePassword(parent); }

void DChangePassword::setNodeName(const char *node) { setLabel(nodeLabel, node); }

void DChangePassword::setExpiredString(const char *text) { setLabel(explanation, text); }

void DChangePassword::ok_cb(Widget, void *clientData, void *) { static_cast<DChangePassword *>(clientData)->state = 1; }

void DChangePassword::cancel_cb(Widget, void *clientData, void *)
{
    static_cast<DChangePassword *>(clientData)->state = 2;
}

int DoPasswordExpDialog(char *node, char *oldPassword, char *newPassword, unsigned short size)
{
    return DoChangePassword(node, oldPassword, newPassword, size, bTrue);
}

int DoNewPassword(char *node, char *oldPassword, char *newPassword, unsigned short size)
{
    return DoChangePassword(node, oldPassword, newPassword, size, bFalse);
}

int DoChangePassword(char *node, char *oldPassword, char *newPassword, unsigned short size, vrBool_t expired)
{
    MotifApplication *app = application();
    if (!app || !oldPassword || !newPassword || size == 0) return RC_ABORT_BY_USER;
    DChangePassword *dialog = DChangePassword::CreateChangePassword(app);
    if (!dialog) return RC_ABORT_BY_USER;
    dialog->setNodeName(node);
    if (expired == bFalse) dialog->setExpiredString(DGuiUtil::ciGetNLSMessage(NLMSG(15302)));
    dialog->setApplicationModal();
    dialog->manage();
    // The dialog is managed once, outside the loop. After a warning it stays up and its fields are
    // not cleared here, so the user can correct the entry.
    focus(dialog->oldField);
    int rc = RC_ABORT_BY_USER;
    for (;;) {
        waitFor(dialog->state);
        if (dialog->state != 1) break;
        Secret typedOld, typedNew, typedConfirm;
        typedPassword(dialog->oldField, typedOld.get());
        typedPassword(dialog->newField, typedNew.get());
        typedPassword(dialog->confirmField, typedConfirm.get());
        // Upper-cased before the comparison, so "Secret1" and "SECRET1" agree, and the upper-cased
        // text is what the caller receives.
        StrUpper(typedOld.get());
        StrUpper(typedNew.get());
        StrUpper(typedConfirm.get());
        // The order of the tests decides the warning. A mismatch comes first, so an empty new
        // password is reported as such only when the confirmation is empty too.
        if (strcmp(typedNew.get(), typedConfirm.get()) != 0) {
            warning(NLMSG(5009));
        } else if (typedNew.get()[0] == '\0') {
            warning(NLMSG(5144));
        } else if (strlen(typedOld.get()) >= size || strlen(typedNew.get()) >= size) {
            // Both passwords share one size and are measured before either is copied, so the
            // caller never gets one without the other. That is why the results of fits below need
            // no test.
            warning(NLMSG(5063));
        } else {
            fits(typedOld.get(), oldPassword, size);
            fits(typedNew.get(), newPassword, size);
            rc = 0;
            break;
        }
    }
    dialog->unmanage();
    delete dialog;
    return rc;
}

// ---- The open registration

DOpenRegistration::DOpenRegistration(MotifComponent *parent)
    : DBaseWindow(parent, application(), "res2800"), passwordField(nullptr), confirmField(nullptr),
      contactField(nullptr), nodeLabel(nullptr), state(0)
{
    addButtons(this, {{"res2803", NLMSG(15866), ok_cb}, {"", NLMSG(15865), cancel_cb}}, 1, "res2800", this);
    Frame frame(getForm(), "password", application(), false);
    addHeading(frame.content, "", NLMSG(15861));
    Grid grid(frame.content);
    grid.caption("", NLMSG(15862), 'R');
    grid.caption("", NLMSG(15863), 'R');
    grid.caption("", NLMSG(15864), 'R');
    grid.caption("", 0, 'R');
    nodeLabel = grid.value(new MotifLabel(grid.values, "", " ", 'L'));
    contactField = grid.value(new MotifTextLine(grid.values, "res2801", nullptr, nullptr));
    passwordField = grid.value(newPasswordField(grid.values, "res2802"));
    // Both password fields carry the widget name res2802, so tell them apart by their pointers and
    // not by name.
    confirmField = grid.value(newPasswordField(grid.values, "res2802"));
    grid.finish();
    frame.finish(-2);
    finishDialog(this, NLMSG(15860), contactField);
}

DOpenRegistration::~DOpenRegistration() {}

DOpenRegistration *DOpenRegistration::CreateOpenRegistration(MotifComponent *parent)
{
    return new DOpenRegistration(parent);
}

void DOpenRegistration::ok_cb(Widget, void *clientData, void *)
{
    // Here 2 means OK and 1 cancel, the reverse of the other password dialogs; DoOpenRegDialog
    // tests for 2 accordingly.
    static_cast<DOpenRegistration *>(clientData)->state = 2;
}

void DOpenRegistration::cancel_cb(Widget, void *clientData, void *)
{
    static_cast<DOpenRegistration *>(clientData)->state = 1;
}

int DoOpenRegDialog(char *node, char *password, unsigned short passwordSize, char *contact, unsigned short contactSize)
{
    MotifApplication *app = application();
    if (!app || !password || !contact || passwordSize == 0 || contactSize == 0) return RC_ABORT_BY_USER;
    // Cleared before anything can fail, so after a cancel the caller finds empty strings and not
    // old contents.
    password[0] = '\0';
    contact[0] = '\0';
    DOpenRegistration *dialog = DOpenRegistration::CreateOpenRegistration(app);
    if (!dialog) return RC_ABORT_BY_USER;
    setLabel(dialog->nodeLabel, node);
    dialog->setApplicationModal();
    dialog->manage();
    focus(dialog->contactField);
    int rc = RC_ABORT_BY_USER;
    for (;;) {
        waitFor(dialog->state);
        if (dialog->state != 2) break;
        Secret typed, confirmation;
        typedPassword(dialog->passwordField, typed.get());
        typedPassword(dialog->confirmField, confirmation.get());
        StrUpper(typed.get());
        StrUpper(confirmation.get());
        // The call of fits has to stay the last test, because it also copies: by then the two
        // entries agree and are not empty. When it refuses, nothing is written and the password
        // stays empty.
        if (strcmp(typed.get(), confirmation.get()) != 0) {
            warning(NLMSG(5009));
        } else if (typed.get()[0] == '\0') {
            warning(NLMSG(5144));
        } else if (!fits(typed.get(), password, passwordSize)) {
            warning(NLMSG(5063));
        } else {
            // The contact is no secret: a longer one is cut to the buffer.
            if (dialog->contactField) dialog->contactField->getText(contact, contactSize);
            rc = 0;
            break;
        }
    }
    dialog->unmanage();
    delete dialog;
    return rc;
}

// ---- The connection information

DConnectionInfo::DConnectionInfo(MotifComponent *parent) : DDialog(parent, application(), "res3700"), state(0), values{}
{
    addButtons(this, {{"ok-button", NLMSG(15122), close_cb}}, 0, "res3700", this);
    Frame frame(getForm(), "coninfo", application(), true);
    MotifLineForm *content = frame.content;
    *content += new MotifLabel(content, "restartwindow", NLMSG(15120), 'C');
    content->addCharSpace(1);
    Grid grid(content);
    // The rows: caption message, or 0 for a separator between the groups.
    constexpr int rows[] = {NLMSG(15110),
                            NLMSG(15111),
                            NLMSG(15112),
                            NLMSG(15113),
                            NLMSG(15114),
                            NLMSG(15115),
                            0,
                            NLMSG(15116),
                            NLMSG(15118),
                            0,
                            NLMSG(15117),
                            NLMSG(15119)};
    // Counts captions, not separators. Twelve entries less two zeros make ten labels, exactly
    // DCONNINFO_VALUES; a further caption needs a larger constant, or the store below runs past
    // the array.
    int value = 0;
    for (int caption : rows) {
        if (!caption) {
            // The separator goes into both columns, so the rows after it stay level.
            grid.captions->addSeparator('S');
            grid.values->addSeparator('S');
            continue;
        }
        char name[16];
        // Value 0 gives res3701 and value 7 gives res3708; values 8 and 9 are held at 7 and share
        // res3708.
        snprintf(name, sizeof name, "res%d", 3701 + (value < 8 ? value : 7));
        grid.caption(name, caption, 'R');
        values[value++] = grid.value(new MotifLabel(grid.values, name, " ", 'L'));
    }
    grid.finish();
    frame.finish(-2);
    finishDialog(this, NLMSG(15121), nullptr);
}

DConnectionInfo::~DConnectionInfo() {}

void DConnectionInfo::ciSetFields(const loginConnInfo_t *info)
{
    // Without a record the labels keep the blank they were built with.
    if (!info) return;
    char fromNode[SESS_NAME_SIZE + 1] = "", fromOwner[SESS_NAME_SIZE + 1] = "";
    // This local hides the member `state` inside the block. The names are copied with a limit, so
    // a longer one is cut to SESS_NAME_SIZE characters and still terminated.
    if (DcgAppState *state = gSoup.appState) {
        if (state->fromNode) snprintf(fromNode, sizeof fromNode, "%s", state->fromNode);
        if (state->fromOwner) snprintf(fromOwner, sizeof fromOwner, "%s", state->fromOwner);
    }
    auto orElse = [](const char *text, const char *other) { return text && *text ? text : other; };
    // The order must follow the captions in the constructor, since text and label meet by index:
    // entry 7, the owner, stands beside message 15118. With no from-node in the application state,
    // entry 8 shows the record's accessNode.
    const char *shown[DCONNINFO_VALUES] = {
        info->serverName,
        info->serverType,
        info->serverLevel,
        info->backDelete,
        info->archDelete,
        info->lastAccess,
        info->nodeName,
        orElse(info->owner, "root"),
        orElse(fromNode, info->accessNode),
        orElse(fromOwner, "root"),
    };
    for (int i = 0; i < DCONNINFO_VALUES; ++i) setLabel(values[i], shown[i]);
}

void DConnectionInfo::close_cb(Widget, void *clientData, void *)
{
    static_cast<DConnectionInfo *>(clientData)->state = 1;
}

void DoConnectionInfo(const loginConnInfo_t *info)
{
    MotifApplication *app = application();
    if (!app) return;
    DConnectionInfo *dialog = new DConnectionInfo(app);
    if (!dialog) return;
    dialog->ciSetFields(info);
    dialog->setApplicationModal();
    dialog->manage();
    // The state is not looked at afterwards, because closing is the only answer this dialog has.
    waitFor(dialog->state);
    dialog->unmanage();
    delete dialog;
}
