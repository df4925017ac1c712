// Sign-on end to end against the loopback test server, whose verb layouts and challenge exchange are written
// apart from the client's: the negotiation as its verb log records it, the right and wrong passwords, a
// spoilt nonce echo, a server that stops answering, an expired generated password replaced through the
// password file, open registration, and password changes the server accepts and refuses.
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"
#include "common/opt/optvalid.h"
#include "common/pol/polset.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/unx/pswdf.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include "tests/support/srvsession.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// The callback is a free function and cannot reach the fixture, so it records here. SetUp empties
// these lists, and a test that counts again later in its body has to clear them itself, or the
// earlier entries are counted too.
std::vector<uint16_t> kinds;   // message kinds of code 6, in order
std::vector<uint16_t> codes;   // every code asked
std::deque<std::string> typed; // answers to LOGIN_PASSWORD
// Handed out on LOGIN_REGISTER. SetUp does not reset them, so a test that expects a registration
// sets both before it calls Logon.
std::string regPassword, regContact;

// The tests compare exact counts rather than mere presence, so that a message shown twice or a
// password asked for once too often fails as well.
size_t countOf(const std::vector<uint16_t> &list, uint16_t value)
{
    return static_cast<size_t>(std::count(list.begin(), list.end(), value));
}

} // namespace

// Defined between the two unnamed namespaces because it needs external linkage: the client code
// finds it by name when linking. The record's type depends on the code, so each case casts it to
// its own structure.
int gsLoginCallback(uint16_t code, void *record)
{
    // Recorded before the switch, so codes that fall to the default case and password requests
    // that are refused count too.
    codes.push_back(code);
    switch (code) {
    case LOGIN_MESSAGE: kinds.push_back(static_cast<loginMessage_t *>(record)->kind); return 0;
    case LOGIN_PASSWORD: {
        // With no answer queued the request is refused, as if the user had cancelled. It also
        // keeps front() from being called on an empty deque, which is undefined.
        if (typed.empty()) return RC_AUTH_FAILURE;
        strcpy(static_cast<loginPassword_t *>(record)->password, typed.front().c_str());
        typed.pop_front();
        return 0;
    }
    case LOGIN_REGISTER: {
        auto *r = static_cast<loginRegister_t *>(record);
        strcpy(r->password, regPassword.c_str());
        // The record may come without room for a contact, and the pointer is null then.
        if (r->contact) strcpy(r->contact, regContact.c_str());
        return 0;
    }
    default: return 0;
    }
}

namespace {

// A test first starts the server with its init commands, may then change the options through o,
// opens a session and signs on. It checks the result from three sides: the session's values, what
// the callback recorded, and the server's verb log, whose sessions are numbered from 1.
class ServerSignOn : public srvsession::ServerSession {
protected:
    // Handed over by the base class through setOptions and not freed here. Tests write to it
    // directly, before the sign-on that is to use the value.
    clientOptions *o = nullptr;
    std::string dir; // the password directory

    // Each test starts the server with the commands of its case and opens its sessions itself.
    Start atStart() const override { return Start::Nothing; }
    // Copies the directory's name into the options, so dir must already hold its final value when
    // the base class calls this.
    void setOptions(clientOptions *opt) override
    {
        o = opt;
        strcpy(o->vr_pw, dir.c_str());
    }
    void SetUp() override
    {
        // A writable array, not a pointer to a literal, since mkdtemp replaces the six X
        // characters in place.
        char tmpl[] = "/tmp/vrk-srvsignon-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        kinds.clear();
        codes.clear();
        typed.clear();
        // Comes last, because the base class calls setOptions, which needs dir.
        ServerSession::SetUp();
    }
    void TearDown() override
    {
        // The base class is torn down before the directory is removed, so nothing it still does
        // finds the password file gone.
        ServerSession::TearDown();
        std::string cmd = "rm -rf '" + dir + "'";
        (void)system(cmd.c_str());
    }

