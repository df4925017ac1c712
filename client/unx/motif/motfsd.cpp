// The file chooser over XmFileSelectionDialog, its modal run, and the file field that uses it.
#include "client/unx/motif/motfsd.h"
#include "client/unx/motif/motalloc.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motmsg.h"
#include "common/ut/strutil.h"
#include <Xm/DialogS.h>
#include <Xm/MwmUtil.h>
#include <Xm/Protocols.h>
#include <cstring>
#include <string>

namespace {

// Bounded copy that always terminates; size must be at least 1.
void copyBounded(char *to, const char *from, int size)
{
    // The span carries the length with the pointer, so the limit counts the terminator: a size of
    // 500 leaves room for 499 characters.
    utCopyText(std::span<char>(to, static_cast<size_t>(size)), from);
}

// A compound string for a label text, freed when it goes out of scope.
class Text {
public:
    // A null text becomes an empty compound string, so there is one to free in the destructor in
    // either case. Copying is deleted because two holders of the same XmString would free it
    // twice.
    explicit Text(const char *text) : s_(XmStringCreateLocalized(const_cast<char *>(text ? text : ""))) {}
    ~Text() { XmStringFree(s_); }
    Text(const Text &) = delete;
    Text &operator=(const Text &) = delete;
    XmString get() const { return s_; }

private:
    XmString s_;
};

// The window manager's close of the chooser answers as Cancel would, so that a modal wait ends.
void closedByWindowManager(Widget, XtPointer clientData, XtPointer)
{
    // The client data is the chooser registered in its constructor. Calling the widget's own
    // cancel callbacks takes the same path as the button: cancel_cb, then CancelCB, then
    // cancelCallback, which during a modal run is DoCancelCB. The call data is null on this path,
    // so a cancel callback can't count on a Motif structure.
    auto *dialog = static_cast<MotifFileSelectionDialog *>(clientData);
    if (dialog->widget) XtCallCallbacks(dialog->widget, XmNcancelCallback, nullptr);
}

} // namespace

MotifFileSelectionDialog::MotifFileSelectionDialog(MotifComponent *parent, const char *name, MotifComponentCallback ok,
                                                   MotifComponentCallback cancel, void *data, char directoriesOnly,
                                                   const char *filterLabel, const char *directoryListLabel,
                                                   const char *fileListLabel, const char *selectionLabel,
                                                   const char *okLabel, const char *filterButtonLabel,
                                                   const char *cancelLabel)
    : MotifComponent(name), okCallback(nullptr), cancelCallback(nullptr), clientData(nullptr), selection(nullptr),
      result(0), selectionLimit(0)
{
    // These holders live until the constructor returns. They have to outlast the widget's creation
    // below, because args stores only the XmString pointers; the widget makes its own copies while
    // it is created.
    Text filter(filterLabel), dirList(directoryListLabel), fileList(fileListLabel), sel(selectionLabel),
        okText(okLabel), apply(filterButtonLabel), cancelText(cancelLabel);
    // Seven labels and the optional type mask fill all eight entries, so a further resource needs
    // a larger array.
    Arg args[8];
    Cardinal n = 0;
    XtSetArg(args[n], XmNfilterLabelString, filter.get());
    ++n;
    XtSetArg(args[n], XmNdirListLabelString, dirList.get());
    ++n;
    XtSetArg(args[n], XmNfileListLabelString, fileList.get());
    ++n;
    XtSetArg(args[n], XmNselectionLabelString, sel.get());
    ++n;
    XtSetArg(args[n], XmNokLabelString, okText.get());
    ++n;
    XtSetArg(args[n], XmNapplyLabelString, apply.get());
    ++n;
    XtSetArg(args[n], XmNcancelLabelString, cancelText.get());
    ++n;
    // With this mask the chooser's file list shows directories in place of files. Without it
    // Motif's default mask stays in force.
    if (directoriesOnly) {
        XtSetArg(args[n], XmNfileTypeMask, XmFILE_DIRECTORY);
        ++n;
    }
    // What comes back is the file selection box, not its dialog shell. The shell is its parent,
    // which is why the title, the decorations and the final destruction go through
    // XtParent(widget).
    setWidget(XmCreateFileSelectionDialog(parent->getWidget(),
                                          const_cast<char *>(name ? name : "MotifFileSelectionDialog"), args, n));
    XtUnmanageChild(XmFileSelectionBoxGetChild(widget, XmDIALOG_HELP_BUTTON));
    // Both static callbacks get this object as client data and forward to CancelCB and OkCB. Those
    // read the callback fields at the time of the call, so setOKCallback and setCancelCallback can
    // change the target later without touching the widget.
    XtAddCallback(widget, XmNcancelCallback, cancel_cb, this);
    XtAddCallback(widget, XmNokCallback, ok_cb, this);
    okCallback = ok;
    cancelCallback = cancel;
    clientData = data;

    Widget shell = XtParent(widget);
    int decorations = 0;
    XtVaGetValues(shell, XmNmwmDecorations, &decorations, nullptr);
    // When MWM_DECOR_ALL is set, the window manager reads the other bits as decorations to leave
    // out, so it has to be cleared for them to mean what to show. For example, a starting value of
    // -1 has every bit set; after these two lines the border, resize handles and title remain,
    // while menu, minimize and maximize are gone.
    decorations |= MWM_DECOR_RESIZEH;
    decorations &= ~(MWM_DECOR_ALL | MWM_DECOR_MENU | MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE);
    XtVaSetValues(shell, XmNmwmDecorations, decorations, nullptr);
    // False makes the server create the atom if it does not exist yet, so the protocol callback
    // below always has a real atom to attach to.
    Atom deleteWindow = XmInternAtom(XtDisplay(shell), const_cast<char *>("WM_DELETE_WINDOW"), False);
    XmAddWMProtocolCallback(shell, deleteWindow, closedByWindowManager, this);
}

