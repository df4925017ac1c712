// Sign-on against a server peer on 127.0.0.1: the negotiation with and without authentication and the
// enhanced sign-on, wrong and stored passwords, a server that fails the nonce check, expired passwords
// (generated into the password file or typed), open registration, password changes, the connection
// information and re-opening a lost session. The sign-on callback is scripted by each test.
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/unx/pswdf.h"
#include "common/unx/pswdfi.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include "tests/support/signonpeer.h"
#include "tests/support/tracecapture.h"
#include <gtest/gtest.h>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// What the callback was asked, in order: the code, and the message kind for code 6.
struct Asked {
    uint16_t code;
    // 0 for the codes that are not messages, which is also what askedCount takes as "any kind".
    uint16_t kind;
};
// Shared by all tests in the file, since the callback is a plain function and has no fixture to
// refer to. SetUp empties it, and tests that sign on more than once empty it again between
// sessions.
std::vector<Asked> asked;
// While this is empty the callback answers 0. TearDown empties it because the usual answer refers
// to the fixture, which is about to go.
std::function<int(uint16_t, void *)> answer;

// With kind 0 all entries of the code count; with a kind, only those messages.
// askedCount(LOGIN_MESSAGE, LOGIN_MSG_AUTH_FAILED) therefore ignores the message that a sign-on
// starts.
size_t askedCount(uint16_t code, uint16_t kind = 0)
{
    size_t n = 0;
    for (const Asked &a : asked)
        if (a.code == code && (kind == 0 || a.kind == kind)) n++;
    return n;
}

} // namespace

// Stands outside the unnamed namespace because the session code calls it by this name when linked.
// What it is asked is noted before it is answered, so refused questions count as well.
int gsLoginCallback(uint16_t code, void *record)
{
    // The type of the record depends on the code, so it may be read as a message only for
    // LOGIN_MESSAGE.
    uint16_t kind = code == LOGIN_MESSAGE ? static_cast<loginMessage_t *>(record)->kind : 0;
    asked.push_back({code, kind});
    return answer ? answer(code, record) : 0;
}

namespace {

// Holds a server peer, the options that point to it and at most one session at a time. A test
// prepares the peer and the options, calls openSession and signs on. Changes to the options belong
// before openSession, since the session is built from them.
class SignOn : public ::testing::Test {
protected:
    signonpeer::Peer peer;
    tracecapture::TraceCapture messages;
    optionObject *options = nullptr;
    clientOptions *o = nullptr;
    Sess_o *sess = nullptr;
    std::string dir;
    // A test lists here just the passwords its user is willing to type. When they run out the
    // prompt fails, which ends a sign-on that would otherwise ask again.
    std::deque<std::string> typed;        // answers to LOGIN_PASSWORD, one per call
    std::string expiredAnswer = "NEWPW1"; // answer to LOGIN_PASSWORD_EXPIRED
    std::string regPassword = "REGPW", regContact = "Jane Doe";
    int registerAnswer = 0;

