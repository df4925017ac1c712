// The walk of a backup against the loopback test server: a scratch tree backed up incrementally in both
// inventory modes (new, changed, attribute-only changes, deleted objects and directories expired, excluded
// objects left out, a class change rebound), a second run that sends only the changes and a third that sends
// nothing, the stored attributes read back equal to the local ones; the incremental by date; the selective
// backup and the archive of a pattern through the subdirectories; the filters.
#include "tests/common/ba/bafixture.h"
#include "tests/common/ba/walkfixture.h"

namespace {

using walkfixture::Items;
using walkfixture::Walk;

class Incremental : public Walk, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(Incremental, SendsNewAndChangedExpiresDeletedRebinds)
{
    uint8_t mode = GetParam();
    file("/f1", "one");
    file("/a/f2", "two");
    file("/a/b/f3", "three");
    file("/x.tmp", "excluded");
    file("/r1", "class K");
    file("/gone", "deleted later");
    file("/old/f4", "four");
    file("/old/sub/f5", "five");
    dirs({"/empty"});

    ASSERT_EQ(incremental(mode), 0) << messages.errorLog();
    EXPECT_EQ(objects(committed),
              (Items{"1 /f1", "1 /a/f2", "1 /a/b/f3", "1 /r1", "1 /gone", "1 /old/f4", "1 /old/sub/f5"}));
    for (const char *d : {"2 /a", "2 /a/b", "2 /old", "2 /old/sub", "2 /empty"}) EXPECT_TRUE(committed.count(d)) << d;
    EXPECT_TRUE(storedDiffers({"/f1", "/a/f2", "/a/b/f3", "/r1", "/gone", "/old/f4", "/old/sub/f5"}).empty());

    // Changes: new content, a new file, a mode change alone, a deleted file and a deleted tree, a class change.
    bafixture::nextSecond();
    file("/a/f2", "two, longer");
    file("/a/new", "new");
    ASSERT_EQ(chmod((root + "/f1").c_str(), 0600), 0);
    std::filesystem::remove(root + "/gone");
    std::filesystem::remove_all(root + "/old");
    PolicyObject *pol = sess->sessGetPolicy(sess);
    options->optP->fileInExList->nextP->mcP = pol->psqGetMC(pol, "C", 0);

    ASSERT_EQ(incremental(mode), 0) << messages.errorLog();
    EXPECT_EQ(objects(committed), (Items{"1 /a/f2", "1 /a/new", "9 /f1", "5 /gone", "5 /old/f4", "5 /old/sub/f5",
                                         "5 /old/sub", "5 /old", "8 /r1"}));
    EXPECT_FALSE(committed.count("2 /a/b"));
    EXPECT_TRUE(storedDiffers({"/f1", "/a/f2", "/a/new", "/a/b/f3"}).empty());

