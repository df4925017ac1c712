// The icon library file: exact bytes of what the writers produce, reading back, search, replacement, deletion,
// compaction and export, the built-in image, and refusal of damaged or truncated files.
#include "icontest.h"
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <glob.h>
#include <vector>

// Compares the library file byte for byte with images that putInt and putRecord assemble
// independently of the library's record writer. The helpers of IconLibTest wrap the open, transfer
// and close sequences for appending, searching and reading, and the tests then look at the file,
// at the returned data and at IconLibLastError. That status is shared by the static calls, so it
// is read straight after the call it belongs to. The damage tests start from sample(), cut or
// patch it, and expect each operation to refuse it and leave its bytes as they were.
extern "C" const int icon_memory_size;

namespace {

using vrktest::Bytes;
using IL = IconLibrary;

// This uses the library's own integer writer, so a wrong byte order would cancel out in the
// comparisons; the append test therefore also spells out some raw bytes.
void putInt(Bytes &b, int v)
{
    unsigned char p[4];
    iconLibSetInt(p, v);
    b.insert(b.end(), p, p + 4);
}

// The eight bytes are copied by count and carry no terminator; the four zeros that follow them in
// an empty library are the end marker.
Bytes magic() { return Bytes(kIconLibMagic, kIconLibMagic + 8); }

// One record as the writer lays it out, with optional slack after the payload.
void putRecord(Bytes &b, const std::string &name, int type, const Bytes &picture, int slack = 0, bool deleted = false)
{
    // The stored length counts the terminating zero: "ab" gives 3.
    int nameLength = static_cast<int>(name.size()) + 1;
    // The payload covers the name length field, the name, the type and the picture: for "ab" with
    // three bytes, 4 + 3 + 4 + 3 = 14.
    int payload = 4 + nameLength + 4 + static_cast<int>(picture.size());
    // The record length counts everything behind itself, slack included, so that a reader can step
    // to the next record without looking at the payload.
    putInt(b, payload + 4 + slack);
    // Deletion only sets the payload length to 0. The record length stays, because the records
    // behind it are found through it.
    putInt(b, deleted ? 0 : payload);
    putInt(b, nameLength);
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    putInt(b, type);
    b.insert(b.end(), picture.begin(), picture.end());
    // The filler is not zero, so slack that is taken for picture data or an end marker, or copied
    // by compaction, shows up in a comparison.
    b.insert(b.end(), static_cast<size_t>(slack), 0xEE);
}

class IconLibTest : public vrktest::IconScratchTest {
protected:
    static void writeFile(const Bytes &b, const char *path = kIconLibFile)
    {
        // The temporary stream is closed at the end of the statement, so the library sees the
        // complete file. Truncating matters where a shorter image replaces a longer one.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // True only if the full count was accepted and the status after the close is still good. The
    // close has to come first, as it belongs to completing the record.
    static bool append(const char *name, int type, const Bytes &picture)
    {
        IL *lib = IL::IconLibWriteOpen(name, type);
        if (!lib) return false;
        int n = static_cast<int>(picture.size());
        bool ok = lib->IconLibWriteWrite(picture.data(), n) == n;
        IL::IconLibWriteClose(lib);
        return ok && IL::IconLibLastError() == IconLibOk;
    }
    // Every live record the search reports: name, type, size.
    static std::vector<std::string> listing(char fileOnly = 1, IconLibError *end = nullptr)
    {
        std::vector<std::string> out;
        IL *lib = IL::IconLibSearchOpen(fileOnly);
        if (!lib) {
            // Passing on the status of the failed open lets a test tell a refused library from an
            // empty one, since both give an empty list.
            if (end) *end = IL::IconLibLastError();
            return out;
        }
        char name[kIconLibNameMax];
        int type, size;
        // The search returns false both at the end marker and on damage; the status read after the
        // loop tells the two apart.
        while (lib->IconLibSearchNext(name, &type, &size))
            out.push_back(std::string(name) + "/" + std::to_string(type) + "/" + std::to_string(size));
        if (end) *end = IL::IconLibLastError();
        IL::IconLibSearchClose(lib);
        return out;
    }
    static Bytes readPicture(const char *name, int *type = nullptr, char fileOnly = 1)
    {
        int t = -1, size = -1;
        IL *lib = IL::IconLibReadOpen(name, &t, &size, fileOnly);
        // A missing record gives an empty result, just like a picture of no bytes, and leaves the
        // caller's type untouched.
        if (!lib) return {};
        Bytes b(static_cast<size_t>(size));
        EXPECT_EQ(lib->IconLibReadRead(b.data(), size), size);
        IL::IconLibReadClose(lib);
        if (type) *type = t;
        return b;
    }
};

TEST_F(IconLibTest, CreateWritesMagicAndEndMarkerOnly)
{
    // Existing content, longer than an empty library, shows that creating one replaces the file
    // instead of overwriting its start.
    writeFile(Bytes(50, 'x'));
    ASSERT_TRUE(IL::IconLibCreate());
    Bytes expect = magic();
    putInt(expect, 0);
    EXPECT_EQ(readFile(), expect);
    IconLibError end;
    EXPECT_TRUE(listing(1, &end).empty());
    EXPECT_EQ(end, IconLibOk);
    // The -7 values reveal what a failed lookup writes: the type is left alone, but the size is
    // set to 0.
    int type = -7, size = -7;
    EXPECT_EQ(IL::IconLibReadOpen("file", &type, &size, 1), nullptr);
    EXPECT_EQ(IL::IconLibLastError(), IconLibNotFound);
    EXPECT_EQ(type, -7);
    EXPECT_EQ(size, 0);
}

TEST_F(IconLibTest, AppendLaysOutRecordsExactlyAndReadsThemBack)
{
    ASSERT_TRUE(IL::IconLibCreate());
    ASSERT_TRUE(append("ab", 77001, {1, 2, 3}));
    ASSERT_TRUE(append("wide", 77003, Bytes(600, 0x5A)));
    Bytes expect = magic();
    putRecord(expect, "ab", 77001, {1, 2, 3});
    putRecord(expect, "wide", 77003, Bytes(600, 0x5A));
    putInt(expect, 0);
    ASSERT_EQ(readFile(), expect);
    // Least significant byte first: record length 18 = 4 + payload 14 (4 + 3 + 4 + 3).
    EXPECT_EQ(Bytes(expect.begin() + 8, expect.begin() + 16), (Bytes{18, 0, 0, 0, 14, 0, 0, 0}));
    // The type of "ab" starts at 23: 8 bytes of magic, three length fields of 4 and a name of 3.
    // 77001 is 0x12CC9.
    EXPECT_EQ(Bytes(expect.begin() + 23, expect.begin() + 27), (Bytes{0xC9, 0x2C, 0x01, 0x00})); // 77001

    EXPECT_EQ(listing(), (std::vector<std::string>{"ab/77001/3", "wide/77003/600"}));
    int type = 0;
    EXPECT_EQ(readPicture("ab", &type), (Bytes{1, 2, 3}));
    EXPECT_EQ(type, 77001);
    EXPECT_EQ(readPicture("wide"), Bytes(600, 0x5A));
    // Names compare exactly, terminator included.
    int size;
    // "a" is a prefix of the stored "ab" and "abc" extends it, so neither a match on the shorter
    // length nor one on the stored letters alone would pass.
    EXPECT_EQ(IL::IconLibReadOpen("a", &type, &size, 1), nullptr);
    EXPECT_EQ(IL::IconLibReadOpen("abc", &type, &size, 1), nullptr);
}

TEST_F(IconLibTest, ReadReadStopsAtTheRemainingBytes)
{
    ASSERT_TRUE(IL::IconLibCreate());
    ASSERT_TRUE(append("pic", 77002, {9, 8, 7, 6, 5}));
    int type, size;
    IL *lib = IL::IconLibReadOpen("pic", &type, &size, 1);
    ASSERT_NE(lib, nullptr);
    unsigned char buf[16] = {};
    EXPECT_EQ(lib->IconLibReadRead(buf, 2), 2);
    // Ten bytes are asked for but only three of the five are left, and the count returned says so.
    EXPECT_EQ(lib->IconLibReadRead(buf + 2, 10), 3);
    // This reads to the start of the buffer on purpose: if anything were still copied, it would
    // overwrite the 9 and 8 checked next.
    EXPECT_EQ(lib->IconLibReadRead(buf, 10), 0);
    EXPECT_EQ(Bytes(buf, buf + 5), (Bytes{9, 8, 7, 6, 5}));
    IL::IconLibReadClose(lib);
    IL::IconLibReadClose(nullptr);
    // Only read handles read, only write handles write.
    IL *search = IL::IconLibSearchOpen(1);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->IconLibReadRead(buf, 4), 0);
    EXPECT_EQ(search->IconLibWriteWrite(buf, 4), 0);
    IL::IconLibWriteClose(search); // closed and released, nothing written
}

TEST_F(IconLibTest, ReplacingANameDeletesTheOlderRecordUntilReorganised)
{
    ASSERT_TRUE(IL::IconLibCreate());
    ASSERT_TRUE(append("one", 77001, {1}));
    ASSERT_TRUE(append("two", 77001, {2, 2}));
    ASSERT_TRUE(append("one", 77003, {3, 3, 3}));
    Bytes expect = magic();
    // Only the payload length of the older record changes; its name, type and picture bytes stay
    // in the file until compaction.
    putRecord(expect, "one", 77001, {1}, 0, true);
    putRecord(expect, "two", 77001, {2, 2});
    putRecord(expect, "one", 77003, {3, 3, 3});
    putInt(expect, 0);
    ASSERT_EQ(readFile(), expect);
    EXPECT_EQ(listing(), (std::vector<std::string>{"two/77001/2", "one/77003/3"}));
    EXPECT_EQ(readPicture("one"), (Bytes{3, 3, 3}));

    struct stat before;
    // A mode unlike the usual default shows whether the compacted file takes over the permissions
    // of the one it replaces.
    ASSERT_EQ(chmod(kIconLibFile, 0640), 0);
    ASSERT_EQ(stat(kIconLibFile, &before), 0);
    ASSERT_TRUE(IL::IconLibReorg());
    Bytes compact = magic();
    putRecord(compact, "two", 77001, {2, 2});
    putRecord(compact, "one", 77003, {3, 3, 3});
    putInt(compact, 0);
    EXPECT_EQ(readFile(), compact);
    struct stat after;
    ASSERT_EQ(stat(kIconLibFile, &after), 0);
    // The mask removes the file type bits, which st_mode also holds.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    glob_t g;
    EXPECT_EQ(glob("icons.ncc.*", 0, nullptr, &g), GLOB_NOMATCH) << "the scratch file is gone";
    globfree(&g);
}

TEST_F(IconLibTest, ReorganisingDropsSlackAndDeletedRecordsAndKeepsOrder)
{
    Bytes lib = magic();
    // The deleted record has slack of its own, so the search has to skip it by its record length;
    // its payload length is 0.
    putRecord(lib, "gone", 77001, {4, 4}, 3, true);
    putRecord(lib, "first", 77002, {1, 2}, 5);
    putRecord(lib, "second", 77001, {7}, 0);
    putRecord(lib, "third", 77003, Bytes(1200, 3), 9);
    putInt(lib, 0);
    writeFile(lib);
    EXPECT_EQ(listing(), (std::vector<std::string>{"first/77002/2", "second/77001/1", "third/77003/1200"}));
    // The size comes from the payload length, so the nine slack bytes are not part of the picture.
    EXPECT_EQ(readPicture("third"), Bytes(1200, 3));
    ASSERT_TRUE(IL::IconLibReorg());
    Bytes expect = magic();
    // Without its slack of 5 the record length of "first" falls from 25 to 20: 4 + payload 16 (4 +
    // 6 + 4 + 2).
    putRecord(expect, "first", 77002, {1, 2});
    putRecord(expect, "second", 77001, {7});
    putRecord(expect, "third", 77003, Bytes(1200, 3));
    putInt(expect, 0);
    EXPECT_EQ(readFile(), expect);
}

TEST_F(IconLibTest, DeleteMarksOnlyTheNamedRecord)
{
    ASSERT_TRUE(IL::IconLibCreate());
    ASSERT_TRUE(append("keep", 77001, {1}));
    ASSERT_TRUE(append("drop", 77001, {2}));
    Bytes before = readFile();
    // An unknown name, an empty one, a prefix of "drop" and null: none may match, and comparing
    // the whole file proves that nothing was marked.
    for (const char *name : {"absent", "", "dro", static_cast<const char *>(nullptr)}) {
        IL::IconLibDelete(name);
        EXPECT_EQ(readFile(), before) << (name ? name : "(null)");
    }
    IL::IconLibDelete("drop");
    Bytes expect = magic();
    putRecord(expect, "keep", 77001, {1});
    putRecord(expect, "drop", 77001, {2}, 0, true);
    putInt(expect, 0);
    EXPECT_EQ(readFile(), expect);
    EXPECT_EQ(listing(), (std::vector<std::string>{"keep/77001/1"}));
    // A deleted name can be appended again.
    ASSERT_TRUE(append("drop", 77003, {5}));
    // The deleted "drop" still comes earlier in the file, so reading has to pass over it to reach
    // the new one.
    EXPECT_EQ(readPicture("drop"), (Bytes{5}));
}

TEST_F(IconLibTest, NamesUpToNinetyNineCharacters)
{
    ASSERT_TRUE(IL::IconLibCreate());
    // 99 characters and the terminator make 100, the largest name length a record may hold.
    std::string longest(99, 'n'), tooLong(100, 'n');
    ASSERT_TRUE(append(longest.c_str(), 77001, {1}));
    EXPECT_EQ(readPicture(longest.c_str()), (Bytes{1}));
    EXPECT_EQ(listing(), (std::vector<std::string>{longest + "/77001/1"}));
    Bytes before = readFile();
    // These names are refused at the open, before any byte is written, which the file comparison
    // at the end confirms.
    for (const char *bad : {tooLong.c_str(), "", static_cast<const char *>(nullptr)}) {
        EXPECT_EQ(IL::IconLibWriteOpen(bad, 77001), nullptr);
        EXPECT_EQ(IL::IconLibLastError(), IconLibBadName);
    }
    int type, size;
    EXPECT_EQ(IL::IconLibReadOpen(tooLong.c_str(), &type, &size, 1), nullptr);
    // Reading treats a name that is too long as simply not there; only writing reports it as a bad
    // name.
    EXPECT_EQ(IL::IconLibLastError(), IconLibNotFound);
    EXPECT_EQ(readFile(), before);
}

TEST_F(IconLibTest, ExportWritesTheSourceArray)
{
    ASSERT_TRUE(IL::IconLibCreate());
    ASSERT_TRUE(IL::IconLibCreateCFile("out.c"));
    Bytes text = readFile("out.c");
    // The twelve values are the magic and the end marker. The closing 0 is one more element, so
    // the array is one byte longer than the library.
    EXPECT_EQ(
        std::string(text.begin(), text.end()),
        "/* automatic generated icon-datafile */ \n/* MUST NOT BE CHANGED */ \n\nchar icon_memory_datei[] =\n {\n  "
        "0x4e, 0x43, 0x43, 0x2d, 0x31, 0x37, 0x30, 0x31, 0x00, 0x00, 0x00, 0x00, \n  0  };\n");
    // The export compacts first.
    ASSERT_TRUE(append("x", 77001, {0xAB}));
    // The second "x" marks the first as deleted, so 0xab is still in the file until the export
    // compacts it.
    ASSERT_TRUE(append("x", 77001, {0xCD}));
    ASSERT_TRUE(IL::IconLibCreateCFile("out.c"));
    text = readFile("out.c");
    std::string s(text.begin(), text.end());
    EXPECT_EQ(s.find("0xab"), std::string::npos);
    EXPECT_NE(s.find("0xcd"), std::string::npos);
    // One record is left: two length fields of 4 and a payload of 11 (4 + 2 + 4 + 1) make 19 bytes
    // after compaction, next to 12 for the magic and end marker.
    EXPECT_EQ(readFile().size(), 12u + 19u);
    EXPECT_FALSE(IL::IconLibCreateCFile("no/such/dir/out.c"));
    EXPECT_FALSE(IL::IconLibCreateCFile(nullptr));
    unlink(kIconLibFile);
    EXPECT_FALSE(IL::IconLibCreateCFile("out2.c"));
    // A library that cannot be opened must not leave an empty output file behind.
    EXPECT_NE(access("out2.c", F_OK), 0);
}

TEST_F(IconLibTest, MissingOrForeignFilesAreRefusedAndLeftAlone)
{
    int type, size;
    EXPECT_EQ(IL::IconLibSearchOpen(1), nullptr);
    EXPECT_EQ(IL::IconLibLastError(), IconLibCannotOpen);
    EXPECT_EQ(IL::IconLibWriteOpen("a", 77001), nullptr);
    EXPECT_EQ(IL::IconLibLastError(), IconLibCannotOpen);
    EXPECT_FALSE(IL::IconLibReorg());
    // None of the refused calls may create the file as a side effect.
    EXPECT_NE(access(kIconLibFile, F_OK), 0);

    // Only the last byte of the magic differs, so the comparison has to cover all eight.
    Bytes foreign = {'N', 'C', 'C', '-', '1', '7', '0', '2', 0, 0, 0, 0};
    writeFile(foreign);
    EXPECT_EQ(IL::IconLibSearchOpen(1), nullptr);
    EXPECT_EQ(IL::IconLibLastError(), IconLibNotLibrary);
    EXPECT_EQ(IL::IconLibReadOpen("a", &type, &size, 1), nullptr);
    EXPECT_EQ(IL::IconLibWriteOpen("a", 77001), nullptr);
    IL::IconLibDelete("a");
    EXPECT_FALSE(IL::IconLibReorg());
    EXPECT_EQ(IL::IconLibLastError(), IconLibNotLibrary);
    EXPECT_EQ(readFile(), foreign);
    Bytes m = magic();
    // Five correct bytes are still no library: the file ends inside the magic.
    writeFile(Bytes(m.begin(), m.begin() + 5));
    EXPECT_EQ(IL::IconLibSearchOpen(1), nullptr);
    EXPECT_STRNE(IL::IconLibErrorText(IconLibDamaged), IL::IconLibErrorText(IconLibNotLibrary));
}

// A valid library of three records with a deleted one between them.
Bytes sample()
{
    // Layout by offset: alpha from 8, the deleted record from 34, beta from 57, the end marker
    // from 121, 125 bytes in total. The tests below depend on these places and on the order.
    Bytes b = magic();
    putRecord(b, "alpha", 77001, {1, 2, 3, 4});
    putRecord(b, "old", 77002, {5}, 2, true);
    putRecord(b, "beta", 77003, Bytes(40, 6), 3);
    putInt(b, 0);
    return b;
}

TEST_F(IconLibTest, EveryTruncationIsRefusedWithoutReadingPastTheEnd)
{
    Bytes good = sample();
    // The cuts start at 8 so that the magic stays whole and the answer is damage, not a foreign
    // file.
    for (size_t cut = 8; cut < good.size(); ++cut) {
        Bytes b(good.begin(), good.begin() + static_cast<long>(cut));
        writeFile(b);
        IconLibError end = IconLibOk;
        std::vector<std::string> found = listing(1, &end);
        EXPECT_EQ(end, IconLibDamaged) << cut;
        // At a cut of 121 both live records are complete and only the end marker is missing, yet
        // beta must not be reported: a record counts only if the next length field also fits in
        // the file.
        EXPECT_LE(found.size(), 1u) << cut;
        int type, size;
        EXPECT_EQ(IL::IconLibReadOpen("beta", &type, &size, 1), nullptr) << cut;
        EXPECT_EQ(IL::IconLibLastError(), IconLibDamaged) << cut;
        EXPECT_EQ(IL::IconLibWriteOpen("gamma", 77001), nullptr) << cut;
        IL::IconLibDelete("beta");
        EXPECT_FALSE(IL::IconLibReorg()) << cut;
        // Writing, deleting and compacting were all tried on the cut file; none may repair it or
        // change a byte.
        EXPECT_EQ(readFile(), b) << cut;
    }
    writeFile(good);
    EXPECT_EQ(listing(), (std::vector<std::string>{"alpha/77001/4", "beta/77003/40"}));
}

TEST_F(IconLibTest, ImpossibleFieldsAreDamage)
{
    // Offsets into sample(): alpha's record at 8 (record length, payload length, name length at 16, name at 20).
    struct Case {
        const char *what;
        size_t offset;
        // Alpha has record length 22, payload length 18 and name length 6. A payload of 8 is used
        // up by the name length and the type, and a name length of 20 would need a payload of at
        // least 28. 0x7FFFFFF0 is 15 below the largest int, so adding an offset of 16 to it in int
        // would overflow.
        int value;
    } cases[] = {
        {"negative record length", 8, -8},
        {"record length below the payload field", 8, 2},
        {"record length beyond the file", 8, 100000},
        {"record length past int range arithmetic", 8, 0x7FFFFFF0},
        {"payload longer than the record", 12, 30},
        {"payload too short for a name", 12, 8},
        {"name length 0", 16, 0},
        {"name length above 100", 16, 101},
        {"name length beyond the payload", 16, 20},
        {"name without terminator", 16, 5},
        {"name with a zero inside", 20, 0x00616C61}, // the name becomes "ala\0a\0"
    };
    for (const Case &c : cases) {
        Bytes b = sample();
        // Each case changes one integer in a fresh copy, so a refusal can be put down to that
        // field alone.
        iconLibSetInt(b.data() + c.offset, c.value);
        writeFile(b);
        IconLibError end = IconLibOk;
        // The damage is in the first record, so the search has to stop before reporting anything.
        EXPECT_TRUE(listing(1, &end).empty()) << c.what;
        EXPECT_EQ(end, IconLibDamaged) << c.what;
        int type, size;
        // Beta's own bytes are intact, but it lies behind the damage and can only be reached
        // through alpha's lengths.
        EXPECT_EQ(IL::IconLibReadOpen("beta", &type, &size, 1), nullptr) << c.what;
        EXPECT_EQ(IL::IconLibWriteOpen("beta", 77001), nullptr) << c.what;
        EXPECT_FALSE(IL::IconLibReorg()) << c.what;
        EXPECT_EQ(readFile(), b) << c.what;
    }
    // Bytes after the end marker: readers stop at the marker, writers refuse to append behind them.
    Bytes tail = sample();
    tail.insert(tail.end(), {1, 2, 3, 4, 5});
    writeFile(tail);
    EXPECT_EQ(listing().size(), 2u);
    EXPECT_EQ(IL::IconLibWriteOpen("gamma", 77001), nullptr);
    EXPECT_EQ(IL::IconLibLastError(), IconLibDamaged);
    EXPECT_EQ(readFile(), tail);
}

TEST_F(IconLibTest, AFailedAppendKeepsTheLibraryAndTheOlderPicture)
{
    ASSERT_TRUE(IL::IconLibCreate());
    ASSERT_TRUE(append("pic", 77001, {1, 2}));
    Bytes before = readFile();
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Passing the size limit raises SIGXFSZ, whose default action ends the process. When it is
    // ignored, the write fails with an error that the library can report.
    sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // The file is 34 bytes long, so the limit is 64. The new record's fields need 20 bytes and
    // fit, but the 200 picture bytes do not. Only the soft limit is lowered, so that it can be
    // raised again without privileges.
    small.rlim_cur = before.size() + 30;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    IL *lib = IL::IconLibWriteOpen("pic", 77003);
    ASSERT_NE(lib, nullptr);
    Bytes big(200, 9);
    // The failed write reports 0, not the part that might have fitted.
    EXPECT_EQ(lib->IconLibWriteWrite(big.data(), 200), 0);
    EXPECT_EQ(lib->IconLibWriteWrite(big.data(), 1), 0) << "an abandoned record takes no more bytes";
    IL::IconLibWriteClose(lib);
    EXPECT_EQ(IL::IconLibLastError(), IconLibWriteFailed);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    // The file has its old length and end marker again, and the older "pic" is still live: it may
    // be marked deleted only once its replacement is complete.
    EXPECT_EQ(readFile(), before);
    EXPECT_EQ(readPicture("pic"), (Bytes{1, 2}));
}

TEST_F(IconLibTest, TheBuiltInImageIsReadWithoutTheFile)
{
    static const char *const order[] = {
        "selecta",  "selectp",  "password", "passold",  "selectf", "selectn",  "bkup",     "bkupp",    "bkupx",
        "rest",     "restp",    "restx",    "arch",     "archp",   "archx",    "ret",      "retp",     "retx",
        "start",    "startp",   "qumsplsh", "option32", "filedel", "inact12",  "bkarch",   "rdest",    "uview32",
        "plcyinf",  "info32",   "search",   "alist",    "coninfo", "prompt",   "rrest",    "descrip",  "drive",
        "file",     "machine",  "network",  "descrp32", "drive32", "file32",   "machin32", "netwrk32", "fexist",
        "tbinfo",   "tbmagnif", "tbsel",    "tbdesel",  "tbactiv", "tbinact",  "qumfold1", "qumfold2", "qumfld32",
        "archive",  "backup",   "retriev",  "restore",  "startup", "archivex", "backupx",  "retrievx", "restorex",
        "startupx", "lightneu", "lightrcv", "lightsnd", "activ24", "point24",  "point32",  "option24", "inact24",
        "rest24",   "arch24",   "adel24",   "bkup24",   "est24",   "ret24",    "filton24", "fltoff24"};
    std::vector<std::string> found = listing(0);
    // The fatal check on the count keeps the loop below from indexing past the end of the list.
    ASSERT_EQ(found.size(), 80u);
    for (size_t i = 0; i < 80; ++i) EXPECT_EQ(found[i].substr(0, found[i].find('/')), order[i]);
    // Sizes follow the index picture layout: 12 header bytes, 768 for the palette and one byte per
    // pixel, here 12 x 12, so 924.
    EXPECT_EQ(found[0], "selecta/77002/" + std::to_string(12 + 768 + 144));
    EXPECT_EQ(found[20], "qumsplsh/77002/" + std::to_string(12 + 768 + 412 * 90));
    EXPECT_EQ(found[24], "bkarch/77002/" + std::to_string(12 + 768 + 48 * 48));
    int type = 0;
    Bytes pic = readPicture("tbinfo", &type, 0);
    ASSERT_EQ(pic.size(), 12u + 768 + 576);
    EXPECT_EQ(type, 77002);
    // The picture starts with its width, followed by its height four bytes later; 24 x 24 gives
    // the 576 pixel bytes above.
    EXPECT_EQ(iconLibGetInt(pic.data()), 24);
    EXPECT_EQ(iconLibGetInt(pic.data() + 4), 24);
    // The same reads without the image come from the file, which is not there.
    EXPECT_EQ(IL::IconLibSearchOpen(1), nullptr);

    // The array is the library (178,745 bytes) and one further 0.
    EXPECT_EQ(icon_memory_size, 178745 + 1);
}

TEST_F(IconLibTest, AnImageWhoseFirstByteIsZeroCountsAsAbsent)
{
    unsigned char blank[20] = {0};
    IL::IconLibSetImage(blank, sizeof blank);
    // With the image counted as absent and no file created yet, there is nothing to search even
    // when the image is allowed.
    EXPECT_EQ(IL::IconLibSearchOpen(0), nullptr);
    ASSERT_TRUE(IL::IconLibCreate());
    ASSERT_TRUE(append("fromfile", 77001, {1}));
    // The argument 0 allows the image, but as there is none the records come from the file.
    EXPECT_EQ(listing(0), (std::vector<std::string>{"fromfile/77001/1"}));
    // A damaged image is refused as a file would be.
    Bytes image = sample();
    // Six bytes less removes the end marker and two of beta's three slack bytes. Alpha is still
    // whole and is listed; beta's record length now points past the end.
    image.resize(image.size() - 6);
    IL::IconLibSetImage(image.data(), static_cast<int64_t>(image.size()));
    IconLibError end;
    EXPECT_EQ(listing(0, &end).size(), 1u);
    EXPECT_EQ(end, IconLibDamaged);
}

} // namespace
