// The object data sender against the loopback test server over TCP/IP on 127.0.0.1: a transaction of files of
// several sizes, plain and compressed, a symbolic link, an empty file, a directory and an archive copy, queried
// back with BackQry and ArchQry; the stored bytes as the server keeps them; Confirms on the wire by the
// shortened test-flag intervals, and a server that answers Confirm with No. Every wait is bounded.
#include "tests/support/fakelink.h"
#include "tests/support/sendsupport.h"
#include "tests/support/testserver.h"
#include "common/com/sessobj.h"
#include "common/cu/confirm.h"
#include "common/cu/cuarch.h"
#include "common/cu/cuback.h"
#include "common/cu/cufs.h"
#include "common/cu/cuqryresp.h"
#include "common/cu/cusess.h"
#include "common/cu/cutxn.h"
#include "common/cu/cuverb.h"
#include "common/cu/sdsend.h"
#include "common/filem/filespec.h"
#include "common/fio/fiostrm.h"
#include "common/opt/optobj.h"
#include "common/ut/lzw.h"
#include "common/ut/trace.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using sendtest::attribBlock;
using sendtest::Bytes;
using sendtest::streamOf;
using sendtest::textData;
using testserver::TestServer;

// Stands in for the log output while a test runs: it prints nothing and returns the text's length,
// as a writer that had put out every character would. The text must not be null, since strlen
// reads it.
int quietLog(const char *text) { return static_cast<int>(strlen(text)); }

// The value of key=value in a verb-log line, or "" without it.
std::string value(const std::string &line, const std::string &key)
{
    // The leading space and the trailing "=" make the match a whole key, so looking for "id" can't
    // stop inside a longer key that ends in "id". A key at the very start of the line is not found
    // unless the caller puts a space in front.
    size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return "";
    at += key.size() + 2;
    // In " a=12 b=3" the key "b" is found at 5, and 5 + 1 + 2 = 8 is where "3" begins. With no
    // later space, find gives npos and substr cuts the oversized count at the end of the line, so
    // the last value on a line works too.
    return line.substr(at, line.find(' ', at) - at);
}

