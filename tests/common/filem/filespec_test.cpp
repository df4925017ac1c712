// Tests of the file specification record: full names and paths, cache invalidation by the setters, the three
// copy kinds, component appends and moves, the dotted-name reversal, delimiter rules and the case map.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "common/filem/filespec.h"
#include "common/mem/mempool.h"

namespace {

struct SpecDeleter {
    void operator()(fileSpec_t *s) const { fmDeleteFileSpec(s); }
};
using SpecPtr = std::unique_ptr<fileSpec_t, SpecDeleter>;

SpecPtr make(const char *fs, const char *hl, const char *ll) { return SpecPtr(fmNewFileSpec(fs, hl, ll)); }

TEST(FileSpec, CreationValues)
{
    SpecPtr s = make(nullptr, nullptr, nullptr);
    ASSERT_TRUE(s);
    EXPECT_STREQ(s->fs, "");
    EXPECT_STREQ(s->hl, "");
    EXPECT_STREQ(s->ll, "");
    EXPECT_EQ(s->dirDelimiter, '/');
    EXPECT_STREQ(s->volDelimiter, "/");
    EXPECT_STREQ(s->srvDelimiterStr, "\\");
    EXPECT_EQ(s->tsaType, FM_TSA_NONE);
    EXPECT_EQ(s->fsID, 0u);
    EXPECT_EQ(s->fullName, nullptr);
    EXPECT_STREQ(fmGetFullName(s.get()), "");
}

struct NameCase {
    const char *fs, *hl, *ll;
    const char *fullName, *fullPath;
    uint32_t rootAfterName;
};

TEST(FileSpec, FullNameAndPathTable)
{
    const NameCase cases[] = {
        {"/", "/etc", "/passwd", "/etc/passwd", "/etc", 0},
        {"/home", "/user", "/a.txt", "/home/user/a.txt", "/home/user", 0},
        {"/", "", "", "/", "/", 1},
        {"/", "", "/x", "/x", "/", 0},
        {"/home", "", "/x", "/home/x", "/home", 0},
        {"/home", "", "", "/home", "/home", 1},
        {"", "", "", "", "", 1},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(std::string(c.fs) + "|" + c.hl + "|" + c.ll);
        SpecPtr s = make(c.fs, c.hl, c.ll);
        EXPECT_STREQ(fmGetFullName(s.get()), c.fullName);
        EXPECT_EQ(s->fnIsRoot, c.rootAfterName);
        EXPECT_STREQ(fmGetFullPath(s.get()), c.fullPath);
    }
}

TEST(FileSpec, DriveLetterAndServerForms)
{
    SpecPtr s = make("/data", "/d", "/f");
    fmSetDriveLetter(s.get(), 'c');
    EXPECT_EQ(s->driveLetter, 'C');
    EXPECT_STREQ(fmGetFullName(s.get()), "/data/d/f"); // not local: the letter is not used
    fmSetFsIsLocal(s.get(), 1);
    fmSetFileName(s.get(), "/f");
    EXPECT_STREQ(fmGetFullName(s.get()), "C:/d/f");

    SpecPtr n = make("/vol", "/p", "/n");
    fmSetNTWServer(n.get(), "SRV");
    EXPECT_STREQ(fmGetNTWFullName(n.get()), "SRV\\/vol/p/n");
    fmSetTsaType(n.get(), 0);
    fmSetPathName(n.get(), "/p");
    EXPECT_STREQ(fmGetFullPath(n.get()), "SRV\\/vol/p");
    fmSetTsaType(n.get(), 6);
    fmSetPathName(n.get(), "/p");
    EXPECT_STREQ(fmGetFullPath(n.get()), "SRV\\DIRECTORY:/p");
}

TEST(FileSpec, SettersInvalidateOnlyTheirCaches)
{
    SpecPtr s = make("/", "/etc", "/passwd");
    char *path = fmGetFullPath(s.get());
    fmGetFullName(s.get());
    fmSetFileName(s.get(), "/group");
    EXPECT_STREQ(fmGetFullName(s.get()), "/etc/group");
    EXPECT_EQ(fmGetFullPath(s.get()), path); // cached path reused
    fmSetPathName(s.get(), "/usr");
    EXPECT_STREQ(fmGetFullName(s.get()), "/usr/group");
    EXPECT_STREQ(fmGetFullPath(s.get()), "/usr");
    fmSetVolume(s.get(), "v");
    EXPECT_EQ(s->fullNameValid, 1u);
    EXPECT_EQ(s->serverFullNameValid, 0u);
}

TEST(FileSpec, CountedSetters)
{
    SpecPtr s = make("/", "", "");
    EXPECT_EQ(fmzSetPathName(s.get(), "/abcdef", 3), 0);
    EXPECT_STREQ(s->hl, "/ab");
    EXPECT_EQ(fmzSetFileName(s.get(), nullptr, 5), 0);
    EXPECT_STREQ(s->ll, "");
    EXPECT_EQ(fmzSetFileName(s.get(), "/x", 0), 0);
    EXPECT_STREQ(s->ll, "");
}

TEST(FileSpec, ConCatComponents)
{
    SpecPtr s = make("/", "/usr", "/f");
    fmGetFullName(s.get());
    fmGetFullPath(s.get());
    EXPECT_EQ(fmConCat(s.get(), "abc", FM_CAT_HL), 0);
    EXPECT_STREQ(s->hl, "/usrabc");
    EXPECT_EQ(s->fullPathValid, 0u);
    EXPECT_STREQ(fmGetFullName(s.get()), "/usrabc/f");

    fmGetFullPath(s.get());
    EXPECT_EQ(fmConCat(s.get(), "zzz", 3), 0);
    EXPECT_STREQ(s->hl, "/usrabc");
    EXPECT_STREQ(s->ll, "/f");
    EXPECT_EQ(s->fullNameValid, 0u);
    EXPECT_EQ(s->fullPathValid, 1u);

    EXPECT_EQ(fmConCat(s.get(), ".bak", FM_CAT_ALTFILE), 0);
    EXPECT_STREQ(s->altFileName, ".bak");
    EXPECT_EQ(fmMPConCat(s->pool, s.get(), ".x", FM_CAT_ALTFILE), 0);
    EXPECT_STREQ(s->altFileName, ".bak"); // the caller's-pool form knows only fs, hl and ll
}

TEST(FileSpec, MoveLastPathComponent)
{
    SpecPtr s = make("/", "/usr/bin", "");
    fmGetFullPath(s.get());
    fmMoveHLtoLL(s.get());
    EXPECT_STREQ(s->hl, "/usr");
    EXPECT_STREQ(s->ll, "/bin");
    EXPECT_STREQ(fmGetFullPath(s.get()), "/usr");
    EXPECT_STREQ(fmGetFullName(s.get()), "/usr/bin");
    SpecPtr none = make("/", "", "/x");
    fmMoveHLtoLL(none.get());
    EXPECT_STREQ(none->ll, "/x");
}

TEST(FileSpec, SwapAltName)
{
    SpecPtr s = make("/fs", "/a", "/b");
    fmSetAltPathName(s.get(), "/alt");
    fmSetAltFileName(s.get(), "/name");
    EXPECT_STREQ(fmGetFullName(s.get()), "/fs/a/b");
    EXPECT_EQ(fmSwapAltName(s.get()), 0);
    EXPECT_STREQ(fmGetFullName(s.get()), "/fs/alt/name");
    fmSwapAltName(s.get());
    EXPECT_STREQ(fmGetFullName(s.get()), "/fs/a/b");
}

TEST(FileSpec, CopiesCarryWhatEachKindPromises)
{
    SpecPtr s = make("/fs", "/p", "/n");
    fmSetfsID(s.get(), 42);
    fmSetDirDelimiter(s.get(), '/');
    s->reserved1 = 7;
    s->sizeKnown = 1;
    s->objectSize = pkSet64(0, 500);
    s->altPathName = nullptr;
    fmGetFullName(s.get());

    fileSpec_t *same = fmCopyFileSpec(s.get());
    ASSERT_TRUE(same);
    EXPECT_EQ(same->pool, s->pool);
    EXPECT_EQ(same->fsID, 42u);
    EXPECT_EQ(same->fullNameValid, 1u);
    EXPECT_STREQ(same->fullName, "/fs/p/n");
    EXPECT_NE(same->fullName, s->fullName);
    EXPECT_EQ(same->fullPathValid, 0u);
    EXPECT_EQ(same->reserved1, 7u);
    EXPECT_EQ(same->sizeKnown, 0u);
    EXPECT_STREQ(same->altPathName, ""); // null becomes empty

    int pool = mpCreate(4);
    fileSpec_t *mp = fmMPCopyFileSpec(pool, s.get());
    ASSERT_TRUE(mp);
    EXPECT_EQ(mp->pool, pool);
    EXPECT_EQ(mp->reserved1, 0u);
    EXPECT_EQ(mp->altPathName, nullptr); // null stays null
    EXPECT_EQ(fmMPCopyFileSpec(MEMPOOL_INVALID, s.get()), nullptr);
    EXPECT_EQ(fmMPCopyFileSpec(pool, nullptr), nullptr);

    SpecPtr dup(fmFileSpecDup(s.get()));
    ASSERT_TRUE(dup);
    EXPECT_NE(dup->pool, s->pool);
    EXPECT_EQ(dup->sizeKnown, 1u);
    EXPECT_EQ(dup->objectSize.lo, 500u);
    EXPECT_EQ(dup->reserved1, 7u);

    // The copies outlive neither their pool nor, for the same-pool copy, their source.
    s.reset();
    EXPECT_STREQ(mp->fs, "/fs");
    EXPECT_STREQ(fmGetFullName(dup.get()), "/fs/p/n");
    mpDestroy(pool);
}

TEST(FileSpec, CallerPoolRecord)
{
    int pool = mpCreate(4);
    fileSpec_t *s = fmMPNewFileSpec(pool, "aggr", "/fs", "/d", "/f");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pool, pool);
    EXPECT_STREQ(s->aggrName, "aggr");
    EXPECT_EQ(fmMPSetFileName(pool, s, "/g"), 0);
    EXPECT_STREQ(fmGetFullName(s), "/fs/d/g");
    mpDestroy(pool);
}

