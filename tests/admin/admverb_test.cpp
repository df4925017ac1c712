// The administrative command verb on the wire and the reading of its answer stream: AdmCmd byte by byte (code
// page, flags, the text under the session key), the stream handed out across AdmCmdResp verbs of any size,
// the record types the reader passes over, console messages, the end record, and a wrong verb where an answer
// is expected.
#include "admin/admresp.h"
#include "admin/admverb.h"
#include "common/cu/cuverb.h"
#include "common/ut/des.h"
#include "tests/admin/admtest.h"
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace admtest;
using AdmVerb = AdmFixture;

Bytes bytesOf(const std::string &s) { return Bytes(s.begin(), s.end()); }

TEST_F(AdmVerb, CommandVerbIsLaidOutByteForByte)
{
    struct Case {
        const char *what;
        std::string text;
        uint8_t commit, confirm, codePage;
        Bytes textOnWire;
    };
    const Case cases[] = {
        {"ASCII server, committed", "q node", 1, 0, 21, bytesOf("q node")},
        {"unit of work, confirmation allowed", "QUERY STATUS", 0, 1, 21, bytesOf("QUERY STATUS")},
        {"EBCDIC server", "Q NODE 7", 1, 1, 22, {0xD8, 0x40, 0xD5, 0xD6, 0xC4, 0xC5, 0x40, 0xF7}},
        {"empty command", "", 1, 0, 21, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        link.sent.clear();
        sess->sessSetUint8(sess, SESS_U8_SERVERCODEPAGE, c.codePage);
        ASSERT_EQ(cuAdmCmd(sess, c.text.c_str(), c.commit, c.confirm), 0);
        auto sent = fakelink::sentVerbs(link);
        ASSERT_EQ(sent.size(), 1u);
        const unsigned n = static_cast<unsigned>(c.text.size());
        Bytes expected = {
            static_cast<unsigned char>((10 + n) >> 8), static_cast<unsigned char>(10 + n), 0xF0,     0xA5,     0, 0,
            static_cast<unsigned char>(n >> 8),        static_cast<unsigned char>(n),      c.commit, c.confirm};
        expected.insert(expected.end(), c.textOnWire.begin(), c.textOnWire.end());
        EXPECT_EQ(sent[0], expected);
        // The command text may hold a password: communication dumps show only the fixed part.
        ASSERT_FALSE(link.secretFrom.empty());
        EXPECT_EQ(link.secretFrom.back(), 10u);
    }
}

TEST_F(AdmVerb, AuthenticatedSessionSendsTheTextUnderItsKeyWithItsOwnLength)
{
    const unsigned char key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    sess->sessSetSessKey(sess, key);
    sess->sessSetUint8(sess, SESS_U8_KEYESTABLISHED, 1);
    const std::string text = "REGISTER NODE"; // 13 characters: one whole block and a tail of five
    ASSERT_EQ(cuAdmCmd(sess, text.c_str(), 1, 0), 0);
    auto sent = fakelink::sentVerbs(link);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 23u);
    EXPECT_EQ(sent[0][0] * 256 + sent[0][1], 23);
    EXPECT_EQ(sent[0][6] * 256 + sent[0][7], 13);
    Bytes wire(sent[0].begin() + 10, sent[0].end());
    EXPECT_NE(wire, bytesOf(text));
    CryptObj *crypt = new_CryptObj();
    ASSERT_NE(crypt, nullptr);
    crypt->desCipherData(crypt, 0, key, cuCipherIv, wire.data(), static_cast<uint32_t>(wire.size()));
    delete_CryptObj(crypt);
    EXPECT_EQ(wire, bytesOf(text));
}

TEST_F(AdmVerb, CommandLongerThanAVerbIsRefusedUnsent)
{
    std::string text(40000, 'x');
    EXPECT_EQ(cuAdmCmd(sess, text.c_str(), 1, 0), 109);
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(AdmVerb, RecordAndFieldsSplitAcrossVerbsAreReadWhole)
{
    // The record type ends the first verb, its length lies in the second, an empty verb comes between.
    Bytes first = {1}, second = {0x00, 0x05, 'h', 'e'}, third = {'l', 'l', 'o', 0xFF, 0, 7, 0, 0, 0, 0};
    link.feed(fakelink::verb(241, first));
    link.feed(fakelink::verb(241, second));
    link.feed(fakelink::verb(241));
    link.feed(fakelink::verb(241, third));
    unsigned char type = 0, len[2], text[5], end[7];
    ASSERT_EQ(GetResponseBytes(nullptr, &type, 1, sess), 0);
    EXPECT_EQ(type, 1);
    ASSERT_EQ(GetResponseBytes(nullptr, len, 2, sess), 0);
    EXPECT_EQ(len[0] * 256 + len[1], 5);
    ASSERT_EQ(GetResponseBytes(nullptr, text, 5, sess), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(text), 5), "hello");
    ASSERT_EQ(GetResponseBytes(nullptr, end, 7, sess), 0);
    EXPECT_EQ(end[0], 0xFF);
    EXPECT_EQ(end[2], 7);
    EXPECT_EQ(link.unread(), 0u);
    EXPECT_EQ(respBytesLeft, 0);
}

