// Option statements to stored values and return codes, rule by rule, with the source and client tests.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"
#include "common/opt/optpriv.h"
#include "common/opt/optspec.h"
#include "common/opt/optvalid.h"

namespace {

// Owns one options object for a scope. The destructor frees it on every way out of a test body,
// including the early return of a failed ASSERT, so no test has to clean up by itself.
struct ObjectGuard {
    optionObject *object;
    explicit ObjectGuard(cliType_t type = CLIENT_BACKUP) : object(new_optionObject(type, nullptr)) {}
    ~ObjectGuard() { delete_optionObject(object); }
};

using Probe = std::function<std::string(const clientOptions &)>;
// Turns a number into text so that one expected string can stand for a number, a text, or several
// fields joined by commas, as in "1,0" for commMethod and tcpOverSLIP.
std::string num(long long v) { return std::to_string(v); }

// One table row. Rows are initialized by position, so a change in member order means changing
// every row. A row with a probe needs a non-null expected text, because the text is compared with
// a std::string.
struct Case {
    uint32_t mode; // valid mode the statement is read in
    const char *statement;
    int rc;
    Probe probe; // null: no value to check
    const char *expected;
};

constexpr uint32_t SYS = VALID_SYSTEM, USR = VALID_USER;

// Runs each statement on an object of its own, compares the return code, and then reads the stored
// field back through the probe. Some statements are accepted but change nothing: HTTPPORT 1600 in
// system mode returns 0 while httpPort still reads 1581, so the code alone does not prove that a
// value was stored.
TEST(OptValidate, StatementsToValues)
{
    // The long statements are named strings because the table holds only their c_str() pointers,
    // which must stay valid until the loop has ended. 64 letters are still accepted as a server
    // name; 65 are refused in ValidationOnlyStoresNothing.
    const std::string server64 = "SERVERNAME " + std::string(64, 'a');
    // Too long by count but made of ordinary letters, so the row gets 400 and not the 407 that the
    // star in A*B produces.
    const std::string node65 = "NODENAME " + std::string(65, 'n');
    // An oversized value has to be refused with 400, not cut down and accepted.
    const std::string longValue = "CLIENTUSE " + std::string(1100, 'x');
    // Sizes given in KB are stored in bytes and held at the field's maximum: TCPBUFFSIZE 511
    // becomes 511 * 1024 = 523264, but 512 gives 524287, one less than 524288. MINMIGFILESIZE
    // 4194304 would be 4294967296 and is kept as 4294967295. CONFIRMFILESIZE adds one KB first, so
    // 10 gives 11 * 1024 = 11264 and 0 gives 1024. Hexadecimal digits are read in pairs, so 85af
    // is 133 and 175. Retention letters are stored as upper-case character codes: S is 83, and d
    // is stored as D, 68.
    const Case cases[] = {
        // Ranges: refused outside, digits only, stored as given or as bytes.
        {SYS, "TCPPORT 999", 400, nullptr, nullptr},
        {SYS, "TCPPORT 1500", 0, [](auto &o) { return num(o.tcpPortNum); }, "1500"},
        {SYS, "TCPPORT -1", 400, nullptr, nullptr},
        {SYS, "TCPPORT 32768", 400, nullptr, nullptr},
        {SYS, "TCPPORT 99999999999999", 400, nullptr, nullptr},
        {SYS, "TCPP 2000", 0, [](auto &o) { return num(o.tcpPortNum); }, "2000"},
        {SYS, "TCP 2000", 400, nullptr, nullptr},
        {SYS, "TCPBUFFSIZE 512", 0, [](auto &o) { return num(o.tcpBuffSize); }, "524287"},
        {SYS, "TCPBUFFSIZE 511", 0, [](auto &o) { return num(o.tcpBuffSize); }, "523264"},
        {SYS, "TCPBUFFSIZE 0", 400, nullptr, nullptr},
        {SYS, "TCPBUFFSIZE 513", 400, nullptr, nullptr},
        {SYS, "TCPWINDOWSIZE 64", 0, [](auto &o) { return num(o.tcpWindowSize); }, "65536"},
        {SYS, "TXNBYTELIMIT 300", 0, [](auto &o) { return num(o.maxTxnByteLimit); }, "307200"},
        {SYS, "TXNBYTELIMIT 299", 400, nullptr, nullptr},
        // 2097152 KB is 2 GiB, one more than the signed field holds: the largest value is kept.
        {SYS, "TXNBYTELIMIT 2097152", 0, [](auto &o) { return num(o.maxTxnByteLimit); }, "2147483647"},
        {SYS, "CONFIRMFILESIZE 0", 0, [](auto &o) { return num(o.comfirmFileSize); }, "1024"},
        {SYS, "CONFIRMFILESIZE 10", 0, [](auto &o) { return num(o.comfirmFileSize); }, "11264"},
        {SYS, "CONFIRMFILESIZE 1K", 400, nullptr, nullptr},
        {SYS, "COMMRESTARTINTERVAL 65536", 0, [](auto &o) { return num(o.commRestartInterval); }, "0"},
        {SYS, "MINMIGFILESIZE 4194304", 0, [](auto &o) { return num(o.minMigFileSize); }, "4294967295"},
        {SYS, "MINMIGFILESIZE 2", 0, [](auto &o) { return num(o.minMigFileSize); }, "2048"},
        {SYS, "CHANGINGRETRIES 5", 400, nullptr, nullptr},
        {SYS, "MAXCMDRETRIES 9999", 0, [](auto &o) { return num(o.maxCmdRetries); }, "9999"},
        {USR, "TRACEMAX 0", 0, [](auto &o) { return num(o.maxTraceLength); }, "0"},
        {USR, "TRACEMAX 5", 400, nullptr, nullptr},
        {USR, "TRACEMAX 10", 0, [](auto &o) { return num(o.maxTraceLength); }, "10240"},
        {SYS, "CONFIRMBTWDATAVERB 12", 0, [](auto &o) { return num(o.confirmBtwDataVerb); }, "12"},
        // Yes/no words and their stored numbers.
        {SYS, "COMPRESSION OUI", 0, [](auto &o) { return num(o.compression); }, "1"},
        {SYS, "COMPRESSION maybe", 400, nullptr, nullptr},
        {USR, "COMPRESSALWAYS no", 0, [](auto &o) { return num(o.compressal); }, "0"},
        {USR, "SUBDIR yes", 0, [](auto &o) { return num(o.subdir); }, "1"},
        {USR, "FOLLOWSYMBOLIC no", 0, [](auto &o) { return num(o.followsym); }, "2"},
        {USR, "REPLACE ALL", 0, [](auto &o) { return num(o.replace); }, "4"},
        {USR, "REPLACE PROMPT", 0, [](auto &o) { return num(o.replace); }, "1"},
        {USR, "REPLACE YES", 0, [](auto &o) { return num(o.replace); }, "2"},
        {USR, "REPLACE NO", 0, [](auto &o) { return num(o.replace); }, "3"},
        {USR, "REPLACE X", 400, nullptr, nullptr},
        // Words of a small vocabulary.
        {SYS, "COMMMETHOD SL", 400, nullptr, nullptr},
        {SYS, "COMMMETHOD SLIP", 0, [](auto &o) { return num(o.commMethod) + "," + num(o.tcpOverSLIP); }, "1,1"},
        {SYS, "COMMMETHOD TCP", 0, [](auto &o) { return num(o.commMethod) + "," + num(o.tcpOverSLIP); }, "1,0"},
        {SYS, "COMMMETHOD NETBIOS", 400, nullptr, nullptr},
        {SYS, "SCHEDMODE PRO", 0, [](auto &o) { return num(o.schedMode); }, "2"},
        {SYS, "SCHEDMODE P", 400, nullptr, nullptr},
        {SYS, "SCHEDCOMPLETEACTION shut", 0, [](auto &o) { return num(o.schedCompleteAction); }, "2"},
        {SYS, "SCHEDCOMPLETEACTION SHU", 400, nullptr, nullptr},
        {SYS, "GUIFILESYSINFO local", 0, [](auto &o) { return num(o.guiStatistics); }, "1"},
        {SYS, "PASSWORDACCESS gen", 0, [](auto &o) { return num(o.passwordAccess); }, "1"},
        {SYS, "PASSWORDACCESS always", 400, nullptr, nullptr},
        {USR, "NUMBERFORMAT 0", 400, nullptr, nullptr},
        {USR, "NUMBERFORMAT 3", 0, [](auto &o) { return num(o.number_format); }, "3"},
        {USR, "DATEFORMAT X", 0, [](auto &o) { return num(o.date_format); }, "0"},
        {USR, "DATEFORMAT 6", 400, nullptr, nullptr},
        {USR, "TIMEFORMAT 4", 0, [](auto &o) { return num(o.time_format); }, "4"},
        // QUIET and VERBOSE take no value.
        {USR, "QUIET whatever", 0, [](auto &o) { return num(o.msgMode); }, "0"},
        {USR, "VERBOSE", 0, [](auto &o) { return num(o.msgMode); }, "4"},
        // Texts: length limits, upper-casing, quotes.
        {USR, "SERVERNAME srv1", 0, [](auto &o) { return std::string(o.serverName); }, "SRV1"},
        {USR, server64.c_str(), 0, [](auto &o) { return num(strlen(o.serverName)); }, "64"},
        {SYS, "TPNAME MixedCase", 0, [](auto &o) { return std::string(o.TP_name); }, "MixedCase"},
        {SYS, "SYMBOLICDESTINATION ab", 0, [](auto &o) { return std::string(o.sym_dest_name); }, "ab      "},
        {SYS, "PARTNERLUNAME \"a b\"", 0, [](auto &o) { return std::string(o.partner_LU_name); }, "a b"},
        {SYS, "PARTNERLUNAME \"a b", 402, nullptr, nullptr},
        {SYS, "PRESCHEDULECMD \"/bin/echo hi\"", 0,
         [](auto &o) { return std::string(o.preScheduleCmd) + "," + num(o.waitforPreCmd); }, "/bin/echo hi,1"},
        {SYS, "POSTNSCHEDULECMD ''", 0, [](auto &o) { return num(o.blockCmd) + "," + num(o.waitforPostCmd); }, "1,0"},
        {SYS, "DIRMC  MyClass   ", 0, [](auto &o) { return std::string(o.dirMC.mcName); }, "MyClass"},
        {SYS, "DIRMC    ", 0, [](auto &o) { return std::string(o.dirMC.mcName ? "set" : "none"); }, "none"},
        {SYS, "MAILPROG mail -s", 400, nullptr, nullptr},
        {SYS, "MAILPROG /bin/mail -s x", 0, [](auto &o) { return std::string(o.mailprog); }, "/bin/mail -s x"},
        {SYS, "IPXSOCKET 85af", 0, [](auto &o) { return num(o.ipxServerSock0) + "," + num(o.ipxServerSock1); },
         "133,175"},
        {SYS, "IPXSOCKET 85ag", 400, nullptr, nullptr},
        {SYS, "IPXSERVERADDRESS 0102030405060708090A", 0,
         [](auto &o) { return num(o.ipxServerNet[3]) + "," + num(o.ipxServerNode[5]); }, "4,10"},
        // Options that check themselves.
        {SYS, "ERRORLOGRETENTION 7,S", 0,
         [](auto &o) { return num(o.errorLogRetDays) + "," + num(o.errorLogDisposition); }, "7,83"},
        {SYS, "ERRORLOGRETENTION NO", 0, [](auto &o) { return num(o.errorLogRetDays); }, "10000"},
        {SYS, "ERRORLOGRETENTION 10000", 400, nullptr, nullptr},
        {SYS, "ERRORLOGRETENTION 70000", 400, nullptr, nullptr},
        {SYS, "ERRORLOGRETENTION YES", 400, nullptr, nullptr},
        {SYS, "SCHEDLOGRETENTION 30 d", 0,
         [](auto &o) { return num(o.schedLogRetDays) + "," + num(o.schedLogDisposition); }, "30,68"},
        {SYS, "SCHEDRUNS N", 0, [](auto &o) { return num(o.scheduledRuns); }, "10000"},
        {SYS, "SCHEDRUNS X", 400, nullptr, nullptr},
        {SYS, "SCHEDRUNS 12", 0, [](auto &o) { return num(o.scheduledRuns); }, "12"},
        {SYS, node65.c_str(), 400, nullptr, nullptr},
        {SYS, "NODENAME A*B", 407, nullptr, nullptr},
        {SYS, "NODENAME node1", 0, [](auto &o) { return std::string(o.machineName); }, "NODE1"},
        {USR, "FSTYPES NFS,UFS,S5,VXFS", 0,
         [](auto &o) { return std::string(o.FSTypes[0]) + o.FSTypes[1] + o.FSTypes[2]; }, "NFSUFSS5"},
        {USR, "FSTYPES *", 0, [](auto &o) { return num(o.filterFS); }, "0"},
        {SYS, "USERS alice bob", 0, [](auto &o) { return std::string(o.users); }, " alice bob "},
        {SYS, "REVOKEREMOTEACCESS access", 0, [](auto &o) { return num(o.revokeRemoteAccess); }, "65535"},
        {USR, "LANGUAGE French", 0, [](auto &o) { return std::string(o.langAbbrev) + "," + o.language; },
         "fra,vrcfra.txt"},
        {USR, "LANGUAGE klingon", 400, nullptr, nullptr},
        // Statements that are not options here.
        {SYS, "LATEST", 400, nullptr, nullptr},
        {SYS, "DETAIL", 400, nullptr, nullptr},
        {SYS, "FROMNODE X", 400, nullptr, nullptr},
        {SYS, "HTTPPORT 1600", 0, [](auto &o) { return num(o.httpPort); }, "1581"},
        {USR, "HTTPPORT 1600", 400, nullptr, nullptr},
        {SYS, "ERRORPROG /bin/x", 0, [](auto &o) { return std::string(o.errorprog); }, ""},
        {USR, "TCPPORT 1600", 400, nullptr, nullptr},
        {SYS, "NOSUCHOPTION 1", 400, nullptr, nullptr},
        {SYS, "OPTFILE /x", 292, nullptr, nullptr},
        {SYS, longValue.c_str(), 400, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        // A fresh object per row keeps rows independent, so they can be added or reordered without
        // one row seeing values left by another.
        ObjectGuard g;
        // The mode has to be set before the statement is read, since it decides which keywords
        // count: TCPPORT is accepted in system mode and refused with 400 in user mode. Without the
        // mode the row means nothing, hence ASSERT.
        ASSERT_EQ(optSetValidMode(g.object, c.mode), 0);
        // The 1 asks for the value to be stored. EXPECT lets the remaining rows run after a
        // mismatch, and the statement text identifies the row that failed.
        EXPECT_EQ(optValidateOptionStr(g.object, c.statement, 1, OPT_SRC_FILE), c.rc) << c.statement;
        if (c.probe) { EXPECT_EQ(c.probe(*g.object->optP), c.expected) << c.statement; }
    }
}

// With 0 as the third argument a statement is checked but not stored, and the return codes stay
// those of a real read.
TEST(OptValidate, ValidationOnlyStoresNothing)
{
    ObjectGuard g;
    optSetValidMode(g.object, VALID_USER);
    EXPECT_EQ(optValidateOptionStr(g.object, "SERVERNAME XYZ", 0, OPT_SRC_FILE), 0);
    // The statement above was accepted, so the empty field shows that validation alone wrote
    // nothing.
    EXPECT_STREQ(g.object->optP->serverName, "");
    const std::string tooLong = "SERVERNAME " + std::string(65, 'x');
    // The length limit is enforced in this mode too: 65 characters are one too many.
    EXPECT_EQ(optValidateOptionStr(g.object, tooLong.c_str(), 0, OPT_SRC_FILE), 400);
}

// Uses one object throughout, because the subject is how a statement acts on what earlier ones
// stored. The order of the calls is therefore part of the test, and moving a line can change the
// expected results after it.
TEST(OptValidate, StatementsInSequence)
{
    ObjectGuard g;
    optionObject *o = g.object;
    optSetValidMode(o, VALID_USER);
    // VERBOSE comes first to move msgMode to 4, so that the 0 read after QUIET must come from
    // QUIET replacing it and cannot be a starting value.
    EXPECT_EQ(optValidateOptionStr(o, "VERBOSE", 1, 1), 0);
    EXPECT_EQ(optValidateOptionStr(o, "QUIET", 1, 1), 0);
    EXPECT_EQ(o->optP->msgMode, 0);
    // A node name from the user file makes GENERATE count as PROMPT and keeps the system file's NODENAME out.
    EXPECT_EQ(optValidateOptionStr(o, "NODENAME VIRT", 1, 1), 400); // not an option of the user file
    // Stores VIRT as the node name while still in user mode. The PASSWORDACCESS and NODENAME
    // checks that follow depend on this having happened first.
    EXPECT_EQ(optValidateOptionStr(o, "VIRTUALNODENAME VIRT", 1, 1), 0);
    EXPECT_EQ(optValidateOptionStr(o, "MACHINENAME virt", 1, 1), 408);
    EXPECT_EQ(optValidateOptionStr(o, "PASSWORDACCESS GENERATE", 1, 1), 0);
    // The table above stores 1 for the same option value when no node name came from the user
    // file; here the earlier VIRTUALNODENAME turns it into 0.
    EXPECT_EQ(o->optP->passwordAccess, 0);
    optSetValidMode(o, VALID_SYSTEM);
    // Accepted with 0 although the name is not taken over, so a caller cannot learn from the code
    // that the statement had no effect.
    EXPECT_EQ(optValidateOptionStr(o, "NODENAME OTHER", 1, 1), 0);
    EXPECT_STREQ(o->optP->machineName, "VIRT");
    // GROUPS lists grow; each name stands between blanks.
    EXPECT_EQ(optValidateOptionStr(o, "GROUPS staff", 1, 1), 0);
    // Tabs separate words just as blanks do. The first statement leaves " staff " and this one
    // appends " wheel adm ", which explains the two blanks between staff and wheel in the result.
    EXPECT_EQ(optValidateOptionStr(o, "GROUPS\twheel\tadm", 1, 1), 0);
    EXPECT_STREQ(o->optP->groups, " staff  wheel adm ");
    // The fourth file-system type is ignored, also across statements.
    optSetValidMode(o, VALID_USER);
    // Fills the first of three slots. The next statement puts b and c in the other two and drops
    // d, still returning 0. The names are upper-cased on the way in.
    EXPECT_EQ(optValidateOptionStr(o, "FSTYPES a", 1, 1), 0);
    EXPECT_EQ(optValidateOptionStr(o, "FSTYPES b c d", 1, 1), 0);
    EXPECT_STREQ(o->optP->FSTypes[2], "C");
}

// optValidateAnyOptionStr accepts options whatever mode is set, and must then put the mode and the
// client type back as they were.
TEST(OptValidate, AnyModeIsRestored)
{
    ObjectGuard g;
    optionObject *o = g.object;
    optSetValidMode(o, VALID_USER);
    // The object is in user mode, where the table above shows TCPPORT being refused; through this
    // call it is accepted and stored.
    EXPECT_EQ(optValidateAnyOptionStr(o, "TCPPORT 1700", 1, OPT_SRC_SERVER_DEFAULT), 0);
    EXPECT_EQ(o->optP->tcpPortNum, 1700);
    // Here HTTPPORT really changes the field, whereas the plain call in system mode returns 0 and
    // leaves 1581 in place.
    EXPECT_EQ(optValidateAnyOptionStr(o, "HTTPPORT 1700", 1, OPT_SRC_SERVER_DEFAULT), 0);
    EXPECT_EQ(o->optP->httpPort, 1700);
    // If the wider mode stayed behind, later statements from a user file could set system options.
    EXPECT_EQ(o->privP->validMode, static_cast<uint32_t>(VALID_USER));
    EXPECT_EQ(o->privP->clientType, static_cast<uint32_t>(CLI_B));
    // Accepting options of any mode does not extend to keywords that are no statement at all:
    // FROMNODE is refused here as well.
    EXPECT_EQ(optValidateAnyOptionStr(o, "FROMNODE X", 1, OPT_SRC_SERVER_DEFAULT), 400);
}

// Checks the expansion of ${NAME} references first by itself and then inside a DOMAIN statement.
// An unset variable has its own code, 144, while malformed references and results that do not fit
// give 400.
TEST(OptValidate, EnvironmentReferences)
{
    ObjectGuard g;
    setenv("VRK_TEST_HOME", "/home/tester", 1);
    // Removes the name in case the environment running the tests happens to define it.
    unsetenv("VRK_TEST_UNSET");
    char out[1024];
    EXPECT_EQ(optGetEnvString(g.object, "${VRK_TEST_HOME}/x", out, sizeof out), 0);
    EXPECT_STREQ(out, "/home/tester/x");
    // A doubled dollar yields one dollar, while a dollar that starts no braced reference is
    // dropped, so "a$$b$x$" comes out as "a$bx".
    EXPECT_EQ(optGetEnvString(g.object, "a$$b$x$", out, sizeof out), 0);
    EXPECT_STREQ(out, "a$bx");
    EXPECT_EQ(optGetEnvString(g.object, "${VRK_TEST_UNSET}", out, sizeof out), 144);
    EXPECT_EQ(optGetEnvString(g.object, "${VRK_TEST_HOME", out, sizeof out), 400);
    // The braces are complete here, so the 400 is due to the 80-character name and not to the
    // syntax.
    const std::string longName = "${" + std::string(80, 'N') + "}";
    EXPECT_EQ(optGetEnvString(g.object, longName.c_str(), out, sizeof out), 400);
    char small[8];
    // "/home/tester" needs 13 bytes with its terminator and the buffer has 8.
    EXPECT_EQ(optGetEnvString(g.object, "${VRK_TEST_HOME}", small, sizeof small), 400);
    // Even after a refusal the buffer must hold a terminated string, so a caller may still print
    // it.
    EXPECT_LT(strlen(small), sizeof small);

    optSetValidMode(g.object, VALID_SYSTEM);
    // The reference is expanded and the comma separates the entries, which gives a list of two in
    // the order they were written.
    EXPECT_EQ(optValidateOptionStr(g.object, "DOMAIN ${VRK_TEST_HOME},/usr", 1, 1), 0);
    ASSERT_NE(g.object->optP->domainList, nullptr);
    EXPECT_STREQ(g.object->optP->domainList->name, "/home/tester");
    EXPECT_STREQ(g.object->optP->domainList->next->name, "/usr");
    // The code for the unclosed brace comes through the statement unchanged.
    EXPECT_EQ(optValidateOptionStr(g.object, "DOMAIN ${VRK_TEST_HOME", 1, 1), 400);
}

TEST(OptValidate, Helpers)
{
    ObjectGuard g;
    // Starts at a value the function does not report, so the 0 after the first call shows that
    // success writes the flag too.
    uint32_t error = 9;
    EXPECT_EQ(opthcpairtouc(g.object, 'A', 'f', &error), 175);
    EXPECT_EQ(error, 0u);
    // A bad digit returns 0, which is also the value of the valid pair 00, so only the error flag
    // tells them apart. For the good pair above, A and f give 10 * 16 + 15 = 175.
    EXPECT_EQ(opthcpairtouc(g.object, 'A', 'g', &error), 0);
    EXPECT_EQ(error, 1u);
    EXPECT_EQ(optCheckNodeName(g.object, "NODE-1.X"), 0);
    // An empty name passes the character check; a caller that needs a name must test for that
    // separately.
    EXPECT_EQ(optCheckNodeName(g.object, ""), 0);
    EXPECT_EQ(optCheckNodeName(g.object, "A#B"), 1);
    EXPECT_EQ(optCheckNodeName(g.object, "A\tB"), 1);
    EXPECT_EQ(optCheckNodeName(nullptr, "A"), 109);
    char password[80];
    // 6 + 70 characters and the terminator take 77 of the 80 bytes, and the text is longer than
    // the 64 characters kept in curVerifier, so both the cut and the upper-casing are exercised.
    strcpy(password, (std::string("secret") + std::string(70, 'q')).c_str());
    optSetVerifier(g.object, password);
    EXPECT_EQ(strlen(g.object->optP->curVerifier), 64u);
    EXPECT_EQ(strncmp(g.object->optP->curVerifier, "SECRET", 6), 0);
    char out[16];
    EXPECT_EQ(optBuildFullName(g.object, "/d", "f", "/", out, sizeof out), 0);
    EXPECT_STREQ(out, "/d/f");
    // An empty directory adds no separator; otherwise the relative name f would turn into /f.
    EXPECT_EQ(optBuildFullName(g.object, "", "f", "/", out, sizeof out), 0);
    EXPECT_STREQ(out, "f");
    // 17 + 1 + 4 = 22 characters do not fit in 16 bytes. The output is then emptied, so a caller
    // cannot go on with half a path.
    EXPECT_EQ(optBuildFullName(g.object, "/a/long/directory", "file", "/", out, sizeof out), 109);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(optAlwaysForceOpt(g.object, OPT_EXCLUDE_FS), 1);
    EXPECT_EQ(optAlwaysForceOpt(g.object, OPT_TCPPORT), 0);
}

} // namespace
