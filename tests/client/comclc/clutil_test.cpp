// Console services: which standard streams count as redirected, when the line editor may be used, the
// password read on a pseudo-terminal (no echo, cut to the buffer, upper-cased, the interrupt passed on with
// echo back on), the read without a terminal, the usable screen size, the signal set-up and the exit call.
#include "client/comclc/clutil.h"
#include "common/opt/optobj.h"
#include "common/ut/strutil.h"
#include "tests/client/comclc/termtest.h"
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>

using namespace termtest;

namespace {

// Standard input or output replaced for the life of the object.
class FdSwap {
public:
    // Output still buffered is flushed before the switch so that it reaches the old descriptor.
    // dup2 makes a copy, so the descriptor passed as with still belongs to the caller, who must
    // close it.
    FdSwap(int target, int with) : target_(target)
    {
        fflush(stdout);
        saved_ = dup(target);
        dup2(with, target);
    }
    ~FdSwap()
    {
        // Text printed during the swap may still sit in stdout's buffer. It has to go out before
        // dup2, or it would land on the restored descriptor instead of the replacement.
        fflush(stdout);
        dup2(saved_, target_);
        close(saved_);
    }

private:
    int target_, saved_;
};

// A descriptor of each kind the redirection test must tell apart.
struct Kind {
    // The tests pick a kind by comparing this text, so the case tables must spell it exactly as
    // kinds() does.
    const char *name;
    int redirected;
    std::function<int()> open; // -> descriptor, or -1 for one that is closed
};

// Creates an empty file and returns only its name. The file stays on disk until the caller unlinks
// it.
std::string tempFile()
{
    char name[] = "/tmp/vrkclutXXXXXX";
    int fd = mkstemp(name);
    close(fd);
    return name;
}

std::vector<Kind> kinds()
{
    return {
        {"regular file", 1,
         [] {
             std::string f = tempFile();
             int fd = open(f.c_str(), O_RDWR);
             // An unlinked file lives on while a descriptor is open, so it is still a regular file
             // to the test and disappears when fd is closed.
             unlink(f.c_str());
             return fd;
         }},
        {"pipe", 1,
         [] {
             int p[2];
             if (pipe(p)) return -1;
             close(p[1]);
             return p[0];
         }},
        {"terminal", 0,
         [] {
             int m, s;
             if (openpty(&m, &s, nullptr, nullptr, nullptr)) return -1;
             // By its status the slave remains a character device without its master. The screen
             // size test opens its own pair instead, because it sets a window size and keeps the
             // master open while it asks.
             close(m);
             return s;
         }},
        {"null device", 0, [] { return open("/dev/null", O_RDWR); }},
        {"socket", 0,
         [] {
             int sv[2];
             if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv)) return -1;
             close(sv[1]);
             return sv[0];
         }},
    };
}

TEST(Redirection, OnlyRegularFilesAndPipesCount)
{
    for (const Kind &k : kinds()) {
        int fd = k.open();
        ASSERT_GE(fd, 0) << k.name;
        int in, out;
        {
            // The results are kept in locals and checked after this block, so that failure
            // messages go to the real standard output and not into the descriptor under test.
            FdSwap swapIn(0, fd), swapOut(1, fd);
            in = clUtIsStdinRedirected();
            out = clUtIsStdoutRedirected();
        }
        close(fd);
        EXPECT_EQ(in, k.redirected) << k.name;
        EXPECT_EQ(out, k.redirected) << k.name;
    }
    // A closed descriptor has no status: not redirected.
    int spare = dup(0);
    // From here until dup2 puts it back, 0 is the lowest free descriptor, and the next open or dup
    // would take it. Nothing that opens a file belongs in between.
    close(0);
    EXPECT_EQ(clUtIsStdinRedirected(), 0);
    dup2(spare, 0);
    close(spare);
}

