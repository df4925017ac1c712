// Server inventory tree: root addressing, directories created as parents, file replacement, the server
// record kept by date, order under random insertion checked against a model, the case rule, the lookup
// state shared by inserts and file lookups, the walk, the pre-order iteration, the examination cursors,
// alternate-name mode, refused paths, failed allocations, the listing, and records kept exactly.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>
#include "common/ba/dirtree.h"
#include "common/filem/filespec.h"
#include "common/mem/mempool.h"
#include "common/ut/vrktypes.h"
#include "tests/support/tracecapture.h"

namespace {

// An attribute record told apart by its inode number.
Attrib mark(uint64_t n)
{
    // Fields other than the version and the inode number stay zero, so two marked records differ
    // in the inode number alone.
    Attrib a{};
    a.version = ATTRIB_VERSION;
    a.plat.inode = n;
    return a;
}

// Builds a server record dated in January of the given year. The year is stored high byte first,
// so 2000 becomes 0x07 and 0xD0. The id does not take part in the date; it shows which of several
// records the tree kept.
ServerAttrib served(uint16_t year, uint8_t day, uint32_t id)
{
    ServerAttrib s{};
    s.date1.year[0] = static_cast<uint8_t>(year >> 8);
    s.date1.year[1] = static_cast<uint8_t>(year & 0xFF);
    s.date1.mon = 1;
    s.date1.day = day;
    s.objId.lo = id;
    return s;
}

// One directory as dtGetSubDir reports it: path is the parent's path and name the directory's own.
// An inode of 0 may also mean that there is no attribute record, which is why hasAttrib is kept
// apart. srv is the pointer handed out by the tree, not a copy, so it must be read before the tree
// changes.
struct Listed {
    std::string path, name;
    int depth, last;
    bool hasAttrib;
    uint64_t inode;
    const ServerAttrib *srv;
};

// Runs one complete iteration. The first call names the tree; the later ones pass null and go on
// from a position kept between the calls, so a second iteration must not be started inside the
// loop. Path and name are copied at once because the path buffer is written again by the next
// call.
std::vector<Listed> listAll(dirTree_t *tree)
{
    std::vector<Listed> out;
    char path[DT_WALK_PATH_SIZE];
    const char *name;
    Attrib *attr;
    ServerAttrib *srv;
    int depth, last;
    for (int rc = dtGetSubDir(tree, path, &name, &attr, &srv, &depth, &last); rc == 0;
         rc = dtGetSubDir(nullptr, path, &name, &attr, &srv, &depth, &last))
        out.push_back({path, name, depth, last, attr != nullptr, attr ? attr->plat.inode : 0, srv});
    return out;
}

// Places the examination on a directory and reads one kind of entry to its end. A directory that
// the tree does not have gives the single name "<absent>", which keeps it apart from an existing
// directory without entries, whose list is empty.
std::vector<std::string> examine(dirTree_t *tree, const char *path, int kind)
{
    std::vector<std::string> out;
    if (!dtStrtExam(tree, path)) return {"<absent>"};
    Attrib a;
    while (const char *n = dtGetNext(tree, kind, &a)) out.push_back(n);
    return out;
}

// Gives each test an empty tree of file space 7. The compare mode is set without naming a tree and
// so outlives this one; TearDown puts it back, because a test that stopped while case was ignored
// would otherwise change lookups and order in the tests after it.
class DirTree : public ::testing::Test {
protected:
    dirTree_t *tree = nullptr;
    void SetUp() override
    {
        tree = dtCreate(7, "/home");
        ASSERT_NE(tree, nullptr);
    }
    void TearDown() override
    {
        dtDestroy(tree);
        dtSetCompare(nullptr, DT_CASE_SENSITIVE);
    }
};

TEST_F(DirTree, RootIsAddressedByEmptyAndOneCharacterPaths)
{
    EXPECT_EQ(tree->fsID, 7u);
    EXPECT_STREQ(tree->fsName, "/home");
    Attrib a = mark(1);
    ASSERT_EQ(dtInsFile(tree, "/", "/f1", &a), 0);
    ASSERT_EQ(dtInsFile(tree, "", "/f2", &a), 0);
    ASSERT_EQ(dtInsFile(tree, nullptr, "/f3", &a), 0);
    // The count includes the root, so 1 means that none of the three spellings created a
    // directory.
    EXPECT_EQ(dtCountSubDirs(tree), 1u);
    EXPECT_EQ(examine(tree, "/", DT_NEXT_FILE), (std::vector<std::string>{"/f1", "/f2", "/f3"}));
    EXPECT_EQ(examine(tree, "", DT_NEXT_FILE), (std::vector<std::string>{"/f1", "/f2", "/f3"}));
    // The length decides, not the character: "x" is no separator, yet as a one-character path it
    // means the root too.
    for (const char *p : {"", "/", "x"}) EXPECT_EQ(dtFindFile(tree, p, "/f2", nullptr, 1), 1) << p;
    // No path: the root itself is the only directory of the examination.
    EXPECT_EQ(examine(tree, nullptr, DT_NEXT_DIR), std::vector<std::string>{""});
    // Only the root: the iteration gives it at depth 0 as the last sibling, then ends.
    auto all = listAll(tree);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, "");
    EXPECT_EQ(all[0].depth, 0);
    EXPECT_EQ(all[0].last, 1);
    EXPECT_FALSE(all[0].hasAttrib);
    // Going on after the end gives the end code again, and the output pointers may then be null.
    EXPECT_EQ(dtGetSubDir(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), RC_MORE_DATA_END);
}

