// Terminal layer of the line editor: key sequences by terminal type (each type in a child of its own, as the
// table is chosen once per process), the control flag, suspension by byte 26, the cursor moves over wrapped
// rows, and raw mode entered and left on a pseudo-terminal, refused for a file, without a terminal and with
// standard output in a file.
#include "client/comclc/cledit.h"
#include "client/comclc/clterm.h"
#include "tests/client/comclc/termtest.h"
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

using namespace termtest;

namespace {

// One key as the terminal sends it and what psRemapControlChar must make of it. The control flag
// has no field here because expectMapped derives it from code and special.
struct KeyCase {
    std::string bytes; // the first byte is the one just read, the rest waits on the terminal
    int code;
    int special;
    std::string left = ""; // what is still waiting afterwards
};

// Maps each case in a child whose TERM is term; the report is one line per case.
std::string mapInChild(const char *term, const std::vector<KeyCase> &cases, std::string *written)
{
    PipeRun run = runWithPipes(
        [&] {
            // TERM must be in place before the first mapping in this process; a null term tests
            // the unset variable.
            if (term) setenv("TERM", term, 1);
            else unsetenv("TERM");
            std::ostringstream report;
            for (const KeyCase &c : cases) {
                int p[2];
                if (pipe(p) != 0) return std::string("pipe failed");
                // The rest of the sequence is in the pipe before the mapping starts, so a lone
                // escape byte finds nothing waiting, while escape [A finds two bytes.
                if (c.bytes.size() > 1 && write(p[1], c.bytes.data() + 1, c.bytes.size() - 1) < 0) return std::string();
                FILE *stream = fdopen(p[0], "r");
                // Without a buffer, stdio takes from the pipe only the bytes asked for, and the
                // others still count as waiting on the descriptor.
                setvbuf(stream, nullptr, _IONBF, 0);
                int control = 0, special = 0;
                // For escape [Axy the escape is passed in, [A is read from the stream and xy stays
                // there, so the report ends in "1 1 [xy]".
                int code = psRemapControlChar(static_cast<unsigned char>(c.bytes[0]), &control, stream, &special);
                std::string left;
                // The write end must be closed before the loop below: with a writer still open,
                // fgetc would block on the empty pipe instead of returning EOF.
                close(p[1]);
                int ch;
                while ((ch = fgetc(stream)) != EOF) left += static_cast<char>(ch);
                fclose(stream);
                report << code << " " << special << " " << control << " [" << left << "]\n";
            }
            return report.str();
        },
        "");
    EXPECT_TRUE(run.exited()) << run.status;
    if (written) *written = run.out;
    return run.result;
}

void expectMapped(const char *term, const std::vector<KeyCase> &cases, const std::string &bells = "")
{
    std::string written;
    std::istringstream lines(mapInChild(term, cases, &written));
    for (const KeyCase &c : cases) {
        std::string line;
        std::getline(lines, line);
        // Every special key also carries the control flag, except a sequence that no row completes.
        int control = c.special && c.code != KEY_BEEP ? 1 : 0;
        std::string want = std::to_string(c.code) + " " + std::to_string(c.special) + " " + std::to_string(control) +
                           " [" + c.left + "]";
        EXPECT_EQ(line, want) << (term ? term : "(unset)") << " bytes of length " << c.bytes.size();
    }
    EXPECT_EQ(written, bells) << "only a sequence no row completes rings the bell";
}

// Rows that hold for the terminal types tested through with(). The last one shows that bytes after
// a complete sequence stay waiting, whereas an unknown sequence takes them with it.
const std::vector<KeyCase> kCommon = {
    {"\x03", KEY_CTRL_C, 1},
    {"\x08", KEY_BACKSPACE, 1},
    {"\x0d", KEY_ENTER, 1},
    {"\x0a", KEY_ENTER, 1},
    {"\x12", KEY_CTRL_R, 1},
    {"a", 'a', 0},
    {"A", 'A', 0},
    {"\x1b", KEY_ESC, 0},
    {"\x1b[A", KEY_UP, 1},
    {"\x1b[B", KEY_DOWN, 1},
    {"\x1b[C", KEY_RIGHT, 1},
    {"\x1b[D", KEY_LEFT, 1},
    {"\x1b[Axy", KEY_UP, 1, "xy"},
};

std::vector<KeyCase> with(std::vector<KeyCase> own)
{
    std::vector<KeyCase> all = kCommon;
    all.insert(all.end(), own.begin(), own.end());
    return all;
}

TEST(KeyTable, Xterm)
{
    // The two KEY_BEEP rows account for the two bells, one for each unknown sequence. Escape [3~
    // is unknown here although dtterm maps it to KEY_DELETE.
    expectMapped("xterm",
                 with({{"\x1b[2~", KEY_INSERT, 1},
                       {"\x1b[11~", KEY_F1, 1},
                       {"\x1b[13~", KEY_F3, 1},
                       {"\x1b[H", KEY_HOME, 1},
                       {"\x1b[F", KEY_END, 1},
                       {"\x7f", KEY_DELETE, 1},
                       {"\x1b[Zxyz", KEY_BEEP, 1, ""}, // no such row: bell, type-ahead dropped
                       {"\x1b[3~", KEY_BEEP, 1, ""}}),
                 "\a\a");
}

TEST(KeyTable, UnsetOrUnknownTermIsXterm)
{
    // These three tell xterm from vt100, which leaves 127 a plain character and knows escape OP as
    // F1. Getting the xterm answers shows which table was chosen.
    const std::vector<KeyCase> cases = {{"\x7f", KEY_DELETE, 1}, {"\x1b[2~", KEY_INSERT, 1}, {"\x1bOP", KEY_BEEP, 1}};
    expectMapped(nullptr, cases, "\a");
    expectMapped("vt100-ish", cases, "\a");
}

TEST(KeyTable, OtherTerminalTypes)
{
    expectMapped("vt100",
                 with({{"\x1bOP", KEY_F1, 1},
                       {"\x1bOR", KEY_F3, 1},
                       {"\x1b[H", KEY_HOME, 1},
                       {"\x7f", 127, 0},
                       {"\x1b[2~", KEY_BEEP, 1}}),
                 "\a");
    // Escape [140q lies between the known 139 and 142 and must still beep, so a matching start is
    // not enough.
    expectMapped("qumterm",
                 with({{"\x1b[001q", KEY_F1, 1},
                       {"\x1b[003q", KEY_F3, 1},
                       {"\x1b[139q", KEY_INSERT, 1},
                       {"\x1b[142q", KEY_CTRL_DELETE, 1},
                       {"\x1b[146q", KEY_END, 1},
                       {"\x1b[159q", KEY_CTRL_LEFT, 1},
                       {"\x1b[168q", KEY_CTRL_RIGHT, 1},
                       {"\x1b[H", KEY_HOME, 1},
                       {"\x1b[P", KEY_DELETE, 1},
                       {"\x1b[Z", KEY_TAB_LEFT, 1},
                       {"\x1b[140q", KEY_BEEP, 1}}),
                 "\a");
    expectMapped("dtterm",
                 with({{"\x1b[3~", KEY_DELETE, 1},
                       {"\x1b[Z", KEY_TAB_LEFT, 1},
                       {"\x1b[11~", KEY_F1, 1},
                       {"\x1b[H", KEY_BEEP, 1}}),
                 "\a");
    // No row here is unknown, so the default empty bells demands that nothing at all is written.
    expectMapped("iris-ansi", with({{"\x1b[168q", KEY_CTRL_RIGHT, 1},
                                    {"\x1b[139q", KEY_INSERT, 1},
                                    {"\x7f", KEY_DELETE, 1},
                                    {"\x1b[Z", KEY_TAB_LEFT, 1}}));
    expectMapped("ansi-term", with({{"\x1b[H", KEY_HOME, 1},
                                    {"\x1b[F", KEY_END, 1},
                                    {"\x1b[L", KEY_INSERT, 1},
                                    {"\x1b[M", KEY_F1, 1},
                                    {"\x1b[O", KEY_F3, 1},
                                    {"\x1b[Z", KEY_TAB_LEFT, 1},
                                    {"\x7f", 127, 0}}));
    expectMapped("link220", with({{"\x1b[1~", KEY_INSERT, 1},
                                  {"\x1b[2~", KEY_HOME, 1},
                                  {"\x1b[4~", KEY_DELETE, 1},
                                  {"\x1b[5~", KEY_END, 1},
                                  {"\x1bOR", KEY_F3, 1},
                                  {"\x7f", 127, 0}}));
}

TEST(KeyTable, NulBytesInASequenceEndIt)
{
    // The length is given because a string built from the bare literal would end at the first nul.
    // The z behind the nuls is dropped along with them, with one bell for the whole sequence.
    expectMapped("xterm", {{std::string("\x1b\0\0\0\0\0\0\0\0\0\0\0z", 13), KEY_BEEP, 1, ""}}, "\a");
}

TEST(KeyControl, RawBytesThatSetTheControlFlag)
{
    // Of these keys, 4, 12, 18 and 147 raise the flag. Bytes 3 and 8 do not; for them it is
    // psRemapControlChar that sets it.
    for (int key : {0, 1, 3, 4, 8, 12, 18, 65, 147, 200}) {
        int control = 0;
        psPreDetermineControl(nullptr, key, &control);
        EXPECT_EQ(control, key == 4 || key == 12 || key == 18 || key == 147 ? 1 : 0) << key;
        // Starts at 1 so that the reset by psPostDetermineControl can be seen; the control flag
        // must be cleared as well.
        int special = 1;
        psPostDetermineControl(nullptr, key, &special, &control);
        EXPECT_EQ(special, 0);
        EXPECT_EQ(control, 0);
    }
}

TEST(KeyControl, CtrlZSuspendsTheProcess)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setpgid(0, 0); // a process group of its own, which a stop signal may stop
        int control = 0;
        psPreDetermineControl(nullptr, KEY_CTRL_Z, &control);
        _exit(control == 0 ? 0 : 1);
    }
    int status = 0;
    bool stopped = false;
    auto until = Clock::now() + std::chrono::milliseconds(kDeadlineMs);
    while (Clock::now() < until) {
        // WUNTRACED makes waitpid report a stopped child, and WNOHANG keeps the loop polling, so a
        // child that never stops fails the test at the deadline instead of hanging it.
        if (waitpid(pid, &status, WNOHANG | WUNTRACED) == pid) {
            stopped = WIFSTOPPED(status) && WSTOPSIG(status) == SIGTSTP;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(stopped);
    // A stopped child cannot exit, so it is continued first and then reaped.
    kill(pid, SIGCONT);
    EXPECT_NE(reap(pid, kDeadlineMs), -1);
}

TEST(CursorMoves, MoveForwardWrapsWithTheIndent)
{
    PipeRun run = runWithPipes(
        [] {
            // Columns run to 19 with an indent of 3. a and b move the cursor to 18 and 19; c fills
            // column 19 and wraps to row 1, where three spaces are written and the cursor stands
            // at 3; d then moves it to 4. No line feed appears in the output.
            int32_t col = 17, row = 0;
            std::ostringstream s;
            for (char c : std::string("abcd")) {
                MoveFwd(c, &col, 19, 3, &row, 3);
                s << col << "," << row << " ";
            }
            return s.str();
        },
        "");
    ASSERT_TRUE(run.exited());
    EXPECT_EQ(run.result, "18,0 19,0 3,1 4,1 ");
    EXPECT_EQ(run.out, "abc   d");
}

TEST(CursorMoves, LineUpRewritesTheRowAbove)
{
    // Last column 9, start column and indent 5: each row holds five characters.
    struct Case {
        // The text fills the rows abcde, fghij and klmno. From position 10, the start of row 2,
        // the cursor goes up and fghi is written again, which leaves it at column 9 on the j, one
        // position before where it was.
        int32_t position, column, row;
        std::string written;
        int32_t column2, row2;
    } cases[] = {
        {5, 5, 1, "\x1b[Aabcd", 9, 0},
        {10, 5, 2, "\x1b[Afghi", 9, 1},
        {3, 5, 1, "", 5, 1}, // not in a continuation row: nothing happens
    };
    for (const Case &c : cases) {
        PipeRun run = runWithPipes(
            [&] {
                int32_t col = c.column, row = c.row;
                psLineUp(9, 5, "abcdefghijklmno", c.position, &col, &row, 15, 5);
                return std::to_string(col) + "," + std::to_string(row);
            },
            "");
        ASSERT_TRUE(run.exited());
        EXPECT_EQ(run.out, c.written) << c.position;
        EXPECT_EQ(run.result, std::to_string(c.column2) + "," + std::to_string(c.row2)) << c.position;
    }
}

TEST(CursorMoves, WaitingBytesAndScarf)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    FILE *stream = fdopen(p[0], "r");
    setvbuf(stream, nullptr, _IONBF, 0);
    EXPECT_EQ(psRemainingBytes(stream), 0);
    ASSERT_EQ(write(p[1], "typed ahead", 11), 11);
    EXPECT_EQ(psRemainingBytes(stream), 11);
    psScarf(stream);
    EXPECT_EQ(psRemainingBytes(stream), 0);
    EXPECT_EQ(psRemainingBytes(nullptr), 0);
    close(p[1]);
    fclose(stream);
    int nothing = 0, flag = 0;
    psDisplayInputCursor();
    psHideInputCursor();
    psSetCursorShape(1);
    EXPECT_EQ(psGetCursorSize() + psGetCursorShape() + nothing + flag, 0);
}

