// The date dialog and the date-and-time line.
#include "client/unx/ddatedlg.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/ddialog.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motbform.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motoption.h"
#include "client/unx/motif/mottext.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optobj.h"
#include "common/ut/dates.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Builds rows of date and time fields and moves values between them and nfDate records. A single
// row can be placed in a caller's form through ciCreateDateLineOnly, while ciDoSetDateDialog shows
// two rows and a criterion menu in a modal dialog. Both routes keep their rows in lines, build
// them with BuildDateLine, fill them with putLine and read them with getLine. The constructor
// settles the clock style and the order of month and day from the client options first, because
// layout and hour conversion depend on them.
constexpr int kTwelveHourFormat = 4;
constexpr int kDayFirstFormats[] = {2, 4};
constexpr int kFirstYear = 1997, kMinYear = 1970, kMaxYear = 2089;
constexpr int kAm = 1, kPm = 2;

constexpr MenuChoicesNLS_t kCriteria[] = {
    {NLMSG(15723), 1}, {NLMSG(15724), 2}, {NLMSG(15725), 3}, {NLMSG(15726), 4}, {NLMSG(15727), 5},
};
constexpr MenuChoicesNLS_t kAmPm[] = {{NLMSG(15735), kAm}, {NLMSG(15736), kPm}};

// Takes a pointer to member so that one set of null checks serves every option read here. Without
// an option object the result is 0, which the constructor turns into a 24-hour clock with the
// month first.
int optionValue(int clientOptions::*field)
{
    return optionObjectP && optionObjectP->optP ? optionObjectP->optP->*field : 0;
}

// Appends the field to the row at once, so the order of calls is the order of the fields. Both
// limits are inclusive.
MotifArrowedInt *numberField(MotifLineForm *row, const char *name, int columns, int first, int minimum, int maximum)
{
    auto *f = new MotifArrowedInt(row, name ? name : "", columns, first, nullptr, nullptr);
    f->setMinimum(minimum);
    f->setMaximum(maximum);
    f->setRangeCheck(1);
    *row += f;
    return f;
}

// A missing menu yields the fallback; a 24-hour row, for instance, has no am/pm menu.
int menuValue(MotifOptionMenu *menu, int fallback)
{
    if (!menu) return fallback;
    int value = fallback;
    menu->getActualOption(nullptr, &value);
    return value;
}

} // namespace

DSetDateDialog::DSetDateDialog(vrBool_t mode)
    : twentyFourHour(optionValue(&clientOptions::time_format) != kTwelveHourFormat), monthFirst(1), dialogMode(mode),
      criterion(nullptr), shell(nullptr), dates(nullptr), title(nullptr), application(gSoup.application),
      criterionMenu(nullptr), lines{}, done(0)
{
    const int dateFormat = optionValue(&clientOptions::date_format);
    for (int f : kDayFirstFormats)
        if (dateFormat == f) monthFirst = 0;
}

// A dialog object used only for an embedded row has a null shell, so nothing is deleted here; that
// row belongs to the caller's form.
DSetDateDialog::~DSetDateDialog() { delete shell; }

// Splits a 24-hour value for display: on a twelve-hour clock 15 becomes 3 with kPm, and readHour
// turns that back into 15.
void DSetDateDialog::shownHour(int hour24, int twentyFour, int *hour, int *ampm)
{
    *hour = hour24;
    *ampm = kAm;
    if (!twentyFour && hour24 >= 13) {
        *hour = hour24 - 12;
        *ampm = kPm;
    }
}

int DSetDateDialog::readHour(int hour, int ampm, int twentyFour)
{
    // The am/pm value has no meaning on a 24-hour clock and is ignored.
    if (twentyFour) return hour;
    if (ampm == kPm) hour += 12;
    return hour == 24 ? 0 : hour;
}

int DSetDateDialog::daysInMonth(int month, int year)
{
    constexpr int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Testing for division by 4 is enough within kMinYear to kMaxYear: 2000 was a leap year, and
    // neither 1900 nor 2100 can be entered. Widening that range would need the full century rule.
    if (month == 2) return year % 4 == 0 ? 29 : 28;
    return month >= 1 && month <= 12 ? kLength[month - 1] : 31;
}

// Keeps the day valid for the month and year currently shown in the same row, rewriting the text
// in place. An empty field becomes 1, and 31 with April selected becomes 30. Days below the limit
// are left alone.
void DSetDateDialog::dayAdjust(char *text, void *data)
{
    if (nls.environment != 1 || !text) return;
    auto *line = static_cast<DateLineSpec_t *>(data);
    if (!*text) {
        strcpy(text, "1");
        return;
    }
    // Month and year are looked up at each call, not when the callback is installed, because with
    // the day first the day field is created before the other two.
    const int month = menuValue(line ? line->month : nullptr, 1);
    const int year = line && line->year ? line->year->getInt() : kFirstYear;
    const int limit = daysInMonth(month, year);
    if (atoi(text) > limit) {
        // The field hands a buffer that holds any number's text.
        char day[12];
        snprintf(day, sizeof day, "%d", limit);
        strcpy(text, day);
    }
}