    // The server with node NODE1 (password SECRET1) and the further init commands.
    void start(const std::string &init = "") { ASSERT_TRUE(startServer(init)); }
    void openSession() { ASSERT_NE(newSession(), nullptr); }
    void closeSession() { end(sess); }
    // Passing the prefix on makes sessionLog wait for such a line, as the server writes its log in
    // its own time. The rfind call with position 0 can match at the start only: "in 26 SignOn"
    // finds "in 26 SignOn 64 form=node" but not a line that has the text further on.
    bool logged(unsigned session, const std::string &prefix)
    {
        auto lines = server.sessionLog(session, prefix);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
    }
    // For what must not be there: the log as it stands, without waiting for the line.
    bool loggedNow(unsigned session, const std::string &prefix)
    {
        auto lines = server.sessionLog(session);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
    }
    // Searches the lines of all sessions, for tests that do not fix which session a verb falls in.
    // The piece may stand anywhere in a line, and a line that holds it twice counts once.
    size_t loggedAnywhere(const std::string &piece)
    {
        auto lines = server.verbLog();
        return static_cast<size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string &l) { return l.find(piece) != std::string::npos; }));
    }
    // The file is named by a hash of the server's name, so the name here must be the one the
    // server reports at sign-on, VRKTESTSRV. A different name would make stored and store work on
    // a file the client does not use.
    std::string passwordFile()
    {
        char hashed[9];
        utGenerateHashedName("VRKTESTSRV", hashed);
        return dir + "/" + hashed + ".PWD";
    }
    std::string stored()
    {
        unsigned char key[8];
        psSetUpDesKey(key);
        char out[PS_PSWD_MAX + 1] = {};
        return pswdReadFile(passwordFile().c_str(), key, out) == 0 ? out : "<none>";
    }
    // Puts a password in place as if an earlier sign-on had left it. Call it before Logon.
    void store(const std::string &password)
    {
        unsigned char key[8];
        psSetUpDesKey(key);
        ASSERT_EQ(pswdWriteFile(passwordFile().c_str(), "header\n", password.c_str(), key, 0, 0, 0), 0);
    }
};

TEST_F(ServerSignOn, NegotiationWithoutAuthentication)
{
    start();
    openSession();
    ASSERT_EQ(Logon(sess), 0) << messages.errorLog();
    EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_AUTHENTICATION), 0);
    EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_KEYESTABLISHED), 0);
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_SERVERNAME), "VRKTESTSRV");
    EXPECT_TRUE(logged(1, "in 29 Identify"));
    EXPECT_TRUE(logged(1, "in 26 SignOn"));
    EXPECT_TRUE(logged(1, "in 27 SignOnEnhanced"));
    EXPECT_TRUE(logged(1, "out 17 AuthResult"));
    // The wait for AuthResult above has already brought the log up to the end of the exchange, so
    // a SignOnAuth would be visible by now and a look without waiting is enough.
    EXPECT_FALSE(loggedNow(1, "in 22 SignOnAuth"));
    ASSERT_EQ(Logoff(sess), 0);
    EXPECT_TRUE(logged(1, "close SignOff"));
}

TEST_F(ServerSignOn, RightPasswordSignsOnWithAuthentication)
{
    start("SET AUTHENTICATION ON\n");
    openSession();
    ASSERT_EQ(Logon(sess), 0) << messages.errorLog();
    EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_KEYESTABLISHED), 1);
    // Has to succeed before the log is copied below: that call waits for no line, and without this
    // one the copy could lack the AuthResult.
    ASSERT_TRUE(logged(1, "out 17 AuthResult 12"));
    auto lines = server.sessionLog(1);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &l) {
        return l.rfind("out 17 AuthResult", 0) == 0 && l.find("result=1") != std::string::npos;
    }));
    // The exchange takes exactly two SignOnAuth verbs from the client, so a repeated or dropped
    // step changes the count.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string &l) { return l.rfind("in 22 SignOnAuth", 0) == 0; }),
              2);
    // The password came from the options, so the user was not asked.
    EXPECT_EQ(countOf(codes, LOGIN_PASSWORD), 0u);
}

