// The test server's policy sets, client option sets and client events through a raw socket: the definitions
// of its command language, the items of its PSQryResp and OptQryResp walked here from the item layouts, the
// answers for nodes without them, EventLog verbs kept and listed, and the verbs it refuses.
#include "tests/support/extcmd.h"
#include "tests/support/srvclient.h"
#include <map>
#include <string>
#include <vector>

namespace {

using namespace srvtest;

// One item of an answer: {u16 length, u16 type, data}.
struct Item {
    // The answer's 16-bit type number, kept as plain unsigned so that it compares directly with
    // literals such as 3000 and serves as a map key.
    unsigned type;
    Bytes data;
    std::string text() const { return std::string(data.begin(), data.end()); }
    unsigned num() const
    {
        // Big-endian, so the bytes 01 90 give (1 << 8) | 0x90 = 400. No data gives 0, and beyond
        // four bytes only the last four count.
        unsigned v = 0;
        for (unsigned char b : data) v = (v << 8) | b;
        return v;
    }
};

// Each length covers its own header, so the walk steps from item to item by length alone. The same
// walk serves nested items: the data of a class item or copy group item is passed back in as a new
// area.
std::vector<Item> items(const Bytes &area, size_t headerLen = 4)
{
    std::vector<Item> out;
    size_t at = 0;
    while (at + headerLen <= area.size()) {
        size_t len = get16(area, at);
        // A function that returns a value can't use the ASSERT macros, so these only record the
        // failure and the check below ends the loop. Without it a length of 0 would never advance
        // the walk.
        EXPECT_GE(len, headerLen);
        EXPECT_LE(at + len, area.size());
        if (len < headerLen || at + len > area.size()) break;
        out.push_back({get16(area, at + 2), Bytes(area.begin() + static_cast<long>(at + headerLen),
                                                  area.begin() + static_cast<long>(at + len))});
        at += len;
    }
    // Fails if one to three bytes are left over after the last whole item, or if the walk stopped
    // at a bad length.
    EXPECT_EQ(at, area.size());
    return out;
}

// The items of a list by type; the last of each type wins.
std::map<unsigned, Item> byType(const std::vector<Item> &list)
{
    // Tests read the result with operator[], so a type the answer lacks yields an empty Item, with
    // text "" and number 0, not an error. Use count() to test for absence.
    std::map<unsigned, Item> m;
    for (const Item &i : list) m[i.type] = i;
    return m;
}

// The data of the answer's variable field whose pair sits at byte 4 of a fixed part of fixedLen bytes.
Bytes fieldData(const Bytes &v, size_t fixedLen)
{
    // The pair is offset, then length, and the offset counts from the end of the fixed part, not
    // from the start of the verb.
    size_t off = get16(v, 4), len = get16(v, 6);
    EXPECT_LE(fixedLen + off + len, v.size());
    return Bytes(v.begin() + static_cast<long>(fixedLen + off), v.begin() + static_cast<long>(fixedLen + off + len));
}

// An empty node asks about the node that signed on; the fixed part is 8 bytes, with the name's
// pair at byte 4.
Bytes psQry(const std::string &node) { return VerbBuilder(160, 8).field(4, node).done(); }
Bytes optQry() { return VerbBuilder(162, 16).done(); }

Bytes eventLog(unsigned msgno, const std::string &items, const std::string &text, unsigned codePage = 21)
{
    // Two variable fields share the area after the 30 fixed bytes: the items, with their pair at
    // byte 10, and the message text, with its pair at byte 14.
    VerbBuilder v(224, 30);
    put16(v.b, 4, msgno);
    v.u8(6, 3);
    put16(v.b, 7, 1);
    v.u8(9, codePage);
    v.field(10, items).field(14, text);
    return v.done();
}

// Order matters: a set needs its domain, a class its set, and activation a default class. Class
// standard gets both copy groups, long only a backup group and bare none, so one answer covers all
// three shapes. Names are written in lower case and expected back in upper case.
const char *kPolicy = "DEFINE DOMAIN dom1 BACKRETENTION 40 ARCHRETENTION 400\n"
                      "DEFINE POLICYSET dom1 ps1\n"
                      "DEFINE MGMTCLASS dom1 ps1 standard DESCRIPTION \"plain files\"\n"
                      "DEFINE MGMTCLASS dom1 ps1 long SPACEMGTECHNIQUE SELECTIVE MIGDESTINATION migpool\n"
                      "DEFINE MGMTCLASS dom1 ps1 bare\n"
                      "DEFINE COPYGROUP dom1 ps1 standard VEREXISTS 3 RETONLY 90 MODE ABSOLUTE\n"
                      "DEFINE COPYGROUP dom1 ps1 standard TYPE ARCHIVE RETVER NOLIMIT DESTINATION apool\n"
                      "DEFINE COPYGROUP dom1 ps1 long SERIALIZATION DYNAMIC\n"
                      "ASSIGN DEFMGMTCLASS dom1 ps1 standard\n"
                      "ACTIVATE POLICYSET dom1 ps1\n"
                      "UPDATE NODE alpha DOMAIN dom1\n";

// The helper works on the fixture's current conn, so a test that needs another session replaces
// conn before it calls query again.
class PolicyVerbs : public RawServerTest {
protected:
    // BeginTxn and the query; the answers up to and including the server's EndTxn.
    std::vector<Bytes> query(const Bytes &verb)
    {
        // The client sends no EndTxn of its own here; the server's EndTxn closes the exchange.
        conn->send(beginTxn());
        conn->send(verb);
        std::vector<Bytes> answers;
        // The bound keeps a server that never sends EndTxn from holding the test forever. An empty
        // verb also ends the loop, and the caller then sees a list without an EndTxn at its end.
        for (int i = 0; i < 100; ++i) {
            Bytes v = conn->verb();
            if (v.empty()) break;
            answers.push_back(v);
            if (verbType(v) == 19) break;
        }
        return answers;
    }
};

TEST_F(PolicyVerbs, PolicySetAnswerItems)
{
    startSignedOn(kPolicy);
    std::vector<Bytes> answers = query(psQry(""));
    // Fatal, because the lines below index both answers.
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_EQ(verbType(answers[0]), 161u);
    EXPECT_EQ(answers[1], endTxn(1, 0));
    std::vector<Item> top = items(fieldData(answers[0], 8));
    std::map<unsigned, Item> head = byType(top);
    EXPECT_EQ(head[2010].text(), "DOM1");
    EXPECT_EQ(head[2020].text(), "PS1");
    EXPECT_EQ(head[2030].data.size(), 7u);
    EXPECT_EQ(head[2040].text(), "STANDARD");
    EXPECT_EQ(head[2060].num(), 0x7FFFFFFFu);
    EXPECT_EQ(head[2070].num(), 40u);
    EXPECT_EQ(head[2080].num(), 400u);

    // Type 3000 occurs once per class, so byType would keep only the last one; the classes are
    // gathered from the full list instead.
    std::map<std::string, std::vector<Item>> classes;
    std::vector<std::string> order;
    for (const Item &i : top)
        if (i.type == 3000) {
            std::vector<Item> sub = items(i.data);
            std::string name = byType(sub)[3010].text();
            order.push_back(name);
            classes[name] = sub;
        }
    // Sorted by name: the definitions came in the order standard, long, bare.
    EXPECT_EQ(order, (std::vector<std::string>{"BARE", "LONG", "STANDARD"}));
    auto standard = byType(classes["STANDARD"]);
    EXPECT_EQ(standard[3020].num(), head[2050].num()); // the default id is the default class's id
    EXPECT_EQ(standard[3030].text(), "plain files");
    EXPECT_EQ(standard[3040].num(), 3u);
    EXPECT_EQ(byType(classes["LONG"])[3040].num(), 2u);
    EXPECT_EQ(byType(classes["LONG"])[3070].text(), "MIGPOOL");
    EXPECT_EQ(byType(classes["BARE"]).count(4000) + byType(classes["BARE"]).count(4001), 0u);

    // Third level of nesting: the answer holds class items, a class holds copy group items (4000
    // backup, 4001 archive), and a group holds its own attributes.
    auto backup = byType(items(standard[4000].data));
    EXPECT_EQ(backup[4040].num(), 3u);
    // The command gave only VEREXISTS, RETONLY and MODE, so this 1, the 30 below, the
    // serialization and the destination BACKUPPOOL are the server's defaults.
    EXPECT_EQ(backup[4050].num(), 1u);
    EXPECT_EQ(backup[4060].num(), 30u);
    EXPECT_EQ(backup[4070].num(), 90u);
    EXPECT_EQ(backup[4100].num(), 2u); // absolute
    EXPECT_EQ(backup[4090].num(), 2u); // shared static
    EXPECT_EQ(backup[4110].text(), "BACKUPPOOL");
    // Must be asked with count(): reading backup[4080] first would insert the entry and make this
    // fail.
    EXPECT_EQ(backup.count(4080), 0u);
    auto archive = byType(items(standard[4001].data));
    // RETVER NOLIMIT travels as 10000.
    EXPECT_EQ(archive[4080].num(), 10000u);
    EXPECT_EQ(archive[4110].text(), "APOOL");
    EXPECT_EQ(archive[4100].num(), 2u);
    EXPECT_NE(archive[4020].num(), backup[4020].num());
    EXPECT_EQ(byType(items(byType(classes["LONG"])[4000].data))[4090].num(), 4u);
    // The server logged the question and its answer.
    EXPECT_NE(srv.awaitLog({"S1 in 160 PSQry 8", "node="}), "") << srv.logText();
    EXPECT_NE(srv.awaitLog({"S1 out 161 PSQryResp", "data="}), "") << srv.logText();
}

TEST_F(PolicyVerbs, NodesWithoutAnActivePolicySet)
{
    startSignedOn(std::string(kPolicy) + "REGISTER NODE beta pw\nREGISTER NODE gamma pw\n"
                                         "DEFINE DOMAIN dom2\nUPDATE NODE gamma DOMAIN dom2\n");
    struct Case {
        const char *node;
        Bytes end;
    } cases[] = {
        {"", endTxn(1, 0)},      // ALPHA itself
        {"gamma", endTxn(2, 2)}, // a domain without an active set
        {"beta", endTxn(2, 2)},  // the domain STANDARD is not defined
        {"NOSUCH", endTxn(2, 2)},
    };
    for (const Case &c : cases) {
        std::vector<Bytes> answers = query(psQry(c.node));
        // Guards the back() call below, which needs at least one answer.
        ASSERT_FALSE(answers.empty()) << c.node;
        EXPECT_EQ(answers.back(), c.end) << c.node;
        // Byte 4 of the expected EndTxn is the first argument of endTxn: with 1 a PSQryResp comes
        // before it, with 2 the EndTxn stands alone.
        EXPECT_EQ(answers.size(), c.end[4] == 1 ? 2u : 1u) << c.node;
    }
    // The session goes on after the query.
    ASSERT_TRUE(conn->send(ping()));
    EXPECT_EQ(verbType(conn->verb()), 24u);
}

TEST_F(PolicyVerbs, OptionSetInChunks)
{
    startSignedOn("DEFINE CLOPTSET opts\n"
                  "DEFINE CLIENTOPT opts TXNBYTELIMIT 900 FORCE YES\n"
                  "DEFINE CLIENTOPT opts INCLEXCL \"EXCLUDE /tmp/*\"\n"
                  "DEFINE CLIENTOPT opts 149 YES FORCE NO\n"
                  "UPDATE NODE alpha CLOPTSET opts\n"
                  "SET OPTIONCHUNK 20\n");
    std::vector<Bytes> answers = query(optQry());
    // With 5 bytes of head each, the options take 5 + 3 = 8, 5 + 14 = 19 and 5 + 3 = 8 bytes. Any
    // two neighbours make 27, over the chunk of 20, so each travels in its own answer, and the
    // EndTxn is the fourth.
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers.back(), endTxn(1, 0));
    std::vector<Item> all;
    for (size_t i = 0; i + 1 < answers.size(); ++i) {
        ASSERT_EQ(verbType(answers[i]), 163u);
        Bytes data = fieldData(answers[i], 20);
        // {u16 length, u16 id, u8 force, value}: the force byte read as part of the head.
        size_t at = 0;
        while (at + 5 <= data.size()) {
            size_t len = get16(data, at);
            // Stops the test on a short length, which would otherwise stall the loop or make the
            // range below run backwards.
            ASSERT_GE(len, 5u);
            all.push_back({get16(data, at + 2), Bytes(data.begin() + static_cast<long>(at + 4),
                                                      data.begin() + static_cast<long>(at + len))});
            at += len;
        }
        EXPECT_EQ(at, data.size());
    }
    ASSERT_EQ(all.size(), 3u);
    // Options come back in the order they were defined, not by id: 377, 222, 149.
    EXPECT_EQ(all[0].type, 377u);
    // Kept as two strings because a hex escape takes every hex digit that follows, so "\x01900"
    // would not be a 1 followed by 900.
    EXPECT_EQ(all[0].text(), std::string("\x01") + "900");
    EXPECT_EQ(all[1].type, 222u);
    // The explicit length 1 keeps the zero force byte; built from the literal alone, the string
    // would end at it and be empty.
    EXPECT_EQ(all[1].text(), std::string("\x00", 1) + "EXCLUDE /tmp/*");
    EXPECT_EQ(all[2].type, 149u);
    EXPECT_EQ(all[2].text(), std::string("\x00", 1) + "YES");
}

