// The line editor typed at on a pseudo-terminal: cursor keys, insert and overwrite, deletion, word moves,
// abandoned and interrupted lines, a full buffer, wrapping over rows, keys by terminal type, the history of
// 20 lines, and the plain line input from files and pipes. After every line the terminal must be as before.
#include "client/comclc/cledit.h"
#include "client/comclc/clterm.h"
#include "common/ut/vrktypes.h"
#include "tests/client/comclc/termtest.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace termtest;

namespace {

// Byte sequences as most of the tests type them. Where another terminal type uses different bytes
// for a key, the test spells them out.
const std::string kUp = "\x1b[A", kDown = "\x1b[B", kRight = "\x1b[C", kLeft = "\x1b[D";
const std::string kHome = "\x1b[H", kEnd = "\x1b[F", kInsert = "\x1b[2~", kF3 = "\x1b[13~";
const std::string kEnter = "\r", kBackSpace = "\x08", kDelete = "\x7f", kEsc = "\x1b";

using Keys = std::vector<std::string>;

// Modes of the terminal that raw mode changes and must put back.
std::string terminalModes()
{
    struct termios t {};
    tcgetattr(0, &t);
    return std::to_string(t.c_lflag) + "/" + std::to_string(t.c_iflag) + "/" + std::to_string(t.c_cc[VMIN]) + "/" +
           std::to_string(t.c_cc[VTIME]);
}

// The child: lines lines read through one editor with a buffer of size bytes after the prompt. Each line
// comes back tagged L (modes as before, the rest of the buffer blanks), M (modes changed), B (bytes after the
// text are not blanks) or N (no line).
int editLines(int fd, int lines, int32_t size, const std::string &prompt)
{
    clEditor_t *editor = nullptr;
    if (StartEditor(&editor, 0) != 0) return 3;
    // Taken once, before the first line. Every later line is compared with this state, so a mode
    // left changed by any line is noticed.
    const std::string before = terminalModes();
    for (int i = 0; i < lines; i++) {
        fputs(prompt.c_str(), stdout);
        // The prompt has to be on the terminal before the editor writes directly after it, so it
        // cannot stay in the stdio buffer.
        fflush(stdout);
        // Filled with a letter so that bytes the editor fails to blank out can be told from those
        // it did.
        std::vector<char> buffer(static_cast<size_t>(size), 'z');
        // The last argument tells the editor how many columns the prompt already uses, which it
        // needs for wrapping and for finding the start of the text.
        char *line = Edit(editor, buffer.data(), size, static_cast<int32_t>(prompt.size()));
        if (!line) {
            sendFrame(fd, 'N', "");
            continue;
        }
        std::string text(line);
        bool blanks = true;
        // Starts behind the text and its end byte: for "abc" in 64 bytes, positions 4 to 63 must
        // be blanks.
        for (size_t k = text.size() + 1; k < buffer.size(); k++) blanks = blanks && buffer[k] == ' ';
        // Changed modes are reported first, so a line with both problems arrives as M.
        sendFrame(fd, terminalModes() != before ? 'M' : blanks ? 'L' : 'B', text);
    }
    // The history count follows the last line, so the parent must collect one frame per line
    // before it asks for this one.
    sendFrame(fd, 'H', std::to_string(editor->entries));
    EndEditor(editor);
    return 0;
}

struct Session {
    std::vector<std::string> lines; // "<none>" for a line not returned, "<modes>" and "<tail>" for faults
    // Stays -1 if the child ends without sending its count.
    int entries = -1;               // history entries at the end
    std::string screen;
};

// Types each line's keys, one key at a time, and collects the lines the editor returned.
Session typeLines(const std::vector<Keys> &lines, const PtyOptions &options = {}, int32_t size = 64,
                  const std::string &prompt = "> ")
{
    Session s;
    PtyChild child;
    if (!child.start([&](int fd) { return editLines(fd, static_cast<int>(lines.size()), size, prompt); }, options))
        return s;
    for (const Keys &keys : lines) {
        // Waiting for raw mode before every line is essential: the editor restores the terminal
        // between lines, and keys sent too early would be echoed and edited by the terminal
        // itself.
        if (!child.waitRaw()) {
            s.lines.push_back("<not raw>");
            break;
        }
        for (const std::string &k : keys) child.type(k);
        char tag;
        std::string text;
        // Without an answer the two sides are out of step, so no further line is typed.
        if (!child.next(&tag, &text)) {
            s.lines.push_back("<no answer>");
            break;
        }
        s.lines.push_back(tag == 'L' ? text : tag == 'N' ? "<none>" : tag == 'M' ? "<modes>" : "<tail>");
    }
    char tag;
    std::string count;
    if (child.next(&tag, &count) && tag == 'H') s.entries = std::stoi(count);
    EXPECT_EQ(child.finish(), 0);
    // Copied after finish(), so that output written while the child was ending is included.
    s.screen = child.screen;
    return s;
}

std::string one(const Keys &keys, const PtyOptions &options = {}, int32_t size = 64)
{
    // Runs a whole session for one line. If the child could not be started, the text "<nothing>"
    // makes the comparison fail with a readable result.
    Session s = typeLines({keys}, options, size);
    return s.lines.empty() ? "<nothing>" : s.lines[0];
}

TEST(Editor, EditingKeys)
{
    // Typing overwrites by default: after "abc" and two steps left the cursor is on b, and X gives
    // "aXc". A tab moves five characters, so from the start of "abcdefgh" X lands on f. Escape and
    // F3 both give up the text and return a single escape byte.
    struct Case {
        const char *what;
        Keys keys;
        std::string line;
    } cases[] = {
        {"typed", {"abc", kEnter}, "abc"},
        {"overwrite at the start", {"abc", kLeft, kLeft, "X", kEnter}, "aXc"},
        {"insert", {"abc", kLeft, kLeft, kInsert, "XY", kEnter}, "aXYbc"},
        {"insert switched back", {"abc", kHome, kInsert, "1", kInsert, "2", kEnter}, "12bc"},
        {"home", {"abc", kHome, "Z", kEnter}, "Zbc"},
        {"end", {"abc", kHome, kEnd, "d", kEnter}, "abcd"},
        {"backspace at the end", {"abc", kBackSpace, kEnter}, "ab"},
        {"backspace inside", {"abc", kLeft, kBackSpace, kEnter}, "ac"},
        {"backspace at the start", {kBackSpace, "x", kEnter}, "x"},
        {"delete", {"abc", kHome, kDelete, kEnter}, "bc"},
        {"delete inside", {"abcd", kLeft, kLeft, kDelete, kEnter}, "abd"},
        {"right writes the character again", {"abc", kHome, kRight, kRight, "Q", kEnter}, "abQ"},
        {"tab right", {"abcdefgh", kHome, "\t", "X", kEnter}, "abcdeXgh"},
        {"tab right stops at the end", {"ab", kHome, "\t", "X", kEnter}, "abX"},
        {"ctrl-d clears to the end", {"abcdef", kHome, kRight, kRight, "\x04", kEnter}, "ab"},
        {"word right from a middle letter", {"abc def", kHome, kRight, "\x12", "X", kEnter}, "abc Xef"},
        {"word left from a middle letter", {"abc def", kLeft, kLeft, "\x0c", "X", kEnter}, "Xbc def"},
        {"word left from the end", {"abc def", "\x0c", "X", kEnter}, "abc Xef"},
        {"word left from a first letter", {"ab cd ef", kLeft, kLeft, "\x0c", "X", kEnter}, "ab Xd ef"},
        {"letters with key codes are typed", {"A;=BCDHP", kEnter}, "A;=BCDHP"},
        {"escape", {"abc", kEsc}, "\x1b"},
        {"F3", {"abc", kF3}, "\x1b"},
        {"unknown sequence", {"a", "\x1b[Z", "b", kEnter}, "ab"},
        {"enter of another kind", {"abc", "\n"}, "abc"},
        {"control bytes of no key are not typed", {"a\x01\x02", "\x05", "b", kEnter}, "ab"},
    };
    for (const Case &c : cases) EXPECT_EQ(one(c.keys), c.line) << c.what;
}

TEST(Editor, EveryLineStartsInOverwriteMode)
{
    // The first line switches to insert, so X goes in front of c. The second repeats the movement
    // without the insert key, and Y must replace c: the mode does not outlive its line.
    Session s = typeLines({{"abc", kLeft, kInsert, "X", kEnter}, {"abc", kLeft, "Y", kEnter}});
    EXPECT_EQ(s.lines, (std::vector<std::string>{"abXc", "abY"}));
}

TEST(Editor, CtrlCAsAByteQuits)
{
    PtyOptions options;
    // The terminal then passes on the byte 3 instead of raising SIGINT. The editor itself must
    // turn it into the line "QUIT", whatever was typed before.
    options.noInterruptKey = true;
    EXPECT_EQ(one({"abc", "\x03"}, options), "QUIT");
}

TEST(Editor, CannotActKeysRingTheBell)
{
    struct Case {
        const char *what;
        Keys keys;
        // The size includes the end byte, so a buffer of 4 holds three characters: the d of "abcd"
        // is refused and "abc" remains.
        int32_t size;
        std::string line;
    } cases[] = {
        {"left at the start", {kLeft, kEnter}, 64, ""},
        {"right at the end", {"a", kRight, kEnter}, 64, "a"},
        {"delete at the end", {"a", kDelete, kEnter}, 64, "a"},
        {"up without history", {kUp, kEnter}, 64, ""},
        {"typing into a full buffer", {"abcd", kEnter}, 4, "abc"},
        {"inserting into a full buffer", {"abc", kLeft, kInsert, "X", kEnter}, 4, "abc"},
    };
    for (const Case &c : cases) {
        Session s = typeLines({c.keys}, {}, c.size);
        // Stops here if no line came back, since the next check reads the first element.
        ASSERT_EQ(s.lines.size(), 1u) << c.what;
        EXPECT_EQ(s.lines[0], c.line) << c.what;
        // The text staying unchanged is not enough; the refusal must also be audible.
        EXPECT_NE(s.screen.find('\a'), std::string::npos) << c.what;
    }
}

TEST(Editor, TypeAheadAfterAnUnknownSequenceIsDropped)
{
    PtyChild child;
    ASSERT_TRUE(child.start([](int fd) { return editLines(fd, 1, 64, "> "); }));
    ASSERT_TRUE(child.waitRaw());
    child.type("a");
    child.type("\x1b[Zxyz"); // written at once: the rest was typed ahead
    child.type("b");
    child.type(kEnter);
    char tag;
    std::string line;
    ASSERT_TRUE(child.next(&tag, &line));
    // The unknown sequence and the xyz waiting behind it are thrown away together, while the b
    // typed afterwards is accepted.
    EXPECT_EQ(line, "ab");
    EXPECT_EQ(child.finish(), 0);
}

TEST(Editor, KeysOfOtherTerminalTypes)
{
    // Each set differs only in TERM. The table below holds references to them, so they must live
    // as long as the loop runs.
    PtyOptions vt100, qumterm, ansi, link, dtterm, unset, unknown;
    vt100.term = "vt100";
    qumterm.term = "qumterm";
    ansi.term = "ansi-term";
    link.term = "link220";
    dtterm.term = "dtterm";
    unset.term = nullptr;
    unknown.term = "no-such-term";
    // The same bytes can mean different keys: ESC [ 2 ~ is insert in the other tests but home for
    // link220. For dtterm a tab left goes back five characters, so from the end of "abcdefgh" X
    // replaces d.
    struct Case {
        const char *what;
        const PtyOptions &options;
        Keys keys;
        std::string line;
    } cases[] = {
        {"vt100: DEL is no key and not typed", vt100, {"ab", kDelete, kEnter}, "ab"},
        {"vt100: home", vt100, {"abc", kHome, "Z", kEnter}, "Zbc"},
        {"qumterm: ctrl right", qumterm, {"abc def", kHome, "\x1b[168q", "X", kEnter}, "abc Xef"},
        {"qumterm: ctrl left", qumterm, {"abc def", "\x1b[159q", "X", kEnter}, "abc Xef"},
        {"qumterm: ctrl delete", qumterm, {"abcdef", kHome, kRight, "\x1b[142q", kEnter}, "a"},
        {"qumterm: end and delete", qumterm, {"abc", kHome, "\x1b[P", "\x1b[146q", "d", kEnter}, "bcd"},
        {"qumterm: insert", qumterm, {"ac", kLeft, "\x1b[139q", "b", kEnter}, "abc"},
        {"ansi-term: home and arrows", ansi, {"abc", kHome, kRight, "Z", kEnter}, "aZc"},
        {"link220: home and delete", link, {"abc", "\x1b[2~", "\x1b[4~", kEnter}, "bc"},
        {"dtterm: tab left", dtterm, {"abcdefgh", "\x1b[Z", "X", kEnter}, "abcXefgh"},
        {"TERM unset: xterm delete", unset, {"abc", kHome, kDelete, kEnter}, "bc"},
        {"unknown TERM: xterm delete", unknown, {"abc", kHome, kDelete, kEnter}, "bc"},
    };
    for (const Case &c : cases) EXPECT_EQ(one(c.keys, c.options), c.line) << c.what;
}

TEST(Editor, WrappedLineAndBackSpaceOverTheRowStart)
{
    PtyOptions narrow;
    narrow.cols = 20; // last column 19; after the prompt "> " each row holds 18 characters
    // The first row takes a to r, the second s and t. Two steps left put the cursor on s at the
    // start of the second row, so the backspace has to remove r at the end of the first.
    Session s = typeLines({{"abcdefghijklmnopqrst", kLeft, kLeft, kBackSpace, kEnter}}, narrow);
    ASSERT_EQ(s.lines.size(), 1u);
    EXPECT_EQ(s.lines[0], "abcdefghijklmnopqst");
    // The continuation row starts under the first character, and the cursor went up to the row above.
    EXPECT_NE(s.screen.find("abcdefghijklmnopqr  st"), std::string::npos) << s.screen;
    // No up key was typed, so this sequence can only come from the editor moving the cursor.
    EXPECT_NE(s.screen.find("\x1b[A"), std::string::npos) << s.screen;

    // 36 characters fill exactly two rows of 18. Home has to climb back over both, and after End
    // the exclamation mark is the first character of a third row.
    Session whole = typeLines({{"abcdefghijklmnopqrstuvwxyz0123456789", kHome, "X", kEnd, "!", kEnter}}, narrow);
    ASSERT_EQ(whole.lines.size(), 1u);
    EXPECT_EQ(whole.lines[0], "Xbcdefghijklmnopqrstuvwxyz0123456789!");
}

TEST(Editor, InterruptOnlyEndsTheWait)
{
    PtyChild child;
    ASSERT_TRUE(child.start([](int fd) {
        // Static, so that the handler below, which captures nothing, can set it. It must still be
        // 0 at the end: during input the signal belongs to the editor and not to this handler.
        static volatile sig_atomic_t own;
        struct sigaction mine {};
        mine.sa_handler = [](int) { own = 1; };
        sigaction(SIGINT, &mine, nullptr);
        clEditor_t *editor = nullptr;
        StartEditor(&editor, 0);
        char buffer[64];
        char *line = Edit(editor, buffer, sizeof buffer, 0);
        struct sigaction now {};
        // With no new action given this merely reads the current handler, to see whether Edit put
        // the earlier one back.
        sigaction(SIGINT, nullptr, &now);
        sendFrame(fd, 'R',
                  std::string(line ? line : "<none>") + " own=" + std::to_string(own) +
                      (now.sa_handler == mine.sa_handler ? " restored" : " lost"));
        EndEditor(editor);
        return 0;
    }));
    ASSERT_TRUE(child.waitRaw());
    child.type("o");
    // Sent in the middle of the line. The o already typed must survive and the k must still be
    // accepted, giving "ok".
    child.signalChild(SIGINT);
    child.type("k");
    child.type(kEnter);
    char tag;
    std::string report;
    ASSERT_TRUE(child.next(&tag, &report));
    EXPECT_EQ(report, "ok own=0 restored");
    EXPECT_EQ(child.finish(), 0);
}

TEST(Editor, HangUpEndsTheInput)
{
    PtyOptions options;
    // Otherwise SIGHUP would end the child as the terminal goes away, and it could not report what
    // Edit returned.
    options.ignoreHangup = true;
    PtyChild child;
    // Two lines are asked for, so the child also has to get through a second Edit on a terminal
    // that is gone before it can end with 0.
    ASSERT_TRUE(child.start([](int fd) { return editLines(fd, 2, 64, "> "); }, options));
    ASSERT_TRUE(child.waitRaw());
    child.type("half a line");
    child.hangUp();
    char tag;
    std::string text;
    ASSERT_TRUE(child.next(&tag, &text, 5000)) << "the editor must not read on after the terminal has gone";
    EXPECT_EQ(tag, 'N');
    EXPECT_EQ(child.finish(), 0);
}

TEST(History, RecallOfEnteredLines)
{
    // A line is dropped as a repetition only if it equals the newest entry. In the first case the
    // repeated "two" is not added but the recalled "one" is, as "two" came in between, which makes
    // three entries.
    struct Case {
        const char *what;
        std::vector<Keys> lines;
        std::vector<std::string> results;
        int entries;
    } cases[] = {
        {"newest first",
         {{"one", kEnter}, {"two", kEnter}, {kUp, kEnter}, {kUp, kUp, kUp, kEnter}},
         {"one", "two", "two", "one"},
         3},
        {"the same line twice is kept once", {{"x", kEnter}, {"x", kEnter}, {kUp, kUp, kEnter}}, {"x", "x", "x"}, 1},
        {"down past the newest line empties it", {{"one", kEnter}, {kUp, kDown, kEnter}}, {"one", ""}, 1},
        {"empty and abandoned lines are not kept",
         {{"one", kEnter}, {kEnter}, {"gone", kEsc}, {"gone", kF3}, {kUp, kUp, kEnter}},
         {"one", "", "\x1b", "\x1b", "one"},
         1},
        {"a shorter recalled line replaces a longer one",
         {{"a long line", kEnter}, {"ab", kEnter}, {kUp, kUp, kDown, kEnter}},
         {"a long line", "ab", "ab"},
         2},
        {"recalled lines can be edited", {{"query", kEnter}, {kUp, "\x08\x08", "ee", kEnter}}, {"query", "queee"}, 2},
        {"a recalled line can be extended", {{"abc", kEnter}, {kUp, kEnd, "d", kEnter}}, {"abc", "abcd"}, 2},
    };
    for (const Case &c : cases) {
        // Each case has its own child and so begins with an empty history.
        Session s = typeLines(c.lines);
        EXPECT_EQ(s.lines, c.results) << c.what;
        EXPECT_EQ(s.entries, c.entries) << c.what;
    }
}

TEST(History, TwentyLinesAreKept)
{
    std::vector<Keys> lines;
    std::vector<std::string> results;
    // One line more than the history holds, so l1 is pushed out and l2 to l21 remain.
    for (int i = 1; i <= 21; i++) {
        lines.push_back({"l" + std::to_string(i), kEnter});
        results.push_back("l" + std::to_string(i));
    }
    Keys back(20, kUp);
    back.push_back(kEnter);
    lines.push_back(back); // twenty steps back reach the oldest line kept
    results.push_back("l2");
    // After l2 was entered again, 20 steps reach l3. The 21st step has nowhere to go: it rings the
    // bell and leaves l3 in the line.
    Keys further(21, kUp);
    further.push_back(kEnter);
    lines.push_back(further);
    results.push_back("l3"); // "l2" was entered again, "l3" is now the oldest
    Session s = typeLines(lines);
    EXPECT_EQ(s.lines, results);
    EXPECT_EQ(s.entries, 20);
    EXPECT_NE(s.screen.find('\a'), std::string::npos) << "a step past the oldest line rings the bell";
}

TEST(PlainInput, LinesWithTheirNewlineAndNoHistory)
{
    PipeRun run = runWithPipes(
        [] {
            clEditor_t *editor = nullptr;
            if (StartEditor(&editor, 1) != 0) return std::string("no editor");
            std::string seen;
            // Room for seven characters and the end byte. A longer line is handed out in pieces:
            // "longer line" comes as "longer " and then "line" with its newline.
            char buffer[8];
            for (int i = 0; i < 4; i++) {
                char *line = Edit(editor, buffer, sizeof buffer, 2);
                seen += line ? "[" + std::string(line) + "]" : "<end>";
            }
            seen += " " + std::to_string(editor->entries);
            EndEditor(editor);
            return seen;
        },
        "abc\nlonger line\nlast");
    ASSERT_TRUE(run.exited());
    // The last line has no newline in the input and gets none added. Plain input also stays out of
    // the history, so the count is 0.
    EXPECT_EQ(run.result, "[abc\n][longer ][line\n][last] 0");
}

TEST(PlainInput, InputFromAFileSwitchesToPlainLinesForGood)
{
    PtyChild child;
    ASSERT_TRUE(child.start([](int fd) {
        char name[] = "/tmp/vrkcleXXXXXX";
        int file = mkstemp(name);
        // The file loses its name at once but lives on through its open descriptors, so nothing is
        // left behind however the child ends.
        unlink(name);
        if (write(file, "first\nsecond\n", 13) != 13) return 2;
        // The duplicated descriptor shares the file position, which stands at the end after
        // writing; without going back the first read would find no data.
        lseek(file, 0, SEEK_SET);
        dup2(file, 0);
        clEditor_t *editor = nullptr;
        // Started as if for a terminal. It is Edit that finds a file on descriptor 0 and sets
        // plainInput, and the setting is still there after the end of the input.
        StartEditor(&editor, 0);
        char buffer[32];
        std::string seen;
        // One call more than there are lines, to show that the end of the file gives no line
        // instead of an empty one.
        for (int i = 0; i < 3; i++) {
            char *line = Edit(editor, buffer, sizeof buffer, 0);
            seen += line ? line : "<end>";
        }
        sendFrame(fd, 'R', seen + " plain=" + std::to_string(editor->plainInput));
        EndEditor(editor);
        return 0;
    }));
    char tag;
    std::string report;
    ASSERT_TRUE(child.next(&tag, &report));
    EXPECT_EQ(report, "first\nsecond\n<end> plain=1");
    EXPECT_EQ(child.finish(), 0);
}

TEST(PlainInput, NoLineWithoutATerminalOrWithOutputInAFile)
{
    PipeRun none = runWithPipes(
        [] {
            // A new session has no controlling terminal. The text waiting in the pipe must then
            // not be taken as a line, unlike text from a file or with an editor started for plain
            // input.
            setsid();
            clEditor_t *editor = nullptr;
            StartEditor(&editor, 0);
            char buffer[16];
            char *line = Edit(editor, buffer, sizeof buffer, 0);
            EndEditor(editor);
            return std::string(line ? "line" : "none");
        },
        "typed\n");
    EXPECT_EQ(none.result, "none");

    PtyChild child;
    ASSERT_TRUE(child.start([](int fd) {
        char name[] = "/tmp/vrkcleXXXXXX";
        int out = mkstemp(name);
        unlink(name);
        // Here the input is a terminal but standard output is a file, where a line could not be
        // drawn, so Edit must return nothing. The report still arrives because it goes through its
        // own descriptor.
        dup2(out, 1);
        clEditor_t *editor = nullptr;
        StartEditor(&editor, 0);
        char buffer[16];
        char *line = Edit(editor, buffer, sizeof buffer, 0);
        sendFrame(fd, 'R', line ? "line" : "none");
        EndEditor(editor);
        return 0;
    }));
    char tag;
    std::string report;
    ASSERT_TRUE(child.next(&tag, &report));
    EXPECT_EQ(report, "none");
    EXPECT_EQ(child.finish(), 0);
}

TEST(PlainInput, StartAndEnd)
{
    EXPECT_EQ(StartEditor(nullptr, 0), RC_INVALID_ARG);
    clEditor_t *editor = nullptr;
    ASSERT_EQ(StartEditor(&editor, 0), 0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->maxEntries, 20);
    EXPECT_EQ(editor->entries, 0);
    EXPECT_EQ(editor->current, nullptr);
    // A new history already has a first element, but with no text and not counted in entries. Code
    // that walks the list has to expect a null text there.
    ASSERT_NE(editor->first, nullptr);
    EXPECT_EQ(editor->first->text, nullptr);
    // Without a buffer there is nowhere to put a line, so the call returns null and the test does
    // not wait for a key.
    EXPECT_EQ(Edit(editor, nullptr, 10, 0), nullptr);
    EndEditor(editor);
    // Ending an editor that does not exist is allowed, so callers need no check of their own.
    EndEditor(nullptr);
}

} // namespace
