// The window client's access rule list against the loopback test server: the rules as AuthQry lists them
// (the rule for every object, a directory pattern, a rule without an owner), the edits that stay local until
// the write (add with the server's check, change, delete) and the AuthDef and AuthDel verbs the write sends,
// the refusals, and rules checked against the own node's file spaces while another node's data is shown.
#include <gtest/gtest.h>
#include "client/comgui/dcgappst.h"
#include "client/comgui/dcgaccess.h"
#include "client/comgui/dcgsoup.h"
#include "common/com/sessobj.h"
#include "tests/client/comgui/srvtreefixture.h"
#include <memory>
#include <string>
#include <vector>

namespace {

using srvtreefixture::value;

std::unique_ptr<DcgAuthorisationAccessEntry> rule(uint32_t archive, const char *node, const char *user,
                                                  const char *path, const char *name)
{
    auto e = std::make_unique<DcgAuthorisationAccessEntry>();
    e->archive = archive;
    e->cgSetNode(node);
    e->cgSetUser(user);
    e->cgSetPath(path);
    e->cgSetFileName(name);
    return e;
}

// A rule as the window shows it: type, node, user, path, name.
std::string shown(const DcgAuthorisationAccessEntry *e)
{
    auto s = [](const char *t) { return std::string(t ? t : "(null)"); };
    return std::string(e->archive ? "A " : "B ") + s(e->node) + " " + s(e->user) + " " + s(e->path) + " " +
           s(e->fileName);
}

class AccessRuleList : public srvtreefixture::ServerTreeFixture {
protected:
    DcgAppState *savedState = nullptr;

    void SetUp() override
    {
        ServerTreeFixture::SetUp();
        savedState = gSoup.appState;
        gSoup.appState = new DcgAppState();
        gSoup.appState->cgSetCurrentSession(sess);
        gSoup.appState->cgSetFromNodeOwner("ALPHA", "");
    }
    void TearDown() override
    {
        delete gSoup.appState;
        gSoup.appState = savedState;
        ServerTreeFixture::TearDown();
    }

    std::vector<std::string> rulesOf(DcgAuthorisationAccess &list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.cgGetEntryCount(); ++i) out.push_back(shown(list.cgGetEntry(i)));
        return out;
    }
    // The rules on the server, read by a fresh list.
    std::vector<std::string> serverRules()
    {
        DcgAuthorisationAccess list;
        EXPECT_EQ(list.cgReadEntries(), 0);
        return rulesOf(list);
    }
    // Defines rules through a list: every one is checked on the server first.
    void define(std::initializer_list<DcgAuthorisationAccessEntry *> rules)
    {
        DcgAuthorisationAccess list;
        ASSERT_EQ(list.cgReadEntries(), 0);
        for (DcgAuthorisationAccessEntry *e : rules) ASSERT_EQ(list.cgAddEntry(e, bTrue), 1) << shown(e);
        ASSERT_EQ(list.cgWriteEntries(), 0);
    }
    // A backup version of /fs/dir/f and an archive copy of /fs/arch/a.
    void storeObjects()
    {
        ASSERT_EQ(storeBackup("/dir", "/f", CU_OBJ_FILE, 1), 0);
        ASSERT_EQ(storeArchive("/arch", "/a", CU_OBJ_FILE, 1, "d"), 0);
    }
};

