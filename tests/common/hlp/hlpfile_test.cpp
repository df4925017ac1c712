// The help-file reader: the tables and the menu read from a built help file, entry and link look-ups, topic
// texts assembled from chunks in different places, where the file is looked for (program directory, LANG and
// its code-set suffix, the en_US fallback, the file of each kind), and damaged or truncated files, which give
// an error and keep nothing.
#include "common/hlp/hlpfile.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "tests/client/comclc/termtest.h"
#include "tests/common/hlp/helpbuild.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using helpbuild::Topic;

namespace {

// A text as the reader gives it: lines of exactly width bytes.
std::string stored(const std::vector<std::string> &lines, uint16_t width, char pad = ' ')
{
    std::string out;
    for (const std::string &l : lines) {
        std::string s = l.substr(0, width);
        s.resize(width, pad);
        out += s;
    }
    return out;
}

class HelpFile : public helpbuild::ReaderTest {
protected:
    // The message as it is shown, with its prefix and inserts.
    static std::string message(unsigned msgno, const std::string &insert = "")
    {
        return termtest::format(msgno, insert.c_str());
    }
    // The topic text of entry, or "(none)".
    static std::string text(uint32_t entry)
    {
        char *t = GetHelpText(entry);
        if (!t) return "(none)";
        std::string s(t, static_cast<size_t>(HelpTextLines) * HelpLineWidth);
        VRK_FREE(t);
        return s;
    }
};

// Five entries of kinds 1, 3, 2, 1, 1: the menu holds three positions (the number of kind-1 entries), filled
// in file order with kinds 1 and 3, so the last topic falls off. Topic 2 has no link record.
std::vector<Topic> sampleTopics()
{
    return {
        {1, "Backup", {helpbuild::lines("backup", 1, 3)}},
        {3, "Listed", {helpbuild::lines("listed", 1, 2)}},
        {2, "Hidden", {helpbuild::lines("hidden", 1, 1)}, false},
        {1,
         "Restore",
         {helpbuild::lines("restore", 1, 2), helpbuild::lines("restore", 3, 5), helpbuild::lines("restore", 6, 6)}},
        {1, std::string(48, 'T'), {{"a line with no padding up to the end of the line width", "x"}}, true, '\0'},
    };
}

TEST_F(HelpFile, ReadsTablesAndBuildsTheMenuInFileOrder)
{
    helpbuild::Built b = helpbuild::build(40, sampleTopics());
    tree.put("en_US", "vrkc.hlp", b.bytes);
    ASSERT_EQ(InitHelp(1), 0) << nlstest::shown();
    EXPECT_EQ(nlstest::shown(), "");
    ASSERT_NE(helpfile, nullptr);

    EXPECT_EQ(linkdir[0].reserved, b.links);
    EXPECT_EQ(linkdir[0].titleEntry, b.entries);
    EXPECT_EQ(linkdir[0].firstChunk, 40);
    EXPECT_EQ(HelpLineWidth, 40);
    EXPECT_EQ(CountButtons(), 3);
    ASSERT_EQ(HelpIndexCount, 3);
    EXPECT_EQ(std::vector<uint16_t>(HelpIndex, HelpIndex + 3), (std::vector<uint16_t>{0, 1, 3}));

    // A title of all 48 bytes is kept whole, and the fields after it are still the entry's own.
    EXPECT_EQ(std::string(tocptr[4].title, 48), std::string(48, 'T'));
    EXPECT_EQ(tocptr[4].kind, 1);
    EXPECT_EQ(tocptr[5].kind, 2); // the first chunk entry follows the titles
    EXPECT_EQ(tocptr[5].lines, 3u);

    struct {
        uint32_t from;
        uint16_t menuItem;
    } items[] = {{0, 0}, {1, 1}, {2, 3}, {3, 3}, {4, 4}, {5, HLP_NO_ENTRY}, {9, HLP_NO_ENTRY}, {70000, HLP_NO_ENTRY}};
    for (const auto &c : items) EXPECT_EQ(get_menu_item(c.from), c.menuItem) << c.from;

    // Link records are numbered from 1, in the order of the linked topics; entries without one give -1.
    struct {
        uint32_t entry;
        int link;
    } links[] = {{0, 1}, {1, 2}, {2, -1}, {3, 3}, {4, 4}, {5, -1}, {65535, -1}};
    for (const auto &c : links) EXPECT_EQ(GetLinkIndex(c.entry), c.link) << c.entry;
}

TEST_F(HelpFile, AssemblesTopicTextsFromTheirChunks)
{
    helpbuild::Built b = helpbuild::build(40, sampleTopics());
    tree.put("en_US", "vrkc.hlp", b.bytes);
    ASSERT_EQ(InitHelp(1), 0);

    // The restore topic's three chunks lie in the file last chunk first; its text is one block of six lines.
    EXPECT_EQ(text(3), stored(helpbuild::lines("restore", 1, 6), 40));
    EXPECT_EQ(HelpTextLines, 6u);
    EXPECT_EQ(text(0), stored(helpbuild::lines("backup", 1, 3), 40));
    EXPECT_EQ(HelpTextLines, 3u);
    EXPECT_EQ(text(4), stored({"a line with no padding up to the end of the line width", "x"}, 40, '\0'));
    EXPECT_EQ(HelpTextLines, 2u);
    // No link record: no text, and the last count stays.
    EXPECT_EQ(text(2), "(none)");
    EXPECT_EQ(text(7), "(none)");
    EXPECT_EQ(HelpTextLines, 2u);
}

TEST_F(HelpFile, LooksInTheLanguageDirectoryThenInEnUs)
{
    // Each file names its place in its first title.
    auto file = [](const std::string &where) { return helpbuild::build(20, {{1, where, {{"text"}}}}).bytes; };
    tree.put("en_US", "vrkc.hlp", file("en_US vrkc"));
    tree.put("en_US", "vrkig.hlp", file("en_US vrkig"));
    tree.put("de_DE", "vrkc.hlp", file("de_DE vrkc"));
    tree.put("C", "vrkc.hlp", file("C vrkc"));

    struct Case {
        const char *lang; // null: not set
        int kind;
        const char *found;
        const char *missing; // the path reported before en_US is tried, relative to the program directory
    } cases[] = {
        {nullptr, 1, "en_US vrkc", nullptr},
        {nullptr, 2, "en_US vrkig", nullptr},
        {nullptr, 7, "en_US vrkc", nullptr},
        {"de_DE", 1, "de_DE vrkc", nullptr},
        {"de_DE.ISO8859-1", 1, "de_DE vrkc", nullptr},
        {"de_DE.UTF-8", 2, "en_US vrkig", "de_DE/vrkig.hlp"},
        {"fr_FR.UTF-8", 1, "en_US vrkc", "fr_FR/vrkc.hlp"},
        // The plain default locales are the English help, looked for nowhere else.
        {"C", 1, "en_US vrkc", nullptr},
        {"C.UTF-8", 1, "en_US vrkc", nullptr},
        {"POSIX", 2, "en_US vrkig", nullptr},
        {"en_US.UTF-8", 1, "en_US vrkc", nullptr},
        // A language that names no directory of the program's own is not looked for.
        {"", 1, "en_US vrkc", nullptr},
        {"../de_DE", 1, "en_US vrkc", nullptr},
        {"de_DE/../../x", 1, "en_US vrkc", nullptr},
    };
    for (const Case &c : cases) {
        if (c.lang) setenv("LANG", c.lang, 1);
        else unsetenv("LANG");
        nlstest::shown().clear();
        ASSERT_EQ(InitHelp(c.kind), 0) << (c.lang ? c.lang : "(unset)");
        EXPECT_EQ(std::string(tocptr[0].title), c.found) << (c.lang ? c.lang : "(unset)");
        std::string expected = c.missing ? message(1110, tree.root() + "/" + c.missing) : "";
        EXPECT_EQ(nlstest::shown(), expected) << (c.lang ? c.lang : "(unset)");
    }
}

TEST_F(HelpFile, ProgramDirectoryComesFromTheOptionsThenVrkDir)
{
    helpbuild::Tree other;
    other.put("en_US", "vrkc.hlp", helpbuild::build(20, {{1, "options", {{"x"}}}}).bytes);
    tree.put("en_US", "vrkc.hlp", helpbuild::build(20, {{1, "environment", {{"x"}}}}).bytes);

    // VRK_DIR with a final "/" is used as it is.
    setenv("VRK_DIR", (tree.root() + "/").c_str(), 1);
    ASSERT_EQ(InitHelp(1), 0) << nlstest::shown();
    EXPECT_STREQ(tocptr[0].title, "environment");

    optionObject *options = new_optionObject(CLIENT_BACKUP, nullptr);
    ASSERT_NE(options, nullptr);
    optionObject *before = optionObjectP;
    optionObjectP = options;
    snprintf(options->optP->vr_dir, sizeof options->optP->vr_dir, "%s", other.root().c_str());
    EXPECT_EQ(InitHelp(1), 0) << nlstest::shown();
    EXPECT_STREQ(tocptr[0].title, "options");
    optionObjectP = before;
    delete_optionObject(options);

    // Neither: the default directory, where the tests have no file.
    unsetenv("VRK_DIR");
    nlstest::shown().clear();
    EXPECT_EQ(InitHelp(1), -1);
    EXPECT_EQ(nlstest::shown(), message(1110, "/usr/zoma/en_US/vrkc.hlp"));
}

TEST_F(HelpFile, MissingFileGivesMessageAndKeepsNothing)
{
    setenv("LANG", "fr_FR", 1);
    EXPECT_EQ(InitHelp(1), -1);
    EXPECT_EQ(nlstest::shown(),
              message(1110, tree.root() + "/fr_FR/vrkc.hlp") + message(1110, tree.root() + "/en_US/vrkc.hlp"));
    EXPECT_EQ(helpfile, nullptr);
    EXPECT_EQ(tocptr, nullptr);
    EXPECT_EQ(helpIsNotInitialized, 1);
    EXPECT_EQ(GetHelpText(0), nullptr);
    EXPECT_EQ(get_menu_item(0), HLP_NO_ENTRY);
    EXPECT_EQ(CountButtons(), 0);

    // A file that cannot be read counts as missing.
    tree.put("en_US", "vrkc.hlp", helpbuild::build(20, {{1, "t", {{"x"}}}}).bytes);
    if (geteuid() != 0) {
        chmod((tree.root() + "/en_US/vrkc.hlp").c_str(), 0);
        nlstest::shown().clear();
        EXPECT_EQ(InitHelp(1), -1);
        EXPECT_EQ(nlstest::shown(),
                  message(1110, tree.root() + "/fr_FR/vrkc.hlp") + message(1110, tree.root() + "/en_US/vrkc.hlp"));
    }
}

TEST_F(HelpFile, DamagedTablesAreRefused)
{
    const helpbuild::Built good = helpbuild::build(40, sampleTopics());
    struct Case {
        const char *what;
        std::string bytes;
    };
    auto patched = [&](size_t at, unsigned value) {
        helpbuild::Built b = good;
        b.put16(at, value);
        return b.bytes;
    };
    std::vector<Case> cases = {
        {"empty file", ""},
        {"short header", good.bytes.substr(0, 5)},
        {"header only", good.bytes.substr(0, 6)},
        {"inside the link records", good.bytes.substr(0, good.linkAt(2) + 3)},
        {"before the table", good.bytes.substr(0, good.tocAt(0))},
        {"inside the last entry", good.bytes.substr(0, good.tocAt(good.entries) - 1)},
        {"no link records counted", patched(0, 0)},
        {"no entries", patched(2, 0)},
        {"lines of no bytes", patched(4, 0)},
        {"more link records than the file holds", patched(0, 60000)},
        {"more entries than the file holds", patched(2, 65535)},
    };
    const std::string path = tree.root() + "/en_US/vrkc.hlp";
    for (const Case &c : cases) {
        tree.put("en_US", "vrkc.hlp", c.bytes);
        nlstest::shown().clear();
        EXPECT_EQ(InitHelp(1), -1) << c.what;
        EXPECT_EQ(nlstest::shown(), message(1111, path)) << c.what;
        EXPECT_EQ(helpfile, nullptr) << c.what;
        EXPECT_EQ(linkdir, nullptr) << c.what;
        EXPECT_EQ(tocptr, nullptr) << c.what;
        EXPECT_EQ(HelpIndex, nullptr) << c.what;
        EXPECT_EQ(HelpIndexCount, 0) << c.what;
    }
    // The messages of severity E reach the error log too.
    EXPECT_NE(nlstest::readFile(messages->errorLog()).find("KVL1111E"), std::string::npos);

    // A file cut inside the texts still has its tables: only the cut topic cannot be read.
    tree.put("en_US", "vrkc.hlp", good.bytes.substr(0, good.bytes.size() - 1));
    ASSERT_EQ(InitHelp(1), 0);
    EXPECT_EQ(text(0), "(none)"); // its chunk is stored last
    EXPECT_EQ(text(3), stored(helpbuild::lines("restore", 1, 6), 40));
}

TEST_F(HelpFile, DamagedChunkChainsGiveNoText)
{
    const helpbuild::Built good = helpbuild::build(40, sampleTopics());
    // Topic 3 (restore) has its chunks in entries 8, 9, 10; topic 0 (backup) in entry 5.
    ASSERT_EQ(good.firstChunk[3], 8);
    ASSERT_EQ(good.firstChunk[0], 5);
    const uint32_t size = static_cast<uint32_t>(good.bytes.size());
    struct Case {
        const char *what;
        size_t at;
        bool wide;
        uint32_t value;
    } cases[] = {
        {"next chunk loops to itself", good.tocAt(9) + 2, false, 9},
        {"next chunk loops back to the first", good.tocAt(10) + 2, false, 8},
        {"next chunk beyond the table", good.tocAt(8) + 2, false, good.entries},
        {"first chunk beyond the table", good.linkAt(3) + 4, false, 65535},
        {"chunk beyond the end of the file", good.tocAt(9) + 4, true, size},
        {"chunk runs past the end of the file", good.tocAt(9) + 4, true, size - 40},
        {"offset near 4 GiB", good.tocAt(9) + 4, true, 0xFFFFFFF0u},
        {"line count near 4 G", good.tocAt(9) + 8, true, 0xFFFFFFFFu},
        {"line count larger than the file", good.tocAt(9) + 8, true, size / 40 + 1},
    };
    for (const Case &c : cases) {
        helpbuild::Built b = good;
        if (c.wide) b.put32(c.at, c.value);
        else b.put16(c.at, c.value);
        tree.put("en_US", "vrkc.hlp", b.bytes);
        ASSERT_EQ(InitHelp(1), 0) << c.what;
        EXPECT_EQ(text(3), "(none)") << c.what;
        // The other topics are not touched.
        EXPECT_EQ(text(0), stored(helpbuild::lines("backup", 1, 3), 40)) << c.what;
    }
}

} // namespace
