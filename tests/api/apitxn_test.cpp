// Transactions and object send through the interface against the loopback test server: an application backs
// up and archives its own objects, its data stored byte for byte, plain and compressed, with Confirm exchanges;
// commit and abort; the checks of a send and the call sequence; owners, file spaces, the transaction's limits
// and the class a send names.
#include "api/apianchor.h"
#include "api/apibind.h"
#include "api/apidata.h"
#include "api/apitxn.h"
#include "api/vrkapi.h"
#include "common/com/sessobj.h"
#include "common/cu/cutxn.h"
#include "common/fs/corrtab.h"
#include "common/cu/confirm.h"
#include "common/opt/optobj.h"
#include "common/pol/polset.h"
#include "common/ut/timers.h"
#include "tests/api/apiserver.h"
#include "tests/api/apistream.h"
#include "tests/support/sendsupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using apitest::Bytes;
using apitest::expanded;
using apitest::kStreamHeader;
using apitest::objNameOf;
using apitest::operator+;
using sendtest::randomData;
using sendtest::textData;

// Commands run when the server starts. Class NOARCH gets a backup copy group into OTHERPOOL and no
// archive one, so it serves both as a second destination and as a class that cannot take an
// archive. NODE3 and NODE4 have compression fixed on the server's side, on and off. The text ends
// in a newline because open() appends further commands to it.
const char *kClasses = "DEFINE COPYGROUP STANDARD STANDARD STANDARD TYPE ARCHIVE\n"
                       "DEFINE MGMTCLASS STANDARD STANDARD NOARCH\n"
                       "DEFINE COPYGROUP STANDARD STANDARD NOARCH DESTINATION OTHERPOOL\n"
                       "REGISTER NODE NODE3 secret3 COMPRESSION YES\n"
                       "REGISTER NODE NODE4 secret4 COMPRESSION NO\n";
// Binds objects under /fs/other to NOARCH, whatever the rest of their name. The tests use that
// directory when they need another destination than BACKUPPOOL or a missing archive copy group.
const char *kStatements = "  INCLUDE /fs/other/* NOARCH\n";

// The value of key=value in a verb-log line.
std::string field(const std::string &line, const std::string &key)
{
    // Splits the line at white space, so a value ends at its first blank. In "out 10 ConfirmResp 5
    // vote=1" the key vote gives "1". The first match wins, and a missing key gives the same empty
    // string as a key with an empty value.
    std::istringstream words(line);
    std::string w;
    // The "=" is part of the compared prefix, so a key does not match a longer key that starts
    // with the same letters.
    while (words >> w)
        if (w.rfind(key + "=", 0) == 0) return w.substr(key.size() + 1);
    return "";
}

objAttrRec attrOf(uint32_t sizeLo, const char *owner = "", uint32_t compressed = 0)
{
    // The braces zero the whole record, so a field not set below, such as the object information's
    // length, starts as zero. The size estimate is a pair with its high half first, which stays 0
    // here. The owner must fit the record's array, as strcpy copies up to its terminator.
    objAttrRec a{};
    a.version = objAttrVersion;
    strcpy(a.owner, owner);
    a.sizeEst = {0, sizeLo};
    a.objCompressed = compressed;
    return a;
}

DataBlk blockOf(const Bytes &data)
{
    // The block points into the vector and owns nothing, so the vector must outlive it and must
    // not be resized meanwhile. The cast is there because the block's pointer is not const. 77 is
    // a start value for the count of bytes taken: a test that reads back 0 or 10 knows that the
    // library wrote it.
    return DataBlk{DataBlkVersion, static_cast<uint32_t>(data.size()), 77,
                   const_cast<char *>(reinterpret_cast<const char *>(data.data()))};
}

// Drives one session handle and checks the outcome twice: by return code and client state, and by
// the server's verb log and stored bytes. The helpers return the library's codes unchanged instead
// of asserting on them, so the same helper serves calls that must succeed and calls that must be
// refused.
class Transactions : public apitest::ApiServerTest {
protected:
    // The sign-on that open() uses. The node must be one that the server knows.
    std::string node = "NODE1", password = "secret1";

