// The transaction flush against the loopback test server: the reports of a list of one item, an item that
// fails in the middle of a pass, objects that change while they are sent by copy-group serialization, server
// aborts for volume mounts and for storage space, a skipped item, the ENDTXN test flag, the verbs of expiry,
// rebinding and archive deletion, and a session lost in the middle of a flush, after which only what is not
// yet committed or retired goes again.
#include "tests/common/ba/txnfixture.h"
#include "common/cu/cuqryresp.h"
#include "common/mem/mempool.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using txnfixture::Class;
using txnfixture::Event;
using txnfixture::value;

// Faults of the server are counted by its EndTxn verbs; the fixture's own set-up ends one transaction.
std::string abortTxn(int nthOfTheTest, int reason)
{
    return "FAULT ABORT TXN " + std::to_string(nthOfTheTest + 1) + " REASON " + std::to_string(reason) + "\n";
}

class Flush : public txnfixture::TxnFixture {
protected:
    std::string faults;
    std::string moreInit() const override { return faults; }
    void SetUp() override {}
    void start(const std::string &init)
    {
        faults = init;
        TxnFixture::SetUp();
    }
    // The votes and reasons of the client's EndTxn verbs after the fixture's own.
    std::vector<std::string> endTxns()
    {
        std::vector<std::string> v;
        for (const std::string &l : logged("in EndTxn")) v.push_back(value(l, "vote") + "/" + value(l, "reason"));
        if (!v.empty()) v.erase(v.begin());
        return v;
    }
    // Copies stored by every session of the server, by low-level name as it travels.
    size_t storedCopies()
    {
        size_t n = 0;
        for (const std::string &l : server.verbLog())
            if (l.find(" stored ") != std::string::npos) ++n;
        return n;
    }
};

TEST_F(Flush, ListOfOneItemIsReportedSentAfterEndTxn)
{
    start(abortTxn(1, 15));
    newList(TL_TYPE_INCREMENTAL);
    ASSERT_EQ(backUp("/a", 100), 0);
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(tlEnd(list), 0);
    const std::vector<Event> expected = {
        {BA_CB_START, "/a", 0}, {BA_CB_STATS, "", 0},  {BA_CB_SENT, "/a", 157},    {BA_CB_START, "/a", 157},
        {BA_CB_STATS, "", 0},   {BA_CB_SENT, "/a", 0}, {BA_CB_COMMITTED, "/a", 0},
    };
    EXPECT_EQ(events, expected) << "sent again after the server's abort with reason 15";
    EXPECT_EQ(endTxns(), (std::vector<std::string>{"1/0", "1/0"}));
}

TEST_F(Flush, AnItemThatFailsEndsThePassAndIsRetiredInTheNext)
{
    start("");
    newList(TL_TYPE_INCREMENTAL);
    ASSERT_EQ(backUp("/a", 10), 0);
    ASSERT_EQ(backUp("/b", 10), 0);
    ASSERT_EQ(backUp("/c", 10), 0);
    ASSERT_EQ(unlink((root + "/b").c_str()), 0);
    ASSERT_EQ(tlEnd(list), 0);
    const std::vector<Event> expected = {
        {BA_CB_START, "/a", 0}, {BA_CB_SENT, "/a", 0},      {BA_CB_START, "/b", 0}, {BA_CB_SENT, "/b", 104},
        {BA_CB_STATS, "", 0},   {BA_CB_START, "/a", 0},     {BA_CB_SENT, "/a", 0},  {BA_CB_FAILED, "/b", 104},
        {BA_CB_STATS, "", 0},   {BA_CB_COMMITTED, "/a", 0}, {BA_CB_START, "/c", 0}, {BA_CB_SENT, "/c", 0},
        {BA_CB_STATS, "", 0},   {BA_CB_COMMITTED, "/c", 0},
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(endTxns(), (std::vector<std::string>{"2/3", "1/0", "1/0"}));
    EXPECT_EQ(logged("stored").size(), 2u);
}

TEST_F(Flush, ObjectsThatChangeWhileSentBySerialization)
{
    struct Case {
        const char *what;
        uint8_t serialization;
        size_t sends;
        bool committed;
    };
    const Case cases[] = {
        {"static fails at once", CG_SER_STATIC, 1, false},
        {"shared static fails after the retries", CG_SER_SHARED_STATIC, 3, false},
        {"shared dynamic is taken after the retries", CG_SER_SHARED_DYNAMIC, 3, true},
        {"dynamic is taken at once", CG_SER_DYNAMIC, 1, true},
        {"no serialization fails like shared static", 0, 3, false},
    };
    start("");
    options->optP->maxRetries = 2;
    // Every piece of data sent makes the object grow.
    std::string growing;
    onData = [&] {
        FILE *f = fopen(growing.c_str(), "a");
        if (f) {
            fputc('+', f);
            fclose(f);
        }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Class cls{7, "BACKUPPOOL", c.serialization};
        newList(TL_TYPE_INCREMENTAL);
        events.clear();
        growing = root + "/g";
        ASSERT_EQ(backUp("/g", 50, &cls), 0);
        ASSERT_EQ(tlEnd(list), 0);
        EXPECT_EQ(countOf(BA_CB_START, "/g"), c.sends);
        if (c.committed) {
            EXPECT_EQ(countOf(BA_CB_COMMITTED, "/g"), 1u);
            EXPECT_EQ(countOf(BA_CB_FAILED), 0u);
        } else {
            EXPECT_EQ(countOf(BA_CB_COMMITTED), 0u);
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.back(), (Event{BA_CB_FAILED, "/g", RC_OBJ_CHANGED}));
        }
        tlDeleteTransaction(list);
        list = nullptr;
    }
}

