// Restore list: targets under the preserve-path modes, entries and hard-link groups, restore and name order,
// duplicates marked done.
#include "common/ba/restlist.h"
#include "common/filem/filespec.h"
#include "common/mem/mempool.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds restore lists in memory, with no session or server, and checks how entries are stored,
// chained, ordered and marked done. MakePreservePath is tested by itself through a small request
// record; the list tests share one RestoreObj that rpAdd fills and the sort functions then
// rearrange in place. Order of calls matters: MakeUnique runs here on a list rpSortUnique has
// sorted, so entries of the same name stand side by side.
struct Spec {
    restSpec_t s{};
    Spec(uint32_t mode, bool subdir, bool wildcards)
    {
        s.preservePath = mode;
        s.subdir = subdir;
        s.wildcards = wildcards;
    }
};

// Leaves the file space out, so fs needs a check of its own where it matters.
std::string targetOf(fileSpec_t *t) { return std::string(t->hl) + t->ll; }

TEST(RestList, TargetsByPreservePath)
{
    fileSpec_t *src = fmNewFileSpec("/", "/home/user", "/*");
    fileSpec_t *dir = fmNewFileSpec("/", "/restore", "");
    fileSpec_t *named = fmNewFileSpec("/", "/restore", "/renamed");
    fileSpec_t *file = fmNewFileSpec("/", "/home/user", "/a.txt");
    struct Case {
        const fileSpec_t *source, *dest;
        uint32_t mode;
        bool subdir, wildcards;
        // Path and name of the object found, which may lie deeper than the source.
        const char *hl, *ll;
        const char *want;
        // Written by MakePreservePath into the request. It can be 1 even when the target keeps its
        // path: a single file in mode 1 without a destination still goes to /home/user/a.txt.
        uint32_t flattened;
    } cases[] = {
        {src, dir, 1, true, true, "/home/user/docs", "/f", "/restore/user/docs/f", 0},
        {src, dir, 2, true, true, "/home/user/docs", "/f", "/restore/home/user/docs/f", 0},
        {src, dir, 3, true, true, "/home/user/docs", "/f", "/restore/docs/f", 0},
        {src, dir, 0, true, true, "/home/user/docs", "/f", "/restore/f", 0},
        {src, dir, 3, true, true, "/home/user", "/f", "/restore/f", 0},
        // One file without subdirectories keeps only its name unless the mode is complete.
        {file, dir, 1, false, false, "/home/user", "/a.txt", "/restore/a.txt", 1},
        {file, dir, 0, false, false, "/home/user", "/a.txt", "/restore/a.txt", 1},
        {file, dir, 2, false, false, "/home/user", "/a.txt", "/restore/home/user/a.txt", 0},
        {file, named, 1, false, false, "/home/user", "/a.txt", "/restore/renamed", 1},
        {file, nullptr, 1, false, false, "/home/user", "/a.txt", "/home/user/a.txt", 1},
        {src, nullptr, 1, true, true, "/home/user/docs", "/f", "/home/user/docs/f", 0},
    };
    for (const Case &c : cases) {
        // A new record for each case, because the call writes flattened into it and a 1 left
        // behind could satisfy the next case.
        Spec sp(c.mode, c.subdir, c.wildcards);
        fileSpec_t *t = MakePreservePath(&sp.s, c.hl, c.ll, c.source, c.dest);
        ASSERT_NE(t, nullptr) << c.want;
        EXPECT_EQ(targetOf(t), c.want) << "mode " << c.mode;
        EXPECT_EQ(sp.s.flattened, c.flattened) << c.want;
        fmDeleteFileSpec(t);
    }
    fmDeleteFileSpec(src);
    fmDeleteFileSpec(dir);
    fmDeleteFileSpec(named);
    fmDeleteFileSpec(file);
}

