// Access rules through the interface against the loopback test server: a rule granted, listed and removed, and
// another node's query of the objects it lets in; the rule for every file space, which asks the server
// nothing; the refusals of a rule; and the listing's array as it grows.
#include "api/apianchor.h"
#include "api/vrkapi.h"
#include "tests/api/apiobjects.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

using apitest::Bytes;
using apitest::objNameOf;
using apitest::queryAll;
using apitest::registerFS;
using apitest::sendObjects;

// Fixture of the rule tests, which share the base class's handle. Each test calls openWithObjects
// first, because a rule with an ordinary pattern is accepted only when something on the server
// matches it.
class AccessRules : public apitest::ObjectTest {
protected:
    // /app registered by NODE1, a backup version /app/dir/b and an archive copy /app/dir/a sent.
    void openWithObjects()
    {
        // The session comes first, then the file spaces, then the objects that lie in them. /empty
        // is registered but gets no object, so a later test can tell a file space of no objects
        // from an unknown one.
        open();
        ASSERT_EQ(registerFS(handle, "/app"), 0);
        ASSERT_EQ(registerFS(handle, "/empty"), 0);
        ASSERT_EQ(sendObjects(handle, {{objNameOf("/app", "/dir", "/b"), 0, Bytes{1, 2}, ""},
                                       {objNameOf("/app", "/dir", "/a"), 1, Bytes{3}, "", "d"}}),
                  0);
    }
    std::vector<accessRuleRec> list(int *rc = nullptr)
    {
        // The count starts away from zero, so a listing of no rules comes out empty only if the
        // call itself writes the count.
        accessRuleRec *rules = nullptr;
        uint16_t count = 77;
        int result = vrkQueryAccess(handle, &rules, &count);
        if (rc) *rc = result;
        EXPECT_EQ(result, 0);
        // The records are copied into a vector because the next listing replaces the array the
        // interface handed out. EXPECT is used above since the ASSERT macros need a function that
        // returns void.
        return result == 0 ? std::vector<accessRuleRec>(rules, rules + count) : std::vector<accessRuleRec>();
    }
    // The backup versions of /app that NODE2, signed on for NODE1's data, finds.
    size_t foundByNode2()
    {
        // NODE1 must sign off before NODE2 signs on, and NODE1 is signed on again before returning
        // so that the caller can go on listing and deleting rules. The checks are EXPECTs, so the
        // way back to NODE1 is tried even when one of them fails.
        EXPECT_EQ(vrkTerminate(handle), 0);
        EXPECT_EQ(init("NODE2", apitest::kPassword64.c_str(), nullptr, nullptr, "-FROMNODE=NODE1"), 0) << errorLog();
        // The pattern takes in whatever lies in /app, but the query asks for backup versions only.
        // Of the two objects sent, just /app/dir/b can be found, so the answer is 0 or 1.
        objName pattern = objNameOf("/app", "/*", "/*", VRK_OBJ_ANY);
        backQueryRec q{};
        q.version = backQueryRecVersion;
        q.objName = &pattern;
        q.versionState = VRK_STATE_ANY;
        size_t found = queryAll<backReplyRec>(handle, VRK_QUERY_BACKUP, &q, 1).size();
        EXPECT_EQ(vrkTerminate(handle), 0);
        EXPECT_EQ(init("NODE1", "secret1"), 0);
        return found;
    }
};

