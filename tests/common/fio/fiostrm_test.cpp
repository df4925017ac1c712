// Object data stream: the bytes produced for files of every size and buffer, round trips through fioWrite in
// pieces of any size with mode, times and owner, holes with and without MAKESPARSEFILE, replacement in place,
// older and damaged streams, a file that shrinks while it is read, and the descriptor-bound attribute setting
// that a name swapped for a symbolic link cannot redirect, and the read open's judgement of the real user.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/fio/fiostrm.h"
#include "common/opt/optobj.h"
#include "common/ut/trace.h"
#include "tests/support/logcapture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The fixture gives a test its own temporary directory and a client option object. produce() reads
// a file into a stream through fioOpen, fioRead and fioClose, and consume() writes a stream back
// out the same way with fioWrite, so the output of one feeds the other in a round trip. Names
// passed to the helpers begin with a slash, because dir ends without one.
class Stream : public ::testing::Test {
protected:
    std::string dir;
    // Owned by the fixture: made in SetUp and deleted in TearDown. The global optionObjectP points
    // at the same object, so a test that changes a field here changes what the stream code sees.
    optionObject *options = nullptr;

    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/fiostrm_test.XXXXXX";
        dir = mkdtemp(tmpl);
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        optionObjectP = options;
    }
    void TearDown() override
    {
        delete_optionObject(options);
        std::system(("rm -rf " + dir).c_str());
    }

    std::string path(const std::string &name) const { return dir + name; }

    // A failed assertion in here returns from the helper only; the calling test carries on.
    void writeFile(const std::string &name, const Bytes &data, mode_t mode = 0644)
    {
        int fd = open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
        close(fd);
        // The mode given to open is cut by the umask and ignored for a file that already exists,
        // so the exact mode is set afterwards. Doing it last also lets a file be filled and then
        // made read-only, as with 0444.
        chmod(path(name).c_str(), mode);
    }
    // A file that cannot be opened gives the same empty result as a file without bytes, so a test
    // expecting an empty file has to check its existence separately.
    Bytes readFile(const std::string &name) const
    {
        Bytes out;
        FILE *f = fopen(path(name).c_str(), "rb");
        if (!f) return out;
        int c;
        while ((c = fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
        fclose(f);
        return out;
    }
    // The caller owns the result and releases it with fmDeleteFileSpec.
    fileSpec_t *spec(const std::string &name) const { return fmNewFileSpec(dir.c_str(), "", name.c_str()); }

    // The data stream of an object read through buffers of bufLen bytes; each call's result in rcs.
    Bytes produce(const std::string &name, uint32_t bufLen, std::vector<std::pair<int, uint32_t>> *calls = nullptr,
                  Attrib *attrOut = nullptr)
    {
        fileSpec_t *s = spec(name);
        Attrib a;
        EXPECT_EQ(fioGetAttrib(s, &a, 1), 0);
        if (attrOut) *attrOut = a;
        fioHandle_t *h = nullptr;
        EXPECT_EQ(fioOpen(s, &a, FIO_READ, 0, &h), 0);
        Bytes stream;
        Bytes buf(bufLen);
        // The bound ends the test if fioRead keeps returning 0 without progress, which it does by
        // design for a buffer too small for the headers.
        for (int guard = 0; guard < 10000000; ++guard) {
            uint32_t got = 0;
            int rc = fioRead(h, buf.data(), bufLen, &got);
            if (calls) calls->push_back({rc, got});
            // The bytes are taken before the code is looked at, so data delivered together with a
            // final code would still show up in the stream.
            stream.insert(stream.end(), buf.begin(), buf.begin() + got);
            // The normal end (121) and a real error both stop the loop here; a test that has to
            // tell them apart looks at calls.
            if (rc != 0) break;
        }
        EXPECT_EQ(fioClose(h), 0);
        fmDeleteFileSpec(s);
        return stream;
    }

    // Writes a stream to name through fioWrite in pieces of chunk bytes -> the first failing code, or 0.
    int consume(const std::string &name, const Attrib *a, const Bytes &stream, size_t chunk,
                int16_t mode = FIO_WRITE_NEW)
    {
        // chunk must be above zero, or the loop below would not advance. An empty stream makes no
        // fioWrite call at all: the object then comes from the open and close alone.
        fileSpec_t *s = spec(name);
        fioHandle_t *h = nullptr;
        int rc = fioOpen(s, a, mode, 0, &h);
        if (rc != 0) {
            fmDeleteFileSpec(s);
            return rc;
        }
        for (size_t at = 0; at < stream.size() && rc == 0; at += chunk) {
            // The last piece is whatever remains: a stream of 5010 bytes in chunks of 4096 goes
            // out as 4096 and 914.
            uint32_t n = static_cast<uint32_t>(std::min(chunk, stream.size() - at));
            uint32_t used = 0;
            rc = fioWrite(h, stream.data() + at, n, &used);
            if (rc == 0) { EXPECT_EQ(used, n); }
        }
        // The handle is closed after a failed write too. The write's code then wins over the
        // close's, so the first cause is what the test sees.
        int closeRc = fioClose(h);
        fmDeleteFileSpec(s);
        return rc ? rc : closeRc;
    }
};

// The same size and seed give the same bytes on any run, since the generator's sequence is fixed
// by the C++ standard. The first zero run covers bytes 3000 to 5499 and the next starts at 12000;
// content of 5500 bytes or fewer has no run.
Bytes content(size_t size, unsigned seed)
{
    std::mt19937 gen(seed);
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(gen());
    // Zero runs so that holes are tried at both ends of pieces.
    for (size_t i = 3000; i + 2500 < size; i += 9000) memset(b.data() + i, 0, 2500);
    return b;
}

// Builds the stream by hand, so the writer is tested without relying on fioRead. After the version
// and type bytes comes the length, highest byte first, in four bytes for version 1 and eight
// otherwise: three data bytes make 9 or 13 bytes in all. Empty data still gets a header here,
// while fioRead yields nothing for an empty file.
Bytes streamOf(const Bytes &data, uint8_t version = SDB_VERSION)
{
    Bytes s{version, SDB_TYPE_FILE};
    uint64_t n = data.size();
    if (version == 1) {
        for (int i = 3; i >= 0; --i) s.push_back(static_cast<uint8_t>(n >> (8 * i)));
    } else {
        for (int i = 7; i >= 0; --i) s.push_back(static_cast<uint8_t>(n >> (8 * i)));
    }
    s.insert(s.end(), data.begin(), data.end());
    return s;
}

// Attributes for an object that never existed on disk. The sparse flag is set for anything above
// one byte, so a test that needs other flags must overwrite them after the call.
Attrib fileAttrib(size_t size, mode_t mode = 0100640)
{
    Attrib a{};
    a.version = ATTRIB_VERSION;
    a.format = 1;
    a.kind = ATTR_TYPE_FILE | ATTR_CLASS_ORDINARY | ATTR_BITS_KNOWN;
    // Only the low half of the size is filled, which limits this helper to sizes below 4 GiB.
    a.size = pkSet64(0, static_cast<uint32_t>(size));
    a.flags = size > 1 ? ATTR_FLAG_SPARSE : 0;
    a.plat.mode = mode;
    a.plat.uid = 4321;
    a.plat.gid = 5432;
    a.plat.mtime = 1500000000;
    a.plat.atime = 1400000000;
    return a;
}

TEST_F(Stream, SeventyThousandBytesThroughSmallBuffers)
{
    Bytes data = content(70000, 1);
    writeFile("/f", data);
    std::vector<std::pair<int, uint32_t>> calls;
    Bytes stream = produce("/f", 4096, &calls);
    // Version 4, type 2, then the length in eight bytes, highest first: 0x11170 is 70000.
    const uint8_t head[] = {0x04, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x11, 0x70};
    ASSERT_EQ(stream.size(), 70010u);
    EXPECT_EQ(memcmp(stream.data(), head, sizeof head), 0);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), stream.begin() + 10));
    // The 70010 bytes fill 17 buffers of 4096 (69632 bytes) and leave 378 for an 18th call, which
    // still returns 0. The end is reported by a separate call that brings no bytes.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].first, 0);
    EXPECT_GT(calls[calls.size() - 2].second, 0u);
    EXPECT_EQ(calls.back().first, 121);
    EXPECT_EQ(calls.back().second, 0u);
    // Written as i + 2 on the left because subtracting from the unsigned size could wrap.
    for (size_t i = 0; i + 2 < calls.size(); ++i) EXPECT_EQ(calls[i].second, 4096u) << i;
}