class ListTest : public ::testing::Test {
protected:
    RestoreObj ro{};
    restSpec_t spec{};
    // ro is a zeroed value not made by new_RestoreObj, so the mark for "no pool yet" has to be set
    // by hand before the first add.
    void SetUp() override { ro.pool = MEMPOOL_INVALID; }
    // The list goes before the pool. rpDestroyRestList alone leaves the object usable for further
    // adds.
    void TearDown() override
    {
        rpDestroyRestList(&ro);
        rmDestroyMemPool(&ro);
    }
    // The first year byte is fixed, so a larger dateByte means a later server date; the duplicates
    // test builds its older and newer versions this way.
    static Attrib attr(uint16_t kind, uint64_t inode, uint32_t size, uint8_t dateByte = 0)
    {
        Attrib a{};
        a.kind = kind;
        a.plat.inode = inode;
        a.plat.mode = 0100644;
        a.size.lo = size;
        a.serverDate.year[0] = 7;
        a.serverDate.year[1] = dateByte;
        return a;
    }
    // Sets the first and the last of the five key words and leaves those between at zero. State 1
    // is what makes an entry active.
    static ServerAttrib sattr(uint32_t keyHi, uint32_t keyLo, uint32_t id = 1)
    {
        ServerAttrib s{};
        s.objId.lo = id;
        s.state = 1;
        s.orderKey.word[0] = keyHi;
        s.orderKey.word[4] = keyLo;
        return s;
    }
    // No destination is passed, so targets equal the source paths. The file space name stays "/fs"
    // while the number can change, which lets a test separate file spaces by number alone.
    int add(const char *hl, const char *ll, const Attrib &a, const ServerAttrib &s, uint32_t fs = 1)
    {
        return rpAdd(&ro, &spec, fs, hl, ll, 0, 0, 0, "/fs", nullptr, nullptr, &a, &s);
    }
    // Lists one name per slot, with "!" behind a done entry; hard links chained behind a slot's
    // first entry do not appear.
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < ro.count; i++)
            out.push_back(std::string(ro.restList[i]->srvPath) + ro.restList[i]->srvName +
                          (ro.restList[i]->done ? "!" : ""));
        return out;
    }
};

TEST_F(ListTest, EntriesHardLinkGroupsAndGrowth)
{
    const uint16_t link = ATTR_TYPE_FILE | ATTR_CLASS_ORDINARY | ATTR_MULTI_LINK;
    ASSERT_EQ(add("/d", "/one", attr(link, 77, 5), sattr(0, 3, 42)), 0);
    ASSERT_EQ(add("/d", "/two", attr(link, 77, 5), sattr(0, 4)), 0);
    // Joins the group although its directory differs: file space and inode decide, not the path.
    ASSERT_EQ(add("/e", "/three", attr(link, 77, 5), sattr(0, 5)), 0);
    ASSERT_EQ(add("/d", "/other", attr(link, 78, 5), sattr(0, 6)), 0); // another inode
    // Has inode 77 as well, but without ATTR_MULTI_LINK it gets a slot of its own.
    ASSERT_EQ(add("/d", "/plain", attr(ATTR_TYPE_FILE, 77, 5), sattr(0, 7)), 0);
    ASSERT_EQ(add("/d", "/one", attr(link, 77, 5), sattr(0, 8), 2), 0); // another file space
    // Six adds give four slots (/d/one, /d/other, /d/plain and /d/one of file space 2) and two
    // chained links.
    EXPECT_EQ(ro.count, 4u);
    EXPECT_EQ(ro.chained, 2u);
    restEntry_t *first = ro.restList[0];
    EXPECT_EQ(first->objId.lo, 42u);
    EXPECT_EQ(first->orderKey[4], 3u);
    EXPECT_EQ(first->active, 1u);
    EXPECT_STREQ(first->targetPath, "/d");
    EXPECT_EQ(first->targetPath, first->srvPath); // interned once
    // A new link is inserted right behind the head, so the later /three comes before /two while
    // the head keeps its place.
    ASSERT_NE(first->nextLink, nullptr);
    EXPECT_STREQ(first->nextLink->srvName, "/three"); // directly behind the first
    ASSERT_NE(first->nextLink->nextLink, nullptr);
    EXPECT_STREQ(first->nextLink->nextLink->srvName, "/two");
    EXPECT_EQ(first->nextLink->nextLink->nextLink, nullptr);
    EXPECT_EQ(ro.restList[1]->nextLink, nullptr);

    fileSpec_t *t = GetDestName(first);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(targetOf(t), "/d/one");
    EXPECT_STREQ(t->fs, "/fs");
    fmDeleteFileSpec(t);

    // Growth beyond the first block keeps every entry.
    for (uint32_t i = 0; i < 2100; i++)
        ASSERT_EQ(add("/g", ("/f" + std::to_string(i)).c_str(), attr(ATTR_TYPE_FILE, i, 1), sattr(1, i)), 0);
    // The 4 slots from before plus 2100. Slot 2103 therefore holds i = 2103 - 4 = 2099.
    EXPECT_EQ(ro.count, 2104u);
    // Capacity has to cover chained entries too: at least 2104 + 2 = 2106.
    EXPECT_GE(ro.capacity, ro.count + ro.chained);
    EXPECT_STREQ(ro.restList[2103]->srvName, "/f2099");

    // While busy is set, rpAdd refuses with 131.
    ro.busy = 1;
    EXPECT_EQ(add("/d", "/busy", attr(ATTR_TYPE_FILE, 1, 1), sattr(0, 1)), 131);
    ro.busy = 0;

    // A discarded list starts again from nothing.
    rpDestroyRestList(&ro);
    EXPECT_EQ(ro.count, 0u);
    EXPECT_EQ(ro.restList, nullptr);
    ASSERT_EQ(add("/d", "/again", attr(link, 77, 5), sattr(0, 1)), 0);
    EXPECT_EQ(ro.count, 1u);
    // Inode 77 opens a new slot here, so the discarded list's link groups are forgotten with it.
    EXPECT_EQ(ro.chained, 0u);
}