TEST_F(DirTree, ParentsAreCreatedWithoutAttributes)
{
    Attrib a = mark(42);
    ASSERT_EQ(dtInsFile(tree, "/a/b/c", "/file", &a), 0);
    // One file insert made /a, /a/b and /a/b/c; with the root that is four nodes.
    EXPECT_EQ(dtCountSubDirs(tree), 4u);
    auto all = listAll(tree);
    ASSERT_EQ(all.size(), 4u);
    // A node is reported under its parent's path: /c comes with path /a/b, name /c and depth 3,
    // the number of components from the root down to it.
    const char *paths[] = {"", "", "/a", "/a/b"}, *names[] = {"", "/a", "/b", "/c"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(all[i].path, paths[i]);
        EXPECT_EQ(all[i].name, names[i]);
        EXPECT_EQ(all[i].depth, i);
        EXPECT_EQ(all[i].last, 1);
        EXPECT_FALSE(all[i].hasAttrib);
    }
    Attrib found{};
    EXPECT_EQ(dtFindFile(tree, "/a/b/c", "/file", &found, 1), 1);
    EXPECT_EQ(found.plat.inode, 42u);
    // The lookup is bound to the directory named: the file of /a/b/c is not found in its parent,
    // and a directory that does not exist answers 0 just like a missing file.
    EXPECT_EQ(dtFindFile(tree, "/a/b", "/file", &found, 1), 0);
    EXPECT_EQ(dtFindFile(tree, "/a/x", "/file", &found, 0), 0);
    // The same name again: one entry, holding the second record.
    Attrib b = mark(43);
    ASSERT_EQ(dtInsFile(tree, "/a/b/c", "/file", &b), 0);
    EXPECT_EQ(examine(tree, "/a/b/c", DT_NEXT_FILE), std::vector<std::string>{"/file"});
    EXPECT_EQ(dtFindFile(tree, "/a/b/c", "/file", &found, 1), 1);
    EXPECT_EQ(found.plat.inode, 43u);
}

// dtFindMissingDir goes down from the root and gives the first directory that is absent or has no
// attribute record. After the file insert /a, /a/b and /a/b/c exist merely as parents, so asking
// for /a/b/c gives /a. Once /a and /a/b have records, the same question gives /a/b/c.
TEST_F(DirTree, MissingDirectories)
{
    Attrib a = mark(1);
    ASSERT_EQ(dtInsFile(tree, "/a/b/c", "/file", &a), 0);
    char out[DT_PATH_SIZE];
    struct Case {
        const char *path;
        int rc;
        const char *out;
    } before[] = {{"/a/b/c", DT_RC_MISSING_DIR, "/a"}, {"/x", DT_RC_MISSING_DIR, "/x"}, {"", 0, ""}, {"/", 0, ""}},
      after[] = {{"/a/b/c", DT_RC_MISSING_DIR, "/a/b/c"},
                 {"/a/b", 0, ""},
                 {"/a//b/", 0, ""},
                 {"/a/b/c/d", DT_RC_MISSING_DIR, "/a/b/c"},
                 {"/a/bb", DT_RC_MISSING_DIR, "/a/bb"},
                 {"/a/a", DT_RC_MISSING_DIR, "/a/a"},
                 {"/0", DT_RC_MISSING_DIR, "/0"}};
    for (const auto &c : before) {
        // Filled beforehand so that the cases with result 0 prove that the call empties the buffer
        // and doesn't just leave it alone.
        strcpy(out, "junk");
        EXPECT_EQ(dtFindMissingDir(tree, c.path, out), c.rc) << c.path;
        EXPECT_STREQ(out, c.out) << c.path;
    }
    // These nodes exist already as bare parents, so giving them their first record counts as a
    // store and returns 0.
    ASSERT_EQ(dtInsDir(tree, "/a", &a, nullptr), 0);
    ASSERT_EQ(dtInsDir(tree, "/a/b", &a, nullptr), 0);
    // For /a/b/c/d the answer is /a/b/c, which exists without a record and is met before the
    // absent /d. The last three paths ask for names that sort after or before the existing
    // siblings: /bb after /b, /a before /b, and /0 before /a.
    for (const auto &c : after) {
        EXPECT_EQ(dtFindMissingDir(tree, c.path, out), c.rc) << c.path;
        EXPECT_STREQ(out, c.out) << c.path;
    }
    std::string tooLong = "/" + std::string(DT_PATH_SIZE, 'p');
    EXPECT_EQ(dtFindMissingDir(tree, tooLong.c_str(), out), DT_RC_PATH_TOO_LONG);
    // A refused path leaves an empty string as well, so the result of an earlier call cannot be
    // taken for an answer.
    EXPECT_STREQ(out, "");
}

TEST_F(DirTree, DirectoryRecordsAndServerDates)
{
    Attrib first = mark(1), second = mark(2);
    ServerAttrib mid = served(2000, 10, 1), later = served(2000, 11, 2), earlier = served(1999, 30, 3),
                 same = served(2000, 11, 4);
    // Lists the tree anew on each call, because an insert may have removed or replaced the server
    // record that an earlier pointer led to.
    auto stored = [&]() -> const ServerAttrib * {
        for (const auto &l : listAll(tree))
            if (l.name == "/d") return l.srv;
        return nullptr;
    };
    // A node without attributes takes what is given, a server record included.
    EXPECT_EQ(dtInsDir(tree, "/d", nullptr, &mid), 0);
    EXPECT_EQ(dtInsDir(tree, "/d", &first, nullptr), 0); // still without attributes: the server copy goes
    EXPECT_EQ(stored(), nullptr);
    EXPECT_EQ(dtInsDir(tree, "/d", &first, nullptr), 1); // had attributes, nothing to store
    EXPECT_EQ(dtInsDir(tree, "/d", &second, &mid), 0);   // first server copy of a node with attributes
    ASSERT_NE(stored(), nullptr);
    EXPECT_EQ(stored()->objId.lo, 1u);
    struct Step {
        const ServerAttrib *given;
        uint32_t kept;
    } steps[] = {{&later, 2}, {&earlier, 2}, {&same, 2}};
    // A server record is replaced only by one with a later date. The record of day 11 (id 2) takes
    // the place of day 10 (id 1); the one from 1999 and the second one of day 11 (id 4) leave it.
    // The code is 0 in the three cases, so it does not tell whether the record was exchanged.
    for (const auto &s : steps) {
        EXPECT_EQ(dtInsDir(tree, "/d", &second, s.given), 0);
        EXPECT_EQ(stored()->objId.lo, s.kept);
    }
    // The attributes of the first insert with attributes stay.
    for (const auto &l : listAll(tree))
        if (l.name == "/d") { EXPECT_EQ(l.inode, 1u); }
}

