// The server-driven restore against a scripted server stream: the answers the client owes inside the stream
// (Confirm while writing and between objects, an EndTxn of any vote, a mount request by the media-wait state),
// a server that cannot restart and the user's choice, names that would leave the restore's directory, objects
// passed over by IFNEWER, objects the server cannot send, a stream that breaks the protocol, a destination
// directory changed between two objects, and the links a killed restore left. Every verb the script holds must
// be read, so that the session stays in step.
#include "common/ba/nqrest.h"
#include "common/ba/rcout.h"
#include "common/ba/restexec.h"
#include "common/ba/restobj.h"
#include "common/ba/rsverb.h"
#include "common/com/verb.h"
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/fio/fiosafe.h"
#include "common/ut/byteorder.h"
#include "tests/common/ba/restfixture.h"
#include "tests/support/extcmd.h"
#include "tests/support/sendsupport.h"
#include "tests/support/sessfixture.h"
#include "tests/support/tracecapture.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using fakelink::verb;
using resttest::Event;
using resttest::Script;
using resttest::scripted;
using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

// Takes the string by its length, so a zero byte inside it survives and no terminator is added.
// The name with a zero in the middle, among the refused names, relies on this.
Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// A verb of fixedLen bytes whose {offset, length} pairs at the given offsets hold the fields in order.
Bytes withFields(uint32_t type, uint32_t fixedLen, const std::vector<std::pair<uint32_t, Bytes>> &fields)
{
    // The pair offsets count from the start of the verb, header included, while body begins after
    // the header. That is why VB_HDR_LEN is taken off the size here and off each position below.
    // Fixed bytes that no pair covers stay zero.
    Bytes body(fixedLen - VB_HDR_LEN, 0), var;
    for (const auto &[pair, value] : fields) {
        // The offset is read before the value is appended, so it counts from the start of the
        // variable part. For mediaMount("VOL1", "VOL2", "/d", "a") the variable part is
        // "VOL1VOL2/d/a" and the offset/length pairs are 0/4, 4/4, 8/3 and 11/1. Both halves are
        // 16 bits wide, so a longer offset or value would be cut by the cast.
        SetTwo(body.data() + pair - VB_HDR_LEN, static_cast<uint16_t>(var.size()));
        SetTwo(body.data() + pair - VB_HDR_LEN + 2, static_cast<uint16_t>(value.size()));
        var.insert(var.end(), value.begin(), value.end());
    }
    body.insert(body.end(), var.begin(), var.end());
    return verb(type, body);
}

// The object header of path and name as the server sends them: the delimiter that ends the path is the
// path's last byte, the name begins after it.
Bytes insNorm(const std::string &path, const std::string &name, const Bytes &attrib)
{
    // With path "/d" and name "a" the variable part begins "/d/aownerC" and the attribute block
    // follows at offset 10. The path field is thus one byte longer than the path argument.
    return withFields(VB_BackInsNorm, 66,
                      {{22, text(path + "/")}, {26, text(name)}, {30, text("owner")}, {34, text("C")}, {42, attrib}});
}
Bytes mediaMount(const std::string &v1, const std::string &v2, const std::string &path, const std::string &name)
{
    return withFields(VB_MediaMount, 36, {{4, text(v1)}, {8, text(v2)}, {12, text(path + "/")}, {16, text(name)}});
}
Bytes endObj(uint8_t status)
{
    // The status is the last of nine body bytes and the eight before it stay zero. Status 0 ends
    // an object that was sent whole; the tests use other values for objects that were not.
    Bytes body(9, 0);
    body[8] = status;
    return verb(VB_EndObjData, body);
}
Bytes endRestore(uint8_t result) { return verb(VB_EndNoQueryRestore, {result}); }
Bytes endTxn(uint8_t vote, uint8_t reason) { return verb(VB_EndTxn, {vote, reason}); }

std::vector<Bytes> ofType(const std::vector<Bytes> &verbs, uint32_t type)
{
    // The order of sending is kept, so index 0 of the result is the first verb of that type the
    // client sent.
    std::vector<Bytes> out;
    for (const Bytes &v : verbs)
        if (vbGetHeader(v.data()).type == type) out.push_back(v);
    return out;
}