// One answer with every record kind, shown whole and then cut into verbs of every size from 1 byte, with and
// without empty verbs between them: the output never changes.
TEST_F(AdmVerb, AnswerCutAnywhereShowsTheSame)
{
    Stream s;
    s.text("first line~second")
        .table("Title", {{"Name", 8, 1}, {"Count", 6, 2}, {"Items", 12, 0}},
               {{str("alpha"), u32(1234), aggregate({str("a"), u32(5)})}, {str("beta gamma"), u32(7), empty()}})
        .prefixed("prefixed text")
        .console(42, "SRV1", "KVQ0001I console text")
        .text("terminal only", 4)
        .end(0, 2);
    serve(s);
    ASSERT_EQ(ProcessCommandResponse(sess), 0);
    const std::string whole = output();
    ASSERT_NE(whole.find("second"), std::string::npos) << whole;
    ASSERT_NE(whole.find("KVQ0001I"), std::string::npos) << whole;
    for (bool gaps : {false, true}) {
        for (size_t chunk = 1; chunk <= s.b.size(); chunk += chunk < 16 ? 1 : 23) {
            SCOPED_TRACE("chunk " + std::to_string(chunk) + (gaps ? " with gaps" : ""));
            clearOutput();
            serve(s, chunk, gaps);
            ASSERT_EQ(ProcessCommandResponse(sess), 0);
            EXPECT_EQ(output(), whole);
            EXPECT_EQ(link.unread(), 0u) << "read to the end record and no further";
        }
    }
}

TEST_F(AdmVerb, BytesThatAreNoRecordTypeArePassedOver)
{
    serve(Stream().raw({0, 6}).text("x").raw({7}).end());
    ASSERT_EQ(ProcessCommandResponse(sess), 0);
    EXPECT_EQ(output(), "x");
}

TEST_F(AdmVerb, ConsoleMessagesSplitTheirIdentifier)
{
    struct Case {
        std::string message, shown;
    };
    const Case cases[] = {
        {"KVQ1234I hello world", "KVQ1234I (Session: 12, Origin: SRV1)  hello world\n"},
        {"plain text", "         (Session: 12, Origin: SRV1) plain text\n"},
        {"KVQ", "KVQ (Session: 12, Origin: SRV1) \n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        clearOutput();
        serve(Stream().console(12, "SRV1", c.message, "ignored").end());
        ASSERT_EQ(ProcessCommandResponse(sess), 0);
        EXPECT_EQ(output(), c.shown);
    }
}

TEST_F(AdmVerb, EndRecordGivesTheResultAndReportsTheCountOfSuccess)
{
    struct Case {
        unsigned result;
        uint32_t count;
        bool reported;
    };
    const Case cases[] = {{0, 3, true}, {0, 0, false}, {4, 3, false}, {1, 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.result) + "/" + std::to_string(c.count));
        clearOutput();
        Stream s;
        s.end(c.result, c.count);
        serve(s);
        EXPECT_EQ(ProcessCommandResponse(sess), static_cast<int>(c.result));
        EXPECT_EQ(output().find("KVL8003I The command returned 3 items.") != std::string::npos, c.reported) << output();
    }
}

TEST_F(AdmVerb, WrongVerbOutsideInteractiveModeEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "fast"); // the child writes into this test's output file
    mode = ADM_MODE_BATCH;
    link.feed(fakelink::verb(24)); // a Ping where the answer is due
    EXPECT_EXIT(ProcessCommandResponse(sess), testing::ExitedWithCode(136), "");
    const std::string out = output();
    EXPECT_NE(out.find("KVL1026E The session with the server broke down"), std::string::npos) << out;
    EXPECT_LT(out.find("KVL1026E"), out.find("KVL8001E"));
    EXPECT_NE(out.find("KVL8001E The command ended with return code 136."), std::string::npos) << out;
    EXPECT_NE(out.find("KVL8064W"), std::string::npos) << out;
    EXPECT_NE(out.find("KVL8002I The highest return code was 136."), std::string::npos) << out;
    EXPECT_LT(out.find("KVL8001E"), out.find("KVL8064W"));
}

} // namespace
