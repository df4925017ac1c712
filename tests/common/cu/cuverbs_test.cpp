// Session and transaction verbs on the wire: the bytes each builder sends, what each parser stores from an
// answer and the result it gives, against an in-memory peer that plays the server's side.
#include "tests/support/sessfixture.h"
#include "common/cu/codepage.h"
#include "common/cu/cusess.h"
#include "common/cu/cutxn.h"
#include "common/cu/cuverb.h"
#include "common/unx/pssec.h"
#include "common/ut/des.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace fakelink;

namespace {

using Bytes = std::vector<unsigned char>;

// Stores a number high byte first, so 300 becomes 01 2C. Bits above the low 16 are dropped, and
// the caller must make sure that both bytes lie inside b.
void put2(Bytes &b, size_t at, unsigned v)
{
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}

// A verb with a fixed part of fixedLen bytes (header included) whose variable fields are described by pairs at
// the given offsets; the body of the fixed part after the header comes from fixedBody.
Bytes withFields(uint32_t type, uint32_t fixedLen, Bytes fixedBody, std::vector<std::pair<size_t, Bytes>> fields)
{
    // The body must not be longer than fixedLen - 4, since the copy does not check it. Pairs are
    // written after it and replace whatever the body holds at their offsets.
    Bytes v(fixedLen, 0);
    std::copy(fixedBody.begin(), fixedBody.end(), v.begin() + 4);
    // Offsets in the pairs count from the end of the fixed part. For the names "SERVER1" and
    // "Linux" the pairs become 0,7 and 7,5.
    size_t used = 0;
    for (auto &[pairAt, text] : fields) {
        put2(v, pairAt, static_cast<unsigned>(used));
        put2(v, pairAt + 2, static_cast<unsigned>(text.size()));
        v.insert(v.end(), text.begin(), text.end());
        used += text.size();
    }
    // The header comes last because the total length is known only after the fields have been
    // appended.
    vbSetHeader(v.data(), type, static_cast<uint32_t>(v.size()));
    return v;
}

// The terminating null is left out, as fields carry their length in the pair.
Bytes text(const char *s) { return Bytes(s, s + strlen(s)); }

Bytes ebcdic(const char *s)
{
    Bytes b = text(s);
    // Converts in place with the client's own converter, so expected values built here follow the
    // same table as the code under test.
    Cvt2ServerCS(CP_EBCDIC, b.data(), static_cast<uint32_t>(b.size()));
    return b;
}

// The text of a variable field of a sent verb.
std::string fieldOf(const Bytes &v, uint32_t fixedLen, uint32_t pairAt)
{
    vbView_t view{v.data(), static_cast<uint32_t>(v.size())};
    uint32_t n;
    // A null result means that the pair points outside the verb. The marker text keeps that apart
    // from a field that is merely empty.
    const unsigned char *f = vbField(view, fixedLen, pairAt, &n);
    return f ? std::string(reinterpret_cast<const char *>(f), n) : std::string("<past the end>");
}

Bytes identifyResp(uint8_t codePage, const Bytes &name, const Bytes &type)
{
    // The body starts after the 4-byte header, so index i is byte i + 4 of the verb. Indexes 9 to
    // 16 stay zero here because withFields puts the pairs of name and type there, at bytes 13 and
    // 17.
    Bytes fixed(41, 0);
    fixed[0] = 7;        // server value
    fixed[1] = codePage; // byte 5
    // 0x07E9 is 2025, so this is 31 December 2025, 23:59:58; the last day of a year lets a test
    // move the date over month and year at once.
    const unsigned char date[7] = {0x07, 0xE9, 12, 31, 23, 59, 58};
    memcpy(fixed.data() + 2, date, 7);
    // Four numbers of two bytes each: 3, 1, 2 and 9.
    const unsigned char level[8] = {0, 3, 0, 1, 0, 2, 0, 9};
    memcpy(fixed.data() + 17, level, 8);
    // Indexes 25 to 40 are the 16 bytes of the function map. Bits count from the high end, so 0x06
    // is bits 5 and 6; the first and last byte are set to show that the whole map is taken.
    fixed[25] = 0x06; // function bits 5 and 6
    fixed[40] = 0x81;
    return withFields(VB_IdentifyResp, 45, fixed, {{13, name}, {17, type}});
}

Bytes signOnResp(uint8_t result, const char *reply = "Welcome")
{
    // Indexes 0 to 3 are left for the reply's pair, which withFields writes at byte 4; the
    // settings therefore start at index 4, byte 8. Nearly all differ from each other or from zero
    // so that a shifted read is noticed.
    Bytes fixed(14, 0);
    fixed[4] = result;                  // byte 8
    fixed[5] = 1;                       // registration open
    fixed[6] = 2;                       // compression no
    fixed[7] = 3;                       // setting 11
    fixed[8] = 1;                       // 13
    fixed[9] = 0;                       // 14
    fixed[10] = 1;                      // 15
    fixed[11] = 0;                      // authentication off
    fixed[12] = 0x01, fixed[13] = 0x2C; // 300 objects
    return withFields(VB_SignOnResp, 18, fixed, {{4, text(reply)}});
}

class Verbs : public SessionFixture {
protected:
    // Gives an empty vector if nothing was sent, so a test should assert that the send worked
    // before it indexes into the result.
    Bytes lastSent()
    {
        auto all = sentVerbs(link);
        return all.empty() ? Bytes{} : all.back();
    }
    // Marks the node name as given by the user. cuSignOn then sends an empty owner; without the
    // mark it fills in the login name.
    void explicitNode() { optSetNodeNameGiven(options, true); }
};

// ---- Transaction verbs

TEST_F(Verbs, SmallVerbsCarryTheirExactBytes)
{
    // Every expected string starts with the two-byte length, the type and 0xA5. The length counts
    // the header too: ConfirmRespNum has 4 + 1 + 2 = 7 bytes, with 300 sent as 01 2C.
    struct Case {
        const char *what;
        std::function<int(Sess_o *)> send;
        Bytes bytes;
    } cases[] = {
        {"BeginTxn", cuBeginTxn, {0x00, 0x04, 0x12, 0xA5}},
        {"BeginTxnEnhanced 1 2",
         [](Sess_o *s) { return cuBeginTxnEnhanced(s, 1, 2); },
         {0x00, 0x14, 0xC4, 0xA5, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"ConfirmRespNum 1 300",
         [](Sess_o *s) { return cuConfirmRespNum(s, 1, 300); },
         {0x00, 0x07, 0x56, 0xA5, 0x01, 0x01, 0x2C}},
        {"ConfirmResp 2", [](Sess_o *s) { return cuConfirmResp(s, 2); }, {0x00, 0x05, 0x0A, 0xA5, 0x02}},
        {"MediaMountResp 2", [](Sess_o *s) { return cuMediaMountResp(s, 2); }, {0x00, 0x05, 0x58, 0xA5, 0x02}},
        {"EndTxnResp 2 7", [](Sess_o *s) { return cuEndTxnResp(s, 2, 7); }, {0x00, 0x06, 0x54, 0xA5, 0x02, 0x07}},
        {"Identify", cuIdentify, {0x00, 0x04, 0x1D, 0xA5}},
    };
    for (const Case &c : cases) {
        // The comparison is with all that the link has received, so each case needs an empty link.
        link.sent.clear();
        ASSERT_EQ(c.send(sess), 0) << c.what;
        EXPECT_EQ(link.sent, c.bytes) << c.what;
    }
    EXPECT_TRUE(link.flushedAt.empty()); // senders leave the flush to the next receive
}

TEST_F(Verbs, EndTxnReturnsTheServersVoteAndReason)
{
    link.feed(verb(VB_EndTxn, {2, 5}));
    // The two variables serve both ways: 1 and 0 go out in the client's EndTxn, then the server's
    // 2 and 5 replace them.
    uint8_t vote = 1, reason = 0;
    EXPECT_EQ(cuEndTxn(sess, &vote, &reason), 0);
    EXPECT_EQ(vote, 2);
    EXPECT_EQ(reason, 5);
    EXPECT_EQ(lastSent(), (Bytes{0x00, 0x06, 0x13, 0xA5, 1, 0}));
}

TEST_F(Verbs, EndTxnAnsweredByAnotherVerbKeepsTheCallersValues)
{
    struct Case {
        const char *what;
        Bytes answer;
    } cases[] = {
        {"ConfirmResp", verb(VB_ConfirmResp, {1})},
        {"EndTxn without its reason", verb(VB_EndTxn, {2})},
    };
    // The second answer has the right type but only 5 bytes. Its vote could be read, yet it must
    // not be stored without the reason: the caller's pair changes as a whole or not at all.
    for (const Case &c : cases) {
        link.feed(c.answer);
        uint8_t vote = 1, reason = 0;
        EXPECT_EQ(cuEndTxn(sess, &vote, &reason), RC_PROTOCOL) << c.what;
        EXPECT_EQ(vote, 1) << c.what;
        EXPECT_EQ(reason, 0) << c.what;
    }
    link.feed(verb(VB_EndTxn, {1, 0}));
    // Start values unlike the answer's 1 and 0 show that both were really stored, and that the
    // refusals before did not spoil the session.
    uint8_t vote = 0, reason = 9;
    EXPECT_EQ(cuGetEndTxn(sess, &vote, &reason), 0);
    EXPECT_EQ(vote, 1);
    EXPECT_EQ(reason, 0);
}

TEST_F(Verbs, ConfirmAnswers)
{
    struct Case {
        const char *what;
        Bytes answer;
        int rc;
    } cases[] = {
        {"yes", verb(VB_ConfirmResp, {1}), 0},
        {"no", verb(VB_ConfirmResp, {2}), RC_CONFIRM_NO},
        {"another verb", verb(VB_EndTxn, {1, 0}), RC_PROTOCOL},
        {"ConfirmResp without its vote", verb(VB_ConfirmResp), RC_PROTOCOL},
    };
    for (const Case &c : cases) {
        // The answer is queued before the call because cuConfirm sends its verb and reads the
        // reply in one go.
        link.feed(c.answer);
        link.sent.clear();
        EXPECT_EQ(cuConfirm(sess), c.rc) << c.what;
        EXPECT_EQ(link.sent, (Bytes{0x00, 0x04, 0x09, 0xA5})) << c.what;
    }
    // An answer longer than the 8-byte area is refused and the link is given up.
    link.feed(verb(VB_ConfirmResp, {1, 0, 0, 0, 0}));
    // The answer is 4 + 5 = 9 bytes, one more than the area. This case stands last because the
    // session is back in its init state afterwards.
    EXPECT_EQ(cuConfirm(sess), RC_PROTOCOL);
    EXPECT_TRUE(sess->sessIsInit(sess));
}

// ---- Identify and sign-on

TEST_F(Verbs, IdentifyRespFromAnEbcdicServer)
{
    // The answer names the code page in which its own texts are written, so the parser has to read
    // that byte before it converts the two names.
    link.feed(identifyResp(CP_EBCDIC, ebcdic("SERVER1"), ebcdic("Linux")));
    ASSERT_EQ(cuIdentifyResp(sess), 0);
    EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_SERVERCODEPAGE), CP_EBCDIC);
    EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_IDENTIFYVALUE), 7);
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_SERVERNAME), "SERVER1");
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_SERVERTYPE), "Linux");
    uint16_t v, r, l, s;
    sess->sessGetServerLevel(sess, &v, &r, &l, &s);
    EXPECT_EQ((std::vector<uint16_t>{v, r, l, s}), (std::vector<uint16_t>{3, 1, 2, 9}));
    const auto *map = reinterpret_cast<const unsigned char *>(sess->sessGetString(sess, SESS_STR_SERVERFUNCMAP));
    // Conversion would change these bits, so the map must be stored as it came.
    EXPECT_EQ(map[0], 0x06); // the map is not converted
    EXPECT_EQ(map[15], 0x81);
    EXPECT_TRUE(sess->sessTestFuncMap(sess, SESS_FUNC_ENHANCED));
    nfDate d = sess->sessGetDate(sess, SESS_DATE_SERVER);
    EXPECT_EQ(d.day, 31);
    EXPECT_EQ(d.sec, 58);
}

