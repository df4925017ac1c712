// The loopback test server, driven through a raw socket: verbs are built here byte by byte from the wire
// layouts (not with the client library), and the answers and the server's verb log are checked.
// Every server runs in a temporary directory, every read has a time-out, and every test stops its server.
#include "tests/support/extcmd.h"
#include "tests/support/srvclient.h"
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

using namespace srvtest;

// Starts the server on a state directory with a text of init statements, connects to its port,
// sends verbs and checks the answers at fixed byte offsets. What the client can't see is checked
// in the verb log, in server.log, in the error output and in the exit status. Tests that follow
// one story use the fixture's server. The table-driven ones start a fresh server and directory for
// every row, so that the session under test is S1 and no state leaks between rows. In the tests
// that do both, sign-on runs Identify, SignOn, SignOnEnhanced before anything else is accepted.
// The TestServerInit tests at the end look at starting, restarting and stopping, and reuse one
// directory where stored state matters.
class TestServer : public ::testing::Test {
protected:
    // Declared before srv because srv's initializer takes its path from it. Members are destroyed
    // in reverse order, so the server object also goes before its directory does.
    vrktest::TempDir tmp;
    Server srv{tmp.file("state")};
    void SetUp() override { ASSERT_TRUE(tmp.ok()); }
};

// Walks one whole session on a single connection and checks it twice: byte by byte as the client
// receives it, then as the sequence of entries the server logged.
TEST_F(TestServer, SignOnPingTransactionAndSignOff)
{
    // kInit is the common set of init statements. The tests count on it for node ALPHA and
    // administrator BOSS, with registration closed and authentication off.
    ASSERT_TRUE(srv.start(kInit));
    Conn c(srv.port());
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(c.send(identify()));
    Bytes id = c.verb();
    ASSERT_EQ(verbType(id), 30u);
    // The fixed part must be there before the fields below are indexed; a shorter answer ends the
    // test here instead of reading past the vector.
    ASSERT_GE(id.size(), 45u);
    EXPECT_EQ(id[5], 21) << "ASCII code page";
    EXPECT_GE(get16(id, 6), 2020u) << "server year";
    // Server name and type follow the 45-byte fixed part in the order of their pairs.
    EXPECT_EQ(get16(id, 13), 0u);
    // Variable fields are described by pairs of 16-bit offset and length, the offset counted from
    // the end of the fixed part. The name's pair is at 13 and 15, the type's at 17 and 19. The
    // name has offset 0 and length 10, so the type must start at 10; with a type of 5 bytes the
    // verb is 45 + 10 + 5 = 60 bytes, the size the log check below expects.
    std::string name(id.begin() + 45, id.begin() + 45 + get16(id, 15));
    EXPECT_EQ(name, "VRKTESTSRV");
    EXPECT_EQ(get16(id, 17), get16(id, 15));
    EXPECT_EQ(id.size(), 45u + get16(id, 15) + get16(id, 19));
    // Bits are numbered from the most significant one: 0x06 is 0000 0110, so bits 5 and 6 are set.
    // Bit 6, mask 0x02, is the one that offers the enhanced sign-on.
    EXPECT_EQ(id[29], 0x06) << "function bits 5 and 6";

    // No answer is read between these two verbs: with the enhanced sign-on offered, a node's
    // SignOn is answered only after its SignOnEnhanced has come. Then three verbs follow in a
    // fixed order: 31, 28 and 17.
    ASSERT_TRUE(c.send(signOn({})));
    ASSERT_TRUE(c.send(signOnEnhanced()));
    Bytes e = c.verb();
    ASSERT_EQ(verbType(e), 31u);
    EXPECT_EQ(e[4], 0);
    EXPECT_EQ(get16(e, 7), 125u) << "event vector length";
    // 29 fixed bytes and the 125-byte event vector make the 154 bytes that the log reports for
    // this verb.
    EXPECT_EQ(e.size(), 29u + 125u);
    EXPECT_EQ(get32(e, 9), 600u) << "communication time-out";
    Bytes r = c.verb();
    ASSERT_EQ(verbType(r), 28u);
    EXPECT_EQ(r[8], 0) << "result";
    EXPECT_EQ(r[9], 0) << "registration closed";
    EXPECT_EQ(r[15], 0) << "authentication off";
    EXPECT_EQ(get16(r, 16), 4096u) << "objects per transaction";
    // The reply text is the only variable field, so its length at offset 6 accounts for everything
    // after the 18 fixed bytes.
    EXPECT_EQ(r.size(), 18u + get16(r, 6));
    Bytes a = c.verb();
    ASSERT_EQ(verbType(a), 17u);
    ASSERT_EQ(a.size(), 12u);
    EXPECT_EQ(a[11], 1) << "authentication result accepted";

    ASSERT_TRUE(c.send(ping()));
    // A Ping is answered by the same four bytes, which lets other tests use it to learn that
    // everything sent earlier has been processed.
    EXPECT_EQ(c.verb(), ping());
    ASSERT_TRUE(c.send(beginTxn()));
    ASSERT_TRUE(c.send(confirm()));
    // Two bytes of length (5, high byte first), the type 0x0A = 10, the magic 0xA5, then the vote:
    // 1 is yes. BeginTxn itself gets no answer, so this is the first verb to read since the Ping.
    EXPECT_EQ(c.verb(), (Bytes{0x00, 0x05, 0x0A, 0xA5, 0x01}));
    ASSERT_TRUE(c.send(endTxn(1, 0)));
    EXPECT_EQ(c.verb(), (Bytes{0x00, 0x06, 0x13, 0xA5, 0x01, 0x00}));
    // BeginTxnEnhanced opens a transaction as well; a client abort is answered with an abort.
    VerbBuilder bte(196, 20);
    // The two 32-bit values show up in the log entry as first=1 second=2, which proves that the
    // server reads them at offsets 4 and 8.
    put32(bte.b, 4, 1);
    put32(bte.b, 8, 2);
    ASSERT_TRUE(c.send(bte.done()));
    ASSERT_TRUE(c.send(endTxn(2, 3)));
    EXPECT_EQ(c.verb(), (Bytes{0x00, 0x06, 0x13, 0xA5, 0x02, 0x03}));

    // SignOff is a bare header of type 0x14 = 20. The server answers it by closing the connection,
    // not with a verb.
    ASSERT_TRUE(c.send(Bytes{0x00, 0x04, 0x14, 0xA5}));
    EXPECT_TRUE(c.closedByPeer());
    // Waiting for the close entry first makes sure the session's entries are written before the
    // log is read as a whole.
    EXPECT_NE(srv.awaitLog({"S1 close SignOff"}), "");

    // Beginnings of log entries in the order they must appear. An entry may go on after the wanted
    // text, which is why SignOnResp can be listed without its length.
    std::vector<std::string> want = {
        "S1 in 29 Identify 4",
        "S1 out 30 IdentifyResp 60 value=1 cp=21",
        "S1 in 26 SignOn 57 form=node ctype=4 node=ALPHA owner= platform=Linux lang=AMENG",
        "S1 in 27 SignOnEnhanced 38 level=3.1.0.8 platform=Linux kind=1",
        "S1 out 31 SignOnEResp 154 result=0 events=125 timeout=600",
        "S1 out 28 SignOnResp",
        "S1 out 17 AuthResult 12",
        "S1 in 24 Ping 4",
        "S1 out 24 Ping 4",
        "S1 in 18 BeginTxn 4",
        "S1 in 9 Confirm 4",
        "S1 out 10 ConfirmResp 5 vote=1",
        "S1 in 19 EndTxn 6 vote=1 reason=0",
        "S1 out 19 EndTxn 6 vote=1 reason=0",
        "S1 in 196 BeginTxnEnhanced 20 first=1 second=2",
        "S1 in 19 EndTxn 6 vote=2 reason=3",
        "S1 out 19 EndTxn 6 vote=2 reason=3",
        "S1 in 20 SignOff 4",
        "S1 close SignOff",
    };
    std::vector<std::string> lines = srv.log();
    // One pass matches the wanted entries in order: at moves on only when a line starts with the
    // next wanted text, so other lines may stand between them, but swapped entries are not
    // accepted. If the pass ends early, want[at] is the first entry not found.
    size_t at = 0;
    for (const std::string &l : lines)
        if (at < want.size() && l.rfind(want[at], 0) == 0) ++at;
    EXPECT_EQ(at, want.size()) << "missing from the log: " << (at < want.size() ? want[at] : "") << "\n"
                               << srv.logText();
    EXPECT_TRUE(srv.stop());
}

