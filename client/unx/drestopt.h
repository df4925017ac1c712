// The small modal dialogs that edit the records a restore or a retrieve runs with: what to bring back and what
// to do with objects that already exist (the options), and where to put them with how much of the directory
// structure (the destination). Both serve restore and retrieve alike; for a retrieve only texts and resource
// names change. Cancel leaves the caller's record as it was.
#pragma once
#include "client/comgui/dcgoprec.h"
#include "client/unx/dbasewin.h"

class MotifBorderLineForm;
class MotifButton;
class MotifFileWithSelectionButton;
class MotifLabelForm;
class MotifLineForm;
class MotifRadioBox;
class MotifToggleButton;

// The result state of both dialogs.
enum : int { DRESTDLG_OPEN = 0, DRESTDLG_OK = 1, DRESTDLG_CANCEL = 2 };

class DRestoreOptionsDialog : public DBaseWindow {
public:
    DcgRestOptions *options;
    int state;
    MotifBorderLineForm *contentGroup;
    MotifToggleButton *replaceReadOnly;
    MotifToggleButton *ifNewer;
    MotifLabelForm *heading;
    MotifLineForm *replaceReadOnlyColumn;
    MotifRadioBox *contentChoice; // files and directories, files only, directories only
    MotifRadioBox *replaceChoice; // prompt, do not replace, replace

    DRestoreOptionsDialog(MotifComponent *parent, MotifApplication *app);
    ~DRestoreOptionsDialog() override;

    virtual void ciSetOptions(DcgRestOptions *o);
    DcgRestOptions *ciGetOptions() { return options; }
    // The refinements follow the replace choice: read-only files only while replacing, if-newer unless
    // keeping.
    void handleReplaceButton();
    // Writes the controls into the record.
    void OkCB(Widget w);

    // Edits the record in place -> 0 after OK, 101 after Cancel (callers pass a copy).
    static int ciDoRestoreOptions(DcgRestOptions *o, MotifComponent *parent);
    static void ok_cb(Widget w, void *clientData, void *callData);
    static void cancel_cb(Widget w, void *clientData, void *callData);
    static void replace_cb(Widget w, void *clientData, void *callData);
};

class DRestoreDestinationDialog : public DBaseWindow {
public:
    DcgRestoreDestOptions *destination;
    MotifFileWithSelectionButton *pathField;
    MotifRadioBox *locationChoice;  // original location, another one
    MotifRadioBox *structureChoice; // complete path, subtree, no base, no structure
    MotifLineForm *destinationColumn;
    MotifBorderLineForm *group;
    MotifToggleButton *structureButtons[3];
    MotifLabelForm *heading;
    MotifButton *okButton;
    int state;
    // The path as ciSetOptions showed it: the field keeps fewer characters than a destination may have, and
    // a long path the user left alone is stored whole.
    char shownPath[DCG_DESTINATION_SIZE + 1];

    DRestoreDestinationDialog(MotifComponent *parent, MotifApplication *app, cliFuncState_t operation);
    ~DRestoreDestinationDialog() override;

    virtual void ciSetOptions(DcgRestoreDestOptions *d);
    // Writes the controls into the record set by ciSetOptions -> the record.
    virtual DcgRestoreDestOptions *ciGetOptions();
    // The path and structure are offered only for another location.
    void HandleRestoreRadioButton();

    // Works on a copy -> 0 after OK with the copy written back, 101 after Cancel with the record untouched.
    static int ciDoRestoreDestination(DcgRestoreDestOptions *d, MotifComponent *, MotifComponent *);
    static void ok_cb(Widget w, void *clientData, void *callData);
    static void cancel_cb(Widget w, void *clientData, void *callData);
    static void restore_radio_cb(Widget w, void *clientData, void *callData);
};