TEST_F(PolicyVerbs, OptionSetsOfOtherNodesAndCodePages)
{
    ASSERT_TRUE(started = srv.start(std::string(kInit) +
                                    "SET CODEPAGE EBCDIC\nDEFINE CLOPTSET opts\nDEFINE CLIENTOPT opts COMPRESSION YES\n"
                                    "REGISTER NODE beta pw\nUPDATE NODE beta CLOPTSET opts\n"));
    // ALPHA has no option set: the EndTxn alone.
    conn = std::make_unique<Conn>(srv.port());
    // This server runs in EBCDIC, so the node name has to be sent in that code page too.
    signOnNode(*conn, ebcdic("ALPHA"));
    std::vector<Bytes> answers = query(optQry());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], endTxn(1, 0));
    // BETA's values come in the server's code page.
    conn = std::make_unique<Conn>(srv.port());
    signOnNode(*conn, ebcdic("BETA"));
    answers = query(optQry());
    ASSERT_EQ(answers.size(), 2u);
    Bytes data = fieldData(answers[0], 20);
    // 5 bytes of head, then the 3 of YES; the value starts at byte 5.
    ASSERT_EQ(data.size(), 8u);
    EXPECT_EQ(std::string(data.begin() + 5, data.end()), ebcdic("YES"));
}

