// Attribute records: the 77-byte platform block in both directions (native, version 1, foreign and short
// blocks), the verdicts of the attribute comparison, and records read from real objects: sizes and the sparse
// flag, links, FIFOs, hard links, mount classes from attached mount entries and refused or missing names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/fs/fslist.h"
#include "common/ut/byteorder.h"
#include "common/ut/dates.h"
#include <sys/sysmacros.h>
#include <cstdlib>

namespace {

// Supplies a record whose fields hold distinct byte patterns, so a field written at the wrong
// offset or in the wrong byte order shows up in the byte comparison. Three members hold more than
// the block can carry (the high half of inode, aclWord and the high half of allocSize), which lets
// the round trip show what is dropped.
Attrib sampleRecord()
{
    Attrib a{};
    a.version = ATTRIB_VERSION;
    a.plat.blockVersion = 2;
    a.plat.inode = 0x1122334455667788ull;
    a.plat.mode = 0100644;
    a.plat.uid = 0x01020304;
    a.plat.gid = 0x05060708;
    // A negative time checks that the sign survives: -5 is written as ff ff ff fb and has to come
    // back as -5.
    a.plat.mtime = -5;
    a.plat.ctime = 0x7ffffff0;
    a.plat.aclSize = 0x0a0b0c0d;
    a.plat.aclWord = 0xdeadbeef; // not carried
    a.plat.atime = 123456789;
    a.plat.allocSize = pkSet64(0x99, 0x0e0f1011); // only the low word travels
    a.plat.carried[0] = pkSet64(0x21222324, 0x25262728);
    a.plat.carried[1] = pkSet64(0x31323334, 0x35363738);
    a.plat.carried[2] = pkSet64(0x41424344, 0x45464748);
    a.plat.carriedWord = 0x51525354;
    a.plat.aclChecksum = 0x61626364;
    a.plat.devMajor = 0x71727374;
    a.plat.devMinor = 0x81828384;
    return a;
}

// The last byte matters to the decoder: a header equal to this one except for a 2 there is read in
// the foreign layout further down.
const uint8_t nativeHeader[20] = {6, 6, 20, 0, 77, 12, 0, 1};

TEST(AttribBlock, EncodesEveryFieldAtItsOffset)
{
    Attrib a = sampleRecord();
    uint8_t block[ATTRIB_BLOCK_SIZE];
    ASSERT_EQ(transCliAttribDep(block, &a.plat), 77);
    // Big-endian and packed without padding: the version byte at 0, the low inode word at 1, mode
    // at 5 (0100644 is 0x81a4), uid at 9, gid at 13, mtime at 17, ctime at 21, aclSize at 25,
    // atime at 29 and the low allocSize word at 33. The three carried pairs start at 37, high word
    // first, then carriedWord at 61, aclChecksum at 65 and the two device numbers at 69 and 73.
    const uint8_t expected[77] = {0x02, 0x55, 0x66, 0x77, 0x88, 0x00, 0x00, 0x81, 0xa4, 0x01, 0x02, 0x03, 0x04,
                                  0x05, 0x06, 0x07, 0x08, 0xff, 0xff, 0xff, 0xfb, 0x7f, 0xff, 0xff, 0xf0, 0x0a,
                                  0x0b, 0x0c, 0x0d, 0x07, 0x5b, 0xcd, 0x15, 0x0e, 0x0f, 0x10, 0x11, 0x21, 0x22,
                                  0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37,
                                  0x38, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x51, 0x52, 0x53, 0x54,
                                  0x61, 0x62, 0x63, 0x64, 0x71, 0x72, 0x73, 0x74, 0x81, 0x82, 0x83, 0x84};
    EXPECT_EQ(memcmp(block, expected, 77), 0);

    Attrib back{};
    ASSERT_EQ(transSrvAttribDep(nativeHeader, &back, block, 77), 0);
    EXPECT_EQ(back.plat.blockVersion, 2);
    // The block has room for 32 bits of the inode, so 0x1122334455667788 returns as 0x55667788.
    // Code that compares a decoded record with a fresh one has to allow for that.
    EXPECT_EQ(back.plat.inode, 0x55667788u);
    EXPECT_EQ(back.plat.mode, a.plat.mode);
    EXPECT_EQ(back.plat.uid, a.plat.uid);
    EXPECT_EQ(back.plat.gid, a.plat.gid);
    EXPECT_EQ(back.plat.mtime, a.plat.mtime);
    EXPECT_EQ(back.plat.ctime, a.plat.ctime);
    EXPECT_EQ(back.plat.aclSize, a.plat.aclSize);
    EXPECT_EQ(back.plat.aclWord, 0u);
    EXPECT_EQ(back.plat.atime, a.plat.atime);
    EXPECT_EQ(back.plat.allocSize.hi, 0u);
    EXPECT_EQ(back.plat.allocSize.lo, a.plat.allocSize.lo);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.plat.carried[i].hi, a.plat.carried[i].hi);
        EXPECT_EQ(back.plat.carried[i].lo, a.plat.carried[i].lo);
    }
    EXPECT_EQ(back.plat.carriedWord, a.plat.carriedWord);
    EXPECT_EQ(back.plat.aclChecksum, a.plat.aclChecksum);
    EXPECT_EQ(back.plat.devMajor, a.plat.devMajor);
    EXPECT_EQ(back.plat.devMinor, a.plat.devMinor);
    EXPECT_EQ(back.flags & ATTR_FLAG_FOREIGN, 0);

    // Encoding the decoded record gives the same block.
    uint8_t again[77];
    transCliAttribDep(again, &back.plat);
    EXPECT_EQ(memcmp(block, again, 77), 0);
}