TEST(FileSpec, DelimitersByNameSpace)
{
    SpecPtr s = make("/fs", "\\a:b", ":\\c");
    fmGetFullName(s.get());
    fmSetDelimiters(s.get(), FM_NS_COLON); // tsaType 9: nothing happens
    EXPECT_EQ(s->dirDelimiter, '/');
    EXPECT_EQ(s->fullNameValid, 1u);

    fmSetTsaType(s.get(), 1);
    fmSetDelimiters(s.get(), FM_NS_COLON);
    EXPECT_EQ(s->dirDelimiter, ':');
    EXPECT_STREQ(s->volDelimiter, "::");
    fmSetDelimiters(s.get(), FM_NS_DOTTED);
    EXPECT_STREQ(s->dirDelimiterStr, ".");
    EXPECT_EQ(s->dottedNames, 1u);

    fmSetNameSpace(s.get(), FM_NS_COLON);
    fmSetDelimiters(s.get(), FM_NS_LOCAL);
    EXPECT_EQ(s->dirDelimiter, '/');
    EXPECT_STREQ(s->volDelimiter, ":");
    EXPECT_EQ(s->dottedNames, 0u);
    EXPECT_STREQ(s->hl, "/a/b");
    EXPECT_STREQ(s->ll, "/c");
    EXPECT_EQ(s->fullNameValid, 0u);
}

