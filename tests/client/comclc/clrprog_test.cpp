// The restore progress callback of vrkc: what each event counts into the run statistics, the object lines and
// their end, the count every 50 objects, the progress indicator on a terminal only and never past 99, the
// questions about an existing target, denied access and a full disk with the answers their choices give (from
// input that is not a terminal), the skip without a question, the stop by Q Q from the keyboard, and the end of
// the process at an event code the client does not know.
#include "client/comclc/clrprog.h"
#include "client/comclc/clcmain.h"
#include "common/ba/restobj.h"
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/opt/optobj.h"
#include "common/ut/timers.h"
#include "common/ut/vrktypes.h"
#include "tests/client/comclc/termtest.h"
#include "tests/support/extcmd.h"
#include "tests/support/tracecapture.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <limits>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using termtest::format;
using termtest::StdoutCapture;
using Keyboard = termtest::FakeKeyboard;

namespace {

class RestoreProgress : public ::testing::Test {
protected:
    tracecapture::TraceCapture messages;
    vrktest::TempDir dir;
    optionObject *options = nullptr;
    restStatus_t block{};
    rCallBackData record{};
    Attrib attr{};

    void SetUp() override
    {
        ASSERT_TRUE(messages.openMessages());
        ASSERT_TRUE(dir.ok());
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        optionObjectP = options;
        InitVrkcCB(&vrkcCB);
        vrkcCB.cmd = CMD_RESTORE;
        ClearStats();
        cgInitRestoreStatus(&block);
        block.verbose = 4;
        block.outputRedirected = 1;
        block.screenColumns = 79;
        block.keyHit = Keyboard::keyHit;
        block.getKey = Keyboard::getKey;
        Keyboard::reset();
        attr.kind = ATTR_TYPE_FILE | ATTR_CLASS_ORDINARY;
        attr.size = pkMake64(1234);
        record.targetFs = "/fs";
        record.targetPath = "/dir";
        record.targetName = "/name";
        record.attr = &attr;
        record.replaceMode = RM_REPLACE_PROMPT;
    }
    void TearDown() override
    {
        call(RC_CB_FINISHED);
        delete_optionObject(options);
        optionObjectP = nullptr;
    }
    int call(int code, int rc = 0, uint32_t bytes = 0, double usec = 0.0, int kind = 0)
    {
        return RestNotifyFunc(code, &record, &block, rc, pkMake64(bytes), usec, kind);
    }
    // The spinner's and the keyboard's timers count as run out.
    void popTimers()
    {
        for (vrTimer_t *t : {block.progressTimer, block.keyTimer}) {
            if (!t) continue;
            vrStartTimer(t, 3);
            t->start -= 3;
        }
    }
    // The callback with standard input from a file that holds input.
    int withInput(const std::string &input, int code, int rc)
    {
        std::string path = dir.file("answers");
        FILE *f = fopen(path.c_str(), "w");
        fputs(input.c_str(), f);
        fclose(f);
        fflush(stdin);
        int saved = dup(0);
        FILE *in = fopen(path.c_str(), "r");
        dup2(fileno(in), 0);
        fclose(in);
        clearerr(stdin);
        int answer = call(code, rc);
        dup2(saved, 0);
        close(saved);
        clearerr(stdin);
        return answer;
    }
};

TEST_F(RestoreProgress, ObjectLinesCountsAndTheEveryFiftyLine)
{
    StdoutCapture out(dir.file("out"));
    call(RC_CB_START);
    std::string expected;
    for (int i = 1; i <= 50; ++i) {
        EXPECT_EQ(call(RC_CB_RESTORING), RC_CONTINUE);
        call(RC_CB_WAKEUP, 0, 0, 0.0, RC_DATA_NONE);
        call(RC_CB_WAKEUP, 0, 1000, 250.0, RC_DATA_PLAIN);
        call(RC_CB_WAKEUP, 0, 3000, 0.0, RC_DATA_EXPANDED); // expanded bytes are not transferred bytes
        EXPECT_EQ(call(RC_CB_RESTORED), RC_CONTINUE);
        expected += format(11171, format(11141).c_str(), "1,234", "/fs/dir/name") + format(11120);
        if (i == 49) { EXPECT_EQ(out.text(), expected) << "nothing more after 49 objects"; }
    }
    expected += format(1896, "50");
    EXPECT_EQ(out.text(), expected) << "no indicator while output goes to a file";
    EXPECT_EQ(vrkcStatVar.restored, 50u);
    EXPECT_EQ(vrkcStatVar.bytes.lo, 50u * 1000);
    EXPECT_DOUBLE_EQ(vrkcStatVar.transferTime, 50 * 250.0);
    EXPECT_EQ(vrkcStatVar.failed, 0u);

    // A retrieve counts as such; a failure and a skip are told apart.
    vrkcCB.cmd = CMD_RETRIEVE;
    cgInitRestoreStatus(&block);
    block.verbose = 4;
    block.outputRedirected = 1;
    call(RC_CB_START);
    for (int i = 0; i < 50; ++i) call(RC_CB_RESTORED);
    EXPECT_NE(out.text().find(format(1897, "100")), std::string::npos);
    call(RC_CB_FAILED, RC_SKIPPED);
    EXPECT_EQ(vrkcStatVar.failed, 0u);
    EXPECT_NE(out.text().find(format(11550, "/fs", "/dir", "/name")), std::string::npos);
    call(RC_CB_FAILED, 106);
    call(RC_CB_UNAVAILABLE, 14);
    call(RC_CB_TOOLARGE);
    EXPECT_EQ(vrkcStatVar.failed, 3u);
    EXPECT_NE(out.text().find(format(11122)), std::string::npos);
}

// Object lines to a file are gathered: a second after the last write at most, and all of them at the end of the
// run, the same bytes as line by line; on a terminal each one shows at once.
TEST_F(RestoreProgress, ObjectLinesToAFileAreGatheredAndAllWrittenAtTheEnd)
{
    const std::string path = dir.file("out");
    auto onDisk = [&] { return vrktest::readText(path); };
    const std::string line = format(11171, format(11141).c_str(), "1,234", "/fs/dir/name");
    for (bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "file");
        StdoutCapture out(path);
        block.outputRedirected = terminal ? 0 : 1;
        call(RC_CB_START);
        // The last write was a moment ago.
        block.flushedAtMs = std::numeric_limits<int64_t>::max() / 2;
        std::string expected;
        for (int i = 0; i < 3; ++i) {
            call(RC_CB_RESTORING);
            EXPECT_EQ(onDisk(), terminal ? expected + line : "") << i;
            call(RC_CB_RESTORED);
            expected += line + format(11120);
        }
        // A second later the next line takes the ones before with it.
        block.flushedAtMs = 0;
        call(RC_CB_RESTORING);
        EXPECT_EQ(onDisk(), expected + line);
        call(RC_CB_RESTORED);
        expected += line + format(11120);
        block.flushedAtMs = std::numeric_limits<int64_t>::max() / 2;
        call(RC_CB_RESTORING);
        call(RC_CB_RESTORED);
        expected += line + format(11120);
        call(RC_CB_FINISHED);
        EXPECT_EQ(onDisk(), expected + format(11160, block.opName));
    }
}