MotifFileSelectionDialog::~MotifFileSelectionDialog()
{
    // XtFree accepts null, so a chooser that never saw an OK needs no test here.
    XtFree(selection);
    selection = nullptr;
}

void MotifFileSelectionDialog::setPath(const char *path)
{
    // The compound string only has to last for the XtVaSetValues call, as the widget keeps its own
    // copy.
    Text directory(path && *path ? path : "/");
    XtVaSetValues(widget, XmNdirectory, directory.get(), nullptr);
}

void MotifFileSelectionDialog::setSelection(const char *path)
{
    if (!path || !*path) return;
    std::string directory(path);
    // The directory is what stands before the last slash: "/home/a/b.txt" gives "/home/a". In
    // "/etc" the slash is at position 0 and the part before it would be empty, so the root is
    // used; "notes" has no slash and gets the root too.
    size_t slash = directory.rfind('/');
    directory = slash == std::string::npos || slash == 0 ? "/" : directory.substr(0, slash);
    setPath(directory.c_str());
    // The full path goes in after the directory. A change of XmNdirectory makes Motif search again
    // and may rewrite the selection text, so the opposite order could lose the path.
    Text spec(path);
    XtVaSetValues(widget, XmNdirSpec, spec.get(), nullptr);
}

void MotifFileSelectionDialog::getSelection(char *buffer)
{
    // The copy has no bound, so the buffer must hold the whole selection and its terminator. A
    // caller with a fixed buffer uses the overload that takes a size.
    if (!buffer) return;
    strcpy(buffer, selection ? selection : "");
}

void MotifFileSelectionDialog::getSelection(char *buffer, int size)
{
    if (!buffer || size < 1) return;
    copyBounded(buffer, selection, size);
}

void MotifFileSelectionDialog::setTitel(const char *title)
{
    // The title belongs to the dialog shell, hence the parent of the widget. A null title keeps
    // the present one.
    if (title) XtVaSetValues(XtParent(widget), XtNtitle, title, nullptr);
}

void MotifFileSelectionDialog::setOKCallback(MotifComponentCallback fn, void *data)
{
    // The one clientData field serves OK and Cancel alike, so whichever setter runs last decides
    // what both callbacks receive. DoFileSelection passes the chooser to both, which makes its
    // order of calls irrelevant.
    okCallback = fn;
    clientData = data;
}