    void SetUp() override
    {
        memset(Trace, 0, sizeof Trace);
        ASSERT_TRUE(messages.openMessages());
        vrGetSystemInfo();
        psSetpswdA();
        // mkdtemp replaces the X characters in place, so this must be a writable array. Each test
        // gets its own directory, and password files from one cannot turn up in another.
        char tmpl[] = "/tmp/vrk-signon-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;

        options = new_optionObject(CLIENT_BACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        // The global has to name the same object that the session's options come from. TearDown
        // clears it after the object is deleted.
        optionObjectP = options;
        o = options->optP;
        strcpy(o->tcpServerAddr, "127.0.0.1");
        // The port is taken from the running peer and not fixed.
        o->tcpPortNum = peer.port();
        o->commMethod = 1;
        strcpy(o->machineName, "NODE1");
        // With 0 the password comes from the options or the prompt. Tests of the password file set
        // it to 1 before they open the session.
        o->passwordAccess = 0;
        // The directory in which password files are looked for and written. passwordFile() builds
        // its path from the same directory, and the two must agree.
        strcpy(o->vr_pw, dir.c_str());
        o->serverName[0] = 0;
        o->useExtendedDataVerb = 0;

        asked.clear();
        answer = [this](uint16_t code, void *record) { return script(code, record); };
    }
    // The order matters. The session goes first, while the options and the callback it may use
    // still exist; then the callback, the options and finally the directory.
    void TearDown() override
    {
        closeSession();
        answer = nullptr;
        delete_optionObject(options);
        optionObjectP = nullptr;
        std::string cmd = "rm -rf '" + dir + "'";
        (void)system(cmd.c_str());
    }

    int script(uint16_t code, void *record)
    {
        switch (code) {
        case LOGIN_PASSWORD: {
            auto *r = static_cast<loginPassword_t *>(record);
            // An empty list stands for a user who gives no answer. The error also keeps front()
            // from being called on an empty list.
            if (typed.empty()) return RC_AUTH_FAILURE;
            strcpy(r->password, typed.front().c_str());
            typed.pop_front();
            return 0;
        }
        case LOGIN_PASSWORD_EXPIRED:
            strcpy(static_cast<loginNewPassword_t *>(record)->newPassword, expiredAnswer.c_str());
            return 0;
        case LOGIN_REGISTER: {
            auto *r = static_cast<loginRegister_t *>(record);
            strcpy(r->password, regPassword.c_str());
            // The contact field may be absent from the record, so it is tested before it is
            // written. The password field is filled in any case.
            if (r->contact) strcpy(r->contact, regContact.c_str());
            // The form is filled in even when the answer is a refusal, so a cancelled registration
            // shows that the return code counts and not the contents.
            return registerAnswer;
        }
        default: return 0;
        }
    }

    void openSession()
    {
        sess = new_SessionObject(o);
        ASSERT_NE(sess, nullptr);
    }
    void closeSession()
    {
        // Makes a second call harmless: many tests close their session themselves, and TearDown
        // calls this again.
        if (!sess) return;
        // From the error state close and terminate are both refused, and init is the way out of
        // it. Otherwise close comes before terminate, which does not accept an open session.
        if (sess->sessIsTransErr(sess)) sess->sessInit(sess);
        sess->sessClose(sess);
        sess->sessTerminate(sess);
        delete_SessionObject(sess);
        sess = nullptr;
    }

    // The password file of the server the peer names, as the session forms its name.
    std::string passwordFile()
    {
        // Nine bytes: at most eight characters of the hashed name and the terminator.
        char hashed[9];
        utGenerateHashedName("PEERSRV", hashed);
        return dir + "/" + hashed + ".PWD";
    }
    void storePassword(const std::string &password)
    {
        unsigned char key[8];
        // Writing and reading here use the key from the same function, and so does a file the
        // session wrote, or storedPassword() could not read it.
        psSetUpDesKey(key);
        ASSERT_EQ(pswdWriteFile(passwordFile().c_str(), "header\n", password.c_str(), key, 0, 0, 0), 0);
    }
    std::string storedPassword()
    {
        unsigned char key[8];
        psSetUpDesKey(key);
        char out[PS_PSWD_MAX + 1] = {};
        return pswdReadFile(passwordFile().c_str(), key, out) == 0 ? out : "<none>";
    }
};

// All four combinations of the two server features must lead to the same result by different
// verbs. The peer's counters show which way was taken.
TEST_F(SignOn, RightPasswordSignsOnWhateverTheServerOffers)
{
    const struct {
        bool authentication, enhanced;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    peer.addNode("NODE1", "SECRET");
    // Lower case on purpose: the node is registered as "SECRET", and the session raises the
    // password to upper case before using it.
    strcpy(o->curVerifier, "secret");
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "authentication " << c.authentication << ", enhanced " << c.enhanced);
        peer.config().authentication = c.authentication;
        peer.config().enhanced = c.enhanced;
        // The peer counts over its whole life and the loop signs on four times, so each pass
        // compares with the counts from before its own sign-on.
        const size_t enhancedBefore = peer.count("in SignOnEnhanced"), authBefore = peer.count("in SignOnAuth");
        const size_t resultsBefore = peer.count("out AuthResult 1");
        asked.clear();
        openSession();
        ASSERT_EQ(Logon(sess), 0) << messages.errorLog();
        EXPECT_TRUE(sess->sessIsSignedOn(sess));
        EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_KEYESTABLISHED), c.authentication ? 1 : 0);
        EXPECT_EQ(peer.count("in SignOnEnhanced") - enhancedBefore, c.enhanced ? 1u : 0u);
        // With authentication on, the client sends two SignOnAuth verbs for one sign-on; with it
        // off, none.
        EXPECT_EQ(peer.count("in SignOnAuth") - authBefore, c.authentication ? 2u : 0u);
        EXPECT_EQ(peer.count("out AuthResult 1") - resultsBefore, 1u) << "the verdict is read either way";
        EXPECT_EQ(askedCount(LOGIN_PASSWORD), 0u);
        EXPECT_EQ(askedCount(LOGIN_MESSAGE, LOGIN_MSG_SIGNON_STARTS), 1u);
        EXPECT_EQ(askedCount(LOGIN_SIGNED_ON), 1u);
        EXPECT_TRUE(IsConnected(sess));
        closeSession();
    }
}

