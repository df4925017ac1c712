// Tests of the help compiler and of the help file the build makes with it: the sources it refuses (with the
// line), a small source read back through the help-file reader, and the shipped help file, which must hold its
// source's topics as written and name every command, sub-command and option the command-line client takes.
#include "client/comclc/clcparse.h"
#include "common/hlp/hlpfile.h"
#include "common/mem/vrkmem.h"
#include "common/opt/opttable.h"
#include "tests/common/hlp/helpbuild.h"
#include <gtest/gtest.h>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

// Runs the help compiler as a program of its own through the shell and judges it by exit status,
// error text and the help file it leaves. A good file is loaded by readBack through InitHelp and
// GetHelpText, into the same SourceTopic form that readSource makes from a source's text, so the
// two can be compared topic by topic. A test must have put en_US/vrkc.hlp into the fixture's tree
// before it calls readBack.
std::string compilerPath()
{
    // The environment variable wins over the directory compiled in, so a built test can be pointed
    // at the compiler of another build tree.
    const char *dir = getenv("VRK_BINARY_DIR");
    return std::string(dir ? dir : VRK_BINARY_DIR) + "/tools/hlpc/hlpc";
}

// Runs the help compiler -> its exit status, its error text in *errors.
int compile(const std::string &source, const std::string &helpFile, std::string *errors = nullptr)
{
    // Single quotes let the paths hold blanks, but not a single quote. The error text goes to a
    // file beside the output (h.hlp.err for h.hlp), so it is not taken for a help file when a test
    // checks that none was left.
    std::string cmd = "'" + compilerPath() + "' '" + source + "' '" + helpFile + "' 2>'" + helpFile + ".err'";
    int status = system(cmd.c_str());
    if (errors) *errors = nlstest::readFile(helpFile + ".err");
    // A shell that did not exit normally gives -1, which matches neither the 0 nor the 1 the tests
    // expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct SourceTopic {
    std::string title;
    std::vector<std::string> lines;
};

// The topics of a help source as its text says, trailing blanks and trailing empty lines dropped.
std::vector<SourceTopic> readSource(const std::string &text)
{
    std::vector<SourceTopic> topics;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Only a # in the first column makes a comment; an indented one stays text.
        if (line.rfind("#", 0) == 0 || line.rfind("@width", 0) == 0) continue;
        if (line.rfind("@topic ", 0) == 0) {
            topics.push_back({line.substr(7), {}});
            continue;
        }
        // Lines before the first topic belong to nothing, and back() needs a topic to exist.
        if (topics.empty()) continue;
        // For an empty or all-blank line the search gives npos, and npos + 1 wraps to 0, so the
        // whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        topics.back().lines.push_back(line);
    }
    for (SourceTopic &t : topics)
        while (!t.lines.empty() && t.lines.back().empty()) t.lines.pop_back();
    return topics;
}

class Hlpc : public helpbuild::ReaderTest {
protected:
    // Reads the help file at <tree>/en_US/vrkc.hlp through the reader -> the menu's titles and texts, each
    // line without its padding.
    std::vector<SourceTopic> readBack()
    {
        std::vector<SourceTopic> out;
        // InitHelp comes first because the loop relies on the index and the table of contents of
        // the loaded file.
        EXPECT_EQ(InitHelp(1), 0) << nlstest::shown();
        for (uint16_t i = 0; i < HelpIndexCount; ++i) {
            const hlpTocEntry_t &e = tocptr[HelpIndex[i]];
            // The title is bounded by its field's length, so one that fills the field with no
            // terminator is still read correctly.
            SourceTopic t{std::string(e.title, strnlen(e.title, HLP_TITLE_LEN)), {}};
            char *text = GetHelpText(HelpIndex[i]);
            EXPECT_NE(text, nullptr) << t.title;
            // EXPECT_NE does not end the function, so a null text is caught here again and gives a
            // topic without lines.
            for (uint32_t l = 0; text && l < HelpTextLines; ++l) {
                // The text is rows of HelpLineWidth bytes each: at width 24, row 2 starts at byte
                // 48. A full row has no room for a terminator, hence strnlen below.
                const char *at = text + static_cast<size_t>(l) * HelpLineWidth;
                t.lines.emplace_back(at, strnlen(at, HelpLineWidth));
            }
            // The caller frees the text; its lines have been copied into strings by now.
            VRK_FREE(text);
            out.push_back(t);
        }
        return out;
    }
};

