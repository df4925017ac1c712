// Session start and end through the exported interface against the loopback test server: sign-on with the
// application's node, owner, password and type, the facts and options it reports, the call sequence at the
// exported level, the refusals that leave no handle, an expired password that leaves the handle, and the
// implicit and explicit set-ups around the handles.
#include "api/apianchor.h"
#include "api/apisetup.h"
#include "api/vrkapi.h"
#include "common/com/sessobj.h"
#include "common/fs/corrtab.h"
#include "common/opt/optobj.h"
#include "tests/support/extcmd.h"
#include "tests/api/apiserver.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

using apitest::kPassword64;
using SessionStart = apitest::ApiServerTest;

// The test walks one handle from sign-on to sign-off and then probes the library once the handle
// is gone. vrkSetUp is never called before vrkInit, so the option object seen here belongs to the
// handle and has to vanish with it.
TEST_F(SessionStart, SignsOnReportsTheSessionAndSignsOff)
{
    start();
    // The node goes in as "node1" and is expected back as "NODE1" below, both in the session
    // information and in the options, so the check covers folding to upper case as well as
    // sign-on.
    ASSERT_EQ(init("node1", "secret1", "joe", "MYAPP"), 0) << errorLog();
    EXPECT_EQ(handle, 1u);
    EXPECT_EQ(state(), AN_ST_IDLE);
    ASSERT_NE(optionObjectP, nullptr) << "set up implicitly";
    // Zero marks the implicit set-up; an explicit vrkSetUp leaves 1 here. The difference decides
    // whether vrkTerminate also takes the option object down.
    EXPECT_EQ(globalSetup, 0u);

    apiInfo info;
    // The record is filled with 0x5A so that untouched bytes can be told from written ones.
    // confFile and reserved2 must come back empty and zero, which takes a write, while reserved1
    // must still hold the pattern.
    memset(&info, 0x5A, sizeof info);
    info.version = 2;
    ASSERT_EQ(vrkQuerySessInfo(handle, &info), 0);
    EXPECT_STREQ(info.serverHost, "127.0.0.1");
    EXPECT_EQ(info.serverPort, server.port());
    EXPECT_STREQ(info.serverType, "Linux");
    EXPECT_STREQ(info.serverName, "VRKTESTSRV");
    EXPECT_STREQ(info.nodeType, "MYAPP") << "the application type is the node type";
    EXPECT_STREQ(info.id, "NODE1");
    EXPECT_STREQ(info.owner, "joe");
    EXPECT_EQ(info.fsdelim, '/');
    EXPECT_EQ(info.hldelim, '/');
    EXPECT_EQ(info.maxObjPerTxn, 4096);
    EXPECT_STREQ(info.confFile, "");
    EXPECT_EQ(info.reserved2, 0);
    EXPECT_STREQ(info.domainName, "STANDARD");
    EXPECT_STREQ(info.policySetName, "STANDARD");
    EXPECT_STREQ(info.dfltMCName, "STANDARD");
    EXPECT_EQ(info.gpBackRetn, 31);
    EXPECT_EQ(info.gpArchRetn, 366);
    EXPECT_GE(info.serverDate.year, 2024);
    EXPECT_GE(info.polActDate.year, 2024);
    EXPECT_EQ(info.reserved1[0], 0x5A) << "not written";

    // Version 1 leaves the server name as the caller had it; version 0 is refused before the handle is read.
    memset(&info, 0x5A, sizeof info);
    info.version = 1;
    ASSERT_EQ(vrkQuerySessInfo(handle, &info), 0);
    EXPECT_EQ(info.serverName[0], 0x5A);
    EXPECT_EQ(info.gpArchRetn, 366);
    info.version = 0;
    // Handle 99 is invalid too, so getting the version code rather than VRK_RC_INVALID_HANDLE
    // proves which check runs first. The next call uses a good version and handle 2, one past the
    // live handle 1, to reach the handle check.
    EXPECT_EQ(vrkQuerySessInfo(99, &info), VRK_RC_UNSUPPORTED_VERSION);
    info.version = 1;
    EXPECT_EQ(vrkQuerySessInfo(2, &info), VRK_RC_INVALID_HANDLE);
    // Any state, a transaction's too.
    globalAnchor->info->state = AN_ST_TXN_BOUND;
    EXPECT_EQ(vrkQuerySessInfo(handle, &info), 0);
    // The state was forced by hand and has to be put back: the options query that follows is
    // refused in a transaction state, and the state check after it expects idle.
    globalAnchor->info->state = AN_ST_IDLE;

    optionsRec opts{};
    ASSERT_EQ(vrkQuerySessOptions(handle, &opts), 0);
    EXPECT_EQ(lib, opts.vrkiDir);
    EXPECT_EQ(lib + "/vrk.opt", opts.vrkiConfig);
    EXPECT_STREQ(opts.serverName, "TESTSRV");
    EXPECT_EQ(opts.commMethod, 1);
    EXPECT_STREQ(opts.serverAddress, "127.0.0.1");
    EXPECT_STREQ(opts.nodeName, "NODE1");
    EXPECT_EQ(opts.passwordAccess, 0u);
    EXPECT_EQ(state(), AN_ST_IDLE);

    apiLevelRec level{};
    vrkQueryApiVersion(&level);
    EXPECT_EQ(level.version, 3);
    EXPECT_EQ(level.release, 1);
    EXPECT_EQ(level.level, 8);

    ASSERT_EQ(vrkTerminate(handle), 0);
    EXPECT_EQ(globalAnchor, nullptr);
    EXPECT_EQ(optionObjectP, nullptr) << "the implicit set-up ends with the handle";
    EXPECT_TRUE(serverLogged(1, "close SignOff"));
    // The variable still holds 1 after termination, so this passes a stale handle rather than a
    // zero one. The query rejects it, whereas vrkTerminate accepts the same value and returns 0.
    EXPECT_EQ(vrkQuerySessOptions(handle, &opts), VRK_RC_INVALID_HANDLE);
    EXPECT_EQ(vrkTerminate(handle), 0) << "no handle and no set-up";
    // An explicit set-up is refused while another is in force, so success here shows that the
    // implicit one is really gone. The set-up made here is ended by the fixture's TearDown.
    ASSERT_EQ(vrkSetUp(0, nullptr), 0) << "nothing was left set up";
}

