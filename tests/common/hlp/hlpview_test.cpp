// The help viewer with its answers from a pipe and its output on a terminal of 24 rows (23 usable: menu pages of
// 18 topics, text pages of 21 lines), on pseudo-terminals of 24 and 5 rows, and with its output into a pipe:
// menu paging with its wrap at both ends, topics picked by number, the beep for a number past the menu, text
// pages with their one-line overlap and the answers on a page, topics that cannot be read, a help file that is
// missing at first, end of input, and plain output where no terminal shows it.
#include "common/hlp/hlpview.h"
#include "common/hlp/hlpfile.h"
#include "common/nls/nlmsg.h"
#include "tests/client/comclc/termtest.h"
#include "tests/common/hlp/helpbuild.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace termtest;
using helpbuild::Topic;

namespace {

constexpr uint16_t kWidth = 30;
constexpr int kTopics = 40;
constexpr const char *kClear = "\033[H\033[2J";

std::string title(int i)
{
    char t[32];
    snprintf(t, sizeof t, "Topic %02d", i);
    return t;
}

// Forty topics: topic 3 has fifty lines in two chunks, topic 5 has no link record, topic 7 is padded with
// blanks, the last one has a title of all 48 bytes; the others have two lines.
std::vector<Topic> fortyTopics()
{
    std::vector<Topic> topics;
    for (int i = 0; i < kTopics; i++) {
        Topic t{1, i == kTopics - 1 ? std::string(48, 'L') : title(i), {helpbuild::lines(title(i), 1, 2)}};
        t.pad = '\0';
        if (i == 3) t.chunks = {helpbuild::lines("t3", 1, 30), helpbuild::lines("t3", 31, 50)};
        if (i == 5) t.linked = false;
        if (i == 7) t.pad = ' ';
        topics.push_back(t);
    }
    return topics;
}

// One menu page as the viewer prints it.
std::string menuPage(int first, int count)
{
    std::string out = format(11162);
    for (int i = first; i < first + count && i < kTopics; i++) {
        char line[128];
        snprintf(line, sizeof line, "            %2d - %s\n", i,
                 i == kTopics - 1 ? std::string(48, 'L').c_str() : title(i).c_str());
        out += line;
    }
    return out + "\n";
}

// Lines from..to of topic 3, then the question after the page.
std::string textPage(int from, int to, bool last)
{
    std::string out;
    for (int i = from; i <= to; i++) out += "t3 line " + std::to_string(i) + "\n";
    return out + "\n" + format(last ? 11164 : 11163) + "\n";
}

// The output split at each clearing of the screen (the text before the first clearing first).
std::vector<std::string> screens(const std::string &out)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        size_t at = out.find(kClear, from);
        std::string part = out.substr(from, at == std::string::npos ? std::string::npos : at - from);
        // tput may add the clearing of the scroll-back buffer.
        if (part.rfind("\033[3J", 0) == 0) part.erase(0, 4);
        parts.push_back(part);
        if (at == std::string::npos) return parts;
        from = at + strlen(kClear);
    }
}

// The first topic number on a menu screen, -1 when it shows none.
int firstTopic(const std::string &screen)
{
    size_t at = screen.find(" - ");
    if (at == std::string::npos || at < 2) return -1;
    return atoi(screen.substr(at - 2, 2).c_str());
}

class HelpViewer : public ::testing::Test {
protected:
    static helpbuild::Messages *messages;
    helpbuild::Tree tree;

    static void SetUpTestSuite()
    {
        messages = new helpbuild::Messages;
        ASSERT_TRUE(messages->open(false));
    }
    static void TearDownTestSuite() { delete messages; }

    void SetUp() override
    {
        ASSERT_FALSE(tree.root().empty());
        tree.put("en_US", "vrkc.hlp", helpbuild::build(kWidth, fortyTopics()).bytes);
    }

    // Help(1) in a child reading input from a pipe -> its output (on a terminal, or into a pipe), with Help's
    // result.
    PipeRun help(const std::string &input, bool onTerminal = true)
    {
        const std::string root = tree.root();
        return runWithPipes(
            [root]() {
                setenv("VRK_DIR", root.c_str(), 1);
                setenv("TERM", "xterm", 1);
                unsetenv("LANG");
                return std::to_string(Help(1));
            },
            input, kDeadlineMs, onTerminal);
    }
};
helpbuild::Messages *HelpViewer::messages = nullptr;