    // Nothing changed: nothing is sent.
    ASSERT_EQ(incremental(mode), 0);
    EXPECT_EQ(committed, Items{});
}

INSTANTIATE_TEST_SUITE_P(Modes, Incremental, ::testing::Values(BA_INV_WHOLE, BA_INV_PER_DIR),
                         [](const auto &info) { return info.param == BA_INV_WHOLE ? "Whole" : "PerDirectory"; });

TEST_F(Walk, ByDateSendsWhatChangedSince)
{
    file("/old.c", "old");
    file("/d/new.c", "new");
    file("/d/old.h", "old");
    utimbuf past{946684800, 946684800}; // 2000-01-01
    ASSERT_EQ(utime((root + "/old.c").c_str(), &past), 0);
    ASSERT_EQ(utime((root + "/d/old.h").c_str(), &past), 0);
    nfDate since{{0x07, 0xDA}, 1, 1, 0, 0, 0}; // 2010-01-01
    setPattern("/*");
    BackupSpec s = spec(name("", "/*"), BACK_INCR_BY_DATE);
    s.wholeFs = s.wildName = 1;
    tlSetTxnType(obj->txnList, TL_TYPE_INCREMENTAL);
    ASSERT_EQ(tlInit(obj->txnList), 0);
    ASSERT_EQ(PrivIncrFileSpace(obj, &s, &since), 0);
    ASSERT_EQ(tlEnd(obj->txnList), 0);
    EXPECT_EQ(objects(committed), (Items{"1 /d/new.c"}));
}

TEST_F(Walk, SelectiveAndArchiveOfAPattern)
{
    file("/a.c", "a");
    file("/a.h", "h");
    file("/s/b.c", "b");
    file("/s/t/c.c", "c");
    file("/s/t/d.o", "d");
    ASSERT_EQ(symlink("a.c", (root + "/l.c").c_str()), 0);
    struct Case {
        vrBackType_t type;
        uint32_t deleteFiles;
        uint32_t txnType;
        Items expected;
    } cases[] = {
        {BACK_SELECTIVE, 0, TL_TYPE_SELECTIVE, {"1 /a.c", "4 /l.c", "1 /s/b.c", "1 /s/t/c.c"}},
        // ARCHSYMLINKASFILE (on by default) archives what a link points to, as a file.
        {BACK_ARCHIVE, 0, TL_TYPE_ARCHIVE, {"6 /a.c", "6 /l.c", "6 /s/b.c", "6 /s/t/c.c"}},
    };
    for (const Case &c : cases) {
        committed.clear();
        setPattern("/*.c");
        BackupSpec s = spec(name("", "/*.c"), c.type);
        s.wildName = 1;
        s.description = "nightly";
        tlSetTxnType(obj->txnList, c.txnType);
        ASSERT_EQ(tlInit(obj->txnList), 0);
        ASSERT_EQ(PrivSelBack(obj, &s), 0) << c.type;
        ASSERT_EQ(tlEnd(obj->txnList), 0) << c.type;
        EXPECT_EQ(committed, c.expected) << c.type;
        EXPECT_EQ(s.objFound, 1u);
    }

    // One named object through the subdirectories: found where it exists, and the walk goes on below
    // directories that lack it.
    file("/s/t/u/b.c", "deep");
    committed.clear();
    setPattern("/b.c");
    BackupSpec s = spec(name("", "/b.c"), BACK_SELECTIVE);
    tlSetTxnType(obj->txnList, TL_TYPE_SELECTIVE);
    ASSERT_EQ(tlInit(obj->txnList), 0);
    ASSERT_EQ(PrivSelBack(obj, &s), 0);
    ASSERT_EQ(tlEnd(obj->txnList), 0);
    EXPECT_EQ(committed, (Items{"1 /s/b.c", "1 /s/t/u/b.c"}));

    // A directory that does not exist fails the selective walk.
    BackupSpec missing = spec(name("/nowhere", "/*"), BACK_SELECTIVE);
    missing.wildName = 1;
    ASSERT_EQ(tlInit(obj->txnList), 0);
    EXPECT_EQ(PrivSelBack(obj, &missing), 105);
    tlAbort(obj->txnList);
}

TEST_F(Walk, Filters)
{
    auto attr = [](uint16_t kind, uint8_t ie) {
        Attrib a = bafixture::objectAttrib(ATTR_TYPE_FILE, 1, 1);
        a.kind = kind;
        a.plat.uid = getuid();
        a.flags = static_cast<uint8_t>(ie << IE_STATE_SHIFT);
        return a;
    };
    const uint16_t known = ATTR_BITS_KNOWN;
    struct {
        const char *what;
        Attrib a;
        int dir, file;
    } cases[] = {
        // The directory filter sees only directory lists: it keeps whatever is of the ordinary class.
        {"ordinary file", attr(ATTR_TYPE_FILE | ATTR_CLASS_ORDINARY | known, IE_STATE_DEFAULT), 0, 0},
        {"excluded file", attr(ATTR_TYPE_FILE | ATTR_CLASS_ORDINARY | known, IE_STATE_EXCLUDED), 0, 144},
        {"multi-link file", attr(ATTR_TYPE_FILE | ATTR_CLASS_ORDINARY | known | ATTR_MULTI_LINK, IE_STATE_DEFAULT), 0,
         0},
        {"file with high bits", attr(ATTR_TYPE_FILE | ATTR_CLASS_ORDINARY | known | 0x1000, IE_STATE_DEFAULT), 0, 144},
        {"device", attr(ATTR_TYPE_SPECIAL | ATTR_CLASS_ORDINARY | known, IE_STATE_INCLUDED), 0, 0},
        {"symbolic link", attr(ATTR_TYPE_FILE | ATTR_CLASS_SYMLINK | known, IE_STATE_DEFAULT), 144, 0},
        {"socket", attr(ATTR_TYPE_OTHER | ATTR_CLASS_ORDINARY | ATTR_BITS_OTHER, IE_STATE_DEFAULT), 144, 144},
        {"directory", attr(ATTR_TYPE_DIR | ATTR_CLASS_ORDINARY | known, IE_STATE_DEFAULT), 0, 144},
        {"mount point", attr(ATTR_TYPE_DIR | ATTR_CLASS_FS_ROOT | known, IE_STATE_DEFAULT), 144, 144},
        {"other file system", attr(ATTR_TYPE_DIR | ATTR_CLASS_LOCAL_ROOT | known, IE_STATE_DEFAULT), 144, 144},
    };
    for (auto &c : cases) {
        EXPECT_EQ(DirFilter(obj, &c.a), c.dir) << c.what;
        EXPECT_EQ(FileFilter(obj, &c.a), c.file) << c.what;
    }
    // An ordinary user's run passes over other users' files.
    sess->sessSetString(sess, SESS_STR_OWNER, "someone-else");
    EXPECT_EQ(FileFilter(obj, &cases[0].a), 144);
    char me[ID_NAME_SIZE];
    ASSERT_TRUE(baOwnerName(obj, &cases[0].a, me));
    sess->sessSetString(sess, SESS_STR_OWNER, me);
    EXPECT_EQ(FileFilter(obj, &cases[0].a), 0);
    sess->sessSetString(sess, SESS_STR_OWNER, "");
}

} // namespace
