// The pick list of vrkc: the list made from the restore list with its hard-link members, numbers and ranges of
// an answer, the size field and entry text, and the screen with its keys, driven through a pipe (1024 columns,
// 14 entries a screen) and on a 24-line terminal.
#include "client/comclc/clpick.h"
#include "common/ba/restlist.h"
#include "common/ba/restobj.h"
#include "common/mem/mempool.h"
#include "tests/client/comclc/termtest.h"
#include "tests/support/tracecapture.h"
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using termtest::format;

namespace {

using Picks = std::set<int>;

class Pick : public ::testing::Test {
protected:
    tracecapture::TraceCapture messages;
    RestoreObj ro{};
    restSpec_t spec{};

    void SetUp() override
    {
        ASSERT_TRUE(messages.openMessages());
        ro.pool = MEMPOOL_INVALID;
    }
    void TearDown() override
    {
        rpDestroyRestList(&ro);
        rmDestroyMemPool(&ro);
    }
    void add(const char *hl, const char *ll, uint64_t size, uint8_t format = 1, bool active = true,
             uint16_t kind = ATTR_TYPE_FILE | ATTR_CLASS_ORDINARY, uint64_t inode = 0)
    {
        Attrib a{};
        a.kind = kind;
        a.format = format;
        a.size = pkSet64(static_cast<uint32_t>(size >> 32), static_cast<uint32_t>(size));
        a.plat.inode = inode ? inode : ++inodes;
        a.plat.mode = 0100644;
        a.serverDate = {{0x07, 0xE8}, 3, 1, 8, 30, 0}; // 2024-03-01 08:30:00
        ServerAttrib s{};
        s.state = active ? 1 : 2;
        s.objId.lo = ++ids;
        s.orderKey.word[4] = ids;
        ASSERT_EQ(rpAdd(&ro, &spec, 1, hl, ll, 0, 0, 0, "/fs", nullptr, nullptr, &a, &s), 0);
    }
    // Files /dir/f01 to /dir/fNN, f01 of 100 bytes, f02 of 200 ...
    void files(int n)
    {
        for (int i = n; i >= 1; --i) {
            char name[16];
            snprintf(name, sizeof name, "/f%02d", i);
            add("/dir", name, 100ULL * static_cast<uint64_t>(i));
        }
    }
    Picks picked() const
    {
        Picks p;
        for (uint32_t i = 0; i < ro.pickCount; ++i)
            if (!ro.pickList[i]->done) p.insert(static_cast<int>(i) + 1);
        return p;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        for (uint32_t i = 0; i < ro.pickCount; ++i)
            n.push_back(std::string(ro.pickList[i]->srvPath) + ro.pickList[i]->srvName);
        return n;
    }
    // pkPickHandler in a child whose standard input holds answers and whose output is a pipe -> its output, and
    // its result with the picked entries ("1 2,3,4").
    termtest::PipeRun pickInPipe(const std::string &answers, int purpose = PK_RESTORE)
    {
        return termtest::runWithPipes(
            [&]() -> std::string {
                int result = pkPickHandler(&ro, &spec, "/fs", purpose);
                std::string p;
                for (int i : picked()) p += (p.empty() ? "" : ",") + std::to_string(i);
                fflush(stdout);
                return std::to_string(result) + " " + p;
            },
            answers);
    }

    uint32_t inodes = 0, ids = 0;
};

// One drawing of the screen, as the output shows it.
struct Screen {
    int top = 0;       // index of the first entry line
    int entries = 0;   // entry lines
    int padding = 0;   // padding lines
    Picks marked;      // entries shown with 'x'
    std::string ruler; // the column ruler without its indent
};

std::vector<Screen> screens(const std::string &out)
{
    char title[NL_MSG_MAX];
    std::vector<Screen> list;
    const std::regex entry(R"(^([ x]) *(\d+)\. \| )"), rulerLine(R"(^        ([-0-9]+)$)");
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        for (unsigned msgno : {11295u, 11296u, 11297u})
            if (nlsprintf(title, msgno), line.find(title) != std::string::npos) list.emplace_back();
        if (list.empty()) continue;
        Screen &s = list.back();
        std::smatch m;
        if (std::regex_search(line, m, entry)) {
            int index = std::stoi(m[2]);
            if (s.entries++ == 0) s.top = index;
            if (m[1] == "x") s.marked.insert(index);
        } else if (line == "        | ") {
            ++s.padding;
        } else if (std::regex_match(line, m, rulerLine)) {
            s.ruler = m[1];
        }
    }
    return list;
}

