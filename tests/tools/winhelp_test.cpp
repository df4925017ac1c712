// The window client's help files: every widget name of the window client's code that the help key, a Help
// button, a menu entry or a redirection can hand to the help layer has a section with text in the built key
// file, the key file reads as the viewer reads it, and the builder refuses a source that would hide or lose a
// section.
#include <gtest/gtest.h>
#include "tests/support/extcmd.h"
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using vrktest::readText;

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Section {
    int line = 0; // first line in the text file, counted from 1
    int level = 0;
    std::string title;
};

// The sections of a key file as the viewer reads them (its line format), by number; a number read twice is
// kept in repeated.
std::map<int, Section> readKey(const std::string &key, std::vector<int> *order, std::set<int> *repeated)
{
    std::map<int, Section> sections;
    for (const std::string &line : linesOf(key)) {
        int first = 0, number = 0, level = 0, at = 0;
        if (sscanf(line.c_str(), "%d:RES%d:%d: %n", &first, &number, &level, &at) != 3) continue;
        if (sections.count(number)) repeated->insert(number);
        sections[number] = {first, level, line.substr(static_cast<size_t>(at))};
        order->push_back(number);
    }
    return sections;
}

// Widget names the window client makes at run time rather than writing them out, by the file that makes them:
// the rows of the connection information. A new file that formats "res" names must be added here, so that its
// names are checked too.
const std::map<std::string, std::vector<int>> kComputedNames = {
    {"client/unx/dlogin.cpp", {3701, 3702, 3703, 3704, 3705, 3706, 3707, 3708}},
    {"client/comgui/dcghelp.cpp", {}}, // reads a name's number, makes none
};

struct Use {
    int number;
    std::string where; // file of the first use
};

// Every "res" name written in the window client's sources, with the names made at run time.
std::vector<Use> namesInTheCode(std::set<std::string> *formatting)
{
    const fs::path root = VRK_SOURCE_DIR;
    const std::regex written("\"res([0-9]+)\""), formatted("\"res%");
    std::map<int, std::string> found;
    for (const char *folder : {"client/unx", "client/comgui"})
        for (const fs::directory_entry &e : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const std::string text = readText(e.path().string()), rel = fs::relative(e.path(), root).string();
            for (std::sregex_iterator m(text.begin(), text.end(), written), end; m != end; ++m)
                found.emplace(std::stoi((*m)[1].str()), rel);
            if (std::regex_search(text, formatted)) formatting->insert(rel);
        }
    for (const auto &[file, numbers] : kComputedNames)
        for (int n : numbers) found.emplace(n, file + " (made at run time)");
    std::vector<Use> uses;
    for (const auto &[n, where] : found) uses.push_back({n, where});
    return uses;
}

class WindowHelp : public ::testing::Test {
protected:
    std::map<int, Section> sections;
    std::vector<int> order;
    std::set<int> repeated;
    std::vector<std::string> text;

    void SetUp() override
    {
        const fs::path dir = fs::path(VRK_BINARY_DIR) / "en_US";
        ASSERT_TRUE(fs::exists(dir / "vrkhelp.key")) << "the help files are built with the vrk_window_help target";
        sections = readKey(readText((dir / "vrkhelp.key").string()), &order, &repeated);
        text = linesOf(readText((dir / "vrkhelp.text").string()));
    }
    // The lines of section n's text, up to the next section's first line.
    std::vector<std::string> body(int n) const
    {
        const int first = sections.at(n).line;
        int next = static_cast<int>(text.size()) + 1;
        for (const auto &[other, s] : sections)
            if (s.line > first && s.line < next) next = s.line;
        std::vector<std::string> lines;
        for (int i = first; i < next && i <= static_cast<int>(text.size()); ++i) lines.push_back(text[i - 1]);
        return lines;
    }
};

} // namespace