MotifLineForm *DSetDateDialog::BuildDateLine(MotifLineForm *form, DateLineSpec_t *line)
{
    MotifLineForm *row = nullptr;
    form->addRowForm(row, "date line");
    if (line->leadingLabel) *row += new MotifLabel(row, "", line->leadingLabel, 'L');
    auto addMonth = [&] {
        line->month = new MotifOptionMenu(row, line->monthName ? line->monthName : "", "");
        DGuiUtil::ciFillPopupMenuFromLinkedList(line->month, dateNlsMonthLL(), 1);
        *row += line->month;
    };
    auto addDay = [&] {
        line->day = numberField(row, line->dayName, 2, 1, 1, 31);
        // The callback keeps this pointer, so the line must stay at its address for as long as the
        // field exists.
        line->day->setAdjustCB(dayAdjust, line);
    };
    if (monthFirst) {
        addMonth();
        addDay();
    } else {
        addDay();
        addMonth();
    }
    line->year = numberField(row, line->yearName, 4, kFirstYear, kMinYear, kMaxYear);
    row->addCharSpace(1);
    if (line->timeLabel) *row += new MotifLabel(row, "", line->timeLabel, 'L');
    line->hour = numberField(row, line->hourName, 2, 0, 0, twentyFourHour ? 23 : 12);
    line->minute = numberField(row, line->minuteName, 2, 0, 0, 59);
    if (!twentyFourHour) {
        line->ampm = new MotifOptionMenu(row, line->ampmName ? line->ampmName : "", "");
        DGuiUtil::ciFillPopupMenuFromMenuChoices(line->ampm, kAmPm, 2, kAm);
        *row += line->ampm;
    }
    row->Arrange('R', -2);
    return row;
}

void DSetDateDialog::putLine(DateLineSpec_t *line, const nfDate *date)
{
    // A row that was not built has no day field, and the call then does nothing.
    if (!line->day || !date) return;
    line->day->setInt(date->day);
    if (line->month) line->month->setActualOption(date->mon);
    // The year is stored as two bytes, high byte first: 7 and 205 give 7 * 256 + 205 = 1997.
    line->year->setInt(date->year[0] << 8 | date->year[1]);
    line->minute->setInt(date->min);
    int hour = 0, ampm = kAm;
    shownHour(date->hour, twentyFourHour, &hour, &ampm);
    line->hour->setInt(hour);
    if (line->ampm) line->ampm->setActualOption(ampm);
}

// Writes only day, month, year, hour and minute; whatever else the record holds keeps its old
// value.
void DSetDateDialog::getLine(DateLineSpec_t *line, nfDate *date)
{
    if (!line->day || !date) return;
    date->day = static_cast<uint8_t>(line->day->getInt());
    date->mon = static_cast<uint8_t>(menuValue(line->month, 1));
    const int year = line->year->getInt();
    date->year[0] = static_cast<uint8_t>(year >> 8);
    date->year[1] = static_cast<uint8_t>(year);
    date->hour = static_cast<uint8_t>(readHour(line->hour->getInt(), menuValue(line->ampm, kAm), twentyFourHour));
    date->min = static_cast<uint8_t>(line->minute->getInt());
}

MotifLineForm *DSetDateDialog::ciCreateDateLineOnly(MotifLineForm *form, DateLineSpec_t *spec, nfDate *date)
{
    if (!form || !spec) return nullptr;
    // The row works on this copy, since the day field's callback refers to it later. The caller's
    // spec may go away, but this object must outlive the row.
    lines[0] = *spec;
    MotifLineForm *row = BuildDateLine(form, &lines[0]);
    if (date) putLine(&lines[0], date);
    return row;
}

void DSetDateDialog::ciPutDateSettings(nfDate *date) { putLine(&lines[0], date); }

void DSetDateDialog::ciGetDateSettings(nfDate *date) { getLine(&lines[0], date); }

// The only place where the dialog writes to the caller's dates and criterion. They are read before
// done is set, as that ends the wait in ciDoSetDateDialog.
void DSetDateDialog::ok_cb(Widget, void *clientData, void *)
{
    auto *d = static_cast<DSetDateDialog *>(clientData);
    d->getLine(&d->lines[0], &d->dates[0]);
    d->getLine(&d->lines[1], &d->dates[1]);
    if (d->criterion) *d->criterion = static_cast<unsigned char>(menuValue(d->criterionMenu, *d->criterion));
    d->done = 1;
}