TEST_F(PolicyVerbs, EventsAreKeptAndListed)
{
    startSignedOn("SET CLIENTEVENTS ALL\n");
    ASSERT_TRUE(conn->send(eventLog(14500,
                                    "\x05\x00\x04"
                                    "disk",
                                    "KVL4500W Event disk happened.\n")));
    // The first event went out on its own, this one goes inside a transaction; both must be kept.
    ASSERT_TRUE(conn->send(beginTxn()));
    ASSERT_TRUE(conn->send(eventLog(14501, "", "KVL4501W Second.\n")));
    ASSERT_TRUE(conn->send(endTxn(1, 0)));
    // The first verb read is the EndTxn, which shows that neither event got an answer of its own.
    // Reading it also puts the admin query after the server's handling of the events.
    EXPECT_EQ(conn->verb(), endTxn(1, 0));
    Conn admin(srv.port());
    signOnAdmin(admin);
    auto [out, rc] = adminCommand(admin, "QUERY EVENTS NODE alpha");
    EXPECT_EQ(rc, 0);
    // Events are listed in order of arrival, and the newline that ends each text shows as ~.
    EXPECT_EQ(out, "ALPHA 14500 KVL4500W Event disk happened.~\nALPHA 14501 KVL4501W Second.~\n");
    EXPECT_NE(srv.awaitLog({"S1 in 224 EventLog", "msg=14500", "inserts=1", "text=KVL4500W"}), "") << srv.logText();
}