    // The server with the classes, /fs registered for the node, and the node signed on.
    void open(const std::string &init = "", const std::string &sysExtra = "", const char *owner = nullptr)
    {
        // The file space is registered before the handle signs on, so that the handle's session is
        // the last in the log, which session() relies on. The parameter init hides the inherited
        // method, hence this->init below. A failing ASSERT here returns from open() and does not
        // by itself end the calling test.
        start(std::string(kClasses) + init, std::string(kStatements) + sysExtra);
        registerFileSpaces(node.c_str(), password.c_str(), {"/fs"});
        ASSERT_EQ(this->init(node.c_str(), password.c_str(), owner), 0) << errorLog();
    }
    int bind(const objName &name, uint32_t sendType)
    {
        // The call takes a pointer to a modifiable name, so it gets a copy and the caller's name
        // stays const. The result record is dropped: the tests look at the return code and at
        // state().
        objName n = name;
        bindResultRec result{};
        result.version = bindResultVersion;
        return vrkBindMC(handle, &n, sendType, &result);
    }
    // Binds and sends one object with its first buffer (none for an empty one).
    int send(const objName &name, uint32_t sendType, objAttrRec attr, const Bytes &first = {},
             const char *description = nullptr, uint32_t *taken = nullptr)
    {
        // A failed binding is returned as it is, so the caller cannot tell from the code alone
        // which of the two calls refused, and taken is then left untouched.
        int rc = bind(name, sendType);
        if (rc != 0) return rc;
        objName n = name;
        archSendBuff archive{archSendBuffVersion, description};
        DataBlk block = blockOf(first);
        // The archive buffer goes along for archive sends and is null for backups. With an empty
        // first buffer no block is passed at all, so taken would show the start value 77. As attr
        // is a copy, what the library writes into it is lost to the caller; a test that needs it
        // calls vrkSendObj itself.
        rc = vrkSendObj(handle, sendType, apiIsArchiveSend(sendType) ? &archive : nullptr, &n, &attr,
                        first.empty() ? nullptr : &block);
        if (taken) *taken = block.numBytes;
        return rc;
    }
    int sendData(const Bytes &data, uint32_t *taken = nullptr)
    {
        // taken is set whatever the return code, so a test can check that a refused call reports 0
        // bytes taken.
        DataBlk block = blockOf(data);
        int rc = vrkSendData(handle, &block);
        if (taken) *taken = block.numBytes;
        return rc;
    }
    int endTxn(uint8_t vote, uint16_t *reason = nullptr)
    {
        // 999 is a start value that no test expects back, so a reason the library failed to write
        // would show up. The reason is handed over for aborted and refused transactions too.
        uint16_t r = 999;
        int rc = vrkEndTxn(handle, vote, &r);
        if (reason) *reason = r;
        return rc;
    }
    // The session's verb-log lines (the sign-on of this handle is the last session).
    unsigned session() const
    {
        // Looks for lines that start with S and a number and keeps the highest number, so "S12"
        // counts as 12. Without such a line the result is 0. The log belongs to the server, so
        // this still works after the handle has been terminated.
        unsigned last = 0;
        for (const std::string &l : server.verbLog())
            if (l.size() > 1 && l[0] == 'S') last = std::max(last, static_cast<unsigned>(atoi(l.c_str() + 1)));
        return last;
    }
    // Its lines that begin so. The server logs a verb before it answers, so after an exchange has ended every
    // line of the verbs before it is there.
    std::vector<std::string> lines(const std::string &prefix)
    {
        // Matches from the start of the line, so the prefix must include the direction and the
        // verb number, as in "in 7 Data". Lines of earlier transactions of the same session are
        // included.
        std::vector<std::string> out;
        for (const std::string &l : server.sessionLog(session()))
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    // The data of the objects the server stored, in the order of their commits ("-" for none).
    std::vector<Bytes> stored()
    {
        // An object without data yields an empty entry instead of being skipped, so an index here
        // matches the order of the stored objects. The list grows over the whole session: after
        // transactions of three and two objects it has five entries. The bytes read are also
        // checked against the size the server logged.
        std::vector<Bytes> out;
        for (const std::string &l : lines("stored ")) {
            std::string file = field(l, "file");
            Bytes data;
            if (file != "-") {
                std::string kept = server.storedBytes(std::stoull(field(l, "id")));
                data.assign(kept.begin(), kept.end());
                EXPECT_EQ(std::to_string(data.size()), field(l, "size")) << l;
            }
            out.push_back(data);
        }
        return out;
    }
    // Null when no transaction is open. globalAnchor itself is null after vrkTerminate, so neither
    // this nor classId() may be called then.
    apiTxnRec *txn() const { return globalAnchor->info->txnRec; }
    uint32_t classId(const char *name) const
    {
        // Looks the class up in the policy that the client session holds and gives its id for
        // comparison with the mc= value in the server's log. A class that is not found gives 0.
        Sess_o *sess = globalAnchor->info->sess;
        PolicyObject *pol = sess->sessGetPolicy(sess);
        pmMgmtClass *mc = pol->psqGetMC(pol, name, 0);
        return mc ? mc->id : 0;
    }
};

// The data an object stored: the marker byte, then the stream of header and bytes, expanded when compressed.
Bytes streamOf(const Bytes &stored)
{
    // A directory's entry is empty and has no marker byte to read, so it is returned as empty
    // first. Any marker other than API_MARKER_COMPRESSED leaves the bytes as they are; the tests
    // that care check the marker separately.
    if (stored.empty()) return {};
    Bytes rest(stored.begin() + 1, stored.end());
    return stored[0] == API_MARKER_COMPRESSED ? expanded(rest) : rest;
}

TEST_F(Transactions, AnApplicationBacksUpAndArchivesItsObjects)
{
    open();
    // The id comes from the client's own table, so the later check on fs= proves that the client
    // and the server mean the same file space.
    const uint32_t fsId = [&] {
        corrSTable_t *t = globalAnchor->info->fsTable;
        return t->ctGetfsID(t, t->ctFindItem(t, 0, "/fs"));
    }();
    ASSERT_NE(fsId, 0u);

    // A backup transaction: a small file with object information, a directory, a file in three buffers.
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    EXPECT_EQ(state(), AN_ST_TXN);
    ASSERT_NE(txn(), nullptr);
    const Bytes small = textData(10);
    objAttrRec attr = attrOf(10);
    attr.objInfo = "info";
    attr.objInfoLen = 4;
    uint32_t taken = 0;
    ASSERT_EQ(send(objNameOf("/fs", "/dir", "/a"), API_SEND_BACKUP, attr, small, nullptr, &taken), 0);
    EXPECT_EQ(taken, 10u);
    EXPECT_EQ(state(), AN_ST_SENDING);
    ASSERT_EQ(vrkEndSendObj(handle), 0);
    EXPECT_EQ(state(), AN_ST_TXN_BOUND);
    EXPECT_EQ(globalAnchor->info->sendRec, nullptr);
    ASSERT_EQ(send(objNameOf("/fs", "", "/dir", VRK_OBJ_DIRECTORY), API_SEND_BACKUP, attrOf(0)), 0);
    ASSERT_EQ(vrkEndSendObj(handle), 0);
    const Bytes big = randomData(100000, 7);
    // The data is cut at 40000 and 70000, so the three calls carry 40000, 30000 and 30000 bytes.
    // The comparison with the whole of big further down shows that no byte is lost or repeated
    // where the buffers meet.
    ASSERT_EQ(send(objNameOf("/fs", "/dir", "/big"), API_SEND_BACKUP_NOWAIT, attrOf(100000),
                   Bytes(big.begin(), big.begin() + 40000)),
              0);
    ASSERT_EQ(sendData(Bytes(big.begin() + 40000, big.begin() + 70000), &taken), 0);
    EXPECT_EQ(taken, 30000u);
    ASSERT_EQ(sendData(Bytes(big.begin() + 70000, big.end())), 0);
    ASSERT_EQ(vrkEndSendObj(handle), 0);
    // This has to be read before the transaction ends, because the record is gone after the
    // commit.
    EXPECT_EQ(txn()->objCount, 3);
    uint16_t reason = 999;
    ASSERT_EQ(endTxn(TXN_VOTE_COMMIT, &reason), 0);
    EXPECT_EQ(reason, 0);
    EXPECT_EQ(state(), AN_ST_IDLE_BOUND);
    EXPECT_EQ(globalAnchor->info->txnRec, nullptr);

    auto inserts = lines("in 141 BackIns");
    ASSERT_EQ(inserts.size(), 3u);
    EXPECT_EQ(field(inserts[0], "fs"), std::to_string(fsId));
    EXPECT_EQ(field(inserts[0], "type"), "1");
    EXPECT_EQ(field(inserts[0], "mc"), std::to_string(classId("STANDARD")));
    EXPECT_EQ(field(inserts[0], "attr"), "24") << "the header and the four bytes of information";
    EXPECT_EQ(field(inserts[0], "est"), "10");
    EXPECT_EQ(field(inserts[0], "wait"), "2") << "TAPEPROMPT is off";
    EXPECT_EQ(field(inserts[1], "type"), "2");
    EXPECT_EQ(field(inserts[1], "est"), "0");
    // This object was sent with API_SEND_BACKUP_NOWAIT and the first with API_SEND_BACKUP, yet
    // both must show the same wait value.
    EXPECT_EQ(field(inserts[2], "wait"), "2");
    auto data = stored();
    ASSERT_EQ(data.size(), 3u);
    // Bytes{0} is a vector of one zero byte, the plain marker; with parentheses it would be an
    // empty vector. The stored object is thus 1 + 10 + 10 = 21 bytes: marker, stream header and
    // the ten bytes of data.
    EXPECT_EQ(data[0], Bytes{0} + kStreamHeader + small) << "stored byte for byte";
    EXPECT_TRUE(data[1].empty()) << "a directory has no data";
    EXPECT_EQ(data[2], Bytes{0} + kStreamHeader + big);

    // An archive transaction: a file with a description of 255 characters, then a directory.
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    EXPECT_EQ(state(), AN_ST_TXN_BOUND) << "the binding mark stays";
    // 255 is the longest description accepted, as SendChecks has 256 refused. It contains no
    // blanks, so field() can read it back whole.
    const std::string description(255, 'd');
    const Bytes file = textData(3000);
    ASSERT_EQ(send(objNameOf("/fs", "/dir", "/b"), API_SEND_ARCHIVE, attrOf(3000), file, description.c_str()), 0);
    ASSERT_EQ(vrkEndSendObj(handle), 0);
    ASSERT_EQ(send(objNameOf("/fs", "", "/dir", VRK_OBJ_DIRECTORY), API_SEND_ARCHIVE_NOWAIT, attrOf(0), {}, ""), 0);
    ASSERT_EQ(vrkEndSendObj(handle), 0);
    ASSERT_EQ(endTxn(TXN_VOTE_COMMIT), 0);
    auto archived = lines("in 137 ArchIns");
    ASSERT_EQ(archived.size(), 2u);
    EXPECT_EQ(field(archived[0], "desc"), description);
    EXPECT_EQ(field(archived[0], "est"), "3000");
    EXPECT_EQ(field(archived[1], "type"), "2");
    data = stored();
    // Three objects of the backup transaction and two of this one, so the archived file is at
    // index 3 and the directory at index 4.
    ASSERT_EQ(data.size(), 5u);
    EXPECT_EQ(streamOf(data[3]), kStreamHeader + file);
    EXPECT_TRUE(data[4].empty());
}

TEST_F(Transactions, CompressionFollowsTheServerAndTheClient)
{
    start(kClasses, kStatements);
    struct Case {
        const char *node, *password;
        // The choice follows the estimate given with the send, not the data, which is 50000 bytes
        // in each case. With the ten bytes of the stream header, 2038 makes 2048 and stays plain,
        // while 2039 makes 2049 and is compressed.
        uint32_t clientCompression, objCompressed, sendType, sizeEst;
        uint16_t marker;
    } cases[] = {
        {"NODE1", "secret1", 0, 0, API_SEND_BACKUP, 50000, API_MARKER_PLAIN},      // the client's choice: off
        {"NODE1", "secret1", 1, 0, API_SEND_BACKUP, 50000, API_MARKER_COMPRESSED}, // on
        {"NODE1", "secret1", 1, 1, API_SEND_BACKUP, 50000, API_MARKER_PLAIN},      // compressed already
        {"NODE1", "secret1", 1, 0, API_SEND_ARCHIVE, 2038, API_MARKER_PLAIN},      // too small a stream
        {"NODE1", "secret1", 1, 0, API_SEND_ARCHIVE, 2039, API_MARKER_COMPRESSED},
        {"NODE3", "secret3", 0, 0, API_SEND_BACKUP, 50000, API_MARKER_COMPRESSED}, // the server says yes
        {"NODE4", "secret4", 1, 0, API_SEND_BACKUP, 50000, API_MARKER_PLAIN},      // the server says no
    };
    // NODE1 occurs in several cases, but its file space is registered just once. The insertion
    // reports whether the node is new.
    std::set<std::string> registered;
    for (const Case &c : cases) {
        if (registered.insert(c.node).second) registerFileSpaces(c.node, c.password, {"/fs"});
        ASSERT_EQ(init(c.node, c.password), 0) << errorLog();
        // The option is set in the live handle, so this must come after init(), as there is no
        // anchor before it, and before the send that reads it.
        globalAnchor->info->optObject->optP->compression = c.clientCompression;
        const Bytes data = textData(50000);
        ASSERT_EQ(vrkBeginTxn(handle), 0);
        ASSERT_EQ(send(objNameOf("/fs", "/dir", "/c"), c.sendType, attrOf(c.sizeEst, "", c.objCompressed),
                       Bytes(data.begin(), data.begin() + 20000), ""),
                  0)
            << c.node << " " << c.sizeEst;
        ASSERT_EQ(sendData(Bytes(data.begin() + 20000, data.end())), 0);
        ASSERT_EQ(vrkEndSendObj(handle), 0);
        ASSERT_EQ(endTxn(TXN_VOTE_COMMIT), 0);
        auto objects = stored();
        ASSERT_EQ(objects.size(), 1u);
        ASSERT_FALSE(objects[0].empty());
        EXPECT_EQ(objects[0][0], c.marker) << c.node << " " << c.sizeEst;
        EXPECT_EQ(streamOf(objects[0]), kStreamHeader + data) << c.node << " " << c.sizeEst;
        // Below 25000 bytes for 50000 of text. This catches a stream that is marked as compressed
        // and expands correctly but was hardly made smaller.
        if (c.marker == API_MARKER_COMPRESSED) { EXPECT_LT(objects[0].size(), data.size() / 2); }
        // Ends the session so that the next case can sign on, perhaps as another node. The new
        // session has its own log, which is why stored() is expected to hold exactly one object in
        // each round.
        ASSERT_EQ(vrkTerminate(handle), 0);
    }
}

TEST_F(Transactions, ConfirmExchangesPaceTheData)
{
    // The first Confirm is refused, the next ones are answered yes.
    open("FAULT CONFIRM NO\n");
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    // The object is opened without a first buffer, so that no data has gone out before the timer
    // is moved and the Confirm comes due.
    ASSERT_EQ(send(objNameOf("/fs", "/dir", "/a"), API_SEND_BACKUP, attrOf(100)), 0);
    // Moves the start of the timer back, so that a Confirm is due at the next data call without
    // the test having to wait. The timer belongs to the transaction's record, so this must be
    // repeated after each vrkBeginTxn that needs it.
    txn()->confirm->txnTimer->start -= 1000;
    uint32_t taken = 55;
    EXPECT_EQ(sendData(textData(100), &taken), VRK_RC_CONFIRM_NO);
    EXPECT_EQ(taken, 0u);
    EXPECT_EQ(state(), AN_ST_SENDING) << "the object stays open";
    EXPECT_EQ(sendData(textData(100)), VRK_RC_CONFIRM_NO) << "its stream cannot go on";
    // The call fails but still closes the object: the state goes back to bound, and the
    // transaction can then be ended with an abort.
    EXPECT_EQ(vrkEndSendObj(handle), VRK_RC_CONFIRM_NO) << "nor end as if it were whole";
    EXPECT_EQ(state(), AN_ST_TXN_BOUND);
    uint16_t reason = 0;
    // An abort that works returns VRK_RC_TXN_ABORTED, not 0, so the code alone does not separate a
    // requested abort from one by the server. The reason does: 3 here, against 6 for the server's
    // abort in CommitAndAbort.
    EXPECT_EQ(endTxn(TXN_VOTE_ABORT, &reason), VRK_RC_TXN_ABORTED);
    EXPECT_EQ(reason, 3);
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(lines("in 7 Data").empty());

    ASSERT_EQ(vrkBeginTxn(handle), 0);
    const Bytes data = randomData(100000, 9);
    ASSERT_EQ(send(objNameOf("/fs", "/dir", "/b"), API_SEND_BACKUP, attrOf(100000)), 0);
    txn()->confirm->txnTimer->start -= 1000;
    ASSERT_EQ(sendData(data), 0);
    EXPECT_EQ(vrGetNumberOfConfirmsDone(txn()->confirm), 1u) << "the timer started again after it";
    ASSERT_EQ(vrkEndSendObj(handle), 0);
    ASSERT_EQ(endTxn(TXN_VOTE_COMMIT), 0);
    auto answers = lines("out 10 ConfirmResp");
    // Both transactions ran in one session, so the refusal (vote 2) of the first and the consent
    // (vote 1) of the second are listed in that order.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(field(answers[0], "vote"), "2");
    EXPECT_EQ(field(answers[1], "vote"), "1");
    // The Confirm went before the object's first Data verb.
    auto log = server.sessionLog(session());
    // Starts past the end, so that a log without a Confirm fails the ASSERT_LT below instead of
    // being indexed. The loop keeps the last match, the Confirm of the second transaction. The
    // same assertion covers the two lines read after it.
    size_t last = log.size();
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i] == "in 9 Confirm 4") last = i;
    ASSERT_LT(last + 2, log.size());
    EXPECT_EQ(log[last + 1], "out 10 ConfirmResp 5 vote=1");
    EXPECT_EQ(log[last + 2].rfind("in 7 Data", 0), 0u);
    auto objects = stored();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0], Bytes{0} + kStreamHeader + data);
}