TEST_F(AccessRules, GrantedListedUsedByAnotherNodeAndRemoved)
{
    openWithObjects();
    // The count before the grant is the baseline: without it, the 1 found later would not prove
    // that the rule made the difference.
    EXPECT_EQ(foundByNode2(), 0u) << "no rule yet";
    objName pattern = objNameOf("/app", "/dir", "/*");
    // The node is given in lower case and is expected back as NODE2 in the listing.
    ASSERT_EQ(vrkSetAccess(handle, atBackup, &pattern, "node2", "root"), 0) << errorLog();
    EXPECT_EQ(state(), AN_ST_IDLE);
    // The last AuthDef line logged belongs to this grant. In it "owner=" is followed directly by a
    // blank, so the owner went out empty, while the listing turns the empty owner back into
    // "root".
    const auto defined = lines("in 193 AuthDef");
    ASSERT_FALSE(defined.empty());
    EXPECT_NE(defined.back().find(" owner= "), std::string::npos) << "root is the rule without an owner";
    EXPECT_EQ(field(defined.back(), "kind"), "11");

    auto rules = list();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_STREQ(rules[0].node, "NODE2");
    EXPECT_STREQ(rules[0].owner, "root") << "the rule without an owner";
    EXPECT_STREQ(rules[0].objName.fs, "/app");
    EXPECT_STREQ(rules[0].objName.hl, "/dir");
    EXPECT_STREQ(rules[0].objName.ll, "/*");
    EXPECT_EQ(rules[0].accessType, static_cast<uint32_t>(atBackup));
    EXPECT_NE(rules[0].ruleNum, 0u);
    // A rule is removed by its number, not by its pattern. The number is kept across the sign-offs
    // in foundByNode2 and still names the rule in NODE1's new session.
    const uint32_t number = rules[0].ruleNum;

    EXPECT_EQ(foundByNode2(), 1u) << "the rule lets NODE2 see the backup version";

    ASSERT_EQ(vrkDeleteAccess(handle, number), 0);
    EXPECT_TRUE(list().empty());
    EXPECT_EQ(foundByNode2(), 0u) << "the rule is gone";
}

TEST_F(AccessRules, TheRuleForEveryFileSpaceAsksTheServerNothing)
{
    openWithObjects();
    objName every = objNameOf("*", "", "");
    ASSERT_EQ(vrkSetAccess(handle, atArchive, &every, "NODE2", "joe"), 0);
    EXPECT_TRUE(lines("in 70 ArchQry", false).empty()) << "no check of the pattern";
    const auto rules = list();
    ASSERT_EQ(rules.size(), 1u);
    // The listing does not return the pattern as it was given: file space "*" with two empty names
    // comes back as an empty file space and a high-level name of "*".
    EXPECT_STREQ(rules[0].objName.fs, "");
    EXPECT_STREQ(rules[0].objName.hl, "*");
    EXPECT_STREQ(rules[0].objName.ll, "");
    EXPECT_STREQ(rules[0].owner, "joe");
    EXPECT_EQ(rules[0].accessType, static_cast<uint32_t>(atArchive));

    // A directory pattern lists without its path of "*".
    objName dirs = objNameOf("/app", "*", "/a");
    // This pattern names a real file space and matches the archive copy /app/dir/a. The path "*"
    // is accepted without a leading '/', and the null owner is listed as "root".
    ASSERT_EQ(vrkSetAccess(handle, atArchive, &dirs, "NODE2", nullptr), 0);
    const auto two = list();
    ASSERT_EQ(two.size(), 2u);
    // The order of the two rules is not relied on; the one for /app is picked by its file space.
    const accessRuleRec &r = strcmp(two[0].objName.fs, "/app") == 0 ? two[0] : two[1];
    EXPECT_STREQ(r.objName.hl, "");
    EXPECT_STREQ(r.objName.ll, "/a");
    EXPECT_STREQ(r.owner, "root");
}

