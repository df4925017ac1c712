// Operand and path parsing against a mount table of the test's own (/, /home, a remote /mnt/nfs and a scratch
// directory mounted where the current directory matters): canonical paths, the local file-space split, backup and
// destination operands, the path walk, the early option scan, the operand array and the network-name splitters.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "common/filem/filespec.h"
#include "common/filem/fmparse.h"
#include "common/fs/fslist.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlstest.h"
#include "common/opt/optobj.h"
#include "common/opt/opttable.h"

namespace {

// Feeds tables of operands and paths to the parsers and compares the pieces that come back. The
// mount-table tests run in MountFixture, which changes state of the whole process: the current
// directory, the mount table path and the global optionObjectP. Its SetUp must therefore finish
// before a parser is called, and its TearDown undoes the changes. Specifications returned by the
// operand parsers pass through expectSpec or a SpecPtr, which free them. The option scan has a
// fixture of its own that owns the scanned values, and the remaining tests keep their state in
// local variables.
struct SpecDeleter {
    void operator()(fileSpec_t *s) const { fmDeleteFileSpec(s); }
};
using SpecPtr = std::unique_ptr<fileSpec_t, SpecDeleter>;

// A scratch directory T with T/u in it, a mount table naming /, /home, /mnt/nfs and T (or the lines given), the
// process's options object, and the current directory T/u; everything put back afterwards.
class MountFixture : public ::testing::Test {
protected:
    std::string root, table;
    optionObject *options = nullptr;
    char savedCwd[FM_PATH_BUF + 1] = "";

