// Picking a file or a directory with the Motif file chooser. MotifFileSelectionDialog wraps an
// XmFileSelectionDialog whose texts all come from the caller and whose Help button is hidden; its static
// DoFileSelection runs it modally on a path and hands the chosen path back. MotifFileWithSelectionButton is a
// small form for dialogs: a title and a button on one row, the current file name below; the button runs the
// chooser and shows what was chosen.
#pragma once
#include "client/unx/motif/motform.h"
#include <Xm/FileSB.h>

class MotifApplication;
class MotifLabel;
class MotifPushButton;

// Bytes of the path buffer that the bounded-less DoFileSelection expects its caller to give.
inline constexpr int kMotifPathBuffer = 1024;

class MotifFileSelectionDialog : public MotifComponent {
public:
    MotifComponentCallback okCallback;     // after OK, or null
    MotifComponentCallback cancelCallback; // after Cancel, or null
    void *clientData;                      // shared by both callbacks
    char *selection;                       // the path of the last OK, from Motif (XtFree); null before one
    int result;                            // 0 while the modal wait runs, 1 after OK, 2 after Cancel
    int selectionLimit;                    // DoFileSelection: bytes of the caller's buffer, 0 when not waiting

    // Created unmanaged; the caller manages it to show it. A null name gives "MotifFileSelectionDialog".
    MotifFileSelectionDialog(MotifComponent *parent, const char *name, MotifComponentCallback ok,
                             MotifComponentCallback cancel, void *clientData, char directoriesOnly,
                             const char *filterLabel, const char *directoryListLabel, const char *fileListLabel,
                             const char *selectionLabel, const char *okLabel, const char *filterButtonLabel,
                             const char *cancelLabel);
    // Frees the selection; the widget stays with its shell.
    ~MotifFileSelectionDialog() override;

    // The directory listed; "/" for a null or empty path.
    void setPath(const char *path);
    // Opens the directory of the path (the root when it has no '/' but at its start) with the path selected.
    // A null or empty path changes nothing.
    void setSelection(const char *path);
    // The whole selection, or an empty text when there is none.
    void getSelection(char *buffer);
    // At most size - 1 characters, terminated; size must be at least 1.
    void getSelection(char *buffer, int size);
    void setTitel(const char *title);
    void setOKCallback(MotifComponentCallback fn, void *data);
    void setCancelCallback(MotifComponentCallback fn, void *data);
    void OkCB(Widget w, XmFileSelectionBoxCallbackStruct *data);
    void CancelCB(Widget w, XmFileSelectionBoxCallbackStruct *data);

    static void ok_cb(Widget w, void *clientData, void *callData);
    static void cancel_cb(Widget w, void *clientData, void *callData);
    // The modal wait's callbacks; the client data is the chooser. DoOKCB leaves the wait running (and rings the
    // bell) while the selection does not fit the waiting caller's buffer.
    static void DoCancelCB(Widget w, void *clientData, void *callData);
    static void DoOKCB(Widget w, void *clientData, void *callData);

    // Runs the chooser modally on `path` (empty: Motif's default directory, nothing selected). 1 with the chosen
    // path in `path` after OK, else 0 with `path` emptied. Closing the window through the window manager counts
    // as Cancel. A path that does not fit `pathSize` bytes is not accepted: the chooser stays open.
    static int DoFileSelection(MotifComponent *parent, MotifApplication *app, char *path, int pathSize,
                               char directoriesOnly, const char *title, const char *filterLabel,
                               const char *directoryListLabel, const char *fileListLabel, const char *selectionLabel,
                               const char *okLabel, const char *filterButtonLabel, const char *cancelLabel);
    // The same for a buffer of kMotifPathBuffer bytes.
    static int DoFileSelection(MotifComponent *parent, MotifApplication *app, char *path, char directoriesOnly,
                               const char *title, const char *filterLabel, const char *directoryListLabel,
                               const char *fileListLabel, const char *selectionLabel, const char *okLabel,
                               const char *filterButtonLabel, const char *cancelLabel);
};

inline constexpr int kMotifFileNameSize = 500;
inline constexpr int kMotifChooserTextSize = 200;

class MotifFileWithSelectionButton : public MotifLineForm {
public:
    // The chooser texts, in order.
    enum {
        Title,
        FilterLabel,
        DirectoryListLabel,
        FileListLabel,
        SelectionLabel,
        OkLabel,
        FilterButtonLabel,
        CancelLabel,
        ChooserTexts
    };

    MotifApplication *application;
    MotifPushButton *selectionButton;
    MotifLabel *titleLabel;
    MotifLabel *fileLabel;
    char directoriesOnly;
    char fileName[kMotifFileNameSize];                      // at most 499 characters
    char chooserTexts[ChooserTexts][kMotifChooserTextSize]; // each cut to 199 characters

    // Every text as a message number; an empty name shows a single blank.
    MotifFileWithSelectionButton(MotifComponent *parent, const char *name, MotifApplication *app, const char *fileName,
                                 char directoriesOnly, int labelMessage, int buttonMessage, int titleMessage,
                                 int filterLabelMessage, int directoryListLabelMessage, int fileListLabelMessage,
                                 int selectionLabelMessage, int okLabelMessage, int filterButtonLabelMessage,
                                 int cancelLabelMessage);
    // The texts themselves; an empty name shows an empty label.
    MotifFileWithSelectionButton(MotifComponent *parent, const char *name, MotifApplication *app, const char *fileName,
                                 char directoriesOnly, const char *label, const char *buttonText, const char *title,
                                 const char *filterLabel, const char *directoryListLabel, const char *fileListLabel,
                                 const char *selectionLabel, const char *okLabel, const char *filterButtonLabel,
                                 const char *cancelLabel);
    ~MotifFileWithSelectionButton() override;

    // At most 499 characters are kept; an empty name shows a single blank. Null changes nothing.
    void setFilename(const char *name);
    void getFilename(char *buffer);
    void getFilename(char *buffer, int size);
    void PushButtonCB();
    static void push_button_cb(Widget w, void *clientData, void *callData);

private:
    void build(const char *fileName, const char *label, const char *buttonText, const char *const texts[ChooserTexts],
               bool blankForEmpty);
};