class MediaWait : public Flush {
protected:
    std::vector<int> mediaAnswers; // answers to the questions, in turn
    void SetUp() override {}
    // Five items whose first transaction the server aborts with reason 9; prompting for mounts.
    void run(const std::string &init)
    {
        start(init);
        options->optP->tapePrompt = 1;
        answer = [this](int code, TxnBlock *t) -> int {
            if (code != BA_CB_MEDIA_WAIT || t->rc != 0) return RC_CONTINUE;
            int a = mediaAnswers.empty() ? RC_CONTINUE : mediaAnswers.front();
            if (!mediaAnswers.empty()) mediaAnswers.erase(mediaAnswers.begin());
            return a;
        };
        newList(TL_TYPE_INCREMENTAL);
        for (int i = 1; i <= 5; ++i) ASSERT_EQ(backUp("/f" + std::to_string(i), 10), 0);
    }
    // The mount-wait bytes of the BackIns verbs of each transaction.
    std::vector<std::string> waitsByTransaction()
    {
        std::vector<std::string> out(1);
        for (const std::string &l : server.sessionLog(1)) {
            if (l.find(" BackIns ") != std::string::npos) out.back() += value(l, "wait");
            if (l.find(" EndTxn ") != std::string::npos && l.rfind("in", 0) == 0) out.push_back("");
        }
        out.pop_back();
        if (!out.empty()) out.erase(out.begin()); // the fixture's own transaction
        return out;
    }
};

TEST_F(MediaWait, WithoutTheEnhancedListEveryItemGoesAloneAndTheFirstAsks)
{
    mediaAnswers = {BA_MEDIA_WAIT};
    run("SET FUNCTION 6 OFF\n" + abortTxn(1, 9) + abortTxn(2, 9));
    ASSERT_EQ(tlEnd(list), 0);
    const std::vector<Event> mounts = {{BA_CB_MEDIA_WAIT, "/f1", 0}, {BA_CB_MEDIA_WAIT, "/f1", 1}};
    std::vector<Event> got;
    for (const Event &e : events)
        if (e.code == BA_CB_MEDIA_WAIT) got.push_back(e);
    EXPECT_EQ(got, mounts) << "asked once, then told that the client waits";
    // The five together, /f1 alone (aborted again), /f1 alone waiting for its mount, then the others alone.
    EXPECT_EQ(waitsByTransaction(), (std::vector<std::string>{"11111", "1", "2", "1", "1", "1", "1"}));
    EXPECT_EQ(countOf(BA_CB_COMMITTED), 5u);
}

TEST_F(MediaWait, WithTheEnhancedListTheFirstAsksAndAllWaitTogether)
{
    mediaAnswers = {BA_MEDIA_ASK};
    run(abortTxn(1, 9));
    ASSERT_EQ(tlEnd(list), 0);
    EXPECT_EQ(countOf(BA_CB_MEDIA_WAIT), 2u) << "the question and the notice for the first item only";
    EXPECT_EQ(waitsByTransaction(), (std::vector<std::string>{"11111", "22222"}));
    EXPECT_EQ(countOf(BA_CB_COMMITTED), 5u);
}