TEST_F(DirTree, DescendingInsertsComeOutAscending)
{
    Attrib a = mark(1);
    // Descending names make each new entry the head of its list, the case in which the parent's
    // link must change and not a sibling's.
    for (const char *d : {"/z", "/m", "/c", "/b", "/a"}) ASSERT_EQ(dtInsDir(tree, d, &a, nullptr), 0);
    for (const char *f : {"/z9", "/m5", "/a1"}) ASSERT_EQ(dtInsFile(tree, "/m", f, &a), 0);
    EXPECT_EQ(examine(tree, "", DT_NEXT_DIR), (std::vector<std::string>{"/a", "/b", "/c", "/m", "/z"}));
    EXPECT_EQ(examine(tree, "/m", DT_NEXT_FILE), (std::vector<std::string>{"/a1", "/m5", "/z9"}));
    std::vector<std::string> names;
    std::vector<int> lasts;
    for (const auto &l : listAll(tree)) names.push_back(l.name), lasts.push_back(l.last);
    EXPECT_EQ(names, (std::vector<std::string>{"", "/a", "/b", "/c", "/m", "/z"}));
    // The root has no sibling and /z is the last of five, so these two carry the mark; the four
    // before /z do not.
    EXPECT_EQ(lasts, (std::vector<int>{1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(examine(tree, "/nothing", DT_NEXT_DIR), std::vector<std::string>{"<absent>"});
    // After a start that failed there is nothing to read, and the attribute pointer may be null.
    EXPECT_EQ(dtGetNext(tree, DT_NEXT_FILE, nullptr), nullptr);
}

// A model of the tree: every directory path with its subdirectory names and its files.
struct Model {
    // The names keep their leading slash. std::set and std::map sort them by bytes, which is the
    // order the tree must show while case counts.
    struct Dir {
        std::set<std::string> subs;
        std::map<std::string, uint64_t> files;
        uint64_t inode = 0;
        bool hasAttrib = false;
    };
    std::map<std::string, Dir> dirs{{"", {}}};

    // Adds a directory and its parents as the tree would. The search for the next slash starts one
    // past the current one, so /a/bb splits into /a and /bb: /a is noted under the root, /bb under
    // /a. The bare dirs[at] creates an entry even for a parent with nothing recorded but its
    // subdirectory.
    Dir &ensure(const std::string &path)
    {
        std::string at;
        for (size_t i = 0; i < path.size();) {
            size_t j = path.find('/', i + 1);
            if (j == std::string::npos) j = path.size();
            std::string comp = path.substr(i, j - i);
            dirs[at].subs.insert(comp);
            at += comp;
            dirs[at];
            i = j;
        }
        return dirs[path];
    }
    // Writes a directory before its subdirectories, as dtGetSubDir does, and marks the last name
    // of each set. The server record is given as null, since this test inserts none and does not
    // compare it.
    void preorder(const std::string &path, const std::string &parent, const std::string &name, int depth, int last,
                  std::vector<Listed> &out) const
    {
        const Dir &d = dirs.at(path);
        out.push_back({parent, name, depth, last, d.hasAttrib, d.hasAttrib ? d.inode : 0, nullptr});
        for (auto it = d.subs.begin(); it != d.subs.end(); ++it)
            preorder(path + *it, path, *it, depth + 1, std::next(it) == d.subs.end(), out);
    }
};

TEST_F(DirTree, RandomInsertsMatchModel)
{
    // A fixed seed, and plain remainders instead of library distributions, give the same sequence
    // on each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    // Names that are prefixes of one another (/a, /aa, /ab) or differ in case (/b, /B) are the
    // ones an inexact comparison would mix up. With ten components, short paths come up again
    // often enough to hit existing nodes.
    const std::vector<std::string> comps = {"/a", "/b", "/c", "/aa", "/ab", "/b0", "/B", "/z", "/m", "/mm"};
    auto randomPath = [&](int maxDepth) {
        std::string p;
        int depth = 1 + static_cast<int>(rng() % maxDepth);
        for (int i = 0; i < depth; ++i) p += comps[rng() % comps.size()];
        return p;
    };
    Model model;
    uint64_t counter = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string path = randomPath(4);
        // Runs of inserts into one directory in between, as the server's answers come.
        int run = rng() % 4 == 0 ? 1 + static_cast<int>(rng() % 6) : 1;
        for (int r = 0; r < run; ++r) {
            Attrib a = mark(++counter);
            if (rng() % 3 == 0) {
                auto &d = model.ensure(path);
                int rc = dtInsDir(tree, path.c_str(), &a, nullptr);
                // The model's flag is read before it is updated: a directory that is new or was
                // made as a parent gives 0, and one that already had a record gives 1 and keeps
                // its first inode number, which is why the next line skips it.
                ASSERT_EQ(rc, d.hasAttrib ? 1 : 0) << path;
                if (!d.hasAttrib) d.hasAttrib = true, d.inode = counter;
            } else {
                std::string name = comps[rng() % comps.size()] + std::to_string(rng() % 5);
                // The assignment overwrites, as the tree does for files: a name inserted again
                // holds the latest record, unlike a directory, which keeps its first.
                model.ensure(path).files[name] = counter;
                ASSERT_EQ(dtInsFile(tree, path.c_str(), name.c_str(), &a), 0) << path << name;
            }
        }
        if (i % 7 == 0) {
            // File lookups between inserts, hits and misses, in this and other directories.
            std::string other = randomPath(4);
            std::string name = comps[rng() % comps.size()] + std::to_string(rng() % 5);
            // Uses find and not ensure, because a lookup that misses must not add a directory to
            // the model. The last argument of dtFindFile is chosen at random below, since the
            // answer must not depend on it.
            auto it = model.dirs.find(other);
            bool expected = it != model.dirs.end() && it->second.files.count(name);
            Attrib found{};
            ASSERT_EQ(dtFindFile(tree, other.c_str(), name.c_str(), &found, static_cast<int>(rng() % 2)),
                      expected ? 1 : 0)
                << other << name;
            if (expected) { EXPECT_EQ(found.plat.inode, it->second.files[name]); }
        }
    }
    std::vector<Listed> want;
    model.preorder("", "", "", 0, 1, want);
    auto got = listAll(tree);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(dtCountSubDirs(tree), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].path, want[i].path) << i;
        EXPECT_EQ(got[i].name, want[i].name) << i;
        EXPECT_EQ(got[i].depth, want[i].depth) << i;
        EXPECT_EQ(got[i].last, want[i].last) << i;
        EXPECT_EQ(got[i].hasAttrib, want[i].hasAttrib) << i;
        EXPECT_EQ(got[i].inode, want[i].inode) << i;
    }
    // Every file in order, and each found in ascending order of names (the lookup goes on from the last).
    for (const auto &[path, dir] : model.dirs) {
        std::vector<std::string> names;
        for (const auto &f : dir.files) names.push_back(f.first);
        ASSERT_EQ(examine(tree, path.c_str(), DT_NEXT_FILE), names) << path;
        std::vector<std::string> subs(dir.subs.begin(), dir.subs.end());
        ASSERT_EQ(examine(tree, path.c_str(), DT_NEXT_DIR), subs) << path;
        // Drops the lookup position left from the directory before, so the names below are looked
        // up from a fresh start.
        dtInitFindFile(tree);
        for (const auto &[name, inode] : dir.files) {
            Attrib found{};
            ASSERT_EQ(dtFindFile(tree, path.c_str(), name.c_str(), &found, 1), 1) << path << name;
            EXPECT_EQ(found.plat.inode, inode);
        }
    }
}