// Runs a restore against verbs queued beforehand. A test calls begin() to build the restore object
// and its specification, feed() to queue the server's side, mark() if it will look at the answers,
// and then nqrNoQryRestore(). Tests that loop over rows call fresh() first, because the session
// and its link live on from row to row. Whatever one row left unread would be met by the next,
// hence the checks that unread() is 0.
class NoQueryStream : public fakelink::SessionFixture {
protected:
    vrktest::TempDir dir;
    std::string root;
    Attrib fileAttr{};
    Bytes objectData; // the indicator byte and the object data stream of a small file
    Script script;
    RestoreObj *ro = nullptr;
    restSpec_t rs{};

    void SetUp() override
    {
        SessionFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before options is used.
        if (HasFatalFailure()) return;
        // The global only borrows the fixture's options. TearDown clears it before the base
        // fixture is torn down, so that it does not outlive them.
        optionObjectP = options;
        options->optP->commRestartDuration = 0;
        root = dir.file("fs");
        fs::create_directories(root + "/src");
        ASSERT_TRUE(sendtest::writeBytes(root + "/src/file", text("new data")));
        fileSpec_t *s = fmNewFileSpec(root.c_str(), "/src", "/file");
        // The attributes and the data stream come from a real file, which gives the scripted
        // server the same form of data that sendtest produces for a backup. The indicator byte 0
        // is put in front of that stream.
        TxnBlock t = sendtest::makeItem(s, TXN_BACK_FILE, 0);
        fileAttr = t.attrib;
        const Bytes stream = sendtest::streamOf(t);
        objectData = {0};
        objectData.insert(objectData.end(), stream.begin(), stream.end());
        fmDeleteFileSpec(s);
        // Only the in-memory attributes and stream are needed from here on. Removing the source
        // leaves root empty at the start of each test.
        fs::remove_all(root + "/src");
    }
    void TearDown() override
    {
        rmDestroyRestSpec(&rs);
        delete_RestoreObj(ro);
        optionObjectP = nullptr;
        SessionFixture::TearDown();
    }
    // A new run: no restore object, specification or events of the last one.
    void fresh()
    {
        // In the first row nothing has been begun yet, so both calls then get a zeroed
        // specification and a null object. TearDown destroys them in the same order.
        rmDestroyRestSpec(&rs);
        delete_RestoreObj(ro);
        ro = nullptr;
        rs = {};
        // The restore object was given the address of script, so the script is emptied only after
        // that object is gone. Assigning keeps the address for the next begin(). Answers and
        // onEvent must be set after this call, or they are lost here.
        script = Script{};
    }
    // A restore of /d/* to the place the objects came from, replacing what is there.
    void begin(uint8_t replaceMode = RM_REPLACE_ALL)
    {
        ro = new_RestoreObj(sess, RM_RESTORE, scripted, &script);
        ASSERT_NE(ro, nullptr);
        fileSpec_t *src = fmNewFileSpec(root.c_str(), "/d", "/*");
        fmSetfsID(src, 5);
        // The null destination stands for the place the objects came from, so an object of path
        // "/d" arrives below root + "/d", where restored() looks.
        ASSERT_EQ(rmInitDefaultSpec(ro, &rs, src, nullptr, RM_OP_RESTORE), 0);
        fmDeleteFileSpec(src);
        rs.wildcards = rs.wholeDir = 1;
        rs.replaceMode = replaceMode;
        // The wildcard, directory and replace settings are in place before the specification is
        // made final. The directories-only test changes rs afterwards and therefore makes it final
        // a second time; restart and ifNewer are set without that.
        rcSetOverWrite(&rs);
        ASSERT_EQ(rmInitFinalSpec(ro, &rs), 0);
    }
    Bytes attrib() const { return sendtest::attribBlock(fileAttr); }
    // The verbs of one whole file called name.
    std::vector<Bytes> file(const std::string &name) const
    {
        // The three verbs must stay together and in this order: the header opens the object, the
        // data fills it and the end verb closes it with status 0.
        return {insNorm("/d", name, attrib()), verb(VB_Data, objectData), endObj(0)};
    }
    void feed(const std::vector<std::vector<Bytes>> &parts)
    {
        // Everything is queued before the run starts, so the script cannot react to what the
        // client answers. The answers are checked afterwards through sent().
        for (const auto &part : parts)
            for (const Bytes &v : part) link.feed(v);
    }
    std::vector<Bytes> sent() const
    {
        std::vector<Bytes> all = fakelink::sentVerbs(link);
        // Leaves out what was sent up to the last mark(). Without a mark() before the run, verbs
        // of the session's opening or of an earlier row would be counted too.
        return std::vector<Bytes>(all.begin() + long(before), all.end());
    }
    bool restored(const std::string &name) const
    {
        // Compares the content as well as the name, so a file that was there before with other
        // content does not pass for a restored one.
        Bytes b;
        return vrktest::readFile(root + "/d/" + name, b) && b == text("new data");
    }
    size_t before = 0;
    void mark() { before = fakelink::sentVerbs(link).size(); }
};

