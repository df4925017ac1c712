// Authentication, expired passwords, open registration and the administrator sign-on of the loopback test
// server, driven through a raw socket: the client's side of the challenge exchange is computed here from the
// byte layouts with the runtime's DES, and the answers and the server's verb log are checked.
#include "common/ut/des.h"
#include "tests/support/extcmd.h"
#include "tests/support/srvclient.h"
#include <algorithm>
#include <cctype>

namespace {

using namespace srvtest;

const unsigned char kChain[8] = {'Q', 'J', '7', 'R', 'X', '2', 'M', 'W'};

// The client's cipher work, through the runtime's DES object.
class Des {
public:
    Des() : obj_(new_CryptObj()) {}
    ~Des() { delete_CryptObj(obj_); }
    Des(const Des &) = delete;
    Des &operator=(const Des &) = delete;

    // The password key as a client derives it: upper-cased, in the server's code page.
    Bytes key(const std::string &password, bool ebcdicServer)
    {
        std::string text = password;
        for (char &c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        if (ebcdicServer) text = ebcdic(text);
        Bytes k(8);
        EXPECT_EQ(desUtEncKey(obj_, reinterpret_cast<const unsigned char *>(text.data()),
                              static_cast<uint32_t>(text.size()), k.data()),
                  0);
        return k;
    }
    Bytes cipher(const Bytes &key, bool encrypt, Bytes data)
    {
        desCipherData(obj_, encrypt ? 1 : 0, key.data(), kChain, data.data(), static_cast<uint32_t>(data.size()));
        return data;
    }

private:
    CryptObj *obj_;
};

Bytes bytesOf(const std::string &text) { return Bytes(text.begin(), text.end()); }
std::string textOf(const Bytes &b) { return std::string(b.begin(), b.end()); }

Bytes signOnAuth(const Bytes &data) { return VerbBuilder(22, 8).field(4, textOf(data)).done(); }
Bytes signOnAsAdmin(const std::string &name, const Bytes &password)
{
    return VerbBuilder(39, 20).field(4, name).field(8, textOf(password)).done();
}
Bytes openReg(const std::string &password, const std::string &contact)
{
    return VerbBuilder(221, 12).field(4, password).field(8, contact).done();
}
Bytes verUpdBytes(const Bytes &current, const Bytes &fresh) { return verUpd(textOf(current), textOf(fresh)); }

// The data of a SignOnAuth verb whose layout holds; empty for anything else.
Bytes authData(const Bytes &v)
{
    if (verbType(v) != 22 || v.size() < 8 || get16(v, 4) != 0 || 8u + get16(v, 6) != v.size()) return {};
    return Bytes(v.begin() + 8, v.end());
}

struct Who {
    std::string name = "ALPHA";
    bool admin = false;
    unsigned clientType = 4;
};
const Who kNode{"ALPHA", false, 4};
const Who kAdmin{"BOSS", true, 7};

// Identify and SignOn, with the enhanced sign-on for a node: the SignOnResp, or empty.
Bytes signOnResp(Conn &c, const Who &w)
{
    if (!c.send(identify()) || verbType(c.verb()) != 30) return {};
    SignOnArgs a;
    a.node = w.name;
    a.admin = w.admin;
    a.clientType = w.clientType;
    c.send(signOn(a));
    if (!w.admin) {
        c.send(signOnEnhanced());
        if (verbType(c.verb()) != 31) return {};
    }
    Bytes r = c.verb();
    return verbType(r) == 28 && r.size() >= 18 ? r : Bytes{};
}

struct Exchange {
    Bytes sessionKey; // the one the client chose
    bool answered = false;
    bool echoed = false; // the server's answer held the client's nonce
    Bytes serverNonce;
    int result = -1; // AuthResult's result byte; -1 when none came
};

// The client's side of the challenge with password key pk: its session key and nonce (drawn from seed) under
// pk, the server's answer read under the session key, the server's nonce sent back under it (spoilt on
// request); then the AuthResult.
Exchange authenticate(Conn &c, Des &des, const Bytes &pk, unsigned seed, bool spoilProof = false)
{
    Exchange x;
    Bytes first(16);
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<unsigned char>(seed * 37 + i * 11 + 1);
    x.sessionKey.assign(first.begin(), first.begin() + 8);
    Bytes nonce(first.begin() + 8, first.end());
    c.send(signOnAuth(des.cipher(pk, true, first)));
    Bytes answer = authData(c.verb());
    if (answer.size() != 16) return x;
    x.answered = true;
    answer = des.cipher(x.sessionKey, false, answer);
    x.echoed = std::equal(nonce.begin(), nonce.end(), answer.begin());
    x.serverNonce.assign(answer.begin() + 8, answer.end());
    Bytes proof = des.cipher(x.sessionKey, true, x.serverNonce);
    if (spoilProof) proof[3] ^= 0x10;
    c.send(signOnAuth(proof));
    Bytes r = c.verb();
    if (verbType(r) == 17 && r.size() == 12) x.result = r[11];
    return x;
}

const std::string kAuthOn = "SET AUTHENTICATION ON\n";

class ServerAuth : public ::testing::Test {
protected:
    vrktest::TempDir tmp;
    Server srv{tmp.file("state")};
    Des des;
    void SetUp() override { ASSERT_TRUE(tmp.ok()); }
};

TEST_F(ServerAuth, ChallengeProvesThePassword)
{
    struct Case {
        const char *what;
        const char *init;
        Who who;
        const char *password;
        bool ebcdicKey;  // the client derives its key from the EBCDIC password
        bool spoilProof; // the client answers the server's nonce wrongly
        bool knowsKey;   // the client's key is the account's: it reads the server's answer
        bool accepted;
    };
    const std::string eb = "SET CODEPAGE EBCDIC\n";
    // clang-format off
    const Case cases[] = {
        {"node, right password",              "",         kNode,  "secret1", false, false, true,  true},
        {"node, wrong password",              "",         kNode,  "secret2", false, false, false, false},
        {"node, right password, bad proof",   "",         kNode,  "secret1", false, true,  true,  false},
        {"administrator, right password",     "",         kAdmin, "bosspw",  false, false, true,  true},
        {"administrator, the node's password","",         kAdmin, "secret1", false, false, false, false},
        {"EBCDIC server, EBCDIC password key", eb.c_str(), {ebcdic("ALPHA"), false, 4}, "secret1", true,  false, true, true},
        {"EBCDIC server, ASCII password key",  eb.c_str(), {ebcdic("ALPHA"), false, 4}, "secret1", false, false, false, false},
    };
    // clang-format on
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        vrktest::TempDir dir;
        Server s(dir.file("state"));
        ASSERT_TRUE(s.start(std::string(kInit) + kAuthOn + k.init));
        Conn c(s.port());
        Bytes r = signOnResp(c, k.who);
        ASSERT_FALSE(r.empty());
        ASSERT_EQ(r[8], 0) << "sign-on result";
        EXPECT_EQ(r[15], 1) << "authentication on";
        Exchange x = authenticate(c, des, des.key(k.password, k.ebcdicKey), 1, k.spoilProof);
        ASSERT_TRUE(x.answered);
        EXPECT_EQ(x.echoed, k.knowsKey);
        EXPECT_EQ(x.result, k.accepted ? 1 : 0);
        if (k.accepted) {
            ASSERT_TRUE(c.send(ping()));
            EXPECT_EQ(c.verb(), ping());
        } else {
            // Nothing is served after the refusal; the client's SignOff ends the session.
            ASSERT_TRUE(c.send(signOff()));
            EXPECT_TRUE(c.closedByPeer());
            EXPECT_NE(s.awaitLog({"S1 close SignOff after a refused sign-on"}), "") << s.logText();
        }
        const std::string result = k.accepted ? "result=1" : "result=0";
        const std::vector<std::string> want = {"S1 in 22 SignOnAuth 24 data=16", "S1 out 22 SignOnAuth 24 data=16",
                                               "S1 in 22 SignOnAuth 16 data=8", "S1 out 17 AuthResult 12"};
        std::vector<std::string> lines = s.log();
        size_t at = 0;
        for (const std::string &l : lines)
            if (at < want.size() && l.rfind(want[at], 0) == 0) ++at;
        EXPECT_EQ(at, want.size()) << s.logText();
        EXPECT_NE(s.awaitLog({"S1 out 17 AuthResult", result}), "");
        EXPECT_TRUE(s.stop());
    }
}

TEST_F(ServerAuth, WrongPasswordsAreRefusedEveryTimeAndServerNoncesAreFresh)
{
    ASSERT_TRUE(srv.start(std::string(kInit) + kAuthOn));
    for (const char *wrong : {"secret2", "SECRET", "secret11"}) {
        SCOPED_TRACE(wrong);
        Conn c(srv.port());
        ASSERT_EQ(signOnResp(c, kNode).at(8), 0);
        EXPECT_EQ(authenticate(c, des, des.key(wrong, false), 1).result, 0);
    }
    // No count of failures locks the node; and one client key and nonce get a new server nonce each time.
    Bytes nonces[2];
    for (Bytes &nonce : nonces) {
        Conn c(srv.port());
        ASSERT_EQ(signOnResp(c, kNode).at(8), 0);
        Exchange x = authenticate(c, des, des.key("secret1", false), 7);
        EXPECT_EQ(x.result, 1);
        nonce = x.serverNonce;
    }
    EXPECT_EQ(nonces[0].size(), 8u);
    EXPECT_NE(nonces[0], nonces[1]);
    EXPECT_TRUE(srv.stop());
}

TEST_F(ServerAuth, ExpiredPasswordIsReplacedThroughTheUpdateSignOn)
{
    struct Case {
        const char *what;
        bool authentication;
        Who who, updater; // the ordinary sign-on and the one that replaces the password
        const char *expire, *password;
    };
    const Case cases[] = {
        {"node, authentication on", true, kNode, {"ALPHA", false, 3}, "EXPIRE NODE alpha\n", "secret1"},
        {"node, authentication off", false, kNode, {"ALPHA", false, 3}, "EXPIRE NODE alpha\n", "secret1"},
        {"administrator, authentication on", true, kAdmin, {"BOSS", true, 8}, "EXPIRE ADMIN boss\n", "bosspw"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        vrktest::TempDir dir;
        Server s(dir.file("state"));
        ASSERT_TRUE(s.start(std::string(kInit) + (k.authentication ? kAuthOn : "") + k.expire));
        const Bytes oldKey = des.key(k.password, false), newKey = des.key("newpw9", false);
        // Signs on as w and authenticates with key when authentication is on: the session key, or the
        // all-zero key without authentication; the AuthResult's result in result.
        auto signOnAs = [&](Conn &c, const Who &w, const Bytes &key, int &result) {
            Bytes r = signOnResp(c, w);
            EXPECT_EQ(r.at(8), 0);
            if (!k.authentication) {
                Bytes a = c.verb();
                result = verbType(a) == 17 ? a.at(11) : -1;
                return Bytes(8, 0);
            }
            Exchange x = authenticate(c, des, key, 3);
            result = x.result;
            return x.sessionKey;
        };
        {
            Conn c(s.port());
            Bytes r = signOnResp(c, k.who);
            ASSERT_FALSE(r.empty());
            EXPECT_EQ(r[8], 2) << "password expired";
            EXPECT_EQ(std::string(r.begin() + 18, r.end()), "Password expired");
            EXPECT_TRUE(c.read(1, 300).empty()) << "nothing follows the refusal";
        }
        {
            Conn c(s.port());
            int result;
            Bytes sk = signOnAs(c, k.updater, oldKey, result);
            ASSERT_EQ(result, 1);
            // Passwords travel in the server's code page, under the session key when there is one.
            auto sealed = [&](const char *password) {
                Bytes p = bytesOf(password);
                return k.authentication ? des.cipher(sk, true, p) : p;
            };
            std::string upperOld = k.password;
            for (char &ch : upperOld) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
            EXPECT_EQ(transaction(c, {verUpdBytes(sealed("WRONG1"), sealed("NEWPW9"))}), std::make_pair(2u, 12u));
            if (k.authentication) {
                EXPECT_EQ(transaction(c, {verUpdBytes(bytesOf(upperOld), bytesOf("NEWPW9"))}), std::make_pair(2u, 12u))
                    << "a password not under the session key was taken";
            }
            EXPECT_EQ(transaction(c, {verUpdBytes(sealed(upperOld.c_str()), sealed("NEWPW9"))}),
                      std::make_pair(1u, 0u));
        }
        if (k.authentication) {
            Conn c(s.port());
            int result;
            signOnAs(c, k.who, oldKey, result);
            EXPECT_EQ(result, 0) << "the old password still signs on";
        }
        {
            Conn c(s.port());
            int result;
            signOnAs(c, k.who, newKey, result);
            EXPECT_EQ(result, 1) << "the new password does not sign on";
            ASSERT_TRUE(c.send(ping()));
            EXPECT_EQ(c.verb(), ping());
        }
        std::string log = s.logText();
        EXPECT_NE(log.find("218 VerUpd 24 current=6 new=6"), std::string::npos) << log;
        EXPECT_EQ(log.find("NEWPW9"), std::string::npos);
        EXPECT_EQ(log.find("WRONG1"), std::string::npos);
        EXPECT_TRUE(s.stop());
    }
}

TEST_F(ServerAuth, OpenRegistrationThenSignOn)
{
    ASSERT_TRUE(srv.start(std::string(kInit) + kAuthOn + "SET REGISTRATION OPEN\n"));
    const Who registering{"NEWBIE", false, 2}, newbie{"NEWBIE", false, 4};
    {
        Conn c(srv.port());
        Bytes r = signOnResp(c, registering);
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r[8], 0);
        EXPECT_EQ(r[9], 1) << "registration open";
        EXPECT_TRUE(c.read(1, 300).empty()) << "a registration sign-on has neither challenge nor AuthResult";
        EXPECT_EQ(transaction(c, {openReg("NEWPASS", "Room 12")}), std::make_pair(1u, 0u));
        EXPECT_EQ(transaction(c, {openReg("OTHER", "")}), std::make_pair(2u, 19u)) << "registered twice";
        ASSERT_TRUE(c.send(signOff()));
        EXPECT_TRUE(c.closedByPeer());
    }
    {
        Conn c(srv.port());
        ASSERT_EQ(signOnResp(c, newbie).at(8), 0);
        EXPECT_EQ(authenticate(c, des, des.key("newpass", false), 5).result, 1);
        ASSERT_TRUE(c.send(ping()));
        EXPECT_EQ(c.verb(), ping());
    }
    {
        Conn c(srv.port());
        ASSERT_EQ(signOnResp(c, newbie).at(8), 0);
        EXPECT_EQ(authenticate(c, des, des.key("other", false), 5).result, 0)
            << "the refused second registration changed the password";
    }
    EXPECT_NE(srv.awaitLog({"S1 in 221 OpenReg 26 password=7 contact=Room\\x2012"}), "") << srv.logText();
    EXPECT_EQ(srv.logText().find("NEWPASS"), std::string::npos);
    EXPECT_TRUE(srv.stop());
}

TEST_F(ServerAuth, OpenRegistrationRefusals)
{
    struct Case {
        const char *what;
        Who who;
        bool closeFirst; // an administrator closes registration after the sign-on
        bool inTxn;
        Bytes verb;
        std::pair<unsigned, unsigned> vote; // the EndTxn answer; {0, 0}: the session is closed instead
        const char *closed;
    };
    const Who registering{"NEWBIE", false, 2};
    const Bytes reg = openReg("NEWPASS", "");
    const std::vector<Case> cases = {
        {"registration closed after the sign-on", registering, true, true, reg, {2, 1}, ""},
        {"a registered node", {"ALPHA", false, 2}, false, true, reg, {2, 19}, ""},
        {"a registration session asks for more",
         registering,
         false,
         true,
         verUpd("A", "B"),
         {0, 0},
         "unexpected VerUpd (218), an open-registration session only registers its node"},
        {"registration in a node's session",
         kNode,
         false,
         true,
         reg,
         {0, 0},
         "unexpected OpenReg (221), the session did not sign on for open registration"},
        {"registration outside a transaction",
         registering,
         false,
         false,
         reg,
         {0, 0},
         "unexpected OpenReg (221), no transaction is open"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        vrktest::TempDir dir;
        Server s(dir.file("state"));
        ASSERT_TRUE(s.start(std::string(kInit) + "SET REGISTRATION OPEN\n"));
        Conn c(s.port());
        Bytes r = signOnResp(c, k.who);
        ASSERT_FALSE(r.empty());
        ASSERT_EQ(r[8], 0);
        if (k.who.clientType != 2) { ASSERT_EQ(verbType(c.verb()), 17u); }
        if (k.closeFirst) {
            Conn admin(s.port());
            signOnAdmin(admin);
            EXPECT_EQ(adminCommand(admin, "SET REGISTRATION CLOSED").second, 0);
        }
        if (k.vote.first != 0) {
            EXPECT_EQ(transaction(c, {k.verb}), k.vote);
        } else {
            if (k.inTxn) { ASSERT_TRUE(c.send(beginTxn())); }
            ASSERT_TRUE(c.send(k.verb));
            EXPECT_TRUE(c.closedByPeer());
            EXPECT_NE(s.awaitLog({"S1 close ", k.closed}), "") << s.logText();
        }
        Conn after(s.port());
        EXPECT_EQ(signOnResp(after, {"NEWBIE", false, 4}).at(8), 3) << "NEWBIE was registered";
        EXPECT_TRUE(s.stop());
    }
}

TEST_F(ServerAuth, BadNonceFaultSpoilsTheEcho)
{
    struct Case {
        const char *fault;
        unsigned spoilt; // sessions whose echo is wrong
    };
    const Case cases[] = {{"FAULT BADNONCE\n", 1}, {"FAULT BADNONCE COUNT 2\n", 2}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.fault);
        vrktest::TempDir dir;
        Server s(dir.file("state"));
        ASSERT_TRUE(s.start(std::string(kInit) + kAuthOn + k.fault));
        for (unsigned n = 1; n <= k.spoilt + 1; ++n) {
            SCOPED_TRACE(n);
            Conn c(s.port());
            ASSERT_EQ(signOnResp(c, kNode).at(8), 0);
            Exchange x = authenticate(c, des, des.key("secret1", false), n);
            ASSERT_TRUE(x.answered);
            EXPECT_EQ(x.echoed, n > k.spoilt);
            // The server is wrong only in its echo: the client's proof of the password is still accepted.
            EXPECT_EQ(x.result, 1);
        }
        for (unsigned n = 1; n <= k.spoilt + 1; ++n) {
            std::string out = s.awaitLog({"S" + std::to_string(n) + " out 22 SignOnAuth 24 data=16"});
            EXPECT_EQ(out.find("fault=badnonce") != std::string::npos, n <= k.spoilt) << out;
        }
        EXPECT_TRUE(s.stop());
    }
}

TEST_F(ServerAuth, AdministratorSignOn)
{
    enum class Before { Nothing, Identified, NodeSession };
    struct Case {
        const char *what;
        const char *init;
        Before before;
        const char *name, *password;
        bool underSessionKey; // else under the all-zero key of a client without one
        unsigned result, auth;
    };
    const std::string on = kAuthOn, expired = "EXPIRE ADMIN boss\n";
    // clang-format off
    const Case cases[] = {
        {"first verb, authentication off",     "",           Before::Nothing,     "BOSS",   "bosspw", false, 0, 0},
        {"after Identify, wrong password",     "",           Before::Identified,  "BOSS",   "wrongpw", false, 3, 0},
        {"unknown administrator",              "",           Before::Identified,  "NOBODY", "bosspw", false, 3, 0},
        {"expired password",                   expired.c_str(), Before::Identified, "BOSS", "bosspw", false, 2, 0},
        {"authentication on, no session key",  on.c_str(),   Before::Identified,  "BOSS",   "bosspw", false, 3, 1},
        {"in an authenticated node session",   on.c_str(),   Before::NodeSession, "BOSS",   "bosspw", true,  0, 1},
        {"node session, password not under its key", on.c_str(), Before::NodeSession, "BOSS", "bosspw", false, 3, 1},
    };
    // clang-format on
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        vrktest::TempDir dir;
        Server s(dir.file("state"));
        ASSERT_TRUE(s.start(std::string(kInit) + k.init));
        Conn c(s.port());
        ASSERT_TRUE(c.ok());
        Bytes key(8, 0);
        if (k.before == Before::Identified) {
            ASSERT_TRUE(c.send(identify()));
            ASSERT_EQ(verbType(c.verb()), 30u);
        } else if (k.before == Before::NodeSession) {
            ASSERT_EQ(signOnResp(c, kNode).at(8), 0);
            Exchange x = authenticate(c, des, des.key("secret1", false), 9);
            ASSERT_EQ(x.result, 1);
            if (k.underSessionKey) key = x.sessionKey;
        }
        std::string upper = k.password;
        for (char &ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        ASSERT_TRUE(c.send(signOnAsAdmin(k.name, des.cipher(key, true, bytesOf(upper)))));
        Bytes r = c.verb();
        ASSERT_EQ(verbType(r), 40u);
        ASSERT_EQ(r.size(), 8u);
        EXPECT_EQ(r[7], k.result);
        EXPECT_EQ(r[6], k.auth) << "authentication setting";
        if (k.result == 0 || k.before == Before::NodeSession) {
            // Administrator rights after an accepted sign-on; a refused one leaves a node session as it was.
            // A session with a proven key sends its commands under that key.
            Bytes command = admCmd("SET MAXOBJECTS 9");
            if (k.result == 0 && k.before == Before::NodeSession) {
                Bytes text = des.cipher(key, true, Bytes(command.begin() + 10, command.end()));
                std::copy(text.begin(), text.end(), command.begin() + 10);
            }
            ASSERT_TRUE(c.send(command));
            Bytes answer;
            while (answer.size() < 7 || answer[answer.size() - 7] != 0xFF) {
                Bytes v = c.verb();
                ASSERT_EQ(verbType(v), 241u);
                answer.insert(answer.end(), v.begin() + 4, v.end());
            }
            EXPECT_EQ(get16(answer, answer.size() - 6), k.result == 0 ? 0u : 4u);
        } else {
            ASSERT_TRUE(c.send(ping()));
            EXPECT_TRUE(c.closedByPeer());
            EXPECT_NE(s.awaitLog({"S1 close unexpected Ping (24), the sign-on was refused"}), "");
        }
        EXPECT_NE(s.awaitLog({"S1 in 39 SignOnAsAdmin", std::string("admin=") + k.name,
                              "password=" + std::to_string(upper.size())}),
                  "")
            << s.logText();
        EXPECT_EQ(s.logText().find(upper), std::string::npos);
        EXPECT_TRUE(s.stop());
    }
}

TEST_F(ServerAuth, MalformedOrUnexpectedAuthenticationVerbsCloseTheSession)
{
    enum class Prelude { SignedOnResp, Answered, Identified };
    Bytes adminReserved = signOnAsAdmin("BOSS", bytesOf("X"));
    adminReserved[15] = 1;
    struct Case {
        const char *what;
        Prelude prelude;
        Bytes verb;
        const char *logged;
    };
    const std::vector<Case> cases = {
        {"short key and nonce", Prelude::SignedOnResp, signOnAuth(Bytes(12, 1)),
         "bad SignOnAuth with 12 data bytes where the session key and nonce take 16"},
        {"data beyond 56 bytes", Prelude::SignedOnResp, signOnAuth(Bytes(60, 1)),
         "bad SignOnAuth: data length 60 outside 0 to 56"},
        {"Ping instead of the key", Prelude::SignedOnResp, ping(),
         "close unexpected Ping (24), expected SignOnAuth with the session key"},
        {"long answer to the nonce", Prelude::Answered, signOnAuth(Bytes(16, 1)),
         "bad SignOnAuth with 16 data bytes where the answer to the server's nonce takes 8"},
        {"BeginTxn instead of the answer", Prelude::Answered, beginTxn(),
         "close unexpected BeginTxn (18), expected SignOnAuth with the answer to the server's nonce"},
        {"administrator sign-on with a reserved word set", Prelude::Identified, adminReserved,
         "bad SignOnAsAdmin words at 12 and 16 are 0x00000001 and 0x00000000, not 0"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        vrktest::TempDir dir;
        Server s(dir.file("state"));
        ASSERT_TRUE(s.start(std::string(kInit) + kAuthOn));
        Conn c(s.port());
        if (k.prelude == Prelude::Identified) {
            ASSERT_TRUE(c.send(identify()));
            ASSERT_EQ(verbType(c.verb()), 30u);
        } else {
            ASSERT_EQ(signOnResp(c, kNode).at(8), 0);
            if (k.prelude == Prelude::Answered) {
                ASSERT_TRUE(c.send(signOnAuth(des.cipher(des.key("secret1", false), true, Bytes(16, 3)))));
                ASSERT_EQ(authData(c.verb()).size(), 16u);
            }
        }
        ASSERT_TRUE(c.send(k.verb));
        EXPECT_TRUE(c.closedByPeer());
        EXPECT_NE(s.awaitLog({"S1 ", k.logged}), "") << s.logText();
        EXPECT_TRUE(s.stop());
    }
}

} // namespace