TEST_F(Verbs, IdentifyRespDateMovedByTheBumpDaysTestFlag)
{
    // One day added to 31 December 2025 must carry into the month and the year, giving 1 January
    // 2026; the time of day stays.
    trTestVec[TEST_BUMPDAYS].set = 1;
    trTestVec[TEST_BUMPDAYS].value = 1;
    link.feed(identifyResp(CP_ASCII, text("S"), text("T")));
    ASSERT_EQ(cuIdentifyResp(sess), 0);
    nfDate d = sess->sessGetDate(sess, SESS_DATE_SERVER);
    EXPECT_EQ((std::vector<int>{static_cast<int>(GetTwo(d.year)), d.mon, d.day, d.hour, d.min}),
              (std::vector<int>{2026, 1, 1, 23, 59}));
}

TEST_F(Verbs, IdentifyRespCutsLongNamesToTheirFields)
{
    // The type starts 200 bytes into the variable part. Cutting the name to 64 must not move where
    // the type is read, or the second check would find an n.
    link.feed(identifyResp(CP_ASCII, Bytes(200, 'n'), Bytes(100, 't')));
    ASSERT_EQ(cuIdentifyResp(sess), 0);
    EXPECT_EQ(std::string(sess->sessGetString(sess, SESS_STR_SERVERNAME)), std::string(64, 'n'));
    EXPECT_EQ(std::string(sess->sessGetString(sess, SESS_STR_SERVERTYPE)), std::string(32, 't'));
}

