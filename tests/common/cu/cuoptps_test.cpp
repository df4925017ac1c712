// Option and policy-set queries on the wire against an in-memory peer: the bytes of OptQry and PSQry, what the
// readers make of every answer the server may send (spoilt ones included), and the two queries run through the
// options object and the policy object of the session.
#include "tests/support/sessfixture.h"
#include "common/com/sessobj.h"
#include "common/cu/codepage.h"
#include "common/cu/cuoptps.h"
#include "common/opt/optinex.h"
#include "common/opt/optserv.h"
#include "common/opt/optvalid.h"
#include "common/pol/polset.h"
#include "common/pol/psitems.h"
#include "common/opt/optitems.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

using namespace fakelink;

namespace {

using namespace optitems;

// A verb whose one variable field (pair at byte 4) holds data, offset bytes into the area after the fixed part.
Bytes withData(uint32_t type, uint32_t fixedLen, const Bytes &data, uint16_t offset = 0)
{
    Bytes body(fixedLen - VB_HDR_LEN, 0);
    body[0] = static_cast<unsigned char>(offset >> 8);
    body[1] = static_cast<unsigned char>(offset);
    size_t n = data.size();
    body[2] = static_cast<unsigned char>(n >> 8);
    body[3] = static_cast<unsigned char>(n);
    body.insert(body.end(), offset, 0xEE);
    body.insert(body.end(), data.begin(), data.end());
    return verb(type, body);
}

Bytes optResp(const Bytes &data) { return withData(VB_OptQryResp, vbFixedLen(VB_OptQryResp), data); }
Bytes psResp(const Bytes &data) { return withData(VB_PSQryResp, vbFixedLen(VB_PSQryResp), data); }
Bytes endTxn(uint8_t vote, uint8_t reason) { return verb(VB_EndTxn, {vote, reason}); }
Bytes bytesOf(const char *s) { return Bytes(s, s + strlen(s)); }


class Queries : public SessionFixture {
protected:
    // Replaces the peer's script.
    void script(const Bytes &bytes)
    {
        link.inbound = bytes;
        link.pos = 0;
        link.sent.clear();
    }
};

TEST_F(Queries, QueryVerbsOnTheWire)
{
    ASSERT_EQ(cuOptQry(sess), 0);
    std::vector<Bytes> sent = sentVerbs(link);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (Bytes{0x00, 0x04, 0x12, 0xA5}));
    ASSERT_EQ(sent[1].size(), 16u);
    EXPECT_EQ(Bytes(sent[1].begin(), sent[1].begin() + 4), (Bytes{0x00, 0x10, 0xA2, 0xA5}));