TEST_F(ServerSignOn, WrongPasswordIsAskedForThreeTimesThen137)
{
    start("SET AUTHENTICATION ON\n");
    // The first attempt uses this value from the options, and the two queued answers serve the
    // next two. That makes three failure messages but two password requests: wrong0 fails, wrong1
    // is asked for and fails, wrong2 is asked for and fails, and no fourth attempt follows.
    strcpy(o->curVerifier, "wrong0");
    typed = {"wrong1", "wrong2"};
    openSession();
    EXPECT_EQ(Logon(sess), RC_AUTH_FAILURE);
    EXPECT_EQ(countOf(kinds, LOGIN_MSG_AUTH_FAILED), 3u);
    EXPECT_EQ(countOf(codes, LOGIN_PASSWORD), 2u);
    // Each attempt runs on a connection of its own, so the third failure is found in session 3 and
    // a session 4 must not exist.
    EXPECT_TRUE(logged(3, "out 17 AuthResult"));
    EXPECT_FALSE(loggedNow(4, "open"));
    EXPECT_EQ(loggedAnywhere("close SignOff"), 0u);
}

TEST_F(ServerSignOn, WronglyEchoedNonceGives137)
{
    // The options still hold the right password, as in the test of the right password above. What
    // fails here is the server's side of the exchange, and the client must refuse the session for
    // it.
    start("SET AUTHENTICATION ON\nFAULT BADNONCE\n");
    openSession();
    sess->sessSetBool(sess, SESS_BOOL_GIVEUPAUTH, 1);
    EXPECT_EQ(Logon(sess), RC_AUTH_FAILURE);
    EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_KEYESTABLISHED), 0);
    EXPECT_EQ(loggedAnywhere("close SignOff"), 0u) << "the session closes without signing off";
    EXPECT_EQ(countOf(codes, LOGIN_SIGNED_ON), 0u);
}