TEST_F(MediaWait, AnswersThatSkipOrStop)
{
    struct Case {
        int answer;
        int endRc;
        size_t failed;
    };
    for (const Case &c : {Case{BA_MEDIA_SKIP_ALL, 0, 5}, Case{RC_ABORT_BY_USER, RC_ABORT_BY_USER, 0}}) {
        SCOPED_TRACE(c.answer);
        mediaAnswers = {c.answer};
        run(abortTxn(1, 9));
        EXPECT_EQ(tlEnd(list), c.endRc);
        EXPECT_EQ(countOf(BA_CB_MEDIA_WAIT), 1u) << "asked once";
        EXPECT_EQ(countOf(BA_CB_FAILED), c.failed);
        for (const Event &e : events)
            if (e.code == BA_CB_FAILED) { EXPECT_EQ(e.rc, BA_ANSWER_SKIP); }
        EXPECT_EQ(countOf(BA_CB_COMMITTED), 0u);
        TearDown();
        events.clear();
    }
}

TEST_F(Flush, ServerOutOfSpace)
{
    struct Case {
        const char *what;
        uint32_t verbosity;
        std::vector<size_t> sizes; // objects, each in a pass of its own after the first abort
        int faults;                // server aborts with reason 11
        int endRc;
        size_t failed;
    };
    const Case cases[] = {
        {"a large object fails and the run goes on", 4, {400000}, 1, TL_RC_SPACE, 1},
        {"a small object ends the flush", 4, {200000}, 1, TL_RC_SPACE, 0},
        {"quiet: the object fails, the end is not told", 0, {400000}, 1, 0, 1},
        {"the fourth abort without a commit ends the flush", 4, {400000, 400000, 400000, 400000}, 5, TL_RC_SPACE, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string init;
        for (int i = 1; i <= c.faults; ++i) init += abortTxn(i, 11);
        start(init);
        newList(TL_TYPE_INCREMENTAL, 1u << 30, 256, c.verbosity);
        for (size_t i = 0; i < c.sizes.size(); ++i) ASSERT_EQ(backUp("/s" + std::to_string(i), c.sizes[i]), 0);
        EXPECT_EQ(tlEnd(list), c.endRc);
        EXPECT_EQ(countOf(BA_CB_FAILED), c.failed);
        for (const Event &e : events)
            if (e.code == BA_CB_FAILED) { EXPECT_EQ(e.rc, TL_RC_SPACE); }
        EXPECT_EQ(countOf(BA_CB_ABORTED), c.endRc ? 1u : 0u);
        if (c.endRc) {
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.back(), (Event{BA_CB_ABORTED, "", c.endRc}));
        }
        TearDown();
        events.clear();
    }
}

TEST_F(Flush, ServerAbortReasons)
{
    struct Case {
        const char *what;
        int reason;
        int items;
        int endRc;
        std::vector<std::string> endTxns; // the client's votes, the aborted transaction first
        size_t failed;                    // items reported failed, with the reason as their code
        std::string estimates;            // the size estimates of the BackIns verbs
    };
    const Case cases[] = {
        {"reason 15: sent again together", 15, 2, 0, {"1/0", "1/0"}, 0, "1024 1024 1024 1024"},
        {"reason 13: sent again with a larger estimate", 13, 1, 0, {"1/0", "1/0"}, 0, "1024 103424"},
        {"reason 2 on several items: each alone", 2, 2, 0, {"1/0", "1/0", "1/0"}, 0, "1024 1024 1024 1024"},
        {"reason 2 on one item: it fails", 2, 1, 0, {"1/0"}, 1, "1024"},
        {"reason 3 from the server ends the flush", 3, 2, 3, {"1/0"}, 0, "1024 1024"},
        {"reason 6 ends the flush", 6, 1, 6, {"1/0"}, 0, "1024"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start(abortTxn(1, c.reason));
        newList(TL_TYPE_INCREMENTAL);
        for (int i = 0; i < c.items; ++i) ASSERT_EQ(backUp("/r" + std::to_string(i), 10), 0);
        EXPECT_EQ(tlEnd(list), c.endRc);
        EXPECT_EQ(endTxns(), c.endTxns);
        EXPECT_EQ(countOf(BA_CB_FAILED), c.failed);
        if (c.failed) {
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.back(), (Event{BA_CB_FAILED, "/r0", c.reason}));
        }
        std::string estimates;
        for (const std::string &l : logged("in BackIns")) estimates += (estimates.empty() ? "" : " ") + value(l, "est");
        EXPECT_EQ(estimates, c.estimates);
        if (c.reason == 6) {
            EXPECT_NE(messages.errorLog().find("reason 6"), std::string::npos) << messages.errorLog();
        }
        TearDown();
        events.clear();
    }
}