// Checks which answers a sign-on gets, depending on who signs on, whether registration is open and
// whether the enhanced sign-on is offered.
TEST_F(TestServer, SignOnOutcomes)
{
    // One sign-on attempt and its outcome. The init text is added after kInit, so it can override
    // the settings made there.
    struct Case {
        const char *what;
        const char *init;
        SignOnArgs args;
        bool enhanced;   // the server expects SignOnEnhanced and answers SignOnEResp
        unsigned result; // SignOnResp result byte
        unsigned registration;
        bool authResult; // AuthResult follows
    };
    // The cases show that result and registration are independent bytes: an unknown node of type 4
    // is refused with result 3 even while registration is open, and only the registration byte
    // changes to 1. A sign-on of type 2 with registration open gets result 0 but no AuthResult.
    const char *open = "SET REGISTRATION OPEN\n";
    // clang-format off
    const Case cases[] = {
        {"registered node",                   "",   {"ALPHA", false, 4, false},  true,  0, 0, true},
        {"unknown node, registration closed", "",   {"NOBODY", false, 4, false}, true,  3, 0, false},
        {"unknown node, registration open",   open, {"NOBODY", false, 4, false}, true,  3, 1, false},
        {"open-registration sign-on",         open, {"NEWBIE", false, 2, false}, true,  0, 1, false},
        {"registration sign-on while closed", "",   {"NEWBIE", false, 2, false}, true,  3, 0, false},
        {"enhanced sign-on not offered",      "SET FUNCTION 6 OFF\n", {"ALPHA", false, 4, false}, false, 0, 0, true},
        {"administrator",                     "",   {"BOSS", true, 7, false},    false, 0, 0, true},
        {"unknown administrator",             "",   {"ALPHA", true, 7, false},   false, 3, 0, false},
    };
    // clang-format on
    for (const Case &k : cases) {
        // Names the row in any failure message, since all rows run through the same lines.
        SCOPED_TRACE(k.what);
        vrktest::TempDir dir;
        Server s(dir.file("state"));
        ASSERT_TRUE(s.start(std::string(kInit) + k.init));
        Conn c(s.port());
        ASSERT_TRUE(c.send(identify()));
        Bytes id = c.verb();
        ASSERT_EQ(verbType(id), 30u);
        // The offer in the IdentifyResp follows SET FUNCTION 6 alone. It is still there in the
        // administrator rows, although an administrator's sign-on does not use it.
        EXPECT_EQ((id[29] & 0x02) != 0, !k.init[0] || strstr(k.init, "FUNCTION 6") == nullptr);
        ASSERT_TRUE(c.send(signOn(k.args)));
        // When the exchange is not expected, the SignOnResp must come straight after SignOn; a
        // server that still waited for SignOnEnhanced would let the read below time out.
        if (k.enhanced) {
            ASSERT_TRUE(c.send(signOnEnhanced()));
            ASSERT_EQ(verbType(c.verb()), 31u);
        }
        Bytes r = c.verb();
        ASSERT_EQ(verbType(r), 28u);
        EXPECT_EQ(r[8], k.result);
        EXPECT_EQ(r[9], k.registration);
        // An AuthResult marks the session as fully signed on, and the Ping proves it is served.
        // Without one, the short read has to come back empty.
        if (k.authResult) {
            EXPECT_EQ(verbType(c.verb()), 17u);
            ASSERT_TRUE(c.send(ping()));
            EXPECT_EQ(c.verb(), ping());
        } else {
            EXPECT_TRUE(c.read(1, 300).empty()) << "nothing follows the SignOnResp";
        }
        EXPECT_TRUE(s.stop());
    }
}

// How far the session is taken before the verb under test is sent. The states build on each other:
// InTxn is SignedOn followed by a BeginTxn.
enum class Prelude { None, Identified, SignedOn, InTxn };