// A server that accepts the connection and then says nothing: the sign-on gives up with -50 once the wait runs
// out, the session's own wait before the server gave its time-out, the server's time-out after it.
TEST_F(ServerSignOn, AServerThatStopsAnsweringIsGivenUp)
{
    struct Case {
        const char *what;
        std::string init;
        uint32_t own; // the session's own wait
        // The value sessAnswerTimedOut must report afterwards.
        uint32_t waited;
    };
    // In the second case the session's own wait is 30 seconds and the server's time-out 1. Giving
    // up within 10 seconds and reporting 1 shows that the server's value took the place of the
    // session's.
    const Case cases[] = {
        {"silent from the start", "FAULT HANG AFTER 1\n", 1, 1},
        {"silent after the server's time-out came", "SET AUTHENTICATION ON\nSET COMMTIMEOUT 1\nFAULT HANG AFTER 5\n",
         30, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start(c.init);
        openSession();
        sessSetAnswerWait(sess, c.own);
        auto begun = std::chrono::steady_clock::now();
        EXPECT_EQ(Logon(sess), -50);
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        // The lower bound tells a wait that was sat out from a connection that failed at once; the
        // margin of a tenth absorbs timer rounding.
        EXPECT_GE(took, 0.9);
        EXPECT_LT(took, 10.0);
        EXPECT_EQ(sessAnswerTimedOut(sess), c.waited);
        EXPECT_TRUE(logged(1, "hang")) << "the server kept the connection open";
        closeSession();
    }
}

TEST_F(ServerSignOn, ExpiredGeneratedPasswordIsReplacedAndUsedNextTime)
{
    start("SET AUTHENTICATION ON\nEXPIRE NODE NODE1\n");
    // With this set, the password is taken from the password file and a new one is written back
    // there.
    o->passwordAccess = 1;
    // Matches what the server holds for NODE1, so the password itself is accepted and the expiry
    // alone triggers the replacement.
    store("SECRET1");
    openSession();
    ASSERT_EQ(Logon(sess), 0) << messages.errorLog();
    EXPECT_TRUE(logged(1, "in 26 SignOn 64 form=node ctype=4"));
    EXPECT_TRUE(logged(2, "in 26 SignOn 64 form=node ctype=3")) << "the update signs on as type 3";
    EXPECT_TRUE(logged(2, "in 218 VerUpd"));
    EXPECT_TRUE(logged(2, "out 19 EndTxn 6 vote=1"));
    const std::string fresh = stored();
    EXPECT_EQ(fresh.size(), 8u);
    EXPECT_NE(fresh, "SECRET1");
    EXPECT_EQ(countOf(kinds, LOGIN_MSG_PSWD_CHANGED), 1u);

    closeSession();
    // Without this the count below would include requests from the first sign-on.
    codes.clear();
    openSession();
    EXPECT_EQ(Logon(sess), 0) << "the next sign-on proves the new password from the file";
    EXPECT_EQ(countOf(codes, LOGIN_PASSWORD), 0u);
    // An unchanged file shows that the second sign-on did not replace the password again.
    EXPECT_EQ(stored(), fresh);
}

TEST_F(ServerSignOn, OpenRegistrationRegistersANodeThatThenSignsOn)
{
    start("SET AUTHENTICATION ON\nSET REGISTRATION OPEN\n");
    // Name and password are given in lower case and expected as NEWNODE in the verb and REGPW1 in
    // the file, so both are folded to upper case on the way.
    strcpy(o->machineName, "newnode");
    o->passwordAccess = 1;
    regPassword = "regpw1";
    regContact = "Jane Doe";
    openSession();
    ASSERT_EQ(Logon(sess), 0) << messages.errorLog();
    EXPECT_EQ(countOf(codes, LOGIN_REGISTER), 1u);
    EXPECT_EQ(loggedAnywhere("ctype=2 node=NEWNODE"), 1u);
    EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_KEYESTABLISHED), 1) << "the new node proved its password";
    EXPECT_EQ(stored(), "REGPW1");
}

// The node's policy domain with one class and its client option set: a forced option and an exclude.
const char kPolicy[] = "DEFINE DOMAIN DOM1\n"
                       "DEFINE POLICYSET DOM1 SET1\n"
                       "DEFINE MGMTCLASS DOM1 SET1 MC1\n"
                       "DEFINE COPYGROUP DOM1 SET1 MC1 TYPE BACKUP\n"
                       "ASSIGN DEFMGMTCLASS DOM1 SET1 MC1\n"
                       "ACTIVATE POLICYSET DOM1 SET1\n"
                       "DEFINE CLOPTSET OPTS1\n"
                       "DEFINE CLIENTOPT OPTS1 INCLEXCL \"exclude /tmp/*\" FORCE YES\n"
                       "UPDATE NODE NODE1 DOMAIN DOM1 CLOPTSET OPTS1\n";

TEST_F(ServerSignOn, CheckSessionBringsTheServersOptionsAndPolicySet)
{
    start(kPolicy);
    openSession();
    // What an earlier answer of the server left, and a statement of the user's own.
    ASSERT_EQ(optValidateAnyOptionStr(options, "EXCLUDE /var/*", 1, OPT_SRC_SERVER_DEFAULT), 0);
    ASSERT_EQ(optValidateAnyOptionStr(options, "EXCLUDE /home/*", 1, OPT_SRC_FILE), 0);
    ASSERT_EQ(CheckSession(sess, 1), 0) << messages.errorLog();
    std::vector<std::string> excludes;
    // A null rawForm becomes an empty string, since a std::string must not be built from a null
    // pointer. Such an entry then shows up as a mismatch in the comparison.
    for (OptInclExcl *e = o->fileInExList; e; e = e->nextP) excludes.push_back(e->rawForm ? e->rawForm : "");
    // The exclude of /var came from the server earlier and is replaced by the new answer; the
    // user's /home stays and now follows the server's /tmp.
    EXPECT_EQ(excludes, (std::vector<std::string>{"/tmp/*", "/home/*"}));
    PolicyObject *policy = sess->sessGetPolicy(sess);
    ASSERT_NE(policy, nullptr);
    EXPECT_NE(policy->psqGetMC(policy, "MC1", 0), nullptr);

    ASSERT_EQ(CheckSession(sess, 0), 0);
    EXPECT_TRUE(server.sessionLog(2).empty()) << "the second check found the session connected";
}