TEST_F(DirTree, CaseRule)
{
    // dtSetCompare returns the mode that was in force until the call, so this line also shows that
    // the default is case-sensitive.
    EXPECT_EQ(dtSetCompare(nullptr, DT_CASE_INSENSITIVE), DT_CASE_SENSITIVE);
    Attrib a = mark(1), b = mark(2);
    ASSERT_EQ(dtInsDir(tree, "/Dir", &a, nullptr), 0);
    EXPECT_EQ(dtInsDir(tree, "/dir", &b, nullptr), 1);
    ASSERT_EQ(dtInsFile(tree, "/DIR", "/File", &a), 0);
    // With case ignored, /dir and /DIR are the node made as /Dir, and /file is the entry made as
    // /File. The entry keeps the spelling of its first insert but takes the new record: the
    // examination shows /File, while the lookup finds inode number 2.
    ASSERT_EQ(dtInsFile(tree, "/dir", "/file", &b), 0);
    EXPECT_EQ(dtCountSubDirs(tree), 2u);
    EXPECT_EQ(examine(tree, "/dIr", DT_NEXT_FILE), std::vector<std::string>{"/File"});
    Attrib found{};
    EXPECT_EQ(dtFindFile(tree, "/DIR", "/FILE", &found, 0), 1);
    EXPECT_EQ(found.plat.inode, 2u);
    // An unknown mode changes nothing.
    EXPECT_EQ(dtSetCompare(nullptr, 3), DT_CASE_INSENSITIVE);
    EXPECT_EQ(dtSetCompare(nullptr, DT_CASE_SENSITIVE), DT_CASE_INSENSITIVE);
    // With case counting again, /dir no longer matches /Dir and becomes a second node. It sorts
    // after /Dir, because capital letters have the lower byte values.
    ASSERT_EQ(dtInsDir(tree, "/dir", &b, nullptr), 0);
    EXPECT_EQ(examine(tree, "", DT_NEXT_DIR), (std::vector<std::string>{"/Dir", "/dir"}));
}

// The tree remembers the directory it resolved last, that directory's path and the current file in
// it, and both inserts and lookups use this state. The test changes directories between the calls
// and checks that no file ends up in, or is looked for in, the directory of the call before.
TEST_F(DirTree, LookupStateFollowsThePathResolved)
{
    Attrib a = mark(1);
    ASSERT_EQ(dtInsFile(tree, "/a/b", "/x", &a), 0);
    ASSERT_EQ(dtInsFile(tree, "/a", "/y", &a), 0);
    const char *path = nullptr;
    // A file lookup of the parent, answered from the cache, then an insert into the child: the child gets it.
    ASSERT_EQ(dtInsFile(tree, "/a/b", "/z", &a), 0);
    EXPECT_EQ(dtFindFile(tree, "/a", "/y", nullptr, 1), 1);
    dtDirPath(tree, &path);
    EXPECT_STREQ(path, "/a");
    // Had the insert trusted the remembered /a without comparing the path, /w would now be listed
    // beside /y.
    ASSERT_EQ(dtInsFile(tree, "/a/b", "/w", &a), 0);
    dtDirPath(tree, &path);
    EXPECT_STREQ(path, "/a/b");
    EXPECT_EQ(examine(tree, "/a/b", DT_NEXT_FILE), (std::vector<std::string>{"/w", "/x", "/z"}));
    EXPECT_EQ(examine(tree, "/a", DT_NEXT_FILE), std::vector<std::string>{"/y"});
    // A lookup in another directory does not go on from the current file of the one before.
    ASSERT_EQ(dtInsFile(tree, "/c", "/zz", &a), 0);
    dtInitFindFile(tree);
    EXPECT_EQ(dtFindFile(tree, "/a/b", "/x", nullptr, 1), 1);
    EXPECT_EQ(dtFindFile(tree, "/c", "/zz", nullptr, 1), 1);
    EXPECT_EQ(dtFindFile(tree, "/a/b", "/z", nullptr, 0), 1);
    EXPECT_EQ(dtFindFile(tree, "/a/b", "/w", nullptr, 0), 1); // below the current file: from the head
    // Empty components name no directory; the root has no cached path.
    ASSERT_EQ(dtInsFile(tree, "/a//b/", "/v", &a), 0);
    EXPECT_EQ(dtFindFile(tree, "/a/b", "/v", nullptr, 0), 1);
    // Root, /a, /a/b and /c: the doubled and the trailing slash in /a//b/ made no further node.
    EXPECT_EQ(dtCountSubDirs(tree), 4u);
    EXPECT_EQ(dtFindFile(tree, "/", "/none", nullptr, 1), 0);
    dtDirPath(tree, &path);
    // A lookup in the root empties the remembered path even when the file is not found, so /a/b is
    // not reported for it.
    EXPECT_STREQ(path, "");
}