TEST_F(RestoreProgress, TheIndicatorOnATerminalOnly)
{
    block.outputRedirected = 0;
    StdoutCapture out(dir.file("out"));
    call(RC_CB_START);
    call(RC_CB_RESTORING);
    popTimers();
    call(RC_CB_WAKEUP, 0, 5000, 10.0, RC_DATA_PLAIN); // more than the object: the indicator stops at 99
    EXPECT_NE(out.text().find("<99%> [-  ]"), std::string::npos) << out.text();
    popTimers();
    call(RC_CB_WAKEUP, 0, 10, 10.0, RC_DATA_COMPRESSED); // compressed verbs do not move it
    EXPECT_EQ(out.text().find("[ - ]"), std::string::npos);

    // An object of size 0 shows none.
    attr.size = pkMake64(0);
    const size_t before = out.text().size();
    call(RC_CB_RESTORING);
    popTimers();
    call(RC_CB_WAKEUP, 0, 100, 10.0, RC_DATA_PLAIN);
    EXPECT_EQ(out.text().find('<', before), std::string::npos);
}

TEST_F(RestoreProgress, QuestionsAndTheirAnswers)
{
    struct Case {
        int code;
        std::string typed;
        int answer;
        uint32_t failed; // counted
    } const cases[] = {
        {RC_CB_EXISTS, "1\n", RC_ANS_REPLACE, 0},
        {RC_CB_EXISTS, "2\n", RC_ANS_ALL, 0},
        {RC_CB_EXISTS, "3\n", RC_ANS_SKIP, 0},
        {RC_CB_EXISTS, "4\n", RC_ANS_NONE, 0},
        {RC_CB_EXISTS, "a\n", RC_ABORT_BY_USER, 0},
        {RC_CB_EXISTS, "x\n3\n", RC_ANS_SKIP, 0},
        {RC_CB_EXISTS, "", RC_ANS_SKIP, 1},
        {RC_CB_ACCESS, "1\n", RC_ANS_RETRY, 0},
        {RC_CB_ACCESS, "2\n", RC_ANS_ALL, 0},
        {RC_CB_ACCESS, "3\n", RC_ANS_SKIP_ERROR, 1},
        {RC_CB_ACCESS, "4\n", RC_ANS_NONE, 1},
        {RC_CB_ACCESS, "A\n", RC_ABORT_BY_USER, 1},
        {RC_CB_DISKFULL, "1\n", RC_ANS_RETRY, 1},
        {RC_CB_DISKFULL, "2\n", RC_ANS_SKIP_ERROR, 1},
        {RC_CB_DISKFULL, "a\n", RC_ABORT_BY_USER, 1},
        // No answer at the end of input (a script, cron): the object is passed over and counted as failed;
        // only a real answer stops the run.
        {RC_CB_ACCESS, "", RC_ANS_SKIP_ERROR, 1},
        {RC_CB_DISKFULL, "", RC_ANS_SKIP_ERROR, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " typed " + c.typed);
        ClearStats();
        EXPECT_EQ(withInput(c.typed, c.code, 0), c.answer);
        EXPECT_EQ(vrkcStatVar.failed, c.failed);
    }
    // Without the prompt byte an existing target is skipped without a question; so is a denied access after
    // "skip all".
    StdoutCapture out(dir.file("out"));
    record.replaceMode = RM_REPLACE_NONE;
    EXPECT_EQ(call(RC_CB_EXISTS, 108), RC_ANS_SKIP);
    EXPECT_NE(out.text().find(format(11134, "/fs/dir/name")), std::string::npos);
    record.skipAccessPrompts = 1;
    ClearStats();
    EXPECT_EQ(call(RC_CB_ACCESS, 106), RC_ANS_SKIP_ERROR);
    EXPECT_EQ(vrkcStatVar.failed, 1u);
}

TEST_F(RestoreProgress, QThenQStopsAndAnUnknownCodeEndsTheProcess)
{
    block.outputRedirected = 0;
    StdoutCapture out(dir.file("out"));
    call(RC_CB_START);
    popTimers();
    Keyboard::keys() = {'x'};
    EXPECT_EQ(call(RC_CB_RESTORING), RC_CONTINUE) << "another key goes on";
    popTimers();
    Keyboard::keys() = {'q', 'n'};
    EXPECT_EQ(call(RC_CB_RESTORING), RC_CONTINUE);
    EXPECT_NE(out.text().find(format(11350)), std::string::npos);
    popTimers();
    Keyboard::keys() = {'Q', 'q'};
    EXPECT_EQ(call(RC_CB_RESTORING), RC_ABORT_BY_USER);

    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        call(25);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status;
}

} // namespace