TEST(AttribBlock, VersionOneShortAndForeignBlocks)
{
    Attrib a = sampleRecord();
    uint8_t block[ATTRIB_BLOCK_SIZE];
    transCliAttribDep(block, &a.plat);
    // Patching the version byte turns the same bytes into a version 1 block. The device numbers
    // are still in the buffer behind it, but the length passed to the decoder leaves them out.
    block[0] = 1;
    Attrib v1{};
    // Preset values show that a version 1 block leaves the device numbers as the caller had them,
    // neither cleared nor read from the bytes behind the block.
    v1.plat.devMajor = 7;
    v1.plat.devMinor = 9;
    ASSERT_EQ(transSrvAttribDep(nativeHeader, &v1, block, ATTRIB_BLOCK_V1_SIZE), 0);
    EXPECT_EQ(v1.plat.devMajor, 7u);
    EXPECT_EQ(v1.plat.devMinor, 9u);
    EXPECT_EQ(v1.plat.mode, a.plat.mode);

    // Too short to read: refused, nothing written.
    Attrib shortRec{};
    EXPECT_EQ(transSrvAttribDep(nativeHeader, &shortRec, block, 68), 150);
    // The length needed depends on the version byte. With 2 in place the full 77 bytes are
    // required, so 76 is refused although it would cover each field but the last byte of devMinor.
    block[0] = 2;
    EXPECT_EQ(transSrvAttribDep(nativeHeader, &shortRec, block, 76), 150);
    EXPECT_EQ(shortRec.plat.mode, 0u);

    // A foreign block yields no allocation figure of its own here; it is worked out from the file
    // size in units of 1024 bytes, rounded up. So 1024 gives 1, 1025 gives 2 and an empty file
    // gives 0.
    struct {
        uint32_t size, alloc;
    } sizes[] = {{0, 0}, {1, 1}, {1024, 1}, {1025, 2}};
    const uint8_t foreignHeader[20] = {3, 3, 20, 0, 40, 12, 0, 1};
    for (auto &s : sizes) {
        Attrib f{};
        f.size = pkSet64(0, s.size);
        // Starting from a value other than zero proves that the foreign decoder clears this word
        // instead of leaving it alone.
        f.plat.carriedWord = 99;
        ASSERT_EQ(transSrvAttribDep(foreignHeader, &f, block, 77), 0);
        EXPECT_EQ(f.flags & ATTR_FLAG_FOREIGN, ATTR_FLAG_FOREIGN);
        EXPECT_EQ(f.plat.blockVersion, 2);
        // The foreign layout has no version byte in front: inode starts at 0, mode at 4 and
        // aclSize at 24, each one byte earlier than in the native block. The buffer still holds
        // native bytes, so the expected values are read from it at those offsets and not taken
        // from the sample record.
        EXPECT_EQ(f.plat.inode, GetFour(block));
        EXPECT_EQ(f.plat.mode, GetFour(block + 4));
        EXPECT_EQ(f.plat.aclSize, GetFour(block + 24));
        EXPECT_EQ(f.plat.carriedWord, 0u);
        EXPECT_EQ(f.plat.allocSize.lo, s.alloc) << s.size;
    }
    // A native header with format 2 is read in the other platforms' form; a short foreign block reads what is there.
    const uint8_t format2[20] = {6, 6, 20, 0, 77, 12, 0, 2};
    Attrib f{};
    // Nine bytes hold two whole words and one byte of the third. Inode and mode are therefore
    // read, while uid, which would need bytes 8 to 11, stays 0 and is not built from a fragment.
    ASSERT_EQ(transSrvAttribDep(format2, &f, block, 9), 0);
    EXPECT_EQ(f.plat.inode, GetFour(block));
    EXPECT_EQ(f.plat.mode, GetFour(block + 4));
    EXPECT_EQ(f.plat.uid, 0u);

    Attrib c = sampleRecord();
    // The record goes in filled, so the zero mode afterwards shows that this failing conversion
    // wipes the platform part and leaves no old values behind.
    EXPECT_EQ(psCrossClientCnvtAttribs(&c.plat, block, 77, 0, 0, 1, 2), 922);
    EXPECT_EQ(c.plat.mode, 0u);
}