TEST_F(PolicyVerbs, RefusedVerbs)
{
    struct Case {
        const char *what;
        // Sent in order on a new connection; the last one is what the server must refuse.
        std::vector<Bytes> verbs;
        const char *reason; // start of the session's close reason
    } cases[] = {
        {"PSQry outside a transaction", {psQry("")}, "unexpected PSQry"},
        {"OptQry after another verb of its transaction",
         {beginTxn(), verUpd("wrong", "new1"), optQry()},
         "unexpected OptQry"},
        {"OptQry with bytes past its 16", {beginTxn(), VerbBuilder(162, 17).done()}, "malformed verb"},
        {"event text in EBCDIC", {eventLog(14500, "", "x", 22)}, "malformed verb"},
        {"event longer than 3000 bytes",
         {eventLog(14500, std::string(1500, 'i'), std::string(1501, 't'))},
         "malformed verb"},
    };
    ASSERT_TRUE(started = srv.start(kInit));
    // The log numbers sessions from 1 in order of connection, so this count holds only while each
    // case opens exactly one connection on a freshly started server.
    unsigned session = 0;
    for (const Case &c : cases) {
        ++session;
        Conn one(srv.port());
        signOnNode(one);
        // Results of send are ignored, as the server may close before the last verb is out; the
        // checks are the close and its logged reason.
        for (const Bytes &v : c.verbs) one.send(v);
        EXPECT_TRUE(one.closedByPeer()) << c.what;
        std::string tag = "S" + std::to_string(session) + " close " + c.reason;
        EXPECT_NE(srv.awaitLog({tag}), "") << c.what << "\n" << srv.logText();
    }
}