TEST_F(ServerSignOn, AdministratorSignOnOnAnOpenedSession)
{
    start("REGISTER ADMIN BOSS bosspw1\n");
    openSession();
    // Tracing begins before the first sign-on and ends after the second, so the captured text
    // covers the accepted and the refused password.
    ASSERT_TRUE(messages.begin("COMMFULL SESSION"));
    // The administrator's sign-on does not go through Logon, so the session has to be initialized
    // by hand first, and again after it is reopened below.
    ASSERT_EQ(scInitializeTheSession(sess), 0);
    char password[] = "BOSSPW1";
    EXPECT_EQ(scSignOnAsAdmin(sess, "boss", password, 7), 0) << messages.errorLog();
    char wrong[] = "NOTIT12";
    closeSession();
    openSession();
    ASSERT_EQ(scInitializeTheSession(sess), 0);
    EXPECT_EQ(scSignOnAsAdmin(sess, "boss", wrong, 7), 53);
    const std::string text = messages.end();
    EXPECT_TRUE(logged(1, "out 40 SignOnAsAdminResp"));
    EXPECT_NE(text.find("bytes not shown"), std::string::npos) << "the password part of the verb is not dumped";
    EXPECT_NE(messages.errorLog().find("scSignOnAsAdmin: Error 53 receiving SignOnAsAdminResp"), std::string::npos)
        << messages.errorLog();
}

TEST_F(ServerSignOn, PasswordChangeAcceptedAndRefused)
{
    start();
    openSession();
    // The server runs without authentication here, which is why LOGIN_MSG_AUTH_OFF is expected as
    // well. The lengths in the verb are those of the two arguments: "secret1" is 7 and "changed1"
    // is 8.
    ASSERT_EQ(NewPassword(sess, "secret1", "changed1"), 0) << messages.errorLog();
    EXPECT_TRUE(logged(1, "in 26 SignOn 64 form=node ctype=3")) << "the update signs on as a password update";
    EXPECT_TRUE(logged(1, "in 218 VerUpd 27 current=7 new=8"));
    EXPECT_TRUE(logged(1, "out 19 EndTxn 6 vote=1"));
    EXPECT_EQ(countOf(kinds, LOGIN_MSG_PSWD_CHANGED), 1u);
    EXPECT_EQ(countOf(kinds, LOGIN_MSG_AUTH_OFF), 1u);

    // Starts a fresh count, so that the zero for LOGIN_MSG_PSWD_CHANGED below speaks of the
    // refused change and not of the accepted one.
    kinds.clear();
    EXPECT_EQ(NewPassword(sess, "secret1", "again1"), 137) << "the old password no longer matches";
    EXPECT_TRUE(sess->sessIsSignedOn(sess)) << "signed on again with the password in use";
    EXPECT_EQ(countOf(kinds, LOGIN_MSG_PSWD_NOT_CHANGED), 1u);
    EXPECT_EQ(countOf(kinds, LOGIN_MSG_PSWD_CHANGED), 0u);
    // A refusal ends the transaction with vote 2 and a reason, where the accepted change above
    // ended with vote 1.
    EXPECT_EQ(loggedAnywhere("out 19 EndTxn 6 vote=2 reason=12"), 1u);
}

} // namespace