TEST_F(Pick, ListInNameOrderWithHardLinksNothingPicked)
{
    const uint16_t link = ATTR_TYPE_FILE | ATTR_CLASS_ORDINARY | ATTR_MULTI_LINK;
    add("/d", "/zeta", 5, 1, true, link, 900);
    add("/d", "/beta", 1);
    add("/a", "/alpha", 1);
    add("/d", "/gamma", 5, 1, true, link, 900); // hangs behind zeta
    add("/d", "/beta", 1, 1, false);            // an older version of beta
    ASSERT_EQ(ro.count, 4u);
    ASSERT_EQ(ro.chained, 1u);
    EXPECT_EQ(pkInitEntries(&ro, &spec), 5u);
    EXPECT_EQ(names(), (std::vector<std::string>{"/a/alpha", "/d/beta", "/d/beta", "/d/gamma", "/d/zeta"}));
    EXPECT_EQ(picked(), Picks{});

    // An index outside the list changes nothing.
    for (int index : {0, -1, 6}) pkHighlightEntry(&ro, index, PK_PICK);
    EXPECT_EQ(picked(), Picks{});
    pkHighlightEntry(&ro, 5, PK_TOGGLE);
    pkHighlightEntry(&ro, 4, PK_PICK);
    pkHighlightEntry(&ro, 4, PK_PICK);
    EXPECT_EQ(picked(), (Picks{4, 5}));
    pkHighlightEntry(&ro, 5, PK_TOGGLE);
    pkHighlightEntry(&ro, 4, PK_CLEAR);
    EXPECT_EQ(picked(), Picks{});
}

TEST_F(Pick, GoingOnKeepsOnlyThePickedMembersOfHardLinkGroups)
{
    const uint16_t link = ATTR_TYPE_FILE | ATTR_CLASS_ORDINARY | ATTR_MULTI_LINK;
    add("/d", "/a", 5, 1, true, link, 900); // first of its group
    add("/d", "/b", 5, 1, true, link, 900);
    add("/d", "/c", 5, 1, true, link, 900);
    add("/e", "/x", 7, 1, true, link, 901);
    add("/e", "/y", 7, 1, true, link, 901);
    add("/f", "/plain", 1);
    ASSERT_EQ(ro.count, 3u);
    // The list: /d/a /d/b /d/c /e/x /e/y /f/plain; b, c and plain are picked.
    termtest::PipeRun r = termtest::runWithPipes(
        [&]() -> std::string {
            std::string groups = std::to_string(pkPickHandler(&ro, &spec, "/fs", PK_RESTORE));
            for (uint32_t i = 0; i < ro.count; ++i) {
                groups += " [";
                for (restEntry_t *e = ro.restList[i]; e; e = e->nextLink)
                    groups += std::string(e->srvPath) + e->srvName + (e->done ? "!" : "") + (e->nextLink ? " " : "");
                groups += "]";
            }
            return groups + " " + std::to_string(ro.chained);
        },
        "2:3+6\no\n");
    // The groups in the order of their chains; the group with nothing picked keeps its first entry, done.
    EXPECT_EQ(r.result, "1 [/d/c /d/b] [/e/x!] [/f/plain] 1");
}