TEST_F(HelpViewer, MenuPagesWrapAtBothEnds)
{
    struct Case {
        const char *answers;
        std::vector<int> firsts; // the first topic of each menu page shown
    } cases[] = {
        {"q\n", {0}},
        {"n\nn\nn\nq\n", {0, 18, 36, 0}},
        {"p\nq\n", {0, 22}},       // 40 topics, pages of 18: the last page starts at 22
        {"p\nn\nq\n", {0, 22, 0}}, // 22 + 18 is no topic: back to the first
        {"n\nn\np\np\np\nq\n", {0, 18, 36, 18, 0, 22}},
        {"N\nP\nQ\n", {0, 18, 0}}, // the letters in either case
    };
    for (const Case &c : cases) {
        PipeRun run = help(c.answers);
        ASSERT_TRUE(run.exited()) << c.answers;
        EXPECT_EQ(run.result, "0") << c.answers;
        std::vector<std::string> shown = screens(run.out);
        // Before the first clearing nothing; after the last (on leaving) nothing.
        ASSERT_EQ(shown.size(), c.firsts.size() + 2) << c.answers << run.out;
        EXPECT_EQ(shown.front(), "");
        EXPECT_EQ(shown.back(), "");
        for (size_t i = 0; i < c.firsts.size(); i++) {
            EXPECT_EQ(firstTopic(shown[i + 1]), c.firsts[i]) << c.answers << " page " << i;
            EXPECT_EQ(shown[i + 1], menuPage(c.firsts[i], 18)) << c.answers << " page " << i;
        }
    }
}

TEST_F(HelpViewer, NumbersPickTopicsAndANumberPastTheMenuBeeps)
{
    const std::string beep = "\r\a" + std::string(79, ' ') + "\r";
    // 39 is the last topic: shown; 40 beeps and the menu comes again; a word is asked again.
    PipeRun run = help("39\n\n40\nhelp\nq\n");
    ASSERT_TRUE(run.exited());
    EXPECT_EQ(run.result, "0");
    std::vector<std::string> shown = screens(run.out);
    ASSERT_EQ(shown.size(), 6u) << run.out;
    EXPECT_EQ(shown[1], menuPage(0, 18));
    EXPECT_EQ(shown[2], "Topic 39 line 1\nTopic 39 line 2\n\n" + format(11164) + "\n");
    EXPECT_EQ(shown[3], menuPage(0, 18) + beep);
    EXPECT_EQ(shown[4], menuPage(0, 18));
    EXPECT_EQ(run.err, format(11165, "Q, N, P, #"));

    // Lines padded with blanks are printed at their full width; the title of 48 bytes whole.
    run = help("7\nq\n");
    shown = screens(run.out);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[2].substr(0, 2 * (kWidth + 1)), (title(7) + " line 1" + std::string(kWidth - 15, ' ') + "\n" +
                                                     title(7) + " line 2" + std::string(kWidth - 15, ' ') + "\n"));
    run = help("n\nn\nq\n");
    EXPECT_NE(run.out.find("            39 - " + std::string(48, 'L') + "\n"), std::string::npos);
}

TEST_F(HelpViewer, TextPagesOverlapByOneLine)
{
    // 50 lines in pages of 21: lines 1-21, 21-41, 41-50; Enter turns the page, any answer ends the last.
    PipeRun run = help("3\n\n\nok\nq\n");
    ASSERT_TRUE(run.exited());
    EXPECT_EQ(run.result, "0");
    std::vector<std::string> shown = screens(run.out);
    ASSERT_EQ(shown.size(), 7u) << run.out;
    EXPECT_EQ(shown[1], menuPage(0, 18));
    EXPECT_EQ(shown[2], textPage(1, 21, false));
    EXPECT_EQ(shown[3], textPage(21, 41, false));
    EXPECT_EQ(shown[4], textPage(41, 50, true));
    EXPECT_EQ(shown[5], menuPage(0, 18));
}

TEST_F(HelpViewer, AnswersOnATextPage)
{
    struct Case {
        const char *answers;
        std::vector<std::string> screens; // after the first menu
    } cases[] = {
        // Q ends the topic at once.
        {"3\nq\nq\n", {textPage(1, 21, false), menuPage(0, 18)}},
        // Another answer goes on below without clearing and without repeating a line.
        {"3\nmore\nmore\nq\nq\n",
         {textPage(1, 21, false) + textPage(22, 42, false) + textPage(43, 50, true), menuPage(0, 18)}},
        // Input ends on a text page: back to the menu, where it ends the viewer.
        {"3\n", {textPage(1, 21, false), menuPage(0, 18)}},
    };
    for (const Case &c : cases) {
        PipeRun run = help(c.answers);
        ASSERT_TRUE(run.exited()) << c.answers;
        EXPECT_EQ(run.result, "0") << c.answers;
        std::vector<std::string> shown = screens(run.out);
        ASSERT_EQ(shown.size(), c.screens.size() + 3) << c.answers << run.out;
        for (size_t i = 0; i < c.screens.size(); i++) EXPECT_EQ(shown[i + 2], c.screens[i]) << c.answers << i;
    }
}

