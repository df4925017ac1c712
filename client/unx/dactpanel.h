// The panels both families of progress windows are built from: the summary row of a small window (current
// object, failed objects with the list's button, status text), and the detailed window's times panel (elapsed
// time, status text, transfer lights, rates) and object panel (path, name, progress bar and size).
#pragma once
#include <X11/Intrinsic.h>

class MotifApplication;
class MotifFixedLabel;
class MotifLabel;
class MotifLineForm;
class MotifMultiIcon;
class MotifPushButton;
class MotifScale;
class MotifTimeDisplay;

// The summary row: its row form's name and the messages of the three titles and of the failed list's button.
struct DSummaryLayout {
    const char *rowName;
    int objectTitle;
    int failedTitle;
    int statusTitle;
    int failedButton;
};
// Where the window keeps the row's controls.
struct DSummaryRow {
    MotifLabel *&objectTitle;
    MotifLabel *&failedTitle;
    MotifLabel *&statusTitle;
    MotifLabel *&object;
    MotifLabel *&failedCount;
    MotifPushButton *&failedButton;
    MotifLabel *&status;
};
// Adds the row to the form: the titles in one column, the values beside them; the button calls callback with
// data and starts insensitive.
void ciBuildSummaryRow(MotifLineForm *form, const DSummaryLayout &layout, void (*callback)(Widget, void *, void *),
                       void *data, MotifApplication *app, const DSummaryRow &into);

// The times panel: the names of its forms and controls, the elapsed time's digits, the status text's place
// holder, and the title messages; compressionTitle 0 leaves the compression row out.
struct DTimesLayout {
    const char *leftName;
    const char *leftTableName;
    const char *rightName;
    const char *elapsedName;
    int elapsedDigits;
    const char *statusPlaceholder;
    const char *bytesName;
    int elapsedTitle;
    int statusTitle;
    int rateTitle;
    int aggregateTitle;
    int bytesTitle;
    int compressionTitle;
};
// Where the window keeps the panel's controls; the compression row's two only with its title message.
struct DTimesPanel {
    MotifLabel *&elapsedTitle;
    MotifLabel *&statusTitle;
    MotifLabel *&rateTitle;
    MotifLabel *&aggregateTitle;
    MotifLabel *&bytesTitle;
    MotifTimeDisplay *&elapsed;
    MotifLabel *&status;
    MotifMultiIcon *&lights;
    MotifLabel *&rate;
    MotifLabel *&aggregate;
    MotifLabel *&bytes;
    MotifLabel **compressionTitle;
    MotifFixedLabel **compression;
};
// Fills the panel (a row form the caller made): times and lights on the left, a separator, the rates on the
// right; the panel is arranged.
void ciBuildTimesPanel(MotifLineForm *panel, const DTimesLayout &layout, MotifApplication *app,
                       const DTimesPanel &into);

// The object panel: the title messages, the names of the bar's row and of the bar, and the spacing of the
// titles and values.
struct DObjectLayout {
    int pathTitle;
    int nameTitle;
    const char *barRowName;
    const char *barName;
    int spacing;
};
// Where the window keeps the panel's controls.
struct DObjectPanel {
    MotifLabel *&pathTitle;
    MotifLabel *&nameTitle;
    MotifLabel *&path;
    MotifLabel *&name;
    MotifScale *&bar;
    MotifLabel *&size;
};
// Fills the panel (a row form the caller made) with the titles and values and the bar's row; arranged.
void ciBuildObjectPanel(MotifLineForm *panel, const DObjectLayout &layout, const DObjectPanel &into);