TEST_F(SignOn, SignedOnRecordDescribesTheServer)
{
    peer.addNode("NODE1", "SECRET");
    strcpy(o->curVerifier, "SECRET");
    loginSignedOn_t seen{};
    std::string name;
    answer = [&](uint16_t code, void *record) {
        if (code == LOGIN_SIGNED_ON) {
            seen = *static_cast<loginSignedOn_t *>(record);
            // The name is copied while the callback runs. The record was copied with its pointer
            // only, and the text behind it belongs to the session's side.
            name = seen.serverName;
        }
        return 0;
    };
    openSession();
    ASSERT_EQ(Logon(sess), 0);
    EXPECT_EQ(seen.show, 1u);
    EXPECT_EQ(name, "PEERSRV");
    EXPECT_EQ(seen.version, 5);
    EXPECT_EQ(seen.sublevel, 3);
    EXPECT_EQ(seen.compression, 3);
    EXPECT_EQ(seen.authDate.mon, 6);
}

// The first attempt uses the password from the options, the next two the typed ones. That makes
// three connections but only two questions, and the right password, third in the list, is never
// reached.
TEST_F(SignOn, WrongPasswordIsAskedForThreeTimesThen137)
{
    peer.addNode("NODE1", "SECRET");
    strcpy(o->curVerifier, "WRONG0");
    typed = {"WRONG1", "WRONG2", "SECRET"};
    openSession();
    EXPECT_EQ(Logon(sess), RC_AUTH_FAILURE);
    EXPECT_EQ(peer.sessions(), 3);
    EXPECT_EQ(askedCount(LOGIN_MESSAGE, LOGIN_MSG_AUTH_FAILED), 3u);
    EXPECT_EQ(askedCount(LOGIN_PASSWORD), 2u);
    EXPECT_EQ(askedCount(LOGIN_SIGNED_ON), 0u);
    EXPECT_EQ(peer.count("close SignOff"), 0u) << "a refused session closes without signing off";
    EXPECT_EQ(sess->sessGetPasswordAddr(sess)[0], 0) << "a refused password is not kept";
}

TEST_F(SignOn, SecondTypedPasswordIsTheRightOne)
{
    peer.addNode("NODE1", "SECRET");
    // Nothing is set in the options here, so the first attempt already asks. Both typed passwords
    // are used, the second again in lower case.
    typed = {"WRONG1", "secret"};
    openSession();
    EXPECT_EQ(Logon(sess), 0);
    EXPECT_EQ(peer.sessions(), 2);
    EXPECT_EQ(askedCount(LOGIN_MESSAGE, LOGIN_MSG_AUTH_FAILED), 1u);
}

TEST_F(SignOn, GiveUpAtOnceMakesOneAttempt)
{
    peer.addNode("NODE1", "SECRET");
    typed = {"WRONG1", "SECRET"};
    openSession();
    // The flag turns off the repeated attempts, so the correct password waiting second in the list
    // is not asked for.
    sess->sessSetBool(sess, SESS_BOOL_GIVEUPAUTH, 1);
    EXPECT_EQ(Logon(sess), RC_AUTH_FAILURE);
    EXPECT_EQ(peer.sessions(), 1);
}

// The password is right and the server accepts it, but the server cannot prove that it holds the
// key. The sign-on must fail all the same, no session key may be kept, and the caller is not told
// that it is signed on.
TEST_F(SignOn, ServerThatEchoesTheNonceWronglyIsNotTrusted)
{
    peer.addNode("NODE1", "SECRET");
    peer.config().echoWrong = true;
    strcpy(o->curVerifier, "SECRET");
    openSession();
    // Limits the test to one attempt, which keeps the checks below to a single exchange.
    sess->sessSetBool(sess, SESS_BOOL_GIVEUPAUTH, 1);
    EXPECT_EQ(Logon(sess), RC_AUTH_FAILURE);
    EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_KEYESTABLISHED), 0);
    EXPECT_EQ(sess->sessGetDate(sess, SESS_DATE_AUTHRESULT).mon, 6) << "the server's verdict was still read";
    EXPECT_EQ(peer.count("close SignOff"), 0u);
    EXPECT_EQ(askedCount(LOGIN_SIGNED_ON), 0u);
}