TEST_F(PolicyVerbs, DefinitionCommands)
{
    ASSERT_TRUE(started = srv.start(std::string(kInit) + kPolicy));
    Conn admin(srv.port());
    signOnAdmin(admin);
    // The cases run in order against one server and build on each other: ps2 must exist before its
    // activation can fail for want of a default class, and s1 before options are added to it. The
    // refused VEREXISTS 10000 must leave no group behind, or the NOLIMIT case after it would meet
    // an existing one.
    struct Case {
        const char *command;
        // 3 is for arguments the command won't take, 4 for objects that are missing, already there
        // or not ready.
        int rc;
    } cases[] = {
        {"DEFINE DOMAIN dom1", 4},             // exists
        {"DEFINE POLICYSET nodom ps", 4},      // no such domain
        {"DEFINE MGMTCLASS dom1 nops c", 4},   // no such set
        {"DEFINE COPYGROUP dom1 ps1 long", 4}, // a second backup group
        {"DEFINE COPYGROUP dom1 ps1 long TYPE ARCHIVE RETONLY 5", 3},
        {"DEFINE COPYGROUP dom1 ps1 long RETVER 5", 3},
        {"DEFINE COPYGROUP dom1 ps1 long TYPE ARCHIVE MODE SOMETIMES", 3},
        {"DEFINE COPYGROUP dom1 ps1 bare VEREXISTS 10000", 3},
        {"DEFINE COPYGROUP dom1 ps1 bare VEREXISTS NOLIMIT", 0},
        {"DEFINE POLICYSET dom1 ps2", 0},
        {"ACTIVATE POLICYSET dom1 ps2", 4},           // no default class
        {"ASSIGN DEFMGMTCLASS dom1 ps2 standard", 4}, // no such class in ps2
        {"UPDATE NODE nosuch DOMAIN dom1", 4},
        {"UPDATE NODE alpha DOMAIN nodom", 4},
        {"UPDATE NODE alpha CLOPTSET noset", 4},
        {"UPDATE NODE alpha", 3},
        {"DEFINE CLOPTSET s1", 0},
        {"DEFINE CLIENTOPT s1 NOSUCHOPTION 1", 3},
        {"DEFINE CLIENTOPT s1 999 1", 3},
        {"DEFINE CLIENTOPT s2 TXNBYTELIMIT 1", 4},
        {"DEFINE CLIENTOPT s1 TXNBYTELIMIT 1 FORCE MAYBE", 3},
        {"UPDATE NODE alpha CLOPTSET s1", 0},
        {"UPDATE NODE alpha CLOPTSET \"\"", 0},
        {"SET OPTIONCHUNK 4", 3},
        {"SET CLIENTEVENTS SOME", 3},
        {"QUERY EVENTS", 0},
    };
    for (const Case &c : cases) {
        auto [out, rc] = adminCommand(admin, c.command);
        EXPECT_EQ(rc, c.rc) << c.command << ": " << out;
    }
}

} // namespace