    struct Case {
        uint8_t codePage;
        const char *node;
        Bytes wire;
    } cases[] = {
        {CP_ASCII, "node1", Bytes{0x00, 0x0D, 0xA0, 0xA5, 0, 0, 0, 5} + bytesOf("NODE1")},
        {CP_EBCDIC, "Ab", Bytes{0x00, 0x0A, 0xA0, 0xA5, 0, 0, 0, 2, 0xC1, 0xC2}},
        {CP_ASCII, nullptr, Bytes{0x00, 0x08, 0xA0, 0xA5, 0, 0, 0, 0}},
        {CP_ASCII, "", Bytes{0x00, 0x08, 0xA0, 0xA5, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        link.sent.clear();
        sess->sessSetUint8(sess, SESS_U8_SERVERCODEPAGE, c.codePage);
        ASSERT_EQ(cuPSQry(sess, c.node), 0);
        sent = sentVerbs(link);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0][2], VB_BeginTxn);
        EXPECT_EQ(sent[1], c.wire) << (c.node ? c.node : "(null)");
    }
    link.sent.clear();
    EXPECT_EQ(cuPSQry(sess, std::string(65, 'n').c_str()), RC_INVALID_ARG);
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(Queries, OptionAnswers)
{
    Bytes longer = optResp(bytesOf("abc"));
    longer[7] = 4; // the data field runs one byte past the verb
    struct Case {
        const char *what;
        Bytes answers;
        std::vector<int> codes;          // of successive calls
        std::vector<std::string> chunks; // data of the 140 answers
    } cases[] = {
        {"commit alone", endTxn(1, 0), {0}, {}},
        {"two chunks", optResp(bytesOf("abc")) + optResp(bytesOf("de")) + endTxn(1, 0), {140, 140, 0}, {"abc", "de"}},
        {"empty chunk", optResp({}) + endTxn(1, 0), {140, 0}, {""}},
        {"abort, nothing matched", endTxn(2, 2), {2}, {}},
        {"abort with a reason", optResp(bytesOf("x")) + endTxn(2, 11), {140, 11}, {"x"}},
        {"abort without a reason", endTxn(2, 0), {136}, {}},
        {"another verb", verb(VB_Ping), {136}, {}},
        {"field past the verb", longer, {136}, {}},
        {"fixed part cut short", verb(VB_OptQryResp, {0, 0, 0, 0}), {136}, {}},
        {"EndTxn without its reason", verb(VB_EndTxn, {1}), {136}, {}},
    };
    for (const Case &c : cases) {
        script(c.answers);
        std::vector<std::string> chunks;
        for (size_t i = 0; i < c.codes.size(); ++i) {
            unsigned char *data = reinterpret_cast<unsigned char *>(1);
            uint16_t length = 77;
            int rc = cuGetOptQryResp(sess, &data, &length);
            EXPECT_EQ(rc, c.codes[i]) << c.what << " call " << i;
            if (rc == RC_CONTINUE) {
                chunks.emplace_back(reinterpret_cast<char *>(data), length);
            } else {
                EXPECT_EQ(data, nullptr) << c.what;
                EXPECT_EQ(length, 0) << c.what;
            }
        }
        EXPECT_EQ(chunks, c.chunks) << c.what;
        EXPECT_EQ(link.unread(), 0u) << c.what;
    }
}

TEST_F(Queries, PolicySetAnswers)
{
    Bytes past = psResp(bytesOf("abc"));
    past[7] = 9;
    Bytes offset = withData(VB_PSQryResp, vbFixedLen(VB_PSQryResp), bytesOf("xyz"), 3);
    struct Case {
        const char *what;
        Bytes answers;
        int rc;
        const char *data; // null: no data handed out
    } cases[] = {
        {"answer and commit", psResp(bytesOf("policy")) + endTxn(1, 0), 0, "policy"},
        {"data after an offset", offset + endTxn(1, 0), 0, "xyz"},
        {"commit alone", endTxn(1, 0), 0, nullptr},
        {"abort, nothing matched", endTxn(2, 2), 188, nullptr},
        {"answer, then abort", psResp(bytesOf("p")) + endTxn(2, 11), 11, nullptr},
        {"abort without a reason", endTxn(2, 0), 136, nullptr},
        {"second answer", psResp(bytesOf("a")) + psResp(bytesOf("b")), 136, nullptr},
        {"another verb", verb(VB_Ping), 136, nullptr},
        {"field past the verb", past, 136, nullptr},
        {"EndTxn without its reason", psResp(bytesOf("a")) + verb(VB_EndTxn, {1}), 136, nullptr},
    };
    for (const Case &c : cases) {
        script(c.answers);
        unsigned char *data = nullptr;
        uint16_t length = 0;
        int rc = cuGetPSQryResp(sess, &data, &length);
        EXPECT_EQ(rc, c.rc) << c.what;
        if (c.data) {
            ASSERT_NE(data, nullptr) << c.what;
            // The EndTxn read after the answer into the same buffer leaves the data as it was.
            EXPECT_EQ(std::string(reinterpret_cast<char *>(data), length), c.data) << c.what;
        } else if (rc == 0 || rc == 188 || rc == 11) {
            EXPECT_EQ(data, nullptr) << c.what;
            EXPECT_EQ(length, 0) << c.what;
        }
        EXPECT_EQ(link.unread(), 0u) << c.what;
    }
}

TEST_F(Queries, ReceiveErrorsArePassedOn)
{
    script(optResp(bytesOf("abc")));
    unsigned char *data;
    uint16_t length;
    EXPECT_EQ(cuGetOptQryResp(sess, &data, &length), 140);
    EXPECT_EQ(cuGetOptQryResp(sess, &data, &length), -50);
    EXPECT_EQ(data, nullptr);
}

TEST_F(Queries, ReceiveErrorOfThePolicySetQuery)
{
    script(psResp(bytesOf("abc")));
    unsigned char *data;
    uint16_t length;
    EXPECT_EQ(cuGetPSQryResp(sess, &data, &length), -50);
}

TEST_F(Queries, ServerOptionSetThroughTheSession)
{
    optionObjectP = options;
    optSetValidMode(options, VALID_SYSTEM);
    ASSERT_EQ(optValidateOptionStr(options, "TXNBYTELIMIT 400", 1, 1), 0);
    Bytes first = optItem(OPT_TXNBYTELIMIT, 1, "900") + optItem(OPT_INCLEXCL, 0, "EXCLUDE /tmp/*");
    Bytes second = optItem(OPT_COMPRESSION, 0, "YES");
    script(optResp(first) + optResp(second) + endTxn(1, 0));
    EXPECT_EQ(optSendQuery(sess), 0);
    EXPECT_EQ(options->optP->maxTxnByteLimit, 900 * 1024);
    uint8_t flags = 0;
    ASSERT_EQ(optGetSourceEntry(options, OPT_TXNBYTELIMIT, &flags), 1);
    EXPECT_EQ(flags, 1 | 4);
    EXPECT_EQ(options->optP->compression, 1u);
    ASSERT_NE(options->optP->fileInExList, nullptr);
    EXPECT_STREQ(options->optP->fileInExList->rawForm, "/tmp/*");
    std::vector<Bytes> sent = sentVerbs(link);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][2], VB_OptQry);

    // A malformed item: the answers are read to the EndTxn, nothing after the item is applied.
    Bytes spoilt = optItem(OPT_COMPRESSALWAYS, 1, "NO") + Bytes{0, 0, 0, 1};
    script(optResp(spoilt) + optResp(optItem(OPT_TXNBYTELIMIT, 1, "500")) + endTxn(1, 0));
    EXPECT_EQ(optSendQuery(sess), 136);
    EXPECT_EQ(options->optP->compressal, 0u);
    EXPECT_EQ(options->optP->maxTxnByteLimit, 900 * 1024);
    EXPECT_EQ(link.unread(), 0u);

    // The server's abort is the query's result.
    script(endTxn(2, 11));
    EXPECT_EQ(optSendQuery(sess), 11);
    optionObjectP = nullptr;
}