TEST(FileSpec, StringUtilities)
{
    struct {
        const char *in, *out;
    } reverse[] = {{".a.b.c", ".c.b.a"}, {"x.a.b", ".b.a"}, {"abc", "abc"}, {".OU=x.O=y", ".O=y.OU=x"}, {"", ""}};
    for (auto &r : reverse) {
        char buf[32];
        strcpy(buf, r.in);
        EXPECT_EQ(fmNDSReverse(buf), 0);
        EXPECT_STREQ(buf, r.out) << r.in;
    }
    EXPECT_EQ(fmNDSReverse(nullptr), 0);

    char path[] = "/a/b/c";
    EXPECT_EQ(fmCountDelimiters(path, '/'), 3);
    EXPECT_STREQ(fmDirectoryAtCount(path, 0, '/'), "/a/b/c");
    EXPECT_STREQ(fmDirectoryAtCount(path, 1, '/'), "/b/c");
    EXPECT_STREQ(fmDirectoryAtCount(path, 5, '/'), "");

    char text[] = "a\\b\\c";
    fmConvertCharacter(text, 3, '\\', '/');
    EXPECT_STREQ(text, "a/b\\c");

    SpecPtr s = make("/fs", "/dir", "/file");
    fmUpperCaseFullName(s.get());
    EXPECT_STREQ(s->fs, "/FS");
    EXPECT_STREQ(s->ll, "/FILE");
}

