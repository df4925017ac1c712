// Management-class binding through the interface against the loopback test server: classes chosen by the
// include/exclude statements, the default class and the directory classes, the copy group of the send, the
// result record and the binding record the send reads, the refusals, and the class a send names instead.
#include "api/apianchor.h"
#include "api/apibind.h"
#include "api/vrkapi.h"
#include "common/com/sessobj.h"
#include "common/pol/polset.h"
#include "tests/api/apiserver.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

using apitest::objNameOf;

// STANDARD (the default) has both copy groups, NOARCH a backup group only (the directory class: the longest
// RETONLY), ARCHONLY an archive group only (the archive directory class: the longest RETVER).
const char *kClasses = "DEFINE COPYGROUP STANDARD STANDARD STANDARD TYPE ARCHIVE\n"
                       "DEFINE MGMTCLASS STANDARD STANDARD NOARCH\n"
                       "DEFINE COPYGROUP STANDARD STANDARD NOARCH DESTINATION OTHERPOOL RETONLY 90\n"
                       "DEFINE MGMTCLASS STANDARD STANDARD ARCHONLY\n"
                       "DEFINE COPYGROUP STANDARD STANDARD ARCHONLY TYPE ARCHIVE DESTINATION ARCHPOOL2 RETVER 400\n";
// Files under /fs/noarch and /fs/archonly get the class named at the end of their statement.
// /fs/dir/a.tmp is excluded, while /fs/dir/a.txt matches no statement and falls to the default
// class.
const char *kStatements = "  EXCLUDE /fs/dir/*.tmp\n"
                          "  INCLUDE /fs/noarch/* NOARCH\n"
                          "  INCLUDE /fs/archonly/* ARCHONLY\n";

// Fixture that signs NODE1 on to a server holding the classes above. Its helpers reach through
// globalAnchor into the session's own records, so tests can compare the binding kept for the send
// with the result handed to the caller, and can set the state directly.
class Binding : public apitest::ApiServerTest {
protected:
    void SetUp() override
    {
        // The order matters: the base class prepares, the server starts with the classes and
        // statements, and only then can the sign-on reach it.
        ApiServerTest::SetUp();
        start(kClasses, kStatements);
        ASSERT_EQ(init("NODE1", "secret1"), 0) << errorLog();
    }
    // Gives the live record, not a copy: it is null until a binding has been made, and a later
    // binding or override shows through it.
    apiBindRec *bound() const { return globalAnchor->info->bindRec; }
    PolicyObject *policy() const
    {
        Sess_o *sess = globalAnchor->info->sess;
        return sess->sessGetPolicy(sess);
    }
    uint32_t classId(const char *name) const
    {
        // An unknown name fails the test and yields 0 instead of following a null pointer.
        // "DEFAULT" is not looked up here; callers translate it to STANDARD, the class behind it.
        pmMgmtClass *mc = policy()->psqGetMC(policy(), name, 0);
        EXPECT_NE(mc, nullptr) << name;
        return mc ? mc->id : 0;
    }
    // The name is taken by value, so callers may pass a temporary or a const record although the
    // interface wants a pointer it could write through.
    int bind(objName name, uint32_t sendType, bindResultRec *result)
    {
        return vrkBindMC(handle, &name, sendType, result);
    }
};