TEST_F(Verbs, SignOnForALowerCaseNodeWithoutOwner)
{
    // With the node marked as given the owner stays empty, which the length below relies on.
    explicitNode();
    sess->sessSetString(sess, SESS_STR_NODENAME, "abc");
    sess->sessSetString(sess, SESS_STR_LANGUAGE, "AMENG");
    ASSERT_EQ(cuSignOn(sess), 0);
    Bytes v = lastSent();
    size_t platform = strlen(sess->sessGetString(sess, SESS_STR_PLATFORM));
    // 42 fixed bytes, the platform, "ABC", an empty owner and "AMENG".
    ASSERT_EQ(v.size(), 42 + platform + 3 + 5);
    EXPECT_EQ(vbGetHeader(v.data()).length, v.size());
    EXPECT_EQ(v[2], VB_SignOn);
    // The letter tells the two forms apart: this one is sent as f, the administrator form as g.
    EXPECT_EQ(v[4], 'f');
    EXPECT_EQ(v[9], 4);
    EXPECT_EQ(v[10], 2);
    EXPECT_EQ(fieldOf(v, 42, 5), "Linux");
    EXPECT_EQ(fieldOf(v, 42, 11), "ABC");
    EXPECT_EQ(fieldOf(v, 42, 15), "");
    EXPECT_EQ(fieldOf(v, 42, 20), "AMENG");
    EXPECT_EQ(v[19], 0);
    EXPECT_EQ(v[24], 0);
    EXPECT_EQ(v[25], 0);
    // Large buffers are off: bit 7 of the map goes out clear although the client map holds it.
    EXPECT_EQ(v[26], 0xDC);
    EXPECT_EQ(v[27], 0xD0);
    // Bit 7 is the lowest bit of the first byte, so DD becomes DC in the verb alone. The session's
    // map keeps it and can still offer it on a later sign-on.
    EXPECT_EQ(static_cast<unsigned char>(sess->sessGetString(sess, SESS_STR_CLIENTFUNCMAP)[0]), 0xDD);
    // The upper-casing too is done on the verb's copy; the session keeps the name as it was set.
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_NODENAME), "abc");
}

