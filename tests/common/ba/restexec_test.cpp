// Restore execution against the loopback test server: a tree of every kind of object backed up, listed by query
// and restored to an empty directory with its contents, modes, times, link targets and hard links; batches cut
// by the server's object limit and TXNBYTELIMIT and by symbolic links; the replace rules and their prompts; a
// failed or stopped object that leaves the old target byte for byte; server names that would lead outside the
// destination, and a directory swapped for a link, deleted, moved or replaced while the restore runs; the link a
// killed restore left; archive copies deleted.
#include "common/ba/restexec.h"
#include "common/ba/rcout.h"
#include "common/ba/restlist.h"
#include "common/ba/restobj.h"
#include "common/ba/txnblock.h"
#include "common/cu/cuarch.h"
#include "common/filem/filespec.h"
#include "common/fio/fiosafe.h"
#include "common/ut/trace.h"
#include "tests/common/ba/restfixture.h"
#include <gtest/gtest.h>
#include <deque>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using resttest::Bytes;
using resttest::Version;

using resttest::Event;
using resttest::Script;
using resttest::scripted;

Bytes contents(const std::string &path)
{
    Bytes b;
    vrktest::readFile(path, b);
    return b;
}

// Names below dir that a restore left under a temporary name.
std::vector<std::string> leftovers(const std::string &dir) { return vrktest::namesBeginningWith(dir, FIO_TEMP_PREFIX); }

class Exec : public resttest::RestoreRunFixture {
protected:
    // A restore of /d/* with subdirectories below the out directory, kept under their full path below it.
    void begin(uint8_t replaceMode, const char *path = "/d", const char *name = "/*")
    {
        rmDestroyRestSpec(&rs);
        delete_RestoreObj(ro);
        ro = new_RestoreObj(sess, RM_RESTORE, scripted, &script);
        ASSERT_NE(ro, nullptr);
        fileSpec_t *dest = fmNewFileSpec("/", out.c_str(), "");
        ASSERT_EQ(rmInitDefaultSpec(ro, &rs, spec(path, name), dest, RM_OP_RESTORE), 0);
        fmDeleteFileSpec(dest);
        rs.subdir = 1;
        rs.wildcards = 1;
        rs.preservePath = 1;
        rs.replaceMode = replaceMode;
        rcSetOverWrite(&rs);
        ASSERT_EQ(rmInitFinalSpec(ro, &rs), 0);
    }
    // Builds the list and runs it -> the run's result.
    int run()
    {
        int rc = rpBuildRestList(ro, &rs);
        EXPECT_EQ(rc, 0) << "the list";
        if (rc != 0) return rc;
        return rpDoIt(ro, &rs);
    }
    // The ObjRtrv verbs the server read since its start, each as its number of object ids.
    std::vector<size_t> retrieveRequests()
    {
        std::vector<size_t> sizes;
        for (const std::string &l : server.verbLog()) {
            size_t at = l.find(" in 72 ObjRtrv ");
            if (at == std::string::npos) continue;
            size_t ids = l.find("ids=", at);
            size_t n = 1;
            if (ids != std::string::npos)
                for (size_t i = ids; i < l.size() && l[i] != ' '; ++i) n += l[i] == ',';
            sizes.push_back(n);
        }
        return sizes;
    }
};