// The common starting point of the comparison tests. Both sides are built from it, so a verdict
// other than equal comes from the one change a case makes.
Attrib fileRecord()
{
    Attrib a{};
    a.kind = ATTR_TYPE_FILE | ATTR_CLASS_ORDINARY | ATTR_BITS_KNOWN;
    a.size = pkSet64(0, 100);
    a.plat.inode = 5;
    a.plat.mode = 0100644;
    a.plat.uid = 10;
    a.plat.gid = 20;
    a.plat.mtime = 1000;
    return a;
}

TEST(AttribCompare, VerdictTable)
{
    // One row changes a fresh pair of equal records and names the verdict expected for old against
    // new. The change is a plain function pointer, so the lambdas in the table cannot capture
    // anything.
    struct Case {
        const char *what;
        void (*change)(Attrib &oldRec, Attrib &newRec);
        int verdict;
    };
    // A change in content or ACL asks for a backup, while a change of owner, mode or inode on a
    // file asks for an update. Inodes are compared by their low 32 bits, the part the block
    // carries: 5 + 2^32 has the low word 5 and counts as equal to 5.
    const Case cases[] = {
        {"equal", [](Attrib &, Attrib &) {}, ATTRIBS_EQUAL},
        {"size", [](Attrib &, Attrib &n) { n.size.lo = 101; }, ATTRIBS_BACKUP},
        {"size high word", [](Attrib &, Attrib &n) { n.size.hi = 1; }, ATTRIBS_BACKUP},
        {"mtime", [](Attrib &, Attrib &n) { n.plat.mtime = 1001; }, ATTRIBS_BACKUP},
        // A link re-pointed to a target of the same length differs in its modification time alone.
        {"mtime of a link",
         [](Attrib &o, Attrib &n) {
             o.kind = n.kind = ATTR_TYPE_FILE | ATTR_CLASS_SYMLINK;
             o.plat.mode = n.plat.mode = 0120777;
             n.plat.mtime = 1001;
         },
         ATTRIBS_BACKUP},
        {"a link unchanged", [](Attrib &o, Attrib &n) { o.kind = n.kind = ATTR_TYPE_FILE | ATTR_CLASS_SYMLINK; },
         ATTRIBS_EQUAL},
        {"acl size", [](Attrib &, Attrib &n) { n.plat.aclSize = 1; }, ATTRIBS_BACKUP},
        {"acl checksum", [](Attrib &, Attrib &n) { n.plat.aclChecksum = 1; }, ATTRIBS_BACKUP},
        {"uid", [](Attrib &, Attrib &n) { n.plat.uid = 11; }, ATTRIBS_UPDATE},
        {"gid", [](Attrib &, Attrib &n) { n.plat.gid = 21; }, ATTRIBS_UPDATE},
        {"inode", [](Attrib &, Attrib &n) { n.plat.inode = 6; }, ATTRIBS_UPDATE},
        {"inode above 32 bits", [](Attrib &, Attrib &n) { n.plat.inode = 5 + (1ull << 32); }, ATTRIBS_EQUAL},
        {"mode", [](Attrib &, Attrib &n) { n.plat.mode = 0100600; }, ATTRIBS_UPDATE},
        {"ctime and atime",
         [](Attrib &, Attrib &n) {
             n.plat.ctime = 7;
             n.plat.atime = 8;
         },
         ATTRIBS_EQUAL},
        {"foreign old", [](Attrib &o, Attrib &) { o.flags |= ATTR_FLAG_FOREIGN; }, ATTRIBS_UPDATE},
        {"size beats owner",
         [](Attrib &, Attrib &n) {
             // Size calls for a backup and owner for an update. When both differ the stronger
             // verdict must win, or the changed content would not be sent.
             n.size.lo = 1;
             n.plat.uid = 1;
         },
         ATTRIBS_BACKUP},
        {"directory equal",
         [](Attrib &o, Attrib &n) {
             // Size, modification time and inode all differ here and still count for nothing on an
             // ordinary directory.
             o.kind = n.kind = ATTR_TYPE_DIR | ATTR_CLASS_ORDINARY | ATTR_BITS_KNOWN;
             n.size.lo = 4096;
             n.plat.mtime = 5;
             n.plat.inode = 99;
         },
         ATTRIBS_EQUAL},
        {"directory mode",
         [](Attrib &o, Attrib &n) {
             o.kind = n.kind = ATTR_TYPE_DIR | ATTR_CLASS_ORDINARY;
             // The same kind of change on a file gives just an update; for a directory, mode and
             // owner lead to a backup.
             n.plat.mode = 040700;
         },
         ATTRIBS_BACKUP},
        {"directory owner",
         [](Attrib &o, Attrib &n) {
             o.kind = n.kind = ATTR_TYPE_DIR | ATTR_CLASS_ORDINARY;
             n.plat.uid = 0;
         },
         ATTRIBS_BACKUP},
        {"directory from another platform",
         [](Attrib &o, Attrib &n) {
             o.kind = n.kind = ATTR_TYPE_DIR | ATTR_CLASS_ORDINARY;
             o.flags |= ATTR_FLAG_FOREIGN;
         },
         ATTRIBS_UPDATE},
        {"local root uses file rules",
         [](Attrib &o, Attrib &n) {
             o.kind = n.kind = ATTR_TYPE_DIR | ATTR_CLASS_LOCAL_ROOT;
             // On an ordinary directory this time difference is ignored. The local root class
             // switches to the file rules, although the type is still a directory.
             n.plat.mtime = 5;
         },
         ATTRIBS_BACKUP},
    };
    for (const Case &c : cases) {
        Attrib o = fileRecord(), n = fileRecord();
        c.change(o, n);
        EXPECT_EQ(fioCmpAttribs(&o, &n), c.verdict) << c.what;
        // Without a date limit the yes/no test has to agree with the verdict: backup and update
        // both mean the object is selected.
        EXPECT_EQ(fioCmpRoot(&o, &n, nullptr), c.verdict != ATTRIBS_EQUAL) << c.what;
    }
}