TEST_F(SignOn, ChallengeAnswerTooShortIsAProtocolError)
{
    peer.addNode("NODE1", "SECRET");
    peer.config().shortAuthAnswer = true;
    strcpy(o->curVerifier, "SECRET");
    openSession();
    // A malformed answer is not treated as a wrong password: it ends the sign-on at once, after
    // one connection and without another try.
    EXPECT_EQ(Logon(sess), RC_PROTOCOL);
    EXPECT_EQ(peer.sessions(), 1);
}

TEST_F(SignOn, NothingSecretReachesTheTrace)
{
    peer.addNode("NODE1", "SECRET");
    strcpy(o->curVerifier, "SECRET");
    ASSERT_TRUE(messages.begin("SESSION VERBINFO SESSVERB TRUSTED COMM"));
    openSession();
    ASSERT_EQ(Logon(sess), 0);
    const std::string text = messages.end();
    // Shows that the trace was really on. Without this check, the missing password would prove
    // nothing.
    EXPECT_NE(text.find("Building the authentication challenge"), std::string::npos);
    EXPECT_EQ(text.find("SECRET"), std::string::npos);
}

// True when the trace holds the text itself or, in a byte dump, its bytes.
bool traceHolds(const std::string &trace, const std::string &text)
{
    // A dump writes bytes as two upper-case digits, possibly with blanks or line ends between
    // them. "SECRET" becomes 534543524554 and is looked for in the trace with all white space
    // removed.
    std::string hex, packed;
    // Unsigned, so that a byte of 0x80 or more gives two digits and not a sign-extended number
    // that would be cut to fit.
    for (unsigned char c : text) {
        char two[3];
        snprintf(two, sizeof two, "%.2X", c);
        hex += two;
    }
    for (char c : trace)
        if (!isspace(static_cast<unsigned char>(c))) packed += c;
    return trace.find(text) != std::string::npos || packed.find(hex) != std::string::npos;
}

// Two sessions run under one trace: the first changes a password, the second registers a new node.
// Together they send the old, the new and the registered password, and none of them may appear as
// text or as bytes.
TEST_F(SignOn, PasswordsStayOutOfTheCommunicationDumps)
{
    peer.addNode("NODE1", "SECRET");
    peer.config().authentication = false; // the update carries both passwords in the clear
    peer.config().registrationOpen = true;
    ASSERT_TRUE(messages.begin("COMMFULL SESSION VERBINFO SESSVERB"));
    openSession();
    ASSERT_EQ(NewPassword(sess, "SECRET", "HIDDEN1"), 0);
    closeSession();
    // Changed between the sessions, so that the second one signs on as a node the peer does not
    // know and goes through registration.
    strcpy(o->machineName, "NEWNODE");
    regPassword = "HIDDEN2";
    openSession();
    ASSERT_EQ(Logon(sess), 0);
    const std::string text = messages.end();
    // Confirms that the change took place and the password did travel, before its absence from the
    // trace is taken as a result.
    EXPECT_EQ(peer.node("NODE1").password, "HIDDEN1");
    EXPECT_NE(text.find("bytes not shown"), std::string::npos) << "the dumps were on";
    EXPECT_TRUE(traceHolds(text, "NEWNODE")) << "the check finds what is dumped";
    for (const char *secret : {"SECRET", "HIDDEN1", "HIDDEN2"}) EXPECT_FALSE(traceHolds(text, secret)) << secret;
}

TEST_F(SignOn, StoredPasswordSignsOnWithoutAsking)
{
    peer.addNode("NODE1", "STORED1");
    o->passwordAccess = 1;
    storePassword("STORED1");
    openSession();
    // With password access switched on the session has its file information from the start, before
    // any sign-on.
    ASSERT_NE(sess->sessGetpswdFIp(sess), nullptr);
    ASSERT_EQ(Logon(sess), 0) << messages.errorLog();
    EXPECT_EQ(askedCount(LOGIN_PASSWORD), 0u);
    EXPECT_EQ(sess->sessGetPasswordAddr(sess)[0], 0) << "the stored password is not kept in the session";
}