TEST_F(NoQueryStream, TheAnswersInsideTheStream)
{
    options->optP->confirmBtwDataVerb = 7;
    begin();
    // The first Confirm comes before any object header and the second between the header and the
    // data of "a", which gives one answer for each state. The object "gone" has no data verb at
    // all: its end verb, with status 14, follows the header directly.
    feed({{verb(VB_BeginTxn), verb(VB_Confirm), insNorm("/d", "a", attrib()), verb(VB_Confirm),
           verb(VB_Data, objectData), endObj(0), endTxn(2, 9), verb(VB_BeginTxn)},
          file("b"),
          {endTxn(1, 0), insNorm("/d", "gone", attrib()), endObj(14), endRestore(0)}});
    mark();
    EXPECT_EQ(nqrNoQryRestore(ro, &rs), 0);
    EXPECT_EQ(link.unread(), 0u);
    EXPECT_TRUE(restored("a"));
    EXPECT_TRUE(restored("b"));
    EXPECT_FALSE(fs::exists(root + "/d/gone"));
    // Covers the whole tree, so neither the two restored objects nor the one without data may
    // leave a temporary file behind.
    EXPECT_TRUE(vrktest::namesBeginningWith(root, FIO_TEMP_PREFIX).empty());

    const std::vector<Bytes> out = sent();
    ASSERT_EQ(ofType(out, VB_NoQueryRestore).size(), 1u);
    // Between objects the Confirm says "not writing", while an object is written it says yes; the count is
    // the option's.
    const std::vector<Bytes> confirms = ofType(out, VB_ConfirmRespNum);
    ASSERT_EQ(confirms.size(), 2u);
    // Byte 4 is the first one after the verb header. The value 3 answers the Confirm between
    // objects and 1 the one while "a" is being written; the two-byte count follows at byte 5.
    EXPECT_EQ(confirms[0][4], 3);
    EXPECT_EQ(confirms[1][4], 1);
    EXPECT_EQ(GetTwo(confirms[1].data() + 5), 7);
    // Every EndTxn of the stream is answered yes, whatever the server voted.
    const std::vector<Bytes> ends = ofType(out, VB_EndTxnResp);
    ASSERT_EQ(ends.size(), 2u);
    for (const Bytes &e : ends) EXPECT_EQ(e[4], 1);

    EXPECT_EQ(script.of(RC_CB_START).size(), 1u);
    EXPECT_EQ(script.of(RC_CB_WAITINGFILES).size(), 1u);
    EXPECT_EQ(script.of(RC_CB_RESTORED).size(), 2u);
    ASSERT_EQ(script.of(RC_CB_UNAVAILABLE).size(), 1u) << "the object the server could not send";
    ASSERT_EQ(script.of(RC_CB_FINISHED).size(), 1u);
    EXPECT_EQ(script.of(RC_CB_FINISHED)[0].rc, 0);
}