TEST_F(Hlpc, RefusesBadSources)
{
    struct Case {
        const char *source;
        // The line the complaint must name: 0 for a source with no topic at all, and the @topic
        // line itself for a topic without text.
        int line;
        const char *why;
    };
    // Some cases go just one past a limit: a title of 49 characters where 48 are allowed, and a
    // line of 21 at width 20.
    const Case cases[] = {
        {"", 0, "no topic"},
        {"@topic A\ntext\n", 1, "@width must come"},
        {"@width 40\n@width 40\n", 2, "given twice"},
        {"@width 40\n@topic A\nx\n@width 50\n", 4, "before the first topic"},
        {"@width 10\n", 1, "number from 20"},
        {"@width forty\n", 1, "number from 20"},
        {"@width 40\nstray text\n", 2, "before the first @topic"},
        {"@width 40\n@topic\n", 2, "a title after one blank"},
        {"@width 40\n@topic 0123456789012345678901234567890123456789012345678\n", 2, "at most 48"},
        {"@width 20\n@topic A\n123456789012345678901\n", 3, "more than the width"},
        {"@width 40\n@topic A\na\ttab\n", 3, "printable"},
        {"@width 40\n@topic A\nx\n@chapter B\n", 4, "unknown directive @chapter"},
        {"@width 40\n@topic A\nx\n@topic Empty\n\n\n", 4, "has no text"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        nlstest::writeFile(tree.root() + "/h.txt", c.source);
        std::string errors;
        EXPECT_EQ(compile(tree.root() + "/h.txt", tree.root() + "/h.hlp", &errors), 1);
        EXPECT_NE(errors.find("h.txt:" + std::to_string(c.line) + ": "), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.why), std::string::npos) << errors;
        // All cases share this output path, so a file left by one would fail the later ones too.
        EXPECT_FALSE(nlstest::exists(tree.root() + "/h.hlp"));
    }
}

TEST_F(Hlpc, SourceIsReadBackAsWritten)
{
    // The second topic sits exactly on the limits, a title of 48 characters and a line of 24 at
    // width 24, so both fill their space.
    const std::string source = "# a comment\n\n@width 24\n"
                               "@topic First topic\nline one\n\n  indented line  \n\n\n"
                               "@topic " +
                               std::string(48, 'T') +
                               "\n"
                               "123456789012345678901234\n"
                               "# not text: a comment\n"
                               "last\n";
    nlstest::writeFile(tree.root() + "/h.txt", source);
    // The directory must exist before the compiler runs, since both its output and its error file
    // go there.
    mkdir((tree.root() + "/en_US").c_str(), 0755);
    ASSERT_EQ(compile(tree.root() + "/h.txt", tree.root() + "/en_US/vrkc.hlp"), 0);
    std::vector<SourceTopic> got = readBack();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(HelpLineWidth, 24u);
    EXPECT_EQ(got[0].title, "First topic");
    // The empty line between texts and the leading blanks survive; the blanks at the line's end
    // and the empty lines at the topic's end do not.
    EXPECT_EQ(got[0].lines, (std::vector<std::string>{"line one", "", "  indented line"}));
    EXPECT_EQ(got[1].title, std::string(48, 'T'));
    EXPECT_EQ(got[1].lines, (std::vector<std::string>{"123456789012345678901234", "last"}));
}

// The help file of the build holds its source's topics, and names every command, sub-command and option of
// the command-line client, so that no word the client accepts goes without help.
TEST_F(Hlpc, ShippedHelpFileCoversTheClient)
{
    const std::string built = nlstest::readFile(std::string(VRK_BINARY_DIR) + "/en_US/vrkc.hlp");
    ASSERT_FALSE(built.empty()) << "the build makes en_US/vrkc.hlp";
    tree.put("en_US", "vrkc.hlp", built);
    const std::vector<SourceTopic> source = readSource(
        nlstest::readFile(std::string(VRK_SOURCE_DIR) + "/common/hlp/en_US/vrkc.txt"));
    std::vector<SourceTopic> got = readBack();
    // Must stop the test on a difference, because the loop indexes both lists with the same i.
    ASSERT_EQ(got.size(), source.size());
    std::set<std::string> words;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].title, source[i].title);
        EXPECT_EQ(got[i].lines, source[i].lines) << source[i].title;
        for (const std::string &line : got[i].lines) {
            std::string word;
            // The added blank ends a word that reaches the end of the line.
            for (char c : line + " ") {
                // A small letter or any other character ends the word. From "-SUBDIR=yes" the =
                // ends "-SUBDIR", which is stored as SUBDIR, and "yes" adds nothing. Dots and
                // hyphens inside a word stay.
                if (isupper(static_cast<unsigned char>(c)) || isdigit(static_cast<unsigned char>(c)) || c == '.' ||
                    c == '-' || c == '?') {
                    word += c;
                    continue;
                }
                while (!word.empty() && (word.back() == '.' || word.back() == '-')) word.pop_back();
                while (!word.empty() && word[0] == '-') word.erase(0, 1);
                if (!word.empty()) words.insert(word);
                word.clear();
            }
        }
    }
    std::vector<std::string> missing;
    auto need = [&](const std::string &name) {
        // The match is exact, so a name with a small letter in it could not be found among these
        // words.
        if (!words.count(name)) missing.push_back(name);
    };
    for (const clcCmdEntry_t &c : cmdTable) need(c.name);
    for (auto table : {delsubcmdtab, setsubcmdtab, qrysubcmdtab, cancelsubcmdtab, restartsubcmdtab})
        for (const clcSubCmdEntry_t &s : table) need(s.name);
    // The last entry of the table is left out; written as i + 1, the test also holds for a count
    // of 0, where count - 1 would wrap.
    for (uint32_t i = 0; i + 1 < optSharedOptionEntries; ++i) {
        const optSharedOptionEntry &k = optSharedOptionTable[i];
        const optionTableEntry *row = optFindTableEntry(k.id);
        // An option with no table row, or whose row lacks the CLI_B bit, is not asked for.
        if (row && (row->clientType & CLI_B)) need(k.keyword);
    }
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

} // namespace