TEST_F(DirTree, WalkReportsContentsBeforeTheirDirectory)
{
    Attrib a = mark(1);
    ASSERT_EQ(dtInsDir(tree, "/top", &a, nullptr), 0);
    ASSERT_EQ(dtInsFile(tree, "/top", "/f1", &a), 0);
    ASSERT_EQ(dtInsDir(tree, "/top/sub", &a, nullptr), 0);
    ASSERT_EQ(dtInsFile(tree, "/top/sub", "/f2", &a), 0);
    ASSERT_EQ(dtInsFile(tree, "/top/bare/deep", "/f3", &a), 0); // /top/bare and /top/bare/deep: no attributes
    ASSERT_EQ(dtInsDir(tree, "/other", &a, nullptr), 0);
    struct Seen {
        std::vector<std::string> objects;
        size_t stopAt = 0;
    };
    // Joins the two name parts with a bar, so a name divided at the wrong place fails although the
    // full path would be equal. The size is compared after the entry was added and is at least 1,
    // so a stopAt of 0 never stops the walk.
    auto collect = [](void *data, fileSpec_t *spec, Attrib *attr) -> int {
        auto *seen = static_cast<Seen *>(data);
        EXPECT_NE(attr, nullptr);
        EXPECT_STREQ(spec->fs, "/home");
        seen->objects.push_back(std::string(spec->hl) + "|" + spec->ll);
        return seen->objects.size() == seen->stopAt ? 77 : 0;
    };
    struct Case {
        const char *hl, *ll;
        size_t stopAt;
        int rc;
        std::vector<std::string> objects;
    } cases[] = {
        // Directories without attributes (/top/bare, /top/bare/deep) are never reported.
        {"", "/top", 0, 0, {"/top|/f1", "/top/bare/deep|/f3", "/top/sub|/f2", "/top|/sub"}},
        {"", "", 0, 0, {"|/other", "/top|/f1", "/top/bare/deep|/f3", "/top/sub|/f2", "/top|/sub", "|/top"}},
        {"/top", "/sub", 0, 0, {"/top/sub|/f2"}},
        {"", "/top", 2, 77, {"/top|/f1", "/top/bare/deep|/f3"}},
        {"", "/absent", 0, 0, {}},
    };
    // The operand's own directory is not reported, just what lies below it: /top gives its file,
    // the contents of its subdirectories and then /sub, but not /top. A nonzero answer of the
    // callback ends the walk and becomes its result, here 77 after the second object. An operand
    // that is absent is no error and reports nothing.
    for (const auto &c : cases) {
        fileSpec_t *spec = fmNewFileSpec("/home", c.hl, c.ll);
        Seen seen;
        seen.stopAt = c.stopAt;
        EXPECT_EQ(dtWalk(tree, spec, collect, &seen), c.rc) << c.hl << c.ll;
        EXPECT_EQ(seen.objects, c.objects) << c.hl << c.ll;
        // The caller's specification is not touched.
        EXPECT_STREQ(spec->hl, c.hl);
        EXPECT_STREQ(spec->ll, c.ll);
        fmDeleteFileSpec(spec);
    }
}

TEST_F(DirTree, WalkOverManyObjects)
{
    // More callbacks than one duplicate serves: every object still arrives with its own path and name.
    Attrib a = mark(1);
    for (int d = 0; d < 3; ++d)
        for (int f = 0; f < 2000; ++f) {
            // Counting from 100000 keeps the numbers at six digits, so the last of the 2000 names
            // in /d2 is /f101999.
            std::string dir = "/d" + std::to_string(d), name = "/f" + std::to_string(100000 + f);
            ASSERT_EQ(dtInsFile(tree, dir.c_str(), name.c_str(), &a), 0);
        }
    fileSpec_t *spec = fmNewFileSpec("/home", "", "");
    std::set<std::string> seen;
    auto collect = [](void *data, fileSpec_t *s, Attrib *) -> int {
        static_cast<std::set<std::string> *>(data)->insert(std::string(s->hl) + s->ll);
        return 0;
    };
    EXPECT_EQ(dtWalk(tree, spec, collect, &seen), 0);
    // The set merges equal paths, so 3 times 2000 distinct entries show that no object arrived
    // under the name of another.
    EXPECT_EQ(seen.size(), 6000u);
    EXPECT_TRUE(seen.count("/d2/f101999"));
    fmDeleteFileSpec(spec);
}

// Every field of two records, compared one by one (the record has padding).
void expectSameRecord(const Attrib &got, const Attrib &want, const std::string &what)
{
    const attribPlat_t &g = got.plat, &w = want.plat;
    EXPECT_EQ(got.mcP, want.mcP) << what;
    EXPECT_EQ(got.size.hi, want.size.hi) << what;
    EXPECT_EQ(got.size.lo, want.size.lo) << what;
    EXPECT_EQ(got.mcId, want.mcId) << what;
    EXPECT_EQ(got.cgId, want.cgId) << what;
    EXPECT_EQ(got.kind, want.kind) << what;
    EXPECT_EQ(got.version, want.version) << what;
    EXPECT_EQ(got.nameSpace, want.nameSpace) << what;
    EXPECT_EQ(got.format, want.format) << what;
    EXPECT_EQ(got.flags, want.flags) << what;
    EXPECT_EQ(got.flags2, want.flags2) << what;
    EXPECT_EQ(0, memcmp(&got.serverDate, &want.serverDate, sizeof(nfDate))) << what;
    EXPECT_EQ(g.blockVersion, w.blockVersion) << what;
    EXPECT_EQ(g.inode, w.inode) << what;
    EXPECT_EQ(g.mode, w.mode) << what;
    EXPECT_EQ(g.uid, w.uid) << what;
    EXPECT_EQ(g.gid, w.gid) << what;
    EXPECT_EQ(g.mtime, w.mtime) << what;
    EXPECT_EQ(g.ctime, w.ctime) << what;
    EXPECT_EQ(g.aclSize, w.aclSize) << what;
    EXPECT_EQ(g.aclWord, w.aclWord) << what;
    EXPECT_EQ(g.atime, w.atime) << what;
    EXPECT_EQ(g.allocSize.hi, w.allocSize.hi) << what;
    EXPECT_EQ(g.allocSize.lo, w.allocSize.lo) << what;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g.carried[i].hi, w.carried[i].hi) << what << " carried " << i;
        EXPECT_EQ(g.carried[i].lo, w.carried[i].lo) << what << " carried " << i;
    }
    EXPECT_EQ(g.carriedWord, w.carriedWord) << what;
    EXPECT_EQ(g.aclChecksum, w.aclChecksum) << what;
    EXPECT_EQ(g.devMajor, w.devMajor) << what;
    EXPECT_EQ(g.devMinor, w.devMinor) << what;
}