TEST(AttribCompare, DatesAndNewer)
{
    Attrib a = fileRecord(), b = fileRecord();
    EXPECT_FALSE(fioCmpforNewer(&a, &b));
    a.plat.ctime = b.plat.ctime + 1;
    EXPECT_TRUE(fioCmpforNewer(&a, &b));
    a = fileRecord();
    // The change time decides here: the first record counts as newer although its modification
    // time is 100 seconds behind.
    a.plat.mtime = b.plat.mtime - 100;
    a.plat.ctime = b.plat.ctime + 1;
    EXPECT_TRUE(fioCmpforNewer(&a, &b));

    Attrib n = fileRecord();
    n.plat.mtime = 1700000000;
    nfDate before{}, after{};
    // The limits lie a full day on either side of the record's modification time and are converted
    // with the local time zone, like the date that the conversion below is checked against.
    time_t t = 1700000000 - 86400;
    struct tm tm;
    dateConvert(localtime_r(&t, &tm), &before);
    t = 1700000000 + 86400;
    dateConvert(localtime_r(&t, &tm), &after);
    // The two records differ, so without a limit the object would be selected. A limit before the
    // new record's modification time keeps that answer, and a later limit turns it into no.
    EXPECT_TRUE(fioCmpRoot(&a, &n, &before));
    EXPECT_FALSE(fioCmpRoot(&a, &n, &after));

    nfDate d;
    // The fill pattern makes sure that the zeros checked next were written by the call and were
    // not there before.
    memset(&d, 0x55, sizeof d);
    fioAttrToNfdate(&n, &d, ATTR_DATE_MINUS_INF);
    EXPECT_EQ(d.year[0] | d.year[1] | d.mon | d.day, 0);
    fioAttrToNfdate(&n, &d, ATTR_DATE_MTIME);
    t = 1700000000;
    localtime_r(&t, &tm);
    // The year is kept as two bytes, high byte first: 2023 is 7 * 256 + 231. The tm structure
    // counts from 1900, hence the addition.
    EXPECT_EQ(d.year[0] * 256 + d.year[1], tm.tm_year + 1900);
    EXPECT_EQ(d.sec, tm.tm_sec);
    nfDate untouched = d;
    // A selector of 9 must leave the target alone, so the date from the previous call is still
    // there byte for byte.
    fioAttrToNfdate(&n, &d, 9);
    EXPECT_EQ(memcmp(&d, &untouched, sizeof d), 0);
}