// Holds one client session against one server. signOn must come before item, spec and beginTxn,
// because it fills sess, fsID and confirm, which they use. The server is a member, so it is still
// alive when TearDown ends the session.
class SenderWire : public ::testing::Test {
protected:
    std::unique_ptr<TestServer> server = std::make_unique<TestServer>();
    vrktest::TempDir dir;
    std::string root;
    optionObject *options = nullptr;
    Sess_o *sess = nullptr;
    vrConfirmSettings_t *confirm = nullptr;
    // Every spec made by spec() stays here until TearDown, so it outlives the transaction items
    // that a test builds from it as locals.
    std::vector<fileSpec_t *> specs;
    // Zero until signOn has found the file space; a spec made earlier would carry 0.
    uint32_t fsID = 0;

    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        root = dir.file("fs");
        ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
        // The trace and test flags are globals of the process, so they are cleared here for the
        // flags an earlier test may have left. A test that wants shorter intervals sets them after
        // this point and before signOn.
        memset(Trace, 0, sizeof Trace);
        memset(trTestVec, 0, sizeof trTestVec);
        trServices_t services{};
        services.logText = quietLog;
        trSetServices(&services);
    }
    void TearDown() override
    {
        // Also runs after a skip or a failed assertion, when signOn may not have got far and these
        // pointers can still be null.
        sendtest::endSending(sess, options, confirm);
        for (fileSpec_t *s : specs) fmDeleteFileSpec(s);
        memset(trTestVec, 0, sizeof trTestVec);
        trSetServices(nullptr);
    }

    // Starts the server, signs on as node ALPHA and registers the test's file space.
    void signOn(bool large, const std::string &extraInit = "")
    {
        // The server must be up before anything below, as its port is read for the options and the
        // session. Extra commands follow on lines of their own. An ASSERT here leaves only signOn,
        // so callers check HasFatalFailure before going on.
        ASSERT_TRUE(server->start("REGISTER NODE ALPHA secret\n" + extraInit));
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        clientOptions *opt = options->optP;
        opt->useExtendedDataVerb = large ? 1 : 0;
        opt->tcpPortNum = server->port();
        strcpy(opt->tcpServerAddr, "127.0.0.1");
        optSetNodeNameGiven(options, true);
        sess = new_SessionObject(opt);
        ASSERT_NE(sess, nullptr);
        sess->sessFillSCBstartUp(sess, "127.0.0.1", static_cast<uint32_t>(server->port()), "alpha", COMM_METHOD_TCPIP,
                                 large ? 1 : 0, "AMENG");
        ASSERT_EQ(sess->sessInit(sess), 0);
        ASSERT_EQ(sess->sessOpen(sess), 0);
        // The sign-on exchange runs in this fixed order, and the first step that returns nonzero
        // ends signOn.
        for (int (*step)(Sess_o *) :
             {cuIdentify, cuIdentifyResp, cuSignOn, cuSignOnEnhanced, cuSignOnEResp, cuSignOnResp, cuGetAuthResult})
            ASSERT_EQ(step(sess), 0);
        // Checks what the session ended up with, not merely what was asked for; otherwise the
        // extended round could run with plain data verbs and still look good.
        ASSERT_EQ(sess->sessGetBool(sess, SESS_BOOL_LARGEBUFFERS) != 0, large);

        ASSERT_EQ(cuFSAdd(sess, root.c_str(), "EXT4", nullptr, 0, '/', 0, 0, 0, 0, 0), 0);
        // The add returns no ID here, so the file space is queried back to learn it. The loop
        // drains all answers, and only RC_MORE_DATA_END counts as a proper end; any other code is
        // an error.
        ASSERT_EQ(cuFSQry(sess, nullptr, root.c_str()), 0);
        int rc;
        uint32_t id = 0;
        while ((rc = cuGetFSQryResp(sess, {}, &id, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr)) == 0)
            fsID = id;
        ASSERT_EQ(rc, RC_MORE_DATA_END);
        ASSERT_NE(fsID, 0u);

        // Needs the session's communication timeout, so it can only be built once the session
        // exists.
        confirm = vrCreateConfirmSettings(1, sess->sessGetUint32(sess, SESS_U32_COMMTIMEOUT), large ? 1 : 0);
        ASSERT_NE(confirm, nullptr);
        vrSetupConfirmThresholds(confirm);
    }

    fileSpec_t *spec(const std::string &ll)
    {
        fileSpec_t *s = fmNewFileSpec(root.c_str(), "", ll.c_str());
        fmSetfsID(s, fsID);
        specs.push_back(s);
        return s;
    }

    TxnBlock item(uint32_t kind, const std::string &name, uint8_t compress = 0)
    {
        TxnBlock t = sendtest::makeItem(spec("/" + name), kind, compress);
        t.attrib.mcId = 1;
        t.attrib.cgId = 1;
        return t;
    }

    // Resets the Confirm count and starts the timer with each transaction, so
    // vrGetNumberOfConfirmsDone later speaks of this transaction alone. The queries call
    // cuBeginTxn directly, as they send no object.
    void beginTxn()
    {
        ASSERT_EQ(cuBeginTxn(sess), 0);
        vrInitNumberOfConfirmsDone(confirm);
        vrStartTxnConfirmTimer(confirm);
    }
    // The vote goes in as the client's wish and comes back through the same variable, so callers
    // compare the returned value. EXPECT is used because ASSERT can't be used in a function that
    // returns a value.
    uint8_t endTxn(uint8_t vote = TXN_VOTE_COMMIT)
    {
        uint8_t reason = 0;
        EXPECT_EQ(cuEndTxn(sess, &vote, &reason), 0);
        return vote;
    }

    void write(const std::string &name, const Bytes &data)
    {
        ASSERT_TRUE(sendtest::writeBytes(root + "/" + name, data));
    }
    // Log lines of the first session that start with the prefix, once the session has closed.
    std::vector<std::string> logLines(const std::string &prefix)
    {
        std::vector<std::string> out;
        for (const std::string &l : server->sessionLog(1, "close"))
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
};