TEST_F(Verbs, SignOnWithLargeBuffersKeepsMapBitSeven)
{
    explicitNode();
    sess->sessSetBool(sess, SESS_BOOL_LARGEBUFFERS, 1);
    ASSERT_EQ(cuSignOn(sess), 0);
    // The same byte as in the plain sign-on, now with its lowest bit left on: DD instead of DC.
    EXPECT_EQ(lastSent()[26], 0xDD);
}

TEST_F(Verbs, SignOnOwnerIsTheLoginNameUnlessTheNodeWasNamed)
{
    // The node is not marked as given here, so the owner comes from the login name, cut to 64
    // characters.
    ASSERT_EQ(cuSignOn(sess), 0);
    char login[256] = "";
    ASSERT_EQ(psGetOwner(login), 0);
    EXPECT_EQ(fieldOf(lastSent(), 42, 15), std::string(login).substr(0, 64));
    // The name is also stored in the session, so that the session and the verb agree on the owner.
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_OWNER), std::string(login).substr(0, 64).c_str());
}

TEST_F(Verbs, SignOnBoundsItsTexts)
{
    explicitNode();
    // A language option that carries a whole path is cut; the verb stays inside its buffer.
    std::string path = "/opt/very/long/installation/directory/of/the/client/" + std::string(200, 'd') + "/vrcameng.txt";
    sess->sessSetString(sess, SESS_STR_LANGUAGE, path.c_str());
    sess->sessSetString(sess, SESS_STR_PLATFORM, std::string(100, 'p').c_str());
    // 64 characters is the longest node name accepted; the 65 further down is the first refused.
    sess->sessSetString(sess, SESS_STR_NODENAME, std::string(64, 'n').c_str());
    ASSERT_EQ(cuSignOn(sess), 0);
    Bytes v = lastSent();
    EXPECT_EQ(fieldOf(v, 42, 20), path.substr(0, 64));
    EXPECT_EQ(fieldOf(v, 42, 5), std::string(64, 'p'));
    EXPECT_EQ(fieldOf(v, 42, 11), std::string(64, 'N'));
    // Platform, node and language each fill their 64 bytes and the owner is empty, which makes 234
    // bytes.
    EXPECT_EQ(v.size(), 42u + 64 + 64 + 0 + 64);

    // A node name that does not fit is refused: a cut name would sign on as another node.
    link.sent.clear();
    sess->sessSetString(sess, SESS_STR_NODENAME, std::string(65, 'n').c_str());
    EXPECT_EQ(cuSignOn(sess), RC_INVALID_ARG);
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(Verbs, SignOnAdministratorFormToAnEbcdicServer)
{
    explicitNode();
    sess->sessSetUint8(sess, SESS_U8_SERVERCODEPAGE, CP_EBCDIC);
    sess->sessSetUint8(sess, SESS_U8_SIGNONFORM, 1);
    sess->sessSetUint8(sess, SESS_U8_CLIENTTYPE, 7);
    // The two characters travel as single bytes of the fixed part, outside any field, and still
    // have to be converted: * is 5C and ? is 6F in EBCDIC.
    sess->sessFillSCBadmin(sess, '*', '?', 1);
    sess->sessSetString(sess, SESS_STR_NODENAME, "admin");
    ASSERT_EQ(cuSignOn(sess), 0);
    Bytes v = lastSent();
    // The form letter is a code and not text: it stays the ASCII g even for an EBCDIC server.
    EXPECT_EQ(v[4], 'g');
    EXPECT_EQ(v[10], 1);
    EXPECT_EQ(v[19], 1);
    EXPECT_EQ(v[24], 0x5C);
    EXPECT_EQ(v[25], 0x6F);
    std::string node = fieldOf(v, 42, 11);
    EXPECT_EQ(Bytes(node.begin(), node.end()), ebcdic("ADMIN"));
}

TEST_F(Verbs, SignOnEnhancedLayout)
{
    ASSERT_EQ(cuSignOnEnhanced(sess), 0);
    Bytes v = lastSent();
    // Asserted before the slices below, which would run past the end of a shorter verb.
    ASSERT_GE(v.size(), 33u);
    EXPECT_EQ(v[2], VB_SignOnEnhanced);
    // Four numbers of two bytes: 3, 1, 0 and 8.
    EXPECT_EQ(Bytes(v.begin() + 4, v.begin() + 12), (Bytes{0, 3, 0, 1, 0, 0, 0, 8}));
    EXPECT_EQ(v[16], 1);
    EXPECT_EQ(Bytes(v.begin() + 17, v.begin() + 33), Bytes(16, 0));
    std::string platform = fieldOf(v, 33, 12);
    // The platform is limited to 9 bytes in this verb, against 64 in cuSignOn.
    EXPECT_LE(platform.size(), 9u);
    EXPECT_EQ(v.size(), 33 + platform.size());
}

TEST_F(Verbs, SignOnRespResults)
{
    struct Case {
        uint8_t result;
        int rc;
        uint32_t marked;
    } cases[] = {{0, 0, 0}, {19, 0, 1}, {3, 53, 0}, {2, 52, 0}, {69, 119, 0}};
    for (const Case &c : cases) {
        // The flag and settings are overwritten before each round, so that the checks below cannot
        // pass on what an earlier answer left behind.
        sess->sessSetBool(sess, SESS_BOOL_RESULT19, 0);
        sess->sessFillSCBsignon(sess, 0, 0, 0, 0, 0, 0, 9, 0);
        link.feed(signOnResp(c.result));
        EXPECT_EQ(cuSignOnResp(sess), c.rc) << int(c.result);
        EXPECT_EQ(sess->sessGetBool(sess, SESS_BOOL_RESULT19), c.marked) << int(c.result);
        // The settings are stored whatever the result.
        EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_OPENREG), 1);
        EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_COMPRESSION), 2);
        EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_SETTING11), 3);
        EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_DELPERM13), 1);
        EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_SETTING15), 1);
        EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_AUTHENTICATION), 0);
        EXPECT_EQ(sess->sessGetUint16(sess, SESS_U16_MAXOBJECTS), 300);
        EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_SIGNONREPLY), "Welcome");
    }
    // The body is all zeros and longer than a SignOnResp needs, so it is the verb's type that has
    // to be refused.
    link.feed(verb(VB_SignOnEResp, Bytes(25, 0)));
    EXPECT_EQ(cuSignOnResp(sess), RC_PROTOCOL);
}