TEST_F(AccessRuleList, ReadWhatTheServerListsAndWriteOnlyTheChanges)
{
    storeObjects();
    markLog();
    define({rule(0, "NODE2", "joe", "/fs/dir", "*").release(), rule(1, "NODE3", "", "*", "").release(),
            rule(1, "NODE2", "root", "/fs/arch", "a").release()});
    const auto defined = received("AuthDef");
    ASSERT_EQ(defined.size(), 3u);
    EXPECT_EQ(value(defined[0], "kind"), "11") << "backup versions";
    EXPECT_EQ(value(defined[0], "fs"), std::to_string(fsID));
    EXPECT_EQ(value(defined[1], "kind"), "10") << "archive copies";
    EXPECT_EQ(value(defined[1], "fs"), "0") << "the rule for every object names no file space";
    EXPECT_EQ(value(defined[1], "owner"), "\\x18") << "an empty user is every user (the wildcard on the wire)";
    EXPECT_NE(defined[2].find(" owner= "), std::string::npos) << "root is sent as the rule without an owner";

    markLog();
    DcgAuthorisationAccess list;
    ASSERT_EQ(list.cgReadEntries(), 0);
    EXPECT_EQ(received("AuthQry").size(), 1u);
    EXPECT_EQ(rulesOf(list),
              (std::vector<std::string>{"B NODE2 joe /fs/dir *", "A NODE3 * * *", "A NODE2 root /fs/arch a"}));
    char text[DCG_AUTH_PATTERN_SIZE];
    DcgAuthorisationAccess::MakeFileString(list.cgGetEntry(1), text);
    EXPECT_STREQ(text, "*") << "the rule for every object";
    for (int i = 0; i < list.cgGetEntryCount(); ++i) EXPECT_EQ(list.cgGetEntry(i)->stored, 1u) << i;

    // Nothing changed: the write sends nothing.
    markLog();
    ASSERT_EQ(list.cgWriteEntries(), 0);
    EXPECT_TRUE(received("AuthDef").empty());
    EXPECT_TRUE(received("AuthDel").empty());

    // Change the first (a stored rule: the old one goes), delete the third, add one.
    const uint32_t firstNumber = list.cgGetEntry(0)->ruleNumber, thirdNumber = list.cgGetEntry(2)->ruleNumber;
    ASSERT_EQ(list.cgChangeEntry(0, rule(0, "NODE4", "joe", "/fs/dir", "f").release()), 1);
    EXPECT_EQ(list.deletedCount, 1);
    ASSERT_EQ(list.cgDeleteEntry(2), 0);
    EXPECT_EQ(list.deletedCount, 2);
    ASSERT_EQ(list.cgAddEntry(rule(0, "NODE5", "ann", "/fs/dir", "").release(), bTrue), 1);
    // Changing a rule that is not yet on the server simply replaces it.
    ASSERT_EQ(list.cgChangeEntry(2, rule(0, "NODE6", "ann", "/fs/dir", "").release()), 1);
    EXPECT_EQ(list.deletedCount, 2);

    markLog();
    ASSERT_EQ(list.cgWriteEntries(), 0);
    const auto sent = received("AuthDef");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(value(sent[0], "node"), "NODE4");
    EXPECT_EQ(value(sent[1], "node"), "NODE6");
    const auto removed = received("AuthDel");
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(value(removed[0], "rule"), std::to_string(firstNumber));
    EXPECT_EQ(value(removed[1], "rule"), std::to_string(thirdNumber));
    EXPECT_EQ(list.deletedCount, 0);

    EXPECT_EQ(serverRules(),
              (std::vector<std::string>{"A NODE3 * * *", "B NODE4 joe /fs/dir f", "B NODE6 ann /fs/dir *"}));
}

TEST_F(AccessRuleList, RefusedRulesLeaveTheListAsItWas)
{
    storeObjects();
    const struct {
        const char *what;
        uint32_t archive;
        const char *node, *path, *name;
        bool asksServer;
    } cases[] = {
        {"no node", 0, "", "/fs/dir", "*", false},
        {"a file space the server lacks", 0, "NODE2", "/nosuch/dir", "*", false},
        {"no backup version matches", 0, "NODE2", "/fs/arch", "*", true},
        {"no archive copy matches", 1, "NODE2", "/fs/dir", "*", true},
    };
    DcgAuthorisationAccess list;
    ASSERT_EQ(list.cgReadEntries(), 0);
    ASSERT_EQ(list.cgAddEntry(rule(0, "NODE2", "joe", "/fs/dir", "*").release(), bTrue), 1);
    for (const auto &c : cases) {
        markLog();
        EXPECT_EQ(list.cgAddEntry(rule(c.archive, c.node, "joe", c.path, c.name).release(), bTrue), 0) << c.what;
        EXPECT_EQ(!received("BackQry").empty() || !received("ArchQry").empty(), c.asksServer) << c.what;
        // The same refusal for a change: the rule in the list stays.
        EXPECT_EQ(list.cgChangeEntry(0, rule(c.archive, c.node, "joe", c.path, c.name).release()), 0) << c.what;
    }
    // A rule equal to one in the list in every field is refused without asking the server.
    markLog();
    EXPECT_EQ(list.cgAddEntry(rule(0, "NODE2", "joe", "/fs/dir", "*").release(), bTrue), 0);
    EXPECT_TRUE(received("BackQry").empty());
    // The same rule for archive copies is another rule.
    EXPECT_EQ(list.cgAddEntry(rule(1, "NODE2", "joe", "/fs/arch", "*").release(), bTrue), 1);
    EXPECT_EQ(rulesOf(list), (std::vector<std::string>{"B NODE2 joe /fs/dir *", "A NODE2 joe /fs/arch *"}));
    // Out of range.
    EXPECT_EQ(list.cgChangeEntry(5, rule(0, "NODE2", "x", "/fs/dir", "*").release()), 0);
    EXPECT_EQ(list.cgDeleteEntry(-1), 0);
    EXPECT_EQ(list.cgGetEntry(2), nullptr);
    EXPECT_EQ(list.cgGetEntryCount(), 2);
}

