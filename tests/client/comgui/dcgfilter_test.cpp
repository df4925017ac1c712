// The filter engine: each single test by table (name masks of every kind, sizes in whole KB, dates, the
// insert date on server and local trees, owner names and numbers), the filter walk that hides and deselects
// files and the two ways back (criteria set to any and refiltered, or reset), the search that reads and
// marks, the activity callback that can stop it, and a node read outside the start subtree.
#include <gtest/gtest.h>
#include "client/comgui/dcgfilter.h"
#include "tests/client/comgui/treefixture.h"
#include "tests/support/tracecapture.h"
#include "common/ut/dates.h"
#include <pwd.h>
#include <string>
#include <vector>

namespace {

using namespace treefixture;

// Builds dates in the form the engine compares. The time defaults to midnight, so a bare date is
// the first moment of its day.
nfDate date(uint16_t y, uint8_t mo, uint8_t d, uint8_t h = 0, uint8_t mi = 0, uint8_t s = 0)
{
    vrDate_t v{y, mo, d, h, mi, s};
    nfDate n;
    dateVrdateToNfdate(&v, &n);
    return n;
}

class FilterTest : public ::testing::Test {
protected:
    tracecapture::TraceCapture messages;
    ScriptedTree tree{cliFuncBackup};
    // The engine belongs to the tree, so criteria set here also act on what this tree loads later.
    // The search tests construct a separate engine to avoid that.
    DcgFilterEngine &engine() { return *tree.cgGetFilterEngine(); }