TEST(AttribCompare, FileTypes)
{
    struct {
        uint32_t mode;
        uint16_t type;
    } cases[] = {{S_IFDIR, 2}, {S_IFREG, 1}, {S_IFIFO, 4}, {S_IFCHR, 4}, {S_IFBLK, 4}, {S_IFLNK, 16}, {S_IFSOCK, 6}};
    // The permission bits are added to show that the type is taken from the format bits of the
    // mode alone.
    for (auto &c : cases) EXPECT_EQ(GetFileType(c.mode | 0755), c.type) << std::oct << c.mode;
}

// Gives each test a fresh directory below /tmp and removes it afterwards. Names passed to the
// helpers begin with a slash, because dir has none at its end.
class AttribRead : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a string literal.
        char tmpl[] = "/tmp/fioattr_test.XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }
    void writeFile(const std::string &name, size_t size)
    {
        FILE *f = fopen((dir + name).c_str(), "w");
        for (size_t i = 0; i < size; ++i) fputc('x', f);
        fclose(f);
    }
    // Reads one name through a temporary file specification with the directory as its file space.
    // With follow 0 a symbolic link is described itself, with 1 its target. The mount entries
    // remain the caller's; the tests pass local variables.
    int read(const std::string &name, Attrib *a, int follow = 0, fsMountEntry *entries = nullptr)
    {
        fileSpec_t *s = fmNewFileSpec(dir.c_str(), "", name.c_str());
        fmSetMountEntry(s, entries);
        int rc = fioGetAttrib(s, a, follow);
        fmDeleteFileSpec(s);
        return rc;
    }
};