TEST_F(AccessRules, RefusedRulesDefineNothing)
{
    openWithObjects();
    objName nothingThere = objNameOf("/app", "/dir", "/none");
    objName unknownFs = objNameOf("/nosuch", "/dir", "/*");
    objName emptyFs = objNameOf("/empty", "/", "/*");
    objName badHl = objNameOf("/app", "dir", "/*");
    objName good = objNameOf("/app", "/dir", "/*");
    // The cases cover patterns that are well formed but match nothing, then malformed or missing
    // arguments. The valid pattern is reused with a bad node or type, so only that argument can
    // cause the refusal.
    const struct {
        const char *what;
        uint32_t type;
        objName *pattern;
        const char *node;
        int rc;
    } cases[] = {
        {"no backup version matches", atBackup, &nothingThere, "NODE2", VRK_RC_NO_BACKUP_TO_GRANT},
        {"no archive copy matches", atArchive, &nothingThere, "NODE2", VRK_RC_NO_ARCHIVE_TO_GRANT},
        {"a file space of no objects", atBackup, &emptyFs, "NODE2", VRK_RC_NO_BACKUP_TO_GRANT},
        {"unknown file space", atBackup, &unknownFs, "NODE2", VRK_RC_FS_NOT_IN_TABLE},
        {"high-level name without '/'", atBackup, &badHl, "NODE2", VRK_RC_INVALID_HL},
        {"empty node", atBackup, &good, "", VRK_RC_INVALID_ACCESS},
        {"no node", atBackup, &good, nullptr, VRK_RC_INVALID_ACCESS},
        {"access type 2", 2, &good, "NODE2", RC_INVALID_ARG},
        {"no pattern", atBackup, nullptr, "NODE2", VRK_RC_NULL_OBJNAME},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(vrkSetAccess(handle, c.type, c.pattern, c.node, "root"), c.rc) << c.what;
        // The bound mark was left by the sends in openWithObjects, and a refused call must keep
        // it. The first test expects AN_ST_IDLE instead because it signs on anew before granting.
        EXPECT_EQ(state(), AN_ST_IDLE_BOUND) << c.what;
    }
    // Checked once after the loop, this covers the whole table: had any case sent its rule, an
    // AuthDef line would be logged.
    EXPECT_TRUE(lines("in 193 AuthDef", false).empty());
    EXPECT_TRUE(list().empty());

    ASSERT_EQ(vrkBeginTxn(handle), 0);
    EXPECT_EQ(vrkSetAccess(handle, atBackup, &good, "NODE2", "root"), VRK_RC_BAD_CALL_SEQUENCE);
    accessRuleRec *rules = nullptr;
    // A nonzero start shows that the count is cleared even though the call is refused.
    uint16_t count = 5;
    EXPECT_EQ(vrkQueryAccess(handle, &rules, &count), VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(count, 0) << "the count is cleared first";
    EXPECT_EQ(vrkDeleteAccess(handle, 1), VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(state(), AN_ST_TXN_BOUND);
    uint16_t reason = 0;
    EXPECT_EQ(vrkEndTxn(handle, 1, &reason), 0) << "the refused calls sent nothing into the transaction";
}

TEST_F(AccessRules, TwelveRulesGrowTheArrayOnce)
{
    openWithObjects();
    for (int i = 0; i < 12; ++i) {
        objName every = objNameOf("*", "", "");
        const std::string node = "NODE" + std::to_string(100 + i);
        // Patterns of "*" need no matching objects, and the distinct nodes NODE100 to NODE111 keep
        // the twelve rules apart. Even numbers grant backup, odd ones archive.
        ASSERT_EQ(vrkSetAccess(handle, i % 2 ? atArchive : atBackup, &every, node.c_str(), "root"), 0) << i;
    }
    const auto rules = list();
    ASSERT_EQ(rules.size(), 12u);
    std::vector<std::string> nodes;
    for (const auto &r : rules) nodes.push_back(r.node);
    for (int i = 0; i < 12; ++i)
        EXPECT_NE(std::find(nodes.begin(), nodes.end(), "NODE" + std::to_string(100 + i)), nodes.end()) << i;
    uint16_t capacity;
    // The block behind the listing begins with its capacity as a 16-bit number, read here by
    // memcpy. Twelve rules exceed 10, and one step of 5 gives 15, which is enough.
    memcpy(&capacity, globalAnchor->info->accessRules, sizeof capacity);
    EXPECT_EQ(capacity, 15) << "made for 10, grown by 5";

    // The next listing replaces the array.
    ASSERT_EQ(vrkDeleteAccess(handle, rules[0].ruleNum), 0);
    EXPECT_EQ(list().size(), 11u);
}

} // namespace