TEST(FileSpec, CaseMapRoundTrip)
{
    struct {
        const char *name, *upper;
        uint16_t length;
        uint8_t byte0;
    } cases[] = {
        {"Ab1c", "AB1C", 1, 0x19}, // mixed: bits 2 (A), 3 (b), 4 (c) -> 0, 1, 1
        {"abc", "ABC", 1, FM_CASE_LOWER},
        {"ABC", "ABC", 1, FM_CASE_UPPER},
        {"123", "123", 1, FM_CASE_MIXED}, // no letters
        {"aBcDeFgHiJ", "ABCDEFGHIJ", 2, 0x55},
    };
    for (auto &c : cases) {
        char buf[32];
        strcpy(buf, c.name);
        uint8_t map[8];
        memset(map, 0xEE, sizeof map);
        uint16_t len = 0;
        UpperCase(buf, map, &len);
        EXPECT_STREQ(buf, c.upper) << c.name;
        EXPECT_EQ(len, c.length) << c.name;
        EXPECT_EQ(map[0], c.byte0) << c.name;
        MixCase(buf, map);
        EXPECT_STREQ(buf, c.name);
    }
}

TEST(FileSpec, VolumeSpec)
{
    volSpec_t *v = fmNewVolSpec("/vol");
    ASSERT_TRUE(v);
    EXPECT_STREQ(v->fs, "/vol");
    EXPECT_EQ(v->tsaType, FM_TSA_NONE);
    fmSetVolDelimiters(v, FM_NS_COLON);
    EXPECT_EQ(v->dirDelimiter, '/');
    fmSetVolTsaType(v, 1);
    fmSetVolDelimiters(v, FM_NS_COLON);
    EXPECT_STREQ(v->dirDelimiterStr, ":");
    fmSetVolDriveLetter(v, 'd');
    EXPECT_EQ(v->driveLetter, 'D');
    fmSetVolVolDelimiter(v, "abc");
    EXPECT_STREQ(v->volDelimiter, "ab");
    fmDeleteVolSpec(v);
    fmDeleteVolSpec(nullptr);
    fmDeleteFileSpec(nullptr);
}

// With every pool handle taken, making a record fails with null for the caller to report; the process goes on,
// and a handle given back makes records again.
TEST(FileSpec, NoFreePoolGivesNullAndTheProcessGoesOn)
{
    SpecPtr kept = make("/fs", "/dir", "/name");
    ASSERT_TRUE(kept);
    std::vector<int> taken;
    for (int h; (h = mpCreate(1)) != MEMPOOL_INVALID;) taken.push_back(h);
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(fmNewFileSpec("/fs", "/dir", "/name"), nullptr);
    EXPECT_EQ(fmFileSpecDup(kept.get()), nullptr);
    EXPECT_EQ(fmNewVolSpec("/vol"), nullptr);
    mpDestroy(taken.back());
    taken.pop_back();
    SpecPtr again(fmFileSpecDup(kept.get()));
    ASSERT_TRUE(again);
    EXPECT_STREQ(fmGetFullName(again.get()), "/fs/dir/name");
    for (int h : taken) mpDestroy(h);
}

} // namespace
