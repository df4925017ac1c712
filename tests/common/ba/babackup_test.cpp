// The engine's entry points end to end against the loopback test server: the whole-file-space incremental in
// both inventory modes (a second run sends only the changes), an operand of one directory with its base
// directory and, once the directory is gone locally, its expiry without a walk; the incremental by date; the
// selective backup and the archive of a pattern, and the archive description with wildcards refused.
#include "tests/common/ba/walkfixture.h"
#include "common/ba/babackup.h"

namespace {

using walkfixture::Items;

class Driver : public walkfixture::Walk {
protected:
    BackupSpec operand(const char *hl, const char *ll, vrBackType_t type, bool whole)
    {
        committed.clear();
        BackupSpec s{};
        baInitDefaultSpec(&s, name(hl, ll), type);
        s.subdir = 1;
        s.wildName = s.allInDir = 1;
        s.wholeFs = whole ? 1 : 0;
        s.fsRootDir = *hl ? 0 : 1;
        return s;
    }
};

class DriverModes : public Driver, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(DriverModes, WholeFileSpaceTwice)
{
    file("/f1", "one");
    file("/a/f2", "two");
    file("/a/b/f3", "three");
    file("/x.tmp", "excluded");
    BackupSpec s = operand("", "/*", BACK_INCREMENTAL, true);
    s.invMode = GetParam();
    ASSERT_EQ(baIncremental(obj, &s), 0) << messages.errorLog();
    EXPECT_EQ(objects(committed), (Items{"1 /f1", "1 /a/f2", "1 /a/b/f3"}));
    EXPECT_TRUE(committed.count("2 /a") && committed.count("2 /a/b"));
    EXPECT_EQ(s.fileSpec, specs.back());
    EXPECT_EQ(obj->dirTree, nullptr);

    bafixture::nextSecond();
    file("/a/b/f3", "three, changed");
    std::filesystem::remove(root + "/f1");
    BackupSpec again = operand("", "/*", BACK_INCREMENTAL, true);
    again.invMode = GetParam();
    ASSERT_EQ(baIncremental(obj, &again), 0) << messages.errorLog();
    EXPECT_EQ(objects(committed), (Items{"1 /a/b/f3", "5 /f1"}));
    EXPECT_TRUE(storedDiffers({"/a/f2", "/a/b/f3"}).empty());
    EXPECT_EQ(messages.errorLog(), "") << "clean runs log nothing";
}

INSTANTIATE_TEST_SUITE_P(Modes, DriverModes, ::testing::Values(BA_INV_WHOLE, BA_INV_PER_DIR),
                         [](const auto &info) { return info.param == BA_INV_WHOLE ? "Whole" : "PerDirectory"; });

TEST_F(Driver, DirectoryOperandWithItsBase)
{
    file("/top/a/f", "f");
    file("/top/a/g", "g");
    file("/top/other", "not named");
    BackupSpec s = operand("/top/a", "/*", BACK_INCREMENTAL, false);
    ASSERT_EQ(baIncremental(obj, &s), 0) << messages.errorLog();
    // The base directory, its parent through the sparse tree, then the directory's objects.
    EXPECT_EQ(committed, (Items{"2 /top", "2 /top/a", "1 /top/a/f", "1 /top/a/g"}));

    // Unchanged: nothing again.
    BackupSpec same = operand("/top/a", "/*", BACK_INCREMENTAL, false);
    ASSERT_EQ(baIncremental(obj, &same), 0);
    EXPECT_EQ(objects(committed), Items{});

    // The directory is gone: it and its files are expired, and nothing is walked.
    std::filesystem::remove_all(root + "/top/a");
    BackupSpec gone = operand("/top/a", "/*", BACK_INCREMENTAL, false);
    ASSERT_EQ(baIncremental(obj, &gone), 0) << messages.errorLog();
    EXPECT_EQ(committed, (Items{"5 /top/a", "5 /top/a/f", "5 /top/a/g"}));

    // A base that is not a directory.
    BackupSpec notDir = operand("/top/other", "/*", BACK_INCREMENTAL, false);
    EXPECT_EQ(baIncremental(obj, &notDir), 105);
}

TEST_F(Driver, ByDate)
{
    file("/old", "old");
    file("/d/new", "new");
    utimbuf past{946684800, 946684800}; // 2000-01-01
    ASSERT_EQ(utime((root + "/old").c_str(), &past), 0);
    nfDate since{{0x07, 0xDA}, 1, 1, 0, 0, 0}; // 2010-01-01
    BackupSpec s = operand("", "/*", BACK_INCR_BY_DATE, true);
    ASSERT_EQ(baPartIncremental(obj, &s, &since), 0) << messages.errorLog();
    EXPECT_EQ(objects(committed), (Items{"1 /d/new"}));
}

TEST_F(Driver, SelectiveAndArchive)
{
    file("/s/a.c", "a");
    file("/s/a.h", "h");
    file("/s/t/b.c", "b");
    BackupSpec sel = operand("/s", "/*.c", BACK_SELECTIVE, false);
    sel.allInDir = 0;
    ASSERT_EQ(baSelective(obj, &sel), 0) << messages.errorLog();
    EXPECT_EQ(objects(committed), (Items{"1 /s/a.c", "1 /s/t/b.c"}));
    EXPECT_TRUE(committed.count("2 /s")) << "the parent goes first";
    EXPECT_EQ(sel.objFound, 1u);

    BackupSpec arch = operand("/s", "/*.c", BACK_ARCHIVE, false);
    arch.allInDir = 0;
    arch.description = "weekly";
    ASSERT_EQ(baSelective(obj, &arch), 0) << messages.errorLog();
    // An archive sends the directories above what it archives through the sparse tree.
    EXPECT_EQ(objects(committed), (Items{"29 /s", "29 /s/t", "6 /s/a.c", "6 /s/t/b.c"}));

    // A description with wildcards is refused before anything is sent.
    BackupSpec wild = operand("/s", "/*.c", BACK_ARCHIVE, false);
    wild.description = "week*";
    size_t verbs = server.verbLog().size();
    EXPECT_EQ(baSelective(obj, &wild), BA_RC_WILD_DESCRIPTION);
    EXPECT_EQ(server.verbLog().size(), verbs);
}

} // namespace
