// Event messages for the server's activity log: when an EventLog verb is built at all, its bytes, the
// 3,000-byte limit with the replacement message, and events held in the session until they are flushed.
#include "tests/support/fakelink.h"
#include "common/com/sesspriv.h"
#include "common/cu/codepage.h"
#include "common/cu/cuoptps.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlstest.h"
#include "common/opt/optobj.h"
#include "common/ut/linklist.h"
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

using namespace fakelink;

namespace {

using Bytes = std::vector<unsigned char>;

constexpr uint16_t kEvent = 14500;
constexpr uint16_t kEventOdd = 14502; // one character longer, so that both parities of length are reached
constexpr uint16_t kTooLong = 14999;

// The formatter's output for the event with one text insert: insert items and text, as the verb carries them.
int formattedLength(uint16_t msgno, ...)
{
    std::vector<unsigned char> buffer(CU_EVENT_FORMAT_SIZE);
    nlEventCtrl_t ctrl{msgno, 0, 0, 0, CU_EV_SERVER};
    va_list args;
    va_start(args, msgno);
    int n = nlLogPrintf(&ctrl, buffer.data(), static_cast<int>(buffer.size()), args);
    va_end(args);
    return n;
}

// An insert that makes the event exactly total bytes long.
std::string insertFor(uint16_t msgno, int total)
{
    for (size_t n = 1; n < 3000; ++n) {
        std::string s(n, 'z');
        if (formattedLength(msgno, s.c_str()) == total) return s;
    }
    return "";
}

class Events : public nlstest::MessageTest {
protected:
    optionObject *options = nullptr;
    Sess_o *sess = nullptr;
    FakeLink link;

    void SetUp() override
    {
        MessageTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openRepository("14500 W Event %s happened.\\n\n"
                                               "14502 W Events %s happened.\\n\n"
                                               "14999 W An event message beginning '%s' is too long.\\n\n"));
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        sess = new_SessionObject(options->optP);
        ASSERT_NE(sess, nullptr);
        sess->sessFillSCBstartUp(sess, "127.0.0.1", 1500, "node1", COMM_METHOD_TCPIP, 0, "AMENG");
        ASSERT_EQ(sess->sessInit(sess), 0);
        install(sess, &link);
        ASSERT_EQ(sess->sessOpen(sess), 0);
        serverTakes(true, {kEvent, kTooLong});
    }
    void TearDown() override
    {
        if (sess) sess->sessSetUint8(sess, SESS_U8_LINKBROKEN, 1);
        endSession(sess);
        delete_optionObject(options);
        MessageTest::TearDown();
    }
    // The server's function bit 6 and its event vector.
    void serverTakes(bool eventLog, std::vector<uint16_t> events)
    {
        unsigned char map[16] = {};
        if (eventLog) map[0] = 0x02;
        sess->sessCopyFuncMap(sess, map);
        unsigned char vector[SESS_EVENTVEC_SIZE] = {};
        for (uint16_t e : events) {
            unsigned bit = e - SESS_EVENT_FIRST;
            vector[bit / 8] |= static_cast<unsigned char>(0x80u >> (bit % 8));
        }
        sess->sessSetEventVector(sess, vector, SESS_EVENTVEC_SIZE);
    }
};

TEST_F(Events, OnlyAServerThatTakesTheEventGetsAVerb)
{
    struct Case {
        const char *what;
        bool withSession, funcBit;
        std::vector<uint16_t> events;
        uint8_t flags;
        size_t verbs;
    } cases[] = {
        {"no session", false, true, {kEvent}, CU_EV_SERVER, 0},
        {"no session, held", false, true, {kEvent}, CU_EV_SERVER | CU_EV_HOLD, 0},
        {"server without the function", true, false, {kEvent}, CU_EV_SERVER, 0},
        {"event not in the vector", true, true, {kTooLong}, CU_EV_SERVER, 0},
        {"not asked to send", true, true, {kEvent}, 0, 0},
        {"sent", true, true, {kEvent}, CU_EV_SERVER, 1},
    };
    for (const Case &c : cases) {
        link.sent.clear();
        serverTakes(c.funcBit, c.events);
        EXPECT_EQ(cuLogEvent(c.flags, c.withSession ? sess : nullptr, kEvent, "X"), 0) << c.what;
        EXPECT_EQ(sentVerbs(link).size(), c.verbs) << c.what;
    }
    EXPECT_EQ(cuLogEvent(CU_EV_SERVER, sess, 14501, "X"), RC_EVENT_EMPTY); // not in the repository
}