TEST_F(AttribRead, SizesSparseFlagAndKinds)
{
    // The files are written in full, without holes, and the sparse flag still appears from two
    // bytes up. Readers of the flag cannot take it as proof of a hole.
    struct {
        size_t size;
        uint8_t sparse;
    } sizes[] = {{0, 0}, {1, 0}, {2, ATTR_FLAG_SPARSE}, {5000, ATTR_FLAG_SPARSE}};
    for (auto &s : sizes) {
        std::string name = "/f" + std::to_string(s.size);
        writeFile(name, s.size);
        Attrib a;
        ASSERT_EQ(read(name, &a), 0);
        EXPECT_EQ(a.size.lo, s.size);
        EXPECT_EQ(a.flags & ATTR_FLAG_SPARSE, s.sparse) << s.size;
        EXPECT_EQ(a.kind, ATTR_TYPE_FILE | ATTR_CLASS_ORDINARY | ATTR_BITS_KNOWN);
        EXPECT_EQ(a.version, 12);
        EXPECT_EQ(a.format, 1);
        EXPECT_EQ(a.plat.blockVersion, 2);
    }
    struct stat st;
    stat((dir + "/f5000").c_str(), &st);
    Attrib a;
    read("/f5000", &a);
    EXPECT_EQ(a.plat.inode, st.st_ino);
    EXPECT_EQ(a.plat.mode, st.st_mode);
    EXPECT_EQ(a.plat.uid, st.st_uid);
    // The record holds 32-bit signed times, so the system's wider value is narrowed the same way
    // before the comparison.
    EXPECT_EQ(a.plat.mtime, static_cast<int32_t>(st.st_mtime));

    // This has to come after the loop: a second name raises the link count of f1, and the exact
    // kind expected there leaves no room for the multi-link bit.
    ASSERT_EQ(link((dir + "/f1").c_str(), (dir + "/hard").c_str()), 0);
    ASSERT_EQ(read("/hard", &a), 0);
    EXPECT_EQ(a.kind & ATTR_MULTI_LINK, ATTR_MULTI_LINK);

    // The target is relative and resolves from the link's own directory, whatever the working
    // directory of the test is.
    ASSERT_EQ(symlink("f5000", (dir + "/link").c_str()), 0);
    ASSERT_EQ(read("/link", &a, 0), 0);
    EXPECT_EQ(a.kind, ATTR_TYPE_FILE | ATTR_CLASS_SYMLINK | ATTR_BITS_KNOWN);
    EXPECT_TRUE(S_ISLNK(a.plat.mode));
    ASSERT_EQ(read("/link", &a, 1), 0);
    EXPECT_EQ(a.size.lo, 5000u);
    EXPECT_EQ(a.kind & ATTR_CLASS_MASK, ATTR_CLASS_ORDINARY);

    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(read("/fifo", &a), 0);
    EXPECT_EQ(a.kind, ATTR_TYPE_SPECIAL | ATTR_CLASS_ORDINARY | ATTR_BITS_KNOWN);
    EXPECT_EQ(a.size.lo, 0u);

    Attrib dev;
    // Device numbers come from st_rdev, the device the node stands for, and not from st_dev, the
    // file system it lies on.
    fileSpec_t *s = fmNewFileSpec("/dev", "", "/null");
    ASSERT_EQ(fioGetAttrib(s, &dev, 1), 0);
    fmDeleteFileSpec(s);
    struct stat nul;
    stat("/dev/null", &nul);
    EXPECT_EQ(dev.plat.devMajor, major(nul.st_rdev));
    EXPECT_EQ(dev.plat.devMinor, minor(nul.st_rdev));
    EXPECT_EQ(dev.size.lo, 0u);

    ASSERT_EQ(read("/missing", &a), 104);
    // The kind is set on failure too, so a record left from an earlier read cannot pass for a
    // valid one.
    EXPECT_EQ(a.kind, ATTR_KIND_UNREADABLE);
    s = fmNewFileSpec("/proc", "", "/self");
    // This name exists, so its code 106 keeps a refused name apart from 104 for a missing one.
    EXPECT_EQ(fioGetAttrib(s, &a, 1), 106);
    EXPECT_EQ(a.kind, ATTR_KIND_UNREADABLE);
    fmDeleteFileSpec(s);
}