// The refused password must leave the file, or the next sign-on would fail with it again. The
// typed one takes its place in upper case, as the session keeps it.
TEST_F(SignOn, RefusedStoredPasswordIsDeletedAndAskedFor)
{
    peer.addNode("NODE1", "RIGHT1");
    o->passwordAccess = 1;
    storePassword("STALE1");
    typed = {"right1"};
    openSession();
    ASSERT_EQ(Logon(sess), 0) << messages.errorLog();
    EXPECT_EQ(askedCount(LOGIN_PASSWORD), 1u);
    EXPECT_EQ(storedPassword(), "RIGHT1") << "the typed password replaced the refused one";
}

TEST_F(SignOn, RefusedTypedPasswordIsNotLeftInTheFile)
{
    peer.addNode("NODE1", "RIGHT1");
    o->passwordAccess = 1;
    storePassword("STALE1");
    typed = {"WRONG1"};
    openSession();
    EXPECT_EQ(Logon(sess), RC_AUTH_FAILURE);
    // One connection for the stored password and one for the typed one. The third question finds
    // the list empty, and that ends the sign-on before another connection.
    EXPECT_EQ(peer.sessions(), 2);
    EXPECT_EQ(storedPassword(), "<none>");
}

TEST_F(SignOn, MissingPasswordFileIsAskedForAndWritten)
{
    peer.addNode("NODE1", "TYPED1");
    o->passwordAccess = 1;
    typed = {"TYPED1"};
    openSession();
    ASSERT_EQ(Logon(sess), 0) << messages.errorLog();
    EXPECT_EQ(storedPassword(), "TYPED1");
    struct stat st {};
    ASSERT_EQ(stat(passwordFile().c_str(), &st), 0);
    // Read and write for the owner and nothing for anybody else, since the file holds a password.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// With password access on, the client chooses the new password itself. So the user is not asked,
// and the password has to reach three places: the server, the file and the mail.
TEST_F(SignOn, ExpiredGeneratedPasswordIsReplacedStoredAndMailed)
{
    peer.addNode("NODE1", "OLDPW1", true);
    o->passwordAccess = 1;
    storePassword("OLDPW1");
    const std::string mailed = dir + "/mailed";
    const std::string mailer = dir + "/mailer.sh";
    // The script stands in for the mail program and writes what it receives on standard input to a
    // file. It needs the execute permission set in the next line.
    nlstest::writeFile(mailer, "#!/bin/sh\ncat > '" + mailed + "'\n");
    chmod(mailer.c_str(), 0700);
    strcpy(o->mailprog, mailer.c_str());

    openSession();
    ASSERT_EQ(Logon(sess), 0) << messages.errorLog();
    EXPECT_EQ(peer.count("in SignOn ctype=3"), 1u);
    EXPECT_EQ(peer.count("in VerUpd ctype=3 new=8"), 1u) << "the update was accepted under the session key";
    const signonpeer::Node node = peer.node("NODE1");
    EXPECT_FALSE(node.expired);
    EXPECT_EQ(node.password.size(), 8u);
    EXPECT_NE(node.password, "OLDPW1");
    // The file must hold exactly what the server now expects, or the user, who never saw the new
    // password, would be locked out at the next sign-on.
    EXPECT_EQ(storedPassword(), node.password);
    EXPECT_EQ(askedCount(LOGIN_MESSAGE, LOGIN_MSG_PSWD_CHANGED), 1u);
    EXPECT_EQ(askedCount(LOGIN_PASSWORD), 0u);

    std::string text;
    // The mail may arrive after Logon has returned, so the file is polled for up to 100 times 50
    // ms, about five seconds, and the loop ends as soon as the password is there.
    for (int i = 0; i < 100 && text.find(node.password) == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        text = nlstest::readFile(mailed);
    }
    EXPECT_NE(text.find(node.password), std::string::npos);

    closeSession();
    asked.clear();
    openSession();
    EXPECT_EQ(Logon(sess), 0) << "the next sign-on takes the new password from the file";
    EXPECT_EQ(askedCount(LOGIN_PASSWORD), 0u);
}

// Without password access the new password comes from the user, here the fixture's expiredAnswer,
// and nothing is generated.
TEST_F(SignOn, ExpiredPromptedPasswordIsAskedFor)
{
    peer.addNode("NODE1", "OLDPW1", true);
    strcpy(o->curVerifier, "OLDPW1");
    openSession();
    ASSERT_EQ(Logon(sess), 0) << messages.errorLog();
    EXPECT_EQ(askedCount(LOGIN_PASSWORD_EXPIRED), 1u);
    EXPECT_EQ(peer.node("NODE1").password, "NEWPW1");
    EXPECT_EQ(askedCount(LOGIN_MESSAGE, LOGIN_MSG_PSWD_CHANGED), 1u);
}

TEST_F(SignOn, ExpiredPasswordTheUserWillNotReplace)
{
    peer.addNode("NODE1", "OLDPW1", true);
    strcpy(o->curVerifier, "OLDPW1");
    // Declines just the question for a new password and agrees to the rest. The refusal comes back
    // from Logon as it is, and the user is told that the password stays.
    answer = [](uint16_t code, void *) { return code == LOGIN_PASSWORD_EXPIRED ? RC_ABORT_BY_USER : 0; };
    openSession();
    EXPECT_EQ(Logon(sess), RC_ABORT_BY_USER);
    EXPECT_EQ(askedCount(LOGIN_MESSAGE, LOGIN_MSG_PSWD_NOT_CHANGED), 1u);
    EXPECT_EQ(peer.node("NODE1").password, "OLDPW1");
}

// The node signs on, is refused as unknown, registers and then signs on again. That gives two
// verbs of type 4 with one of type 2 between them, and the registered password goes to the file.
TEST_F(SignOn, OpenRegistrationRegistersTheNodeThatThenSignsOn)
{
    peer.config().registrationOpen = true;
    o->passwordAccess = 1;
    strcpy(o->machineName, "NEWNODE");
    openSession();
    ASSERT_EQ(Logon(sess), 0) << messages.errorLog();
    EXPECT_EQ(askedCount(LOGIN_REGISTER), 1u);
    ASSERT_TRUE(peer.hasNode("NEWNODE"));
    EXPECT_EQ(peer.node("NEWNODE").password, "REGPW");
    EXPECT_EQ(peer.node("NEWNODE").contact, "Jane Doe");
    EXPECT_EQ(peer.count("in SignOn ctype=2 node=NEWNODE"), 1u);
    EXPECT_EQ(peer.count("in SignOn ctype=4 node=NEWNODE"), 2u) << "the refused sign-on and the one after";
    EXPECT_EQ(storedPassword(), "REGPW");
}

TEST_F(SignOn, UnknownNodeThatCannotRegister)
{
    const struct {
        const char *what;
        bool open;
        cliType_t program;
        int registerAnswer;
        int rc;
        // How many times the form is shown: not when the server is closed to new nodes, nor for
        // the programming interface, which cannot ask. A cancelled form counts as shown.
        size_t forms;
    } cases[] = {
        {"registration closed", false, CLIENT_BACKUP, 0, RC_NODE_NOT_REGISTERED, 0},
        {"programming interface", true, CLIENT_API, 0, RC_NODE_NOT_REGISTERED, 0},
        {"user cancels", true, CLIENT_BACKUP, RC_ABORT_BY_USER, RC_ABORT_BY_USER, 1},
    };
    strcpy(o->machineName, "STRANGER");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        peer.config().registrationOpen = c.open;
        optSetClientType(options, c.program);
        registerAnswer = c.registerAnswer;
        asked.clear();
        openSession();
        EXPECT_EQ(Logon(sess), c.rc);
        EXPECT_EQ(askedCount(LOGIN_REGISTER), c.forms);
        EXPECT_FALSE(peer.hasNode("STRANGER"));
        closeSession();
    }
}