// A record as the server sends one, every field set.
Attrib fullRecord()
{
    // Used for its address alone, as a class pointer that is not null. Being static it gives the
    // same address on each call, so records from separate calls compare equal.
    static int classRecord;
    Attrib a{};
    a.mcP = reinterpret_cast<pmMgmtClass *>(&classRecord);
    a.size = {0, 4711};
    a.mcId = 3;
    a.cgId = 4;
    a.kind = ATTR_CLASS_ORDINARY | ATTR_TYPE_FILE | ATTR_BITS_KNOWN;
    a.version = ATTRIB_VERSION;
    a.nameSpace = 7;
    a.format = 1;
    a.flags = 0x20;
    a.flags2 = 0x01;
    a.serverDate = {{0x07, 0xEA}, 12, 28, 17, 45, 3};
    attribPlat_t &p = a.plat;
    p.blockVersion = ATTRIB_BLOCK_VERSION;
    p.inode = 123456789;
    p.mode = 0100644;
    p.uid = 1000;
    p.gid = 100;
    p.mtime = 1700000000;
    p.ctime = 1700000100;
    p.aclSize = 0;
    p.aclWord = 5;
    p.atime = 1700000200;
    p.allocSize = {0, 8};
    p.carried[0] = {1, 2};
    p.carried[1] = {3, 4};
    p.carried[2] = {5, 6};
    p.carriedWord = 7;
    p.aclChecksum = 8;
    p.devMajor = 9;
    p.devMinor = 10;
    return a;
}

TEST_F(DirTree, RecordsComeBackExactly)
{
    // Each case changes the first record; the ones that keep its shared fields are stored as differences
    // from it, so the extremes test the differences, the others the shapes.
    using Change = std::function<void(Attrib &)>;
    const std::vector<std::pair<const char *, Change>> cases = {
        {"same", [](Attrib &) {}},
        {"largest numbers",
         [](Attrib &a) {
             // Against a first record with size 4711 these are the largest steps upward. The
             // change time goes the other way: from 1700000100 down to INT32_MIN is -3847483748,
             // which does not fit into 32 signed bits, so a difference kept in that width would
             // come back wrong.
             a.size = {0xFFFFFFFF, 0xFFFFFFFF};
             a.plat.inode = UINT64_MAX;
             a.plat.mtime = INT32_MAX;
             a.plat.ctime = INT32_MIN;
             a.plat.atime = -1;
             a.plat.allocSize = {0xFFFFFFFF, 0xFFFFFFFF};
             a.serverDate = {{0xFF, 0xFF}, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
         }},
        {"smallest numbers",
         [](Attrib &a) {
             // The opposite direction: size, inode number and modification time fall below those
             // of the first record, so the differences are negative, while the change time rises
             // to its largest value.
             a.size = {0, 0};
             a.plat.inode = 0;
             a.plat.mtime = INT32_MIN;
             a.plat.ctime = INT32_MAX;
             a.plat.atime = 0;
             a.plat.allocSize = {0, 0};
             a.serverDate = {};
         }},
        {"other owner", [](Attrib &a) { a.plat.uid = 0; }},
        {"other mode and class", [](Attrib &a) { a.plat.mode = 0100600, a.mcId = 9, a.mcP = nullptr; }},
        {"symbolic link", [](Attrib &a) { a.kind = ATTR_CLASS_SYMLINK | ATTR_TYPE_FILE, a.flags = 0xE0; }},
        {"device", [](Attrib &a) { a.plat.devMajor = 0xFFFFFFFF, a.plat.devMinor = 0; }},
        {"carried words",
         [](Attrib &a) {
             a.plat.carried[2] = {0xFFFFFFFF, 0};
             a.plat.carriedWord = 0;
         }},
        {"acl", [](Attrib &a) { a.plat.aclSize = 200, a.plat.aclChecksum = 0xDEADBEEF; }},
        {"foreign", [](Attrib &a) { a.flags = ATTR_FLAG_FOREIGN, a.format = 2, a.nameSpace = 1, a.version = 11; }},
        {"old block", [](Attrib &a) { a.plat.blockVersion = 1, a.flags2 = 0, a.cgId = 0, a.plat.aclWord = 0; }},
    };
    std::vector<Attrib> want;
    const Attrib first = fullRecord();
    for (const auto &[what, change] : cases) {
        // Starts from the first record again and not from the case before, so a case differs by
        // its own change alone.
        Attrib a = first;
        change(a);
        want.push_back(a);
        std::string name = "/" + std::string(what);
        ASSERT_EQ(dtInsFile(tree, "/d", name.c_str(), &a), 0) << what;
    }
    // Read back through each way out of the tree: the lookup, the examination and the walk.
    for (size_t i = 0; i < cases.size(); ++i) {
        Attrib got{};
        std::string name = "/" + std::string(cases[i].first);
        ASSERT_EQ(dtFindFile(tree, "/d", name.c_str(), &got, 0), 1) << name;
        expectSameRecord(got, want[i], name + " (lookup)");
    }
    std::map<std::string, Attrib> byName;
    // The examination gives the files in name order and not in the order of the cases, so the
    // expected records are also needed by name.
    for (size_t i = 0; i < cases.size(); ++i) byName["/" + std::string(cases[i].first)] = want[i];
    ASSERT_EQ(dtStrtExam(tree, "/d"), 1);
    Attrib got{};
    size_t seen = 0;
    while (const char *n = dtGetNext(tree, DT_NEXT_FILE, &got)) {
        ASSERT_TRUE(byName.count(n)) << n;
        expectSameRecord(got, byName[n], std::string(n) + " (examination)");
        ++seen;
    }
    // The loop checks just what it is given; the count is what catches a list that ends too early.
    EXPECT_EQ(seen, cases.size());
    fileSpec_t *spec = fmNewFileSpec("/home", "", "/d");
    auto check = [](void *data, fileSpec_t *s, Attrib *attr) -> int {
        auto &records = *static_cast<std::map<std::string, Attrib> *>(data);
        expectSameRecord(*attr, records.at(s->ll), std::string(s->ll) + " (walk)");
        return 0;
    };
    EXPECT_EQ(dtWalk(tree, spec, check, &byName), 0);
    fmDeleteFileSpec(spec);

    // The same records as directories' records, through the examination, the iteration and the walk.
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string path = "/dirs/" + std::string(cases[i].first);
        // The parent /dirs gets no record of its own, so it cannot be mistaken for one of the
        // cases.
        ASSERT_EQ(dtInsDir(tree, path.c_str(), &want[i], nullptr), 0) << path;
    }
    ASSERT_EQ(dtStrtExam(tree, "/dirs"), 1);
    seen = 0;
    while (const char *n = dtGetNext(tree, DT_NEXT_DIR, &got)) {
        expectSameRecord(got, byName.at(n), std::string(n) + " (directory examination)");
        ++seen;
    }
    EXPECT_EQ(seen, cases.size());
    char path[DT_WALK_PATH_SIZE];
    const char *name;
    Attrib *attr;
    seen = 0;
    for (int rc = dtGetSubDir(tree, path, &name, &attr, nullptr, nullptr, nullptr); rc == 0;
         rc = dtGetSubDir(nullptr, path, &name, &attr, nullptr, nullptr, nullptr)) {
        // The iteration covers the whole tree, so the root and the nodes directly under it come by
        // as well. Their names are not in byName, and at() would throw for them.
        if (strcmp(path, "/dirs") != 0) continue;
        ASSERT_NE(attr, nullptr) << name;
        expectSameRecord(*attr, byName.at(name), std::string(name) + " (iteration)");
        ++seen;
    }
    EXPECT_EQ(seen, cases.size());
    spec = fmNewFileSpec("/home", "", "/dirs");
    // The same callback serves here, because a directory is reported like a file, with its parent
    // in hl and its name in ll. /dirs itself is not reported, so at() finds each name it is asked
    // for.
    EXPECT_EQ(dtWalk(tree, spec, check, &byName), 0);
    fmDeleteFileSpec(spec);
}

