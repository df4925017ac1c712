// Retrieve request and open registration as they go on the wire, their refusals before anything is sent, and
// the two drain loops against scripted server streams: what they answer, what they drop and where they stop.
#include "common/com/sessobj.h"
#include "common/cu/curtrv.h"
#include "common/cu/cutxn.h"
#include "common/cu/cuverb.h"
#include "common/ut/trace.h"
#include "tests/support/sessfixture.h"
#include "tests/support/tracecapture.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using fakelink::sentVerbs;
using fakelink::verb;
using Bytes = std::vector<unsigned char>;

namespace {

// Counts the calls to SwitchProcess; it is global and outlives a test, so SetUp sets it back to
// zero.
int yields = 0;

class Retrieve : public fakelink::SessionFixture {
protected:
    void SetUp() override
    {
        // The base class sets up first, since the tests use the session and link that come from
        // it.
        SessionFixture::SetUp();
        yields = 0;
    }
    std::vector<Bytes> sent() { return sentVerbs(link); }
    static Bytes endTxn(uint8_t vote, uint8_t reason) { return verb(VB_EndTxn, {vote, reason}); }
};

} // namespace

// Defined outside the unnamed namespace on purpose: it needs external linkage so that the drain
// loops under test call this counter.
void SwitchProcess(int) { ++yields; }

TEST_F(Retrieve, ObjRtrvLayout)
{
    // Each id is a high and a low half of 32 bits. The values make a swap of halves or bytes
    // visible and include halves with the top bit set.
    const vrUint64_t ids[3] = {{0x01020304, 0x05060708}, {0, 1}, {0xFFFFFFFF, 0x80000000}};
    ASSERT_EQ(cuObjRtrv(sess, ids, 3, 11, 2), 0);
    ASSERT_EQ(cuObjRtrv(sess, nullptr, 0, 10, 1), 0);
    auto v = sent();
    ASSERT_EQ(v.size(), 2u);
    // Length 0x22 is 34: ten fixed bytes and three ids of 8. After the type and 0xA5 come
    // repository 11 and wait 2, then the list's pair, offset 0 and length 24, then the ids with
    // the high half first.
    const Bytes three = {0x00, 0x22, 72, 0xA5, 11, 2, 0, 0, 0, 24,   1,    2,    3,    4,    5, 6, 7,
                         8,    0,    0,  0,    0,  0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0};
    EXPECT_EQ(v[0], three);
    // A null list is accepted when the count is 0; the verb is then the ten fixed bytes with an
    // empty pair.
    const Bytes none = {0x00, 0x0A, 72, 0xA5, 10, 1, 0, 0, 0, 0};
    EXPECT_EQ(v[1], none);
}