void MotifFileSelectionDialog::setCancelCallback(MotifComponentCallback fn, void *data)
{
    cancelCallback = fn;
    clientData = data;
}

void MotifFileSelectionDialog::OkCB(Widget w, XmFileSelectionBoxCallbackStruct *data)
{
    // The old path is released and cleared before the new one is fetched, so a missing value or a
    // failed conversion leaves null and not a dangling pointer. XmStringGetLtoR allocates the
    // text, and this object owns it until the next OK or its destruction.
    XtFree(selection);
    selection = nullptr;
    if (data && data->value) XmStringGetLtoR(data->value, const_cast<char *>(XmSTRING_DEFAULT_CHARSET), &selection);
    // The callback runs last because it may read the selection, as DoOKCB does to check the
    // length.
    if (okCallback) okCallback(w, clientData, data);
}

void MotifFileSelectionDialog::CancelCB(Widget w, XmFileSelectionBoxCallbackStruct *data)
{
    if (cancelCallback) cancelCallback(w, clientData, data);
}

void MotifFileSelectionDialog::ok_cb(Widget w, void *clientData, void *callData)
{
    static_cast<MotifFileSelectionDialog *>(clientData)
        ->OkCB(w, static_cast<XmFileSelectionBoxCallbackStruct *>(callData));
}

void MotifFileSelectionDialog::cancel_cb(Widget w, void *clientData, void *callData)
{
    static_cast<MotifFileSelectionDialog *>(clientData)
        ->CancelCB(w, static_cast<XmFileSelectionBoxCallbackStruct *>(callData));
}

void MotifFileSelectionDialog::DoCancelCB(Widget, void *clientData, void *)
{
    // Any value other than 0 ends the modal wait; 2 keeps a cancel apart from the 1 that
    // DoFileSelection takes as accepted.
    static_cast<MotifFileSelectionDialog *>(clientData)->result = 2;
}

void MotifFileSelectionDialog::DoOKCB(Widget w, void *clientData, void *)
{
    auto *dialog = static_cast<MotifFileSelectionDialog *>(clientData);
    // The comparison uses >= because the terminator needs a byte as well. With a limit of 1024, a
    // path of 1023 characters is accepted, while one of 1024 rings the bell and leaves result at
    // 0, so the user can choose again. A limit of 0 switches the check off.
    if (dialog->selectionLimit > 0 && dialog->selection &&
        strlen(dialog->selection) >= static_cast<size_t>(dialog->selectionLimit)) {
        XBell(XtDisplay(w), 0);
        return;
    }
    dialog->result = 1;
}

int MotifFileSelectionDialog::DoFileSelection(MotifComponent *parent, MotifApplication *app, char *path, int pathSize,
                                              char directoriesOnly, const char *title, const char *filterLabel,
                                              const char *directoryListLabel, const char *fileListLabel,
                                              const char *selectionLabel, const char *okLabel,
                                              const char *filterButtonLabel, const char *cancelLabel)
{
    // Without a usable buffer there is nowhere to put even an empty path, so this returns before
    // the path is touched or a widget is created.
    if (!path || pathSize < 1) return 0;
    // The callbacks start out null because their client data must be the chooser itself, whose
    // address is known only after construction. They are set just below, before the dialog is
    // shown.
    MotifFileSelectionDialog *chooser = new MotifFileSelectionDialog(
        parent, nullptr, nullptr, nullptr, nullptr, directoriesOnly, filterLabel, directoryListLabel, fileListLabel,
        selectionLabel, okLabel, filterButtonLabel, cancelLabel);
    if (!chooser) {
        path[0] = '\0';
        return 0;
    }
    chooser->setCancelCallback(DoCancelCB, chooser);
    chooser->setOKCallback(DoOKCB, chooser);
    chooser->setTitel(title);
    // The wait takes the chooser down itself: OK with a path too long for the caller's buffer keeps it up.
    XtVaSetValues(chooser->widget, XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL, XmNautoUnmanage, False, nullptr);
    // The caller's path is only read here; it is overwritten once the wait is over, with the
    // choice or with an empty text.
    if (*path) chooser->setSelection(path);
    chooser->selectionLimit = pathSize;
    chooser->manage();
    // Events keep being handled inside this call, and the chooser's callbacks write the result
    // field it watches. The chooser therefore has to stay alive until the call returns.
    app->ProcessEventAndWaitFor(&chooser->result);
    int accepted = chooser->result == 1;
    if (accepted) chooser->getSelection(path, pathSize);
    else path[0] = '\0';
    chooser->unmanage();
    // The chooser is this call's own: its dialog shell goes with it, so that repeated choices leave nothing behind.
    Widget shell = XtParent(chooser->widget);
    // The shell was fetched first because widget is a member and can't be read after the delete.
    // The destructor frees only the path, so the widgets are destroyed separately through the
    // shell, which takes the selection box with it.
    delete chooser;
    XtDestroyWidget(shell);
    return accepted;
}