TEST_F(WindowHelp, EveryNameTheWindowClientHandsToTheHelpHasASectionWithText)
{
    std::set<std::string> formatting;
    const std::vector<Use> uses = namesInTheCode(&formatting);
    // Each named window, dialog and control of the window client, and the sections its menus and progress
    // windows name: far more than a handful, or the collection found nothing.
    ASSERT_GT(uses.size(), 100u);
    for (const std::string &file : formatting)
        EXPECT_TRUE(kComputedNames.count(file)) << file << " makes \"res\" names at run time; list them here";

    std::string missing, empty;
    for (const Use &u : uses) {
        if (!sections.count(u.number)) {
            missing += " res" + std::to_string(u.number) + " (" + u.where + ")";
            continue;
        }
        // A heading, a blank line and at least one line that says something.
        std::vector<std::string> lines = body(u.number);
        int said = 0;
        for (size_t i = 1; i < lines.size(); ++i)
            if (lines[i].find_first_not_of(' ') != std::string::npos) ++said;
        if (lines.empty() || lines[0].empty() || said == 0) empty += " res" + std::to_string(u.number);
    }
    EXPECT_EQ(missing, "") << "names without a help section";
    EXPECT_EQ(empty, "") << "sections without text";
}

TEST_F(WindowHelp, TheKeyFileListsEachSectionOnceInTextOrderWithSoundNesting)
{
    ASSERT_FALSE(order.empty());
    EXPECT_TRUE(repeated.empty()) << "the viewer shows only the last section of a number: res" << *repeated.begin();
    int previousLine = 0, previousLevel = 0;
    for (int n : order) {
        const Section &s = sections.at(n);
        SCOPED_TRACE("res" + std::to_string(n));
        EXPECT_GT(s.line, previousLine);
        EXPECT_LE(s.line, static_cast<int>(text.size()));
        EXPECT_GE(s.level, 1);
        // A level opens below the one before it, never two at once: the list's indentation stays readable.
        EXPECT_LE(s.level, previousLevel + 1);
        EXPECT_FALSE(s.title.empty());
        previousLine = s.line;
        previousLevel = s.level;
    }
    EXPECT_EQ(sections.at(order.front()).level, 1);
}

namespace {

// Runs the help builder on a source; its exit status, with what it wrote to standard error.
int build(const std::string &source, const vrktest::TempDir &dir, std::string *err)
{
    std::ofstream(dir.file("help.txt")) << source;
    const std::string command = "'" + std::string(VRK_BINARY_DIR) + "/tools/winhelp/winhelp' '" + dir.file("help.txt") +
                                "' '" + dir.file("help.key") + "' '" + dir.file("help.text") + "' 2>'" +
                                dir.file("err.txt") + "'";
    const int status = system(command.c_str());
    *err = readText(dir.file("err.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class HelpBuilder : public ::testing::Test {
protected:
    vrktest::TempDir dir;
    void SetUp() override { ASSERT_TRUE(dir.ok()); }
};

} // namespace

TEST_F(HelpBuilder, KeyLinesPointAtTheirSectionsFirstTextLine)
{
    std::string err;
    ASSERT_EQ(build("# a comment\n@section 7 1 First\nFIRST\n\n@section 9 2 Second\n# inside\nSECOND\n", dir, &err), 0)
        << err;
    EXPECT_EQ(readText(dir.file("help.key")), "1:RES7:1: First\n3:RES9:2: Second\n");
    EXPECT_EQ(readText(dir.file("help.text")), "FIRST\n\nSECOND\n");
}

TEST_F(HelpBuilder, RefusesASourceThatWouldHideOrLoseASection)
{
    const struct {
        const char *source;
        const char *why; // part of the message, after the line number
    } cases[] = {
        {"@section 7 1 One\ntext\n@section 7 2 Again\ntext\n", ":3: section 7 is there already"},
        {"@section x7 1 One\n", ":1: a section needs a number"},
        {"@section 7 0 One\n", ":1: a section needs a number"},
        {"@section 7 1\n", ":1: a section needs a number"},
        {"only text\n", "holds no section"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        std::string err;
        EXPECT_EQ(build(c.source, dir, &err), 1);
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
    }
}