TEST_F(SignOn, PasswordChange)
{
    peer.addNode("NODE1", "SECRET");
    // The two passes build on each other: the first changes SECRET to CHANGED1 under
    // authentication, the second starts from CHANGED1 and goes to CHANGED2 without it. Turning the
    // order round would make the first change fail.
    for (bool authentication : {true, false}) {
        SCOPED_TRACE(testing::Message() << "authentication " << authentication);
        peer.config().authentication = authentication;
        const std::string from = authentication ? "SECRET" : "CHANGED1";
        const std::string to = authentication ? "CHANGED1" : "CHANGED2";
        asked.clear();
        openSession();
        ASSERT_EQ(NewPassword(sess, from.c_str(), to.c_str()), 0) << messages.errorLog();
        EXPECT_EQ(peer.node("NODE1").password, to);
        EXPECT_TRUE(sess->sessIsSignedOn(sess)) << "signed on again with the new password";
        EXPECT_EQ(askedCount(LOGIN_NEW_PASSWORD), 1u);
        EXPECT_EQ(askedCount(LOGIN_MESSAGE, LOGIN_MSG_PSWD_CHANGED), 1u);
        // Without authentication the new password travels in the clear, and the user is told so
        // once.
        EXPECT_EQ(askedCount(LOGIN_MESSAGE, LOGIN_MSG_AUTH_OFF), authentication ? 0u : 1u);
        closeSession();
    }
}