TEST_F(Binding, ClassesComeFromTheStatementsAndThePolicySet)
{
    // Send types 0 and 2 need a backup copy group, 1 and 3 an archive group. So /fs/noarch/f binds
    // with type 0 but is refused with type 1, and /fs/archonly/f binds with type 1 but is refused
    // with type 2.
    struct Case {
        const char *what;
        objName name;
        uint32_t sendType;
        int rc;
        const char *mc;               // the bound class
        uint32_t backupCG, archiveCG; // the result's copy-group flags
        const char *destination;      // of the copy group kept for the send
    } cases[] = {
        {"default class, backup", objNameOf("/fs", "/dir", "/a.txt"), 0, 0, "DEFAULT", 1, 1, "BACKUPPOOL"},
        {"default class, archive", objNameOf("/fs", "/dir", "/a.txt"), 1, 0, "DEFAULT", 1, 1, "ARCHIVEPOOL"},
        {"excluded from backup", objNameOf("/fs", "/dir", "/a.tmp"), 0, VRK_RC_EXCLUDED, nullptr, 0, 0, nullptr},
        {"excluded from backup, type 2", objNameOf("/fs", "/dir", "/a.tmp"), 2, VRK_RC_EXCLUDED, nullptr, 0, 0,
         nullptr},
        {"archive ignores exclusion", objNameOf("/fs", "/dir", "/a.tmp"), 3, 0, "DEFAULT", 1, 1, "ARCHIVEPOOL"},
        {"included, backup", objNameOf("/fs", "/noarch", "/f"), 0, 0, "NOARCH", 1, 0, "OTHERPOOL"},
        {"included, no archive group", objNameOf("/fs", "/noarch", "/f"), 1, VRK_RC_NO_ARCHIVE_CG, nullptr, 0, 0,
         nullptr},
        {"included, no backup group", objNameOf("/fs", "/archonly", "/f"), 2, VRK_RC_NO_BACKUP_CG, nullptr, 0, 0,
         nullptr},
        {"included, archive", objNameOf("/fs", "/archonly", "/f"), 1, 0, "ARCHONLY", 0, 1, "ARCHPOOL2"},
        {"directory, backup", objNameOf("/fs", "", "/dir", VRK_OBJ_DIRECTORY), 0, 0, "NOARCH", 1, 0, "OTHERPOOL"},
        {"directory, archive", objNameOf("/fs", "/archonly", "/d", VRK_OBJ_DIRECTORY), 3, 0, "ARCHONLY", 0, 1,
         "ARCHPOOL2"},
    };
    for (const Case &c : cases) {
        // The case before may have left AN_ST_IDLE_BOUND. Without the reset, a refusal could not
        // be seen to leave the state idle.
        globalAnchor->info->state = AN_ST_IDLE;
        bindResultRec result;
        // The filler makes a field the call forgets to write show up, such as the name of an
        // absent copy group, which must be an empty string. The version is set afterwards because
        // the call checks it.
        memset(&result, 0x5A, sizeof result);
        result.version = bindResultVersion;
        ASSERT_EQ(bind(c.name, c.sendType, &result), c.rc) << c.what;
        if (c.rc != 0) {
            EXPECT_EQ(state(), AN_ST_IDLE) << c.what;
            if (c.rc != VRK_RC_EXCLUDED) {
                // The binding names the object but has no copy group for the send.
                ASSERT_NE(bound(), nullptr) << c.what;
                EXPECT_EQ(memcmp(&bound()->name, &c.name, sizeof c.name), 0) << c.what;
                EXPECT_EQ(bound()->copyGroup, nullptr) << c.what;
            }
            continue;
        }
        EXPECT_EQ(state(), AN_ST_IDLE_BOUND) << c.what;
        // The default class is reported as "DEFAULT", not by its own name STANDARD; only the id
        // compared further down ties it to that class.
        EXPECT_STREQ(result.mcName, c.mc) << c.what;
        // Both flags describe the class and not the send: a backup of /fs/dir/a.txt reports the
        // archive group as well.
        EXPECT_EQ(result.backupCGExists, c.backupCG) << c.what;
        EXPECT_STREQ(result.backupCGName, c.backupCG ? "STANDARD" : "") << c.what;
        EXPECT_EQ(result.archiveCGExists, c.archiveCG) << c.what;
        EXPECT_STREQ(result.archiveCGName, c.archiveCG ? "STANDARD" : "") << c.what;

        ASSERT_NE(bound(), nullptr) << c.what;
        EXPECT_EQ(memcmp(&bound()->name, &c.name, sizeof c.name), 0) << c.what;
        EXPECT_STREQ(bound()->mcName, c.mc) << c.what;
        EXPECT_EQ(bound()->mcId, classId(strcmp(c.mc, "DEFAULT") == 0 ? "STANDARD" : c.mc)) << c.what;
        ASSERT_NE(bound()->copyGroup, nullptr) << c.what;
        EXPECT_STREQ(bound()->copyGroup->name, "STANDARD") << c.what;
        // The destination tells which group was kept, since backup and archive groups are both
        // named STANDARD. For the default class it is BACKUPPOOL with type 0 and ARCHIVEPOOL with
        // type 1.
        EXPECT_STREQ(bound()->copyGroup->destination, c.destination) << c.what;
        EXPECT_NE(bound()->copyGroup->id, 0u) << c.what;
    }
}