// The state of the terminal as the child sees it: local and input modes, VMIN, VTIME, and the SIGINT action.
std::string modes(int fd)
{
    // Zeroed so that the report stays comparable when tcgetattr fails, as it does on an input that
    // is not a terminal.
    struct termios t {};
    tcgetattr(fd, &t);
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    std::ostringstream s;
    s << std::hex << t.c_lflag << "/" << t.c_iflag << "/" << int(t.c_cc[VMIN]) << "/" << int(t.c_cc[VTIME]) << "/"
      << ((now.sa_handler == SIG_DFL) ? "dfl" : "caught") << ((now.sa_flags & SA_RESTART) ? "+restart" : "");
    return s.str();
}

TEST(RawMode, EnteredForOneLineAndLeftAsItWas)
{
    PtyChild child;
    ASSERT_TRUE(child.start([](int fd) {
        std::string before = modes(0);
        clEditor_t editor{};
        int rc = psInitialize(&editor);
        std::string during = modes(0);
        int c = psGetch(&editor);
        psCleanUp(&editor);
        std::string after = modes(0);
        sendFrame(fd, 'R',
                  std::to_string(rc) + " " + std::to_string(c) + " " + (before == after ? "same" : after) + " " +
                      during + " " + std::to_string(editor.terminal == nullptr) +
                      std::to_string(editor.termState == nullptr));
        return 0;
    }));
    // k is sent without a newline, which a terminal in line mode would not hand over, so the test
    // waits for raw mode first.
    ASSERT_TRUE(child.waitRaw());
    child.type("k");
    char tag;
    std::string report;
    ASSERT_TRUE(child.next(&tag, &report));
    std::istringstream words(report);
    // The report is split at blanks, so the text from modes() must not contain one; the fifth word
    // joins two flags, 1 for each pointer that is null.
    std::string rc, key, after, during, released;
    words >> rc >> key >> after >> during >> released;
    EXPECT_EQ(rc, "0");
    EXPECT_EQ(key, "107");
    EXPECT_EQ(after, "same") << "modes and SIGINT action as before";
    EXPECT_NE(during.find("/1/0/caught"), std::string::npos) << during;
    EXPECT_EQ(during.find("restart"), std::string::npos) << "an interrupt must end the waiting read";
    EXPECT_EQ(released, "11") << "terminal closed and state freed";
    EXPECT_EQ(child.finish(), 0);
}

