// The modal dialog in which start-up shows an error found in an option file: which file, which keyword or
// value, on which line, the text of that line and the message of the error. It only shows the five texts and
// waits for OK.
#pragma once
#include "client/unx/dbasewin.h"

class MotifLabel;

class DPreferencesError : public DBaseWindow {
public:
    MotifLabel *values[5]; // the file name, the keyword or value, the line number, the line, the message
    int done;              // 0 while waiting, 1 after OK

    DPreferencesError(MotifComponent *parent, MotifApplication *app);
    ~DPreferencesError() override;

    // Shows the dialog modally with the option file's name, the keyword or value in error, the line text, the
    // message of the error and the line number as text -> 0 once OK was pressed.
    static int ciDoPreferencesError(const char *fileName, const char *keyword, const char *line, const char *message,
                                    const char *lineNumber, MotifComponent *parent);
    void ciSetTextFields(const char *fileName, const char *keyword, const char *line, const char *message,
                         const char *lineNumber);
    static void ok_cb(Widget w, void *clientData, void *callData);
};