TEST_F(Exec, EveryKindOfObjectComesBackAsItWas)
{
    const Bytes big = sendtest::randomData(3 * 1024 * 1024 + 17, 3), text = sendtest::textData(200000);
    struct Case {
        const char *rel;
        Bytes data;
    } const files[] = {
        {"/d/empty", {}},
        {"/d/one", {0x5A}},
        {"/d/k64less", sendtest::randomData(65535, 1)},
        {"/d/k64", sendtest::randomData(65536, 2)},
        {"/d/big", big},
        {"/d/with blanks and \xC3\xA9\xFF bytes", text},
        {"/d/sub/deeper/file", sendtest::textData(4000)},
    };
    for (const Case &c : files) write(c.rel, c.data);
    write("/d/packed", text);
    // A sparse file: a megabyte hole between two pieces of data.
    {
        Bytes sparse(1024 * 1024 + 4096, 0);
        for (int i = 0; i < 4096; ++i) sparse[i] = sparse[sparse.size() - 1 - i] = static_cast<unsigned char>(i);
        write("/d/sparse", sparse);
        ASSERT_EQ(truncate(local("/d/sparse").c_str(), 0), 0);
        int fd = open(local("/d/sparse").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, sparse.data(), 4096, 0), 4096);
        ASSERT_EQ(pwrite(fd, sparse.data() + sparse.size() - 4096, 4096, off_t(sparse.size() - 4096)), 4096);
        close(fd);
    }
    ASSERT_TRUE(fs::create_directories(local("/d/emptydir")));
    ASSERT_EQ(symlink("one", local("/d/link").c_str()), 0);
    ASSERT_EQ(symlink("/nowhere/at/all", local("/d/dangling").c_str()), 0);
    ASSERT_EQ(link(local("/d/k64").c_str(), local("/d/hard2").c_str()), 0);
    ASSERT_EQ(link(local("/d/k64").c_str(), local("/d/sub/hard3").c_str()), 0);
    ASSERT_EQ(mkfifo(local("/d/fifo").c_str(), 0620), 0);
    ASSERT_EQ(chmod(local("/d/one").c_str(), 0604), 0);
    ASSERT_EQ(chmod(local("/d/sub").c_str(), 0750), 0);
    const std::vector<std::string> plain = {
        "/d",          "/d/empty",    "/d/one",        "/d/k64less",
        "/d/k64",      "/d/hard2",    "/d/big",        "/d/with blanks and \xC3\xA9\xFF bytes",
        "/d/sparse",   "/d/emptydir", "/d/link",       "/d/dangling",
        "/d/fifo",     "/d/sub",      "/d/sub/deeper", "/d/sub/deeper/file",
        "/d/sub/hard3"};
    // Times the restore must put back, directories last so that making their contents does not move them.
    time_t t = 1200000000;
    for (auto it = plain.rbegin(); it != plain.rend(); ++it) {
        struct timespec ts[2] = {{t, 0}, {t, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, local(*it).c_str(), ts, AT_SYMLINK_NOFOLLOW), 0) << *it;
        t += 1000;
    }
    {
        struct timespec ts[2] = {{t, 0}, {t, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, local("/d/packed").c_str(), ts, 0), 0);
    }
    backUp(plain);
    backUp({"/d/packed"}, 2);

    begin(RM_REPLACE_PROMPT);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(script.of(RC_CB_FAILED).empty())
        << script.of(RC_CB_FAILED)[0].target << " " << script.of(RC_CB_FAILED)[0].rc;
    ASSERT_EQ(script.of(RC_CB_START).size(), 1u);
    ASSERT_EQ(script.of(RC_CB_FINISHED).size(), 1u);
    EXPECT_EQ(script.of(RC_CB_FINISHED)[0].rc, 0);
    EXPECT_EQ(script.of(RC_CB_RESTORED).size(), plain.size() + 1);

    std::vector<std::string> all = plain;
    all.push_back("/d/packed");
    for (const std::string &rel : all) {
        SCOPED_TRACE(rel);
        struct stat a, b;
        ASSERT_EQ(lstat(local(rel).c_str(), &a), 0);
        ASSERT_EQ(lstat((out + rel).c_str(), &b), 0);
        EXPECT_EQ(b.st_mode, a.st_mode);
        EXPECT_EQ(b.st_mtime, a.st_mtime);
        EXPECT_EQ(b.st_nlink, a.st_nlink);
        if (S_ISREG(a.st_mode)) {
            EXPECT_EQ(b.st_size, a.st_size);
            EXPECT_TRUE(contents(out + rel) == contents(local(rel)));
        }
        if (S_ISLNK(a.st_mode)) { EXPECT_EQ(fs::read_symlink(out + rel), fs::read_symlink(local(rel))); }
    }
    struct stat h1, h2, h3, sp;
    ASSERT_EQ(stat((out + "/d/k64").c_str(), &h1), 0);
    ASSERT_EQ(stat((out + "/d/hard2").c_str(), &h2), 0);
    ASSERT_EQ(stat((out + "/d/sub/hard3").c_str(), &h3), 0);
    EXPECT_EQ(h1.st_ino, h2.st_ino);
    EXPECT_EQ(h1.st_ino, h3.st_ino);
    ASSERT_EQ(stat((out + "/d/sparse").c_str(), &sp), 0);
    EXPECT_LT(sp.st_blocks * 512, sp.st_size) << "the hole is a hole again";
    EXPECT_TRUE(leftovers(out).empty());
}

