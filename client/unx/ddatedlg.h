// The date dialog of the find dialog: a criterion (any date, before, after, on, between) and two
// date-and-time lines, modal; and the same date-and-time line built alone inside another dialog. A line shows
// the month as a menu of the locale's month names, day, year, hour and minute as arrowed number fields and,
// with the 12-hour clock, an AM/PM menu; the order of month and day follows the date format.
#pragma once
#include "common/ut/nfdate.h"
#include "common/ut/vrktypes.h"
#include <X11/Intrinsic.h>
#include "common/ut/vrktypes.h"

class DDialog;
class MotifApplication;
class MotifArrowedInt;
class MotifComponent;
class MotifLineForm;
class MotifOptionMenu;

// One date-and-time line: the caller fills the texts and widget names, the build the inputs.
struct DateLineSpec_t {
    char *leadingLabel; // none when null
    char *timeLabel;    // none when null
    char *monthName, *dayName, *yearName, *hourName, *minuteName, *ampmName;
    MotifOptionMenu *month;
    MotifArrowedInt *day, *year, *hour, *minute;
    MotifOptionMenu *ampm; // 12-hour clock only
};

class DSetDateDialog {
public:
    int twentyFourHour;
    int monthFirst;
    vrBool_t dialogMode;
    unsigned char *criterion; // the caller's
    DDialog *shell;           // dialog mode only
    nfDate *dates;            // the caller's two consecutive dates
    char *title;
    MotifApplication *application;
    MotifOptionMenu *criterionMenu;
    DateLineSpec_t lines[2];
    int done;

    // The clock and the order of month and day come from the TIMEFORMAT and DATEFORMAT options.
    explicit DSetDateDialog(vrBool_t dialogMode);
    ~DSetDateDialog();
    DSetDateDialog(const DSetDateDialog &) = delete;
    DSetDateDialog &operator=(const DSetDateDialog &) = delete;

    // The modal dialog over dates[0] and dates[1] and the criterion; OK writes them back, Cancel nothing -> 0.
    static int ciDoSetDateDialog(MotifComponent *parent, nfDate *dates, char *title, unsigned char *criterion);
    // Builds one line (a copy of spec) in form, filled from date when it is not null -> the line's row.
    MotifLineForm *ciCreateDateLineOnly(MotifLineForm *form, DateLineSpec_t *spec, nfDate *date);
    void ciPutDateSettings(nfDate *date);
    // Year, month, day, hour and minute of the line; the seconds byte is left as it was.
    void ciGetDateSettings(nfDate *date);

    // The hour a line shows for a 24-hour value: with the 12-hour clock 13 to 23 become 1 to 11 with the
    // second AM/PM entry (2), every other hour stays with the first (1).
    static void shownHour(int hour24, int twentyFourHour, int *hour, int *ampm);
    // The 24-hour value of a shown hour: the second entry adds 12, and 24 becomes 0.
    static int readHour(int hour, int ampm, int twentyFourHour);
    // The last day of the month (1 to 12) in the year: February has 29 days in a year divisible by 4.
    static int daysInMonth(int month, int year);
    // The day field's text rewritten before it is read: empty becomes "1", a day beyond the month's length
    // the length (single-byte code sets only).
    static void dayAdjust(char *text, void *line);

    static void ok_cb(Widget, void *clientData, void *);
    static void cancel_cb(Widget, void *clientData, void *);

private:
    MotifLineForm *BuildDateLine(MotifLineForm *form, DateLineSpec_t *line);
    void putLine(DateLineSpec_t *line, const nfDate *date);
    void getLine(DateLineSpec_t *line, nfDate *date);
};