TEST(RawMode, ModesOfTheRawLine)
{
    PtyChild child;
    ASSERT_TRUE(child.start([](int fd) {
        struct termios before {};
        tcgetattr(0, &before);
        clEditor_t editor{};
        int rc = psInitialize(&editor);
        struct termios raw {};
        tcgetattr(0, &raw);
        psCleanUp(&editor);
        // The exclusive or leaves just the bits that differ, so equality with ECHO and ICANON
        // shows that no other local flag was touched. ISIG stays on, and the interrupt key still
        // raises SIGINT.
        tcflag_t changed = before.c_lflag ^ raw.c_lflag;
        std::string r = std::to_string(rc) + (changed == (ECHO | ICANON) ? " lflag" : " other-lflag") +
                        (before.c_iflag == raw.c_iflag ? " iflag" : " other-iflag") +
                        ((raw.c_lflag & ISIG) ? " isig" : " noisig");
        sendFrame(fd, 'R', r);
        return 0;
    }));
    char tag;
    std::string report;
    ASSERT_TRUE(child.next(&tag, &report));
    EXPECT_EQ(report, "0 lflag iflag isig");
    EXPECT_EQ(child.finish(), 0);
}

TEST(RawMode, RefusedForAFileWithoutATerminalAndWithOutputInAFile)
{
    // Standard input a regular file: 921, and nothing is opened.
    PipeRun file = runWithPipes(
        [] {
            // mkstemp writes the name into this array, so it must be writable. After unlink the
            // file lives on only through its open descriptors and vanishes with the child.
            char name[] = "/tmp/vrkcltXXXXXX";
            int fd = mkstemp(name);
            unlink(name);
            dup2(fd, 0);
            clEditor_t editor{};
            int rc = psInitialize(&editor);
            return std::to_string(rc) + " " + std::to_string(editor.terminal == nullptr);
        },
        "");
    EXPECT_EQ(file.result, "921 1");

    PipeRun none = runWithPipes(
        [] {
            // A new session has no controlling terminal, so there is none to open. The input is a
            // pipe here, and the answer is 102 instead of the 921 for a regular file.
            setsid();
            std::string before = modes(0);
            clEditor_t editor{};
            int rc = psInitialize(&editor);
            return std::to_string(rc) + " " + std::to_string(editor.terminal == nullptr) +
                   (modes(0) == before ? " restored" : " changed");
        },
        "");
    EXPECT_EQ(none.result, "102 1 restored");

    PtyChild child;
    ASSERT_TRUE(child.start([](int fd) {
        std::string before = modes(0);
        char name[] = "/tmp/vrkcltXXXXXX";
        int out = mkstemp(name);
        unlink(name);
        // Standard output leaves the terminal while the input stays on it. The report is
        // unaffected, since its frame goes out through fd.
        dup2(out, 1);
        clEditor_t editor{};
        int rc = psInitialize(&editor);
        sendFrame(fd, 'R',
                  std::to_string(rc) + " " + std::to_string(editor.terminal == nullptr) +
                      std::to_string(editor.termState == nullptr) + (modes(0) == before ? " restored" : " changed"));
        return 0;
    }));
    char tag;
    std::string report;
    ASSERT_TRUE(child.next(&tag, &report));
    // The refusal is -1, and both pointers are null and the modes as before although psCleanUp was
    // not called.
    EXPECT_EQ(report, "-1 11 restored");
    EXPECT_EQ(child.finish(), 0);
}

} // namespace