TEST_F(AccessRuleList, UnwrittenEditsReachNoServer)
{
    storeObjects();
    define({rule(0, "NODE2", "joe", "/fs/dir", "*").release()});
    markLog();
    {
        DcgAuthorisationAccess list;
        ASSERT_EQ(list.cgReadEntries(), 0);
        ASSERT_EQ(list.cgAddEntry(rule(1, "NODE3", "joe", "/fs/arch", "a").release(), bTrue), 1);
        ASSERT_EQ(list.cgDeleteEntry(0), 0);
    }
    EXPECT_TRUE(received("AuthDef").empty());
    EXPECT_TRUE(received("AuthDel").empty());
    EXPECT_EQ(serverRules(), std::vector<std::string>{"B NODE2 joe /fs/dir *"});
}

TEST_F(AccessRuleList, RulesAreTheOwnNodesWhileAnotherNodesDataIsShown)
{
    storeObjects();
    // The windows show another node's data: the session's access node is that node.
    gSoup.appState->cgSetFromNodeOwner("OTHER", "someone");
    sess->sessSetString(sess, SESS_STR_ACCESSNODE, "OTHER");
    sess->sessSetString(sess, SESS_STR_ACCESSOWNER, "someone");
    markLog();
    DcgAuthorisationAccess list;
    ASSERT_EQ(list.cgReadEntries(), 0);
    ASSERT_EQ(list.cgAddEntry(rule(0, "NODE2", "joe", "/fs/dir", "f").release(), bTrue), 1);
    ASSERT_EQ(list.cgWriteEntries(), 0);
    const auto defined = received("AuthDef");
    ASSERT_EQ(defined.size(), 1u);
    EXPECT_EQ(value(defined[0], "fs"), std::to_string(fsID)) << "the own node's file space";
    for (const std::string &q : queries()) EXPECT_EQ(q.find("OTHER"), std::string::npos) << q;
    for (const std::string &l : received("FSQry")) EXPECT_EQ(value(l, "node"), "ALPHA") << l;
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_ACCESSNODE), "OTHER") << "the shown node is kept";
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_ACCESSOWNER), "someone");
}

TEST(AccessRulePattern, MakeFileString)
{
    const struct {
        const char *path, *name, *expected;
    } cases[] = {
        {"*", "*", "*"},
        {"", "", "*"},
        {"/fs/dir", "", "/fs/dir/*"},
        {"/fs/dir", "*", "/fs/dir/*"},
        {"/fs/dir", "/f", "/fs/dir/f"},
        {"*", "f", "*/f"},
        {nullptr, nullptr, "*"},
    };
    for (const auto &c : cases) {
        DcgAuthorisationAccessEntry e;
        e.path = c.path ? strdup(c.path) : nullptr;
        e.fileName = c.name ? strdup(c.name) : nullptr;
        char out[DCG_AUTH_PATTERN_SIZE];
        DcgAuthorisationAccess::MakeFileString(&e, out);
        EXPECT_STREQ(out, c.expected) << (c.path ? c.path : "null") << " " << (c.name ? c.name : "null");
        free(e.path);
        free(e.fileName);
        e.path = e.fileName = nullptr;
    }
    DcgAuthorisationAccessEntry e;
    e.cgSetUser("");
    e.cgSetNode("");
    e.cgSetDrive(nullptr);
    EXPECT_STREQ(e.user, "*") << "an empty user is every user";
    EXPECT_STREQ(e.node, "") << "an empty node stays empty";
    EXPECT_EQ(e.drive, nullptr);
    EXPECT_EQ(DcgAuthorisationAccess::stringEqual(nullptr, nullptr), 1);
    EXPECT_EQ(DcgAuthorisationAccess::stringEqual("a", nullptr), 0);
    EXPECT_EQ(DcgAuthorisationAccess::stringEqual("a", "a"), 1);
}

} // namespace
