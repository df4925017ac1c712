// The backup progress callback of vrkc: what each report counts into the run statistics (also when QUIET),
// the object lines by item kind with the line break before the spinner, the spinner itself, the failure and
// notice messages, the stop by Q Q from the keyboard, the unknown codes, and the deletion of archived files
// that spares a file changed after it was sent.
#include "client/comclc/clbprog.h"
#include "client/comclc/clcmain.h"
#include "common/ba/txnlist.h"
#include "common/cu/sdsend.h"
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/opt/optobj.h"
#include "common/ut/clmisc.h"
#include "common/ut/timers.h"
#include "common/ut/vrktypes.h"
#include "tests/client/comclc/termtest.h"
#include "tests/support/extcmd.h"
#include "tests/support/tracecapture.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using termtest::format;

namespace {

using termtest::StdoutCapture;
using Keyboard = termtest::FakeKeyboard;

// Fixture that drives BackNotifyFunc directly, one report per call. Besides its own status block
// it works on the globals vrkcCB, vrkcStatVar and optionObjectP, so SetUp puts them into a known
// state before each test.
class Progress : public ::testing::Test {
protected:
    tracecapture::TraceCapture messages;
    vrktest::TempDir dir;
    optionObject *options = nullptr;
    backStatus_t block{};
    // Owns the file specifications made by item() and archived(). A TxnBlock carries just the raw
    // pointer, so blocks may be copied and dropped freely while TearDown frees each specification
    // once.
    std::vector<fileSpec_t *> specs;
    // Reached by the callback through block.successFlag. It starts at 1, an exclusion leaves it
    // alone and a real failure clears it to 0.
    int32_t succeeded = 1;