TEST_F(Flush, ASkippedItemIsNotSentAndThePassCommitsUpToIt)
{
    start("");
    answer = [](int code, TxnBlock *t) -> int {
        return code == BA_CB_START && strcmp(t->fileSpec->ll, "/b") == 0 ? BA_ANSWER_SKIP : RC_CONTINUE;
    };
    newList(TL_TYPE_INCREMENTAL);
    for (const char *n : {"/a", "/b", "/c"}) ASSERT_EQ(backUp(n, 10), 0);
    ASSERT_EQ(tlEnd(list), 0);
    const std::vector<Event> expected = {
        {BA_CB_START, "/a", 0},  {BA_CB_SENT, "/a", 0}, {BA_CB_START, "/b", 0},     {BA_CB_SENT, "/b", 0},
        {BA_CB_FAILED, "/b", 0}, {BA_CB_STATS, "", 0},  {BA_CB_COMMITTED, "/a", 0}, {BA_CB_START, "/c", 0},
        {BA_CB_SENT, "/c", 0},   {BA_CB_STATS, "", 0},  {BA_CB_COMMITTED, "/c", 0},
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(logged("in BackIns").size(), 2u) << "nothing of /b went out";
}

TEST_F(Flush, TheEndTxnTestFlagTurnsCommitsIntoAborts)
{
    start("");
    trTestVec[TEST_ENDTXN] = {1, 12};
    newList(TL_TYPE_INCREMENTAL);
    ASSERT_EQ(backUp("/a", 10), 0);
    ASSERT_EQ(backUp("/b", 10), 0);
    EXPECT_EQ(tlEnd(list), 0);
    EXPECT_EQ(countOf(BA_CB_COMMITTED), 0u);
    EXPECT_EQ(countOf(BA_CB_FAILED, "/a"), 1u);
    EXPECT_EQ(countOf(BA_CB_FAILED, "/b"), 1u);
    for (const Event &e : events)
        if (e.code == BA_CB_FAILED) { EXPECT_EQ(e.rc, 12); }
    EXPECT_EQ(endTxns().size(), 3u) << "both together, then each alone";
}

TEST_F(Flush, ExpiryRebindArchiveDeletionAndItemsNoVerbCanCarry)
{
    start("");
    ASSERT_EQ(storeBackup("", "/x", CU_OBJ_FILE, 1), 0);
    ASSERT_EQ(storeArchive("", "/y", CU_OBJ_FILE, 1, "old"), 0);
    ASSERT_EQ(cuBeginTxn(sess), 0);
    ASSERT_EQ(
        cuArchQry(sess, "ALPHA", name("", "/y"), CU_OBJ_FILE, 0, 0, "", 1, nullptr, nullptr, nullptr, nullptr, "old"),
        0);
    uint32_t id = 0;
    char hl[64], ll[64], descr[64];
    Attrib got;
    ServerAttrib archived;
    ASSERT_EQ(cuGetArchQryResp(sess, &id, hl, ll, &got, &archived, descr), 0);
    ServerAttrib end;
    ASSERT_EQ(cuGetArchQryResp(sess, &id, hl, ll, &got, &end, descr), 121);

    newList(TL_TYPE_ARCHIVE_DELETE);
    Attrib stored = bafixture::objectAttrib(ATTR_TYPE_FILE, 0, 1);
    stored.mcId = bafixture::kMgmtClass;
    stored.cgId = bafixture::kCopyGroup;
    ASSERT_EQ(tlBackRebind(list, name("", "/x"), &stored, 9), 0);
    ASSERT_EQ(tlBackObj(list, TXN_BACK_EXPIRE, name("", "/x"), &stored), 0);
    ASSERT_EQ(tlArchDel(list, name("", "/y"), &stored, archived.objId), 0);
    // Without a copy group, and of a kind no verb carries: retired or refused without reaching the server.
    Attrib noGroup = stored;
    noGroup.cgId = 0;
    ASSERT_EQ(tlBackObj(list, TXN_BACK_EXPIRE, name("", "/z"), &noGroup), 0);
    ASSERT_EQ(tlEnd(list), 0);
    EXPECT_EQ(countOf(BA_CB_COMMITTED), 3u);
    EXPECT_EQ(countOf(BA_CB_FAILED, "/z"), 1u);
    // The item without a copy group aborts the first pass like any failing item; the others go again.
    ASSERT_EQ(logged("in BackRebind").size(), 2u);
    EXPECT_EQ(value(logged("in BackRebind")[0], "mc"), "9");
    EXPECT_EQ(logged("in BackDel").size(), 2u);
    EXPECT_EQ(logged("in ArchDel").size(), 2u);
    EXPECT_EQ(endTxns(), (std::vector<std::string>{"1/0", "1/0", "2/3", "1/0"})) << "two copies stored, two passes";

    ASSERT_EQ(cuBeginTxn(sess), 0);
    ASSERT_EQ(cuBackQry(sess, "ALPHA", name("", "/x"), CU_OBJ_FILE, 0, 0, nullptr, CU_STATE_ANY, CU_QRY_FALSE, nullptr),
              0);
    ServerAttrib sAttr;
    ASSERT_EQ(cuGetBackQryResp(sess, &id, hl, ll, &got, &sAttr), 0);
    EXPECT_EQ(sAttr.state, CU_STATE_INACTIVE) << "expired";
    EXPECT_EQ(got.mcId, 9u) << "rebound";
    ASSERT_EQ(cuGetBackQryResp(sess, &id, hl, ll, &got, &sAttr), 121);

    // A kind that no verb carries ends the flush.
    ASSERT_EQ(tlInit(list), 0);
    events.clear();
    ASSERT_EQ(tlBackObj(list, 3, name("", "/x"), &stored), 0);
    EXPECT_EQ(tlEnd(list), RC_UNEXPECTED_ERRNO);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), (Event{BA_CB_ABORTED, "", RC_UNEXPECTED_ERRNO}));
    ASSERT_FALSE(endTxns().empty());
    EXPECT_EQ(endTxns().back(), "2/3") << "the open transaction was ended with an abort vote";
}