TEST_F(Verbs, SignOnERespStoresEventsAndTimeOut)
{
    Bytes events(125, 0);
    // The highest bit of the first byte stands for event 14000, so only that bit is set here.
    events[0] = 0x80;
    Bytes fixed(25, 0);
    fixed[5] = 0, fixed[6] = 0, fixed[7] = 0x0E, fixed[8] = 0x10; // 3600 at offset 9
    link.feed(withFields(VB_SignOnEResp, 29, fixed, {{5, events}}));
    ASSERT_EQ(cuSignOnEResp(sess), 0);
    EXPECT_TRUE(sess->sessTestEventVector(sess, 14000));
    EXPECT_EQ(sess->sessGetUint32(sess, SESS_U32_COMMTIMEOUT), 3600u);

    // The same rule as for cuSignOnResp: result 3 plus 50 gives 53.
    fixed[0] = 3; // refused: not registered
    link.feed(withFields(VB_SignOnEResp, 29, fixed, {{5, events}}));
    EXPECT_EQ(cuSignOnEResp(sess), 53);

    fixed[0] = 0; // a short vector leaves the session's vector clear
    // All ten bytes have every bit on, and the first answer had set event 14000. The bit can only
    // be off if the old vector was cleared and nothing of the short one was stored.
    link.feed(withFields(VB_SignOnEResp, 29, fixed, {{5, Bytes(10, 0xFF)}}));
    ASSERT_EQ(cuSignOnEResp(sess), 0);
    EXPECT_FALSE(sess->sessTestEventVector(sess, 14000));
}