TEST(Redirection, PlainLineInputWithoutEditorOrFromAFileOrPipe)
{
    optionObject *options = new_optionObject(CLIENT_BACKUP, nullptr);
    ASSERT_NE(options, nullptr);
    optionObject *before = optionObjectP;
    // The option object is reached through a global pointer, so the test installs its own for the
    // duration of the cases.
    optionObjectP = options;
    struct Case {
        const char *input;
        uint32_t editor;
        int plain;
    } cases[] = {
        {"terminal", 1, 0}, {"terminal", 0, 1}, {"regular file", 1, 1}, {"pipe", 1, 1}, {"null device", 1, 0},
    };
    for (const Case &c : cases) {
        for (const Kind &k : kinds()) {
            if (std::string(k.name) != c.input) continue;
            int fd = k.open();
            ASSERT_GE(fd, 0);
            options->optP->editor = c.editor;
            int plain;
            {
                FdSwap swapIn(0, fd);
                plain = clUtUseFget();
            }
            close(fd);
            EXPECT_EQ(plain, c.plain) << c.input << " editor " << c.editor;
        }
    }
    // The old pointer goes back before the delete, so the global does not point at a freed object.
    optionObjectP = before;
    delete_optionObject(options);
}

// The password reader's side in the child: each read reports its result, the text and whether echo is on.
int readPasswords(int fd, uint16_t size, int count)
{
    for (int i = 0; i < count; i++) {
        char buffer[256];
        // The filler makes a buffer that was not written or not terminated show up as z's in the
        // report, where it could otherwise pass for an empty password.
        memset(buffer, 'z', sizeof buffer);
        int rc = clUtReadPassword(buffer, size);
        struct termios t {};
        tcgetattr(0, &t);
        // A successful read gives for example "0 echo SECRET". The buffer's text is added only
        // when the result is 0, and the echo word tells the terminal's state after the call
        // returned.
        std::string report = std::to_string(rc) + (t.c_lflag & ECHO ? " echo " : " quiet ") +
                             (rc == 0 ? std::string(buffer) : std::string());
        sendFrame(fd, 'P', report);
    }
    return 0;
}

TEST(Password, ReadWithoutEchoCutAndUpperCased)
{
    struct Case {
        uint16_t size;
        std::string typed, stored;
    } cases[] = {
        {16, "secret\n", "SECRET"}, {16, "MixEd9!?-x\n", "MIXED9!?-X"}, {16, "\n", ""},
        {5, "abcdefgh\n", "ABCD"}, // size - 1 characters; the rest of the line is not left for the next read
        {1, "abc\n", ""},
    };
    for (const Case &c : cases) {
        PtyChild child;
        ASSERT_TRUE(child.start([&](int fd) { return readPasswords(fd, c.size, 2); }));
        // Typing must wait until the reader has switched echo off. Earlier characters would be
        // echoed by the terminal and turn up in the screen text searched below.
        ASSERT_TRUE(child.waitEchoOff()) << c.typed;
        child.type(c.typed);
        char tag;
        std::string first, second;
        ASSERT_TRUE(child.next(&tag, &first)) << c.typed;
        EXPECT_EQ(first, "0 echo " + c.stored) << c.typed;
        // The first report has already shown echo back on, so finding it off now means that the
        // second read has started.
        ASSERT_TRUE(child.waitEchoOff());
        child.type("next\n");
        ASSERT_TRUE(child.next(&tag, &second));
        // The second password is cut by the same rule: size 5 keeps all four letters of NEXT, size
        // 1 keeps none. The test for 0 stops size - 1 from going below zero.
        EXPECT_EQ(second, "0 echo " + std::string("NEXT").substr(0, c.size ? c.size - 1 : 0)) << c.typed;
        EXPECT_EQ(child.finish(), 0);
        EXPECT_EQ(child.screen.find("ecret"), std::string::npos) << "echoed: " << child.screen;
        // These are the letters beyond the cut in the case of size 5. If they stayed in the
        // terminal's input they could be echoed once echo is on again.
        EXPECT_EQ(child.screen.find("efgh"), std::string::npos) << child.screen;
    }
}

// The handler writes these while the main flow is interrupted, which the language allows for
// volatile sig_atomic_t.
volatile sig_atomic_t handlerRan, echoInHandler;

void ownInterrupt(int)
{
    struct termios t {};
    tcgetattr(0, &t);
    // The echo state is taken while the handler runs. Looking only after the read has returned
    // could not tell whether echo came back before or after the handler.
    echoInHandler = (t.c_lflag & ECHO) ? 1 : 0;
    handlerRan = 1;
}

