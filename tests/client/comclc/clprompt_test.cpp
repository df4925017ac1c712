// Questions answered through a pipe with the repository's answer letters (plain letters, the Enter mark, any
// answer, numbers), the yes/no and media-mount questions, end of input, the countdown of a timed wait on a
// pseudo-terminal and redirected, SET PASSWORD's operands against the test server, and the screen helpers.
#include "client/comclc/clprompt.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "tests/client/comclc/termtest.h"
#include "tests/support/srvsession.h"
#include "tests/support/tracecapture.h"
#include <algorithm>
#include <cstdarg>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace termtest;

namespace {

std::deque<std::string> newPasswords; // answers to a requested password change
// Global because the callback gets no context argument; SetPasswordServer::SetUp empties this list
// and newPasswords so that no test sees another's entries.
std::vector<uint16_t> askedCodes;

} // namespace

// Stands in for the user when a login question is raised. Only LOGIN_NEW_PASSWORD is acted on: an
// empty field takes the next queued password, a field already filled is left alone, and an empty
// queue gives RC_AUTH_FAILURE. Other codes are recorded and answered with 0.
int gsLoginCallback(uint16_t code, void *record)
{
    askedCodes.push_back(code);
    if (code == LOGIN_NEW_PASSWORD) {
        auto *r = static_cast<loginNewPassword_t *>(record);
        if (r->newPassword[0] == '\0') {
            if (newPasswords.empty()) return RC_AUTH_FAILURE;
            strcpy(r->newPassword, newPasswords.front().c_str());
            newPasswords.pop_front();
        }
    }
    return 0;
}

namespace {

// Questions of the tests' own, compiled with the shipped messages.
constexpr uint32_t kYesNo = 40001, kEnterOrQ = 40002, kNumber = 40003, kAny = 40004, kNoLetters = 40005;
// The characters after "R/" are the allowed answers in order, which fixes the results expected
// below: "yn" makes y 1 and n 2, "\nq" makes Enter 1 and q 2. A "#" accepts a number, a "*"
// anything else, and 40005 has no answers at all.
const char *kTestMessages = "40001 R/yn Go on?\\s\n"
                            "40002 R/\\nq Enter or q:\\s\n"
                            "40003 R/q# Which one?\\s\n"
                            "40004 R/y* Anything?\\s\n"
                            "40005 R Nothing to answer.\\n\n";

// The search resumes one character after each hit, so overlapping matches would count separately:
// "aa" is found twice in "aaa".
size_t count(const std::string &text, const std::string &piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
    return n;
}

// The suite compiles one message catalogue and shares it between its tests. The questions run in
// child processes, so their input, output and deadline are controlled from outside.
class Prompts : public ::testing::Test {
protected:
    static std::string dir;

    static void SetUpTestSuite()
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a string literal.
        char tmpl[] = "/tmp/vrkclpXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::string source = nlstest::readFile(std::string(VRK_SOURCE_DIR) + "/common/nls/messages.txt");
        // The extra messages are appended to the shipped ones so that a single catalogue serves
        // both the 4000x questions and the texts that format() looks up.
        nlstest::writeFile(dir + "/messages.txt", source + kTestMessages);
        std::string errors;
        ASSERT_EQ(nlstest::compile(dir + "/messages.txt", dir + "/vrcameng.txt", &errors), 0) << errors;
        if (!getNlsGlobalObjectHandle()->nlsPrivDataP) newNlsGlobalObject(nullptr);
        ASSERT_EQ(nlinit((dir + "/vrcameng.txt").c_str(), 50, nullptr), 0);
    }
    static void TearDownTestSuite() { (void)system(("rm -rf '" + dir + "'").c_str()); }

    // CheckResp(msgno) in a child reading input -> its result and how often the allowed answers were shown.
    struct Answer {
        // The child's return value as decimal text, which is why the expected results are strings
        // too.
        std::string result;
        size_t refusals;
        std::string err;
    };
    Answer ask(uint32_t msgno, const std::string &input)
    {
        // The deadline of 5000 ms turns a question that never accepts its input into a failed
        // check instead of a hanging test.
        PipeRun run = runWithPipes([&] { return std::to_string(CheckResp(msgno)); }, input, 5000);
        // EXPECT and not ASSERT, because gtest's fatal assertions can only be used in functions
        // returning void.
        EXPECT_TRUE(run.exited()) << "no answer within the deadline for input '" << input << "'";
        return {run.result, count(run.err, "Answer with one of: "), run.err};
    }
};
std::string Prompts::dir;