class LostSession : public Flush {
protected:
    void SetUp() override {}
};

TEST_F(LostSession, OnlyWhatIsNotDoneGoesAgainAfterTheReopen)
{
    struct Case {
        const char *what;
        uint16_t duration;             // minutes of reconnect attempts; 0 none
        std::string faults;            // how /a comes to commit before /c is sent for the last time
        bool skipB;                    // /b is skipped the first time it starts
        std::vector<size_t> committed; // commits of /a, /b and /c
        std::vector<size_t> starts;    // starts of /a, /b and /c
        size_t stored;
    };
    const Case cases[] = {
        // The server's abort with reason 2 sends each item alone: /a and /b commit, the link goes down at /c.
        {"committed items are not sent again", 1, abortTxn(1, 2), false, {1, 1, 1}, {2, 2, 3}, 3},
        // The skip closes the first pass after /b: /a commits, and the link goes down at /c.
        {"a skipped item stays skipped", 1, "", true, {1, 0, 1}, {1, 1, 2}, 2},
        {"no reopen", 0, "", true, {1, 0, 0}, {1, 1, 1}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start(c.faults);
        options->optP->commRestartDuration = c.duration;
        options->optP->commRestartInterval = 0;
        bool cut = false;
        answer = [&](int code, TxnBlock *t) -> int {
            if (code != BA_CB_START) return RC_CONTINUE;
            if (c.skipB && strcmp(t->fileSpec->ll, "/b") == 0 && countOf(BA_CB_START, "/b") == 1) return BA_ANSWER_SKIP;
            if (strcmp(t->fileSpec->ll, "/c") == 0 && !cut && countOf(BA_CB_COMMITTED, "/a") > 0) {
                cut = true;
                sess->sessTcpShutDown(sess);
            }
            return RC_CONTINUE;
        };
        newList(TL_TYPE_INCREMENTAL);
        for (const char *n : {"/a", "/b", "/c"}) ASSERT_EQ(backUp(n, 10), 0);
        int rc = tlEnd(list);
        EXPECT_TRUE(cut);
        std::vector<size_t> committed, starts;
        for (const char *n : {"/a", "/b", "/c"}) {
            committed.push_back(countOf(BA_CB_COMMITTED, n));
            starts.push_back(countOf(BA_CB_START, n));
        }
        EXPECT_EQ(committed, c.committed);
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(storedCopies(), c.stored) << "one version of each object at most";
        if (c.duration) {
            EXPECT_EQ(rc, 0);
            for (int code : {BA_CB_REOPEN_ASK, BA_CB_REOPEN_DONE}) EXPECT_EQ(countOf(code), 1u) << code;
            EXPECT_EQ(countOf(BA_CB_FAILED, "/b"), c.skipB ? 1u : 0u) << "reported once";
        } else {
            EXPECT_LT(rc, 0) << "the communication failure is the result";
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.back(), (Event{BA_CB_ABORTED, "", rc}));
            EXPECT_EQ(countOf(BA_CB_REOPEN_ASK), 0u);
        }
        TearDown();
        events.clear();
        answer = nullptr;
    }
}

} // namespace