TEST_F(Stream, EmptyObjectsAndTinyBuffers)
{
    writeFile("/empty", {});
    std::vector<std::pair<int, uint32_t>> calls;
    EXPECT_TRUE(produce("/empty", 4096, &calls).empty());
    // No header is produced for an object without data: the very first call reports the end.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, 121);

    mkdir(path("/d").c_str(), 0700);
    calls.clear();
    EXPECT_TRUE(produce("/d", 4096, &calls).empty());
    EXPECT_EQ(calls[0].first, 121);

    // Fewer than 9 bytes of room: nothing, and no error; ten bytes hold the headers and nothing more.
    writeFile("/f", content(20, 2));
    fileSpec_t *s = spec("/f");
    fioHandle_t *h;
    ASSERT_EQ(fioOpen(s, nullptr, FIO_READ, 0, &h), 0);
    uint8_t buf[64];
    // A value that fioRead could not leave by accident, so the zero below proves that the count
    // was set.
    uint32_t got = 99;
    EXPECT_EQ(fioRead(h, buf, 8, &got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(fioRead(h, buf, 10, &got), 0);
    EXPECT_EQ(got, 10u);
    // The limit on small buffers concerns the headers only. Once they are out, 9 bytes of room
    // take 9 bytes of data, and the remaining 11 of the 20 follow.
    EXPECT_EQ(fioRead(h, buf, 9, &got), 0);
    EXPECT_EQ(got, 9u);
    EXPECT_EQ(fioRead(h, buf, 64, &got), 0);
    EXPECT_EQ(got, 11u);
    EXPECT_EQ(fioRead(h, buf, 64, &got), 121);
    // Rewound, the same stream comes again.
    ASSERT_EQ(fioGotoStart(h), 0);
    EXPECT_EQ(fioRead(h, buf, 64, &got), 0);
    // The 10 header bytes and all 20 data bytes fit into one call this time.
    EXPECT_EQ(got, 30u);
    EXPECT_EQ(buf[0], 4);
    uint32_t used;
    // A handle opened for reading refuses a write.
    EXPECT_EQ(fioWrite(h, buf, 1, &used), 106);
    EXPECT_EQ(fioClose(h), 0);
    fmDeleteFileSpec(s);
}

TEST_F(Stream, RoundTripTable)
{
    const size_t sizes[] = {0, 1, 2, 1024, 64512, 64513, 1 << 20};
    // SIZE_MAX is a marker for the whole stream in one piece, replaced in the call to consume(),
    // where an empty stream is given a chunk of 1 to keep the step above zero.
    const size_t chunks[] = {1, 7, 4096, SIZE_MAX};
    for (size_t size : sizes) {
        Bytes data = content(size, static_cast<unsigned>(size));
        writeFile("/src", data, 0751);
        // Changing the owner needs privilege and may fail here, which is why owner and group are
        // compared only when running as root.
        chown(path("/src").c_str(), 1234, 2345);
        // Access time first, modification time second. They differ so that swapping the two on the
        // way would be noticed, and they are set after the file is written because writing moves
        // the modification time.
        struct timespec times[2] = {{1300000000, 0}, {1600000000, 0}};
        utimensat(AT_FDCWD, path("/src").c_str(), times, 0);
        Attrib a;
        Bytes stream = produce("/src", 65536, nullptr, &a);
        EXPECT_EQ(stream.size(), size ? size + 10 : 0);
        for (size_t chunk : chunks) {
            SCOPED_TRACE("size " + std::to_string(size) + " chunk " + std::to_string(chunk));
            ASSERT_EQ(consume("/dst", &a, stream, chunk == SIZE_MAX ? std::max<size_t>(stream.size(), 1) : chunk), 0);
            struct stat st;
            // The status is taken before readFile, since reading the copy may update its access
            // time.
            ASSERT_EQ(stat(path("/dst").c_str(), &st), 0);
            EXPECT_EQ(readFile("/dst"), data);
            EXPECT_EQ(st.st_mode & 07777, 0751u);
            EXPECT_EQ(st.st_mtime, 1600000000);
            EXPECT_EQ(st.st_atime, 1300000000);
            if (geteuid() == 0) {
                EXPECT_EQ(st.st_uid, 1234u);
                EXPECT_EQ(st.st_gid, 2345u);
            }
            // The next chunk size writes with FIO_WRITE_NEW again, which refuses a name that
            // exists.
            unlink(path("/dst").c_str());
        }
    }
}

TEST_F(Stream, HolesFollowMakeSparseFile)
{
    const size_t size = 1 << 20;
    Bytes zeros(size, 0);
    Attrib a = fileAttrib(size);
    struct {
        uint32_t option;
        bool sparse;
    } cases[] = {{1, true}, {0, false}};
    for (auto &c : cases) {
        options->optP->doSparseFile = c.option;
        ASSERT_EQ(consume("/z", &a, streamOf(zeros), 65536), 0);
        struct stat st;
        ASSERT_EQ(stat(path("/z").c_str(), &st), 0);
        EXPECT_EQ(st.st_size, static_cast<off_t>(size));
        // st_blocks counts units of 512 bytes. With holes the 1 MiB file may use less than 64 KiB,
        // which leaves room for a few real blocks; without them it must occupy its full length. In
        // both cases st_size is the whole length, even though the file ends in zeros.
        if (c.sparse) EXPECT_LT(st.st_blocks * 512, static_cast<off_t>(size / 16)) << "option " << c.option;
        else EXPECT_GE(st.st_blocks * 512, static_cast<off_t>(size)) << "option " << c.option;
        EXPECT_EQ(readFile("/z"), zeros);
        unlink(path("/z").c_str());
    }
    // Back on for the rest of the test: the executable below must keep its blocks although holes
    // are allowed.
    options->optP->doSparseFile = 1;

    // An executable keeps every block; data between holes lands where it belongs.
    Bytes aout(64 * 1024, 0);
    aout[2] = 0x01;
    aout[3] = 0x0B;
    Attrib ea = fileAttrib(aout.size());
    ASSERT_EQ(consume("/aout", &ea, streamOf(aout), 4096), 0);
    struct stat st;
    stat(path("/aout").c_str(), &st);
    EXPECT_GE(st.st_blocks * 512, static_cast<off_t>(aout.size()));

    // Two long zero runs, 0 to 99999 and 100500 to 299998, surround the data. Pieces of 777 bytes
    // do not line up with disk blocks, and the single last byte lands correctly only if the
    // skipped distance adds up exactly.
    Bytes mixed(300000, 0);
    for (size_t i = 100000; i < 100500; ++i) mixed[i] = 7;
    mixed[299999] = 9;
    Attrib ma = fileAttrib(mixed.size());
    ASSERT_EQ(consume("/mixed", &ma, streamOf(mixed), 777), 0);
    EXPECT_EQ(readFile("/mixed"), mixed);
}

TEST_F(Stream, ReplacingAnExistingFile)
{
    // recordSize is the size the attributes announce, arriving the number of bytes that really
    // come. The old file holds 500 X bytes: in the first row 700 are announced and 400 come, so
    // the 100 left over can only be cut off once the data has ended.
    struct {
        const char *what;
        uint32_t recordSize;
        size_t arriving;
        uint8_t flags;
    } cases[] = {
        {"longer object, short data: cut at close", 700, 400, 0},
        {"shorter object: truncated at open", 400, 400, 0},
        {"sparse object", 400, 400, ATTR_FLAG_SPARSE},
        {"object from another platform, zeros in place", 500, 500, ATTR_FLAG_FOREIGN},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("/old", Bytes(500, 'X'), 0644);
        Bytes data(c.arriving, 0);
        // Two of every three bytes stay zero. If they were skipped as holes over the old content,
        // the X bytes would show through in the comparison.
        for (size_t i = 0; i < data.size(); i += 3) data[i] = 'n';
        if (c.flags & ATTR_FLAG_FOREIGN) std::fill(data.begin(), data.end(), 0);
        Attrib a = fileAttrib(c.recordSize, 0100644);
        // Replaces the sparse flag that fileAttrib has set, so the row alone decides.
        a.flags = c.flags;
        ASSERT_EQ(consume("/old", &a, streamOf(data), 100, FIO_WRITE_REPLACE), 0);
        EXPECT_EQ(readFile("/old"), data);
    }
}

TEST_F(Stream, ModesRefusedAndPathsMade)
{
    writeFile("/exists", {1, 2, 3});
    Attrib a = fileAttrib(3);
    EXPECT_EQ(consume("/exists", &a, streamOf({4, 5, 6}), 100, FIO_WRITE_NEW), 108);

    // Missing parents are made for a new object.
    EXPECT_EQ(consume("/new/deeper/file", &a, streamOf({4, 5, 6}), 100, FIO_WRITE_NEW), 0);
    EXPECT_EQ(readFile("/new/deeper/file"), (Bytes{4, 5, 6}));

    // A write-protected file: refused for a plain replace, taken with the forced mode.
    writeFile("/ro", {1, 1, 1}, 0444);
    // Root could open the file whatever its mode, so this refusal comes from the open's own look
    // at the permission bits and not from the system.
    if (geteuid() == 0) { EXPECT_EQ(consume("/ro", &a, streamOf({7, 8, 9}), 100, FIO_WRITE_REPLACE), 106); }
    EXPECT_EQ(consume("/ro", &a, streamOf({7, 8, 9}), 100, FIO_WRITE_FORCE), 0);
    EXPECT_EQ(readFile("/ro"), (Bytes{7, 8, 9}));

    fileSpec_t *s = spec("/f");
    fioHandle_t *h;
    // An unknown mode is refused and the handle pointer is set to null, which the next line can
    // check because h was left uninitialised.
    EXPECT_EQ(fioOpen(s, &a, 3, 0, &h), 109);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(fioOpen(s, nullptr, FIO_READ, 0, &h), 104);
    fmDeleteFileSpec(s);

    // Zeroed except for the mark of a closed handle: the four calls must answer 110 from that mark
    // instead of working with the null fields behind it.
    fioHandle_t closed{};
    closed.magic = FIO_CLOSED_MAGIC;
    uint8_t buf[16];
    uint32_t n;
    EXPECT_EQ(fioClose(&closed), 110);
    EXPECT_EQ(fioRead(&closed, buf, 16, &n), 110);
    EXPECT_EQ(fioWrite(&closed, buf, 16, &n), 110);
    EXPECT_EQ(fioGotoStart(&closed), 110);
}

// A read open refuses what the user may not read, under every identity the client runs with; in a program
// that runs set-user-ID the real user is judged. Each case runs in a fresh process, since ids are given up there.
TEST_F(Stream, ReadOpenJudgesTheRealUser)
{
    if (geteuid() != 0) GTEST_SKIP() << "changing ids needs root";
    // In this style the child starts the program anew and runs the test again up to its
    // EXPECT_EXIT, so it also goes through SetUp and makes its own directory and files.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // mkdtemp makes the directory with mode 0700. Opened up, it lets the other user reach the
    // files, so the mode of the file itself decides the result.
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    writeFile("/private", {1, 2, 3}, 0600);
    writeFile("/public", {1, 2, 3}, 0644);
    constexpr uid_t kNobody = 65534;
    struct Case {
        const char *what;
        // The third row is the telling one: effective user 0 could open the 0600 file, but real
        // user 65534 may not, and 106 is expected.
        uid_t real, effective, saved;
        const char *name;
        int rc;
    } cases[] = {
        {"a user, a private file", kNobody, kNobody, kNobody, "/private", 106},
        {"a user, a public file", kNobody, kNobody, kNobody, "/public", 0},
        {"set-user-ID root run by a user", kNobody, 0, 0, "/private", 106},
        {"root", 0, 0, 0, "/private", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fileSpec_t *s = spec(c.name);
        Attrib a;
        // Read while still root, before the child gives up its ids.
        ASSERT_EQ(fioGetAttrib(s, &a, 1), 0);
        // The child hands back the code of fioOpen as its exit status. 200 stands for a failed
        // change of ids and differs from both expected codes, 0 and 106, so it cannot pass for a
        // result.
        EXPECT_EXIT(
            {
                if (setresuid(c.real, c.effective, c.saved) != 0) _exit(200);
                fioHandle_t *h = nullptr;
                int rc = fioOpen(s, &a, FIO_READ, 0, &h);
                if (rc == 0) fioClose(h);
                _exit(rc);
            },
            ::testing::ExitedWithCode(c.rc), "");
        fmDeleteFileSpec(s);
    }
}

TEST_F(Stream, OlderDamagedAndForeignStreams)
{
    Bytes data = content(5000, 3);
    Attrib a = fileAttrib(data.size());
    // In pieces of 3 bytes the six header bytes of version 1 are split over two calls, so the
    // reader must carry its state from one to the next.
    ASSERT_EQ(consume("/v1", &a, streamOf(data, 1), 3), 0);
    EXPECT_EQ(readFile("/v1"), data);

    // The version byte occurs once, at the start; further blocks begin with their type and eight
    // length bytes. In the second row type 7 announces two bytes, both z are passed over, and the
    // block of type 2 after it delivers the a.
    struct {
        const char *what;
        Bytes stream;
        int rc;
        Bytes result;
    } cases[] = {
        {"unknown version", {5, 2, 0, 0, 0, 0, 0, 0, 0, 1, 'a'}, 150, {}},
        {"unknown block type skipped",
         {4, 7, 0, 0, 0, 0, 0, 0, 0, 2, 'z', 'z', 2, 0, 0, 0, 0, 0, 0, 0, 1, 'a'},
         0,
         {'a'}},
        {"end block closes the stream", {4, 2, 0, 0, 0, 0, 0, 0, 0, 1, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, {'a'}},
        {"bytes after the end block", {4, 2, 0, 0, 0, 0, 0, 0, 0, 1, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 'x'}, 131, {'a'}},
        {"empty stream", {}, 0, {}},
    };
    int i = 0;
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = "/s" + std::to_string(i++);
        Attrib one = fileAttrib(c.result.size());
        EXPECT_EQ(consume(name, &one, c.stream, c.stream.size() ? c.stream.size() : 1), c.rc);
        // Code 150 comes with the first byte, before any content. The other rows, including the
        // one that fails with 131 after its data, must leave the file with its content and the
        // modification time set at close.
        if (c.rc != 150) {
            EXPECT_EQ(readFile(name), c.result);
            struct stat st;
            ASSERT_EQ(stat(path(name).c_str(), &st), 0);
            EXPECT_EQ(st.st_mtime, one.plat.mtime);
        }
    }
}

TEST_F(Stream, ShrinkingFileIsReportedChanged)
{
    writeFile("/f", content(70000, 4));
    fileSpec_t *s = spec("/f");
    fioHandle_t *h;
    ASSERT_EQ(fioOpen(s, nullptr, FIO_READ, 0, &h), 0);
    Bytes buf(4096);
    uint32_t got;
    ASSERT_EQ(fioRead(h, buf.data(), 4096, &got), 0);
    // The header has already promised 70000 bytes. Some reads may still succeed from what was
    // fetched before the cut, so the loop goes on until a code arrives, which must be 153 and not
    // the normal end.
    ASSERT_EQ(truncate(path("/f").c_str(), 10000), 0);
    int rc;
    do rc = fioRead(h, buf.data(), 4096, &got);
    while (rc == 0);
    EXPECT_EQ(rc, 153);
    EXPECT_EQ(fioClose(h), 0);
    fmDeleteFileSpec(s);
}

TEST_F(Stream, AttributesFollowTheDescriptorNotTheName)
{
    writeFile("/victim", {'v'}, 0600);
    struct stat before;
    stat(path("/victim").c_str(), &before);
    // The set-user-ID bit makes a mistake plain to see: set through the name, it would land on the
    // victim. It must also survive on the moved file, and since a change of owner can clear it,
    // the mode has to be set after the owner.
    Attrib a = fileAttrib(3, 0104755);
    fileSpec_t *s = spec("/dst");
    fioHandle_t *h;
    ASSERT_EQ(fioOpen(s, &a, FIO_WRITE_NEW, 0, &h), 0);
    Bytes stream = streamOf({1, 2, 3});
    uint32_t used;
    ASSERT_EQ(fioWrite(h, stream.data(), static_cast<uint32_t>(stream.size()), &used), 0);
    // The name is swapped for a link to another file before the object is closed.
    ASSERT_EQ(rename(path("/dst").c_str(), path("/moved").c_str()), 0);
    ASSERT_EQ(symlink(path("/victim").c_str(), path("/dst").c_str()), 0);
    ASSERT_EQ(fioClose(h), 0);
    fmDeleteFileSpec(s);
    struct stat victim, moved;
    stat(path("/victim").c_str(), &victim);
    stat(path("/moved").c_str(), &moved);
    EXPECT_EQ(victim.st_mode, before.st_mode);
    EXPECT_EQ(victim.st_uid, before.st_uid);
    EXPECT_EQ(victim.st_mtime, before.st_mtime);
    EXPECT_EQ(moved.st_mode & 07777, 04755u);
    EXPECT_EQ(moved.st_mtime, a.plat.mtime);
    EXPECT_EQ(readFile("/moved"), (Bytes{1, 2, 3}));
    EXPECT_EQ(readFile("/victim"), (Bytes{'v'}));

    // A link standing at the name of a replaced file is replaced, never written through.
    ASSERT_EQ(consume("/dst", &a, streamOf({9}), 10, FIO_WRITE_REPLACE), 0);
    struct stat dst;
    // lstat looks at the name itself; stat would follow a link and report a regular file either
    // way.
    ASSERT_EQ(lstat(path("/dst").c_str(), &dst), 0);
    EXPECT_TRUE(S_ISREG(dst.st_mode));
    EXPECT_EQ(readFile("/victim"), (Bytes{'v'}));
}

TEST_F(Stream, SpecialFilesAndEmptyObjects)
{
    // Mode 0620 has a group write bit that a usual umask of 022 would remove, so the check below
    // shows that the mode is set explicitly after creation.
    Attrib fifo = fileAttrib(0, S_IFIFO | 0620);
    fifo.kind = ATTR_TYPE_SPECIAL | ATTR_CLASS_ORDINARY | ATTR_BITS_KNOWN;
    ASSERT_EQ(consume("/fifo", &fifo, {}, 1, FIO_WRITE_NEW), 0);
    struct stat st;
    ASSERT_EQ(lstat(path("/fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0620u);
    EXPECT_EQ(st.st_mtime, fifo.plat.mtime);
    // Replacing it makes it again.
    ASSERT_EQ(consume("/fifo", &fifo, {}, 1, FIO_WRITE_REPLACE), 0);

    Attrib sock = fifo;
    sock.plat.mode = S_IFSOCK | 0777;
    EXPECT_EQ(consume("/sock", &sock, {}, 1, FIO_WRITE_NEW), 172);

    // No fioWrite call happens for an empty stream, so mode and time must be applied by open and
    // close alone.
    Attrib empty = fileAttrib(0, 0100604);
    ASSERT_EQ(consume("/empty", &empty, {}, 1, FIO_WRITE_NEW), 0);
    ASSERT_EQ(stat(path("/empty").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(st.st_mtime, empty.plat.mtime);
}

// A stream read and written through buffers of a piece or more never uses its own piece buffer; closing it
// must not hand the checked heap a null pointer, which the heap reports in the error log.
TEST_F(Stream, LargeBuffersLeaveTheErrorLogEmpty)
{
    // Set up before the first stream is opened, so that messages from all the calls below are
    // caught.
    logcapture::LogCapture log;
    const Bytes data = content(70000, 3);
    writeFile("/f", data);
    writeFile("/empty", {});
    const Bytes stream = produce("/f", 65536);
    produce("/empty", 65536);
    Attrib a = fileAttrib(data.size(), 0100644);
    // Without the sparse flag the 70010 bytes go through as plain data in a single fioWrite call.
    a.flags = 0;
    EXPECT_EQ(consume("/copy", &a, stream, stream.size()), 0);
    EXPECT_EQ(readFile("/copy"), data);
    EXPECT_EQ(log.logged(), "");
}

TEST(StreamHeader, ReaderInPieces)
{
    // The first ten bytes are the header: version, type and a length whose upper half is 1 and
    // lower half 5. The rest belongs to what follows and is not offered to the reader.
    const uint8_t s[] = {4, 2, 0, 0, 0, 1, 0, 0, 0, 5, 1, 9, 0, 0, 0, 0, 0, 0, 0, 0};
    for (uint32_t piece = 1; piece <= 10; ++piece) {
        // Starts zeroed for each piece size, because the reader keeps its progress in here between
        // calls.
        sdbHeaderReader_t r{};
        uint32_t at = 0, used = 0;
        int rc = SDB_HDR_MORE;
        while (rc == SDB_HDR_MORE) {
            // With pieces of 3 the header arrives as 3, 3, 3 and 1 bytes; the reader must ask for
            // more after the first three and finish on the last.
            uint32_t n = std::min<uint32_t>(piece, 10 - at);
            rc = sdbTakeHeader(&r, s + at, n, &used);
            at += used;
        }
        EXPECT_EQ(rc, SDB_HDR_DONE);
        EXPECT_EQ(at, 10u);
        EXPECT_EQ(r.type, 2);
        EXPECT_EQ(r.size.hi, 1u);
        EXPECT_EQ(r.size.lo, 5u);
    }
    // Known block types map to their own index, and 7, which is unknown, gets the one after them.
    EXPECT_EQ(SearchVector(2), 0u);
    EXPECT_EQ(SearchVector(0), 1u);
    EXPECT_EQ(SearchVector(7), 2u);
    sdbHeaderReader_t bad{};
    uint32_t used;
    const uint8_t zero = 0;
    // Version 0 is refused at the first byte, without waiting for the rest of the header.
    EXPECT_EQ(sdbTakeHeader(&bad, &zero, 1, &used), 150);
}

} // namespace