TEST_F(DirTree, RecordsOfManyShapesAndReplacedRecords)
{
    // Far more distinct owners than the tree keeps shapes for: the records beyond are kept whole, and every
    // record still comes back as inserted.
    const uint32_t owners = 70000;
    Attrib a = fullRecord();
    for (uint32_t i = 0; i < owners; ++i) {
        a.plat.uid = i;
        a.plat.inode = 1000 + i;
        // From /f100000 to /f169999 the names have equal length, so name order is number order and
        // the loop below can take the i-th entry for owner i.
        std::string name = "/f" + std::to_string(100000 + i);
        ASSERT_EQ(dtInsFile(tree, "/many", name.c_str(), &a), 0) << i;
    }
    ASSERT_EQ(dtStrtExam(tree, "/many"), 1);
    Attrib got{};
    uint32_t i = 0;
    for (const char *n; (n = dtGetNext(tree, DT_NEXT_FILE, &got)); ++i) {
        a.plat.uid = i;
        a.plat.inode = 1000 + i;
        // Compares the two changing fields directly and makes the full comparison at the first
        // mismatch, so that an error prints one record's fields and not those of up to 70000.
        // Leaving the loop there keeps i below owners, so the check after it fails too.
        if (got.plat.uid != i || got.plat.inode != 1000 + i) {
            expectSameRecord(got, a, n);
            break;
        }
    }
    EXPECT_EQ(i, owners);

    // A name inserted again takes the new record, whatever its packed length, in its place in the list; the
    // lookup cursor standing on it goes on from there.
    Attrib small = fullRecord(), large = fullRecord();
    large.plat.inode = UINT64_MAX;
    large.size = {0xFFFFFFFF, 0xFFFFFFFF};
    for (const char *n : {"/a", "/b", "/c"}) ASSERT_EQ(dtInsFile(tree, "/r", n, &small), 0);
    // Puts the cursor on /b. The inserts that follow replace the entry under the cursor, then the
    // one after it, then the one before it, and last append a new name.
    ASSERT_EQ(dtFindFile(tree, "/r", "/b", nullptr, 1), 1);
    ASSERT_EQ(dtInsFile(tree, "/r", "/b", &large), 0);
    ASSERT_EQ(dtInsFile(tree, "/r", "/c", &large), 0);
    ASSERT_EQ(dtInsFile(tree, "/r", "/a", &large), 0);
    ASSERT_EQ(dtInsFile(tree, "/r", "/d", &small), 0);
    EXPECT_EQ(dtFindFile(tree, "/r", "/c", &got, 1), 1);
    expectSameRecord(got, large, "/c");
    EXPECT_EQ(examine(tree, "/r", DT_NEXT_FILE), (std::vector<std::string>{"/a", "/b", "/c", "/d"}));
    for (const char *n : {"/a", "/b", "/c"}) {
        ASSERT_EQ(dtFindFile(tree, "/r", n, &got, 0), 1) << n;
        expectSameRecord(got, large, n);
    }
}

TEST_F(DirTree, AlternateNameMode)
{
    Attrib a = mark(1);
    ASSERT_EQ(dtInsFile(tree, "/a/b", "/f", &a), 0);
    EXPECT_EQ(dtSetUseAltName(tree, 1), 0);
    // No node has an alternate name here: lookups find nothing, inserts reuse the nodes of the same name.
    EXPECT_EQ(dtFindFile(tree, "/a/b", "/f", nullptr, 1), 0);
    ASSERT_EQ(dtInsFile(tree, "/a/b", "/g", &a), 0);
    EXPECT_EQ(dtCountSubDirs(tree), 3u);
    const char *path = nullptr;
    // The remembered path is still built from the ordinary names in this mode.
    dtDirPath(tree, &path);
    EXPECT_STREQ(path, "/a/b");
    // Back in the ordinary mode both files show up in one directory, so the insert made in between
    // did not create a second /a/b.
    dtSetUseAltName(tree, 0);
    EXPECT_EQ(examine(tree, "/a/b", DT_NEXT_FILE), (std::vector<std::string>{"/f", "/g"}));
}