TEST(Password, InterruptReachesTheProgramWithEchoBackOn)
{
    PtyChild child;
    ASSERT_TRUE(child.start([](int fd) {
        // The program's handler is installed before the read, so the check below can tell whether
        // the read leaves it in place when it returns.
        signal(SIGINT, ownInterrupt);
        char buffer[32];
        int rc = clUtReadPassword(buffer, sizeof buffer);
        struct sigaction now {};
        sigaction(SIGINT, nullptr, &now);
        sendFrame(fd, 'I',
                  std::to_string(rc) + " ran=" + std::to_string(handlerRan) + " echo=" + std::to_string(echoInHandler) +
                      " restored=" + std::to_string(now.sa_handler == ownInterrupt));
        return 0;
    }));
    ASSERT_TRUE(child.waitEchoOff());
    // Part of a line is typed first, so the interrupt arrives in the middle of a password and not
    // at an empty prompt.
    child.typeRaw("par");
    child.type("\x03"); // the terminal's interrupt character
    char tag;
    std::string report;
    ASSERT_TRUE(child.next(&tag, &report));
    // An interrupted read still returns 0. The caller learns of the interrupt through its own
    // handler, not from the result.
    EXPECT_EQ(report, "0 ran=1 echo=1 restored=1");
    EXPECT_EQ(child.finish(), 0);
}