    void SetUp() override { ASSERT_TRUE(messages.openMessages()); }
    // A file node with the attribute values the tests read, freed by the test.
    DcgObjectNode *node(const char *name, uint32_t size = 0, uint32_t uid = 0, uint16_t kind = ATTR_TYPE_FILE)
    {
        // The attributes start zeroed, so a test sets just the values it is about. The byte count
        // goes into the second half of the 64-bit size.
        Attrib a{};
        a.size = {0, size};
        a.kind = kind;
        a.plat.uid = uid;
        // The node is created but not inserted into the tree, which is why each caller has to
        // release it with cgDeleteNodeRecord.
        return static_cast<DcgObjectNode *>(tree.cgCreateFileNode(const_cast<char *>(name), &a, nullptr, selNone));
    }
};

TEST_F(FilterTest, NameMasks)
{
    // The rows fix some less obvious rules: a leading slash in the name is skipped, so "abc"
    // equals "/abc" and "*.c" fits "/x.c"; case counts, so "B" is not found in "abc"; an empty
    // beginning fits every name; and maskAny ignores the mask text.
    struct {
        const char *mask;
        unsigned char kind;
        const char *name;
        bool passes;
    } cases[] = {
        {"ab", maskBegins, "abc", true},    {"ab", maskBegins, "ab", true},      {"ab", maskBegins, "a", false},
        {"ab", maskBegins, "xab", false},   {"", maskBegins, "anything", true},  {"c", maskEnds, "abc", true},
        {"c", maskEnds, "abc.d", false},    {"*.c", maskPattern, "x.c", true},   {"*.c", maskPattern, "/x.c", true},
        {"*.c", maskPattern, "x.h", false}, {"?.c", maskPattern, "xy.c", false}, {"b", maskContains, "/abc", true},
        {"B", maskContains, "abc", false},  {"abc", maskEquals, "/abc", true},   {"abc", maskEquals, "abcd", false},
        {"x", maskAny, "anything", true},
    };
    for (auto &c : cases) {
        engine().cgSetFileMask(c.mask, c.kind);
        EXPECT_EQ(engine().MatchesMask(c.name) == bTrue, c.passes)
            << c.mask << " kind " << int(c.kind) << " " << c.name;
        // Matching twice encodes the pattern once only.
        EXPECT_EQ(engine().MatchesMask(c.name) == bTrue, c.passes) << c.mask << " again";
    }
    unsigned char kind = 0;
    engine().cgSetFileMask("*.c", maskPattern);
    EXPECT_STREQ(engine().cgGetFileMask(&kind), "*.c");
    EXPECT_EQ(kind, maskPattern);
}

TEST_F(FilterTest, SizesKindsDatesAndOwners)
{
    // Sizes are compared after dropping the part below a whole KB. 2047 bytes count as 1 KB and so
    // pass both "exactly 1" and "at most 1", 2048 bytes count as 2 and fail both, and 1023 bytes
    // count as 0 and fail "at least 1".
    struct {
        uint32_t kb;
        unsigned char kind;
        uint32_t bytes;
        bool passes;
    } sizes[] = {
        {1, sizeAtLeast, 1023, false}, {1, sizeAtLeast, 1024, true},  {1, sizeExactly, 1024, true},
        {1, sizeExactly, 2047, true},  {1, sizeExactly, 2048, false}, {1, sizeAtMost, 2047, true},
        {1, sizeAtMost, 2048, false},
    };
    for (auto &c : sizes) {
        engine().cgSetSpecSize({0, c.kb}, c.kind);
        DcgObjectNode *n = node("/f", c.bytes);
        EXPECT_EQ(engine().MatchesSize(n) == bTrue, c.passes) << c.bytes << " kind " << int(c.kind);
        cgDeleteNodeRecord(n);
    }

    DcgObjectNode *device = node("/dev", 0, 0, ATTR_TYPE_SPECIAL), *plain = node("/f");
    engine().cgSetSpecType(kindNotSpecial);
    EXPECT_EQ(engine().MatchesFileType(device), bFalse);
    EXPECT_EQ(engine().MatchesFileType(plain), bTrue);
    engine().cgSetSpecType(kindSpecialOnly);
    EXPECT_EQ(engine().MatchesFileType(device), bTrue);
    EXPECT_EQ(engine().MatchesFileType(plain), bFalse);
    cgDeleteNodeRecord(device);
    cgDeleteNodeRecord(plain);

    // The first date is deliberately the later one and carries a time of 10:00. Matching on a day
    // must ignore that time, so 00:00:01 on March 5 passes. The range must be put in order first,
    // giving March 1 to March 5 with March 1 itself included. The last row uses 9, which is no
    // date kind and matches nothing.
    nfDate from = date(1999, 3, 5, 10), to = date(1999, 3, 1);
    struct {
        nfDate d;
        unsigned char kind;
        bool passes;
    } dates[] = {
        {date(1999, 3, 5, 0, 0, 1), dateOnDay, true}, {date(1999, 3, 5, 23, 59), dateOnDay, true},
        {date(1999, 3, 6), dateOnDay, false},         {date(1999, 3, 3), dateBetween, true}, // from and to swapped
        {date(1999, 3, 1), dateBetween, true},        {date(1999, 3, 6), dateBetween, false},
        {date(1999, 3, 4), dateBefore, true},         {date(1999, 3, 6), dateAfter, true},
        {date(1999, 3, 6), dateBefore, false},        {date(1999, 3, 6), 9, false},
    };
    for (auto &c : dates) EXPECT_EQ(engine().MatchesDate(&c.d, &from, &to, c.kind) == bTrue, c.passes) << int(c.kind);

    // Owner names: a user, digits that name none, neither, nobody at all.
    const passwd *rootUser = getpwuid(0);
    // An empty name and an unknown name must give different ids, -1 and -2. If they shared one, a
    // mistyped owner would look the same as no owner given. Digits that name no user are taken as
    // the number itself.
    struct {
        const char *name;
        int32_t id;
    } owners[] = {{"", -1}, {"12345", 12345}, {"no-such-user-here", -2}};
    for (auto &c : owners) {
        engine().cgSetSpecUser(c.name);
        EXPECT_EQ(engine().ownerId, c.id) << c.name;
        EXPECT_STREQ(engine().cgGetSpecUser(), c.name);
    }
    // getpwuid returns null where user id 0 has no entry; the check is then left out instead of
    // failing.
    if (rootUser) {
        engine().cgSetSpecUser(rootUser->pw_name);
        EXPECT_EQ(engine().ownerId, 0);
    }
    engine().cgSetSpecUser("12345");
    DcgObjectNode *mine = node("/m", 0, 12345), *theirs = node("/t", 0, 1);
    EXPECT_EQ(engine().MatchesUser(mine), bTrue);
    EXPECT_EQ(engine().MatchesUser(theirs), bFalse);
    engine().cgSetSpecUser("no-such-user-here");
    EXPECT_EQ(engine().MatchesUser(mine), bFalse) << "a name that is no user selects nothing";
    cgDeleteNodeRecord(mine);
    cgDeleteNodeRecord(theirs);
}

TEST_F(FilterTest, InsertDatesOnlyOnServerTrees)
{
    nfDate day = date(2001, 6, 1);
    ServerAttrib s{};
    s.date1 = date(1999, 1, 1);
    // The criterion asks for insert dates after June 1, 2001, and every node carries one from
    // 1999. Local trees get the same server attributes, so the operation type alone decides
    // whether the date is tested: restore and retrieve reject the node, backup and archive let it
    // pass.
    for (cliFuncState_t op : {cliFuncBackup, cliFuncArchive, cliFuncRestore, cliFuncRetrieve}) {
        ScriptedTree t(op);
        DcgFilterEngine &e = *t.cgGetFilterEngine();
        e.cgSetInsDates(&day, &day, dateAfter);
        auto *n = static_cast<DcgObjectNode *>(t.cgCreateFileNode(const_cast<char *>("/f"), nullptr, &s, selNone));
        bool server = op == cliFuncRestore || op == cliFuncRetrieve;
        EXPECT_EQ(e.MatchesInsDate(n) == bTrue, !server) << op;
        cgDeleteNodeRecord(n);
    }
}

TEST_F(FilterTest, CriteriaTables)
{
    struct {
        unsigned char kind;
        std::vector<uint32_t> numbers;
    } tables[] = {
        {0, {15694, 15695, 15696, 15697, 15698, 15699}}, {1, {15700, 15701, 15702}}, {2, {15705, 15706, 15707}},
        {3, {15723, 15724, 15725, 15726, 15727}},        {4, {15735, 15736}},
    };
    for (auto &t : tables) {
        const cgCriteriaRow_t *rows = DcgFilterEngine::cgGetCriteria(t.kind);
        ASSERT_NE(rows, nullptr);
        // Row values count from 1 in table order, so row 0 has value 1. Reordering a table would
        // change which criterion a value selects. A kind past the last table gives null.
        for (size_t i = 0; i < t.numbers.size(); ++i) {
            EXPECT_EQ(rows[i].messageNumber, t.numbers[i]);
            EXPECT_EQ(rows[i].value, i + 1);
        }
    }
    EXPECT_EQ(DcgFilterEngine::cgGetCriteria(5), nullptr);
}

class FilterWalkTest : public FilterTest {
protected:
    void *machine = nullptr, *d = nullptr;
    void SetUp() override
    {
        FilterTest::SetUp();
        // The keys join the machine name, the volume and the directory path, so "/d" on volume "/"
        // of machine "m" is "m//d".
        tree.contents["m"] = {volume("/")};
        tree.contents["m/"] = {dir("/d"), dir("/e")};
        tree.contents["m//d"] = {dir("/sub"), file("/keep.c"), file("/drop.h"), file("/also.c")};
        tree.contents["m//d/sub"] = {file("/deep.c")};
        tree.contents["m//e"] = {file("/x.h")};
        machine = tree.cgInsSibling(nullptr, tree.cgCreateMachineNode(const_cast<char *>("m"), selNone));
        // Loading goes from the top down, because a path can be looked up only after its parent
        // has been read. "/sub" and "/e" stay unread on purpose: later tests check what happens
        // when they are read.
        ASSERT_EQ(tree.cgLoadNode(machine, bTrue, bFalse), 0);
        ASSERT_EQ(tree.cgLoadNode(at(tree, {"/"}), bTrue, bFalse), 0);
        d = at(tree, {"/", "/d"});
        ASSERT_EQ(tree.cgLoadNode(d, bTrue, bFalse), 0);
    }
    bool visible(const std::vector<std::string> &path) { return tree.cgIsNodeVisible(at(tree, path)) == bTrue; }
    vrSelState_t state(const std::vector<std::string> &path) { return tree.cgGetSelectionState(at(tree, path)); }
};

TEST_F(FilterWalkTest, HidesAndDeselectsThenShowsAgain)
{
    EXPECT_EQ(engine().cgGetStartNode(), machine) << "the first load sets the start";
    for (const char *f : {"/sub", "/keep.c", "/drop.h", "/also.c"})
        tree.cgSetSelectionState(at(tree, {"/", "/d", f}), selWhole, bTrue);
    EXPECT_EQ(state({"/", "/d"}), selContents);

    engine().cgSetFileMask("*.c", maskPattern);
    // Setting a mask already makes the directory count as filtered, but the files change only when
    // cgDoFilter walks them.
    EXPECT_EQ(tree.cgNodeIsFiltered(d), bTrue);
    ASSERT_EQ(engine().cgDoFilter(machine), 0);
    EXPECT_FALSE(visible({"/", "/d", "/drop.h"}));
    EXPECT_EQ(state({"/", "/d", "/drop.h"}), selNone);
    EXPECT_TRUE(visible({"/", "/d", "/keep.c"}));
    EXPECT_EQ(state({"/", "/d", "/keep.c"}), selWhole);
    EXPECT_TRUE(visible({"/", "/d", "/sub"})) << "only files change visibility";
    EXPECT_EQ(state({"/", "/d"}), selContents) << "not derived again by the filter itself";

    // A directory read later under the filter gets it too.
    ASSERT_EQ(tree.cgLoadNode(at(tree, {"/", "/e"}), bTrue, bFalse), 0);
    EXPECT_FALSE(visible({"/", "/e", "/x.h"}));

    // Criteria back to any through the setters: shown again, still deselected, the directory derived anew.
    engine().cgSetFileMask("", maskAny);
    ASSERT_EQ(engine().cgDoFilter(machine), 0);
    EXPECT_TRUE(visible({"/", "/d", "/drop.h"}));
    EXPECT_TRUE(visible({"/", "/e", "/x.h"}));
    EXPECT_EQ(state({"/", "/d", "/drop.h"}), selNone);
    EXPECT_EQ(state({"/", "/d"}), selPartly);
    EXPECT_EQ(tree.cgNodeIsFiltered(d), bFalse);

    // Reset shows them again without deriving any state.
    tree.cgSetSelectionState(at(tree, {"/", "/d", "/drop.h"}), selWhole, bTrue);
    EXPECT_EQ(state({"/", "/d"}), selContents);
    engine().cgSetFileMask("*.c", maskPattern);
    ASSERT_EQ(engine().cgDoFilter(machine), 0);
    EXPECT_FALSE(visible({"/", "/d", "/drop.h"}));
    // Unlike the way back through the setters, this leaves "/d" at selContents although "/drop.h"
    // below it is now deselected. Code that needs a correct directory state after a reset cannot
    // rely on the reset for it.
    ASSERT_EQ(engine().cgReset(), 0);
    EXPECT_TRUE(visible({"/", "/d", "/drop.h"}));
    EXPECT_EQ(state({"/", "/d", "/drop.h"}), selNone);
    EXPECT_EQ(state({"/", "/d"}), selContents);
    EXPECT_EQ(engine().cgIsFullyWildcarded(), bTrue);
}

TEST_F(FilterWalkTest, SearchReadsAndMarks)
{
    // A second engine on the same tree keeps the search mask away from the tree's own filter, so
    // the directories read by the search do not have files hidden by it.
    DcgFilterEngine search(&tree);
    search.cgSetStartNode(at(tree, {"/"}));
    search.cgSetFileMask("deep", maskBegins);
    // The reads made by SetUp are dropped, so the list shows the search's own. "/d" is missing
    // from it because it was loaded before.
    tree.reads.clear();
    EXPECT_EQ(search.cgDoSearch(), 0);
    EXPECT_EQ(tree.reads, (std::vector<std::string>{"m//d/sub", "m//e"})) << "every directory reached is read";
    EXPECT_EQ(tree.cgIsMatch(at(tree, {"/", "/d", "/sub", "/deep.c"})), bTrue);
    EXPECT_EQ(tree.cgIsMatch(at(tree, {"/", "/d", "/sub"})), bTrue);
    EXPECT_EQ(tree.cgIsMatch(at(tree, {"/", "/d"})), bTrue);
    EXPECT_EQ(tree.cgIsMatch(at(tree, {"/", "/e"})), bFalse) << "nothing matched below it";
    EXPECT_EQ(tree.cgIsMatch(at(tree, {"/", "/d", "/keep.c"})), bFalse);
    EXPECT_TRUE(visible({"/", "/d", "/keep.c"})) << "a search marks, it does not hide";
    char start[DCG_PATH_SIZE];
    EXPECT_STREQ(search.cgGetStartDir(start, bTrue), "/");

    // A search without a match returns 104, and it also clears the marks of the search before, so
    // "/d" is no longer marked.
    search.cgSetFileMask("nothing-like-this", maskEquals);
    EXPECT_EQ(search.cgDoSearch(), 104);
    EXPECT_EQ(tree.cgIsMatch(at(tree, {"/", "/d"})), bFalse);
}

TEST_F(FilterWalkTest, ActivityCallbackEveryTenthEntryCanStop)
{
    std::vector<Entry> many;
    for (int i = 0; i < 35; ++i) many.push_back(file("/f" + std::to_string(i) + ".c"));
    tree.contents["m//e"] = many;
    DcgFilterEngine search(&tree);
    search.cgSetStartNode(at(tree, {"/", "/e"}));
    search.cgSetFileMask(".c", maskEnds);
    // The callback is passed without captures, so what it shares with the test must be static.
    // Statics outlive a test run, hence the clearing before use.
    static std::vector<unsigned> seen;
    static unsigned stopAt;
    seen.clear();
    // Zero never equals a visited count, since the first call comes at 10, so the first search
    // runs to its end. Of the 35 files the last five bring no further call.
    stopAt = 0;
    auto callback = [](char *path, unsigned visited, unsigned, void *) {
        seen.push_back(visited);
        EXPECT_STREQ(path, "/e");
        return visited == stopAt ? bFalse : bTrue;
    };
    search.cgActivityCallback(callback, nullptr);
    EXPECT_EQ(search.cgDoSearch(), 0);
    EXPECT_EQ(seen, (std::vector<unsigned>{10, 20, 30}));
    EXPECT_EQ(search.matched, 35u);

    seen.clear();
    // Returning bFalse at the 20th entry ends the walk with that entry counted. Every file fits
    // the mask, so matched is 20; it also shows that the count starts over with each search, as it
    // would otherwise be 55.
    stopAt = 20;
    EXPECT_EQ(search.cgDoSearch(), 0) << "what matched before the stop";
    EXPECT_EQ(seen, (std::vector<unsigned>{10, 20}));
    EXPECT_EQ(search.matched, 20u);
}

TEST_F(FilterWalkTest, OutsideTheStartSubtreeOnlyTheOwnerTest)
{
    tree.contents["m//e"] = {file("/mine.h"), file("/theirs.h", 0, 0, 4242)};
    // The start has to move to "/d" before "/e" is loaded, because the filter is applied during
    // the load. With the machine still as start, the mask "*.c" would hide "/mine.h".
    engine().cgSetStartNode(d);
    engine().cgSetFileMask("*.c", maskPattern);
    ASSERT_EQ(tree.cgLoadNode(at(tree, {"/", "/e"}), bTrue, bFalse), 0);
    EXPECT_TRUE(visible({"/", "/e", "/mine.h"})) << "the mask does not apply outside the start";
    // Without password access a local tree shows only what the user owns.
    EXPECT_EQ(visible({"/", "/e", "/theirs.h"}), getuid() == 4242);
}

} // namespace