int MotifFileSelectionDialog::DoFileSelection(MotifComponent *parent, MotifApplication *app, char *path,
                                              char directoriesOnly, const char *title, const char *filterLabel,
                                              const char *directoryListLabel, const char *fileListLabel,
                                              const char *selectionLabel, const char *okLabel,
                                              const char *filterButtonLabel, const char *cancelLabel)
{
    return DoFileSelection(parent, app, path, kMotifPathBuffer, directoriesOnly, title, filterLabel, directoryListLabel,
                           fileListLabel, selectionLabel, okLabel, filterButtonLabel, cancelLabel);
}

MotifFileWithSelectionButton::MotifFileWithSelectionButton(MotifComponent *parent, const char *name,
                                                           MotifApplication *app, const char *fileName, char dirsOnly,
                                                           int labelMessage, int buttonMessage, int titleMessage,
                                                           int filterLabelMessage, int directoryListLabelMessage,
                                                           int fileListLabelMessage, int selectionLabelMessage,
                                                           int okLabelMessage, int filterButtonLabelMessage,
                                                           int cancelLabelMessage)
    : MotifLineForm(parent, name, 'C', 6), application(app), selectionButton(nullptr), titleLabel(nullptr),
      fileLabel(nullptr), directoriesOnly(dirsOnly), fileName(), chooserTexts()
{
    // Fallback texts share one buffer, so each is copied before the next is asked for.
    const int numbers[ChooserTexts] = {
        titleMessage,          filterLabelMessage, directoryListLabelMessage, fileListLabelMessage,
        selectionLabelMessage, okLabelMessage,     filterButtonLabelMessage,  cancelLabelMessage};
    // The strings own the texts that pointers refers to, so both arrays must stay in place until
    // build has copied them into the members.
    std::string texts[ChooserTexts];
    const char *pointers[ChooserTexts];
    for (int i = 0; i < ChooserTexts; ++i) {
        texts[i] = MotifMessage(numbers[i]);
        pointers[i] = texts[i].c_str();
    }
    std::string label = MotifMessage(labelMessage);
    // A message number below 1 means the button has no text of its own; it then gets a single
    // blank and no message is looked up.
    std::string button = buttonMessage < 1 ? " " : MotifMessage(buttonMessage);
    // In the constructor body fileName is the parameter, which hides the member of the same name.
    // The member is zeroed in the initializer list and filled by build.
    build(fileName, label.c_str(), button.c_str(), pointers, true);
}

MotifFileWithSelectionButton::MotifFileWithSelectionButton(MotifComponent *parent, const char *name,
                                                           MotifApplication *app, const char *fileName, char dirsOnly,
                                                           const char *label, const char *buttonText, const char *title,
                                                           const char *filterLabel, const char *directoryListLabel,
                                                           const char *fileListLabel, const char *selectionLabel,
                                                           const char *okLabel, const char *filterButtonLabel,
                                                           const char *cancelLabel)
    : MotifLineForm(parent, name, 'C', 6), application(app), selectionButton(nullptr), titleLabel(nullptr),
      fileLabel(nullptr), directoriesOnly(dirsOnly), fileName(), chooserTexts()
{
    // The order must match the enum in the class, since PushButtonCB picks the texts by those
    // indexes. For example, okLabel stands at position 5, which is OkLabel.
    const char *texts[ChooserTexts] = {title,          filterLabel, directoryListLabel, fileListLabel,
                                       selectionLabel, okLabel,     filterButtonLabel,  cancelLabel};
    build(fileName, label, buttonText, texts, false);
}

