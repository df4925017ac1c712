// Restore-side operands and access-rule patterns against the loopback test server: operands split at the longest
// file space the server holds for a node (or at braces), the file-space id looked up in the reloaded table, and
// the access-rule check that asks the server whether a pattern lists any backup or archive copy.
#include "common/com/sessobj.h"
#include "common/cu/cuarch.h"
#include "common/cu/cuauth.h"
#include "common/cu/cuback.h"
#include "common/cu/cufs.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cutxn.h"
#include "common/filem/filespec.h"
#include "common/filem/fmparse.h"
#include "common/fio/fioattr.h"
#include "common/fs/corrtab.h"
#include "common/opt/optobj.h"
#include "tests/common/fs/fssrvfixture.h"
#include "tests/support/sendsupport.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kMgmtClass = 3, kCopyGroup = 4;

struct SpecDeleter {
    void operator()(fileSpec_t *s) const { fmDeleteFileSpec(s); }
};
using SpecPtr = std::unique_ptr<fileSpec_t, SpecDeleter>;

// The fixture's signed-on session of NODE1 with the server file spaces named by fileSpaces(), the server
// file-space table of the node, and the scratch directory as the current directory.
class RestoreSide : public fssrv::ServerFixture {
protected:
    corrSTable_t *table = nullptr;
    std::string cwd;
    char savedCwd[FM_PATH_BUF + 1] = "";

    virtual std::vector<const char *> fileSpaces() const { return {"/", "/home"}; }

    void SetUp() override
    {
        ServerFixture::SetUp();
        if (HasFatalFailure()) return;
        for (const char *fs : fileSpaces()) add(fs, "EXT4", '/');
        table = new_CorrSTable(sess, "node1");
        ASSERT_NE(table, nullptr);
        cwd = scratch.file("cwd");
        ASSERT_EQ(mkdir(cwd.c_str(), 0700), 0);
        ASSERT_NE(getcwd(savedCwd, sizeof savedCwd), nullptr);
        ASSERT_EQ(chdir(cwd.c_str()), 0);
    }
    void TearDown() override
    {
        if (savedCwd[0]) { EXPECT_EQ(chdir(savedCwd), 0); }
        if (table) delete_CorrSTable(table);
        ServerFixture::TearDown();
    }

    // The id the server gave a file space, from a fresh load of the table.
    uint32_t idOf(const char *fs)
    {
        EXPECT_EQ(table->ctGetTable(table), 0);
        return table->ctGetfsID(table, table->ctFindItem(table, 0, fs));
    }
    // The verb-log lines of the verb among what was sent since mark().
    std::vector<std::string> sentOf(const std::string &verb)
    {
        std::vector<std::string> lines;
        for (const std::string &l : sent())
            if (l.find(" " + verb + " ") != std::string::npos) lines.push_back(l);
        return lines;
    }
};

TEST_F(RestoreSide, OperandsSplitAtTheServersFileSpaces)
{
    const uint32_t root = idOf("/"), home = idOf("/home");
    ASSERT_NE(root, 0u);
    ASSERT_NE(home, 0u);
    const std::string c256(256, 'c');
    const struct {
        std::string operand;
        bool ok;
        std::string fsOut, fs, hl, ll;
        uint32_t fsID;
    } cases[] = {
        {"/home/u/*.c", true, "/home", "/home", "/u", "/*.c", home},
        {"/etc/passwd", true, "/", "", "/etc", "/passwd", root},
        {"/home/u/", true, "/home", "/home", "/u", "/*", home},
        {"/home", true, "/home", "/home", "", "", 0},
        {"/", true, "/", "", "", "/*", root},
        {"/homework/x", true, "/", "", "/homework", "/x", root},
        {"/home*", true, "/home", "/home", "", "/*", home},
        {"/home/a/../u/./f", true, "/home", "/home", "/u", "/f", home},
        {"/home/*/f", true, "/home", "/home", "/*", "/f", home},
        {"{/home}/u/f", true, "/home", "/home", "/u", "/f", home},
        {"{/home}:u/f", true, "/home", "/home", "/u", "/f", home},
        {"{/data}/u/f", true, "/data", "/data", "/u", "/f", 0},
        {"{/}/etc/f", true, "/", "", "/etc", "/f", root},
        {"{/home/u/f", false, "", "", "", "", 0},
        {"{/h*}/u/f", false, "", "", "", "", 0},
        {"/home/u/" + c256, false, "", "", "", "", 0},
        {"f", true, "/", "", cwd, "/f", root},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.operand);
        char fsOut[FM_PATH_BUF] = "#";
        SpecPtr s(parseRestOperand(c.operand.c_str(), "node1", fsOut, table, sess));
        ASSERT_EQ(s != nullptr, c.ok);
        if (!s) continue;
        EXPECT_EQ(fsOut, c.fsOut);
        EXPECT_EQ(s->fs, c.fs);
        EXPECT_EQ(s->hl, c.hl);
        EXPECT_EQ(s->ll, c.ll);
        EXPECT_EQ(s->fsID, c.fsID);
    }
}