TEST_F(Queries, PolicySetThroughTheSession)
{
    using namespace psitems;
    strcpy(options->optP->machineName, "NODE1");
    optSetValidMode(options, VALID_SYSTEM);
    ASSERT_EQ(optValidateOptionStr(options, "INCLUDE /a/* MC1", 1, 1), 0);
    PolicyObject *pol = sess->sessGetPolicy(sess);
    ASSERT_NE(pol, nullptr);
    Bytes set = cat({header("DOM", "PS", "STANDARD", 11, 99), mc("STANDARD", 11, acg("S", 201, 5)),
                     mc("MC1", 21, cat({bcg("M", 121, 1, 1), acg("M", 221, 50)}))});
    script(psResp(set) + endTxn(1, 0));
    ASSERT_EQ(pol->psqSendQuery(pol, sess, nullptr), 0);
    std::vector<Bytes> sent = sentVerbs(link);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], (Bytes{0x00, 0x0D, 0xA0, 0xA5, 0, 0, 0, 5} + bytesOf("NODE1")));
    ASSERT_NE(options->optP->fileInExList->mcP, nullptr);
    EXPECT_STREQ(options->optP->fileInExList->mcP->name, "MC1");
    EXPECT_STREQ(options->optP->dirMC.mcP->name, "MC1");
    // Archive directories: the longest-kept archive group, or with the server's function bit 9 the default
    // class when it has an archive group.
    EXPECT_STREQ(options->optP->dirArchMC.mcP->name, "MC1");
    unsigned char map[16] = {0, 0x40};
    sess->sessCopyFuncMap(sess, map);
    script(psResp(set) + endTxn(1, 0));
    ASSERT_EQ(pol->psqSendQuery(pol, sess, nullptr), 0);
    EXPECT_STREQ(options->optP->dirArchMC.mcP->name, "DEFAULT");

    // Another node's set is asked for by name and kept apart.
    script(psResp(cat({header("D2", "P2", "X", 1, 2), mc("X", 1, {})})) + endTxn(1, 0));
    char other[] = "node2";
    ASSERT_EQ(pol->psqSendQuery(pol, sess, other), 0);
    EXPECT_EQ(sentVerbs(link)[1], (Bytes{0x00, 0x0D, 0xA0, 0xA5, 0, 0, 0, 5} + bytesOf("NODE2")));
    EXPECT_STREQ(psqGetPolHdr(pol, 1)->domainName, "D2");

    // The server knows no policy set for the node.
    script(endTxn(2, 2));
    EXPECT_EQ(pol->psqSendQuery(pol, sess, nullptr), 188);
    EXPECT_EQ(options->optP->fileInExList->mcP, nullptr);
    EXPECT_EQ(options->optP->dirMC.mcP, nullptr);
}

} // namespace