    void SetUp() override
    {
        ASSERT_TRUE(messages.openMessages());
        ASSERT_TRUE(dir.ok());
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        optionObjectP = options;
        InitVrkcCB(&vrkcCB);
        ClearStats();
        cgInitBackupStatus(&block);
        // These values are set after cgInitBackupStatus so that they are the ones in force. Tests
        // for quiet runs put verbose to 0.
        block.verbose = 4;
        // Redirected output is the default here, which keeps the spinner and the keyboard out of
        // the captured text. Tests that need a terminal set this to 0 themselves.
        block.outputRedirected = 1;
        block.screenColumns = 79;
        block.successFlag = &succeeded;
        block.keyHit = Keyboard::keyHit;
        block.getKey = Keyboard::getKey;
        Keyboard::reset();
    }
    void TearDown() override
    {
        cgCleanupBackupStatus(&block);
        for (fileSpec_t *s : specs) fmDeleteFileSpec(s);
        delete_optionObject(options);
        optionObjectP = nullptr;
    }
    // Builds the block a sender would report. The size goes into the attributes, from where it
    // reaches the object line and the spinner's percentage; bytesRead and bytesSent stay zero
    // unless a test sets them.
    TxnBlock item(uint32_t kind, const char *hl = "/dir", const char *ll = "/name", uint32_t size = 1234)
    {
        TxnBlock t{};
        t.kind = kind;
        t.fileSpec = fmNewFileSpec("/fs", hl, ll);
        specs.push_back(t.fileSpec);
        t.attrib.kind = ATTR_TYPE_FILE | ATTR_CLASS_ORDINARY;
        t.attrib.size = pkMake64(size);
        return t;
    }
    int call(int code, TxnBlock *t) { return BackNotifyFunc(code, t, &block); }
    // A statistics report passes an sdStats_t through the TxnBlock pointer, so the callback has to
    // choose the record type by the code before it touches a field. The record lives just for the
    // duration of the call.
    int timer(uint32_t kind, uint32_t bytes, double usec, uint8_t mode)
    {
        sdStats_t r{kind, 0, pkMake64(bytes), usec, mode};
        return call(BA_CB_STATS, reinterpret_cast<TxnBlock *>(&r));
    }
    // The keyboard and spinner timers count as popped.
    void popTimers()
    {
        for (vrTimer_t *t : {block.progressTimer, block.keyTimer}) {
            // The timer is started first because that sets its start time; moving that time back
            // by the full interval then makes it look expired without any sleeping.
            vrStartTimer(t, CG_PROGRESS_SECONDS);
            t->start -= CG_PROGRESS_SECONDS;
        }
    }
    // Expected text of an object line without a trailing line break. A kindMessage of 0 leaves out
    // the leading label, as for TXN_MIGR_DELETE.
    static std::string objectLine(uint16_t kindMessage, const char *size, const char *hl, const char *ll)
    {
        return (kindMessage ? format(kindMessage) : std::string()) + format(11167, size, "/fs", hl, ll);
    }
};

TEST_F(Progress, CommittedItemsAreCountedEvenWhenQuiet)
{
    block.verbose = 0;
    struct Case {
        uint32_t kind;
        // A pointer to member lets one table name the counter each kind must raise.
        uint32_t vrkcStat_t::*counter; // null: nothing counted
        bool bytes;
    } cases[] = {
        {TXN_BACK_FILE, &vrkcStat_t::backedUp, true},
        {TXN_BACK_DIR, &vrkcStat_t::backedUp, true},
        {TXN_BACK_LINK, &vrkcStat_t::backedUp, true},
        {TXN_ARCH_FILE, &vrkcStat_t::backedUp, true},
        {TXN_ARCH_DIR, &vrkcStat_t::backedUp, true},
        {TXN_BACK_MOUNTPOINT, &vrkcStat_t::backedUp, true},
        {TXN_BACK_EXPIRE, &vrkcStat_t::expired, false},
        {TXN_ARCH_DELETE, &vrkcStat_t::expired, false},
        {TXN_BACK_REBIND, &vrkcStat_t::rebound, false},
        {TXN_BACK_UPDATE, &vrkcStat_t::updated, false},
        {27, &vrkcStat_t::updated, false},
        {TXN_MIGR_DELETE, nullptr, false},
    };
    StdoutCapture out(dir.file("out"));
    for (const Case &c : cases) {
        // Cleared for each case, so a counter must be exactly 1 or 0 and nothing carries over from
        // the kind before.
        ClearStats();
        TxnBlock t = item(c.kind);
        t.bytesRead = pkMake64(100);
        t.bytesSent = pkMake64(60);
        EXPECT_EQ(call(BA_CB_COMMITTED, &t), RC_CONTINUE) << c.kind;
        // The expectation is a zeroed record with at most one counter set. Comparing all four
        // counters also catches a kind that is counted twice under different headings.
        vrkcStat_t counted{};
        if (c.counter) counted.*c.counter = 1;
        EXPECT_EQ(vrkcStatVar.backedUp, counted.backedUp) << c.kind;
        EXPECT_EQ(vrkcStatVar.expired, counted.expired) << c.kind;
        EXPECT_EQ(vrkcStatVar.rebound, counted.rebound) << c.kind;
        EXPECT_EQ(vrkcStatVar.updated, counted.updated) << c.kind;
        // Expiring, rebinding and updating send no object data, so the 100 and 60 bytes put into
        // the block must not reach the totals for those kinds.
        EXPECT_EQ(vrkcStatVar.bytesBefore.lo, c.bytes ? 100u : 0u) << c.kind;
        EXPECT_EQ(vrkcStatVar.bytesAfter.lo, c.bytes ? 60u : 0u) << c.kind;
    }
    // Data transfer reports add bytes and time; the transaction and progress records add nothing.
    ClearStats();
    // Plain and compressed transfers are added alike: 4000 + 1000 = 5000 bytes and 1500 + 500 =
    // 2000 time units. The 9999 values of the other two records would stand out in either sum.
    timer(BA_TIMER_DATA, 4000, 1500.0, SD_MODE_PLAIN);
    timer(BA_TIMER_DATA, 1000, 500.0, SD_MODE_COMPRESSED);
    timer(BA_TIMER_TXN, 9999, 9999.0, 0);
    timer(BA_TIMER_TICK, 9999, 0, 0);
    EXPECT_EQ(vrkcStatVar.bytes.lo, 5000u);
    EXPECT_DOUBLE_EQ(vrkcStatVar.transferTime, 2000.0);
    // Quiet: the object line, the processed count line and the keyboard stay silent.
    TxnBlock t = item(TXN_BACK_FILE);
    // With the timers expired and Q q waiting, it is not a pending interval that keeps the
    // keyboard from being looked at.
    popTimers();
    Keyboard::keys() = {'Q', 'q'};
    // The 500th report is the one that would print the count line, so the silence is tested at the
    // point that matters. The objects are still counted.
    for (int i = 0; i < 500; ++i) call(BA_CB_PROCESSED, &t);
    call(BA_CB_START, &t);
    call(BA_CB_SENT, &t);
    EXPECT_EQ(vrkcStatVar.inspected, 500u);
    EXPECT_EQ(Keyboard::looks(), 0);
    EXPECT_EQ(out.text(), "");
}

TEST_F(Progress, ObjectLinesByKind)
{
    // The label depends on the kind and, for some kinds, on the file type too: TXN_BACK_FILE gives
    // 11124 for an ordinary file but 11138 for a special one.
    struct Case {
        uint32_t kind;
        uint16_t type;
        uint16_t message; // 0: the size and name only
    } cases[] = {
        {TXN_BACK_FILE, ATTR_TYPE_FILE, 11124},     {TXN_BACK_FILE, ATTR_TYPE_SPECIAL, 11138},
        {TXN_ARCH_FILE_DEL, ATTR_TYPE_FILE, 11124}, {TXN_BACK_DIR, ATTR_TYPE_DIR, 11127},
        {TXN_ARCH_LINK, ATTR_TYPE_FILE, 11126},     {TXN_BACK_EXPIRE, ATTR_TYPE_FILE, 11128},
        {TXN_ARCH_DELETE, ATTR_TYPE_FILE, 11129},   {TXN_BACK_REBIND, ATTR_TYPE_FILE, 11130},
        {TXN_BACK_UPDATE, ATTR_TYPE_FILE, 11131},   {TXN_MIGR_FILE, ATTR_TYPE_FILE, 11124},
        {TXN_SM_ARCH, ATTR_TYPE_FILE, 11125},       {TXN_BACK_MOUNTPOINT, ATTR_TYPE_DIR, 11132},
        {TXN_MIGR_DELETE, ATTR_TYPE_FILE, 0},
    };
    for (const Case &c : cases) {
        StdoutCapture out(dir.file("out"));
        TxnBlock t = item(c.kind);
        // Replaces the type that item() filled in, so that kind and type can be combined freely.
        t.attrib.kind = c.type;
        call(BA_CB_START, &t);
        EXPECT_EQ(out.text(), objectLine(c.message, "1,234", "/dir", "/name")) << c.kind;
    }
    // A retried object says how often it was tried; the outcomes of the send close the line.
    StdoutCapture out(dir.file("out"));
    TxnBlock t = item(TXN_BACK_FILE, "", "/f", 7);
    // With these two values the retry message 11123 must show 3, ahead of the usual object line.
    t.retryCount = 1;
    t.changeRetries = 2;
    call(BA_CB_START, &t);
    std::string expected = format(11123, 3) + objectLine(11124, "7", "", "/f");
    // The same block is reported five times with a new result code. The expected messages follow
    // in that order: 11119, 11116, 11117, 11118 and 11122, the middle three naming the object.
    for (int rc : {0, 152, 153, 155, 104}) {
        t.rc = rc;
        call(BA_CB_SENT, &t);
    }
    expected += format(11119) + format(11116, "/fs", "", "/f") + format(11117, "/fs", "", "/f") +
                format(11118, "/fs", "", "/f") + format(11122);
    EXPECT_EQ(out.text(), expected);
}

TEST_F(Progress, LineBreakAndSpinnerOnATerminal)
{
    block.outputRedirected = 0;
    // The line breaks when its length modulo the screen columns leaves no room for the indicator: 66 or more
    // of 79 columns.
    const size_t fixed = objectLine(11124, "1", "", "/").size();
    // Values on both sides of the limit, on the first and on the second screen row: 65 and 144
    // leave 65 modulo 79 and stay open, 66 and 145 leave 66 and break.
    for (size_t length : {65u, 66u, 79u + 65u, 79u + 66u}) {
        StdoutCapture out(dir.file("out"));
        std::string name = "/" + std::string(length - fixed, 'n');
        TxnBlock t = item(TXN_BACK_FILE, "", name.c_str(), 1);
        call(BA_CB_START, &t);
        std::string line = objectLine(11124, "1", "", name.c_str());
        // Guards the arithmetic above; with a line of another length the check of the break would
        // prove nothing.
        ASSERT_EQ(line.size(), length);
        EXPECT_EQ(out.text(), line + (length % 79 >= 66 ? "\n" : "")) << length;
    }

    // The indicator shows the share sent, at most 99, and steps on; the cursor goes back over it.
    StdoutCapture out(dir.file("spin"));
    TxnBlock t = item(TXN_BACK_FILE, "", "/f", 1000);
    call(BA_CB_START, &t);
    // Drawing needs an expired timer, so it is moved back before each report that should draw. 500
    // of 1000 bytes then shows as 50 percent.
    popTimers();
    timer(BA_TIMER_DATA, 500, 10, SD_MODE_PLAIN);
    timer(BA_TIMER_DATA, 100, 10, SD_MODE_COMPRESSED); // compressed data are not drawn
    popTimers();
    // 2000 bytes is more than the whole object, so the share would pass 100 and is held at 99.
    timer(BA_TIMER_TICK, 2000, 0, 0);
    timer(BA_TIMER_DATA, 1, 10, SD_MODE_PLAIN); // the timer has not popped again
    // The indicator "<50%> [-  ]" is 11 characters wide, so 11 backspaces put the cursor back at
    // its start and the next drawing covers it.
    const std::string back(11, '\b');
    EXPECT_EQ(out.text(), objectLine(11124, "1,000", "", "/f") + "<50%> [-  ]" + back + "<99%> [ - ]" + back);

    // An empty file shows no percentage; nor does redirected output.
    StdoutCapture none(dir.file("none"));
    // With a size of 0 there is no share to compute, so the spinner must leave the object alone
    // instead of dividing by the size.
    TxnBlock empty = item(TXN_BACK_FILE, "", "/e", 0);
    call(BA_CB_START, &empty);
    popTimers();
    timer(BA_TIMER_DATA, 0, 10, SD_MODE_PLAIN);
    // From here the 1000 byte object is reported with redirected output: its object line appears,
    // but the 50 percent that a terminal would show does not.
    block.outputRedirected = 1;
    call(BA_CB_START, &t);
    popTimers();
    timer(BA_TIMER_DATA, 500, 10, SD_MODE_PLAIN);
    EXPECT_EQ(none.text(), objectLine(11124, "0", "", "/e") + objectLine(11124, "1,000", "", "/f"));
}

TEST_F(Progress, InspectedObjectsEveryFiveHundred)
{
    StdoutCapture out(dir.file("out"));
    TxnBlock t = item(TXN_BACK_FILE);
    // One report short of the limit must print nothing; the next one prints the line.
    for (int i = 0; i < 499; ++i) call(BA_CB_PROCESSED, &t);
    EXPECT_EQ(out.text(), "");
    call(BA_CB_PROCESSED, &t);
    EXPECT_EQ(out.text(), format(1898, "500"));
}

TEST_F(Progress, FailuresAndExclusions)
{
    StdoutCapture out(dir.file("out"));
    TxnBlock excluded = item(TXN_BACK_FILE, "/d", "/x.tmp");
    // An exclusion arrives by the same code as a failure and is told apart by this result. It gets
    // its own message and changes neither the failure count nor the success flag.
    excluded.rc = TL_RC_EXCLUDED;
    EXPECT_EQ(call(BA_CB_FAILED, &excluded), RC_CONTINUE);
    EXPECT_EQ(vrkcStatVar.failed, 0u);
    EXPECT_EQ(succeeded, 1);
    EXPECT_EQ(out.text(), format(1115, "/fs", "/d", "/x.tmp"));
    // The capture keeps collecting, so finding the same single line after the second report shows
    // that quiet mode added nothing.
    block.verbose = 0;
    call(BA_CB_FAILED, &excluded);
    EXPECT_EQ(out.text(), format(1115, "/fs", "/d", "/x.tmp")) << "quiet: nothing more";

    TxnBlock missing = item(TXN_BACK_FILE, "/d", "/gone");
    // Verbose is still 0 here: unlike the notice of an exclusion, the messages of a real failure
    // appear in quiet mode too.
    missing.rc = RC_OBJ_DISAPPEARED;
    EXPECT_EQ(call(BA_CB_FAILED, &missing), RC_CONTINUE);
    EXPECT_EQ(vrkcStatVar.failed, 1u);
    // A failure is counted twice, in the run statistics and in the status block, and the two must
    // stay in step.
    EXPECT_EQ(block.failedCount, 1u);
    EXPECT_EQ(succeeded, 0);
    EXPECT_NE(out.text().find(format(1228, "/fs", "/d", "/gone")), std::string::npos) << out.text();
    EXPECT_NE(out.text().find(format(11116, "/fs", "/d", "/gone")), std::string::npos) << out.text();
    EXPECT_NE(messages.errorLog().find("/fs/d/gone"), std::string::npos) << "the reason is logged";
}

TEST_F(Progress, NoticesOfReopenStatusAndMount)
{
    const char *left = "00:00:09";
    // Handed over through the TxnBlock pointer like the statistics record. The remaining time is
    // the one value of it that shows up, in message 11025.
    baReopenRecord_t reopen{0, 0, nullptr, left};
    struct Case {
        int code;
        std::string shown;
    } cases[] = {
        {BA_CB_REOPEN_ASK, "\n" + format(1809)},
        {BA_CB_REOPEN_WAITING, format(11025, left)},
        {BA_CB_REOPEN_REFUSED, "\n"},
        {BA_CB_REOPEN_DONE, format(11551)},
        {BA_CB_REOPEN_GAVE_UP, format(11552)},
    };
    for (const Case &c : cases) {
        StdoutCapture out(dir.file("out"));
        EXPECT_EQ(call(c.code, reinterpret_cast<TxnBlock *>(&reopen)), RC_CONTINUE) << c.code;
        EXPECT_EQ(out.text(), c.shown) << c.code;
    }
    StdoutCapture out(dir.file("status"));
    vrkcStatVar.inspected = 1200;
    TxnBlock status{};
    // For BA_CB_STATUS the fileSpec field holds a small number instead of an address. It must not
    // be followed or freed, which is why this block does not go into specs.
    for (uintptr_t s : {4, 5, 6}) {
        status.fileSpec = reinterpret_cast<fileSpec_t *>(s);
        call(BA_CB_STATUS, &status);
    }
    TxnBlock waiting = item(TXN_BACK_FILE);
    waiting.rc = 1;
    EXPECT_EQ(call(BA_CB_MEDIA_WAIT, &waiting), RC_CONTINUE);
    // Four reports, three status values and one media wait, give three messages. The count of 1200
    // set above is shown with its thousands separator.
    EXPECT_EQ(out.text(), format(1445, "1,200") + format(1446, "1,200") + format(1114));
}

TEST_F(Progress, QThenQStopsTheRun)
{
    block.outputRedirected = 0;
    // The first key must be Q in either case to raise the question, and a second Q in either case
    // confirms it. Anything else, or no key, lets the run go on.
    struct Case {
        std::vector<char> typed;
        int answer;
        bool asked; // the confirmation message was shown
    } cases[] = {
        {{}, RC_CONTINUE, false},
        {{'x'}, RC_CONTINUE, false},
        {{'Q', 'x'}, RC_CONTINUE, true},
        {{'q', 'Q'}, RC_ABORT_BY_USER, true},
        {{'Q', 'q'}, RC_ABORT_BY_USER, true},
    };
    TxnBlock t = item(TXN_BACK_FILE);
    for (const Case &c : cases) {
        StdoutCapture out(dir.file("out"));
        // The keyboard is static and shared by all cases, so its keys are replaced each time and
        // an unread one cannot answer the next question.
        Keyboard::keys() = c.typed;
        popTimers();
        EXPECT_EQ(call(BA_CB_PROCESSED, &t), c.answer) << c.typed.size();
        EXPECT_EQ(out.text().find(format(11350)) != std::string::npos, c.asked) << c.typed.size();
    }
    // The keyboard is looked at only when its timer has popped, and never with redirected output.
    Keyboard::looks() = 0;
    Keyboard::keys() = {'Q', 'q'};
    EXPECT_EQ(call(BA_CB_PROCESSED, &t), RC_CONTINUE);
    block.outputRedirected = 1;
    // The timer is expired this time, so redirected output alone must keep the keyboard unread.
    popTimers();
    EXPECT_EQ(call(BA_CB_PROCESSED, &t), RC_CONTINUE);
    EXPECT_EQ(Keyboard::looks(), 0);

    // The keyboard's three seconds run across objects: a new object does not start them again.
    block.outputRedirected = 0;
    // With the timer stopped, the first object starts it. It is then moved back, and the second
    // object must find it expired; if a new object restarted it, Q q would not be read and the
    // answer would be RC_CONTINUE.
    vrStopTimer(block.keyTimer);
    StdoutCapture out(dir.file("objects"));
    call(BA_CB_START, &t);
    block.keyTimer->start -= CG_PROGRESS_SECONDS;
    Keyboard::keys() = {'Q', 'q'};
    EXPECT_EQ(call(BA_CB_START, &t), RC_ABORT_BY_USER);
}

TEST_F(Progress, UnknownCodes)
{
    StdoutCapture out(dir.file("out"));
    TxnBlock t = item(TXN_BACK_FILE);
    // An abort report is a known code with a record of its own: the answer is to go on, without
    // output. The codes in the loop below are answered with 131.
    baAbortRecord_t aborted{0, 0, 104};
    EXPECT_EQ(call(BA_CB_ABORTED, reinterpret_cast<TxnBlock *>(&aborted)), RC_CONTINUE);
    for (int code : {0x4A, 0x4F, 0x3F, 0x54}) EXPECT_EQ(call(code, &t), 131) << code;
    EXPECT_EQ(out.text(), "");
}

TEST_F(Progress, ArchivedFilesDeletedOnlyWhenUnchanged)
{
    const std::string root = dir.file("tree");
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    // Creates a file and the block that describes it as sent. The temporary stream is closed at
    // the end of its statement, so the text is on disk before the attributes are read. EXPECT is
    // used since ASSERT cannot return from a lambda with a result.
    auto archived = [&](const char *name, const char *text) {
        std::ofstream(root + name) << text;
        TxnBlock t{};
        t.kind = TXN_ARCH_FILE_DEL;
        t.fileSpec = fmNewFileSpec(root.c_str(), "", name);
        specs.push_back(t.fileSpec);
        EXPECT_EQ(fioGetAttrib(t.fileSpec, &t.attrib, 0), 0);
        return t;
    };
    TxnBlock same = archived("/same", "kept as sent");
    TxnBlock changed = archived("/changed", "before");
    // Appended after the attributes were taken. The file grows from 6 to 25 bytes, so the change
    // does not rest on a timestamp that may be too coarse to differ.
    std::ofstream(root + "/changed", std::ios::app) << " and after the send";

    StdoutCapture out(dir.file("out"));
    EXPECT_EQ(call(BA_CB_COMMITTED, &same), RC_CONTINUE);
    EXPECT_EQ(call(BA_CB_COMMITTED, &changed), RC_CONTINUE);
    EXPECT_NE(access((root + "/same").c_str(), F_OK), 0);
    EXPECT_EQ(access((root + "/changed").c_str(), F_OK), 0);
    // Sparing the changed file is reported as an unsuccessful deletion plus message 14038, but the
    // answer above is still RC_CONTINUE.
    EXPECT_EQ(out.text(), format(11137, "Successful", (root + "/same").c_str()) +
                              format(11137, "Unsuccessful", (root + "/changed").c_str()) +
                              format(14038, (root + "/changed").c_str()));
    EXPECT_EQ(vrkcStatVar.backedUp, 2u) << "both were archived";
}

} // namespace