// Sends one wrong verb per row and expects two things: the connection is closed, and the log gives
// the reason in the expected words. The wording matters, because a close for some other reason
// would otherwise pass.
TEST_F(TestServer, MalformedOrUnexpectedVerbsCloseTheSession)
{
    SignOnArgs mismatch;
    mismatch.admin = false;
    // A valid SignOn with only its mark changed. The node form has the mark f, as in noNode below,
    // so g contradicts the form byte, which stays 2.
    Bytes badMark = signOn(mismatch);
    badMark[4] = 'g';
    Bytes nodePast = signOn({});
    // Offset 11 holds the node name's offset within the variable part. ALPHA's length stays 5, so
    // the name would end at 205, far beyond the verb.
    put16(nodePast, 11, 200);
    // Built by hand with 42 fixed bytes, the type 4 at byte 9 and the form 2 at byte 10. The
    // platform name is valid, so that the empty node name is what gets refused.
    Bytes noNode = VerbBuilder(26, 42).u8(4, 'f').u8(9, 4).u8(10, 2).field(5, "Linux").field(11, "").done();
    Bytes gap = signOn({});
    // Linux takes bytes 0 to 4 of the variable part, so the node name has to start at 5. With 6,
    // it still lies within the verb and only the rule that fields follow each other without gaps
    // is broken.
    put16(gap, 11, 6); // node name one byte after the platform name's end
    Bytes reserved = VerbBuilder(196, 20).u8(15, 1).done();
    // The length field still announces 42 fixed bytes plus Linux, ALPHA and AMENG of 5 bytes each,
    // 57 in all, while only 10 are sent. The server would wait for the rest, so this case needs
    // closeWrite.
    Bytes cut = signOn({});
    cut.resize(10);
    struct Case {
        const char *what;
        Prelude prelude;
        Bytes verb;
        bool closeWrite; // the client ends its side after sending
        const char *logged;
    };
    // Lengths are tried just outside their limits. 0x8009 is 32777, one more than the largest verb
    // accepted without large buffers. An extended header has 12 bytes: length 0, type 8, the
    // magic, then the real type and length as 32-bit numbers. Its length includes the header, so 8
    // is too short, and 40000 bytes of data make a verb of 40012.
    const std::vector<Case> cases = {
        {"magic 0xA4", Prelude::None, {0x00, 0x04, 0x1D, 0xA4}, false, "bad header magic 0xA4"},
        {"length below the header", Prelude::None, {0x00, 0x02, 0x1D, 0xA5}, false, "bad verb length 2 is shorter"},
        {"zero length", Prelude::SignedOn, {0x00, 0x00, 0x18, 0xA5}, false, "bad verb length 0 is shorter"},
        {"length past the verb buffer",
         Prelude::None,
         {0x80, 0x09, 0x1D, 0xA5},
         false,
         "bad verb length 32777 is larger"},
        {"extended header below 12",
         Prelude::None,
         {0, 0, 8, 0xA5, 0, 0, 0, 24, 0, 0, 0, 8},
         false,
         "bad extended verb length 8 is shorter"},
        {"extended header of type 8",
         Prelude::None,
         {0, 0, 8, 0xA5, 0, 0, 0, 8, 0, 0, 0, 12},
         false,
         "bad extended header announces verb type 8"},
        {"Ping before Identify", Prelude::None, ping(), false, "close unexpected Ping (24), expected Identify first"},
        {"Identify one byte long",
         Prelude::None,
         {0x00, 0x05, 0x1D, 0xA5, 0x00},
         false,
         "bad Identify is 5 bytes long instead of 4"},
        {"second Identify", Prelude::Identified, identify(), false, "close unexpected Identify (29), expected SignOn"},
        {"SignOn mark against form", Prelude::Identified, badMark, false, "bad sign-on mark g does not fit form 2"},
        {"SignOn node field past the end", Prelude::Identified, nodePast, false,
         "node name at offset 200 length 5 runs past"},
        {"SignOn without node name", Prelude::Identified, noNode, false, "node name length 0 outside 1 to 64"},
        {"SignOn fields with a gap", Prelude::Identified, gap, false, "node name at offset 6 where 5 was expected"},
        {"SignOn cut short", Prelude::Identified, cut, true, "bad SignOn cut after 10 of 57 bytes"},
        {"header cut short", Prelude::None, {0x00, 0x04}, true, "bad verb header cut after 2 bytes"},
        {"EndTxn without a transaction", Prelude::SignedOn, endTxn(1, 0), false, "no transaction is open"},
        {"Confirm without a transaction", Prelude::SignedOn, confirm(), false,
         "close unexpected Confirm (9), no transaction"},
        {"nested BeginTxn", Prelude::InTxn, beginTxn(), false, "a transaction is already open"},
        {"EndTxn vote 3", Prelude::InTxn, endTxn(3, 0), false, "bad vote 3 is neither 1 nor 2"},
        {"BeginTxnEnhanced reserved byte", Prelude::SignedOn, reserved, false, "BeginTxnEnhanced byte 15 is 0x01"},
        {"unasked ConfirmResp",
         Prelude::InTxn,
         {0x00, 0x05, 0x0A, 0xA5, 0x01},
         false,
         "the server asked for no answer"},
        {"unknown verb type", Prelude::SignedOn, bare(2), false, "verb (Unknown) (2) is not served"},
        {"extended verb too large without large buffers", Prelude::SignedOn, extended(256, Bytes(40000, 0)), false,
         "bad verb length 40012 is larger than the 32776"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        vrktest::TempDir dir;
        Server s(dir.file("state"));
        ASSERT_TRUE(s.start(kInit));
        Conn c(s.port());
        ASSERT_TRUE(c.ok());
        // Identified reads the IdentifyResp, so the server is known to wait for SignOn. For InTxn
        // there is nothing to read after BeginTxn; the server takes the two verbs in the order
        // sent.
        if (k.prelude == Prelude::Identified) {
            ASSERT_TRUE(c.send(identify()));
            ASSERT_EQ(verbType(c.verb()), 30u);
        } else if (k.prelude != Prelude::None) {
            signOnNode(c);
            if (k.prelude == Prelude::InTxn) { ASSERT_TRUE(c.send(beginTxn())); }
        }
        ASSERT_TRUE(c.send(k.verb));
        // Only the sending side is closed. The client can still read and so sees the server close
        // its own side.
        if (k.closeWrite) c.shutWrite();
        EXPECT_TRUE(c.closedByPeer());
        // An empty string means that no such entry turned up. The reason and the close are awaited
        // separately, since a reason beginning with "bad" need not be in the same entry as the
        // close.
        std::string line = s.awaitLog({"S1 ", k.logged});
        EXPECT_NE(line, "") << s.logText();
        EXPECT_NE(s.awaitLog({"S1 close "}), "");
        EXPECT_TRUE(s.stop());
    }
}

// Checks that the 12-byte header is accepted for ordinary verbs too, and that it carries verbs
// beyond the 16-bit length once large buffers are agreed.
TEST_F(TestServer, ExtendedHeaderVerbs)
{
    ASSERT_TRUE(srv.start(kInit));
    // A verb in the extended form is read by its 32-bit type and length.
    Conn c(srv.port());
    // An Identify of 12 bytes instead of 4: the check that an Identify has no body must not count
    // the longer header as one.
    ASSERT_TRUE(c.send(extended(29, {})));
    ASSERT_EQ(verbType(c.verb()), 30u);
    SignOnArgs large;
    large.largeBuffers = true;
    ASSERT_TRUE(c.send(signOn(large)));
    ASSERT_TRUE(c.send(signOnEnhanced()));
    ASSERT_EQ(verbType(c.verb()), 31u);
    ASSERT_EQ(verbType(c.verb()), 28u);
    ASSERT_EQ(verbType(c.verb()), 17u);
    ASSERT_TRUE(c.send(extended(24, {})));
    // The answer comes in the short form, whatever form the question had. The log records the 12
    // bytes received and marks them ext=1.
    EXPECT_EQ(c.verb(), ping());
    EXPECT_NE(srv.awaitLog({"S1 in 24 Ping 12 ext=1"}), "");
    // With large buffers on both sides a verb beyond 64 KB is taken whole, then refused outside a transaction.
    ASSERT_TRUE(c.send(extended(256, Bytes(200000, 0x5A))));
    EXPECT_TRUE(c.closedByPeer());
    EXPECT_NE(srv.awaitLog({"S1 in 256 ExtendedData 200012 ext=1"}), "") << srv.logText();
    EXPECT_NE(srv.awaitLog({"S1 close unexpected ExtendedData (256), no transaction is open"}), "");
    EXPECT_TRUE(srv.stop());
}

// Uses the node's password as the state to watch: a change takes effect only with a commit, and
// then outlasts a kill. transaction() gives the vote and the reason of the server's EndTxn, so (1,
// 0) is a commit and (2, 12) a refused password.
TEST_F(TestServer, CommittedWorkSurvivesAKillAndUncommittedWorkVanishes)
{
    ASSERT_TRUE(srv.start(kInit));
    {
        Conn c(srv.port());
        signOnNode(c);
        // A wrong current password, and a client abort, change nothing.
        EXPECT_EQ(transaction(c, {verUpd("WRONG", "NEWPW1")}), std::make_pair(2u, 12u));
        // The current password is right here, but the client votes 2. The server echoes the abort
        // with reason 3 and the password stays SECRET1, as the next transaction shows by using it
        // again.
        EXPECT_EQ(transaction(c, {verUpd("SECRET1", "NEWPW1")}, 2), std::make_pair(2u, 3u));
        EXPECT_EQ(transaction(c, {verUpd("SECRET1", "NEWPW1")}), std::make_pair(1u, 0u));
        // An open transaction whose password change the server has taken (the Ping after it is answered).
        ASSERT_TRUE(c.send(beginTxn()));
        // VerUpd gets no answer of its own. Verbs are handled in order, so the Ping's answer
        // proves the change had been taken in before the kill; otherwise the test might kill the
        // server too early and prove nothing.
        ASSERT_TRUE(c.send(verUpd("NEWPW1", "NEWPW2")));
        ASSERT_TRUE(c.send(ping()));
        ASSERT_EQ(c.verb(), ping());
        srv.kill9();
    }
    // No init text this time: the node and its password have to come from the state directory.
    ASSERT_TRUE(srv.start());
    Conn c(srv.port());
    signOnNode(c);
    // The order of the three probes matters. The first two are refused and change nothing, so the
    // last still finds NEWPW1 in force. Together they show that the password is neither the
    // original nor the uncommitted one.
    EXPECT_EQ(transaction(c, {verUpd("SECRET1", "X")}), std::make_pair(2u, 12u)) << "the committed change was lost";
    EXPECT_EQ(transaction(c, {verUpd("NEWPW2", "X")}), std::make_pair(2u, 12u)) << "the uncommitted change was kept";
    EXPECT_EQ(transaction(c, {verUpd("NEWPW1", "NEWPW3")}), std::make_pair(1u, 0u));
    // Passwords never reach the logs.
    std::ifstream all(tmp.file("state") + "/verbs.log");
    std::string text((std::istreambuf_iterator<char>(all)), std::istreambuf_iterator<char>());
    // The log gives only the lengths: SECRET1 has 7 characters and NEWPW1 has 6. The entry was
    // written before the kill, so the log also has to survive the restart.
    EXPECT_NE(text.find("218 VerUpd 25 current=7 new=6"), std::string::npos);
    EXPECT_EQ(text.find("NEWPW"), std::string::npos);
    EXPECT_EQ(text.find("SECRET1"), std::string::npos);
    EXPECT_TRUE(srv.stop());
}

// Checks the faults that can be armed by init statements: that each strikes at the right verb, and
// that service is normal again once its count is used up.
TEST_F(TestServer, FaultsFromTheInitFile)
{
    // One verb sent and the exact bytes expected back.
    struct Step {
        Bytes send;
        Bytes expect; // empty: the server closes the connection instead of answering
    };
    struct Case {
        const char *what;
        const char *init;
        std::vector<Step> steps; // after a node sign-on
    };
    const Bytes commit = {0x00, 0x06, 0x13, 0xA5, 0x01, 0x00};
    const Bytes yes = {0x00, 0x05, 0x0A, 0xA5, 0x01}, no = {0x00, 0x05, 0x0A, 0xA5, 0x02};
    // DROP AFTER counts the verbs of the sign-on too: Identify, SignOn and SignOnEnhanced are
    // three, the first Ping is the fourth and is answered, the second is the fifth and is dropped.
    // In the last row an uncleared DROP AFTER 4 would strike at BeginTxn. The aborted transaction
    // comes between two commits, so the fault hits the second one and no other.
    const std::vector<Case> cases = {
        {"second transaction aborted",
         "FAULT ABORT TXN 2 REASON 9\n",
         {{beginTxn(), {}},
          {endTxn(1, 0), commit},
          {beginTxn(), {}},
          {endTxn(1, 0), {0x00, 0x06, 0x13, 0xA5, 0x02, 0x09}},
          {beginTxn(), {}},
          {endTxn(1, 0), commit}}},
        {"two Confirms answered No",
         "FAULT CONFIRM NO COUNT 2\n",
         {{beginTxn(), {}}, {confirm(), no}, {confirm(), no}, {confirm(), yes}, {endTxn(1, 0), commit}}},
        {"dropped at the fifth verb", "FAULT DROP AFTER 5\n", {{ping(), ping()}, {ping(), {}}}},
        {"faults cleared",
         "FAULT CONFIRM NO\nFAULT DROP AFTER 4\nFAULT CLEAR\n",
         {{beginTxn(), {}}, {confirm(), yes}, {endTxn(1, 0), commit}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        vrktest::TempDir dir;
        Server s(dir.file("state"));
        ASSERT_TRUE(s.start(std::string(kInit) + k.init));
        Conn c(s.port());
        signOnNode(c);
        for (const Step &st : k.steps) {
            ASSERT_TRUE(c.send(st.send));
            // BeginTxn has no answer, so its empty expect does not mean a close. Without this skip
            // the next line would wait for the connection to end.
            if (st.send == beginTxn()) continue;
            if (st.expect.empty()) EXPECT_TRUE(c.closedByPeer());
            else EXPECT_EQ(c.verb(), st.expect);
        }
        EXPECT_TRUE(s.stop());
    }
}

TEST_F(TestServer, DelayedAnswers)
{
    ASSERT_TRUE(srv.start(std::string(kInit) + "FAULT DELAY 300\n"));
    Conn c(srv.port());
    signOnNode(c);
    // The clock starts after the sign-on, whose answers may be delayed as well, so that the time
    // measured is that of the Ping alone. Only a lower bound is checked; a slow machine can't fail
    // the test.
    auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(c.send(ping()));
    EXPECT_EQ(c.verb(), ping());
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
    EXPECT_TRUE(srv.stop());
}

// Has the server spoil one chosen answer and checks the damage on the wire, since clients are
// tested against exactly these bytes.
TEST_F(TestServer, MalformedAnswersOnRequest)
{
    // fault and verb go into the FAULT MALFORM statement and are looked for again in the log.
    struct Case {
        const char *fault;
        const char *verb; // the answer that is spoilt
        // Checks the bytes the client received before the server closed.
        bool (*check)(const Bytes &got);
    };
    // A correct IdentifyResp has 60 bytes. TRUNCATED and MIDCLOSE both send 30, but the first also
    // says 30 in its length field, while the second still announces 60. OVERSIZE swaps the 4-byte
    // header for the 12-byte one, giving 60 - 4 + 12 = 68 bytes, and announces 0x200000, which is
    // 2 MiB. FIELDPAST keeps the size and makes offset plus length exceed what follows the fixed
    // part: 45 bytes here, 18 in SignOnResp.
    const Case cases[] = {
        {"BADMAGIC", "IdentifyResp", [](const Bytes &b) { return b.size() == 60 && b[2] == 30 && b[3] == 0xA4; }},
        {"ZEROLEN", "IdentifyResp", [](const Bytes &b) { return b.size() == 60 && get16(b, 0) == 0 && b[3] == 0xA5; }},
        {"TRUNCATED", "IdentifyResp", [](const Bytes &b) { return b.size() == 30 && get16(b, 0) == 30; }},
        {"MIDCLOSE", "IdentifyResp", [](const Bytes &b) { return b.size() == 30 && get16(b, 0) == 60; }},
        {"OVERSIZE", "IdentifyResp",
         [](const Bytes &b) { return b.size() == 68 && b[2] == 8 && get32(b, 4) == 30 && get32(b, 8) == 0x200000; }},
        {"FIELDPAST", "IdentifyResp",
         [](const Bytes &b) { return b.size() == 60 && get16(b, 13) + get16(b, 15) > b.size() - 45; }},
        {"FIELDPAST", "SignOnResp",
         [](const Bytes &b) { return b.size() >= 18 && b[2] == 28 && get16(b, 4) + get16(b, 6) > b.size() - 18; }},
        {"BADMAGIC", "Ping",
         [](const Bytes &b) {
             return b == Bytes{0x00, 0x04, 0x18, 0xA4};
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.fault) + " " + k.verb);
        vrktest::TempDir dir;
        Server s(dir.file("state"));
        ASSERT_TRUE(s.start(std::string(kInit) + "FAULT MALFORM " + k.fault + " VERB " + k.verb + "\n"));
        Conn c(s.port());
        ASSERT_TRUE(c.send(identify()));
        std::string verb = k.verb;
        // Takes the session up to the point where the spoilt answer is the next to arrive, reading
        // every correct answer before it, so that got below starts with the spoilt one.
        if (verb != "IdentifyResp") {
            ASSERT_EQ(verbType(c.verb()), 30u);
            ASSERT_TRUE(c.send(signOn({})));
            ASSERT_TRUE(c.send(signOnEnhanced()));
            ASSERT_EQ(verbType(c.verb()), 31u);
            if (verb == "Ping") {
                ASSERT_EQ(verbType(c.verb()), 28u);
                ASSERT_EQ(verbType(c.verb()), 17u);
                ASSERT_TRUE(c.send(ping()));
            }
        }
        // Asks for far more than any of these answers has, so the read goes on until the server
        // closes. Bytes sent after the spoilt verb would be included and fail the exact size
        // checks.
        Bytes got = c.read(1 << 16);
        EXPECT_TRUE(k.check(got)) << "received " << got.size() << " bytes";
        EXPECT_NE(s.awaitLog({"S1 out-bad ", k.fault, k.verb}), "") << s.logText();
        EXPECT_NE(s.awaitLog({"S1 close fault: sent"}), "");
        // The fault is spent: the next session is served normally.
        Conn again(s.port());
        signOnNode(again);
        EXPECT_TRUE(s.stop());
    }
}

// Runs commands over an administrator's session and checks their effect on other sessions of the
// same server.
TEST_F(TestServer, AdministrativeCommands)
{
    ASSERT_TRUE(srv.start(kInit));
    Conn admin(srv.port());
    signOnAdmin(admin);
    // The return codes checked here are 0 for done, 3 for a command the server does not know and 4
    // for one it understood but did not carry out.
    auto [text, rc] = adminCommand(admin, "FAULT CONFIRM NO");
    EXPECT_EQ(rc, 0) << text;
    EXPECT_NE(text.find("Confirm"), std::string::npos);
    // Quotes allow a blank in the password. The name is given in small letters and stored in
    // capitals; the node signs on as BETA further down.
    std::tie(text, rc) = adminCommand(admin, "REGISTER NODE beta \"pass word\"");
    EXPECT_EQ(rc, 0) << text;
    std::tie(text, rc) = adminCommand(admin, "REGISTER NODE beta other");
    EXPECT_EQ(rc, 4) << text;
    EXPECT_NE(text.find("already registered"), std::string::npos);
    std::tie(text, rc) = adminCommand(admin, "FROBNICATE");
    EXPECT_EQ(rc, 3) << text;
    // Blanks are written as \x20 in the log, which keeps the command in one field. The password is
    // replaced as a whole, including the part after its blank.
    EXPECT_NE(srv.awaitLog({"S1 in 240 AdmCmd", "cmd=REGISTER\\x20NODE\\x20beta\\x20****"}), "") << srv.logText();
    EXPECT_EQ(srv.logText().find("pass"), std::string::npos) << "a password reached the verb log";

    // The node registered through the command signs on, and the armed fault answers its Confirm with No.
    Conn node(srv.port());
    signOnNode(node, "BETA");
    ASSERT_TRUE(node.send(beginTxn()));
    ASSERT_TRUE(node.send(confirm()));
    EXPECT_EQ(node.verb(), (Bytes{0x00, 0x05, 0x0A, 0xA5, 0x02}));
    // After a No the client ends the transaction with an abort. Its answer is read so that the
    // next answer on this connection is the command's.
    ASSERT_TRUE(node.send(endTxn(2, 3)));
    ASSERT_EQ(verbType(node.verb()), 19u);
    // A node may not run commands.
    std::tie(text, rc) = adminCommand(node, "SET REGISTRATION OPEN");
    EXPECT_EQ(rc, 4);
    EXPECT_NE(text.find("not signed on as an administrator"), std::string::npos);
    // A refusal code alone would not show that nothing was changed. A sign-on by an unknown node
    // does: byte 9 of its SignOnResp tells whether registration is open.
    Conn probe(srv.port());
    ASSERT_TRUE(probe.send(identify()));
    ASSERT_EQ(verbType(probe.verb()), 30u);
    ASSERT_TRUE(probe.send(signOn({"NOBODY", false, 4, false})));
    ASSERT_TRUE(probe.send(signOnEnhanced()));
    ASSERT_EQ(verbType(probe.verb()), 31u);
    EXPECT_EQ(probe.verb().at(9), 0) << "registration is still closed";
    EXPECT_TRUE(srv.stop());
}

// A password reaches neither log, also where the server does not know the command or refuses it (another
// server's form of a password change), nor in a schedule's options; the rest of the line shows.
TEST_F(TestServer, PasswordsAreMaskedInCommandsTheServerRefusesAndInScheduleOptions)
{
    ASSERT_TRUE(srv.start(kInit));
    // Every password starts with s3cret, so one search at the end covers them all. The last two
    // rows are accepted and also define the schedule that the node asks for later. The association
    // holds no password and must appear in full, which catches masking that goes too far.
    const struct {
        const char *line;
        int rc;
        const char *logged; // as the verb log's cmd field shows it
    } cases[] = {
        {"UPDATE ADMIN boss s3cretA", 3, "UPDATE\\x20ADMIN\\x20boss\\x20****"},
        {"update node alpha s3cretB", 3, "update\\x20node\\x20alpha\\x20****"},
        {"UPDATE NODE alpha DOMAIN STANDARD s3cretC", 3, "UPDATE\\x20NODE\\x20alpha\\x20DOMAIN\\x20STANDARD\\x20****"},
        {"EXPIRE NODE alpha s3cretD", 3, "EXPIRE\\x20NODE\\x20alpha\\x20****"},
        {"CHPASS s3cretE", 3, "CHPASS\\x20****"},
        {"DEFINE SCHEDULE STANDARD S1 ACTION SELECTIVE OPTIONS \"-subdir=yes -pass=s3cretF\"", 0,
         "OPTIONS\\x20-subdir\\x3Dyes\\x20-pass\\x3D****"},
        {"DEFINE ASSOCIATION STANDARD S1 alpha", 0, "DEFINE\\x20ASSOCIATION\\x20STANDARD\\x20S1\\x20alpha"},
    };
    {
        // The scope ends the administrator's session before the node signs on.
        Conn admin(srv.port());
        signOnAdmin(admin);
        for (const auto &c : cases) EXPECT_EQ(adminCommand(admin, c.line).second, c.rc) << c.line;
    }
    // The node's schedule goes out with its options in the pending answer and in the schedule list.
    Conn node(srv.port());
    signOnNode(node);
    // Type 32 asks for the pending schedule and is answered with 33. Type 36 asks for the list
    // within a transaction: 37 brings the schedule, and then the server sends the EndTxn without
    // being asked.
    ASSERT_TRUE(node.send(VerbBuilder(32, 20).field(4, "ALPHA").done()));
    ASSERT_EQ(verbType(node.verb()), 33u);
    ASSERT_TRUE(node.send(beginTxn()));
    ASSERT_TRUE(node.send(VerbBuilder(36, 8).field(4, "ALPHA").done()));
    ASSERT_EQ(verbType(node.verb()), 37u);
    ASSERT_EQ(verbType(node.verb()), 19u);
    ASSERT_TRUE(node.send(signOff()));
    EXPECT_TRUE(node.closedByPeer());
    EXPECT_TRUE(srv.stop());

    // The logs are read after the server has stopped, so that nothing is still to be written when
    // the searches for a missing text run.
    const std::string verbs = vrktest::readText(tmp.file("state") + "/verbs.log");
    const std::string server = vrktest::readText(tmp.file("state") + "/server.log");
    for (const auto &c : cases) EXPECT_NE(verbs.find(c.logged), std::string::npos) << c.logged << "\n" << verbs;
    for (const char *answer : {"out 33 CSQryPendResp", "out 37 CSQrySchedResp"}) {
        const size_t at = verbs.find(answer);
        ASSERT_NE(at, std::string::npos) << answer;
        // Cuts out the single line, so that the masked options have to be in this answer's entry;
        // the same text also stands in the entry of the DEFINE SCHEDULE command. Without a line
        // end, substr takes the rest of the text.
        const std::string line = verbs.substr(at, verbs.find('\n', at) - at);
        EXPECT_NE(line.find("options=-subdir\\x3Dyes\\x20-pass\\x3D****"), std::string::npos) << line;
    }
    EXPECT_EQ(verbs.find("s3cret"), std::string::npos) << verbs;
    EXPECT_EQ(server.find("s3cret"), std::string::npos) << server;
    // server.log writes blanks as they are, unlike the verb log, so the masked command is searched
    // for in its plain form.
    EXPECT_NE(server.find("UPDATE ADMIN boss ****"), std::string::npos) << server;
}

// Checks that names and reply texts are converted on an EBCDIC server while binary fields stay as
// they are.
TEST_F(TestServer, EbcdicServerConvertsTexts)
{
    ASSERT_TRUE(srv.start(std::string(kInit) + "SET CODEPAGE EBCDIC\nSET SERVERNAME \"EB SRV 7\"\n"));
    Conn c(srv.port());
    ASSERT_TRUE(c.send(identify()));
    Bytes id = c.verb();
    ASSERT_EQ(verbType(id), 30u);
    // The code page byte is 22 here and 21 on an ASCII server; a client learns from it how to read
    // the texts that follow.
    EXPECT_EQ(id[5], 22);
    EXPECT_EQ(std::string(id.begin() + 45, id.begin() + 45 + get16(id, 15)), ebcdic("EB SRV 7"));
    EXPECT_EQ(id[29], 0x06) << "the function map is not converted";
    SignOnArgs a;
    a.node = ebcdic("ALPHA");
    ASSERT_TRUE(c.send(signOn(a)));
    ASSERT_TRUE(c.send(signOnEnhanced()));
    ASSERT_EQ(verbType(c.verb()), 31u);
    Bytes r = c.verb();
    ASSERT_EQ(verbType(r), 28u);
    EXPECT_EQ(r[8], 0);
    EXPECT_EQ(std::string(r.begin() + 18, r.end()), ebcdic("Signed on")) << "reply text";
    // The log shows the name in ASCII although it came in EBCDIC: it is converted on receipt.
    EXPECT_NE(srv.awaitLog({"S1 in 26 SignOn", "node=ALPHA"}), "");
    // The same name in ASCII is another, unknown name to an EBCDIC server.
    Conn d(srv.port());
    ASSERT_TRUE(d.send(identify()));
    ASSERT_EQ(verbType(d.verb()), 30u);
    ASSERT_TRUE(d.send(signOn({})));
    ASSERT_TRUE(d.send(signOnEnhanced()));
    ASSERT_EQ(verbType(d.verb()), 31u);
    // Result 3, the same refusal that an unregistered node gets.
    EXPECT_EQ(d.verb().at(8), 3);
    EXPECT_TRUE(srv.stop());
}

// Shows that one session neither blocks another nor takes it down.
TEST_F(TestServer, SessionsRunAtTheSameTime)
{
    ASSERT_TRUE(srv.start(kInit));
    Conn a(srv.port()), b(srv.port());
    ASSERT_TRUE(a.send(identify()));
    ASSERT_TRUE(b.send(identify()));
    // b is read first although a connected and sent first. A server that handled one session at a
    // time would still be waiting on a, and this read would time out.
    ASSERT_EQ(verbType(b.verb()), 30u);
    ASSERT_EQ(verbType(a.verb()), 30u);
    ASSERT_TRUE(a.send(beginTxn()));
    // a is now out of order (BeginTxn before SignOn) and is closed; b goes on undisturbed.
    EXPECT_TRUE(a.closedByPeer());
    ASSERT_TRUE(b.send(signOn({})));
    ASSERT_TRUE(b.send(signOnEnhanced()));
    ASSERT_EQ(verbType(b.verb()), 31u);
    ASSERT_EQ(verbType(b.verb()), 28u);
    ASSERT_EQ(verbType(b.verb()), 17u);
    ASSERT_TRUE(b.send(ping()));
    EXPECT_EQ(b.verb(), ping());
    EXPECT_NE(srv.awaitLog({"unexpected BeginTxn (18), expected SignOn"}), "");
    EXPECT_TRUE(srv.stop());
}

TEST_F(TestServer, IdleClientIsClosedAfterTheTimeOut)
{
    ASSERT_TRUE(srv.start(std::string(kInit) + "SET COMMTIMEOUT 1\n"));
    Conn c(srv.port());
    ASSERT_TRUE(c.ok());
    // The client sends nothing at all, so the time-out has to apply before the first verb too.
    // Five seconds of waiting leave ample room for the server's one.
    EXPECT_TRUE(c.closedByPeer(5000));
    EXPECT_NE(srv.awaitLog({"S1 close no verb within the communication time-out"}), "");
    EXPECT_TRUE(srv.stop());
}

// With --once the server ends by itself after its first session.
TEST_F(TestServer, OnceEndsAfterItsSession)
{
    ASSERT_TRUE(srv.start(kInit, {"--once"}));
    {
        Conn c(srv.port());
        signOnNode(c);
        ASSERT_TRUE(c.send(signOff()));
        EXPECT_TRUE(c.closedByPeer());
    }
    // Nobody stops the server here: it has to exit by itself, with status 0.
    EXPECT_EQ(srv.waitExit(), 0);
    EXPECT_NE(srv.awaitLog({"* end"}), "");
}

// An error in the init text must stop the start with status 2 and a message that gives the line
// and the reason.
TEST_F(TestServer, BadInitFilesStopTheServer)
{
    struct Case {
        const char *init;
        const char *message;
    };
    // Line numbers count comments and blank lines, so the third line is reported as :3:. Names are
    // folded to capitals, which makes a and A the same node. A fault that its verb can't carry is
    // refused as well: a Ping is nothing but its header, so it has no field to move and nothing to
    // cut off.
    const Case cases[] = {
        {"FROBNICATE\n", ":1: unknown command FROBNICATE"},
        {"# comment\n\nREGISTER NODE lonely\n", ":3: usage: REGISTER NODE name password"},
        {"SET CODEPAGE KLINGON\n", ":1: usage: SET CODEPAGE ASCII|EBCDIC"},
        {"REGISTER NODE a \"open quote\n", ":1: unterminated quoted text"},
        {"REGISTER NODE a b\nREGISTER NODE A c\n", ":2: node A is already registered"},
        {"SET AUTHENTICATION MAYBE\n", ":1: usage: SET AUTHENTICATION ON|OFF"},
        {"EXPIRE NODE nobody\n", ":1: node NOBODY is not registered"},
        {"EXPIRE ADMIN\n", ":1: usage: EXPIRE ADMIN name"},
        {"FAULT BADNONCE COUNT 0\n", ":1: usage: FAULT BADNONCE [COUNT n]"},
        {"FAULT MALFORM FIELDPAST VERB Ping\n", ":1: FIELDPAST needs an answer with variable fields"},
        {"FAULT MALFORM TRUNCATED VERB Ping\n", ":1: TRUNCATED needs an answer longer than its header"},
        {"FAULT MALFORM BADMAGIC VERB Pong\n", ":1: usage: FAULT MALFORM kind VERB name (unknown verb Pong)"},
        {"FAULT MALFORM TRUNCATED VERB FSQryResp NTH 0\n", ":1: usage: FAULT MALFORM kind VERB name NTH n"},
        {"FAULT ABORT TXN 0 REASON 2\n", ":1: usage: FAULT ABORT TXN n REASON r"},
        {"SET FUNCTION 128 ON\n", ":1: usage: SET FUNCTION bit ON|OFF"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.init);
        vrktest::TempDir dir;
        Server s(dir.file("state"));
        EXPECT_FALSE(s.start(k.init));
        EXPECT_EQ(s.waitExit(), 2);
        std::string err = s.errors();
        EXPECT_NE(err.find(k.message), std::string::npos) << err;
    }
}

} // namespace

namespace {

// The server as a service: it is started with the same init file every time. What the file defines is there
// from the second start on and is passed over; the node keeps signing on; a statement that contradicts what is
// stored still stops the start.
TEST(TestServerInit, SameFileAtEveryStartAndConflictsStillStop)
{
    vrktest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    // The statements depend on the order: a domain comes before its policy set, the set before its
    // classes, and the set is activated before node alpha is moved into the domain. kInit has to
    // come first because it registers alpha.
    const std::string init = std::string(kInit) + "DEFINE DOMAIN HOME DESCRIPTION \"home\"\n"
                                                  "DEFINE POLICYSET HOME DAILY\n"
                                                  "DEFINE MGMTCLASS HOME DAILY STANDARD\n"
                                                  "DEFINE COPYGROUP HOME DAILY STANDARD TYPE BACKUP\n"
                                                  "ASSIGN DEFMGMTCLASS HOME DAILY STANDARD\n"
                                                  "ACTIVATE POLICYSET HOME DAILY\n"
                                                  "UPDATE NODE alpha DOMAIN HOME\n"
                                                  "DEFINE CLOPTSET OPTS\n"
                                                  "DEFINE CLIENTOPT OPTS INCLEXCL \"EXCLUDE /.../*.tmp\"\n"
                                                  "DEFINE SCHEDULE HOME NIGHTLY ACTION INCREMENTAL\n"
                                                  "DEFINE ASSOCIATION HOME NIGHTLY alpha\n";
    const std::string state = dir.file("state");
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        // A new server object on the same directory: the first round defines everything, the
        // second finds it all stored.
        Server s(state);
        ASSERT_TRUE(s.start(init)) << s.errors();
        Conn c(s.port());
        signOnNode(c);
        EXPECT_TRUE(s.stop());
        EXPECT_EQ(s.errors().find("no active policy set"), std::string::npos);
    }
    // The passed-over messages can only come from the second start, since in the first one the
    // names were still new.
    const std::string log = vrktest::readText(state + "/server.log");
    for (const char *held :
         {"node ALPHA is already registered; passed over", "administrator BOSS is already registered; passed over",
          "policy domain HOME is already defined; passed over",
          "management class STANDARD already has a backup copy group; passed over",
          "option 222 EXCLUDE /.../*.tmp is already in OPTS; passed over",
          "schedule NIGHTLY is already defined in HOME; passed over"})
        EXPECT_NE(log.find(held), std::string::npos) << held << "\n" << log;

    struct Case {
        const char *line;
        const char *message;
    };
    // The line is added after the whole init text, which is passed over once more, so the start
    // gets as far as the conflict and stops there. Repeating a registration with the same password
    // is accepted; another password is a conflict.
    const Case conflicts[] = {
        {"REGISTER NODE alpha another", "node ALPHA is already registered with another password"},
        {"REGISTER ADMIN boss another", "administrator BOSS is already registered with another password"},
        {"DEFINE MGMTCLASS HOME NOSUCHSET STANDARD", "policy set NOSUCHSET is not defined in HOME"},
    };
    for (const Case &k : conflicts) {
        SCOPED_TRACE(k.line);
        Server s(state);
        EXPECT_FALSE(s.start(init + k.line + "\n"));
        EXPECT_EQ(s.waitExit(), 2);
        EXPECT_NE(s.errors().find(k.message), std::string::npos);
    }
}

// A node whose domain has no active policy set cannot work: REGISTER NODE says so, and so does every start.
// SIGTERM at once after the port line, as a test that only needed the start gives it: the server ends in order
// (status 0, its end logged) every time, never killed by the signal.
TEST(TestServerInit, ASigtermRightAfterThePortLineEndsTheServerInOrder)
{
    vrktest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    // The signal's timing differs a little from run to run, so one success would prove little. All
    // runs share one directory, which also requires each server to have released it.
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        Server s(dir.file("state"));
        ASSERT_TRUE(s.start(kInit));
        ASSERT_TRUE(s.stop());
        const std::vector<std::string> log = s.log();
        // back() on an empty vector is undefined, so the test has to end here if there is no log.
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "* end");
    }
}