TEST_F(Prompts, AnswerLetters)
{
    // Expected both when the input ends before an allowed answer and when the message has no
    // answer letters.
    const std::string noAnswer = std::to_string(CL_NO_ANSWER);
    // A matching letter gives its position in the message's list, counted from 1, and case and the
    // rest of the word do not matter. A number comes back negated, 12 as -12, which keeps it apart
    // from the positions. Numbers above 2147483647, signs, and trailing characters as in "12a" or
    // "1 2" are refused, so the long kNumber case counts four refusals before q gives 1.
    struct Case {
        uint32_t msgno;
        std::string input, result;
        size_t refusals;
    } cases[] = {
        {kYesNo, "y\n", "1", 0},
        {kYesNo, "Yes\n", "1", 0},
        {kYesNo, " yes\n", "1", 0},
        {kYesNo, "n\n", "2", 0},
        {kYesNo, "NO WAY\n", "2", 0},
        {kYesNo, "x\ny\n", "1", 1},
        {kYesNo, "\n\nn\n", "2", 2},
        {kYesNo, std::string(100, 'x') + "y\nn\n", "2", 1}, // the rest of a long line is no answer
        {kYesNo, "y", "1", 0},                              // a last line without its newline
        {kYesNo, "", noAnswer, 0},
        {kYesNo, "x\nz\n", noAnswer, 2},
        {kEnterOrQ, "\n", "1", 0},
        {kEnterOrQ, "   \n", "1", 0},
        {kEnterOrQ, "Q\n", "2", 0},
        {kEnterOrQ, "x\n\n", "1", 1},
        {kNumber, "12\n", "-12", 0},
        {kNumber, "0\n", "0", 0},
        {kNumber, "007\n", "-7", 0},
        {kNumber, "2147483647\n", "-2147483647", 0},
        {kNumber, "12a\n-3\n2147483648\n99999999999\nq\n", "1", 4},
        {kNumber, "1 2\n5\n", "-5", 1},
        {kAny, "y\n", "1", 0},
        {kAny, "abc\n", "353", 0},
        {kAny, "A\n", "321", 0},
        {kAny, "\n", "256", 0},
        {kAny, "\xe9\n", "233", 0},
        {kNoLetters, "y\n", noAnswer, 0},
    };
    for (const Case &c : cases) {
        Answer a = ask(c.msgno, c.input);
        EXPECT_EQ(a.result, c.result) << c.msgno << " '" << c.input << "'";
        EXPECT_EQ(a.refusals, c.refusals) << c.msgno << " '" << c.input << "'";
    }
}

TEST_F(Prompts, WrongAnswersListTheAllowedOnes)
{
    // The list keeps the message's order, shows letters in upper case, names the newline "Enter"
    // and leaves "#" as it is.
    EXPECT_NE(ask(kYesNo, "x\ny\n").err.find("Answer with one of: Y, N\n"), std::string::npos);
    EXPECT_NE(ask(kEnterOrQ, "x\n\n").err.find("Answer with one of: Enter, Q\n"), std::string::npos);
    EXPECT_NE(ask(kNumber, "z\nq\n").err.find("Answer with one of: Q, #\n"), std::string::npos);
}

TEST_F(Prompts, NoLettersReadsNothing)
{
    PipeRun run = runWithPipes(
        [] {
            // The ReadAnswer that follows must still find the "y" line; had CheckResp consumed it,
            // only the number would come back.
            int r = CheckResp(kNoLetters);
            char rest[16] = "";
            ReadAnswer(rest, 10);
            return std::to_string(r) + " " + rest;
        },
        "y\n");
    EXPECT_EQ(run.result, std::to_string(CL_NO_ANSWER) + " y");
}

TEST_F(Prompts, ReadAnswerCutsAndSkipsLeadingBlanks)
{
    PipeRun run = runWithPipes(
        [] {
            std::string seen;
            // Four calls must take exactly the four input lines: the empty one yields an empty
            // answer, and what is left of the 120-character line must not turn up in the next
            // call.
            for (int i = 0; i < 4; i++) {
                char answer[8];
                // Filling the buffer beforehand makes a missing terminator visible as stray z's in
                // the result.
                memset(answer, 'z', sizeof answer);
                // The limit counts characters without the terminating zero, so 3 needs four bytes.
                ReadAnswer(answer, 3);
                seen += "[" + std::string(answer) + "]";
            }
            return seen;
        },
        "  abcdef\n\n" + std::string(120, 'q') + "\nok\n");
    EXPECT_EQ(run.result, "[abc][][qqq][ok]");
}