    void SetUp() override
    {
        char tmpl[] = "/tmp/fmparse_test.XXXXXX";
        // mkdtemp replaces the X's in tmpl itself, so root can be copied from it only after this
        // call.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        table = root + "/mounts";
        ASSERT_EQ(mkdir((root + "/u").c_str(), 0700), 0);
        // The proc line is there to be passed over: LocalFileSpaceSplit expects /proc/1 to fall
        // under "/", not under /proc.
        writeTable({"/dev/sda1 / ext4 rw 0 0", "proc /proc proc rw 0 0", "/dev/sda2 /home ext4 rw 0 0",
                    "server:/export /mnt/nfs nfs4 rw 0 0", "/dev/sdb1 " + root + " ext4 rw 0 0"});
        setClientType(CLIENT_BACKUP);
        // Must come before the chdir below, since TearDown returns to this path.
        ASSERT_NE(getcwd(savedCwd, sizeof savedCwd), nullptr);
        ASSERT_EQ(chdir((root + "/u").c_str()), 0);
    }
    void TearDown() override
    {
        // Leaves the scratch directory before it is removed, so that later tests do not start in a
        // deleted directory.
        EXPECT_EQ(chdir(savedCwd), 0);
        fsSetMountTablePath(nullptr);
        if (options) delete_optionObject(options);
        optionObjectP = nullptr;
        std::string cmd = "rm -rf '" + root + "'";
        (void)system(cmd.c_str());
    }
    // Overwrites the same file, so a test can call it again to take mount points away halfway
    // through. The ASSERT in it ends just this helper, not the calling test.
    void writeTable(const std::vector<std::string> &lines)
    {
        FILE *f = fopen(table.c_str(), "w");
        ASSERT_NE(f, nullptr);
        for (const std::string &l : lines) fprintf(f, "%s\n", l.c_str());
        fclose(f);
        fsSetMountTablePath(table.c_str());
    }
    // Replaces the options object; optionObjectP has to follow at once, because it would otherwise
    // point at the deleted one.
    void setClientType(cliType_t type)
    {
        if (options) delete_optionObject(options);
        options = new_optionObject(type, nullptr);
        optionObjectP = options;
    }
};

// One operand with its expected outcome. When ok is false the three strings are not compared, so
// the tables leave them empty.
struct SpecCase {
    std::string operand;
    bool ok;
    std::string fs, hl, ll;
};

// Takes ownership of raw, and wraps it before the first assertion so that a failing ASSERT still
// frees it. An expected failure is complete once the null pointer has been confirmed.
void expectSpec(fileSpec_t *raw, const SpecCase &c)
{
    SpecPtr s(raw);
    SCOPED_TRACE(c.operand);
    ASSERT_EQ(s != nullptr, c.ok);
    if (!s) return;
    EXPECT_EQ(s->fs, c.fs);
    EXPECT_EQ(s->hl, c.hl);
    EXPECT_EQ(s->ll, c.ll);
}

// Inner double delimiters collapse, but a leading pair stays, as in //srv/x/../y, which becomes
// //srv/y. A trailing delimiter survives: /a/./b//c/ becomes /a/b/c/. The short forms are pinned
// as they come out: "/.." is unchanged and "/./" becomes "/.", while "..." counts as an ordinary
// name.
TEST(DoCanon, Table)
{
    const struct {
        const char *in, *out;
    } cases[] = {
        {"/a/./b//c/", "/a/b/c/"},
        {"/a/b/../c", "/a/c"},
        {"/a/..", "/"},
        {"/..", "/.."},
        {"//srv/x/../y", "//srv/y"},
        {"/a/b/../../..", "/"},
        {"/./", "/."},
        {"/", "/"},
        {"/a/../", "/"},
        {"/home/u/.", "/home/u"},
        {"a/./b/", "a/b/"},
        {"/a//../b/./", "/b/"},
        {"/x/...", "/x/..."},
        {"", ""},
    };
    for (const auto &c : cases) {
        char buffer[64];
        // DoCanon rewrites its argument in place, so the literal is first copied to writable
        // memory; a new case must fit the 64 bytes with its terminator.
        strcpy(buffer, c.in);
        DoCanon(buffer, '/');
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
}

// A mount point matches at a component boundary, so /homework belongs to "/" and not to /home. The
// rest keeps its leading delimiter, which means that under "/" it is the whole path, except that
// "/" itself leaves an empty rest. The scratch directory shows the longer of two matching mount
// points winning.
TEST_F(MountFixture, LocalFileSpaceSplit)
{
    const struct {
        std::string path, fs, rest;
    } cases[] = {
        {"/home/u/f", "/home", "/u/f"}, {"/homework", "/", "/homework"},  {"/", "/", ""},
        {"/home", "/home", ""},         {"/mnt/nfs/x", "/mnt/nfs", "/x"}, {"/proc/1", "/", "/proc/1"},
        {root + "/u/f", root, "/u/f"},  {"/home/", "/home", "/"},
    };
    for (const auto &c : cases) {
        volSpec_t *vol = fmNewVolSpec("");
        char fs[FM_PATH_BUF] = "";
        // The "#" proves that the rest is written even when it is empty: for /home it must be
        // replaced by "".
        char rest[FM_PATH_BUF] = "#";
        psParseLocalFS(c.path.c_str(), fs, rest, vol);
        EXPECT_EQ(fs, c.fs) << c.path;
        EXPECT_EQ(rest, c.rest) << c.path;
        EXPECT_EQ(vol->fs, c.fs) << c.path;
        fmDeleteVolSpec(vol);
    }

    // Under no mount point the caller's file space stays and the rest is the whole path.
    writeTable({"/dev/sda2 /home ext4 rw 0 0"});
    volSpec_t *vol = fmNewVolSpec("");
    char fs[FM_PATH_BUF] = "keep";
    char rest[FM_PATH_BUF] = "";
    psParseLocalFS("/etc/passwd", fs, rest, vol);
    EXPECT_STREQ(fs, "keep");
    EXPECT_STREQ(rest, "/etc/passwd");
    // The file space that stayed is also copied to the volume specification, which started out
    // empty.
    EXPECT_STREQ(vol->fs, "keep");
    // The rest may be null when the caller wants just the file space.
    psParseLocalFS("/home/x", fs, nullptr, vol);
    EXPECT_STREQ(fs, "/home");
    fmDeleteVolSpec(vol);
}

TEST_F(MountFixture, BackupOperands)
{
    // The two sides of the name limit: 255 characters after the delimiter are accepted and 256 are
    // refused.
    const std::string c255(255, 'c'), c256(256, 'c');
    const SpecCase cases[] = {
        {"f.txt", true, root, "/u", "/f.txt"},
        {".", true, root, "", "/u"},
        {"../x/", true, root, "/x", "/*"},
        {"sub/*.c", true, root, "/u/sub", "/*.c"},
        {"/etc/", true, "/", "/etc", "/*"},
        {"/etc/pass?d", true, "/", "/etc", "/pass?d"},
        {"/home/u/*.c", true, "/home", "/u", "/*.c"},
        {"/home", true, "/home", "", ""},
        {"/home/", true, "/home", "", "/*"},
        {"/", true, "/", "", ""},
        {"/a//b/../c/./d", true, "/", "/a/c", "/d"},
        {"/mnt/nfs/data/f", true, "/mnt/nfs", "/data", "/f"},
        {"/home/*/x", false, "", "", ""},
        {"/ho?e/u/x", false, "", "", ""},
        {"/tmp/" + c255, true, "/", "/tmp", "/" + c255},
        {"/tmp/" + c256, false, "", "", ""},
        {"/" + std::string(1023, 'a'), false, "", "", ""},
        {std::string(1020, 'r'), false, "", "", ""},
    };
    for (const SpecCase &c : cases) expectSpec(parseBackOperand(c.operand.c_str()), c);

    SpecPtr s(parseBackOperand("/home/u/f"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->fsID, 0u);
    EXPECT_EQ(s->tsaType, FM_TSA_NONE);
    EXPECT_EQ(s->isDestination, 0u);
    EXPECT_STREQ(fmGetFullName(s.get()), "/home/u/f");
    EXPECT_EQ(parseBackOperand(nullptr), nullptr);
}

// A relative operand in the root directory gets no doubled delimiter, so its file space is still found.
TEST_F(MountFixture, RelativeOperandInTheRoot)
{
    ASSERT_EQ(chdir("/"), 0);
    expectSpec(parseBackOperand("home/u"), {"home/u", true, "/home", "", "/u"});
    // The temporary source specification lives until the end of the full expression, so its
    // pointer stays valid during the call. The first string of the case is merely the label shown
    // on failure.
    expectSpec(parseDestOperand(SpecPtr(fmNewFileSpec("/", "", "")).get(), "home/u/"),
               {"home/u/ (destination)", true, "/home", "/u", "/"});
}

// Without a readable current directory only relative operands fail.
TEST_F(MountFixture, CurrentDirectoryGone)
{
    // The process is still inside T/u, so getcwd fails from here on. TearDown is unaffected
    // because it changes to an absolute path.
    ASSERT_EQ(rmdir((root + "/u").c_str()), 0);
    EXPECT_EQ(parseBackOperand("f"), nullptr);
    expectSpec(parseBackOperand("/home/u/f"), {"/home/u/f", true, "/home", "/u", "/f"});
    SpecPtr source(fmNewFileSpec("/", "", ""));
    EXPECT_EQ(parseDestOperand(source.get(), "f"), nullptr);
    expectSpec(parseDestOperand(source.get(), "/tmp/x"), {"/tmp/x", true, "/", "/tmp", "/x"});
}

TEST_F(MountFixture, DestinationOperands)
{
    SpecPtr source(fmNewFileSpec("/home", "/u", "/f"));
    // Two different numbers, so that a mix-up of the two name spaces in the copy to the
    // destination would show.
    fmSetNameSpace(source.get(), 7);
    fmSetServerNameSpace(source.get(), 9);
    const std::string c255(255, 'c'), c256(256, 'c');
    const SpecCase cases[] = {
        {"/tmp/", true, "/", "/tmp", "/"},
        {"/tmp", true, "/", "", "/tmp"},
        {"/tmp/x", true, "/", "/tmp", "/x"},
        {"x/y", true, root, "/u/x", "/y"},
        {"/home/a/../b/", true, "/home", "/b", "/"},
        {"/tmp/*", false, "", "", ""},
        {"/t?p/x", false, "", "", ""},
        {"/" + c255 + "/x", true, "/", "/" + c255, "/x"},
        {"/" + c256 + "/x", false, "", "", ""},
        {"/tmp/" + c255, true, "/", "/tmp", "/" + c255},
        {"/tmp/" + c256, false, "", "", ""},
        {"/" + std::string(1023, 'a'), false, "", "", ""},
    };
    for (const SpecCase &c : cases) expectSpec(parseDestOperand(source.get(), c.operand.c_str()), c);

    SpecPtr d(parseDestOperand(source.get(), "/tmp/x"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->isDestination, 1u);
    EXPECT_EQ(d->nameSpace, 7u);
    EXPECT_EQ(d->serverNameSpace, 9u);
    EXPECT_EQ(d->dirDelimiter, '/');
    EXPECT_EQ(parseDestOperand(nullptr, "/tmp"), nullptr);
}

// Under no mount point the destination takes the file space of the current directory.
TEST_F(MountFixture, DestinationUnderNoMountPoint)
{
    // Without the "/" line nothing covers /opt/x, while the current directory T/u still lies in T.
    // The path is kept whole behind that file space, as /opt and /x.
    writeTable({"/dev/sda2 /home ext4 rw 0 0", "/dev/sdb1 " + root + " ext4 rw 0 0"});
    SpecPtr source(fmNewFileSpec("/", "", ""));
    expectSpec(parseDestOperand(source.get(), "/opt/x"), {"/opt/x", true, root, "/opt", "/x"});
}

// The agent kind of client does not resolve a relative destination against the current directory.
TEST_F(MountFixture, DestinationOfTheAgentKind)
{
    // Replaces the backup client made by SetUp. With this kind x/y still gains a leading delimiter
    // but no directory, and its file space stays empty; an absolute operand splits as before.
    setClientType(CLIENT_DIAGENT);
    SpecPtr source(fmNewFileSpec("/", "", ""));
    expectSpec(parseDestOperand(source.get(), "x/y"), {"x/y", true, "", "/x", "/y"});
    expectSpec(parseDestOperand(source.get(), "/tmp/x"), {"/tmp/x", true, "/", "/tmp", "/x"});
}

// The first call loads the path into the context and returns null; later calls with a null path
// return one component at a time, delimiter included, until null. An empty component comes back as
// a bare "/", so /a//b has three, but a trailing delimiter adds none.
TEST(ParsePath, Walks)
{
    const struct {
        const char *path;
        std::vector<std::string> components;
    } cases[] = {
        {"/usr/bin/ls", {"/usr", "/bin", "/ls"}},
        {"/usr/bin/", {"/usr", "/bin"}},
        {"/", {}},
        {"", {}},
        {"/a//b", {"/a", "/", "/b"}},
        {"\\x\\y", {"\\x", "\\y"}},
    };
    for (const auto &c : cases) {
        parsePathCtx_t ctx;
        EXPECT_EQ(parsePath(&ctx, c.path), nullptr);
        std::vector<std::string> got;
        for (char *p = parsePath(&ctx, nullptr); p; p = parsePath(&ctx, nullptr)) got.push_back(p);
        EXPECT_EQ(got, c.components) << c.path;
    }
    // A path that does not fit the context ends the walk at once.
    parsePathCtx_t ctx;
    // FM_PATH_BUF characters plus the terminator need one byte more than FM_PATH_BUF.
    std::string longPath(FM_PATH_BUF, 'a');
    longPath[0] = '/';
    parsePath(&ctx, longPath.c_str());
    EXPECT_EQ(parsePath(&ctx, nullptr), nullptr);
}

class PreScan : public nlstest::MessageTest {
protected:
    // The number is the shortest abbreviation accepted: with 4, -SERV matches SERVERNAME and -SER
    // does not. The entry with a null name ends the loops over the table.
    clPreScanEntry_t table[4] = {
        {"SERVERNAME", nullptr, 4}, {"OPTFILE", nullptr, 3}, {"NODENAME", nullptr, 1}, {nullptr, nullptr, 0}};
    void TearDown() override
    {
        release();
        nlterm();
        MessageTest::TearDown();
    }
    // clPreScan leaves allocated strings in the table and the test has to free them. The next case
    // relies on the pointers being null again afterwards, since values() would otherwise read
    // freed memory.
    void release()
    {
        for (clPreScanEntry_t *e = table; e->name; ++e)
            if (e->value) VRK_FREE(e->value);
    }
    // "<unset>" keeps an option that was not given apart from one given without a value, which
    // -nodename shows as an empty string.
    std::vector<std::string> values() const
    {
        std::vector<std::string> v;
        for (const clPreScanEntry_t *e = table; e->name; ++e) v.push_back(e->value ? e->value : "<unset>");
        return v;
    }
};

// Matching ignores case, quotes are removed from values, and the last of two settings wins. A
// token that begins with a quote is not taken as an option, and names that are too long, unknown
// or doubly dashed are skipped without an error.
TEST_F(PreScan, Table)
{
    const struct {
        const char *line;
        std::vector<std::string> values;
    } cases[] = {
        {"-SERV=abc", {"abc", "<unset>", "<unset>"}},
        {"-SER=abc", {"<unset>", "<unset>", "<unset>"}},
        {"-servername=\"a b\" incr", {"a b", "<unset>", "<unset>"}},
        {"  incr   -opt='/x y/z'  -n=nd", {"<unset>", "/x y/z", "nd"}},
        {"sel -nodename", {"<unset>", "<unset>", ""}},
        {"\"-serv=quoted token\" -servern=s2", {"s2", "<unset>", "<unset>"}},
        {"-serv=one -serv=two", {"two", "<unset>", "<unset>"}},
        {"-servernamex=long -unknown=1 --serv=x", {"<unset>", "<unset>", "<unset>"}},
        {"", {"<unset>", "<unset>", "<unset>"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(clPreScan(table, c.line), 0) << c.line;
        EXPECT_EQ(values(), c.values) << c.line;
        release();
    }
}

TEST_F(PreScan, UnbalancedQuote)
{
    // The message catalogue is compiled from the real source and loaded because the cases look for
    // the message number and the offending token in the printed text.
    std::string source = nlstest::readFile(std::string(VRK_SOURCE_DIR) + "/common/nls/messages.txt");
    nlstest::writeFile(path("messages.txt"), source);
    std::string errors;
    ASSERT_EQ(nlstest::compile(path("messages.txt"), path("vrcameng.txt"), &errors), 0) << errors;
    ASSERT_EQ(nlinit(path("vrcameng.txt").c_str(), 10, nullptr), 0);

    const struct {
        const char *line, *shown;
    } cases[] = {
        {"incr \"/home/u", "\"/home/u"},
        {"-serv=\"abc def", "-serv=\"abc"},
        {"-serv=ab\"c", "-serv=ab\"c"},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(clPreScan(table, c.line), 1) << c.line;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("KVL1125E"), std::string::npos) << err;
        EXPECT_NE(err.find(c.shown), std::string::npos) << err;
        // The option with the open quote must not be stored, not even in part, so there is nothing
        // to release between the cases.
        EXPECT_EQ(table[0].value, nullptr);
    }
}

// Room is made when used has reached capacity: calls with used from 0 to 19 leave 20 slots, and
// the call with used at 20 makes 40. Growth must keep the old pointers, leave used alone and null
// the new slots.
TEST(ParsingSpace, GrowsByTwenty)
{
    char **array = nullptr;
    int used = 0, capacity = 0;
    ASSERT_EQ(getParsingSpace(&array, &used, &capacity), 0);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(capacity, 20);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(array[i], nullptr);

    // Static storage shared by the filled slots, so freeing the array at the end is enough.
    static char word[] = "w";
    for (used = 0; used < 20; ++used) {
        ASSERT_EQ(getParsingSpace(&array, &used, &capacity), 0);
        EXPECT_EQ(capacity, 20);
        array[used] = word;
    }
    ASSERT_EQ(getParsingSpace(&array, &used, &capacity), 0);
    EXPECT_EQ(capacity, 40);
    EXPECT_EQ(used, 20);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(array[i], word);
    for (int i = 20; i < 40; ++i) EXPECT_EQ(array[i], nullptr);
    VRK_FREE(array);
}

// With a place for the rest, the share ends at the next delimiter; without one, it takes
// everything after the server, as in share/dir/x. Server and share come out in lower case. Missing
// parts are empty strings, and the rest is then "" rather than null.
TEST(UncName, Split)
{
    const struct {
        const char *path;
        bool withRest;
        const char *server, *share, *rest;
    } cases[] = {
        {"SRV/Share/dir/x", true, "srv", "share", "/dir/x"},
        {"SRV/Share/dir/x", false, "srv", "share/dir/x", nullptr},
        {"Srv/Share", true, "srv", "share", ""},
        {"srv", true, "srv", "", ""},
        {"", true, "", "", ""},
    };
    for (const auto &c : cases) {
        char server[64], share[64];
        const char *rest = nullptr;
        parseUncName(c.path, server, share, c.withRest ? &rest : nullptr);
        EXPECT_STREQ(server, c.server) << c.path;
        EXPECT_STREQ(share, c.share) << c.path;
        if (c.withRest) { EXPECT_STREQ(rest, c.rest) << c.path; }
    }
}

// The file space is cut back to its mount point, /home/u/x to /home. The part cut off is not moved
// into hl, which stays /d.
TEST_F(MountFixture, UncFileSpace)
{
    SpecPtr s(fmNewFileSpec("/home/u/x", "/d", "/f"));
    fmParseUncName(s.get());
    EXPECT_STREQ(s->fs, "/home");
    EXPECT_STREQ(s->hl, "/d");
    EXPECT_STREQ(s->volume, "");

    // A specification that has its volume is left alone.
    SpecPtr v(fmNewFileSpec("/home/u/x", "", ""));
    fmSetVolume(v.get(), "VOL");
    fmParseUncName(v.get());
    EXPECT_STREQ(v->fs, "/home/u/x");

    // A name under no mount point keeps its file space.
    writeTable({"/dev/sda2 /home ext4 rw 0 0"});
    SpecPtr n(fmNewFileSpec("/srv/share", "", ""));
    fmParseUncName(n.get());
    EXPECT_STREQ(n->fs, "/srv/share");
}

} // namespace