TEST_F(DirTree, RefusedPathsAndFailedAllocations)
{
    Attrib a = mark(1);
    // One slash and DT_PATH_SIZE - 3 letters make the longest path accepted here; the single byte
    // added on the next line is enough for a refusal.
    std::string fits = "/" + std::string(DT_PATH_SIZE - 3, 'p'); // 1022 bytes
    std::string tooLong = fits + "q";
    EXPECT_EQ(dtInsFile(tree, fits.c_str(), "/f", &a), 0);
    EXPECT_EQ(dtInsFile(tree, tooLong.c_str(), "/f", &a), DT_RC_PATH_TOO_LONG);
    EXPECT_EQ(dtInsDir(tree, tooLong.c_str(), &a, nullptr), DT_RC_PATH_TOO_LONG);
    // A lookup has no code for a path that is too long: it answers 0, as for a file that is not
    // there.
    EXPECT_EQ(dtFindFile(tree, tooLong.c_str(), "/f", nullptr, 1), 0);
    EXPECT_EQ(dtFindFile(tree, fits.c_str(), "/f", nullptr, 1), 1);
    EXPECT_EQ(dtInsFile(tree, "/a", nullptr, &a), RC_INVALID_ARG);
    EXPECT_EQ(dtInsFile(tree, "/a", "/f", nullptr), RC_INVALID_ARG);

    // An allocation pool that gives nothing: no entry and no server copy, and nothing half-linked.
    int32_t own = dtChgMemPool(tree, MEMPOOL_INVALID);
    ServerAttrib s = served(2001, 1, 9);
    EXPECT_EQ(dtInsFile(tree, "/d", "/f", &a), DT_RC_NO_ENTRY);
    EXPECT_EQ(dtInsDir(tree, "/e", &a, &s), DT_RC_NO_ENTRY);
    EXPECT_EQ(dtChgMemPool(tree, own), MEMPOOL_INVALID);
    // The list is empty and not "<absent>": the directory /d was created although the entry for
    // its file could not be.
    EXPECT_EQ(examine(tree, "/d", DT_NEXT_FILE), std::vector<std::string>{});
    // With the pool back, the same insert succeeds, so the failed attempt left nothing in its way.
    EXPECT_EQ(dtInsDir(tree, "/e", &a, &s), 0);

    // A pool swapped in for a while: what it holds goes with it, the tree keeps the rest.
    int32_t files = mpCreate(4);
    dtChgMemPool(tree, files);
    ASSERT_EQ(dtInsFile(tree, "/swap", "/f", &a), 0);
    EXPECT_EQ(dtFindFile(tree, "/swap", "/f", nullptr, 1), 1);
    // The tree's own pool must be back before the other one is destroyed, or the next entry would
    // be taken from freed memory. The file in /swap is lost with that pool, so the test does not
    // look into /swap again.
    EXPECT_EQ(dtChgMemPool(tree, own), files);
    mpDestroy(files);
    // Entries after the swap come from the tree's own pool again, not from what is left of the destroyed one.
    for (int i = 0; i < 300; ++i) {
        std::string name = "/g" + std::to_string(1000 + i);
        ASSERT_EQ(dtInsFile(tree, "/after", name.c_str(), &a), 0);
    }
    EXPECT_EQ(examine(tree, "/after", DT_NEXT_FILE).size(), 300u);
}

TEST_F(DirTree, DestroyEndsTheIteration)
{
    char path[DT_WALK_PATH_SIZE];
    const char *name;
    Attrib a = mark(1);
    // A tree may be created without a file space name; the field is then null and not an empty
    // string.
    dirTree_t *other = dtCreate(8, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->fsName, nullptr);
    ASSERT_EQ(dtInsDir(other, "/x", &a, nullptr), 0);
    ASSERT_EQ(dtGetSubDir(other, path, &name, nullptr, nullptr, nullptr, nullptr), 0);
    // The iteration has given the root and still has /x to come. Destroying the tree must also
    // drop the position kept between the calls, because the next call names no tree and would
    // otherwise follow a pointer into freed memory.
    dtDestroy(other);
    EXPECT_EQ(dtGetSubDir(nullptr, path, &name, nullptr, nullptr, nullptr, nullptr), RC_MORE_DATA_END);
}

TEST_F(DirTree, ListingAndTracedMistakes)
{
    tracecapture::TraceCapture capture;
    ASSERT_TRUE(capture.begin("GENERAL"));
    Attrib a = mark(1);
    ASSERT_EQ(dtInsFile(tree, "/usr/lib", "/libc.so", &a), 0);
    ASSERT_EQ(dtInsDir(tree, "/usr/bin", &a, nullptr), 0);
    ASSERT_EQ(dtInsDir(tree, "/etc", &a, nullptr), 0);
    dtPrintDirTree(tree);
    // Kind 3 is neither files nor directories: the call returns null, as at the end of a list, and
    // the message checked below is what tells the two apart.
    EXPECT_EQ(dtGetNext(tree, 3, nullptr), nullptr);
    dtSetCompare(nullptr, 0);
    std::string trace = capture.end();
    // Three blanks per level below the root, whose name is empty.
    EXPECT_NE(trace.find("): \n"), std::string::npos) << trace;
    // Each search starts at the previous hit, so the lines must also come in this order, siblings
    // by name. After the colon there is one blank and then three per level: four before /etc and
    // /usr, seven before /bin and /lib.
    size_t at = 0;
    for (const char *line : {"):    /etc\n", "):    /usr\n", "):       /bin\n", "):       /lib\n"}) {
        at = trace.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << trace;
    }
    std::string log = capture.errorLog();
    EXPECT_NE(log.find("kind 3 is not known"), std::string::npos) << log;
    EXPECT_NE(log.find("mode 0 is not known"), std::string::npos) << log;
}

} // namespace
