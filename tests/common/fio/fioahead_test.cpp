// Directory read-ahead: a walk that takes its directories from the read-ahead sees exactly what it sees reading them
// itself; only the next directories of the walk are read, what the walk passes by is dropped, and a directory
// too large or a listing too old is left to the walk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include "common/filem/filespec.h"
#include "common/fio/fioahead.h"
#include "common/fio/fiodir.h"
#include "common/mem/mempool.h"
#include "common/opt/optobj.h"
#include "common/pol/polset.h"

namespace {

void touch(const std::string &path, size_t size = 0)
{
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::string data(size, 'x');
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

// Waits (at most five seconds) until the read-ahead holds n listings.
bool holdsSoon(uint64_t n)
{
    for (int i = 0; i < 500; ++i) {
        if (fioAheadCounters().held == n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class ReadAhead : public ::testing::Test {
protected:
    std::string dir;
    optionObject *options = nullptr;
    PolicyObject *policy = nullptr;

    void SetUp() override
    {
        char tmpl[] = "/tmp/fioahead_test.XXXXXX";
        dir = mkdtemp(tmpl);
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        optionObjectP = options;
        policy = new_PolicyObject(options->optP);
    }
    void TearDown() override
    {
        fioAheadEnd();
        delete_PolicyObject(policy);
        delete_optionObject(options);
        optionObjectP = nullptr;
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    std::string mkdirs(const std::string &rel)
    {
        std::string path = dir + "/" + rel;
        EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path;
        return path;
    }

    // Walks the tree below dir as the backup walk does (a directory's subdirectories in name order after its
    // entries) and describes every entry: path, kind, size, mode, inode and modification time.
    void walk(const std::string &path, std::map<std::string, std::string> &seen, int pauseMs)
    {
        fileSpec_t *spec = fmNewFileSpec(dir.c_str(), "", "");
        ASSERT_NE(spec, nullptr);
        std::string hl = path.substr(dir.size());
        ASSERT_EQ(fmSetPathName(spec, hl.c_str()), RC_OK);
        ASSERT_EQ(fmSetFileName(spec, ""), RC_OK);
        int dirPool = mpCreate(32), objPool = mpCreate(32);
        fioDirEntry_t *dirs = nullptr, *objs = nullptr;
        ASSERT_EQ(fioGetDirEntries2(policy, dirPool, objPool, spec, &dirs, &objs, 1, 1, 1, 1, nullptr), RC_OK) << path;
        std::vector<std::string> subdirs;
        for (int pass = 0; pass < 2; ++pass)
            for (fioDirEntry_t *e = pass ? dirs : objs; e; e = e->next) {
                const Attrib &a = e->attr;
                seen[path + "/" + e->name] = std::to_string(a.kind) + " " + std::to_string(a.size.lo) + " " +
                                             std::to_string(a.plat.mode) + " " + std::to_string(a.plat.inode) + " " +
                                             std::to_string(a.plat.mtime) + " " + std::to_string(e->entFlags);
                if (pass) subdirs.push_back(path + "/" + e->name);
            }
        mpDestroy(dirPool);
        mpDestroy(objPool);
        fmDeleteFileSpec(spec);
        for (const std::string &sub : subdirs) {
            if (pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            walk(sub, seen, pauseMs);
        }
    }
};

TEST_F(ReadAhead, AWalkSeesWhatItSeesWithoutAndTakesItsDirectoriesFromIt)
{
    // Wide at the top, deeper below, with a link, an empty directory and files of several sizes.
    for (int i = 0; i < 12; ++i) {
        std::string top = mkdirs("t" + std::to_string(i));
        for (int j = 0; j < 3; ++j) {
            std::string mid = mkdirs("t" + std::to_string(i) + "/m" + std::to_string(j));
            for (int k = 0; k < 4; ++k) touch(mid + "/f" + std::to_string(k), static_cast<size_t>(k * 100));
        }
        touch(top + "/file", static_cast<size_t>(i));
    }
    mkdirs("empty");
    ASSERT_EQ(symlink("t0/m0/f1", (dir + "/link").c_str()), 0);
    ASSERT_EQ(symlink("missing", (dir + "/dangling").c_str()), 0);

    std::map<std::string, std::string> plain, ahead;
    walk(dir, plain, 0);
    ASSERT_EQ(plain.size(), 12u * (1 + 1 + 3 + 3 * 4) + 3);

    ASSERT_TRUE(fioAheadBegin());
    EXPECT_FALSE(fioAheadBegin()) << "one read-ahead at a time";
    const std::string start = dir;
    fioAheadHint(std::span<const std::string>(&start, 1));
    walk(dir, ahead, 2);
    fioAheadCounts counts = fioAheadCounters();
    fioAheadEnd();
    EXPECT_EQ(ahead, plain);
    // 1 + 12 + 36 + 1 directories; the pauses leave the helpers time for nearly all of them.
    EXPECT_GE(counts.taken, 40u) << counts.missed << " missed";
    EXPECT_EQ(counts.taken + counts.missed, 50u);
}

TEST_F(ReadAhead, OnlyTheNextDirectoriesAreReadAndWhatTheWalkPassesByIsDropped)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) paths.push_back(mkdirs("d" + std::to_string(i)));
    touch(paths[0] + "/a");
    ASSERT_TRUE(fioAheadBegin());
    fioAheadHint(paths);
    ASSERT_TRUE(holdsSoon(32)) << fioAheadCounters().held << " held";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(fioAheadCounters().held, 32u) << "the read-ahead goes no further than its window";

    fioAheadListing *first = fioAheadTake(paths[0].c_str());
    ASSERT_NE(first, nullptr);
    const char *name = nullptr;
    struct stat st {};
    int error = -1;
    ASSERT_TRUE(fioAheadEntry(first, 0, &name, &st, &error));
    EXPECT_STREQ(name, "a");
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_FALSE(fioAheadEntry(first, 1, &name, &st, &error));
    fioAheadFree(first);

    // The walk goes on at d35, which the read-ahead had not come to: d1 to d34 are dropped, d35 is read by the
    // walk itself, and d36 to d39 come in turn.
    EXPECT_EQ(fioAheadTake(paths[35].c_str()), nullptr);
    EXPECT_EQ(fioAheadTake(paths[1].c_str()), nullptr);
    ASSERT_TRUE(holdsSoon(4));
    for (int i = 36; i < 40; ++i) {
        fioAheadListing *l = fioAheadTake(paths[i].c_str());
        EXPECT_NE(l, nullptr) << i;
        fioAheadFree(l);
    }
    fioAheadCounts counts = fioAheadCounters();
    EXPECT_EQ(counts.taken, 5u);
    EXPECT_EQ(counts.missed, 2u);
    EXPECT_EQ(counts.held, 0u);
}

TEST_F(ReadAhead, ALargeDirectoryAnUnreadableOneAndAnOldListingAreLeftToTheWalk)
{
    std::string closed = mkdirs("closed"), large = mkdirs("large"), old = mkdirs("old");
    for (int i = 0; i < 8193; ++i) touch(large + "/" + std::to_string(i));
    touch(old + "/x");
    ASSERT_EQ(chmod(closed.c_str(), 0), 0);
    const bool root = geteuid() == 0; // root reads the closed directory all the same
    const std::vector<std::string> paths{closed, large, old};
    ASSERT_TRUE(fioAheadBegin());
    fioAheadHint(paths);
    // The helpers take the directories in order, so once old is held the other two are read or being read.
    ASSERT_TRUE(holdsSoon(root ? 2 : 1));
    fioAheadListing *l = fioAheadTake(closed.c_str());
    EXPECT_EQ(l != nullptr, root);
    fioAheadFree(l);
    EXPECT_EQ(fioAheadTake(large.c_str()), nullptr) << "more entries than a listing holds";
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(fioAheadTake(old.c_str()), nullptr) << "read over two seconds before";
    ASSERT_EQ(chmod(closed.c_str(), 0755), 0);
}

} // namespace