TEST_F(SessionStart, CallSequenceAtTheExportedLevel)
{
    start();
    optionsRec opts{};
    EXPECT_EQ(vrkQuerySessOptions(1, &opts), VRK_RC_INVALID_HANDLE) << "before vrkInit";
    ASSERT_EQ(init("NODE1", "secret1"), 0);
    vrkHandle first = handle;
    // A non-zero start value makes the refused call's write visible: 77 must become 0. A separate
    // variable is used so that the refusal doesn't wipe the live handle, which the later calls
    // still need.
    vrkHandle second = 77;
    EXPECT_EQ(vrkInit(&second, nullptr, "NODE1", nullptr, "secret1", nullptr, nullptr, nullptr),
              VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(vrkQuerySessOptions(first, &opts), 0) << "the first handle still works";
    // Both process-level calls are refused while a handle is alive, although the query that takes
    // the handle succeeds just before them.
    EXPECT_EQ(vrkQueryCliOptions(&opts), VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(vrkCleanUp(0), VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(vrkQuerySessOptions(first + 1, &opts), VRK_RC_INVALID_HANDLE);

    // Options are reported only when idle; a refused call changes no state.
    globalAnchor->info->state = AN_ST_TXN;
    // The state is planted directly in the anchor, so no transaction has to be started. Checking
    // it again after the call shows that the refusal left it as it was.
    EXPECT_EQ(vrkQuerySessOptions(first, &opts), VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(state(), AN_ST_TXN);
    globalAnchor->info->state = AN_ST_IDLE_BOUND;
    EXPECT_EQ(vrkQuerySessOptions(first, &opts), 0);
    EXPECT_EQ(state(), AN_ST_IDLE_BOUND);
    // Termination is accepted during a query.
    globalAnchor->info->state = AN_ST_QUERY;
    EXPECT_EQ(vrkTerminate(first), 0);
    EXPECT_EQ(globalAnchor, nullptr);
}

TEST_F(SessionStart, RefusalsLeaveNoHandleAndNoSetUp)
{
    start("", "");
    // NODE2's password is 64 times 'p' and this one is 65 times 'p'. A library that cut the
    // password to 64 characters would therefore sign on, so the refusal proves that the length is
    // checked and nothing is shortened.
    const std::string tooLong65(65, 'p');
    const std::string node65(65, 'N');
    struct Case {
        const char *what;
        std::string node, password, owner, options;
        int rc;
        // The default lets the other rows leave the type out; an empty type is passed to vrkInit
        // as a null pointer.
        std::string appType = "";
    } cases[] = {
        {"password of 65", "NODE2", tooLong65, "", "", VRK_RC_PASSWORD_TOO_LONG},
        {"node of 65", node65, "secret1", "", "", 400},
        {"owner of 65", "NODE1", "secret1", std::string(65, 'o'), "", 109},
        {"option string", "NODE1", "secret1", "", "-fastquerybackup=Yes", 400},
        {"unknown node", "NOBODY", "secret1", "", "", 53},
        // The session information reports the type in 16 characters.
        {"application type of 17", "NODE1", "secret1", "", "", 109, std::string(17, 'T')},
    };
    for (const Case &c : cases) {
        // The handle starts at 5 so that the zero expected after the refusal must have been
        // written by vrkInit. The rows also depend on each other's clean-up: a handle left by one
        // would make the next return VRK_RC_BAD_CALL_SEQUENCE instead of its own code.
        handle = 5;
        EXPECT_EQ(init(c.node.c_str(), c.password.c_str(), c.owner.empty() ? nullptr : c.owner.c_str(),
                       c.appType.empty() ? nullptr : c.appType.c_str(), c.options.c_str()),
                  c.rc)
            << c.what;
        EXPECT_EQ(handle, 0u) << c.what;
        EXPECT_EQ(globalAnchor, nullptr) << c.what;
        EXPECT_EQ(optionObjectP, nullptr) << c.what;
    }
    // These are the largest accepted lengths, one below the refused rows: 64 against 65 for the
    // password and 16 against 17 for the type. It also shows that the six refusals before it don't
    // block a later sign-on.
    ASSERT_EQ(init("NODE2", kPassword64.c_str(), nullptr, std::string(16, 'T').c_str()), 0)
        << "a 64-character password and a 16-character type sign on";
    apiInfo info{};
    info.version = 2;
    ASSERT_EQ(vrkQuerySessInfo(handle, &info), 0);
    // The comparison reads the field up to its terminator, so the 16 characters and a closing zero
    // must both fit.
    EXPECT_EQ(info.nodeType, std::string(16, 'T'));
    EXPECT_EQ(vrkTerminate(handle), 0);
}

TEST_F(SessionStart, WithoutTheRightPasswordTheLibraryNeverPrompts)
{
    start("SET AUTHENTICATION ON\n");
    EXPECT_EQ(init("NODE1", "wrong"), 137);
    EXPECT_EQ(handle, 0u);
    // A missing password ends with the same code as a wrong one, so the caller gets a result back
    // instead of a wait for input on the terminal.
    EXPECT_EQ(init("NODE1", nullptr), 137) << "no password given";
    EXPECT_EQ(globalAnchor, nullptr);
    EXPECT_EQ(optionObjectP, nullptr);
    ASSERT_EQ(init("NODE1", "secret1"), 0);
    // With authentication on, a successful sign-on must also have established the session key, so
    // a return code of 0 alone is not enough.
    EXPECT_EQ(globalAnchor->info->sess->sessGetUint8(globalAnchor->info->sess, SESS_U8_KEYESTABLISHED), 1);
    EXPECT_EQ(vrkTerminate(handle), 0);
}

TEST_F(SessionStart, GeneratedPasswordsRefuseTheApplicationsNodeAndOwner)
{
    // The extra statement is appended after the server's other lines in vrk.sys, so it becomes
    // part of that server's options.
    start("", "  PASSWORDACCESS GENERATE\n");
    EXPECT_EQ(init("NODE1", nullptr, "joe"), VRK_RC_OWNER_WITH_GENERATE);
    EXPECT_EQ(handle, 0u);
    // The fixture's init passes the node here without an owner, which is what lets the node's own
    // code appear. With both given, as in the call above, the owner's code hides it.
    EXPECT_EQ(init("NODE1", nullptr, nullptr), VRK_RC_NODE_WITH_GENERATE);
    EXPECT_EQ(init("NODE1", nullptr, "joe"), VRK_RC_OWNER_WITH_GENERATE) << "the owner is checked first";
    EXPECT_EQ(globalAnchor, nullptr);
    EXPECT_EQ(optionObjectP, nullptr);
}

TEST_F(SessionStart, ExpiredPasswordLeavesTheHandleForAPasswordChange)
{
    start("EXPIRE NODE NODE1\n");
    // This is the one non-zero result in these tests that still yields a handle. A caller must
    // therefore look at the handle as well as the code, and end it with vrkTerminate.
    ASSERT_EQ(init("NODE1", "secret1"), 52);
    EXPECT_EQ(handle, 1u);
    ASSERT_NE(globalAnchor, nullptr);
    EXPECT_EQ(state(), AN_ST_IDLE);
    Sess_o *sess = globalAnchor->info->sess;
    EXPECT_FALSE(sess->sessIsSignedOn(sess));
    // The session refers back to the anchor that owns the handle, and that link must hold even
    // though sign-on was not completed.
    EXPECT_EQ(globalAnchor->info->sess->sessGetClientUseP(sess), globalAnchor);
    // The handle is the one live handle: a second vrkInit waits for its end.
    vrkHandle other = 0;
    EXPECT_EQ(vrkInit(&other, nullptr, "NODE1", nullptr, "secret1", nullptr, nullptr, nullptr),
              VRK_RC_BAD_CALL_SEQUENCE);
    // The refused call wrote to its own variable, so the fixture's handle is still 1 and can be
    // ended. Ending it also removes the implicit set-up, just as after a full sign-on.
    EXPECT_EQ(vrkTerminate(handle), 0);
    EXPECT_EQ(globalAnchor, nullptr);
    EXPECT_EQ(optionObjectP, nullptr);
}

TEST_F(SessionStart, CallersOfVersionTwoAreNotOfferedCapabilityNine)
{
    start();
    for (uint16_t version : {2, 3}) {
        ASSERT_EQ(init("NODE1", "secret1", nullptr, nullptr, nullptr, version), 0) << version;
        Sess_o *sess = globalAnchor->info->sess;
        const unsigned char *map = reinterpret_cast<const unsigned char *>(
            sess->sessGetString(sess, SESS_STR_CLIENTFUNCMAP));
        ASSERT_NE(map, nullptr);
        // Capability n is bit n % 8 of byte n / 8, so 9 is entry 1 of the mask table in byte 1,
        // and 7 is entry 7 in byte 0. Version 2 must clear the first and keep the second.
        EXPECT_EQ((map[9 / 8] & vrkMaskTable[9 % 8]) != 0, version == 3) << version;
        EXPECT_NE(map[7 / 8] & vrkMaskTable[7 % 8], 0) << "the other capabilities stay";
        EXPECT_EQ(vrkTerminate(handle), 0);
    }
}

TEST_F(SessionStart, ExplicitSetUpOutlivesItsHandles)
{
    start();
    ASSERT_EQ(vrkSetUp(0, nullptr), 0);
    // The address is kept so that later checks can tell the same object from one that was rebuilt
    // with equal contents.
    optionObject *object = optionObjectP;
    for (int round = 0; round < 2; ++round) {
        // Round 0 gives no option string and round 1 gives one, so fromNode is first empty and
        // then NODE2 within the same object.
        ASSERT_EQ(init("NODE1", "secret1", nullptr, nullptr, round ? "-fromnode=NODE2" : nullptr), 0) << round;
        EXPECT_EQ(globalAnchor->info->optObject, object);
        EXPECT_STREQ(object->optP->fromNode, round ? "NODE2" : "");
        EXPECT_EQ(vrkTerminate(handle), 0);
        EXPECT_EQ(optionObjectP, object) << "the set-up stays after the handle";
    }
    // The options of the next handle come from its own sources again.
    ASSERT_EQ(init("NODE1", "secret1"), 0);
    EXPECT_STREQ(object->optP->fromNode, "");
    EXPECT_EQ(vrkCleanUp(0), VRK_RC_BAD_CALL_SEQUENCE) << "a handle is alive";
    EXPECT_EQ(optionObjectP, object);
    EXPECT_EQ(vrkTerminate(handle), 0);
    EXPECT_EQ(vrkCleanUp(0), 0);
    EXPECT_EQ(optionObjectP, nullptr);
}

TEST_F(SessionStart, ClientOptionsWithoutAHandle)
{
    start();
    optionsRec opts{};
    for (const char *suffix : {"NO", "YES"}) {
        // The stream is a temporary, so the line is on disk before the query reads it. Lines pile
        // up: in the second round the file holds both NODENO and NODEYES, and the later one must
        // win.
        std::ofstream(lib + "/vrk.sys", std::ios::app) << "  NODENAME NODE" << suffix << "\n";
        ASSERT_EQ(vrkQueryCliOptions(&opts), 0);
        EXPECT_EQ("NODE" + std::string(suffix), opts.nodeName) << "the option files are read each time";
        EXPECT_EQ(optionObjectP, nullptr) << "and nothing is left set up";
    }
    // With an explicit set-up the options in force are reported; a method without an address field leaves
    // the caller's text.
    ASSERT_EQ(vrkSetUp(0, nullptr), 0);
    // The value is planted in the live object and matches nothing in the files, so reading 3 back
    // proves that the query reports the set-up in force and does not read the files again.
    optionObjectP->optP->commMethod = 3;
    strcpy(opts.serverAddress, "keep me");
    ASSERT_EQ(vrkQueryCliOptions(&opts), 0);
    EXPECT_EQ(opts.commMethod, 3);
    EXPECT_STREQ(opts.serverAddress, "keep me");
    EXPECT_NE(optionObjectP, nullptr);
}

TEST_F(SessionStart, TheHandleHoldsTheNodesFileSpaces)
{
    start("REGISTER NODE NODE3 secret3\n");
    // Each call signs on and off by itself, because a second handle is refused while one lives.
    // These two calls use up server sessions 1 and 2, so the sign-ons below are sessions 3 and 4.
    registerFileSpaces("NODE1", "secret1", {"/home", "/data"});
    registerFileSpaces("NODE3", "secret3", {"/other"});

    ASSERT_EQ(init("NODE1", "secret1"), 0) << errorLog();
    corrSTable_t *table = globalAnchor->info->fsTable;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->ctGetNumEntries(table), 2u);
    _CorrServerInfo *home = table->ctFindItem(table, 0, "/home");
    ASSERT_NE(home, nullptr);
    EXPECT_NE(table->ctGetfsID(table, home), 0u) << "with the server's id";
    EXPECT_EQ(table->ctFindItem(table, 0, "/other"), nullptr) << "another node's";
    EXPECT_EQ(vrkTerminate(handle), 0);

    // With FROMNODE the table lists the other node's file spaces (none visible without an access rule) and
    // the session names that node for its reads.
    ASSERT_EQ(init("NODE1", "secret1", nullptr, nullptr, "-fromnode=NODE3"), 0) << errorLog();
    table = globalAnchor->info->fsTable;
    ASSERT_NE(table, nullptr);
    // An empty table is still a table: the pointer is checked first and the count is zero. NODE1's
    // own two file spaces must not appear in it.
    EXPECT_EQ(table->ctGetNumEntries(table), 0u);
    Sess_o *sess = globalAnchor->info->sess;
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_ACCESSNODE), "NODE3");
    EXPECT_TRUE(serverLogged(4, "in 179 FSQry")) << "session 4 asked for the table";
    // The wait above has already seen the query line, so the log can be read at once. This pass
    // checks that the same line also names NODE3, which a prefix test can't do.
    auto lines = server.sessionLog(4);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &l) {
        return l.rfind("in 179 FSQry", 0) == 0 && l.find("node=NODE3") != std::string::npos;
    }));
    EXPECT_EQ(vrkTerminate(handle), 0);
}

TEST_F(SessionStart, AFileSpaceTableThatCannotBeReadEndsTheSignOn)
{
    // The sign-on's third transaction answer ends the file-space query, after the options and the policy set.
    start("FAULT MALFORM BADMAGIC VERB EndTxn NTH 3\n");
    EXPECT_EQ(init("NODE1", "secret1"), 136);
    // The log entry shows that the failure came as late as the file-space query. By then the
    // session, options and policy set existed, and the checks below require all of that to be
    // undone.
    EXPECT_TRUE(serverLogged(1, "in 179 FSQry"));
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(globalAnchor, nullptr);
    EXPECT_EQ(optionObjectP, nullptr);
    ASSERT_EQ(init("NODE1", "secret1"), 0) << "the next sign-on reads it";
    EXPECT_EQ(vrkTerminate(handle), 0);
}

} // namespace