// A second server on a state directory in use stops at once, naming the process that holds it, before it has
// read or changed anything: its init file does not run, and the first server's state and logs stay as they were.
TEST(TestServerInit, ASecondServerOnTheSameDirectoryStopsAtOnce)
{
    vrktest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    Server first(dir.file("state"));
    ASSERT_TRUE(first.start(kInit));
    // Taken once the first server is up, as the state to compare with after the second has tried.
    const std::string logBefore = vrktest::readText(dir.file("state") + "/server.log");
    Server second(dir.file("state"));
    EXPECT_FALSE(second.start("REGISTER NODE gamma pw\n"));
    // Status 1 tells a directory in use from a faulty init text, which ends with 2.
    EXPECT_EQ(second.waitExit(), 1);
    EXPECT_NE(second.errors().find("is in use by another server (process " + std::to_string(first.pid()) + ")"),
              std::string::npos);
    EXPECT_EQ(vrktest::readText(dir.file("state") + "/server.log"), logBefore);
    Conn admin(first.port());
    signOnAdmin(admin);
    // Code 4 means that the node is not there. The first server is asked because it owns the state
    // that the second one's statement would have changed.
    EXPECT_EQ(adminCommand(admin, "QUERY NODE gamma").second, 4) << "the second server's init ran";
    EXPECT_TRUE(first.stop());
    // Once the first has ended, the directory is free again.
    Server again(dir.file("state"));
    ASSERT_TRUE(again.start(kInit));
    EXPECT_TRUE(again.stop());
}