void DSetDateDialog::cancel_cb(Widget, void *clientData, void *)
{
    // Ends the wait without reading the fields, so the caller's values stay as they were.
    static_cast<DSetDateDialog *>(clientData)->done = 1;
}

int DSetDateDialog::ciDoSetDateDialog(MotifComponent *parent, nfDate *dates, char *title, unsigned char *criterion)
{
    MotifApplication *app = gSoup.application;
    if (!app || !dates || !criterion) return 0;
    // The dialog object lives on the stack and its address goes to the button callbacks. This
    // works because the function stays in its event loop until one of them sets done.
    DSetDateDialog d(bTrue);
    d.application = app;
    d.title = title;
    d.criterion = criterion;
    d.dates = dates;
    d.shell = new DDialog(parent ? parent : app, app, "res3000");
    if (!d.shell) return 0;

    MotifDialogBoxActionArea *buttons = d.shell->getActionArea();
    buttons->AddButton("res1032", NLMSG(15722), ok_cb, &d, 0);
    buttons->AddButton("res1033", NLMSG(15686), cancel_cb, &d, 1);
    buttons->AddButton("res3000", NLMSG(15687), DUnxHelp::HelpButtonCb, &d, 0);
    buttons->setDefaultButton(0);
    buttons->Arrange();

    MotifLineForm *form = d.shell->getForm();
    MotifLineForm *picture = nullptr, *content = nullptr;
    form->addColumnForm(picture, "date picture");
    *picture += new MotifIcon(picture, "", "search", app);
    picture->addSpace(4);
    picture->Arrange('C', -2);
    form->addColumnForm(content, "date content");
    *content += new MotifLabelForm(content, "", NLMSG(15730), 'C');
    content->addCharSpace(0.3f);
    MotifLineForm *framed = nullptr, *labels = nullptr, *inputs = nullptr;
    content->addRowForm(framed, "date criteria");
    framed->setBorderAndMargin(1, 5);
    framed->addColumnForm(labels, "date labels");
    framed->addCharSpace(1);
    framed->addColumnForm(inputs, "date inputs");
    *labels += new MotifLabel(labels, "", title ? title : "", 'L');
    *labels += new MotifLabel(labels, "res3002", NLMSG(15737), 'L');
    *labels += new MotifLabel(labels, "res3003", NLMSG(15738), 'L');
    d.criterionMenu = new MotifOptionMenu(inputs, "res3001", "");
    *inputs += d.criterionMenu;
    DGuiUtil::ciFillPopupMenuFromMenuChoices(d.criterionMenu, kCriteria, 5, *criterion);
    char timeOne[256], timeTwo[256];
    snprintf(timeOne, sizeof timeOne, "%s", DGuiUtil::ciGetNLSMessage(NLMSG(15728)));
    snprintf(timeTwo, sizeof timeTwo, "%s", DGuiUtil::ciGetNLSMessage(NLMSG(15729)));
    char month[] = "res3011", day[] = "res3010", year[] = "res3012", hour[] = "res3013", minute[] = "res3014",
         ampm[] = "";
    for (int i = 0; i < 2; ++i) {
        DateLineSpec_t &line = d.lines[i];
        // Clearing the line leaves the leading label and the am/pm menu null, so optional parts
        // that BuildDateLine does not create are recognised as absent.
        line = DateLineSpec_t{};
        line.timeLabel = i == 0 ? timeOne : timeTwo;
        line.monthName = month;
        line.dayName = day;
        line.yearName = year;
        line.hourName = hour;
        line.minuteName = minute;
        line.ampmName = ampm;
        d.BuildDateLine(inputs, &line);
    }
    labels->Arrange('C', -1);
    inputs->Arrange('C', -1);
    framed->Arrange('R', 2);
    content->Arrange('C', 0);
    form->Arrange('R', -2);
    d.shell->setTitel(NLMSG(15730));
    d.shell->setWMStyle(0, 0, 0, 0);
    DUnxHelp::InstallHelpCallback(d.shell->getWidget());
    // Filling has to follow BuildDateLine, which creates the fields that putLine writes to.
    d.putLine(&d.lines[0], &dates[0]);
    d.putLine(&d.lines[1], &dates[1]);

    d.shell->setApplicationModal();
    d.shell->manage();
    // Reset before the loop starts, because a non-zero value is what ends the wait.
    d.done = 0;
    app->ProcessEventAndWaitFor(&d.done);
    d.shell->unmanage();
    return 0;
}