TEST_F(Events, VerbLayout)
{
    ASSERT_EQ(cuLogEvent(CU_EV_SERVER, sess, kEvent, "disk full"), 0);
    std::vector<Bytes> sent = sentVerbs(link);
    ASSERT_EQ(sent.size(), 1u);
    const Bytes &v = sent[0];
    const std::string text = "KVL4500W Event disk full happened.\n";
    ASSERT_GE(v.size(), 30u + text.size());
    uint32_t total = static_cast<uint32_t>(v.size()) - 30;
    EXPECT_EQ(GetTwo(v.data()), v.size());
    EXPECT_EQ(v[2], VB_EventLog);
    EXPECT_EQ(v[3], 0xA5);
    EXPECT_EQ(GetTwo(v.data() + 4), kEvent);
    EXPECT_EQ(GetTwo(v.data() + 7), 1u); // one insert
    EXPECT_EQ(v[9], CP_ASCII);
    uint32_t textLen = GetTwo(v.data() + 16);
    EXPECT_EQ(GetTwo(v.data() + 10), 0u);
    EXPECT_EQ(GetTwo(v.data() + 12), total - textLen);
    EXPECT_EQ(GetTwo(v.data() + 14), total - textLen);
    EXPECT_EQ(Bytes(v.begin() + 18, v.begin() + 30), Bytes(12, 0));
    std::string carried(v.begin() + 30 + (total - textLen), v.end());
    EXPECT_EQ(carried.substr(carried.size() - 26), "Event disk full happened.\n");
    EXPECT_EQ(carried.rfind("KVL", 0), 0u) << carried;
    // The insert items come first and carry the insert's text.
    std::string items(v.begin() + 30, v.begin() + 30 + (total - textLen));
    EXPECT_NE(items.find("disk full"), std::string::npos);
}

TEST_F(Events, LimitOfThreeThousandBytes)
{
    std::string exact = insertFor(kEvent, 3000);
    ASSERT_FALSE(exact.empty());
    ASSERT_EQ(cuLogEvent(CU_EV_SERVER, sess, kEvent, exact.c_str()), 0);
    std::vector<Bytes> sent = sentVerbs(link);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 3030u);

    link.sent.clear();
    serverTakes(true, {kEventOdd, kTooLong});
    std::string over = insertFor(kEventOdd, 3001);
    ASSERT_FALSE(over.empty());
    EXPECT_EQ(cuLogEvent(CU_EV_SERVER, sess, kEventOdd, over.c_str()), RC_EVENT_TOO_LONG);
    sent = sentVerbs(link);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(GetTwo(sent[0].data() + 4), kTooLong);
    std::string body(sent[0].begin() + 30, sent[0].end());
    EXPECT_NE(body.find("beginning 'KVL4502W' is too long"), std::string::npos) << body;
}

TEST_F(Events, HeldEventsGoOutWhenFlushed)
{
    ASSERT_EQ(cuLogEvent(CU_EV_SERVER | CU_EV_HOLD, sess, kEvent, "later"), 0);
    EXPECT_TRUE(link.sent.empty());
    LinkedList_t *held = SESS_PRIV(sess)->eventList;
    ASSERT_EQ(held->llGetNumItems(held), 1u);
    void *block = held->llGetData(held, held->head);
    ASSERT_EQ(sess->sessFlushEvent(sess), 0);
    std::vector<Bytes> sent = sentVerbs(link);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(GetTwo(sent[0].data() + 4), kEvent);
    // The session's list keeps no destructor for its items; the block is freed here.
    VRK_FREE(block);
}

} // namespace