// The table is pointed at the node the operand is for: another node's file spaces are not this node's.
TEST_F(RestoreSide, OperandOfAnotherNode)
{
    char fsOut[FM_PATH_BUF] = "#";
    mark();
    SpecPtr s(parseRestOperand("/home/u/f", "other", fsOut, table, sess));
    ASSERT_TRUE(s);
    EXPECT_STREQ(fsOut, "");
    EXPECT_STREQ(s->fs, "");
    EXPECT_STREQ(s->hl, "/home/u");
    EXPECT_STREQ(s->ll, "/f");
    EXPECT_EQ(s->fsID, 0u);
    std::vector<std::string> queries = sentOf("FSQry");
    ASSERT_FALSE(queries.empty());
    for (const std::string &q : queries) EXPECT_NE(q.find("node=OTHER"), std::string::npos) << q;
}

// Access-rule patterns: the server holds /home and /usr for NODE1, with one backup and one archive copy.
class AccessPatterns : public RestoreSide {
protected:
    uint32_t home = 0;
    std::vector<const char *> fileSpaces() const override { return {"/home", "/usr"}; }

    void SetUp() override
    {
        RestoreSide::SetUp();
        if (HasFatalFailure()) return;
        home = idOf("/home");
        ASSERT_NE(home, 0u);
        Attrib a{};
        a.version = ATTRIB_VERSION;
        a.format = 1;
        a.kind = ATTR_TYPE_FILE | ATTR_CLASS_ORDINARY | ATTR_BITS_KNOWN;
        a.plat.blockVersion = ATTRIB_BLOCK_VERSION;
        a.plat.mode = 0100644;
        const sendtest::Bytes block = sendtest::attribBlock(a);
        const uint16_t blockLen = static_cast<uint16_t>(block.size());
        SpecPtr b(fmNewFileSpec("/home", "/u", "/a.txt"));
        SpecPtr r(fmNewFileSpec("/home", "/u", "/kept.txt"));
        fmSetfsID(b.get(), home);
        fmSetfsID(r.get(), home);
        ASSERT_EQ(cuBeginTxn(sess), 0);
        ASSERT_EQ(cuBackIns(sess, b.get(), CU_OBJ_FILE, kMgmtClass, kCopyGroup, "joe", block.data(), blockLen, 0, 0,
                            CU_MOUNTWAIT_NO),
                  0);
        ASSERT_EQ(cuArchIns(sess, r.get(), CU_OBJ_FILE, kMgmtClass, kCopyGroup, "joe", "kept", block.data(), blockLen,
                            0, 0, CU_MOUNTWAIT_NO),
                  0);
        uint8_t vote = TXN_VOTE_COMMIT, reason = 0;
        ASSERT_EQ(cuEndTxn(sess, &vote, &reason), 0);
        ASSERT_EQ(vote, TXN_VOTE_COMMIT) << int(reason);
        sessSetString(sess, SESS_STR_ACCESSOWNER, "joe");
    }
    // Runs the check -> its result, with the specification it produced and the verbs it sent.
    int validate(uint8_t kind, const char *pattern, SpecPtr *out, std::vector<std::string> *sentVerbs)
    {
        mark();
        fileSpec_t *spec = nullptr;
        int rc = buValidateAccess(sess, kind, &spec, table, pattern);
        out->reset(spec);
        *sentVerbs = sentNames();
        return rc;
    }
};

bool contains(const std::vector<std::string> &v, const char *name)
{
    return std::find(v.begin(), v.end(), name) != v.end();
}