TEST_F(Verbs, AuthResultAndPing)
{
    Bytes body(8, 0);
    // The body starts with the date, 0x07EA being 2026 and then month 2. Its last byte is the
    // verdict: 0 is a failure, 1 a success.
    body[0] = 0x07, body[1] = 0xEA, body[2] = 2;
    link.feed(verb(VB_AuthResult, body));
    EXPECT_EQ(cuGetAuthResult(sess), RC_AUTH_FAILURE);
    body[7] = 1;
    link.feed(verb(VB_AuthResult, body));
    EXPECT_EQ(cuGetAuthResult(sess), 0);
    EXPECT_EQ(sess->sessGetDate(sess, SESS_DATE_AUTHRESULT).mon, 2);

    // A Ping is answered by a Ping; the EndTxn fed afterwards is refused although it is well
    // formed.
    link.feed(verb(VB_Ping));
    link.sent.clear();
    EXPECT_EQ(cuPing(sess), 0);
    EXPECT_EQ(link.sent, (Bytes{0x00, 0x04, 0x18, 0xA5}));
    link.feed(verb(VB_EndTxn, {1, 0}));
    EXPECT_EQ(cuPing(sess), RC_PROTOCOL);
}

TEST_F(Verbs, SignOnAsAdminEncryptsThePasswordUnderTheSessionKey)
{
    const unsigned char key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    sess->sessSetSessKey(sess, key);
    // Nine characters are one more than a DES block of 8, so the end of the password falls in a
    // partial block. The sent field must still be 9 bytes, without padding.
    char password[] = "ADMINPW1X";
    ASSERT_EQ(cuSignOnAsAdmin(sess, "root", password, 9), 0);
    Bytes v = lastSent();
    EXPECT_EQ(v[2], VB_SignOnAsAdmin);
    EXPECT_EQ(fieldOf(v, 20, 4), "ROOT");
    std::string sent = fieldOf(v, 20, 8);
    ASSERT_EQ(sent.size(), 9u);
    EXPECT_NE(sent, "ADMINPW1X");
    CryptObj *c = new_CryptObj();
    Bytes back(sent.begin(), sent.end());
    // Deciphers in place with the same key and start vector as the sender; the 0 selects
    // deciphering. Getting the text back shows more than that the bytes merely changed.
    c->desCipherData(c, 0, key, cuCipherIv, back.data(), 9);
    delete_CryptObj(c);
    EXPECT_EQ(std::string(back.begin(), back.end()), "ADMINPW1X");

    // The bytes are a two-byte value, 0x0102, then the authentication setting and the result.
    link.feed(verb(VB_SignOnAsAdminResp, {0x01, 0x02, 1, 0}));
    EXPECT_EQ(cuSignOnAsAdminResp(sess), 0);
    EXPECT_EQ(sess->sessGetUint16(sess, SESS_U16_ADMINVALUE), 0x0102);
    EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_AUTHENTICATION), 1);
    // Result 4 comes back as 54, again with 50 added.
    link.feed(verb(VB_SignOnAsAdminResp, {0, 0, 0, 4}));
    EXPECT_EQ(cuSignOnAsAdminResp(sess), 54);
}

