// The date dialog and the date-and-time line under mwm: the 12-hour clock's AM/PM entries, the day held to the
// month's length (February by the year), the line filled from and read into a date, and the modal dialog
// typed into and answered with OK (dates and criterion written back) or Cancel (nothing written).
#include "wintest.h"
#include "client/unx/dbasewin.h"
#include "client/unx/ddatedlg.h"
#include "client/unx/motif/motoption.h"
#include "client/unx/motif/mottext.h"
#include "common/opt/optobj.h"
#include <Xm/TextF.h>

namespace {

nfDate dateOf(int year, int month, int day, int hour, int minute)
{
    return nfDate{{static_cast<uint8_t>(year >> 8), static_cast<uint8_t>(year)},
                  static_cast<uint8_t>(month),
                  static_cast<uint8_t>(day),
                  static_cast<uint8_t>(hour),
                  static_cast<uint8_t>(minute),
                  7};
}

std::string text(const nfDate &d)
{
    char out[40];
    snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", d.year[0] << 8 | d.year[1], d.mon, d.day, d.hour, d.min,
             d.sec);
    return out;
}

class DateDialogTest : public wintest::WinTest {
protected:
    optionObject *savedOptions = nullptr;

    void SetUp() override
    {
        WinTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        savedOptions = optionObjectP;
        optionObjectP = new_optionObject(CLIENT_GUIBACKUP, nullptr);
        ASSERT_NE(optionObjectP, nullptr);
    }
    void TearDown() override
    {
        if (optionObjectP != savedOptions) {
            delete_optionObject(optionObjectP);
            optionObjectP = savedOptions;
        }
        WinTest::TearDown();
    }
    // Runs the dialog while a user replaces the end of the first line's field of that name (erasing so many
    // characters) by typed and presses the button labelled so -> the user's status (0 when all went well).
    int runDialog(nfDate *dates, char *title, unsigned char *criterion, const char *field, int erase, const char *typed,
                  const char *button)
    {
        return whileModal([&] { DSetDateDialog::ciDoSetDateDialog(app, dates, title, criterion); },
                          [&](const std::string &socket) {
                              vrktest::UiTree t;
                              // Both lines carry the names: the first line's field is the upper one, once both show.
                              const vrktest::UiWidget *f = find(t, socket, [&](const vrktest::UiTree &tr) {
                                  const vrktest::UiWidget *top = nullptr;
                                  int shown = 0;
                                  for (const vrktest::UiWidget *w : tr.byPath(field))
                                      if (w->visible && w->cls == "XmTextField") {
                                          ++shown;
                                          if (!top || w->y < top->y) top = w;
                                      }
                                  return shown == 2 ? top : nullptr;
                              });
                              if (childClick(f)) return 2;
                              session->key({"End"});
                              for (int i = 0; i < erase; ++i) session->key({"BackSpace"});
                              session->type(typed);
                              return childClick(
                                  find(t, socket, [&](const vrktest::UiTree &tr) { return tr.withLabel(button); }));
                          });
    }
    void clock(int timeFormat, int dateFormat)
    {
        optionObjectP->optP->time_format = timeFormat;
        optionObjectP->optP->date_format = dateFormat;
    }
};

} // namespace

TEST(DateLineHours, TwelveHourClock)
{
    const struct {
        int hour24, shown, ampm;
    } cases[] = {{12, 12, 1}, {0, 0, 1}, {23, 11, 2}, {13, 1, 2}, {11, 11, 1}};
    for (const auto &c : cases) {
        int hour = -1, ampm = -1;
        DSetDateDialog::shownHour(c.hour24, 0, &hour, &ampm);
        EXPECT_EQ(hour, c.shown) << c.hour24;
        EXPECT_EQ(ampm, c.ampm) << c.hour24;
        EXPECT_EQ(DSetDateDialog::readHour(hour, ampm, 0), c.hour24) << c.hour24;
    }
    EXPECT_EQ(DSetDateDialog::readHour(12, 2, 0), 0) << "12 with the second entry is midnight";
    int hour = -1, ampm = -1;
    DSetDateDialog::shownHour(23, 1, &hour, &ampm);
    EXPECT_EQ(hour, 23) << "the 24-hour clock shows the hour as it is";
    EXPECT_EQ(DSetDateDialog::readHour(23, 2, 1), 23);
}

TEST_F(DateDialogTest, ALineShowsAndReadsADateAndHoldsTheDayToTheMonth)
{
    clock(4, 1); // 12-hour clock, month first
    auto *window = new DBaseWindow(app, app, "datelinetest");
    DSetDateDialog line(bFalse);
    EXPECT_EQ(line.twentyFourHour, 0);
    EXPECT_EQ(line.monthFirst, 1);
    DateLineSpec_t spec{};
    char day[] = "day", year[] = "year", hour[] = "hour", minute[] = "minute";
    spec.dayName = day;
    spec.yearName = year;
    spec.hourName = hour;
    spec.minuteName = minute;
    nfDate start = dateOf(2000, 2, 10, 23, 30);
    ASSERT_NE(line.ciCreateDateLineOnly(window->getForm(), &spec, &start), nullptr);
    window->getForm()->Arrange('C', 0);
    window->manage();
    settle();
    ASSERT_NE(line.lines[0].ampm, nullptr) << "the 12-hour clock has the AM/PM menu";
    EXPECT_EQ(line.lines[0].hour->getInt(), 11);
    int ampm = 0;
    line.lines[0].ampm->getActualOption(nullptr, &ampm);
    EXPECT_EQ(ampm, 2);

    nfDate back = dateOf(1, 1, 1, 1, 1);
    line.ciGetDateSettings(&back);
    EXPECT_EQ(text(back), "2000-02-10 23:30:07") << "the seconds byte is left alone";

    // Day 31 in February: 29 in 2000, 28 in 1999; an empty day is the first.
    const struct {
        int year;
        const char *typed;
        int day;
    } days[] = {{2000, "31", 29}, {1999, "31", 28}, {1999, "", 1}, {1999, "15", 15}};
    for (const auto &d : days) {
        line.lines[0].year->setInt(d.year);
        XmTextFieldSetString(line.lines[0].day->intField->getWidget(), const_cast<char *>(d.typed));
        line.ciGetDateSettings(&back);
        EXPECT_EQ(back.day, d.day) << d.year << " " << d.typed;
    }
    window->unmanage();
    delete window;
}

TEST_F(DateDialogTest, OkWritesTheDatesAndCriterionBackCancelNothing)
{
    clock(0, 1);
    nfDate dates[2] = {dateOf(2020, 5, 6, 7, 8), dateOf(2021, 6, 7, 8, 9)};
    unsigned char criterion = 5;
    char title[] = "Modified";
    // OK after typing a day of 12 into the first line.
    int status = runDialog(dates, title, &criterion, "res3010", 2, "12", "[15722]");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text(dates[0]), "2020-05-12 07:08:07");
    EXPECT_EQ(text(dates[1]), "2021-06-07 08:09:07");
    EXPECT_EQ(criterion, 5);

    // Cancel after typing leaves everything.
    status = runDialog(dates, title, &criterion, "res3012", 1, "9", "[15686]");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text(dates[0]), "2020-05-12 07:08:07");
    EXPECT_EQ(criterion, 5);
}