TEST_F(HelpViewer, TopicsThatCannotBeReadEndTheViewer)
{
    // Topic 5 has no link record.
    PipeRun run = help("5\nq\n");
    ASSERT_TRUE(run.exited());
    EXPECT_EQ(run.result, "0");
    std::vector<std::string> shown = screens(run.out);
    ASSERT_EQ(shown.size(), 3u) << run.out;
    EXPECT_EQ(shown[2], format(1097));

    // A text cut off at the end of the file: topic 0's chunk is stored last.
    std::string bytes = helpbuild::build(kWidth, fortyTopics()).bytes;
    tree.put("en_US", "vrkc.hlp", bytes.substr(0, bytes.size() - 1));
    run = help("1\n\n0\n");
    EXPECT_EQ(run.result, "0");
    shown = screens(run.out);
    ASSERT_EQ(shown.size(), 5u) << run.out;
    EXPECT_EQ(shown[2], "Topic 01 line 1\nTopic 01 line 2\n\n" + format(11164) + "\n");
    EXPECT_EQ(shown[4], format(1097));
}

TEST_F(HelpViewer, MissingHelpFileIsTriedAgainAtTheNextCall)
{
    tree.remove("en_US", "vrkc.hlp");
    const std::string root = tree.root();
    const std::string bytes = helpbuild::build(kWidth, fortyTopics()).bytes;
    PipeRun run = runWithPipes(
        [&]() {
            setenv("VRK_DIR", root.c_str(), 1);
            setenv("TERM", "xterm", 1);
            unsetenv("LANG");
            std::string results = std::to_string(Help(1));
            tree.put("en_US", "vrkc.hlp", bytes);
            results += " " + std::to_string(Help(1));
            return results;
        },
        "q\n", kDeadlineMs, true);
    ASSERT_TRUE(run.exited());
    EXPECT_EQ(run.result, "-1 0");
    std::vector<std::string> shown = screens(run.out);
    ASSERT_EQ(shown.size(), 3u) << run.out;
    EXPECT_EQ(shown[0], format(1110, (root + "/en_US/vrkc.hlp").c_str()));
    EXPECT_EQ(shown[1], menuPage(0, 18));
}

TEST_F(HelpViewer, OutputIntoAPipeIsPlain)
{
    // The pages follow each other without clearing, and a number past the menu shows the page again without
    // a beep: nothing but the texts reaches the pipe.
    PipeRun run = help("n\n40\n3\n\n\nok\nq\n", false);
    ASSERT_TRUE(run.exited());
    EXPECT_EQ(run.result, "0");
    EXPECT_EQ(run.out, menuPage(0, 18) + menuPage(18, 18) + menuPage(18, 18) + textPage(1, 21, false) +
                           textPage(21, 41, false) + textPage(41, 50, true) + menuPage(18, 18));
}

TEST_F(HelpViewer, TerminalSizeSetsThePageLength)
{
    const std::string root = tree.root();
    auto body = [root](int resultFd) {
        setenv("VRK_DIR", root.c_str(), 1);
        unsetenv("LANG");
        sendFrame(resultFd, 'R', std::to_string(Help(1)));
        return 0;
    };
    // Help(1) on a terminal of rows rows, answering q once it asks -> what the terminal showed.
    auto onTerminal = [&body](unsigned short rows, bool answers) {
        PtyChild child;
        PtyOptions options;
        options.rows = rows;
        if (!child.start(body, options)) return std::string("(no terminal)");
        if (answers) child.type("q\n");
        char tag = 0;
        std::string result;
        if (!child.next(&tag, &result)) result = "(no result)";
        child.finish();
        return result + "|" + child.screen;
    };
    // 24 rows, 23 usable: the menu page holds 18 topics.
    std::string shown = onTerminal(24, true);
    EXPECT_EQ(shown.substr(0, 2), "0|") << shown;
    EXPECT_NE(shown.find("            17 - Topic 17"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(" 18 - "), std::string::npos) << shown;

    // 5 rows leave no room for a menu page: message 1123 and nothing else. (The terminal turns each newline
    // into a carriage return and a newline.)
    std::string expected = format(1123);
    expected.replace(expected.size() - 1, 1, "\r\n");
    EXPECT_EQ(onTerminal(5, false), "0|" + expected);
}

} // namespace