TEST_F(Binding, RefusalsChangeNothing)
{
    bindResultRec good{};
    good.version = bindResultVersion;
    bindResultRec version0 = good, version2 = good;
    version0.version = 0;
    version2.version = 2;
    const objName file = objNameOf("/fs", "/dir", "/a.txt");
    // One argument is wrong in each case and the rest are valid, so the return code can be traced
    // to it. Send type 4 is the first value past the accepted 0 to 3.
    struct Case {
        const char *what;
        objName name;
        uint32_t sendType;
        bindResultRec *result;
        int rc;
    } cases[] = {
        {"no result record", file, 0, nullptr, 109},
        {"result version 0", file, 0, &version0, VRK_RC_UNSUPPORTED_VERSION},
        {"result version 2", file, 0, &version2, VRK_RC_UNSUPPORTED_VERSION},
        {"file space", objNameOf("fs", "/dir", "/a"), 0, &good, VRK_RC_INVALID_FS},
        {"high-level name", objNameOf("/fs", "dir", "/a"), 0, &good, VRK_RC_INVALID_HL},
        {"low-level name", objNameOf("/fs", "/dir", ""), 0, &good, VRK_RC_INVALID_LL},
        {"send type", file, 4, &good, VRK_RC_BIND_SENDTYPE},
        {"object type", objNameOf("/fs", "/dir", "/a", 3), 0, &good, VRK_RC_WRONG_OBJTYPE},
    };
    for (const Case &c : cases) {
        objName name = c.name;
        EXPECT_EQ(vrkBindMC(handle, &name, c.sendType, c.result), c.rc) << c.what;
        EXPECT_EQ(state(), AN_ST_IDLE) << c.what;
        // Nothing is bound earlier in this test, so a null record proves that a refusal creates
        // none. This differs from a missing copy group, where the record exists without a group.
        EXPECT_EQ(bound(), nullptr) << c.what;
    }
    objName name = file;
    EXPECT_EQ(vrkBindMC(handle, nullptr, 0, &good), 109) << "no name";
    EXPECT_EQ(vrkBindMC(handle + 1, &name, 0, &good), VRK_RC_INVALID_HANDLE);
    // The state is set by hand, so no send has to be under way. The refused call must leave it as
    // it is.
    globalAnchor->info->state = AN_ST_SENDING;
    EXPECT_EQ(vrkBindMC(handle, &name, 0, &good), VRK_RC_BAD_CALL_SEQUENCE) << "while an object is sent";
    EXPECT_EQ(state(), AN_ST_SENDING);
    EXPECT_EQ(bound(), nullptr);
}

TEST_F(Binding, TheMarkOfABindingSurvivesAndInsideATransactionAllowsTheSend)
{
    const objName file = objNameOf("/fs", "/dir", "/a.txt");
    bindResultRec result{};
    result.version = bindResultVersion;
    // Binding adds the mark and keeps whether a transaction is open: AN_ST_TXN becomes
    // AN_ST_TXN_BOUND, never AN_ST_IDLE_BOUND. An already marked state stays the same, so a second
    // binding is allowed.
    struct Case {
        uint16_t from, to;
    } cases[] = {{AN_ST_IDLE, AN_ST_IDLE_BOUND},
                 {AN_ST_IDLE_BOUND, AN_ST_IDLE_BOUND},
                 {AN_ST_TXN, AN_ST_TXN_BOUND},
                 {AN_ST_TXN_BOUND, AN_ST_TXN_BOUND}};
    for (const Case &c : cases) {
        globalAnchor->info->state = c.from;
        EXPECT_EQ(bind(file, 0, &result), 0) << c.from;
        EXPECT_EQ(state(), c.to) << c.from;
    }
}

