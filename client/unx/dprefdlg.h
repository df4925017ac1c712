// The preferences notebook: an application-modal dialog of six pages (General, Scheduler, Backup,
// Communication, Restore, National language) over the preferences record of client/comgui/optcommon.h. Every
// preference that may not be written is insensitive; the controls that depend on a radio box follow it; OK and
// Apply write the changes into the option files, and a save that fails says why and leaves the dialog open.
// The dialog deletes itself on OK and Cancel.
#pragma once
#include "client/comgui/optcommon.h"
#include "client/unx/dbasewin.h"

class MotifArrowedInt;
class MotifFileWithSelectionButton;
class MotifIntField;
class MotifLabel;
class MotifLineForm;
class MotifNoteBook;
class MotifOptionMenu;
class MotifRadioBox;
class MotifTextLine;
class MotifToggleButton;

// The controls of one log file's frame.
struct DPrefLogControls {
    MotifFileWithSelectionButton *file;
    MotifToggleButton *pruned;
    MotifLabel *daysLabel;
    MotifArrowedInt *days;
    MotifLabel *daysUnit;
    MotifToggleButton *save;
};

class DPreferencesDialog : public DBaseWindow {
public:
    // General page.
    MotifLabel *nodeNameLabel;
    MotifTextLine *nodeNameField;
    MotifToggleButton *tapePromptBox;
    MotifFileWithSelectionButton *bookReaderField;
    MotifLabel *txnLimitLabel;
    MotifIntField *txnLimitField;
    DPrefLogControls errorLog;
    // Scheduler page.
    MotifRadioBox *scheduleRadio;
    MotifLineForm *pollingRow;
    MotifLineForm *promptedRow;
    MotifLabel *queryHoursLabel;
    MotifArrowedInt *queryHoursField;
    MotifLabel *queryHoursUnit;
    MotifTextLine *clientAddressField;
    MotifIntField *clientPortField;
    MotifLabel *retryPeriodLabel;
    MotifIntField *retryPeriodField;
    MotifLabel *maxRetriesLabel;
    MotifIntField *maxRetriesField;
    MotifLabel *postCommandLabel;
    MotifTextLine *postCommandField;
    MotifLabel *preCommandLabel;
    MotifTextLine *preCommandField;
    DPrefLogControls scheduleLog;
    // Backup page.
    MotifToggleButton *compressBox;
    MotifToggleButton *compressAlwaysBox;
    MotifToggleButton *memoryEfficientBox;
    MotifLabel *changingRetriesLabel;
    MotifArrowedInt *changingRetriesField;
    // Communication page.
    MotifRadioBox *communicationRadio;
    MotifIntField *restartDurationField;
    MotifIntField *restartIntervalField;
    MotifToggleButton *largeBuffersBox;
    MotifLabel *tcpLabels[4]; // buffer size, port, server address, window size
    MotifIntField *tcpBufferField;
    MotifIntField *tcpPortField;
    MotifTextLine *tcpServerField;
    MotifIntField *tcpWindowField;
    MotifToggleButton *tcpNoDelayBox;
    MotifLabel *cpicLabels[5]; // buffer size, mode name, symbolic destination, program name, partner
    MotifIntField *cpicBufferField;
    MotifTextLine *cpicModeField;
    MotifTextLine *cpicDestinationField;
    MotifTextLine *cpicProgramField;
    MotifTextLine *cpicPartnerField;
    // Restore page.
    MotifRadioBox *restoreRadio;
    MotifToggleButton *readOnlyBox;
    // National language page.
    MotifOptionMenu *languageMenu;
    MotifOptionMenu *numberMenu;
    MotifOptionMenu *dateMenu;
    MotifOptionMenu *timeMenu;

    int methodCode[OPT_COMM_END]; // the method-table row behind each button; the row count where none
    int methodCount;
    MotifLineForm *methodFrame[OPT_COMM_END]; // by method-table row; null for a method without settings
    optionCommonClass *commonP;               // owned
    optCommonGuiData *guiDataP;               // owned (vrkMalloc); null when the option files could not be read
    MotifApplication *applicationP;
    MotifNoteBook *noteBookP;
    // What the communication radio box and the number-format menu showed when they were filled: a stored
    // value that none of their entries offers survives as long as the user leaves them as shown.
    int protocolShown;
    int numberFormatShown;

    DPreferencesDialog(MotifComponent *parent, MotifApplication *app);
    // Deletes the model and frees the record.
    ~DPreferencesDialog() override;

    // Builds the dialog with parent as its parent and application, makes it application-modal and shows it.
    static DPreferencesDialog *CreatePreferencesDialog(MotifComponent *parent);
    static void ciDeletePreferencesDialog(DPreferencesDialog *dialog);

    void setSensitivity();
    void getValuesFromWidgets();
    void setValuesToWidgets();
    void scheduleRadioBox();
    void restoreRadioBox();
    void communicationRadioBox();

    void addPageGeneral(int page);
    void addPageScheduler(int page);
    void addPageBackup(int page);
    void addPageCommunication(int page);
    void addPageRestore(int page);
    void addPageNLS(int page);

    void OKCB();
    void ApplyCB();
    void CancelCB();
    static void ok_cb(Widget w, void *clientData, void *callData);
    static void apply_cb(Widget w, void *clientData, void *callData);
    static void cancel_cb(Widget w, void *clientData, void *callData);
    static void schedule_radio_box_cb(Widget w, void *clientData, void *callData);
    static void restore_exist_radio_box_cb(Widget w, void *clientData, void *callData);
    static void communication_radio_box_cb(Widget w, void *clientData, void *callData);

private:
    // Writes the record into the option files -> true; false after showing why the save failed.
    bool save();
    void addLogFrame(MotifLineForm *page, const char *frameName, int title, DPrefLogControls &controls,
                     const optLogFrame &frame, const char *names[4], int fileLabel, int buttonText, int chooserTitle);
};

// The mask's bits 32 and 64: non-zero when the preference may be written into either option file.
int userOrSystem(unsigned char mask);