TEST_F(Transactions, CommitAndAbort)
{
    // The client's second transaction ended (the first registered the file space) is aborted by the server.
    open("FAULT ABORT TXN 2 REASON 6\n");
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    ASSERT_EQ(send(objNameOf("/fs", "/dir", "/a"), API_SEND_BACKUP, attrOf(10), textData(10)), 0);
    ASSERT_EQ(vrkEndSendObj(handle), 0);
    uint16_t reason = 0;
    EXPECT_EQ(endTxn(TXN_VOTE_COMMIT, &reason), VRK_RC_TXN_ABORTED);
    EXPECT_EQ(reason, 6) << "the server's reason";
    EXPECT_EQ(state(), AN_ST_IDLE_BOUND);
    EXPECT_TRUE(stored().empty());

    // The application aborts: its own reason comes back.
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    ASSERT_EQ(send(objNameOf("/fs", "/dir", "/a"), API_SEND_BACKUP, attrOf(10), textData(10)), 0);
    ASSERT_EQ(vrkEndSendObj(handle), 0);
    // A vote of neither kind is refused and changes nothing.
    EXPECT_EQ(endTxn(3), VRK_RC_INVALID_VOTE);
    EXPECT_EQ(state(), AN_ST_TXN_BOUND);
    ASSERT_NE(txn(), nullptr);
    EXPECT_EQ(endTxn(TXN_VOTE_ABORT, &reason), VRK_RC_TXN_ABORTED);
    EXPECT_EQ(reason, 3);
    EXPECT_EQ(state(), AN_ST_IDLE_BOUND);
    EXPECT_TRUE(stored().empty());

    // Aborting while an object is being sent frees it.
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    // The estimate is 100000 and only 5000 bytes follow, so the object is clearly unfinished when
    // the transaction ends.
    ASSERT_EQ(send(objNameOf("/fs", "/dir", "/a"), API_SEND_BACKUP, attrOf(100000), textData(5000)), 0);
    ASSERT_EQ(state(), AN_ST_SENDING);
    // The refused commit leaves the object and the transaction open, so the abort on the next line
    // still has something to end.
    EXPECT_EQ(vrkEndTxn(handle, TXN_VOTE_COMMIT, &reason), VRK_RC_BAD_CALL_SEQUENCE) << "no commit mid-object";
    EXPECT_EQ(vrkEndTxn(handle, TXN_VOTE_ABORT, nullptr), VRK_RC_TXN_ABORTED) << "the reason may be left out";
    EXPECT_EQ(state(), AN_ST_IDLE) << "the binding mark goes with the object";
    EXPECT_EQ(globalAnchor->info->sendRec, nullptr);
    EXPECT_EQ(globalAnchor->info->txnRec, nullptr);

    // A committed one stores its objects.
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    ASSERT_EQ(send(objNameOf("/fs", "/dir", "/a"), API_SEND_BACKUP, attrOf(10), textData(10)), 0);
    ASSERT_EQ(vrkEndSendObj(handle), 0);
    EXPECT_EQ(endTxn(TXN_VOTE_COMMIT, &reason), 0);
    // One object after four transactions in this session: the three that were aborted left nothing
    // in the store.
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(Transactions, CallSequence)
{
    open();
    const objName a = objNameOf("/fs", "/dir", "/a");
    objName n = a;
    objAttrRec attr = attrOf(10);
    const Bytes ten = textData(10);
    DataBlk block = blockOf(ten);
    // Without a transaction nothing is sent.
    EXPECT_EQ(vrkSendObj(handle, API_SEND_BACKUP, nullptr, &n, &attr, nullptr), VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(vrkBeginTxn(handle + 1), VRK_RC_INVALID_HANDLE);

    // In a transaction without a binding, a binding that fails leaves no send allowed.
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    EXPECT_EQ(state(), AN_ST_TXN);
    EXPECT_EQ(vrkBeginTxn(handle), VRK_RC_BAD_CALL_SEQUENCE);
    const objName noArchive = objNameOf("/fs", "/other", "/x");
    // The failure leaves the state at AN_ST_TXN, since nothing was bound before.
    // ABindingWithoutACopyGroupSendsNothing covers the other case, where an earlier binding has
    // already set the bound state and a failed one does not take it away.
    EXPECT_EQ(bind(noArchive, API_SEND_ARCHIVE), VRK_RC_NO_ARCHIVE_CG);
    n = noArchive;
    archSendBuff archive{archSendBuffVersion, ""};
    EXPECT_EQ(vrkSendObj(handle, API_SEND_ARCHIVE, &archive, &n, &attr, nullptr), VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(state(), AN_ST_TXN);
    ASSERT_EQ(bind(noArchive, API_SEND_BACKUP), 0) << "the same object binds for backup";
    EXPECT_EQ(state(), AN_ST_TXN_BOUND);
    // A transaction in which nothing was sent commits without error, and the binding outlives it.
    ASSERT_EQ(endTxn(TXN_VOTE_COMMIT), 0);

    // Bound, but without a transaction.
    EXPECT_EQ(state(), AN_ST_IDLE_BOUND);
    n = a;
    ASSERT_EQ(bind(a, API_SEND_BACKUP), 0);
    EXPECT_EQ(vrkSendObj(handle, API_SEND_BACKUP, nullptr, &n, &attr, nullptr), VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(vrkSendData(handle, &block), VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(vrkEndSendObj(handle), VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(endTxn(TXN_VOTE_COMMIT), VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(state(), AN_ST_IDLE_BOUND);
    ASSERT_EQ(vrkBeginTxn(handle), 0);

    // While an object is being sent, only its data, its end, an abort or the end of the session.
    n = a;
    ASSERT_EQ(send(a, API_SEND_BACKUP, attrOf(10)), 0);
    EXPECT_EQ(vrkSendObj(handle, API_SEND_BACKUP, nullptr, &n, &attr, nullptr), VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(bind(a, API_SEND_BACKUP), VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(vrkBeginTxn(handle), VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(state(), AN_ST_SENDING);
    // This is the block that was refused further up, now accepted because an object is open.
    ASSERT_EQ(vrkSendData(handle, &block), 0);
    EXPECT_EQ(block.numBytes, 10u);
    ASSERT_EQ(vrkEndSendObj(handle), 0);
    EXPECT_EQ(vrkEndSendObj(handle), VRK_RC_BAD_CALL_SEQUENCE) << "a new vrkSendObj comes first";
    ASSERT_EQ(endTxn(TXN_VOTE_COMMIT), 0);

    // Termination in the middle of an object's compressed data sends nothing more and leaves nothing.
    globalAnchor->info->optObject->optP->compression = 1;
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    ASSERT_EQ(send(a, API_SEND_BACKUP, attrOf(50000), textData(5000)), 0);
    // Makes sure the case is the intended one: with no compressor there would be no unfinished
    // compressed stream to give up.
    ASSERT_NE(globalAnchor->info->sendRec->compressor, nullptr);
    EXPECT_EQ(vrkTerminate(handle), 0);
    EXPECT_EQ(globalAnchor, nullptr);
    // Works without a handle, as the log and the stored data are the server's.
    EXPECT_EQ(stored().size(), 1u) << "only the committed object";
}

// The arguments of one vrkSendObj.
struct SendArgs {
    // Held by value and built anew for each case, so that a change cannot leak into the next one.
    // The data block and the description still point to storage outside the record, which must
    // live until the call returns.
    objName n;
    objAttrRec a;
    DataBlk d;
    archSendBuff b;
};

TEST_F(Transactions, SendChecks)
{
    open();
    // Static because the case functions are lambdas turned into plain function pointers. Such a
    // lambda cannot capture a local variable, but it can use a static one.
    static const std::string d256(256, 'd');
    struct Case {
        const char *what;
        uint32_t sendType;
        // Spoils one thing in otherwise valid arguments. The cases with too long a name fill the
        // whole array and leave no terminating zero in it. Cases whose fault is the send type or a
        // null pointer change nothing here.
        void (*change)(SendArgs &);
        int rc;
        // The defaults let the other cases leave both flags out.
        bool nullName = false, nullAttr = false;
    } cases[] = {
        {"no name", 0, [](SendArgs &) {}, VRK_RC_NULL_OBJNAME, true},
        {"file space of 1025", 0, [](SendArgs &s) { memset(s.n.fs, 'f', sizeof s.n.fs); }, VRK_RC_FS_TOO_LONG},
        {"wildcard in the file space", 0, [](SendArgs &s) { strcpy(s.n.fs, "/f*"); }, VRK_RC_WILDCARD},
        {"high-level name of 1025", 0, [](SendArgs &s) { memset(s.n.hl, 'h', sizeof s.n.hl); }, VRK_RC_HL_TOO_LONG},
        {"wildcard in the high-level name", 0, [](SendArgs &s) { strcpy(s.n.hl, "/d?r"); }, VRK_RC_WILDCARD},
        {"low-level name of 257", 0, [](SendArgs &s) { memset(s.n.ll, 'l', sizeof s.n.ll); }, VRK_RC_LL_TOO_LONG},
        {"file-space form", 0, [](SendArgs &s) { strcpy(s.n.fs, "fs"); }, VRK_RC_INVALID_FS},
        {"wildcard in the low-level name", 0, [](SendArgs &s) { strcpy(s.n.ll, "/a*"); }, VRK_RC_WILDCARD},
        {"no attributes", 0, [](SendArgs &) {}, VRK_RC_NULL_OBJATTR, false, true},
        {"attribute version 3", 0, [](SendArgs &s) { s.a.version = 3; }, VRK_RC_UNSUPPORTED_VERSION},
        {"object information of 256", 0,
         [](SendArgs &s) {
             // The length alone is over the limit, with a single character behind it. The refusal
             // must therefore come before anything reads 256 bytes of information.
             s.a.objInfoLen = 256;
             s.a.objInfo = "x";
         },
         VRK_RC_OBJINFO_TOO_LONG},
        {"object type", 0, [](SendArgs &s) { s.n.objType = 3; }, VRK_RC_WRONG_OBJTYPE},
        {"send type", 4, [](SendArgs &) {}, VRK_RC_INVALID_SENDTYPE},
        {"data block version", 0, [](SendArgs &s) { s.d.version = 2; }, VRK_RC_UNSUPPORTED_VERSION},
        {"another object than the one bound", 0, [](SendArgs &s) { strcpy(s.n.ll, "/b"); }, VRK_RC_NOT_BOUND},
        {"another type than the one bound", 0, [](SendArgs &s) { s.n.objType = VRK_OBJ_DIRECTORY; }, VRK_RC_NOT_BOUND},
        {"a class not in the policy set", 0, [](SendArgs &s) { s.a.mcnameP = "nosuch"; }, VRK_RC_MCNAME_TOO_LONG},
        {"description of 256", 1, [](SendArgs &s) { s.b.description = d256.c_str(); }, VRK_RC_DESC_TOO_LONG},
        {"archive send buffer version", 1, [](SendArgs &s) { s.b.version = 2; }, VRK_RC_UNSUPPORTED_VERSION},
        {"unregistered file space", 0, [](SendArgs &s) { strcpy(s.n.fs, "/nofs"); }, VRK_RC_FS_NOT_REGISTERED},
    };
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    // One transaction serves all the cases, which works because a refused send leaves it usable.
    // The order of the library's checks matters too: a name changed to "/a*" no longer matches the
    // bound object either, yet VRK_RC_WILDCARD is expected, not VRK_RC_NOT_BOUND.
    for (const Case &c : cases) {
        Bytes bytes = textData(10);
        SendArgs s{objNameOf("/fs", "/dir", "/a"), attrOf(10), blockOf(bytes), {archSendBuffVersion, "d"}};
        c.change(s);
        // The binding is of the object before the change, except where the change is the point of the case.
        objName boundName = std::string(c.what) == "unregistered file space" ? s.n : objNameOf("/fs", "/dir", "/a");
        // A send type that is not an archive type is bound as 0, so the invalid type 4 gets a good
        // binding and is refused by the send itself.
        ASSERT_EQ(bind(boundName, apiIsArchiveSend(c.sendType) ? c.sendType : 0), 0) << c.what;
        s.d.numBytes = 77;
        EXPECT_EQ(vrkSendObj(handle, c.sendType, &s.b, c.nullName ? nullptr : &s.n, c.nullAttr ? nullptr : &s.a, &s.d),
                  c.rc)
            << c.what;
        EXPECT_EQ(state(), AN_ST_TXN_BOUND) << c.what;
        EXPECT_EQ(globalAnchor->info->sendRec, nullptr) << c.what;
        // The count must drop from 77 to 0, so the application never takes a refused buffer for
        // sent. With an unknown block version the field is not checked.
        if (s.d.version == DataBlkVersion) { EXPECT_EQ(s.d.numBytes, 0u) << c.what; }
    }

    // With ALLOWWILDCARDCH the high-level name may hold wildcards; a failed send leaves the next one free.
    globalAnchor->info->optObject->optP->allowWildcardCh = 1;
    // The same high-level name was refused with VRK_RC_WILDCARD in the cases above, so the option
    // is what makes the difference.
    ASSERT_EQ(send(objNameOf("/fs", "/d?r", "/a"), API_SEND_BACKUP, attrOf(10), textData(10)), 0);
    ASSERT_EQ(vrkEndSendObj(handle), 0);
    ASSERT_EQ(endTxn(TXN_VOTE_COMMIT), 0);
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_EQ(lines("in 141 BackIns").size(), 1u) << "no refused send reached the server";
    EXPECT_TRUE(lines("in 137 ArchIns").empty());
}

TEST_F(Transactions, TheSessionsOwnerOwnsTheObjects)
{
    open("", "", "joe");
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    const objName a = objNameOf("/fs", "/dir", "/a");
    ASSERT_EQ(bind(a, API_SEND_BACKUP), 0);
    objName n = a;
    objAttrRec attr = attrOf(0);
    // Calls the library directly and not through send(), which would pass a copy of the record and
    // hide the owner filled in.
    ASSERT_EQ(vrkSendObj(handle, API_SEND_BACKUP, nullptr, &n, &attr, nullptr), 0);
    EXPECT_STREQ(attr.owner, "joe") << "the caller's record shows the owner";
    ASSERT_EQ(vrkEndSendObj(handle), 0);
    attr = attrOf(0, "bob");
    // No new binding is made before this call or the next send: ending an object keeps its
    // binding, and the same name may be sent again.
    EXPECT_EQ(vrkSendObj(handle, API_SEND_BACKUP, nullptr, &n, &attr, nullptr), VRK_RC_OWNER_DIFFERS);
    attr = attrOf(0, "joe");
    ASSERT_EQ(vrkSendObj(handle, API_SEND_BACKUP, nullptr, &n, &attr, nullptr), 0);
    ASSERT_EQ(vrkEndSendObj(handle), 0);
    ASSERT_EQ(endTxn(TXN_VOTE_COMMIT), 0);
    auto inserts = lines("in 141 BackIns");
    ASSERT_EQ(inserts.size(), 2u);
    for (const std::string &l : inserts) EXPECT_EQ(field(l, "owner"), "joe");
}

TEST_F(Transactions, LimitsOfATransaction)
{
    open("SET MAXOBJECTS 2\n");
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    for (const char *ll : {"/a", "/b"}) {
        ASSERT_EQ(send(objNameOf("/fs", "/dir", ll), API_SEND_BACKUP, attrOf(10), textData(10)), 0) << ll;
        ASSERT_EQ(vrkEndSendObj(handle), 0);
    }
    // The limit is 2, so the third object is refused. The transaction stays open and the first two
    // can still be committed.
    EXPECT_EQ(send(objNameOf("/fs", "/dir", "/c"), API_SEND_BACKUP, attrOf(10), textData(10)), VRK_RC_TXN_LIMIT);
    EXPECT_EQ(state(), AN_ST_TXN_BOUND);
    ASSERT_EQ(endTxn(TXN_VOTE_COMMIT), 0);

    // The first object with data fixes the transaction's destination; a directory has none to compare.
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    ASSERT_EQ(send(objNameOf("/fs", "/dir", "/c"), API_SEND_BACKUP, attrOf(10), textData(10)), 0);
    ASSERT_EQ(vrkEndSendObj(handle), 0);
    EXPECT_STREQ(txn()->destination, "BACKUPPOOL");
    // The same code as for too many objects, but here one object has been sent and the limit is 2,
    // so the differing destination is the cause. The refused send is not counted, so this holds
    // for the next one too.
    EXPECT_EQ(send(objNameOf("/fs", "/other", "/x"), API_SEND_BACKUP, attrOf(10), textData(10)), VRK_RC_TXN_LIMIT)
        << "bound to a class stored elsewhere";
    EXPECT_EQ(send(objNameOf("/fs", "/other", "/y"), API_SEND_BACKUP, attrOf(0)), VRK_RC_TXN_LIMIT)
        << "an empty file has a stream too";
    ASSERT_EQ(endTxn(TXN_VOTE_COMMIT), 0);
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    ASSERT_EQ(send(objNameOf("/fs", "/other", "/x"), API_SEND_BACKUP, attrOf(10), textData(10)), 0)
        << "a transaction of its own";
    ASSERT_EQ(vrkEndSendObj(handle), 0);
    EXPECT_STREQ(txn()->destination, "OTHERPOOL");
    ASSERT_EQ(endTxn(TXN_VOTE_COMMIT), 0);
    // Two objects from the first transaction and one from each of the other two.
    EXPECT_EQ(stored().size(), 4u);
}

TEST_F(Transactions, ASendMayNameItsClass)
{
    open();
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    const objName a = objNameOf("/fs", "/dir", "/a");
    objAttrRec attr = attrOf(10);
    // Written in lower case, while the class is defined as NOARCH, so the lookup must not depend
    // on case. The name overrides the class that the binding found for /fs/dir.
    attr.mcnameP = "noarch";
    ASSERT_EQ(send(a, API_SEND_BACKUP, attr, textData(10)), 0);
    ASSERT_EQ(vrkEndSendObj(handle), 0);
    EXPECT_STREQ(txn()->destination, "OTHERPOOL") << "the named class's copy group";
    // The record still points to "noarch". Version 1 alone makes the library ignore it, so the
    // directory keeps the class of its binding.
    attr.version = 1;
    ASSERT_EQ(send(objNameOf("/fs", "", "/dir", VRK_OBJ_DIRECTORY), API_SEND_BACKUP, attr), 0)
        << "version 1 names no class";
    ASSERT_EQ(vrkEndSendObj(handle), 0);
    ASSERT_EQ(endTxn(TXN_VOTE_COMMIT), 0);
    auto inserts = lines("in 141 BackIns");
    ASSERT_EQ(inserts.size(), 2u);
    EXPECT_EQ(field(inserts[0], "mc"), std::to_string(classId("NOARCH")));
    EXPECT_NE(field(inserts[1], "mc"), std::to_string(classId("NOARCH")));
}

TEST_F(Transactions, DataMayFollowTheFirstCall)
{
    open();
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    const Bytes first = textData(10), later = textData(20);
    uint32_t taken = 55;
    // An object sent with no size estimate takes no data with the insert.
    ASSERT_EQ(send(objNameOf("/fs", "/dir", "/a"), API_SEND_BACKUP, attrOf(0), first, nullptr, &taken), 0);
    EXPECT_EQ(taken, 0u);
    EXPECT_TRUE(lines("in 7 Data").empty());
    // An empty buffer sends nothing; the next one carries the marker and the stream header.
    ASSERT_EQ(sendData({}, &taken), 0);
    EXPECT_EQ(taken, 0u);
    ASSERT_EQ(vrkSendData(handle, nullptr), 0);
    ASSERT_EQ(sendData(later, &taken), 0);
    EXPECT_EQ(taken, later.size());
    ASSERT_EQ(vrkEndSendObj(handle), 0);
    ASSERT_EQ(endTxn(TXN_VOTE_COMMIT), 0);
    auto data = stored();
    ASSERT_EQ(data.size(), 1u);
    // 1 + 10 + 20 = 31 bytes: marker and header appear once, in front of the first bytes really
    // sent.
    EXPECT_EQ(data[0], Bytes{0} + kStreamHeader + later);
}

TEST_F(Transactions, ABindingWithoutACopyGroupSendsNothing)
{
    // ARCHONLY mirrors NOARCH: it has an archive copy group and no backup one, so both kinds of
    // send can meet a class without the group they need.
    open("DEFINE MGMTCLASS STANDARD STANDARD ARCHONLY\n"
         "DEFINE COPYGROUP STANDARD STANDARD ARCHONLY TYPE ARCHIVE\n",
         "  INCLUDE /fs/archonly/* ARCHONLY\n");
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    // A good binding first, to reach the bound state. Without it the sends below would stop at the
    // call sequence, as in CallSequence, and never get to the copy group check.
    ASSERT_EQ(bind(objNameOf("/fs", "/dir", "/a"), API_SEND_BACKUP), 0);
    ASSERT_EQ(state(), AN_ST_TXN_BOUND);
    // The bindings fail after naming the object; the send passes the bind check and is refused.
    struct Case {
        objName name;
        uint32_t sendType;
        // Kept apart because the archive case reports different codes from the binding and from
        // the send, while the backup case reports the same one twice.
        int bindRc, sendRc;
    } cases[] = {
        {objNameOf("/fs", "/other", "/x"), API_SEND_ARCHIVE, VRK_RC_NO_ARCHIVE_CG, VRK_RC_ARCHIVE_NO_CG},
        {objNameOf("/fs", "/archonly", "/x"), API_SEND_BACKUP, VRK_RC_NO_BACKUP_CG, VRK_RC_NO_BACKUP_CG},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(bind(c.name, c.sendType), c.bindRc);
        objName n = c.name;
        objAttrRec attr = attrOf(10);
        archSendBuff archive{archSendBuffVersion, ""};
        EXPECT_EQ(vrkSendObj(handle, c.sendType, &archive, &n, &attr, nullptr), c.sendRc);
        EXPECT_EQ(state(), AN_ST_TXN_BOUND);
    }
    ASSERT_EQ(endTxn(TXN_VOTE_COMMIT), 0);
    EXPECT_TRUE(lines("in 141 BackIns").empty());
    EXPECT_TRUE(lines("in 137 ArchIns").empty());
}

} // namespace