TEST_F(SignOn, PasswordChangeWithTheWrongCurrentPassword)
{
    peer.addNode("NODE1", "SECRET");
    peer.config().authentication = false;
    // For the sign-on after the refused change: "GUESS1" is of no use there, so the session asks
    // and gets the right password.
    typed = {"SECRET"};
    openSession();
    // The command-line client's change returns the refusal; the sign-on after it still succeeds.
    EXPECT_EQ(NewPassword(sess, "GUESS1", "CHANGED1"), 137);
    EXPECT_TRUE(sess->sessIsSignedOn(sess));
    EXPECT_EQ(peer.node("NODE1").password, "SECRET");
    EXPECT_EQ(askedCount(LOGIN_MESSAGE, LOGIN_MSG_PSWD_NOT_CHANGED), 1u);
    // 65 characters are one more than the 64 a password may have, so this is turned down with a
    // code of its own, 113, although the current password is right.
    EXPECT_EQ(NewPassword(sess, "SECRET", std::string(65, 'X').c_str()), 113);
}

TEST_F(SignOn, ConnectionInformation)
{
    peer.addNode("NODE1", "SECRET");
    strcpy(o->curVerifier, "SECRET");
    std::vector<std::string> texts;
    answer = [&](uint16_t code, void *record) {
        // Other questions are answered with 0, or the sign-on later in this test would be stopped
        // by the 77 that belongs to the information request.
        if (code != LOGIN_CONNECTION_INFO) return 0;
        auto *r = static_cast<loginConnInfo_t *>(record);
        texts = {r->serverName, r->serverType, r->serverLevel, r->lastAccess, r->nodeName, r->accessNode};
        return 77;
    };
    openSession();
    EXPECT_EQ(ConnectionInfo(sess), 77);
    // Without a connection the record is still delivered. The server name says so, and the other
    // texts are empty strings, not null.
    EXPECT_EQ(texts, (std::vector<std::string>{"NOT CONNECTED", "", "", "", "", ""}));

    ASSERT_EQ(Logon(sess), 0);
    EXPECT_EQ(ConnectionInfo(sess), 77);
    // The following lines index into the list, so the test stops here if the callback did not fill
    // it.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], "PEERSRV");
    EXPECT_EQ(texts[1], "Linux");
    EXPECT_EQ(texts[2], "Version 5, Release 1, Level 2.3");
    EXPECT_NE(texts[3].find("08:09:10"), std::string::npos) << texts[3];
}

// The first call signs on. The second finds a connection and sends a Ping to see whether it still
// works, so the number of sessions stays at one.
TEST_F(SignOn, CheckSessionSignsOnOnlyWhenNotConnected)
{
    peer.addNode("NODE1", "SECRET");
    strcpy(o->curVerifier, "SECRET");
    openSession();
    ASSERT_EQ(CheckSession(sess, 0), 0);
    EXPECT_EQ(peer.sessions(), 1);
    ASSERT_EQ(CheckSession(sess, 0), 0);
    EXPECT_EQ(peer.sessions(), 1);
    EXPECT_EQ(peer.count("in Ping"), 1u) << "the connection is tested, not opened again";
}