TEST_F(AttribRead, DirectoryClassFromMountEntries)
{
    mkdir((dir + "/root").c_str(), 0700);
    mkdir((dir + "/root/sub").c_str(), 0700);
    mkdir((dir + "/virt").c_str(), 0700);
    struct stat root;
    stat((dir + "/root").c_str(), &root);
    auto v64 = [](uint64_t v) { return pkSet64(static_cast<uint32_t>(v >> 32), static_cast<uint32_t>(v)); };

    // The virtual entry is recognised by its path, the others by device and root inode. Linking
    // virt to local makes a list of two, while nfs and elsewhere are each tried as a list of their
    // own.
    fsMountEntry virt{}, local{}, nfs{}, elsewhere{};
    virt.isVirtual = 1;
    snprintf(virt.fsName, sizeof virt.fsName, "%s/virt", dir.c_str());
    local.fsDevice = v64(root.st_dev);
    local.fsRootInode = v64(root.st_ino);
    // Copied while local has no successor, so the network entry ends its own list. It matches the
    // same directory as local, and the changed mount type alone moves the class from local root to
    // file system root.
    nfs = local;
    nfs.fsMountType = FS_MOUNT_TYPE_NETWORK;
    nfs.Remote = 1;
    // Same inode number, different device. The table expects the local root class for /root here
    // as well, so a differing device does not make the directory ordinary.
    elsewhere.fsDevice = v64(root.st_dev + 1);
    elsewhere.fsRootInode = v64(root.st_ino);
    virt.next = &local;

    struct {
        const char *name;
        fsMountEntry *entries;
        uint16_t cls;
    } cases[] = {
        {"/root", nullptr, ATTR_CLASS_ORDINARY},   {"/root", &virt, ATTR_CLASS_LOCAL_ROOT},
        {"/root/sub", &virt, ATTR_CLASS_ORDINARY}, {"/virt", &virt, ATTR_CLASS_FS_ROOT},
        {"/root", &nfs, ATTR_CLASS_FS_ROOT},       {"/root", &elsewhere, ATTR_CLASS_LOCAL_ROOT},
    };
    for (auto &c : cases) {
        Attrib a;
        ASSERT_EQ(read(c.name, &a, 0, c.entries), 0);
        EXPECT_EQ(a.kind & ATTR_TYPE_MASK, ATTR_TYPE_DIR);
        EXPECT_EQ(a.kind & ATTR_CLASS_MASK, c.cls) << c.name;
    }
}

TEST_F(AttribRead, ResetAndPlatformAnswers)
{
    writeFile("/ro", 3);
    chmod((dir + "/ro").c_str(), 0400);
    fileSpec_t *s = fmNewFileSpec(dir.c_str(), "", "/ro");
    EXPECT_EQ(fioResetAttrib(s), 0);
    struct stat st;
    stat((dir + "/ro").c_str(), &st);
    // The reset turns 0400 into 0600, which gives the owner write access again and nothing to
    // group or others.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(smIsFileResident(s), 1);
    fmSetFileName(s, "/gone");
    EXPECT_EQ(fioResetAttrib(s), 104);
    fmDeleteFileSpec(s);

    Attrib a{};
    // The largest size accepted is that of a signed 64-bit offset, 0x7fffffffffffffff. Setting the
    // top bit of the high word puts the value beyond it.
    a.size = pkSet64(0x7fffffff, 0xffffffff);
    EXPECT_TRUE(fioIsFilesizeSupported(&a));
    a.size.hi = 0x80000000u;
    EXPECT_FALSE(fioIsFilesizeSupported(&a));
    a.plat.mode = S_IFSOCK | 0777;
    EXPECT_TRUE(IsSocketFile(&a));
    char host[65];
    EXPECT_EQ(fioStartKey(host), 0);
    EXPECT_FALSE(IsVirtual("/anything"));
}

} // namespace