TEST_F(Binding, ASendMayNameAnotherClass)
{
    const std::string name31(31, 'A');
    // A name counts only from attribute version 2 on, and null or empty means no override. An
    // unknown class and a name of 31 characters give the same code. In the refused cases the last
    // two columns hold the default binding, which must survive untouched.
    struct Case {
        const char *what;
        uint16_t version;
        const char *mcname;
        uint32_t sendType;
        int rc;
        const char *mc;          // the binding's class afterwards
        const char *destination; // its copy group's destination
    } cases[] = {
        {"version 1 names none", 1, "noarch", 0, 0, "DEFAULT", "BACKUPPOOL"},
        {"no name", 2, nullptr, 0, 0, "DEFAULT", "BACKUPPOOL"},
        {"empty name", 2, "", 0, 0, "DEFAULT", "BACKUPPOOL"},
        {"lower case finds the class", 2, "noarch", 0, 0, "NOARCH", "OTHERPOOL"},
        {"no archive group", 2, "noarch", 1, VRK_RC_NO_ARCHIVE_CG, "DEFAULT", "BACKUPPOOL"},
        {"no backup group", 2, "archonly", 2, VRK_RC_NO_BACKUP_CG, "DEFAULT", "BACKUPPOOL"},
        {"archive", 2, "ArchOnly", 3, 0, "ARCHONLY", "ARCHPOOL2"},
        {"unknown class", 2, "nosuch", 0, VRK_RC_MCNAME_TOO_LONG, "DEFAULT", "BACKUPPOOL"},
        {"31 characters", 2, name31.c_str(), 0, VRK_RC_MCNAME_TOO_LONG, "DEFAULT", "BACKUPPOOL"},
        {"send type", 2, "standard", 5, VRK_RC_INVALID_SENDTYPE, "DEFAULT", "BACKUPPOOL"},
    };
    for (const Case &c : cases) {
        bindResultRec result{};
        result.version = bindResultVersion;
        // Binding anew puts the default class and its backup group back; otherwise the class set
        // by one case would still be in the record when the next one checks for "DEFAULT".
        ASSERT_EQ(bind(objNameOf("/fs", "/dir", "/a.txt"), 0, &result), 0) << c.what;
        objAttrRec attr{};
        attr.version = c.version;
        attr.mcnameP = c.mcname;
        // The group is chosen by the send type given here, not by the one used for binding:
        // "ArchOnly" with type 3 replaces the backup group bound with type 0 by the archive group
        // of ARCHPOOL2.
        EXPECT_EQ(CheckMcOverride(globalAnchor, c.sendType, &attr), c.rc) << c.what;
        EXPECT_STREQ(bound()->mcName, c.mc) << c.what;
        EXPECT_EQ(bound()->mcId, classId(strcmp(c.mc, "DEFAULT") == 0 ? "STANDARD" : c.mc)) << c.what;
        ASSERT_NE(bound()->copyGroup, nullptr) << c.what;
        EXPECT_STREQ(bound()->copyGroup->destination, c.destination) << c.what;
    }

    // A binding that found no copy group gets one from the class the send names.
    bindResultRec result{};
    result.version = bindResultVersion;
    // NOARCH has no archive group, so this refused binding leaves a record with a null copy group
    // for the override to fill.
    ASSERT_EQ(bind(objNameOf("/fs", "/noarch", "/f"), 1, &result), VRK_RC_NO_ARCHIVE_CG);
    ASSERT_EQ(bound()->copyGroup, nullptr);
    objAttrRec attr{};
    attr.version = 2;
    attr.mcnameP = "STANDARD";
    ASSERT_EQ(CheckMcOverride(globalAnchor, 1, &attr), 0);
    ASSERT_NE(bound()->copyGroup, nullptr);
    EXPECT_STREQ(bound()->copyGroup->destination, "ARCHIVEPOOL");
    // Named outright, the class is recorded as STANDARD, whereas the same class reached as the
    // default is recorded as "DEFAULT".
    EXPECT_STREQ(bound()->mcName, "STANDARD");
}

} // namespace