TEST_F(ListTest, RestoreOrderAndNameOrder)
{
    // Keys compared word by word as unsigned numbers.
    ASSERT_EQ(add("/b", "/k3", attr(ATTR_TYPE_FILE, 1, 1), sattr(0x80000000u, 0)), 0);
    // The largest last word still sorts before a key whose first word is 1, as earlier words
    // decide first.
    ASSERT_EQ(add("/a", "/k1", attr(ATTR_TYPE_FILE, 2, 1), sattr(0, 0xFFFFFFFFu)), 0);
    ASSERT_EQ(add("/c", "/k2", attr(ATTR_TYPE_FILE, 3, 1), sattr(1, 0)), 0);
    ASSERT_EQ(add("/a", "/k0", attr(ATTR_TYPE_FILE, 4, 1), sattr(0, 2)), 0);
    SortRestList(ro.restList, ro.count);
    // Read as signed, 0x80000000 would be negative and put /b/k3 first; unsigned, it comes last.
    EXPECT_EQ(names(), (std::vector<std::string>{"/a/k0", "/a/k1", "/c/k2", "/b/k3"}));
    rpSortUnique(&ro);
    EXPECT_EQ(names(), (std::vector<std::string>{"/a/k0", "/a/k1", "/b/k3", "/c/k2"}));
}

// Each add has its own object id, which tells entries of equal name apart after sorting.
TEST_F(ListTest, DuplicatesNewestSurvives)
{
    const uint16_t dir = ATTR_TYPE_DIR | ATTR_CLASS_ORDINARY;
    ASSERT_EQ(add("/a", "/f", attr(ATTR_TYPE_FILE, 1, 1, 1), sattr(0, 1, 1)), 0); // older
    ASSERT_EQ(add("/a", "/f", attr(ATTR_TYPE_FILE, 1, 1, 9), sattr(0, 2, 2)), 0); // newer
    ASSERT_EQ(add("/a", "/d", attr(dir, 2, 0, 1), sattr(0, 3, 3)), 0);
    ASSERT_EQ(add("/a", "/d", attr(dir, 2, 0, 5), sattr(0, 4, 4)), 0);
    ASSERT_EQ(add("/a", "/g", attr(ATTR_TYPE_FILE, 3, 1, 1), sattr(0, 5, 5)), 0);

    // Retrieve without the latest: only directory duplicates go.
    rpSortUnique(&ro);
    // With 1 as the last argument both versions of /a/f stay, while the older /a/d is marked done.
    // Entries are marked, not removed, so count stays 5.
    MakeUnique(ro.restList, ro.count, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"/a/d", "/a/d!", "/a/f", "/a/f", "/a/g"}));
    // Id 4 has date byte 5 against 1 for id 3: the newest stands first among equals.
    EXPECT_EQ(ro.restList[0]->objId.lo, 4u);

    // Clears the mark of the previous pass, so the next result comes from its own argument.
    for (uint32_t i = 0; i < ro.count; i++) ro.restList[i]->done = 0;
    ro.restList[2]->done = 1; // the newest of /a/f already finished: the next one is kept
    MakeUnique(ro.restList, ro.count, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"/a/d", "/a/d!", "/a/f!", "/a/f", "/a/g"}));
    EXPECT_EQ(ro.restList[2]->objId.lo, 2u);
}

// A directory named /.schema leads, then the other directories, then files. Order keys do not
// override this: /a/x has the lowest key, 1, and still follows every directory.
TEST_F(ListTest, NameSpaceOrderPutsSchemaFirst)
{
    const uint16_t dir = ATTR_TYPE_DIR | ATTR_CLASS_ORDINARY;
    ASSERT_EQ(add("/b", "/z", attr(ATTR_TYPE_FILE, 1, 1), sattr(0, 2)), 0);
    ASSERT_EQ(add("/c", "/d2", attr(dir, 2, 0), sattr(0, 9)), 0);
    ASSERT_EQ(add("/a", "/x", attr(ATTR_TYPE_FILE, 3, 1), sattr(0, 1)), 0);
    ASSERT_EQ(add("/b", "/.schema", attr(dir, 4, 0), sattr(0, 8)), 0);
    ASSERT_EQ(add("/a", "/d1", attr(dir, 5, 0), sattr(0, 7)), 0);
    nwSortRestList(ro.restList, ro.count);
    EXPECT_EQ(names(), (std::vector<std::string>{"/b/.schema", "/a/d1", "/c/d2", "/a/x", "/b/z"}));
}

} // namespace