// A missing policy is a warning, not an error: the server starts, and names the node both in its
// error output and in server.log.
TEST(TestServerInit, NodeWithoutActivePolicyIsNamed)
{
    vrktest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    Server s(dir.file("state"));
    ASSERT_TRUE(s.start("REGISTER NODE lonely pw\nREGISTER ADMIN boss bosspw\n"));
    EXPECT_NE(s.errors().find("node LONELY (domain STANDARD) has no active policy set"), std::string::npos);
    const std::string log = vrktest::readText(dir.file("state") + "/server.log");
    EXPECT_NE(log.find("Node LONELY is in policy domain STANDARD, which has no active policy set"), std::string::npos)
        << log;
    EXPECT_TRUE(s.stop());

    // Registered in its domain at once, a node whose domain has an active set is named nowhere; a domain that
    // is not defined stops the start.
    const std::string policy = "DEFINE DOMAIN HOME\nDEFINE POLICYSET HOME DAILY\nDEFINE MGMTCLASS HOME DAILY STANDARD\n"
                               "ASSIGN DEFMGMTCLASS HOME DAILY STANDARD\nACTIVATE POLICYSET HOME DAILY\n";
    Server homed(dir.file("homed"));
    ASSERT_TRUE(homed.start(policy + "REGISTER NODE homed pw DOMAIN home\nREGISTER ADMIN boss bosspw\n"));
    EXPECT_EQ(homed.errors().find("no active policy set"), std::string::npos) << homed.errors();
    EXPECT_EQ(vrktest::readText(dir.file("homed") + "/server.log").find("no active policy set"), std::string::npos);
    EXPECT_TRUE(homed.stop());

    Server lost(dir.file("lost"));
    EXPECT_FALSE(lost.start(policy + "REGISTER NODE lost pw DOMAIN NOSUCH\n"));
    // A domain that does not exist is an error, unlike one without an active set, so the start
    // ends with status 2.
    EXPECT_EQ(lost.waitExit(), 2);
    EXPECT_NE(lost.errors().find("policy domain NOSUCH is not defined"), std::string::npos) << lost.errors();
}