TEST_F(Prompts, YesOrNo)
{
    // End of input counts as no, and an unrecognised word is passed over until a valid answer
    // follows.
    struct Case {
        std::string input;
        std::string result;
    } cases[] = {{"y\n", "1"}, {"yes\n", "1"}, {"n\n", "0"}, {"maybe\nn\n", "0"}, {"", "0"}};
    for (const Case &c : cases) {
        PipeRun run = runWithPipes([] { return std::to_string(PromptYN()); }, c.input, 5000);
        ASSERT_TRUE(run.exited()) << c.input;
        EXPECT_EQ(run.result, c.result) << c.input;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(run.err.rfind(format(11166), 0), 0u) << "the question goes to standard error: " << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(Prompts, MountQuestion)
{
    // Choices 1 to 5 return 907 plus the digit, so "5" gives 912; Abort and end of input both give
    // 101. Choosing 3 or 4 while its option is 0 puts the whole question again, so with option4
    // off "4, 4, 5" asks three times. An unknown answer such as 7 is refused without another
    // 11423, hence asked stays 1.
    struct Case {
        int option3, option4;
        std::string input;
        int result;
        size_t asked;
    } cases[] = {
        {1, 1, "1\n", 908, 1},       {1, 1, "2\n", 909, 1},       {1, 1, "3\n", 910, 1},     {1, 1, "4\n", 911, 1},
        {1, 1, "5\n", 912, 1},       {1, 1, "a\n", 101, 1},       {1, 1, "Abort\n", 101, 1}, {0, 1, "3\n1\n", 908, 2},
        {1, 0, "4\n4\n5\n", 912, 3}, {0, 0, "3\n4\nA\n", 101, 3}, {1, 1, "7\n2\n", 909, 1},  {1, 1, "", 101, 1},
        {0, 0, "3\n", 101, 2},
    };
    for (const Case &c : cases) {
        PipeRun run = runWithPipes(
            [&] { return std::to_string(ciDoMountPrompt("/fs/dir/file", "VOL001", "TAPE3", c.option3, c.option4)); },
            c.input, 5000);
        ASSERT_TRUE(run.exited()) << c.input;
        EXPECT_EQ(run.result, std::to_string(c.result)) << c.option3 << c.option4 << " '" << c.input << "'";
        EXPECT_EQ(count(run.err, format(11423)), c.asked) << c.option3 << c.option4 << " '" << c.input << "'";
        // A choice that is switched off keeps its number and its place in the menu; only the
        // message behind it changes.
        std::string head = format(11381) + format(11382) + format(11383, "/fs/dir/file") + format(11384, "VOL001") +
                           format(11385, "TAPE3") + format(11401) + format(11387, 1) + format(11388, 2) +
                           (c.option3 ? format(11406, 3) : format(11393, 3)) +
                           (c.option4 ? format(11390, 4) : format(11394, 4)) + format(11391, 5) + format(11410);
        EXPECT_EQ(run.err.rfind(head, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// vrkSleep with the countdown on a pseudo-terminal: the line is rewritten in place, q ends the wait.
TEST_F(Prompts, CountdownOnATerminal)
{
    for (bool quit : {false, true}) {
        PtyChild child;
        // The result travels in a frame on its own descriptor, so it does not mix with the screen
        // text being checked.
        ASSERT_TRUE(child.start([](int fd) {
            int r = vrkSleep(2, clcSleepCallbackFunc, nullptr);
            sendFrame(fd, 'S', std::to_string(r));
            return 0;
        }));
        if (quit) {
            // The q is typed only once the countdown is visible, and the five-second limit ends
            // the loop if it never appears.
            auto until = Clock::now() + std::chrono::seconds(5);
            while (child.screen.find("Time remaining") == std::string::npos && Clock::now() < until) child.pump(20);
            child.typeRaw("q");
        }
        char tag;
        std::string result;
        ASSERT_TRUE(child.next(&tag, &result));
        EXPECT_EQ(child.finish(), 0);
        const std::string &screen = child.screen;
        EXPECT_EQ(result, quit ? "0" : "1");
        EXPECT_NE(screen.find(format(11073).substr(0, 20)), std::string::npos) << screen;
        // The last digit is left out because the first value shown may differ by a second.
        size_t at = screen.find("Time remaining: 00:00:0");
        ASSERT_NE(at, std::string::npos) << screen;
        // The text is 24 characters long, so 24 backspaces must follow it directly to bring the
        // cursor back to its start.
        const size_t width = std::string("Time remaining: 00:00:00").size();
        EXPECT_EQ(screen.substr(at + width, width), std::string(width, '\b')) << "rewritten in place";
        // The terminal turns each newline into a carriage return and a newline, hence "\r\n" in
        // the expected text.
        if (quit) EXPECT_NE(screen.find("\r\nThe wait was stopped.\r\n", at), std::string::npos) << screen;
        else EXPECT_EQ(screen.find('\n', at), std::string::npos) << "only the countdown line: " << screen;
    }
}

TEST_F(Prompts, CountdownShowsNothingRedirectedOrQuiet)
{
    PipeRun run = runWithPipes(
        [] {
            std::string r;
            for (int code : {0, 1, 2, 3, 4, 9}) r += std::to_string(clcSleepCallbackFunc(code, nullptr, nullptr)) + " ";
            auto start = Clock::now();
            // Code 5 is timed on its own because it is the one expected to wait about a second;
            // the unread q in the pipe must not cut that short.
            r += std::to_string(clcSleepCallbackFunc(5, nullptr, nullptr));
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            return r + (ms >= 900 && ms < 5000 ? " slept" : " did not sleep");
        },
        "q\n");
    EXPECT_EQ(run.result, "140 140 140 140 140 140 140 slept");
    EXPECT_EQ(run.out, "");

    PtyChild child;
    ASSERT_TRUE(child.start([](int fd) {
        // The option object is installed inside the child, so the test process keeps its own
        // optionObjectP.
        optionObject *options = new_optionObject(CLIENT_BACKUP, nullptr);
        optionObjectP = options;
        options->optP->msgMode = 0; // QUIET
        int r = vrkSleep(1, clcSleepCallbackFunc, nullptr);
        sendFrame(fd, 'S', std::to_string(r));
        return 0;
    }));
    char tag;
    std::string result;
    ASSERT_TRUE(child.next(&tag, &result));
    EXPECT_EQ(child.finish(), 0);
    // Quiet mode suppresses the display but not the wait, which still runs to its end and returns
    // 1.
    EXPECT_EQ(result, "1");
    EXPECT_EQ(child.screen, "");
}

TEST_F(Prompts, ScreenHelpers)
{
    PipeRun run = runWithPipes(
        [] {
            // The returned length wraps at 256: 300 characters are all written, yet the result is
            // 300 - 256 = 44.
            std::string r = std::to_string(putString("abc"));
            r += " " + std::to_string(putString(std::string(300, 'x').c_str()));
            // The first argument is the number of steps back, the second whether to blank what is
            // passed over: (2, 0) writes two backspaces, (1, 1) writes backspace, space,
            // backspace, and a count of 0 writes nothing.
            doBackSpace(2, 0);
            doBackSpace(1, 1);
            doBackSpace(0, 1);
            int32_t rows = 0, cols = 0;
            // Without a terminal the size falls back to 23 rows and 1024 columns.
            clcGetScreenSize(&rows, &cols);
            return r + " " + std::to_string(rows) + "x" + std::to_string(cols);
        },
        "");
    EXPECT_EQ(run.result, "3 44 23x1024");
    EXPECT_EQ(run.out, "abc" + std::string(300, 'x') + "\b\b\b \b");

    // At a terminal "tput clear" writes what clears the screen of the terminal type in TERM; into a pipe the
    // output stays plain.
    auto clearing = [](bool onTerminal) {
        return runWithPipes(
            [] {
                // Fixing the terminal type makes the expected escape sequence independent of the
                // environment the tests run in.
                setenv("TERM", "xterm", 1);
                // This text must reach the output ahead of what tput writes from its own process,
                // which the "before\x1b[" check below confirms.
                printf("before");
                ClearScrn();
                printf("after");
                return std::string();
            },
            "", kDeadlineMs, onTerminal);
    };
    PipeRun plain = clearing(false);
    ASSERT_TRUE(plain.exited());
    EXPECT_EQ(plain.out, "beforeafter");
    PipeRun clear = clearing(true);
    ASSERT_TRUE(clear.exited());
    if (clear.out == "beforeafter") GTEST_SKIP() << "tput is not installed";
    EXPECT_EQ(clear.out.rfind("before\x1b[", 0), 0u) << clear.out;
}

TEST_F(Prompts, SetPasswordRefusesTooManyOperands)
{
    // Form 0 carries the word PASSWORD ahead of the passwords, form 1 starts with them directly;
    // in both, a third password is one too many. The null session shows that the refusal needs no
    // server.
    struct Case {
        int form;
        std::vector<std::string> operands;
    } cases[] = {{0, {"PASSWORD", "a", "b", "c"}}, {1, {"a", "b", "c"}}};
    for (const Case &c : cases) {
        PipeRun run = runWithPipes(
            [&] {
                // The case is const while SetPassword takes writable strings, so it works on a
                // copy.
                std::vector<std::string> copy = c.operands;
                std::vector<char *> argv;
                for (auto &s : copy) argv.push_back(s.data());
                return std::to_string(SetPassword(c.form, argv.data(), static_cast<uint16_t>(argv.size()), nullptr));
            },
            "");
        EXPECT_EQ(run.result, "1") << c.form;
        EXPECT_EQ(run.err, format(1102)) << c.form;
        EXPECT_EQ(run.out, "");
    }
}

// Runs SetPassword on a session with the test server and judges the outcome from the server's verb
// log, not only from the return code.
class SetPasswordServer : public srvsession::ServerSession {
protected:
    std::string dir; // the password directory

    Start atStart() const override { return Start::Server; }
    void setOptions(clientOptions *o) override { strcpy(o->vr_pw, dir.c_str()); }
    void SetUp() override
    {
        char tmpl[] = "/tmp/vrk-setpw-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        // dir is set ahead of the base SetUp so that setOptions has a path to copy when it is
        // called.
        dir = tmpl;
        ServerSession::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be checked for here.
        if (HasFatalFailure()) return;
        ASSERT_NE(newSession(), nullptr);
        // Cleared after the session is opened, so questions raised by the sign-on itself are not
        // counted.
        askedCodes.clear();
        newPasswords.clear();
    }
    void TearDown() override
    {
        ServerSession::TearDown();
        (void)system(("rm -rf '" + dir + "'").c_str());
    }
    // The operands come by reference because SetPassword upper-cases them in place, and the tests
    // check the changed strings afterwards.
    int set(int form, std::vector<std::string> &operands)
    {
        std::vector<char *> argv;
        for (auto &s : operands) argv.push_back(s.data());
        return SetPassword(form, argv.data(), static_cast<uint16_t>(argv.size()), sess);
    }
    // Password changes the server accepted (it writes its log on its own thread: waits up to two seconds for
    // the count expected).
    size_t changes(size_t expected)
    {
        // The whole log is read again on each pass, so the count restarts at zero. It covers the
        // test from its start, which is why a second change is awaited with changes(2).
        size_t n = 0;
        for (int waited = 0; waited <= 2000; waited += 20) {
            n = 0;
            for (const std::string &l : server.verbLog()) {
                n += l.find("out 19 EndTxn 6 vote=1") != std::string::npos;
                EXPECT_EQ(l.find("EndTxn 6 vote=2"), std::string::npos) << "a change was refused: " << l;
            }
            if (n >= expected) break;
            usleep(20000);
        }
        return n;
    }
};

TEST_F(SetPasswordServer, OperandsOfBothFormsUpperCased)
{
    std::vector<std::string> set0 = {"PASSWORD", "secret1", "changed1"};
    ASSERT_EQ(set(0, set0), 0) << messages.errorLog();
    EXPECT_EQ(set0, (std::vector<std::string>{"PASSWORD", "SECRET1", "CHANGED1"}));
    EXPECT_EQ(changes(1), 1u);

    // The mixed-case old password has to match the one set as "changed1", since both are folded to
    // upper case.
    std::vector<std::string> direct = {"Changed1", "again22"};
    ASSERT_EQ(set(1, direct), 0) << messages.errorLog();
    EXPECT_EQ(direct, (std::vector<std::string>{"CHANGED1", "AGAIN22"}));
    EXPECT_EQ(changes(2), 2u) << "the first change was made: the old password matched";
}

TEST_F(SetPasswordServer, OnePasswordAsksForTheNewOne)
{
    // With only the old password given, the new one must come through gsLoginCallback, which takes
    // it from this queue.
    newPasswords = {"THIRD33"};
    std::vector<std::string> old = {"secret1"};
    ASSERT_EQ(set(1, old), 0) << messages.errorLog();
    EXPECT_EQ(std::count(askedCodes.begin(), askedCodes.end(), LOGIN_NEW_PASSWORD), 1);
    EXPECT_TRUE(newPasswords.empty());
    EXPECT_EQ(changes(1), 1u);

    // Using the queued password as the old one, in lower case, succeeds only if the previous
    // change really took effect on the server.
    std::vector<std::string> again = {"PASSWORD", "third33", "fourth4"};
    ASSERT_EQ(set(0, again), 0);
    EXPECT_EQ(changes(2), 2u) << "the asked-for password is the one in force";
}

} // namespace
