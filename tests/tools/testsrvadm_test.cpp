// The test server's administrative answers, driven through a raw socket with verbs built byte by byte: table
// records laid out as the stream carries them, answers cut into verbs of any size with empty verbs between,
// the administrator's unit of work, commands that ask for confirmation, HALT, and the console and mount boards
// pushed to sessions signed on in those modes.
#include "tests/support/extcmd.h"
#include "tests/support/srvclient.h"
#include <string>
#include <vector>

namespace {

using namespace srvtest;

Bytes admCmdWith(const std::string &text, unsigned commit, unsigned confirm)
{
    Bytes v = admCmd(text);
    v[8] = static_cast<unsigned char>(commit);
    v[9] = static_cast<unsigned char>(confirm);
    return v;
}

struct Answer {
    Bytes stream;
    std::vector<size_t> payloads; // the payload length of each AdmCmdResp verb
};

// The AdmCmdResp verbs of one answer: length bytes of it when the length is known, else up to the verb that
// ends with a whole end record (the stream does not mark its end; the answers read that way hold no byte 0xFF
// but in their end records).
Answer readAnswer(Conn &c, size_t length = 0)
{
    Answer a;
    while (length ? a.stream.size() < length : a.stream.size() < 7 || a.stream[a.stream.size() - 7] != 0xFF) {
        Bytes v = c.verb();
        if (verbType(v) != 241) return {};
        a.payloads.push_back(v.size() - 4);
        a.stream.insert(a.stream.end(), v.begin() + 4, v.end());
    }
    return a;
}

Answer command(Conn &c, const std::string &text, unsigned commit = 1, unsigned confirm = 0, size_t length = 0)
{
    c.send(admCmdWith(text, commit, confirm));
    return readAnswer(c, length);
}

unsigned result(const Answer &a) { return a.stream.size() >= 7 ? get16(a.stream, a.stream.size() - 6) : 9999; }

std::string texts(const Answer &a)
{
    std::string out(a.stream.begin(), a.stream.end());
    return out;
}

void signOnAs(Conn &c, unsigned clientType)
{
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(c.send(identify()));
    ASSERT_EQ(verbType(c.verb()), 30u);
    SignOnArgs a;
    a.node = "BOSS";
    a.admin = true;
    a.clientType = clientType;
    ASSERT_TRUE(c.send(signOn(a)));
    Bytes resp = c.verb();
    ASSERT_EQ(verbType(resp), 28u);
    ASSERT_EQ(resp[8], 0);
    ASSERT_EQ(verbType(c.verb()), 17u);
}

class AdminAnswers : public ::testing::Test {
protected:
    vrktest::TempDir tmp;
    Server srv{tmp.file("state")};
    void SetUp() override { ASSERT_TRUE(tmp.ok()); }
};

TEST_F(AdminAnswers, TableRecordIsLaidOutByteForByte)
{
    ASSERT_TRUE(srv.start(kInit));
    Conn c(srv.port());
    signOnAdmin(c);
    Answer a = command(c, "ECHO ROWS 2");
    Bytes expected = {2,   0,   2,   0,   0,                                 // two columns, no title
                      0,   6,   2,   0,   6,   'N', 'u', 'm', 'b', 'e', 'r', // width 6, unsigned
                      0,   20,  1,   0,   4,   'T', 'e', 'x', 't',           // width 20, string
                      2,   0,   0,   0,   0,   4,   0,   0,   0,   1,   1,   0, 0, 0, 0, 5,
                      'r', 'o', 'w', ' ', '1', 2,   0,   0,   0,   0,   4,   0, 0, 0, 2, 1,
                      0,   0,   0,   0,   5,   'r', 'o', 'w', ' ', '2', 255, 0, 0, 0, 0, 0, // end of the table
                      255, 0,   0,   0,   0,   0,   2}; // end record: result 0, count 2
    EXPECT_EQ(a.stream, expected);
}

TEST_F(AdminAnswers, ValuesOfEveryTypeAndTextRecords)
{
    ASSERT_TRUE(srv.start(kInit));
    Conn c(srv.port());
    signOnAdmin(c);
    Answer v = command(c, "ECHO VALUES", 1, 0, 364);
    // The decimal 2.5 with one place, the aggregate of "a", "b" and 7 closed by a type 254 header.
    const Bytes decimal = {4, 0, 0, 1, 0, 3, '2', '.', '5'};
    const Bytes aggregate = {0, 0,   0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 'a', 1, 0, 0, 0, 0,
                             1, 'b', 2, 0, 0, 0, 0, 4, 0, 0, 0, 7, 254, 0, 0, 0, 0, 0};
    const Bytes date = {10, 0, 0, 0, 0, 7, 0x07, 0xE8, 2, 29, 13, 45, 7};
    for (const Bytes &part : {decimal, aggregate, date})
        EXPECT_NE(std::search(v.stream.begin(), v.stream.end(), part.begin(), part.end()), v.stream.end());
    EXPECT_EQ(result(v), 0u);

    struct Case {
        std::string cmd;
        Bytes stream;
    };
    const Case cases[] = {
        {"ECHO TEXT \"a~b\"", {1, 0, 3, 'a', '~', 'b', 255, 0, 0, 0, 0, 0, 0}},
        {"ECHO TERMINAL x", {4, 0, 1, 'x', 255, 0, 0, 0, 0, 0, 0}},
        {"ECHO PREFIXED x", {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'x', 255, 0, 0, 0, 0, 0, 0}},
        {"ECHO JUNK x", {0, 6, 1, 0, 1, 'x', 255, 0, 0, 0, 0, 0, 0}},
        {"ECHO CONSOLE 7 SRV \"KVQ1I m\"",
         {5, 0, 0, 0, 0, 0, 0,   0,   7,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0, 0, 0, 0, 0,
          3, 0, 0, 0, 0, 0, 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0, 0, 0, 0, 0,
          0, 0, 0, 3, 0, 7, 'S', 'R', 'V', 'K', 'V', 'Q', '1', 'I', ' ', 'm', 255, 0, 0, 0, 0, 0, 0}},
        {"REGISTER NODE beta pw", {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.cmd);
        Answer a = command(c, k.cmd);
        if (k.stream.empty()) {
            // A command's output line ends with a tilde of its own.
            EXPECT_NE(texts(a).find("Node BETA registered.~"), std::string::npos) << texts(a);
        } else {
            EXPECT_EQ(a.stream, k.stream);
        }
    }
}

TEST_F(AdminAnswers, AnswersAreCutAsAskedWithEmptyVerbsBetween)
{
    ASSERT_TRUE(srv.start(kInit));
    Conn c(srv.port());
    signOnAdmin(c);
    Answer whole = command(c, "ECHO VALUES", 1, 0, 364);
    ASSERT_EQ(whole.payloads.size(), 1u);
    ASSERT_EQ(whole.stream.size(), 364u);
    EXPECT_EQ(result(command(c, "SET RESPONSECHUNK 5")), 0u);
    EXPECT_EQ(result(command(c, "SET RESPONSEGAPS ON")), 0u);
    Answer cut = command(c, "ECHO VALUES", 1, 0, whole.stream.size());
    EXPECT_EQ(cut.stream, whole.stream);
    ASSERT_GT(cut.payloads.size(), 3u);
    for (size_t i = 0; i < cut.payloads.size(); ++i)
        EXPECT_EQ(cut.payloads[i], i % 2 ? 0u : std::min<size_t>(5, whole.stream.size() - 5 * (i / 2))) << i;
    EXPECT_EQ(result(command(c, "SET RESPONSECHUNK 0")), 3u);
}

TEST_F(AdminAnswers, UnitOfWorkIsCommittedOrRolledBack)
{
    ASSERT_TRUE(srv.start(kInit));
    Conn c(srv.port()), other(srv.port());
    signOnAdmin(c);
    signOnAdmin(other);
    auto known = [&](const std::string &node) { return result(command(other, "QUERY NODE " + node)) == 0; };

    EXPECT_EQ(result(command(c, "REGISTER NODE beta pw", 0)), 0u);
    EXPECT_FALSE(known("beta")) << "not committed yet";
    EXPECT_EQ(result(command(c, "ROLLBACK", 0)), 0u);
    EXPECT_FALSE(known("beta"));

    EXPECT_EQ(result(command(c, "REGISTER NODE beta pw", 0)), 0u);
    EXPECT_EQ(result(command(c, "REGISTER NODE gamma pw", 0)), 0u);
    EXPECT_EQ(result(command(c, "COMMIT")), 0u);
    EXPECT_TRUE(known("beta") && known("gamma"));

    // A command sent with its commit ends the unit with it.
    EXPECT_EQ(result(command(c, "REGISTER NODE delta pw", 0)), 0u);
    EXPECT_EQ(result(command(c, "ECHO TEXT x", 1)), 0u);
    EXPECT_TRUE(known("delta"));

    // A unit left open when the session ends is lost.
    EXPECT_EQ(result(command(c, "REGISTER NODE omega pw", 0)), 0u);
    c.send(signOff());
    EXPECT_NE(srv.awaitLog({"S1 close SignOff"}), "");
    EXPECT_FALSE(known("omega"));
    EXPECT_EQ(texts(command(other, "COMMIT")).find("No unit of work is open."), 3u);
}

TEST_F(AdminAnswers, RemovalAsksForConfirmationWhenAllowed)
{
    ASSERT_TRUE(srv.start(kInit));
    Conn c(srv.port());
    signOnAdmin(c);
    EXPECT_EQ(result(command(c, "REMOVE NODE alpha", 1, 1)), 1u);
    EXPECT_EQ(result(command(c, "QUERY NODE alpha")), 0u) << "asked, not removed";
    EXPECT_EQ(result(command(c, "REMOVE NODE alpha", 1, 0)), 0u);
    EXPECT_EQ(result(command(c, "QUERY NODE alpha")), 4u);
    EXPECT_EQ(result(command(c, "REMOVE NODE alpha", 1, 0)), 4u);
}

TEST_F(AdminAnswers, HaltEndsTheSessionWithoutAnAnswer)
{
    ASSERT_TRUE(srv.start(kInit));
    Conn c(srv.port());
    signOnAdmin(c);
    EXPECT_EQ(result(command(c, "HALT", 1, 1)), 1u) << "asked first when it may";
    c.send(admCmd("HALT"));
    EXPECT_TRUE(c.closedByPeer());
    EXPECT_NE(srv.awaitLog({"S1 close HALT"}), "");
}

TEST_F(AdminAnswers, ConsoleAndMountSessionsGetTheirBoardsPushed)
{
    ASSERT_TRUE(srv.start(std::string(kInit) + "CONSOLE MESSAGE 1 SRV first\nMOUNT REQUEST \"mount VOL1\"\n"));
    Conn console(srv.port()), mount(srv.port()), admin(srv.port());
    signOnAs(console, 6);
    signOnAs(mount, 10);
    signOnAdmin(admin);
    Bytes first = console.verb();
    ASSERT_EQ(verbType(first), 241u);
    EXPECT_EQ(first[4], 5) << "a console message record";
    EXPECT_EQ(get32(first, 4 + 5), 1u);
    Bytes request = mount.verb();
    ASSERT_EQ(verbType(request), 241u);
    EXPECT_EQ(request[4], 3) << "a prefixed text record";
    EXPECT_EQ(std::string(request.begin() + 4 + 13, request.end()), "mount VOL1");

    // Posted while the sessions wait: pushed at once; the end entry ends the push with an end record.
    EXPECT_EQ(result(command(admin, "CONSOLE MESSAGE 2 SRV second")), 0u);
    Bytes second = console.verb();
    ASSERT_EQ(verbType(second), 241u);
    EXPECT_EQ(get32(second, 4 + 5), 2u);
    EXPECT_EQ(result(command(admin, "CONSOLE END")), 0u);
    Bytes end = console.verb();
    EXPECT_EQ(end, (Bytes{0, 11, 241, 0xA5, 255, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(result(command(admin, "MOUNT END")), 0u);
    EXPECT_EQ(mount.verb(), end);

    // The next console session starts after what the last one had.
    EXPECT_EQ(result(command(admin, "CONSOLE MESSAGE 3 SRV third")), 0u);
    Conn later(srv.port());
    signOnAs(later, 6);
    Bytes third = later.verb();
    ASSERT_EQ(verbType(third), 241u);
    EXPECT_EQ(get32(third, 4 + 5), 3u);
}

TEST_F(AdminAnswers, BoardCommandsAreChecked)
{
    ASSERT_TRUE(srv.start(kInit));
    Conn c(srv.port());
    signOnAdmin(c);
    for (const char *bad :
         {"CONSOLE MESSAGE x SRV text", "CONSOLE MESSAGE 1 SRV", "CONSOLE END now", "MOUNT REQUEST", "ECHO ROWS many",
          "ECHO NOTHING", "QUERY NODE a b", "SET RESPONSEGAPS MAYBE", "REMOVE NODE"})
        EXPECT_EQ(result(command(c, bad)), 3u) << bad;
}

} // namespace