MotifFileWithSelectionButton::~MotifFileWithSelectionButton() = default;

void MotifFileWithSelectionButton::build(const char *name, const char *label, const char *buttonText,
                                         const char *const texts[ChooserTexts], bool blankForEmpty)
{
    // Everything is copied into the object's own arrays, because the chooser texts are needed at
    // each press of the button, long after the constructor's arguments may be gone.
    copyBounded(fileName, name, sizeof fileName);
    for (int i = 0; i < ChooserTexts; ++i) copyBounded(chooserTexts[i], texts[i], sizeof chooserTexts[i]);

    MotifLineForm *upper = nullptr, *lower = nullptr;
    addRowForm(upper, "upper");
    addRowForm(lower, "lower");
    // Without both rows the form stays empty and fileLabel remains null, which is why setFilename
    // and PushButtonCB test it before use.
    if (!upper || !lower) return;
    titleLabel = new MotifLabel(upper, nullptr, label, 'C');
    if (titleLabel) *upper += titleLabel;
    upper->addCharSpace(1);
    selectionButton = new MotifPushButton(upper, nullptr, buttonText, push_button_cb, this);
    if (selectionButton) *upper += selectionButton;
    upper->addCharSpace(1);
    lower->addCharSpace(1);
    fileLabel = new MotifLabel(lower, nullptr, fileName, 'L');
    if (fileLabel) {
        *lower += fileLabel;
        // Only the constructor with message numbers asks for the blank. The one with plain texts
        // leaves an empty name as an empty label until setFilename is called.
        if (blankForEmpty && !fileName[0]) fileLabel->setLabel(" ");
    }
    // The two rows are arranged before the form that contains them, and the whole is managed last.
    upper->Arrange(-2);
    lower->Arrange(-2);
    Arrange(-2);
    manage();
}

void MotifFileWithSelectionButton::setFilename(const char *name)
{
    if (!name) return;
    // The stored name stays empty for an empty input; the blank goes to the label alone, so
    // getFilename never returns it.
    copyBounded(fileName, name, sizeof fileName);
    if (fileLabel) fileLabel->setLabel(fileName[0] ? fileName : " ");
}

void MotifFileWithSelectionButton::getFilename(char *buffer)
{
    // A buffer of 500 bytes is enough for any name, because fileName holds at most 499 characters
    // and its terminator.
    if (buffer) strcpy(buffer, fileName);
}

void MotifFileWithSelectionButton::getFilename(char *buffer, int size)
{
    if (buffer && size > 0) copyBounded(buffer, fileName, size);
}

void MotifFileWithSelectionButton::PushButtonCB()
{
    // The chooser works on a local copy because DoFileSelection empties its buffer on Cancel.
    // Returning early then leaves the stored name and the label as they were.
    char path[kMotifPathBuffer];
    copyBounded(path, fileName, sizeof fileName);
    // The application object serves twice: as the parent component of the dialog and as the owner
    // of the event loop that runs the modal wait.
    if (MotifFileSelectionDialog::DoFileSelection(application, application, path, sizeof path, directoriesOnly,
                                                  chooserTexts[Title], chooserTexts[FilterLabel],
                                                  chooserTexts[DirectoryListLabel], chooserTexts[FileListLabel],
                                                  chooserTexts[SelectionLabel], chooserTexts[OkLabel],
                                                  chooserTexts[FilterButtonLabel], chooserTexts[CancelLabel]) != 1)
        return;
    copyBounded(fileName, path, sizeof fileName);
    if (fileLabel) fileLabel->setLabel(fileName);
}

void MotifFileWithSelectionButton::push_button_cb(Widget, void *clientData, void *)
{
    static_cast<MotifFileWithSelectionButton *>(clientData)->PushButtonCB();
}
