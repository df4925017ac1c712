// The line store: numbering with the cached position, insertion and deletion at the ends, loading (line
// ends, long lines, a final line without newline) and saving, which replaces the file whole or not at all.
#include <gtest/gtest.h>
#include "client/comgui/textstor.h"
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A test works in its own new directory, so listing that directory also shows whether a save left
// an extra file behind.
class TextStoreTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        char templ[] = "/tmp/textstor_test.XXXXXX";
        // mkdtemp writes the final name into its argument, so templ has to be a writable array. If
        // it fails, dir stays empty.
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
    }
    void TearDown() override
    {
        // rmdir removes only an empty directory, so the files go first. entries() has finished its
        // scan and closed the directory before the first unlink.
        for (const std::string &name : entries()) unlink((dir + "/" + name).c_str());
        rmdir(dir.c_str());
    }
    std::string path(const char *name) const { return dir + "/" + name; }
    void write(const char *name, const std::string &content) const
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the store opens it. Binary mode keeps "\r\n" as written.
        std::ofstream(path(name), std::ios::binary) << content;
    }
    std::string read(const char *name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream s;
        // A file that cannot be opened gives the same empty string as an empty file, so a test
        // that cares has to check entries() too.
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        if (DIR *d = opendir(dir.c_str())) {
            while (dirent *e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }
};

// A null text becomes "(null)", which keeps it apart from an empty line in the comparisons.
std::vector<std::string> lines(TextStoreClass &s)
{
    std::vector<std::string> out;
    for (int i = 0; i < s.getNumberOfLines(); ++i) out.push_back(s.getLine(i) ? s.getLine(i) : "(null)");
    return out;
}

// The list's own links agree with the count and with last.
void expectConsistent(TextStoreClass &s)
{
    int n = 0;
    TextLineClass *final = nullptr;
    for (TextLineClass *l = s.first; l; l = l->next, ++n) final = l;
    EXPECT_EQ(n, s.numberOfLines);
    EXPECT_EQ(final, s.last);
}

TEST_F(TextStoreTest, LinesByNumberThroughTheCachedPosition)
{
    TextStoreClass s;
    EXPECT_EQ(s.getLine(0), nullptr);
    for (const char *t : {"l0", "l1", "l2", "l3", "l4", "l5", "l6"}) s.addLine(t);
    // A null text is stored as an empty line. It is the eighth line, number 7, and adding lines
    // has left no cached position.
    s.addLine(nullptr);
    EXPECT_EQ(s.accessIndex, -1);
    EXPECT_STREQ(s.getLine(7), "");

    EXPECT_STREQ(s.getLine(3), "l3");
    EXPECT_EQ(s.accessIndex, 3);
    // A wrong cached line shows whether the walk starts there: from 3 to 5 it goes on from the cache.
    TextLineClass *three = s.accessLine;
    // The cached line now holds "l4" under number 3, so two steps on to number 5 reach "l6". A
    // walk from the first line would have found "l5".
    s.setAccess(three->next, 3); // pretend line 4 is number 3
    EXPECT_STREQ(s.getLine(5), "l6");
    // Going back starts again at the first line.
    EXPECT_STREQ(s.getLine(2), "l2");
    // This compares pointers, not characters: getLine hands out the stored text itself. The cache
    // already stands on 2, so the order in which the operands are evaluated does not matter.
    EXPECT_EQ(s.accessLine->text, s.getLine(2));
    s.changeLine(5, "five");
    EXPECT_EQ(s.accessIndex, 5);
    EXPECT_STREQ(s.getLine(5), "five");

    for (int bad : {-1, 8, 100}) {
        EXPECT_EQ(s.getLine(bad), nullptr) << bad;
        s.changeLine(bad, "x");
        s.deleteLine(bad);
    }
    EXPECT_EQ(s.getNumberOfLines(), 8);
    s.changeLine(0, nullptr);
    EXPECT_STREQ(s.getLine(0), "");
    expectConsistent(s);
}

TEST_F(TextStoreTest, InsertAndDeleteKeepFirstAndLast)
{
    TextStoreClass s;
    s.insertLine(0, "only");
    EXPECT_EQ(s.first, s.last);
    EXPECT_EQ(lines(s), std::vector<std::string>{"only"});
    s.deleteLine(0);
    EXPECT_EQ(s.first, nullptr);
    EXPECT_EQ(s.last, nullptr);
    EXPECT_EQ(s.getNumberOfLines(), 0);

    for (const char *t : {"a", "b", "c"}) s.addLine(t);
    // A number past the end appends, and a negative one is ignored. From a, b, c the calls give a
    // b c end, then front a b c end, then front a mid b c end.
    s.insertLine(99, "end");
    s.insertLine(0, "front");
    s.insertLine(2, "mid");
    s.insertLine(-1, "never");
    EXPECT_EQ(lines(s), (std::vector<std::string>{"front", "a", "mid", "b", "c", "end"}));
    // This fills the cache, so that the insertion in front of the cached line has a position to
    // forget.
    s.getLine(4);
    s.insertLine(1, "x");
    EXPECT_EQ(s.accessIndex, -1);
    // With "x" inserted the lines are front x a mid b c end, so number 6 is the last one and last
    // has to move back to "c".
    s.deleteLine(6);
    EXPECT_STREQ(s.last->text, "c");
    s.deleteLine(0);
    EXPECT_STREQ(s.first->text, "x");
    EXPECT_EQ(lines(s), (std::vector<std::string>{"x", "a", "mid", "b", "c"}));
    expectConsistent(s);
    s.deleteAllLines();
    EXPECT_EQ(s.getNumberOfLines(), 0);
    EXPECT_EQ(s.first, nullptr);
}

TEST_F(TextStoreTest, LoadingSplitsLongLinesAndDropsLineEnds)
{
    // A stored line takes at most 489 characters: 600 become 489 and 111, and 978 become two full
    // lines. A line of exactly 489 gives no additional empty line; the empty one in that case
    // stands in the file itself.
    struct Case {
        const char *what;
        std::string content;
        std::vector<std::string> expected;
    } cases[] = {
        {"empty file", "", {}},
        {"unix and dos ends", "one\ntwo\r\n\r\nthree\r\r\n", {"one", "two", "", "three"}},
        {"final line without newline", "a\nb", {"a", "b"}},
        {"600 characters", std::string(600, 'x') + "\n", {std::string(489, 'x'), std::string(111, 'x')}},
        {"exactly 489", std::string(489, 'y') + "\r\n\nz\n", {std::string(489, 'y'), "", "z"}},
        {"978 characters", std::string(978, 'w') + "\n", {std::string(489, 'w'), std::string(489, 'w')}},
        {"multibyte text",
         "Gr\xc3\xbc\xc3\x9f"
         "e\n",
         {"Gr\xc3\xbc\xc3\x9f"
          "e"}},
    };
    for (const Case &c : cases) {
        write("f", c.content);
        TextStoreClass s(path("f").c_str());
        EXPECT_EQ(lines(s), c.expected) << c.what;
        expectConsistent(s);
    }

    TextStoreClass missing(path("absent").c_str());
    EXPECT_EQ(missing.getNumberOfLines(), 0);
    write("f", "1\n2\n");
    TextStoreClass twice;
    twice.addLine("kept");
    twice.loadFromFile(path("f").c_str());
    // Loading appends to what the store holds, so the second load repeats the lines. A null path
    // adds nothing.
    twice.loadFromFile(path("f").c_str());
    twice.loadFromFile(nullptr);
    EXPECT_EQ(lines(twice), (std::vector<std::string>{"kept", "1", "2", "1", "2"}));
}

TEST_F(TextStoreTest, SavingWritesEveryLineAndReadsBack)
{
    TextStoreClass empty;
    EXPECT_EQ(empty.saveToFile(path("empty").c_str()), 0);
    EXPECT_EQ(read("empty"), "");

    TextStoreClass s;
    for (const char *t : {"# comment", "", "Key=1", "last"}) s.addLine(t);
    s.addLine("nulled");
    delete[] s.last->text; // as a failed text copy leaves it
    s.last->text = nullptr;
    // The old content is longer than the new, so remains of it would show if the file were
    // overwritten without being cut.
    write("out", "old content that is longer than the new one\n");
    // The mode is set explicitly, because the replaced file's permissions must carry over to the
    // new one.
    chmod(path("out").c_str(), 0640);
    EXPECT_EQ(s.saveToFile(path("out").c_str()), 0);
    EXPECT_EQ(read("out"), "# comment\n\nKey=1\nlast\n\n");
    struct stat st;
    ASSERT_EQ(stat(path("out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    TextStoreClass back(path("out").c_str());
    EXPECT_EQ(lines(back), (std::vector<std::string>{"# comment", "", "Key=1", "last", ""}));
    EXPECT_EQ(entries().size(), 2u); // empty and out, no temporary file left over

    EXPECT_EQ(s.saveToFile(nullptr), -1);
    EXPECT_EQ(s.saveToFile((dir + "/no/such/dir/f").c_str()), -1);
}

// A write that fails half-way (here: the file-size limit is reached) leaves the old file whole and no
// temporary file behind.
TEST_F(TextStoreTest, FailedSaveLeavesTheOldFile)
{
    write("settings", "A=1\nB=2\n");
    TextStoreClass s;
    // 200 lines of 100 characters and a newline make 20200 bytes, well past the limit of 4096.
    for (int i = 0; i < 200; ++i) s.addLine(std::string(100, 'v').c_str());

    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write returns
    // an error that saveToFile can report.
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Lowering the soft limit alone leaves the hard limit in place, so the old value can be set
    // again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit is restored, because the limit would also
    // apply to test output that goes to a file.
    int rc = s.saveToFile(path("settings").c_str());
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);

    EXPECT_EQ(rc, -1);
    EXPECT_EQ(read("settings"), "A=1\nB=2\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"settings"});
}

TEST_F(TextStoreTest, PrintShowsNumbersAndNullTexts)
{
    TextStoreClass s;
    s.addLine("a");
    s.addLine("b");
    delete[] s.last->text;
    s.last->text = nullptr;
    // Capturing starts just before print(), so the expected text is the whole of what print()
    // writes to stderr.
    testing::internal::CaptureStderr();
    s.print();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Number of lines = 2\n     0:<a>\n     1:(NULL)\n");
}

} // namespace