TEST_F(Pick, NumbersAndRangesOfAnAnswer)
{
    files(12);
    ASSERT_EQ(pkInitEntries(&ro, &spec), 12u);
    struct Case {
        const char *answer;
        bool allFirst; // every entry picked before the answer
        Picks after;
    } cases[] = {
        {"3", false, {3}},
        {"3+", false, {3}},
        {"3-", false, {}},
        {"3 3", false, {}},
        {"2:7+", false, {2, 3, 4, 5, 6, 7}},
        {"2+7+", false, {2, 7}},
        {"2:4+6+", false, {2, 3, 4, 6}},
        {"1, 5, 8", false, {1, 5, 8}},
        {"0 13 99+ 11:20+", false, {11, 12}},
        // Blanks after a sign do not lose the place of the next number.
        {"2:4+  7:9+", false, {2, 3, 4, 7, 8, 9}},
        {"3+ 5+", false, {3, 5}},
        {"4:9-", true, {1, 2, 3, 10, 11, 12}},
        {"3", true, {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"", false, {}},
    };
    for (const Case &c : cases) {
        for (int i = 1; i <= 12; ++i) pkHighlightEntry(&ro, i, c.allFirst ? PK_PICK : PK_CLEAR);
        ProcessAnswer(&ro, c.answer);
        EXPECT_EQ(picked(), c.after) << "'" << c.answer << "'";
    }
}

TEST_F(Pick, SizeFieldEntryTextAndFitting)
{
    struct Size {
        uint64_t size;
        const char *field;
    } sizes[] = {
        {5000, "API     5000B"},
        {99614720, "API 99614720B"},
        {1000000000, "API  1000000K"},
        {1ULL << 40, "AP1099511627K"}, // ten digits take the columns of "I "
        {(1ULL << 40) + 1, "API  1099511M"},
        {0xFFFFFFFFULL, "API  UNKNOWN "},
        {~0ULL, "API  UNKNOWN "},
    };
    for (const Size &s : sizes) add("/d", ("/s" + std::to_string(s.size)).c_str(), s.size, 2);
    add("/d", "/plain", 5000, 1, false);
    ASSERT_EQ(pkInitEntries(&ro, &spec), 8u);
    for (uint32_t i = 0; i < ro.pickCount; ++i) {
        const restEntry_t *e = ro.pickList[i];
        if (e->attr.format != 2) continue;
        char field[16];
        ScaleFileSizeForPick(&ro, static_cast<int>(i), field);
        const uint64_t size = (static_cast<uint64_t>(e->attr.size.hi) << 32) | e->attr.size.lo;
        for (const Size &s : sizes) {
            if (s.size == size) { EXPECT_STREQ(field, s.field) << size; }
        }
    }

    // The entry lines of a restore and of a retrieve.
    int plain = 0, mega = 0;
    for (uint32_t i = 0; i < ro.pickCount; ++i) {
        if (names()[i] == "/d/plain") plain = static_cast<int>(i) + 1;
        if (names()[i] == "/d/s1099511627777") mega = static_cast<int>(i) + 1;
    }
    ASSERT_TRUE(plain && mega);
    char text[512];
    pkHighlightEntry(&ro, plain, PK_PICK);
    EXPECT_EQ(pkFormatEntry(&ro, &spec, PK_RESTORE, text, "/fs", plain), 1);
    EXPECT_STREQ(text, "03/01/2024 08:30:00          5000  I   /fs/d/plain");
    EXPECT_EQ(pkFormatEntry(&ro, &spec, PK_RETRIEVE, text, "/fs", mega), 0);
    EXPECT_STREQ(text, "03/01/2024 08:30:00 API  1099511M   /fs/d/s1099511627777");
    EXPECT_EQ(pkFormatEntry(&ro, &spec, PK_RESTORE, text, "/fs", 9), 0);
    EXPECT_STREQ(text, "");

    struct Fit {
        const char *in;
        int offset, width;
        const char *out;
    } fits[] = {
        {nullptr, 0, 10, ""}, {"abcdef", 0, 10, "abcdef"}, {"abcdef", 2, 3, "cde"},
        {"abcdef", 6, 3, ""}, {"abc", 5, 10, " "},         {"abcdef", 0, 0, ""},
    };
    for (const Fit &f : fits) {
        char out[16] = "junk";
        FitStringToScreenSize(out, f.in, f.offset, f.width);
        EXPECT_STREQ(out, f.out) << (f.in ? f.in : "null") << " " << f.offset << " " << f.width;
    }
}

TEST_F(Pick, KeysInAPipe)
{
    files(20);
    struct Case {
        const char *answers;
        std::string result;
        std::vector<int> tops;
    } cases[] = {
        {"q\n", "0 ", {1}},
        {"C\n", "0 ", {1}},
        {"G 0\nG\nG 99\nG 5\nq\n", "0 ", {1, 1, 1, 1, 5}},
        {"D\nD\nU\nU\nq\n", "0 ", {1, 15, 15, 1, 1}},
        {"b\nt\nq\n", "0 ", {1, 7, 1}},
        {"2:4+6+\no\n", "1 2,3,4,6", {1, 1}},
        {"+\n-\n12\nO\n", "1 12", {1, 1, 1, 1}},
        // The end of the input does nothing, whatever was picked.
        {"2:4+6+\n", "0 2,3,4,6", {1, 1}},
        {"", "0 ", {1}},
    };
    for (const Case &c : cases) {
        termtest::PipeRun r = pickInPipe(c.answers);
        EXPECT_TRUE(r.exited(0)) << c.answers;
        EXPECT_EQ(r.result, c.result) << c.answers;
        std::vector<Screen> shown = screens(r.out);
        std::vector<int> tops;
        for (const Screen &s : shown) tops.push_back(s.top);
        EXPECT_EQ(tops, c.tops) << c.answers << r.out.substr(0, 2000);
        // Every screen of a file or pipe is 1024 columns wide with 14 entry or padding lines.
        for (const Screen &s : shown) {
            EXPECT_EQ(s.entries + s.padding, 14) << c.answers;
            EXPECT_EQ(s.ruler.size(), 1016u) << c.answers;
        }
    }

    // Marks as the screens show them.
    std::vector<Screen> shown = screens(pickInPipe("2:4+6+\n+\n-\nq\n").out);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].marked, Picks{});
    EXPECT_EQ(shown[1].marked, (Picks{2, 3, 4, 6}));
    EXPECT_EQ(shown[2].marked, (Picks{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(shown[3].marked, Picks{});

    // Columns: R moves 20 without a number, at most to 1053; L never below 0.
    shown = screens(pickInPipe("R\nR 100\nL 500\nR 2000\nL\nq\n").out);
    std::vector<std::string> rulers;
    for (const Screen &s : shown) rulers.push_back(s.ruler.substr(0, 12));
    EXPECT_EQ(rulers, (std::vector<std::string>{"0---------10", "20--------30", "120-------13", "0---------10",
                                                "-------1060-", "-------1040-"}));
}

TEST_F(Pick, ShortListKeepsItsTop)
{
    files(10);
    termtest::PipeRun r = pickInPipe("B\nD\nU\nq\n", PK_DELETE_ARCHIVE);
    std::vector<Screen> shown = screens(r.out);
    ASSERT_EQ(shown.size(), 4u) << r.out;
    for (const Screen &s : shown) {
        EXPECT_EQ(s.top, 1);
        EXPECT_EQ(s.entries, 10);
        EXPECT_EQ(s.padding, 4);
    }
    // The delete-archive screen has the heading of archive copies.
    EXPECT_NE(r.out.find(format(11297)), std::string::npos);
    EXPECT_NE(r.out.find(format(11298)), std::string::npos);
}

TEST_F(Pick, TerminalScreenAndKeys)
{
    files(20);
    termtest::PtyChild child;
    ASSERT_TRUE(child.start([&](int result) {
        int rc = pkPickHandler(&ro, &spec, "/fs", PK_RESTORE);
        std::string p;
        for (int i : picked()) p += (p.empty() ? "" : ",") + std::to_string(i);
        termtest::sendFrame(result, 'R', std::to_string(rc) + " " + p);
        return 0;
    }));
    const std::string prompt = format(11303);
    size_t drawn = 0;
    for (const char *answer : {"2:4+6+\n", "d\n", "o\n"}) {
        ASSERT_TRUE(child.waitShown(prompt, ++drawn)) << child.screen;
        child.type(answer);
    }
    char tag;
    std::string result;
    ASSERT_TRUE(child.next(&tag, &result)) << child.screen;
    child.finish();
    EXPECT_EQ(result, "1 2,3,4,6");
    std::string plain;
    for (char c : child.screen)
        if (c != '\r') plain += c;
    std::vector<Screen> shown = screens(plain);
    ASSERT_EQ(shown.size(), 3u) << plain;
    // A 24-line terminal shows 14 entries; 80 columns leave 79 for the lines.
    EXPECT_EQ(shown[0].entries, 14);
    EXPECT_EQ(shown[0].marked, Picks{});
    EXPECT_EQ(shown[1].marked, (Picks{2, 3, 4, 6}));
    EXPECT_EQ(shown[2].top, 15);
    EXPECT_EQ(shown[2].entries, 6);
    EXPECT_EQ(shown[2].padding, 8);
    EXPECT_EQ(shown[0].ruler.size(), 71u);

    // A screen narrower than 20 columns cannot show the list: nothing is done.
    termtest::PtyOptions narrow;
    narrow.cols = 19;
    termtest::PtyChild small;
    ASSERT_TRUE(small.start(
        [&](int result) {
            termtest::sendFrame(result, 'R', std::to_string(pkPickHandler(&ro, &spec, "/fs", PK_RETRIEVE)));
            return 0;
        },
        narrow));
    ASSERT_TRUE(small.next(&tag, &result));
    small.finish();
    EXPECT_EQ(result, "0");
    EXPECT_NE(small.screen.find(termtest::onScreen(format(1828))), std::string::npos) << small.screen;
}

} // namespace