// The 1 asks for the options and the policy set as well. The option query is sent only after an
// enhanced sign-on, the policy query in both cases.
TEST_F(SignOn, CheckSessionFetchesOptionsAndPolicySetOnRequest)
{
    const struct {
        bool enhanced;
        size_t optionQueries;
    } cases[] = {{true, 1}, {false, 0}};
    peer.addNode("NODE1", "SECRET");
    strcpy(o->curVerifier, "SECRET");
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "enhanced " << c.enhanced);
        peer.config().enhanced = c.enhanced;
        const size_t options0 = peer.count("in OptQry"), policies0 = peer.count("in PSQry");
        const size_t signOffs0 = peer.count("close SignOff");
        openSession();
        // Nothing matched for the options is no failure; a policy set that cannot be had ends the session.
        EXPECT_NE(CheckSession(sess, 1), 0);
        EXPECT_TRUE(peer.reaches("close SignOff", signOffs0 + 1));
        EXPECT_EQ(peer.count("in OptQry") - options0, c.optionQueries);
        EXPECT_EQ(peer.count("in PSQry") - policies0, 1u);
        // The failure ends the session as well: it has signed off by itself, so a caller must sign
        // on again before sending anything.
        EXPECT_FALSE(sess->sessIsSignedOn(sess));
        closeSession();
    }
}

// Re-open callback: answers from a script, step by step.
std::vector<int> steps;
// One answer for each question. When the list is empty the callback says to go on, so a test
// without a time limit must end its list with a refusal.
std::deque<int> reopenAnswers;
int reopenCallback(Sess_o *, int step, void *, const char *)
{
    steps.push_back(step);
    // Only these two steps are questions. The others report an outcome and must not use up an
    // answer.
    if (step != REOPEN_ASK && step != REOPEN_WAITING) return 0;
    if (reopenAnswers.empty()) return RC_CONTINUE;
    int a = reopenAnswers.front();
    reopenAnswers.pop_front();
    return a;
}

// A duration of 0 switches re-opening off. It fails before the callback is asked, hence the empty
// list of steps.
TEST_F(SignOn, ReopenSwitchedOff)
{
    o->commRestartDuration = 0;
    openSession();
    steps.clear();
    EXPECT_EQ(ReopenSess(sess, reopenCallback, nullptr), RC_REOPEN_FAILED);
    EXPECT_TRUE(steps.empty());
}

TEST_F(SignOn, ReopenWithoutLimitTriesUntilTheCallbackStops)
{
    // 9999 means no time limit, so only the callback can end the attempts. The interval of 0 keeps
    // the test from waiting between them.
    o->commRestartDuration = 9999;
    o->commRestartInterval = 0;
    o->tcpPortNum = 1; // nobody listens there
    openSession();
    // Logon is not called here, so the test supplies the address, port and node itself and
    // initialises the session before the attempts begin.
    sess->sessFillSCBstartUp(sess, o->tcpServerAddr, 1, o->machineName, 1, 0, o->language);
    ASSERT_EQ(sess->sessInit(sess), 0);
    steps.clear();
    // The first answer goes to REOPEN_ASK and the other four to REOPEN_WAITING, the last of which
    // stops the attempts. REOPEN_GAVE_UP then reports the end and takes no answer.
    reopenAnswers = {RC_CONTINUE, RC_CONTINUE, RC_CONTINUE, RC_CONTINUE, RC_ABORT_BY_USER};
    EXPECT_EQ(ReopenSess(sess, reopenCallback, nullptr), RC_ABORT_BY_USER);
    EXPECT_EQ(steps, (std::vector<int>{REOPEN_ASK, REOPEN_WAITING, REOPEN_WAITING, REOPEN_WAITING, REOPEN_WAITING,
                                       REOPEN_GAVE_UP}));
}

TEST_F(SignOn, ReopenOfALostSession)
{
    peer.addNode("NODE1", "SECRET");
    strcpy(o->curVerifier, "SECRET");
    o->commRestartDuration = 1;
    o->commRestartInterval = 0;
    openSession();
    ASSERT_EQ(Logon(sess), 0);
    // Marking the link as broken makes the close skip the SignOff, which leaves the session as a
    // lost connection would: in sInit, with its start-up data still there for the next sign-on.
    sess->sessSetUint8(sess, SESS_U8_LINKBROKEN, 1);
    sess->sessClose(sess);
    steps.clear();
    EXPECT_EQ(ReopenSess(sess, reopenCallback, nullptr), 0);
    EXPECT_TRUE(sess->sessIsSignedOn(sess));
    EXPECT_EQ(sess->sessGetUint32(sess, SESS_U32_REOPENCOUNT), 1u);
    // One question, one wait and success. The peer then counts two sessions, the lost one and its
    // replacement.
    EXPECT_EQ(steps, (std::vector<int>{REOPEN_ASK, REOPEN_WAITING, REOPEN_DONE}));
    EXPECT_EQ(peer.sessions(), 2);
}

} // namespace