TEST_F(Retrieve, ObjRtrvThatWouldNotFitIsRefused)
{
    // The smallest count that does not fit. With 90 bytes left after the fixed part, 90 / 8 gives
    // 11 ids, and a twelfth would need 96.
    const uint32_t tooMany = (bufferSize() - vbFixedLen(VB_ObjRtrv)) / 8 + 1;
    std::vector<vrUint64_t> ids(tooMany);
    EXPECT_EQ(cuObjRtrv(sess, ids.data(), tooMany, 11, 1), RC_INVALID_ARG);
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(Retrieve, ObjRtrvPartialLayout)
{
    const cuPartialEntry_t entries[2] = {{{1, 2}, {0, 111}, {0, 50}}, {{0xFFFFFFFF, 7}, {3, 4}, {0xA0B0C0D0, 9}}};
    ASSERT_EQ(cuObjRtrvPartial(sess, entries, 2, 10, 2), 0);
    auto v = sent();
    ASSERT_EQ(v.size(), 1u);
    // Each entry takes 24 bytes, so the list is 48 and the verb 58, or 0x3A.
    const Bytes two = {0x00, 0x3A, 73,   0xA5, 10,   2,    0,    0,    0, 48, // header, repository, wait, list pair
                       0,    0,    0,    1,    0,    0,    0,    2,           // id
                       0,    0,    0,    0,    0,    0,    0,    111,         // offset
                       0,    0,    0,    0,    0,    0,    0,    50,          // length
                       0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    7,    0, 0,  0, 3,
                       0,    0,    0,    4,    0xA0, 0xB0, 0xC0, 0xD0, 0, 0,  0, 9};
    EXPECT_EQ(v[0], two);
    const uint32_t tooMany = (bufferSize() - 10) / CU_PARTIAL_ENTRY_LEN + 1;
    std::vector<cuPartialEntry_t> many(tooMany);
    EXPECT_EQ(cuObjRtrvPartial(sess, many.data(), tooMany, 11, 1), RC_INVALID_ARG);
    // A null list with a count of 1 is refused, unlike the null list of no ids that cuObjRtrv
    // takes.
    EXPECT_EQ(cuObjRtrvPartial(sess, nullptr, 1, 11, 1), RC_INVALID_ARG);
    EXPECT_EQ(sent().size(), 1u) << "nothing more sent";
}

TEST_F(Retrieve, OpenRegLengthsRefusedBeforeAnythingIsSent)
{
    // Each case is just outside one limit: a password has 1 to 64 characters and a contact at most
    // 255.
    const struct {
        size_t password, contact;
    } cases[] = {{0, 10}, {65, 10}, {8, 256}};
    for (const auto &c : cases) {
        // The password is passed through data() because cuOpenReg upper-cases it in place and so
        // needs writable memory.
        std::string password(c.password, 'p'), contact(c.contact, 'c');
        EXPECT_EQ(cuOpenReg(sess, password.data(), contact.c_str()), 113) << c.password << " " << c.contact;
    }
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(Retrieve, OpenRegOfLongestTextsInItsOwnTransaction)
{
    std::string password(63, 'a');
    password += 'Z';
    const std::string contact(255, 'c');
    // The server's EndTxn is queued before the call, because cuOpenReg opens its transaction,
    // sends and waits for the vote all in one call.
    link.feed(endTxn(1, 0));
    ASSERT_EQ(cuOpenReg(sess, password.data(), contact.c_str()), 0);
    EXPECT_EQ(password, std::string(63, 'A') + "Z") << "upper-cased in the caller's string";

    auto v = sent();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0], verb(VB_BeginTxn));
    const Bytes &reg = v[1];
    // Twelve fixed bytes hold the header and two pairs. Field offsets count from the end of that
    // part, so the password is at 0 for 64 and the contact at 64 for 255.
    ASSERT_EQ(reg.size(), 12u + 64 + 255);
    EXPECT_EQ(reg[2], VB_OpenReg);
    EXPECT_EQ(GetTwo(&reg[4]), 0u);
    EXPECT_EQ(GetTwo(&reg[6]), 64u);
    EXPECT_EQ(GetTwo(&reg[8]), 64u);
    EXPECT_EQ(GetTwo(&reg[10]), 255u);
    EXPECT_EQ(std::string(reg.begin() + 12, reg.begin() + 76), password);
    EXPECT_EQ(std::string(reg.begin() + 76, reg.end()), contact);
    EXPECT_EQ(v[2], verb(VB_EndTxn, {1, 0}));
}

TEST_F(Retrieve, OpenRegReturnsTheServersAbortReason)
{
    char password[] = "secret";
    // Vote 2 is an abort, and its reason becomes the result of cuOpenReg.
    link.feed(endTxn(2, 7));
    EXPECT_EQ(cuOpenReg(sess, password, "me"), 7);
}

TEST_F(Retrieve, OpenRegToAnEbcdicServerConvertsOnlyTheVerb)
{
    sess->sessSetUint8(sess, SESS_U8_SERVERCODEPAGE, 22);
    char password[] = "ab";
    link.feed(endTxn(1, 0));
    ASSERT_EQ(cuOpenReg(sess, password, "c"), 0);
    // The upper-casing shows in the caller's string, the code page conversion does not: that is
    // done on the verb's copy.
    EXPECT_STREQ(password, "AB");
    auto v = sent();
    ASSERT_EQ(v.size(), 3u);
    const Bytes fields(v[1].begin() + 12, v[1].end());
    // The password was upper-cased before conversion, so "AB" gives C1 C2; the contact keeps its
    // case, and "c" gives 83.
    EXPECT_EQ(fields, (Bytes{0xC1, 0xC2, 0x83}));
}