class Batches : public Exec {
protected:
    std::string moreInit() const override { return "SET MAXOBJECTS 2\n"; }
};

TEST_F(Batches, CutByTheServerLimitTheByteLimitAndLinks)
{
    // The server keeps the copies in the order they were stored, which is the restore order: a link stored
    // between two files stands between them in the list.
    for (const char *n : {"a", "b", "c"}) write(std::string("/d/") + n, sendtest::randomData(40000, 9));
    backUp({"/d/a", "/d/b", "/d/c"});
    write("/k/a", {1});
    ASSERT_EQ(symlink("a", local("/k/l").c_str()), 0);
    write("/k/b", {2});
    write("/k/c", {3});
    backUp({"/k/a"});
    backUp({"/k/l"});
    backUp({"/k/b", "/k/c"});
    struct {
        const char *what;
        const char *dir;
        int32_t byteLimit;
        std::vector<size_t> requests; // objects per ObjRtrv, in order
    } const cases[] = {
        {"three objects, two a transaction", "/d", 2097152, {2, 1}},
        {"a byte limit below one object", "/d", 30000, {1, 1, 1}},
        {"a link ends the batch and goes alone", "/k", 2097152, {1, 1, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        const size_t before = retrieveRequests().size();
        options->optP->maxTxnByteLimit = c.byteLimit;
        script = Script{};
        begin(RM_REPLACE_ALL, c.dir, "/*");
        rs.subdir = 0;
        rs.filesOnly = 1;
        ASSERT_EQ(rpBuildRestList(ro, &rs), 0);
        EXPECT_EQ(rpDoIt(ro, &rs), 0);
        for (const char *n : {"/a", "/b", "/c"}) EXPECT_TRUE(fs::exists(out + c.dir + n)) << n;
        std::vector<size_t> after = retrieveRequests();
        EXPECT_EQ(std::vector<size_t>(after.begin() + long(before), after.end()), c.requests);
    }
    EXPECT_EQ(fs::read_symlink(out + "/k/l"), "a");
}

TEST_F(Exec, ReplaceRulesAndTheirAnswers)
{
    for (const char *n : {"a", "b", "c"}) write(std::string("/d/") + n, sendtest::textData(3000));
    backUp({"/d/a", "/d/b", "/d/c"});
    const Bytes old = {'o', 'l', 'd'};
    const Bytes fresh = sendtest::textData(3000);
    struct {
        const char *what;
        uint8_t mode;
        std::deque<int> answers; // to code 5, in turn
        std::string replaced;    // of a, b, c: which come back from the server
        size_t asked;            // code 5 events a handler asks about
    } const cases[] = {
        {"replace none keeps every file", RM_REPLACE_NONE, {}, "", 0},
        {"replace all overwrites every file", RM_REPLACE_ALL, {}, "abc", 0},
        {"replace, skip, replace", RM_REPLACE_PROMPT, {RC_ANS_REPLACE, RC_ANS_SKIP, RC_ANS_REPLACE}, "ac", 3},
        {"replace all from the first", RM_REPLACE_PROMPT, {RC_ANS_ALL}, "abc", 1},
        {"skip all from the second", RM_REPLACE_PROMPT, {RC_ANS_REPLACE, RC_ANS_NONE}, "a", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        for (const char *n : {"a", "b", "c"}) {
            fs::create_directories(out + "/d");
            ASSERT_TRUE(sendtest::writeBytes(out + "/d/" + n, old));
        }
        script = Script{};
        script.answers[RC_CB_EXISTS] = c.answers;
        begin(c.mode);
        rs.filesOnly = 1;
        int rc = rpBuildRestList(ro, &rs);
        if (c.mode == RM_REPLACE_NONE) {
            // Every file is left out while the list is built.
            EXPECT_EQ(rc, 2);
        } else {
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(rpDoIt(ro, &rs), 0);
        }
        size_t asked = 0;
        for (const Event &e : script.of(RC_CB_EXISTS)) asked += e.replaceMode == RM_REPLACE_PROMPT;
        EXPECT_EQ(asked, c.asked);
        for (const char *n : {"a", "b", "c"}) {
            const bool replaced = c.replaced.find(n) != std::string::npos;
            EXPECT_TRUE(contents(out + "/d/" + n) == (replaced ? fresh : old)) << n;
        }
        EXPECT_TRUE(leftovers(out).empty());
    }
}

TEST_F(Exec, ALostSessionIsOpenedAgainAndTheBatchGoesOnWithoutWhatIsDone)
{
    for (const char *n : {"a", "b", "c"}) write(std::string("/d/") + n, sendtest::textData(5000));
    backUp({"/d/a", "/d/b", "/d/c"});
    struct {
        const char *what;
        uint16_t duration; // minutes of reconnect attempts; 0 none
        std::vector<size_t> requests;
    } const cases[] = {{"opened again", 1, {3, 2}}, {"not opened again", 0, {3}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        options->optP->commRestartDuration = c.duration;
        options->optP->commRestartInterval = 0;
        const size_t before = retrieveRequests().size();
        script = Script{};
        bool cut = false;
        // The link goes down once the first object is in place.
        script.onEvent = [&](const Event &e) {
            if (e.code == RC_CB_RESTORED && !cut) {
                cut = true;
                sess->sessTcpShutDown(sess);
            }
        };
        begin(RM_REPLACE_ALL);
        rs.filesOnly = 1;
        ASSERT_EQ(rpBuildRestList(ro, &rs), 0);
        int rc = rpDoIt(ro, &rs);
        std::vector<size_t> after = retrieveRequests();
        EXPECT_EQ(std::vector<size_t>(after.begin() + long(before), after.end()), c.requests);
        ASSERT_EQ(script.of(RC_CB_FINISHED).size(), 1u);
        EXPECT_EQ(script.of(RC_CB_FINISHED)[0].rc, rc);
        if (c.duration) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(script.of(RC_CB_RESTORED).size(), 3u) << "each object once";
            EXPECT_EQ(script.of(RC_CB_REOPEN_FIRST).size(), 1u);
            for (const char *n : {"a", "b", "c"}) EXPECT_TRUE(contents(out + "/d/" + n) == sendtest::textData(5000));
        } else {
            EXPECT_LT(rc, 0) << "the communication failure ends the run";
            EXPECT_EQ(script.of(RC_CB_RESTORED).size(), 1u);
            EXPECT_EQ(fs::exists(out + "/d/b") + fs::exists(out + "/d/c"), 0);
        }
        EXPECT_TRUE(leftovers(out).empty());
        // A new session for the next case.
        if (!c.duration) break;
    }
}

TEST_F(Exec, ObjectsWithoutDataArePassedOver)
{
    for (const char *n : {"a", "b", "c"}) write(std::string("/d/") + n, sendtest::textData(5000));
    backUp({"/d/a", "/d/c", "/d/b"});
    // The server lost the data of /d/b: its pack ends where that data began.
    const auto stored = versions();
    const auto &b = stored.at("/d/b").sAttr.objId;
    const auto kept = server.storedData((uint64_t(b.hi) << 32) | b.lo);
    ASSERT_FALSE(kept.path.empty());
    fs::resize_file(kept.path, kept.offset);
    begin(RM_REPLACE_ALL);
    rs.filesOnly = 1;
    ASSERT_EQ(rpBuildRestList(ro, &rs), 0);
    EXPECT_EQ(rpDoIt(ro, &rs), 0);
    ASSERT_EQ(script.of(RC_CB_UNAVAILABLE).size(), 1u);
    EXPECT_EQ(script.of(RC_CB_UNAVAILABLE)[0].target, out + "/d/b");
    EXPECT_FALSE(fs::exists(out + "/d/b"));
    EXPECT_TRUE(contents(out + "/d/a") == sendtest::textData(5000));
    EXPECT_TRUE(contents(out + "/d/c") == sendtest::textData(5000));
}

TEST_F(Exec, OneNamedObjectAndTheVolumeInformation)
{
    write("/d/a", {1, 2});
    ASSERT_EQ(chmod(local("/d").c_str(), 0751), 0);
    ASSERT_EQ(chmod(root.c_str(), 0705), 0);
    // The file space's own directory is its volume information.
    ASSERT_EQ(cuBeginTxn(sess), 0);
    vrInitNumberOfConfirmsDone(confirm);
    TxnBlock vol = sendtest::makeItem(spec("", "/"), TXN_BACK_DIR, 0);
    ASSERT_EQ(sdSendObj(sess, &vol, nullptr, nullptr, confirm, 0, nullptr), 0);
    uint8_t vote = TXN_VOTE_COMMIT, reason = 0;
    ASSERT_EQ(cuEndTxn(sess, &vote, &reason), 0);
    backUp({"/d", "/d/a"});
    const auto stored = versions();

    // The window client's restore of one object it holds the records of: the object and, under the
    // preserve-path rules, the directory it lies in.
    begin(RM_REPLACE_PROMPT, "/d", "/a");
    rs.subdir = rs.wildcards = 0;
    rs.preservePath = 2;
    Version a = stored.at("/d/a");
    ASSERT_EQ(rpBuildOneFile(ro, &rs, &a.attr, &a.sAttr, RM_OP_RESTORE), 0);
    EXPECT_EQ(ro->count, 2u);
    EXPECT_EQ(rpDoIt(ro, &rs), 0);
    EXPECT_TRUE(contents(out + "/d/a") == Bytes({1, 2}));
    struct stat st;
    ASSERT_EQ(stat((out + "/d").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);

    // An existing target under replace none: code 5 while the list is built, the object left out.
    script = Script{};
    begin(RM_REPLACE_NONE, "/d", "/a");
    rs.subdir = rs.wildcards = 0;
    rs.preservePath = 2;
    ASSERT_EQ(rpBuildOneFile(ro, &rs, &a.attr, &a.sAttr, RM_OP_RESTORE), 0);
    EXPECT_EQ(script.of(RC_CB_EXISTS).size(), 1u);
    EXPECT_EQ(ro->count, 0u) << "nor is its directory, which exists";

    // With the volume information the destination directory takes the file space's attributes.
    fs::remove_all(out);
    script = Script{};
    begin(RM_REPLACE_ALL);
    rs.volInfo = 1;
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0705u);
    EXPECT_TRUE(contents(out + "/d/a") == Bytes({1, 2}));
}

class Failing : public Exec {
protected:
    std::string moreInit() const override { return "SET DATACHUNK 2000\n"; }
};

TEST_F(Failing, AFailedObjectLeavesTheOldTargetAndTheRunGoesOn)
{
    write("/d/a", sendtest::textData(20000));
    write("/d/b", sendtest::textData(20000));
    backUp({"/d/a", "/d/b"});
    const Bytes old = {'o', 'l', 'd'};
    struct {
        const char *what;
        int failWith;       // RETURNRC from the third data verb of the first object on
        int diskFullAnswer; // to code 6
        int wakeupAnswer;   // to the third data verb of the first object
        int result;         // of the run
        bool secondRestored;
        size_t failedEvents;
    } const cases[] = {
        {"disk full, skipped", RC_DISK_FULL, RC_ANS_SKIP_ERROR, RC_CONTINUE, 0, true, 0},
        {"a write error", 165, 0, RC_CONTINUE, 0, true, 1},
        {"stopped while the data flow", 0, 0, RC_ABORT_BY_USER, RC_ABORT_BY_USER, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        fs::create_directories(out + "/d");
        ASSERT_TRUE(sendtest::writeBytes(out + "/d/a", old));
        memset(trTestVec, 0, sizeof trTestVec);
        script = Script{};
        int dataVerbs = 0;
        std::string first;
        script.onEvent = [&](const Event &e) {
            if (e.code == RC_CB_WAKEUP && e.kind != RC_DATA_NONE && first.empty()) first = e.target;
            if (e.code == RC_CB_WAKEUP && e.kind != RC_DATA_NONE && e.target == first && ++dataVerbs == 3) {
                if (c.failWith) {
                    trTestVec[TEST_RETURNRC].set = 1;
                    trTestVec[TEST_RETURNRC].value = static_cast<uint32_t>(c.failWith);
                }
            }
            // Only the first object fails.
            if ((e.code == RC_CB_DISKFULL || e.code == RC_CB_FAILED) && trTestVec[TEST_RETURNRC].set)
                memset(trTestVec, 0, sizeof trTestVec);
        };
        script.answers[RC_CB_DISKFULL] = {c.diskFullAnswer};
        if (c.wakeupAnswer != RC_CONTINUE) script.answers[RC_CB_WAKEUP] = {RC_CONTINUE, RC_CONTINUE, c.wakeupAnswer};
        begin(RM_REPLACE_ALL);
        rs.filesOnly = 1;
        ASSERT_EQ(rpBuildRestList(ro, &rs), 0);
        EXPECT_EQ(rpDoIt(ro, &rs), c.result);
        const bool aFirst = first == out + "/d/a";
        const std::string failed = aFirst ? "/d/a" : "/d/b", other = aFirst ? "/d/b" : "/d/a";
        if (failed == "/d/a") {
            EXPECT_TRUE(contents(out + "/d/a") == old) << "the old file stays as it was";
        } else {
            EXPECT_FALSE(fs::exists(out + "/d/b")) << "nothing half written";
        }
        if (c.secondRestored) { EXPECT_TRUE(contents(out + other) == sendtest::textData(20000)) << other; }
        EXPECT_EQ(script.of(RC_CB_FAILED).size(), c.failedEvents);
        EXPECT_TRUE(leftovers(out).empty());
    }
}

TEST_F(Exec, NamesThatWouldLeaveTheDestinationAreRefused)
{
    // Copies stored under names that climb out: the server hands them back as they were stored.
    ASSERT_TRUE(fs::create_directories(local("/d/sub")));
    write("/d/inside", {1, 2, 3});
    ASSERT_TRUE(sendtest::writeBytes(scratch.file("escape"), {6, 6, 6}));
    ASSERT_TRUE(sendtest::writeBytes(scratch.file("escape2"), {7, 7, 7}));
    backUp({"/d/inside", "/d/../../escape", "/d/sub/../../../escape2"});
    fs::remove(scratch.file("escape"));
    fs::remove(scratch.file("escape2"));

    begin(RM_REPLACE_ALL);
    rs.filesOnly = 1;
    ASSERT_EQ(rpBuildRestList(ro, &rs), 0);
    EXPECT_EQ(rpDoIt(ro, &rs), 0);
    EXPECT_TRUE(contents(out + "/d/inside") == Bytes({1, 2, 3}));
    EXPECT_FALSE(fs::exists(scratch.file("escape")));
    EXPECT_FALSE(fs::exists(scratch.file("escape2")));
    EXPECT_FALSE(fs::exists(out + "/escape"));
    std::vector<Event> failed = script.of(RC_CB_FAILED);
    ASSERT_EQ(failed.size(), 2u);
    for (const Event &e : failed) EXPECT_EQ(e.rc, RC_UNSAFE_NAME) << e.target;
}

TEST_F(Exec, ADirectorySwappedForALinkDuringTheRunIsNotFollowed)
{
    write("/d/sub/a", {1});
    write("/d/sub/b", {2});
    write("/d/top", {3});
    backUp({"/d/top", "/d/sub", "/d/sub/a", "/d/sub/b"});
    const std::string elsewhere = scratch.file("elsewhere");
    ASSERT_TRUE(fs::create_directories(elsewhere));
    begin(RM_REPLACE_ALL);
    // Once the run has begun, the directory the objects go to becomes a link to a place outside.
    script.onEvent = [&](const Event &e) {
        if (e.code != RC_CB_START) return;
        fs::create_directories(out + "/d");
        ASSERT_EQ(symlink(elsewhere.c_str(), (out + "/d/sub").c_str()), 0);
    };
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing is written through the link";
    EXPECT_TRUE(contents(out + "/d/top") == Bytes({3}));
    std::set<std::string> refused;
    for (const Event &e : script.of(RC_CB_FAILED)) {
        EXPECT_EQ(e.rc, RC_UNSAFE_NAME) << e.target;
        refused.insert(e.target);
    }
    EXPECT_EQ(refused, (std::set<std::string>{out + "/d/sub/a", out + "/d/sub/b", out + "/d/sub"}));
}

// The destination changes between two objects of one retrieve transaction, once the first object of /d/sub is in
// place: each later object is restored where a fresh walk of its names leads, or counted as failed with its
// reason, the run goes on, and nothing is written outside the destination.
TEST_F(Exec, ADirectoryChangedDuringTheRunIsWalkedAfresh)
{
    write("/d/sub/a", {1});
    write("/d/sub/b", {2});
    write("/d/sub/z", {4});
    write("/d/c", {3});
    backUp({"/d/sub/a", "/d/sub/b", "/d/sub/z", "/d/c"});
    const std::string sub = out + "/d/sub", elsewhere = scratch.file("elsewhere");
    for (const resttest::DirChange &r : resttest::dirChanges(sub, elsewhere)) {
        SCOPED_TRACE(r.what);
        fs::remove_all(out);
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
        script = Script{};
        std::string first;
        script.onEvent = [&](const Event &e) {
            if (e.code == RC_CB_RESTORED && first.empty() && e.target.rfind(sub + "/", 0) == 0) {
                first = e.target.substr(sub.size());
                r.change();
            }
        };
        begin(RM_REPLACE_ALL);
        rs.filesOnly = 1;
        ASSERT_EQ(rpBuildRestList(ro, &rs), 0);
        EXPECT_EQ(rpDoIt(ro, &rs), 0);
        ASSERT_FALSE(first.empty());
        EXPECT_TRUE(contents(out + "/d/c") == Bytes({3})) << "the rest of the restore goes on";
        std::set<std::string> later = {"/a", "/b", "/z"};
        later.erase(first);
        std::set<std::string> failed, expectFailed;
        for (const Event &e : script.of(RC_CB_FAILED)) failed.insert(e.target + " " + std::to_string(e.rc));
        for (const std::string &n : later) {
            EXPECT_EQ(fs::is_regular_file(sub + n), r.laterFail == 0) << n;
            if (r.laterFail) expectFailed.insert(sub + n + " " + std::to_string(r.laterFail));
        }
        EXPECT_EQ(failed, expectFailed);
        EXPECT_EQ(script.of(RC_CB_RESTORED).size() + script.of(RC_CB_FAILED).size(), 4u)
            << "every object restored or counted as failed";
        const std::set<std::string> before = r.movedOut ? std::set<std::string>{"/sub", "/sub" + first}
                                                        : std::set<std::string>{};
        EXPECT_EQ(resttest::namesBelow(elsewhere), before) << "nothing new outside";
        EXPECT_TRUE(leftovers(out).empty());
    }
}

// A link is made under the temporary name that belongs to it: what a restore killed before the rename left there
// goes with the next restore of the link.
TEST_F(Exec, TheLinkOfAKilledRestoreGoesWithTheNext)
{
    write("/d/a", {1});
    ASSERT_EQ(symlink("a", local("/d/l").c_str()), 0);
    backUp({"/d/a", "/d/l"});
    fs::create_directories(out + "/d");
    int dirFd = open((out + "/d").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dirFd, 0);
    char name[FIO_TEMP_NAME_SIZE];
    ASSERT_EQ(fioTempNameAt(dirFd, name, "l"), 0);
    close(dirFd);
    ASSERT_EQ(symlink("left by a killed run", (out + "/d/" + name).c_str()), 0);
    begin(RM_REPLACE_ALL);
    rs.filesOnly = 1;
    ASSERT_EQ(rpBuildRestList(ro, &rs), 0);
    EXPECT_EQ(rpDoIt(ro, &rs), 0);
    EXPECT_EQ(fs::read_symlink(out + "/d/l"), "a");
    EXPECT_EQ(leftovers(out), std::vector<std::string>{});
}

TEST_F(Exec, ArchiveCopiesAreDeleted)
{
    write("/d/a", {1});
    write("/d/b", {2});
    ASSERT_EQ(cuBeginTxn(sess), 0);
    for (const char *n : {"/a", "/b"}) {
        TxnBlock t = sendtest::makeItem(spec("/d", n), TXN_ARCH_FILE, 0);
        t.description = const_cast<char *>("kept for deletion");
        ASSERT_EQ(sdSendObj(sess, &t, nullptr, nullptr, confirm, 0, nullptr), 0) << n;
    }
    uint8_t vote = TXN_VOTE_COMMIT, reason = 0;
    ASSERT_EQ(cuEndTxn(sess, &vote, &reason), 0);
    ASSERT_EQ(vote, TXN_VOTE_COMMIT);

    ro = new_RestoreObj(sess, RM_RETRIEVE, nullptr, nullptr);
    ASSERT_NE(ro, nullptr);
    ASSERT_EQ(rmInitDefaultSpec(ro, &rs, spec("/d", "/*"), nullptr, RM_OP_ARCHDEL), 0);
    rs.wildcards = 1;
    ASSERT_EQ(rmInitFinalSpec(ro, &rs), 0);
    ASSERT_EQ(rpBuildRestList(ro, &rs), 0);
    EXPECT_EQ(ro->count, 2u);
    int committed = 0;
    auto count = [](int code, TxnBlock *, void *data) -> int {
        if (code == BA_CB_COMMITTED) ++*static_cast<int *>(data);
        return RC_CONTINUE;
    };
    EXPECT_EQ(rpDoArDel(ro, &rs, count, &committed), 0);
    EXPECT_EQ(committed, 2);
    EXPECT_EQ(ro->count, 0u);
    // Nothing is left to delete.
    rs.somethingAdded = 0;
    EXPECT_EQ(rpBuildRestList(ro, &rs), 2);
    EXPECT_EQ(ro->count, 0u);
}

} // namespace