TEST_F(AccessPatterns, Results)
{
    const struct {
        uint8_t kind;
        const char *pattern;
        int rc;
        const char *query; // the query verb sent, or null for none
    } cases[] = {
        {CU_REPOS_BACKUP, "/home/u/*.txt", 0, "BackQry"},
        {CU_REPOS_BACKUP, "/home/u/a.txt", 0, "BackQry"},
        {CU_REPOS_BACKUP, "/home/u/", 0, "BackQry"},
        {CU_REPOS_BACKUP, "/home/u/none*", 2, "BackQry"},
        {CU_REPOS_BACKUP, "/home/u/kept.txt", 2, "BackQry"},
        {CU_REPOS_BACKUP, "/usr/x", 2, "BackQry"},
        {CU_REPOS_ARCHIVE, "/home/u/kept.txt", 0, "ArchQry"},
        {CU_REPOS_ARCHIVE, "/home/u/*", 0, "ArchQry"},
        {CU_REPOS_ARCHIVE, "/home/u/a.txt", 2, "ArchQry"},
        {CU_REPOS_BACKUP, "/data/x", 1, nullptr},
        {CU_REPOS_BACKUP, "/home", 1, nullptr},
        {CU_REPOS_BACKUP, "{/home/u", 4, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        SpecPtr spec;
        std::vector<std::string> sent;
        EXPECT_EQ(validate(c.kind, c.pattern, &spec, &sent), c.rc);
        EXPECT_EQ(spec != nullptr, c.rc != 4);
        EXPECT_FALSE(contains(sent, c.query && strcmp(c.query, "BackQry") == 0 ? "ArchQry" : "BackQry"));
        if (c.query) { EXPECT_TRUE(contains(sent, c.query)); }
    }

    // The queries ask for files of the access node and owner from the parsed pattern: backup copies in both
    // states, archive copies of every date and description.
    const struct {
        uint8_t kind;
        const char *verb;
        std::string fields;
    } queries[] = {
        {CU_REPOS_BACKUP, "BackQry",
         "node=NODE1 fs=" + std::to_string(home) +
             " type=1 hl=/u/ ll=a\\x18 owner=joe state=255 flag=2 "
             "pit=0000-00-00T00:00:00"},
        {CU_REPOS_ARCHIVE, "ArchQry",
         "node=NODE1 fs=" + std::to_string(home) +
             " type=1 hl=/u/ ll=a\\x18 owner=joe flag=2 "
             "ins=0000-00-00T00:00:00,65535-00-00T00:00:00 exp=0000-00-00T00:00:00,65535-00-00T00:00:00 desc=\\x18"},
    };
    for (const auto &c : queries) {
        mark();
        fileSpec_t *spec = nullptr;
        buValidateAccess(sess, c.kind, &spec, table, "/home/u/a*");
        fmDeleteFileSpec(spec);
        std::vector<std::string> q = sentOf(c.verb);
        ASSERT_EQ(q.size(), 1u) << c.verb;
        EXPECT_NE(q.front().find(c.fields), std::string::npos) << q.front();
    }
}

// "*" covers every file space and asks the server nothing.
TEST_F(AccessPatterns, AnyPatternAsksNothing)
{
    SpecPtr spec;
    std::vector<std::string> sent;
    ASSERT_EQ(validate(CU_REPOS_BACKUP, "*", &spec, &sent), 0);
    EXPECT_TRUE(sent.empty());
    ASSERT_TRUE(spec);
    EXPECT_STREQ(spec->fs, "");
    EXPECT_STREQ(spec->hl, "*");
    EXPECT_STREQ(spec->ll, "/*");
    EXPECT_EQ(spec->fsID, 0u);
}

// The programming interface supplies its own specification; the check does not parse the pattern.
TEST_F(AccessPatterns, CallerSuppliedSpecification)
{
    optSetClientType(options, CLIENT_API);
    fileSpec_t *spec = fmNewFileSpec("/home", "/u", "");
    fmSetfsID(spec, home);
    EXPECT_EQ(buValidateAccess(sess, CU_REPOS_BACKUP, &spec, table, "ignored"), 0);
    EXPECT_STREQ(spec->ll, "/*");
    fmSetFileName(spec, "/none");
    EXPECT_EQ(buValidateAccess(sess, CU_REPOS_BACKUP, &spec, table, "ignored"), 2);
    EXPECT_EQ(buValidateAccess(sess, CU_REPOS_BACKUP, &spec, table, "*"), 0);
    EXPECT_EQ(spec->fsID, 0u);
    EXPECT_EQ(buValidateAccess(sess, CU_REPOS_BACKUP, &spec, table, "*"), 0);
    fmDeleteFileSpec(spec);
    fileSpec_t *none = nullptr;
    EXPECT_EQ(buValidateAccess(sess, CU_REPOS_BACKUP, &none, table, "/home/u/a.txt"), 4);

    // A session that cannot open the transaction: the query failed.
    spec = fmNewFileSpec("/home", "/u", "/a.txt");
    fmSetfsID(spec, home);
    sess->sessClose(sess);
    EXPECT_EQ(buValidateAccess(sess, CU_REPOS_BACKUP, &spec, table, "ignored"), 3);
    fmDeleteFileSpec(spec);
}

} // namespace