// --help answers on standard output with status 0; the verb log moves aside at its size, or is not written.
TEST(TestServerInit, HelpAndTheVerbLogsBound)
{
    vrktest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    EXPECT_EQ(vrktest::runProgram({serverPath(), "--help"}, "", dir.file("help")), 0);
    EXPECT_NE(vrktest::readText(dir.file("help")).find("--verbs-log MIB"), std::string::npos);

    // A log already past the bound (1 MiB) moves to verbs.log.1 at the first line of the next run.
    const std::string state = dir.file("state");
    std::filesystem::create_directories(state);
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the server starts. With the line end it has 1048577 bytes, one more than the bound.
    std::ofstream(state + "/verbs.log") << std::string(1024 * 1024, 'x') << "\n";
    {
        Server s(state);
        ASSERT_TRUE(s.start(kInit, {"--verbs-log", "1"}));
        Conn c(s.port());
        signOnNode(c);
        EXPECT_NE(s.awaitLog({"SignOn"}), "");
        EXPECT_TRUE(s.stop());
    }
    // The old log is moved as a whole, neither cut nor extended: 1048576 characters and the line
    // end. The new log begins with the start entry of this run.
    EXPECT_EQ(std::filesystem::file_size(state + "/verbs.log.1"), 1024u * 1024u + 1u);
    EXPECT_EQ(vrktest::readText(state + "/verbs.log").rfind("* start", 0), 0u);

    const std::string quiet = dir.file("quiet");
    Server s(quiet);
    // 0 turns the verb log off, and the file is not even created after a full sign-on. server.log
    // is not affected by the option.
    ASSERT_TRUE(s.start(kInit, {"--verbs-log", "0"}));
    Conn c(s.port());
    signOnNode(c);
    EXPECT_TRUE(s.stop());
    EXPECT_FALSE(std::filesystem::exists(quiet + "/verbs.log"));
    EXPECT_TRUE(std::filesystem::exists(quiet + "/server.log"));
}

} // namespace