TEST_F(Retrieve, OpenRegKeepsItsSecretsOutOfTheTrace)
{
    tracecapture::TraceCapture trace;
    ASSERT_TRUE(trace.begin("VERBINFO SESSION SESSVERB"));
    char password[] = "hush1234";
    link.feed(endTxn(1, 0));
    ASSERT_EQ(cuOpenReg(sess, password, "Contact Person"), 0);
    const std::string text = trace.end();
    // This line must be found first: it proves that the trace was recorded, without which the two
    // searches for absent text would pass on an empty trace.
    EXPECT_NE(text.find("cuOpenReg: password ****, contact '****'"), std::string::npos) << text;
    // Searched in upper case because that is what the password string holds once cuOpenReg has
    // changed it.
    EXPECT_EQ(text.find("HUSH1234"), std::string::npos);
    EXPECT_EQ(text.find("Contact Person"), std::string::npos);
}

TEST_F(Retrieve, StreamDrainRefusesConfirmsUpToEndTxn)
{
    link.feed(verb(VB_Data, {1, 2, 3}));
    link.feed(verb(VB_Confirm));
    link.feed(verb(VB_Data, {4}));
    link.feed(verb(VB_Confirm));
    link.feed(endTxn(1, 0));
    link.feed(verb(VB_Ping)); // after the end: left unread
    ASSERT_EQ(cuFlushServerStream(sess), 0);
    auto v = sent();
    ASSERT_EQ(v.size(), 2u);
    // Vote 2 is a no. Both Confirms get it, while the Data verbs are dropped without an answer.
    EXPECT_EQ(v[0], verb(VB_ConfirmResp, {2}));
    EXPECT_EQ(v[1], verb(VB_ConfirmResp, {2}));
    // One yield for each verb read, the closing EndTxn included: two Data, two Confirm, one
    // EndTxn.
    EXPECT_EQ(yields, 5);
    EXPECT_EQ(link.unread(), verb(VB_Ping).size());
}

TEST_F(Retrieve, NoQueryRestoreDrainAnswersByKind)
{
    // Answers are listed in the order the verbs arrive. A MediaMount is answered only when the
    // session flag is on and is dropped otherwise; Data is dropped in both cases.
    const struct {
        bool mountPrompt;
        std::vector<Bytes> answers;
    } cases[] = {
        {false, {verb(VB_ConfirmRespNum, {2, 0, 0}), verb(VB_EndTxnResp, {2, 0})}},
        {true, {verb(VB_ConfirmRespNum, {2, 0, 0}), verb(VB_MediaMountResp, {2}), verb(VB_EndTxnResp, {2, 0})}},
    };
    for (const auto &c : cases) {
        // Both rounds share one link, so the answers of the round before have to go first.
        link.sent.clear();
        sess->sessSetBool(sess, SESS_BOOL_SERVERSTREAM, c.mountPrompt);
        link.feed(verb(VB_Confirm));
        link.feed(verb(VB_MediaMount, {1}));
        link.feed(endTxn(1, 0)); // answered, and the drain goes on
        link.feed(verb(VB_Data, {9}));
        // Only this verb ends the drain, in contrast to cuFlushServerStream, which stops at
        // EndTxn.
        link.feed(verb(VB_EndNoQueryRestore));
        ASSERT_EQ(cuFlushServer(sess), 0);
        EXPECT_EQ(sent(), c.answers) << "mount prompting " << c.mountPrompt;
        EXPECT_EQ(link.unread(), 0u);
    }
}

TEST_F(Retrieve, DrainsStopAtTheFirstReceiveError)
{
    link.feed(verb(VB_Data, {1}));
    // One verb is read and dropped, then the link has no more to give; its read error comes back
    // unchanged instead of the loop running on.
    EXPECT_EQ(cuFlushServerStream(sess), link.readRcAtEnd);
}