TEST_F(NoQueryStream, ProtocolFaultsEndTheRunAndTheStreamIsReadOff)
{
    struct Row {
        const char *what;
        std::vector<Bytes> verbs;
        int result;
    } const rows[] = {
        {"a verb that does not belong", {verb(VB_Ping)}, RC_UNEXPECTED_ERRNO},
        {"an object header too short", {verb(VB_BackInsNorm, Bytes(20, 0))}, RC_PROTOCOL},
        {"an end of the stream too short", {verb(VB_EndNoQueryRestore)}, RC_PROTOCOL},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        fresh();
        begin();
        // The faulty verb stands between two sound files. "a" must be kept, while "b" and the end
        // of the stream are read but no longer acted on.
        feed({file("a"), r.verbs, file("b"), {endRestore(0)}});
        EXPECT_EQ(nqrNoQryRestore(ro, &rs), r.result);
        // The link is shared by the rows, so a "b" left unread here would be taken as the start of
        // the next row's stream.
        EXPECT_EQ(link.unread(), 0u) << "read off to its end";
        EXPECT_TRUE(restored("a"));
        EXPECT_FALSE(fs::exists(root + "/d/b"));
        ASSERT_EQ(script.of(RC_CB_FINISHED).size(), 1u);
        EXPECT_EQ(script.of(RC_CB_FINISHED)[0].rc, r.result);
        // Without this a later row would find the "a" of an earlier one and its check would prove
        // nothing.
        fs::remove_all(root + "/d");
    }
}