TEST(Password, NoTerminalFailsAtOnceAndPrintsNothing)
{
    PipeRun run = runWithPipes(
        [] {
            setsid(); // a new session has no controlling terminal
            // The buffer starts with text so that the empty brackets in the result prove that a
            // failed read clears it.
            char buffer[16] = "untouched";
            int rc = clUtReadPassword(buffer, sizeof buffer);
            return std::to_string(rc) + "[" + buffer + "]";
        },
        "typed\n", 5000);
    ASSERT_TRUE(run.exited());
    // The line waiting on standard input is not taken as a substitute for the terminal: the call
    // fails and the buffer is empty.
    EXPECT_EQ(run.result, "-1[]");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

TEST(ScreenSize, FilesPipesAndTerminals)
{
    struct Case {
        const char *what;
        unsigned short rows, cols; // of a pseudo-terminal; 0 rows and 0 columns for the other kinds
        // A terminal gives one row and one column less than its size, so 40x132 becomes 39x131 and
        // 1x1 becomes 0x0. A dimension of 0 counts as 24 rows or 80 columns, giving 23 and 79.
        // Files and pipes get 1024 columns.
        int32_t wantRows, wantCols;
    } cases[] = {
        {"regular file", 0, 0, 23, 1024}, {"pipe", 0, 0, 23, 1024},   {"null device", 0, 0, 23, 79},
        {"terminal", 40, 132, 39, 131},   {"terminal", 0, 0, 23, 79}, {"terminal", 0, 80, 23, 79},
        {"terminal", 24, 0, 23, 79},      {"terminal", 1, 1, 0, 0},
    };
    for (const Case &c : cases) {
        int fd = -1, master = -1;
        if (std::string(c.what) == "terminal") {
            struct winsize size {};
            size.ws_row = c.rows;
            size.ws_col = c.cols;
            ASSERT_EQ(openpty(&master, &fd, nullptr, nullptr, &size), 0);
        } else {
            for (const Kind &k : kinds())
                if (std::string(k.name) == c.what) fd = k.open();
        }
        ASSERT_GE(fd, 0) << c.what;
        // No case expects -5, so a place that the call left unwritten is noticed.
        int32_t rows = -5, cols = -5;
        {
            FdSwap swapOut(1, fd);
            clUtGetScreenSize(&rows, &cols);
        }
        close(fd);
        if (master >= 0) close(master);
        EXPECT_EQ(rows, c.wantRows) << c.what << " " << c.rows << "x" << c.cols;
        EXPECT_EQ(cols, c.wantCols) << c.what << " " << c.rows << "x" << c.cols;
    }
    int32_t rows = -5;
    clUtGetScreenSize(&rows, nullptr);
    EXPECT_EQ(rows, -5) << "nothing is stored unless both places are given";
}

TEST(ScreenSize, SystemConsoleIsNeverFolded)
{
    // O_NOCTTY keeps the console from becoming the controlling terminal of the test process.
    int fd = open("/dev/console", O_WRONLY | O_NOCTTY);
    if (fd < 0) GTEST_SKIP() << "the system console cannot be opened here";
    int32_t rows = 0, cols = 0;
    {
        FdSwap swapOut(1, fd);
        clUtGetScreenSize(&rows, &cols);
    }
    close(fd);
    EXPECT_EQ(rows, 23);
    // The console is a terminal device, yet it gets the wide value that files and pipes get, not
    // the 79 columns of other terminals without a size.
    EXPECT_EQ(cols, 1024);
}

// Holds the number of the last signal handed to programHandler, and 0 as long as the action has
// not run.
int actionRan = 0;
void programHandler(int sig) { actionRan = sig; }

TEST(Signals, SetUpAtStartAndAtCleanUp)
{
    struct sigaction saved[6];
    // The order matters: the loops below take the first three as signals that get a handler and
    // the last three as ignored.
    const int sigs[6] = {SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGXFSZ};
    for (int i = 0; i < 6; i++) sigaction(sigs[i], nullptr, &saved[i]);

    char name[] = "vrkc";
    char *argv[] = {name, nullptr};
    EXPECT_EQ(clUtPreInitialize(1, argv, programHandler), 0);
    for (int i = 0; i < 6; i++) {
        struct sigaction now {};
        sigaction(sigs[i], nullptr, &now);
        if (i < 3) {
            // The handler is not compared with programHandler, because what is installed only
            // notes the signal and the program's action runs later.
            EXPECT_NE(now.sa_handler, SIG_IGN) << sigs[i];
            EXPECT_NE(now.sa_handler, SIG_DFL) << sigs[i];
        } else {
            EXPECT_EQ(now.sa_handler, SIG_IGN) << sigs[i];
        }
        // Without SA_RESTART a blocking system call such as a read returns with EINTR, so the main
        // flow gets a chance to act on the noted signal.
        EXPECT_EQ(now.sa_flags & SA_RESTART, 0) << sigs[i];
    }
    EXPECT_EQ(clUtPostInitialize(), 0);
    EXPECT_EQ(clUtExitingNotification(), 0);
    EXPECT_EQ(clUtCanPrintInCleanUp(), 1);
    clUtCleanUp();
    // After the clean-up the three signals that had a handler are ignored, so none of them can
    // start the program's action any more.
    for (int i = 0; i < 3; i++) {
        struct sigaction now {};
        sigaction(sigs[i], nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN) << sigs[i];
    }
    // The dispositions belong to the whole test process, so later tests would run with these
    // signals ignored if they were not put back.
    for (int i = 0; i < 6; i++) sigaction(sigs[i], &saved[i], nullptr);
}

TEST(Exit, BufferedOutputIsWrittenAndTheCodeKept)
{
    PipeRun run = runWithPipes(
        [] {
            // Full buffering holds the short text back until something flushes it, so its arrival
            // in the pipe shows that clUtExit does so.
            setvbuf(stdout, nullptr, _IOFBF, 4096);
            fputs("still in the buffer", stdout);
            clUtExit(7);
            return std::string("not reached");
        },
        "");
    EXPECT_TRUE(run.exited(7)) << run.status;
    EXPECT_EQ(run.out, "still in the buffer");
    EXPECT_EQ(run.result, "");
}

// The handler only notes a signal: the program's action runs when the main flow reaches clUtCheckInterrupt,
// and a second signal ends the process at once with the status of the code given.
TEST(Signals, NotedThenActedOnAtTheSafePoint)
{
    PipeRun run = runWithPipes(
        []() -> std::string {
            char name[] = "vrkc";
            char *argv[] = {name, nullptr};
            clUtPreInitialize(1, argv, programHandler);
            // With no signal noted this does nothing, which the "before 0" in the output confirms.
            clUtCheckInterrupt();
            printf("before %d", actionRan);
            // raise returns only after the handler has run, so the next line already sees the
            // signal as pending while actionRan is still 0.
            raise(SIGTERM);
            printf(", noted %d, ran %d", clUtInterruptPending() == SIGTERM, actionRan);
            clUtCheckInterrupt();
            printf(", then %d", actionRan == SIGTERM);
            // The second signal ends the process at once, so the text must leave the buffer before
            // it is raised.
            fflush(stdout);
            // The signal set-up is given the address of the code, not its value, so the variable
            // is static and outlives this scope.
            static int code = 102;
            clUtSetInterruptAction(programHandler, &code);
            // This counts as the second signal although it is another one than the first and that
            // one has already been acted on. The process ends with 102, a code that is passed
            // through unchanged.
            raise(SIGINT);
            return "not reached";
        },
        "");
    EXPECT_TRUE(run.exited(102)) << run.status << " " << run.result;
    EXPECT_EQ(run.out, "before 0, noted 1, ran 0, then 1");
}

// Every return code has an exit status of its row; none that failed comes out as 0 (256 would, taken as is).
TEST(Exit, ReturnCodesMapToTheStatusTable)
{
    // The rows sit at the edges: 239 is the last code kept as it is, while 240 becomes 255 and so
    // cannot be mistaken for the status 240 that 400 and 420 give.
    const struct {
        int rc, status;
    } rows[] = {{0, 0},     {1, 1},     {137, 137}, {239, 239},  {240, 255}, {400, 240},
                {420, 240}, {-50, 241}, {-53, 241}, {-58, 241},  {500, 241}, {CL_RC_PASSWORD_NOT_STORED, 242},
                {-1, 255},  {-2, 255},  {256, 255}, {-256, 255}, {2000, 255}};
    for (const auto &r : rows) EXPECT_EQ(clUtExitStatus(r.rc), r.status) << r.rc;
    // clUtExit applies the same mapping itself. Passed to the system as it is, -50 would come out
    // as 206.
    PipeRun run = runWithPipes([]() -> std::string { clUtExit(-50); }, "");
    EXPECT_TRUE(run.exited(241)) << run.status;
}

// Texts made from a command line show every password option's value as asterisks; the argument vector loses
// the value bytes themselves.
TEST(Passwords, HiddenInTextsAndBlankedInTheArguments)
{
    const struct {
        const char *text;
        // The fewest letters that count as an abbreviation of the option: -pa=x stays readable
        // with 3 and is hidden with 2.
        unsigned minimum;
        // The value is replaced by eight asterisks whatever its length, so the text does not tell
        // how long the password was.
        const char *shown;
    } rows[] = {
        {"q session -password=Secret1 -quiet", 3, "q session -password=******** -quiet"},
        {"-PAS=\"a b c\" -pa=x", 3, "-PAS=******** -pa=x"},
        {"-pa=x /password=y pa=z", 2, "-pa=******** /password=******** pa=********"},
        {"\"abc -password=\"unclosed rest", 3, "\"abc -password=********"},
        {"-passwordaccess=generate -pas", 3, "-passwordaccess=generate -pas"},
        {"\"-password=q\" x", 3, "\"-password=******** x"},
    };
    for (const auto &r : rows) {
        char out[128];
        EXPECT_STREQ(utHidePasswords(r.text, out, sizeof out, r.minimum), r.shown) << r.text;
    }
    // Eight bytes hold seven characters and the terminator, so the result is cut and still a valid
    // string.
    char small[8];
    EXPECT_STREQ(utHidePasswords("-password=x", small, sizeof small, 3), "-passwo");

    // The arguments are writable arrays because the values are overwritten in place, which string
    // literals would not allow.
    char a0[] = "vrkc", a1[] = "-password=Secret1", a2[] = "-nodename=n1", a3[] = "-pa=Second";
    char *argv[] = {a0, a1, a2, a3, nullptr};
    clUtBlankPasswordArgs(4, argv, 3);
    // The whole array is compared, not just the string up to its first zero. All 18 bytes count:
    // nine of "-password", then zeros over the equals sign, the seven letters and the old
    // terminator.
    EXPECT_EQ(std::string(a1, sizeof a1), std::string("-password\0\0\0\0\0\0\0\0", sizeof a1));
    EXPECT_STREQ(a2, "-nodename=n1");
    EXPECT_STREQ(a3, "-pa=Second") << "two letters are no abbreviation here";
    clUtBlankPasswordArgs(4, argv, 2);
    EXPECT_EQ(std::string(a3, sizeof a3), std::string("-pa\0\0\0\0\0\0\0", sizeof a3));
}

} // namespace