TEST_F(Verbs, SignOnAuthDataBothWays)
{
    const unsigned char data[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    ASSERT_EQ(cuSignOnAuth(sess, data, 16), 0);
    Bytes v = lastSent();
    // 0x18 is 24, the 8 fixed bytes plus 16 of data; the pair says offset 0, length 16.
    EXPECT_EQ(Bytes(v.begin(), v.begin() + 8), (Bytes{0x00, 0x18, 0x16, 0xA5, 0, 0, 0, 16}));
    EXPECT_EQ(Bytes(v.begin() + 8, v.end()), Bytes(data, data + 16));
    unsigned char big[57] = {};
    EXPECT_EQ(cuSignOnAuth(sess, big, 57), RC_INVALID_ARG);

    link.feed(withFields(VB_SignOnAuth, 8, {}, {{4, Bytes(data, data + 16)}}));
    unsigned char out[16];
    // len works both ways: the size of the area goes in, the length of the data comes out. It
    // therefore has to be set again before each call.
    uint32_t len = sizeof out;
    ASSERT_EQ(cuGetSignOnAuth(sess, out, &len), 0);
    EXPECT_EQ(len, 16u);
    EXPECT_EQ(memcmp(out, data, 16), 0);
    // More data than the caller's area takes is refused.
    link.feed(withFields(VB_SignOnAuth, 8, {}, {{4, Bytes(17, 1)}}));
    len = sizeof out;
    EXPECT_EQ(cuGetSignOnAuth(sess, out, &len), RC_PROTOCOL);
    // An empty field fits a caller that gives no area at all (the sanitizer build checks the copy).
    link.feed(withFields(VB_SignOnAuth, 8, {}, {{4, Bytes()}}));
    len = 0;
    EXPECT_EQ(cuGetSignOnAuth(sess, nullptr, &len), 0);
    EXPECT_EQ(len, 0u);
}

// Every parser against answers spoilt four ways: cut short with a header that says so, a variable field that
// runs past the verb, a zero length, and a peer that closes in the middle. Each gives an error code.
TEST_F(Verbs, EveryParserRefusesSpoiltAnswers)
{
    struct Parser {
        const char *name;
        std::function<int(Sess_o *)> run;
        Bytes good;
        // Offset 0 can mean none because it lies in the header, where no pair can be.
        int firstPair; // pair offset of the first variable field, or 0
    };
    // Both variables are captured by reference in the SignOnAuth entry, so they must be declared
    // before the table and outlive it.
    unsigned char out[64];
    uint32_t outLen = 0;
    std::vector<Parser> parsers = {
        {"IdentifyResp", cuIdentifyResp, identifyResp(CP_ASCII, text("SRV"), text("Linux")), 13},
        {"SignOnResp", cuSignOnResp, signOnResp(0), 4},
        {"SignOnEResp", cuSignOnEResp, withFields(VB_SignOnEResp, 29, Bytes(25, 0), {{5, Bytes(125, 0)}}), 5},
        {"AuthResult", cuGetAuthResult, verb(VB_AuthResult, {7, 233, 1, 1, 0, 0, 0, 1}), 0},
        {"SignOnAsAdminResp", cuSignOnAsAdminResp, verb(VB_SignOnAsAdminResp, {0, 1, 0, 0}), 0},
        {"SignOnAuth",
         [&](Sess_o *s) {
             // Set on every run, since a run before may have replaced the area's size with a data
             // length.
             outLen = sizeof out;
             return cuGetSignOnAuth(s, out, &outLen);
         },
         withFields(VB_SignOnAuth, 8, {}, {{4, Bytes(16, 3)}}), 4},
        {"EndTxn",
         [](Sess_o *s) {
             uint8_t vote = 1, reason = 0;
             return cuGetEndTxn(s, &vote, &reason);
         },
         verb(VB_EndTxn, {1, 0}), 0},
        {"ConfirmResp", cuConfirm, verb(VB_ConfirmResp, {1}), 0},
    };
    for (const Parser &p : parsers) {
        // The good answer is taken.
        link.feed(p.good);
        // Must pass first: otherwise an error from the spoilt copies would not show that the
        // spoiling caused it.
        ASSERT_EQ(p.run(sess), 0) << p.name;

        std::vector<std::pair<const char *, Bytes>> spoilt;
        // Keeps the header and half of the body. EndTxn shrinks from 6 bytes to 5, SignOnResp from
        // 25 to 14, which is inside its fixed part; SignOnAuth keeps its 8 fixed bytes but loses
        // part of its field.
        Bytes cut(p.good.begin(), p.good.begin() + static_cast<std::ptrdiff_t>(4 + (p.good.size() - 4) / 2));
        // The header is made to agree with the shorter verb, so the receive succeeds in full and
        // the parser's own length checks have to catch it.
        put2(cut, 0, static_cast<unsigned>(cut.size()));
        spoilt.emplace_back("cut short", cut);
        if (p.firstPair) {
            Bytes past = p.good;
            // Only the length in the pair grows, for instance from 7 to 1007 for the sign-on
            // reply. The verb itself stays as it was, so the field would be read beyond it.
            put2(past, p.firstPair + 2, GetTwo(past.data() + p.firstPair + 2) + 1000);
            spoilt.emplace_back("field past the end", past);
        }
        Bytes zero = p.good;
        put2(zero, 0, 0);
        spoilt.emplace_back("zero length", zero);
        for (auto &[what, bytes] : spoilt) {
            // A refused answer can give up the link and reset the session, so both are put back
            // before each attempt; otherwise the next error could come from the state and not from
            // the answer.
            sess->sessSetUint8(sess, SESS_U8_STATE, sSignedOn);
            sess->sessSetUint8(sess, SESS_U8_LINKBROKEN, 0);
            // The input is replaced and the position rewound, not fed on top, as a refused answer
            // may leave unread bytes that would be taken for the next verb.
            link.inbound = bytes;
            link.pos = 0;
            EXPECT_NE(p.run(sess), 0) << p.name << ": " << what;
        }
        sess->sessSetUint8(sess, SESS_U8_STATE, sSignedOn);
        sess->sessSetUint8(sess, SESS_U8_LINKBROKEN, 0);
        // The header still announces the full length but the bytes stop early. For most parsers
        // the break is in the body; ConfirmResp keeps 5 / 2 + 1 = 3 bytes, so there it falls
        // inside the header.
        link.inbound.assign(p.good.begin(), p.good.begin() + static_cast<std::ptrdiff_t>(p.good.size() / 2 + 1));
        link.pos = 0;
        EXPECT_EQ(p.run(sess), -50) << p.name << ": peer closed in the middle";
        EXPECT_TRUE(sess->sessIsInit(sess)) << p.name;
        // The next parser begins with a good answer and needs a signed-on session and an empty
        // link.
        sess->sessSetUint8(sess, SESS_U8_STATE, sSignedOn);
        sess->sessSetUint8(sess, SESS_U8_LINKBROKEN, 0);
        link.inbound.clear();
        link.pos = 0;
    }
}

// ---- Password update

TEST_F(Verbs, PasswordUpdateRefusesBadLengthsBeforeSendingAnything)
{
    struct Case {
        const char *what;
        std::string current, fresh;
    } cases[] = {
        {"new of 65", "old", std::string(65, 'a')},
        {"new empty", "old", ""},
        {"no current password", "", "new"},
    };
    for (const Case &c : cases) {
        // A password from the round before would hide the case in which the session has none.
        sess->sessClearPassword(sess);
        if (!c.current.empty()) sess->sessSetPassword(sess, c.current.c_str());
        // A writable copy with its own terminating null, because cuUpdVerifier upper-cases the new
        // password in place.
        std::vector<char> fresh(c.fresh.begin(), c.fresh.end());
        fresh.push_back(0);
        EXPECT_EQ(cuUpdVerifier(sess, fresh.data()), RC_PASSWORD_LENGTH) << c.what;
        // Not even a BeginTxn may have gone out, so the lengths must be checked before the
        // transaction is opened.
        EXPECT_TRUE(link.sent.empty()) << c.what;
    }
}

TEST_F(Verbs, PasswordUpdateWithoutSessionKeyTravelsInTheServersCodePage)
{
    sess->sessSetUint8(sess, SESS_U8_SERVERCODEPAGE, CP_EBCDIC);
    sess->sessSetPassword(sess, "oldpw");
    char fresh[] = "newpw1";
    // The server votes 2 with reason 12, and that reason is the result; the verbs were sent all
    // the same and can be examined below.
    link.feed(verb(VB_EndTxn, {2, 12}));
    EXPECT_EQ(cuUpdVerifier(sess, fresh), 12);
    // The caller gets the new password back in upper case but still in ASCII; the conversion
    // touches only the verb.
    EXPECT_STREQ(fresh, "NEWPW1");
    auto verbs = sentVerbs(link);
    ASSERT_EQ(verbs.size(), 3u);
    EXPECT_EQ(verbs[0], (Bytes{0x00, 0x04, 0x12, 0xA5}));
    // Twelve fixed bytes with the current password's pair at 4 and the new one's at 8.
    std::string cur = fieldOf(verbs[1], 12, 4), nxt = fieldOf(verbs[1], 12, 8);
    EXPECT_EQ(Bytes(cur.begin(), cur.end()), ebcdic("OLDPW"));
    EXPECT_EQ(Bytes(nxt.begin(), nxt.end()), ebcdic("NEWPW1"));
    EXPECT_EQ(verbs[2], (Bytes{0x00, 0x06, 0x13, 0xA5, 1, 0}));
}

TEST_F(Verbs, PasswordUpdateWithSessionKeyIsEncrypted)
{
    const unsigned char key[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    // The key alone is not all that is set: the session is also marked as having established it,
    // and the update is then encrypted.
    sess->sessSetSessKey(sess, key);
    sess->sessSetUint8(sess, SESS_U8_KEYESTABLISHED, 1);
    sess->sessSetPassword(sess, "oldpw");
    char fresh[] = "newpw1";
    link.feed(verb(VB_EndTxn, {1, 0}));
    ASSERT_EQ(cuUpdVerifier(sess, fresh), 0);
    auto verbs = sentVerbs(link);
    ASSERT_EQ(verbs.size(), 3u);
    std::string nxt = fieldOf(verbs[1], 12, 8);
    Bytes back(nxt.begin(), nxt.end());
    CryptObj *c = new_CryptObj();
    // Six bytes are less than one DES block; deciphering them to exactly "NEWPW1" shows that the
    // field was sent without padding.
    c->desCipherData(c, 0, key, cuCipherIv, back.data(), static_cast<uint32_t>(back.size()));
    delete_CryptObj(c);
    EXPECT_EQ(std::string(back.begin(), back.end()), "NEWPW1");
}

TEST_F(Verbs, VerifierVerbWithFieldsAsGiven)
{
    link.feed(verb(VB_EndTxn, {1, 0}));
    // The fields go out as handed over: the lower case survives, so upper-casing and encryption
    // are up to the caller. The call still wraps the verb in its own transaction, hence three
    // verbs.
    ASSERT_EQ(cuSendVerUpdVerb(sess, "ab", 2, "xyz", 3), 0);
    auto verbs = sentVerbs(link);
    ASSERT_EQ(verbs.size(), 3u);
    EXPECT_EQ(fieldOf(verbs[1], 12, 4), "ab");
    EXPECT_EQ(fieldOf(verbs[1], 12, 8), "xyz");
    // 12 fixed bytes plus 2 and 3 bytes of data.
    EXPECT_EQ(verbs[1].size(), 17u);
}

} // namespace