TEST_F(NoQueryStream, AMountRequestIsAnsweredByTheMediaWaitState)
{
    options->optP->tapePrompt = 1;
    struct Row {
        const char *what;
        int answer;       // to the mount question
        uint8_t response; // MediaMountResp
        std::vector<int> codes;
        int result;
        uint32_t stateAfter;
        uint32_t promptsAfter; // the session's mount-prompt flag
    } const rows[] = {
        {"wait, and ask again", RM_MEDIA_ASK, 1, {RC_CB_MEDIAWAIT, RC_CB_WAITINGMEDIA}, 0, RM_MEDIA_ASK, 1},
        {"wait, and ask no more", RM_MEDIA_WAIT, 4, {RC_CB_MEDIAWAIT, RC_CB_WAITINGMEDIA}, 0, RM_MEDIA_WAIT, 0},
        {"pass over this object",
         RM_MEDIA_SKIP_OBJECT,
         3,
         {RC_CB_MEDIAWAIT, RC_CB_FAILED, RC_CB_WAKEUP},
         0,
         RM_MEDIA_SKIP_OBJECT,
         1},
        {"pass over the volume",
         RM_MEDIA_SKIP_VOLUME,
         3,
         {RC_CB_MEDIAWAIT, RC_CB_FAILED, RC_CB_WAKEUP},
         0,
         RM_MEDIA_SKIP_VOLUME,
         1},
        {"stop", RC_ABORT_BY_USER, 2, {RC_CB_MEDIAWAIT}, RC_ABORT_BY_USER, RC_ABORT_BY_USER, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        fresh();
        // The answer is the only thing that differs between the runs; the verbs fed are the same
        // for every row. In each row the answer also becomes the mediaWait state left in the
        // restore object.
        script.answers[RC_CB_MEDIAWAIT] = {r.answer};
        begin();
        feed({{mediaMount("VOL1", "VOL2", "/d", "a")}, file("a"), {endRestore(0)}});
        mark();
        EXPECT_EQ(nqrNoQryRestore(ro, &rs), r.result);
        EXPECT_EQ(link.unread(), 0u);
        const std::vector<Bytes> responses = ofType(sent(), VB_MediaMountResp);
        ASSERT_EQ(responses.size(), 1u);
        EXPECT_EQ(responses[0][4], r.response);
        std::vector<int> codes;
        // Only as many codes are gathered as the row expects, so this compares the beginning of
        // the event sequence. In the waiting rows, for example, the two mount events are checked
        // and what follows for the object itself is not.
        for (const Event &e : script.events)
            if (e.code != RC_CB_START && e.code != RC_CB_WAITINGFILES && e.code != RC_CB_FINISHED &&
                (codes.size() < r.codes.size()))
                codes.push_back(e.code);
        EXPECT_EQ(codes, r.codes);
        EXPECT_EQ(ro->mediaWait, r.stateAfter);
        // Only the answer that asks for no more questions leaves the flag at 0. The session
        // outlives the row, so the 1 expected in the next row also shows that this 0 is not
        // carried over.
        EXPECT_EQ(sess->sessGetBool(sess, SESS_BOOL_SERVERSTREAM), r.promptsAfter);
        if (r.answer == RM_MEDIA_SKIP_VOLUME) {
            EXPECT_STREQ(ro->lastVolume[0], "VOL1");
            EXPECT_STREQ(ro->lastVolume[1], "VOL2");
        }
        fs::remove_all(root + "/d");
    }
}

TEST_F(NoQueryStream, AServerThatCannotRestartIsAskedToRunTheRestoreAnew)
{
    struct Row {
        const char *what;
        int answer;
        int result;
        size_t requests;
    } const rows[] = {{"from the beginning", RC_ANS_RETRY, 0, 2}, {"stopped", RC_ABORT_BY_USER, 101, 1}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        fresh();
        script.answers[RC_CB_NORESTART] = {r.answer};
        begin();
        rs.restart = 1; // RESTART RESTORE
        feed({{endRestore(NQR_RC_CANNOT_RESTART)}});
        // The second stream is fed only when a second request is expected. In the stopped row it
        // would stay unread and break the check below.
        if (r.requests == 2) feed({file("a"), {endRestore(0)}});
        mark();
        EXPECT_EQ(nqrNoQryRestore(ro, &rs), r.result);
        EXPECT_EQ(link.unread(), 0u);
        const std::vector<Bytes> requests = ofType(sent(), VB_NoQueryRestore);
        ASSERT_EQ(requests.size(), r.requests);
        // Byte 33, counted from the start of the verb, holds the restart flag. It is 1 in the
        // first request because of rs.restart and must be 0 in the second, or the server would be
        // asked again for the restart it has just refused.
        EXPECT_EQ(requests[0][33], 1) << "the restart asked for";
        if (r.requests == 2) {
            EXPECT_EQ(requests[1][33], 0) << "then a restore of its own";
            EXPECT_TRUE(restored("a"));
        }
        ASSERT_EQ(script.of(RC_CB_NORESTART).size(), 1u);
        EXPECT_EQ(script.of(RC_CB_NORESTART)[0].rc, NQR_RC_CANNOT_RESTART);
        fs::remove_all(root + "/d");
    }
}

TEST_F(NoQueryStream, NamesThatWouldLeaveTheDirectoryAreRefused)
{
    // The directory has to exist for the first name to mean anything: root + "/d/../../escape"
    // then resolves to "escape" beside root, which is the place checked below. Without "/d" the
    // path would not resolve and the check would pass by itself.
    fs::create_directories(root + "/d");
    begin();
    feed({{insNorm("/d/../..", "escape", attrib()), verb(VB_Data, objectData), endObj(0)},
          {insNorm("/d", std::string("nul\0../../x", 11), attrib()), verb(VB_Data, objectData), endObj(0)},
          file("a"),
          {endRestore(0)}});
    EXPECT_EQ(nqrNoQryRestore(ro, &rs), 0);
    EXPECT_EQ(link.unread(), 0u);
    EXPECT_FALSE(fs::exists(dir.file("escape")));
    // The second name is built with its full length of 11 bytes. Cut at the zero byte it would
    // become the harmless looking "nul", so a file of that name would mean that the rest had been
    // silently dropped.
    EXPECT_FALSE(fs::exists(root + "/d/nul"));
    EXPECT_TRUE(restored("a")) << "the sound object goes on";
    std::vector<int> refused;
    for (const Event &e : script.of(RC_CB_FAILED)) refused.push_back(e.rc);
    // Each refused object is reported as failed with its own reason, yet the run as a whole still
    // returns 0.
    EXPECT_EQ(refused, (std::vector<int>{RC_UNSAFE_NAME, RC_UNSAFE_NAME}));
}

// The restore object holds the directories it wrote in only while a run lasts: a directory moved away between
// two runs gets nothing of the second, which makes the directory anew where the objects belong.
TEST_F(NoQueryStream, ADirectoryMovedAwayBetweenRunsGetsNothingOfTheNext)
{
    begin();
    feed({file("a"), {endRestore(0)}});
    ASSERT_EQ(nqrNoQryRestore(ro, &rs), 0);
    ASSERT_TRUE(restored("a"));
    // The same restore object serves both runs, since begin() is not called again. Only the
    // directory's name has changed, so anything still held open on it would lead into "/moved".
    fs::rename(root + "/d", root + "/moved");
    feed({file("b"), {endRestore(0)}});
    EXPECT_EQ(nqrNoQryRestore(ro, &rs), 0);
    EXPECT_TRUE(restored("b"));
    EXPECT_FALSE(fs::exists(root + "/moved/b"));
}

// The destination changes between two objects of one run, once the first object of /d/sub is in place: each
// later object is restored where a fresh walk of its names leads, or counted as failed with its reason, and
// nothing is written outside the restore's directory.
TEST_F(NoQueryStream, ADirectoryChangedDuringTheRunIsWalkedAfresh)
{
    const std::string sub = root + "/d/sub", elsewhere = dir.file("elsewhere");
    for (const resttest::DirChange &r : resttest::dirChanges(sub, elsewhere)) {
        SCOPED_TRACE(r.what);
        fresh();
        fs::remove_all(root + "/d");
        // Both trees are cleared separately, because remove_all does not follow symbolic links
        // from one into the other.
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
        bool changed = false;
        // The change is made from within the callback, when "a" is reported as restored and the
        // header of "b" has not been handled yet. The lambda refers to locals of this iteration;
        // the next fresh() discards it along with the script.
        script.onEvent = [&](const Event &e) {
            if (e.code == RC_CB_RESTORED && e.target == sub + "/a" && !changed) {
                changed = true;
                r.change();
            }
        };
        begin();
        feed({{insNorm("/d/sub", "a", attrib()), verb(VB_Data, objectData), endObj(0)},
              {insNorm("/d/sub", "b", attrib()), verb(VB_Data, objectData), endObj(0)},
              file("c"),
              {endRestore(0)}});
        EXPECT_EQ(nqrNoQryRestore(ro, &rs), 0);
        EXPECT_TRUE(changed);
        EXPECT_EQ(link.unread(), 0u);
        EXPECT_TRUE(restored("c")) << "the rest of the restore goes on";
        // A laterFail of 0 means that "b" must arrive under its own path; any other value is the
        // reason code expected in the failed event below.
        EXPECT_EQ(restored("sub/b"), r.laterFail == 0);
        // These are the names allowed outside. When the change moved the directory out, it took
        // along the "a" already restored in it, but "b" must not join it. This local hides the
        // fixture's count of the same name.
        const std::set<std::string> before = r.movedOut ? std::set<std::string>{"/sub", "/sub/a"}
                                                        : std::set<std::string>{};
        EXPECT_EQ(resttest::namesBelow(elsewhere), before) << "nothing new outside";
        std::vector<std::string> failed;
        for (const Event &e : script.of(RC_CB_FAILED)) failed.push_back(e.target + " " + std::to_string(e.rc));
        EXPECT_EQ(failed, r.laterFail ? std::vector<std::string>{sub + "/b " + std::to_string(r.laterFail)}
                                      : std::vector<std::string>{});
        // Three objects were sent, "a", "b" and "c", and each must show up exactly once as
        // restored or failed, so none may go missing without a report.
        EXPECT_EQ(script.of(RC_CB_RESTORED).size() + script.of(RC_CB_FAILED).size(), 3u)
            << "every object restored or counted as failed";
        EXPECT_TRUE(vrktest::namesBeginningWith(root, FIO_TEMP_PREFIX).empty());
    }
}

TEST_F(NoQueryStream, IfNewerPassesOverALocalFileThatIsNotOlder)
{
    fs::create_directories(root + "/d");
    // Written after SetUp made the stored file, so its time is equal or later. Equal is already
    // enough to be passed over, and the test does not depend on the clock moving on between the
    // two.
    ASSERT_TRUE(sendtest::writeBytes(root + "/d/a", text("local")));
    begin();
    rs.ifNewer = 1;
    feed({file("a"), file("b"), {endRestore(0)}});
    mark();
    EXPECT_EQ(nqrNoQryRestore(ro, &rs), 0);
    Bytes a;
    ASSERT_TRUE(vrktest::readFile(root + "/d/a", a));
    EXPECT_EQ(a, text("local"));
    EXPECT_TRUE(restored("b"));
    ASSERT_EQ(script.of(RC_CB_EXISTS).size(), 1u);
    EXPECT_EQ(script.of(RC_CB_EXISTS)[0].rc, RC_ANS_SKIP_ERROR);
    // The run was begun with RM_REPLACE_ALL, so this shows that ifNewer takes precedence for the
    // local file. "b" has no local file and is restored as usual.
    EXPECT_EQ(script.of(RC_CB_EXISTS)[0].replaceMode, RM_REPLACE_NONE);
    const std::vector<Bytes> request = ofType(sent(), VB_NoQueryRestore);
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(request[0][25], 1) << "the skip flag";
}

TEST_F(NoQueryStream, FurtherNamesOfAFileAreLinkedToTheFirst)
{
    Attrib linked = fileAttr;
    // All three objects carry this same attribute block, with the flag for several names set, and
    // each brings its own data. So the client can link "b" and "c" to "a", but still has data to
    // write when there is no "a" to link to.
    linked.kind |= ATTR_MULTI_LINK;
    const Bytes attr = sendtest::attribBlock(linked);
    auto object = [&](const std::string &name, uint8_t status) {
        return std::vector<Bytes>{insNorm("/d", name, attr), verb(VB_Data, objectData), endObj(status)};
    };
    // A missing file gives 0, so two missing files would look like links of each other. The
    // restored() checks on "b" and "c" rule that out before the numbers are compared.
    auto inode = [&](const std::string &name) {
        struct stat st {};
        return stat((root + "/d/" + name).c_str(), &st) == 0 ? st.st_ino : 0;
    };
    struct Row {
        const char *what;
        uint8_t firstStatus; // of the first name's end
        bool linked;
    } const rows[] = {
        {"made as links of the first name", 0, true},
        {"again over the names the first run made", 0, true},
        {"the first name could not be sent: the others keep their data", RP_RC_UNAVAILABLE, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        fresh();
        // The second row keeps the directory on purpose, to restore over names that are already
        // linked. The third must clear it, or the "a" of the earlier runs would still be found.
        if (r.firstStatus != 0) fs::remove_all(root + "/d");
        begin();
        feed({object("a", r.firstStatus), object("b", 0), object("c", 0), {endRestore(0)}});
        EXPECT_EQ(nqrNoQryRestore(ro, &rs), 0);
        EXPECT_EQ(link.unread(), 0u);
        EXPECT_TRUE(restored("b"));
        EXPECT_TRUE(restored("c"));
        EXPECT_EQ(restored("a"), r.firstStatus == 0);
        if (r.linked) {
            EXPECT_EQ(inode("a"), inode("b"));
            EXPECT_EQ(inode("a"), inode("c"));
        } else {
            // Equal numbers here would mean that "c" was linked to "b" although the first name
            // never arrived; each must be a file of its own.
            EXPECT_NE(inode("b"), inode("c"));
        }
        EXPECT_EQ(script.of(RC_CB_RESTORED).size(), r.firstStatus == 0 ? 3u : 2u);
        EXPECT_TRUE(vrktest::namesBeginningWith(root, FIO_TEMP_PREFIX).empty());
    }
}

// A link is made under the temporary name that belongs to it and renamed into place, so what a restore killed in
// between left (a link, or a further name of a file) goes with the next restore of the link.
TEST_F(NoQueryStream, TheLinksOfAKilledRestoreGoWithTheNext)
{
    fs::create_directories(root + "/src");
    ASSERT_EQ(symlink("link text", (root + "/src/l").c_str()), 0);
    fileSpec_t *s = fmNewFileSpec(root.c_str(), "/src", "/l");
    Attrib linkAttr{};
    // The attributes are taken from a real symbolic link, which is then removed with its
    // directory, so the "l" found at the end can only come from the restore.
    ASSERT_EQ(fioGetAttrib(s, &linkAttr, 0), 0);
    fmDeleteFileSpec(s);
    fs::remove_all(root + "/src");
    Attrib multi = fileAttr;
    multi.kind |= ATTR_MULTI_LINK;

    fs::create_directories(root + "/d");
    int dirFd = open((root + "/d").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dirFd, 0);
    char symName[FIO_TEMP_NAME_SIZE], hardName[FIO_TEMP_NAME_SIZE];
    // The temporary name depends on the directory and the final name, so asking for it here gives
    // the names the restore will use for "l" and "b". The leftovers are planted under exactly
    // those names.
    ASSERT_EQ(fioTempNameAt(dirFd, symName, "l"), 0);
    ASSERT_EQ(fioTempNameAt(dirFd, hardName, "b"), 0);
    close(dirFd);
    ASSERT_EQ(symlink("left by a killed run", (root + "/d/" + symName).c_str()), 0);
    ASSERT_TRUE(sendtest::writeBytes(root + "/d/" + hardName, text("another name, left")));

    begin();
    // "a" and "b" share one attribute block, so "b" becomes a further name of "a". The data of the
    // symbolic link is its bare text, without the indicator byte that begins objectData.
    feed({{insNorm("/d", "a", sendtest::attribBlock(multi)), verb(VB_Data, objectData), endObj(0)},
          {insNorm("/d", "b", sendtest::attribBlock(multi)), verb(VB_Data, objectData), endObj(0)},
          {insNorm("/d", "l", sendtest::attribBlock(linkAttr)), verb(VB_Data, text("link text")), endObj(0)},
          {endRestore(0)}});
    EXPECT_EQ(nqrNoQryRestore(ro, &rs), 0);
    EXPECT_EQ(fs::read_symlink(root + "/d/l"), "link text");
    EXPECT_TRUE(restored("b"));
    // Two names, "a" and "b", and no third. restored("b") compares only content and would also
    // accept a separate copy.
    EXPECT_EQ(fs::hard_link_count(root + "/d/a"), 2u);
    EXPECT_EQ(vrktest::namesBeginningWith(root, FIO_TEMP_PREFIX), std::vector<std::string>{});
    EXPECT_TRUE(script.of(RC_CB_FAILED).empty());
}

TEST_F(NoQueryStream, DirectoriesOnlyEndWithTheirMessage)
{
    begin();
    rs.dirsOnly = 1;
    // begin() has already made the specification final without dirsOnly, so it is done again for
    // the setting to take effect.
    ASSERT_EQ(rmInitFinalSpec(ro, &rs), 0);
    Attrib dirAttr{};
    // Names the restore's root itself, which is at hand as a real directory to take directory
    // attributes from.
    fileSpec_t *s = fmNewFileSpec(dir.file("").c_str(), "", "/fs");
    ASSERT_EQ(fioGetAttrib(s, &dirAttr, 0), 0);
    fmDeleteFileSpec(s);
    // A directory comes without a data verb. It must be made although its end verb carries 5 and
    // not 0.
    feed({{insNorm("/d", "sub", sendtest::attribBlock(dirAttr)), endObj(5), endRestore(0)}});
    mark();
    tracecapture::TraceCapture messages;
    ASSERT_TRUE(messages.openMessages());
    testing::internal::CaptureStdout();
    // Only an EXPECT stands between the start and the end of the capture, since a fatal check
    // would return with standard output still diverted.
    EXPECT_EQ(nqrNoQryRestore(ro, &rs), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fs::is_directory(root + "/d/sub"));
    // In this mode the end is told by the printed message and not through the callback, unlike in
    // the other runs, where RC_CB_FINISHED carries the result.
    EXPECT_TRUE(script.of(RC_CB_FINISHED).empty());
    EXPECT_NE(printed.find("KVL1095I"), std::string::npos) << printed;
    const std::vector<Bytes> request = ofType(sent(), VB_NoQueryRestore);
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(request[0][12], RS_OBJ_DIRS);
}

} // namespace