struct Object {
    const char *name;
    uint32_t kind;
    uint8_t compress;
    int repo;  // 11 backup, 10 archive
    bool data; // data verbs follow the insert
};

// The order matters: entry i is matched with items[i] and with the i-th "stored" line of the
// server log. Seven entries go to backup and one to archive, the counts checked after the queries.
const Object kObjects[] = {
    {"empty", TXN_BACK_FILE, 0, 11, false}, {"small", TXN_BACK_FILE, 2, 11, true},
    {"plain", TXN_BACK_FILE, 0, 11, true},  {"big", TXN_BACK_FILE, 2, 11, true},
    {"noise", TXN_BACK_FILE, 2, 11, true}, // grows when compressed: goes plain
    {"link", TXN_BACK_LINK, 0, 11, true},   {"sub", TXN_BACK_DIR, 0, 11, false},
    {"kept", TXN_ARCH_FILE, 2, 10, true},
};

TEST_F(SenderWire, TransactionOfObjectsQueriedBack)
{
    if (!sendtest::haveUncompress()) GTEST_SKIP() << "uncompress not installed (package ncompress, tools/install-deps)";
    for (bool large : {false, true}) {
        SCOPED_TRACE(large ? "extended data verbs" : "data verbs");
        if (large) {
            // A fresh server, session and file space for the second form.
            sendtest::endSending(sess, options, confirm);
            server = std::make_unique<TestServer>();
            // The directory must be empty again, or the symlink and mkdir calls below would fail
            // on names left from the first round.
            std::filesystem::remove_all(root);
            ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
        }
        write("empty", {});
        write("small", textData(2000));
        write("plain", textData(70000));
        write("big", textData(400000));
        write("noise", sendtest::randomData(3000, 5));
        ASSERT_EQ(symlink("plain", (root + "/link").c_str()), 0);
        ASSERT_EQ(mkdir((root + "/sub").c_str(), 0755), 0);
        write("kept", textData(9000));
        signOn(large);
        // Also catches a failed write above, whose ASSERT left only the helper.
        if (HasFatalFailure()) return;

        std::vector<TxnBlock> items;
        char description[] = "sender round trip";
        beginTxn();
        for (const Object &o : kObjects) {
            SCOPED_TRACE(o.name);
            items.push_back(item(o.kind, o.name, o.compress));
            // Valid only within this pass: the next push_back may move the vector's elements.
            TxnBlock &t = items.back();
            if (o.repo == 10) t.description = description;
            ASSERT_EQ(sdSendObj(sess, &t, nullptr, nullptr, confirm, 0, nullptr), 0);
            EXPECT_EQ(t.bytesSent.lo != 0, o.data);
        }
        ASSERT_EQ(endTxn(), TXN_VOTE_COMMIT);

        // Every attribute record read back equals the one sent, by its wire form.
        std::map<std::string, Attrib> backups, archives;
        std::map<std::string, std::string> descriptions;
        char hl[1024], ll[1024], desc[256];
        Attrib attr;
        ServerAttrib sAttr;
        uint32_t id = 0;
        int rc;
        ASSERT_EQ(cuBeginTxn(sess), 0);
        ASSERT_EQ(cuBackQry(sess, "ALPHA", spec("/*"), 255, 0, 0, nullptr, 1, 2, nullptr), 0);
        while ((rc = cuGetBackQryResp(sess, &id, hl, ll, &attr, &sAttr)) == 0) {
            EXPECT_EQ(id, fsID);
            // The key is the joined name, such as "/small", which the lookup below builds from "/"
            // and the table's name. A name returned twice would overwrite its entry, so the sizes
            // below count distinct names.
            backups[std::string(hl) + ll] = attr;
        }
        EXPECT_EQ(rc, RC_MORE_DATA_END);
        ASSERT_EQ(cuBeginTxn(sess), 0);
        ASSERT_EQ(
            cuArchQry(sess, "ALPHA", spec("/*"), 255, 0, 0, nullptr, 2, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
        while ((rc = cuGetArchQryResp(sess, &id, hl, ll, &attr, &sAttr, desc)) == 0) {
            archives[std::string(hl) + ll] = attr;
            descriptions[std::string(hl) + ll] = desc;
        }
        EXPECT_EQ(rc, RC_MORE_DATA_END);
        EXPECT_EQ(backups.size(), 7u);
        EXPECT_EQ(archives.size(), 1u);
        for (size_t i = 0; i < items.size(); ++i) {
            const Object &o = kObjects[i];
            SCOPED_TRACE(o.name);
            auto &found = o.repo == 10 ? archives : backups;
            auto it = found.find(std::string("/") + o.name);
            ASSERT_NE(it, found.end());
            EXPECT_TRUE(attribBlock(it->second) == attribBlock(items[i].attrib));
            EXPECT_EQ(it->second.size.lo, items[i].attrib.size.lo);
        }
        EXPECT_EQ(descriptions["/kept"], "sender round trip");
        // logLines waits for the session's close, so the session must be closed before the log is
        // read.
        ASSERT_EQ(sess->sessClose(sess), 0);

        // The stored bytes, insert by insert.
        std::vector<std::string> stored = logLines("stored ");
        ASSERT_EQ(stored.size(), items.size());
        bool extendedSeen = !logLines("in 256 ExtendedData").empty() || !logLines("in 8 ExtendedData").empty();
        EXPECT_EQ(extendedSeen, large);
        for (size_t i = 0; i < items.size(); ++i) {
            const Object &o = kObjects[i];
            SCOPED_TRACE(o.name);
            std::string file = value(" " + stored[i], "file");
            if (!o.data) {
                EXPECT_EQ(file, "-");
                continue;
            }
            const std::string keptText = server->storedBytes(std::stoull(value(" " + stored[i], "id")));
            Bytes kept(keptText.begin(), keptText.end());
            ASSERT_FALSE(kept.empty());
            // A link's data is the bare target text, with no indicator byte in front, so it is
            // compared before the file checks.
            if (o.kind == TXN_BACK_LINK) {
                EXPECT_EQ(std::string(kept.begin(), kept.end()), "plain");
                continue;
            }
            Bytes stream = streamOf(items[i]);
            // Asking for compression is not enough: "noise" asks for it but is stored plain. So
            // "small" must start with 2, while "noise" and "plain" start with 0.
            bool compressed = o.compress && std::string(o.name) != "noise";
            EXPECT_EQ(kept[0], compressed ? 2 : 0);
            if (!compressed) {
                EXPECT_TRUE(Bytes(kept.begin() + 1, kept.end()) == stream);
                continue;
            }
            // After the indicator byte, the classic tool reads the stream once its header is the classic one.
            EXPECT_TRUE(sendtest::uncompressObject(kept, dir) == stream);
        }
    }
}

// CONFIRMINIT 1 and CONFIRMTXNTIME 2 with a callback that takes its time over every data verb: the Confirms come
// between the object's data verbs, each answered Yes, and the object is stored whole.
TEST_F(SenderWire, ConfirmsBetweenDataVerbsByTheTestFlags)
{
    trTestVec[TEST_CONFIRMINIT] = {1, 1};
    trTestVec[TEST_CONFIRMTXNTIME] = {1, 2};
    signOn(false);
    if (HasFatalFailure()) return;
    write("f", textData(40 * 32764));
    TxnBlock t = item(TXN_BACK_FILE, "f");
    auto slow = [](int, TxnBlock *, void *) {
        // At 80 ms for each of 41 data verbs the send lasts at least about 3.3 seconds, enough for
        // the first interval to pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        return static_cast<int>(RC_CONTINUE);
    };
    beginTxn();
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(sdSendObj(sess, &t, slow, nullptr, confirm, 0, nullptr), 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(endTxn(), TXN_VOTE_COMMIT);
    uint32_t confirms = vrGetNumberOfConfirmsDone(confirm);
    ASSERT_EQ(sess->sessClose(sess), 0);

    // The first Confirm within a second of the start, later ones at least a second apart.
    EXPECT_GE(confirms, 1u);
    // The cast drops the fraction: a send of 3.4 seconds allows at most 3 + 1 = 4 Confirms.
    EXPECT_LE(confirms, static_cast<uint32_t>(seconds) + 1);
    std::vector<std::string> verbs;
    for (const std::string &l : server->sessionLog(1, "close"))
        if (l.rfind("in ", 0) == 0 || l.rfind("out 10 ", 0) == 0) verbs.push_back(l);
    size_t data = 0, confirmsSeen = 0, sinceLast = 0;
    bool inObject = false;
    for (const std::string &l : verbs) {
        if (l.rfind("in 141 ", 0) == 0) inObject = true;
        if (l.rfind("in 19 ", 0) == 0) inObject = false;
        if (l.rfind("in 7 ", 0) == 0) {
            ++data;
            ++sinceLast;
        }
        if (l.rfind("in 9 ", 0) == 0) {
            EXPECT_TRUE(inObject && data > 0) << "a Confirm outside the object's data";
            // One second holds about twelve verbs at 80 ms, so five leaves room for a slow
            // machine. The first Confirm has no predecessor and is exempt.
            if (confirmsSeen > 0) { EXPECT_GE(sinceLast, 5u) << "Confirms closer than the later interval allows"; }
            ++confirmsSeen;
            sinceLast = 0;
        }
        if (l.rfind("out 10 ", 0) == 0) { EXPECT_EQ(value(l, "vote"), "1"); }
    }
    EXPECT_EQ(confirmsSeen, confirms);
    // The text fills 40 blocks of 32764 bytes, and the indicator byte in front pushes the stream
    // into one more verb.
    EXPECT_EQ(data, 41u);
    std::vector<std::string> stored = logLines("stored ");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(value(stored[0], "size"), std::to_string(t.bytesSent.lo));
}

TEST_F(SenderWire, ConfirmAnsweredNoByTheServer)
{
    trTestVec[TEST_CONFIRMINIT] = {1, 1};
    signOn(false, "FAULT CONFIRM NO\n");
    if (HasFatalFailure()) return;
    // Ten blocks leave plenty unsent after the first verb, so a call count of 1 shows that the
    // sender stopped at the refusal.
    write("f", textData(10 * 32764));
    TxnBlock t = item(TXN_BACK_FILE, "f");
    // The first data verb takes long enough for the first interval to pass.
    auto slowOnce = [](int, TxnBlock *, void *data) {
        auto *calls = static_cast<int *>(data);
        // The postfix increment tests the old count, so only the first call sleeps; 1100 ms just
        // exceeds the one-second interval.
        if ((*calls)++ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        return static_cast<int>(RC_CONTINUE);
    };
    int calls = 0;
    beginTxn();
    // EXPECT lets the test go on to the abort even if the code differs.
    EXPECT_EQ(sdSendObj(sess, &t, slowOnce, &calls, confirm, 0, nullptr), RC_CONFIRM_NO);
    EXPECT_EQ(calls, 1);
    // The engine ends the transaction with an abort; nothing is kept.
    EXPECT_EQ(endTxn(TXN_VOTE_ABORT), TXN_VOTE_ABORT);
    ASSERT_EQ(sess->sessClose(sess), 0);
    EXPECT_TRUE(logLines("stored ").empty());
    std::vector<std::string> answers = logLines("out 10 ");
    // Exactly one answer: the sender did not ask again after the No.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(value(answers[0], "vote"), "2");
}

} // namespace
