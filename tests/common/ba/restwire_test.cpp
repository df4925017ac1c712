// Restore execution against a server that breaks the retrieve stream: each row feeds the client an answer that
// names objects it did not ask for, ends another object than the one begun, slips in a verb that does not
// belong, or ends the transaction early. The run must end with the row's code (or go on past the object), write
// nothing it should not, and leave the session in step with every verb of the stream read. Also the answers to
// the mount question and the media-wait mode they leave.
#include "common/ba/rcout.h"
#include "common/ba/restexec.h"
#include "common/ba/restlist.h"
#include "common/ba/restobj.h"
#include "common/com/verb.h"
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/fio/fiosafe.h"
#include "tests/support/extcmd.h"
#include "tests/support/sendsupport.h"
#include "tests/support/sessfixture.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using fakelink::verb;
using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

// The id sits in the last byte of an eight-byte body, so the upper seven bytes stay zero and a row
// can name ids up to 255. A negative status leaves the ninth byte out, the form used for a begin;
// idVerb(VB_EndObjData, 2, 0) gives seven zeros, 02, and a status of 00.
Bytes idVerb(uint32_t type, uint32_t id, int status = -1)
{
    Bytes body(status < 0 ? 8 : 9, 0);
    body[7] = static_cast<unsigned char>(id);
    if (status >= 0) body[8] = static_cast<unsigned char>(status);
    return verb(type, body);
}
// The vote goes first, then the reason. The rows use 1, 0 for a good end and 2, 5 for a
// transaction given up with reason 5.
Bytes endTxn(uint8_t vote, uint8_t reason) { return verb(VB_EndTxn, {vote, reason}); }
Bytes data(const Bytes &payload) { return verb(VB_Data, payload); }

// Records each callback as a pair of code and rc in the vector handed to new_RestoreObj. It
// answers RC_CONTINUE whatever comes, so a run that stops was stopped by the stream and not by the
// callback.
int count(int code, rCallBackData *, void *data, int rc, vrUint64_t, double, int)
{
    auto *codes = static_cast<std::vector<std::pair<int, int>> *>(data);
    codes->push_back({code, rc});
    return RC_CONTINUE;
}

// Makes the attributes and the stored stream from one real small file, so the rows can feed object
// data that is valid in itself and break just the verbs around it.
class Wire : public fakelink::SessionFixture {
protected:
    vrktest::TempDir dir;
    std::string root;
    Bytes stream; // the object data stream of a small file, as the server stores it after its indicator byte

    void SetUp() override
    {
        SessionFixture::SetUp();
        // A fatal failure in the base set-up returns from that function alone, so it has to be
        // asked for here before its session and options are used.
        if (HasFatalFailure()) return;
        optionObjectP = options;
        root = dir.file("fs");
        fs::create_directories(root + "/src");
        ASSERT_TRUE(sendtest::writeBytes(root + "/src/file", {'n', 'e', 'w'}));
        // The attributes and the stream are both taken from the item before the file spec is
        // deleted.
        fileSpec_t *s = fmNewFileSpec(root.c_str(), "/src", "/file");
        TxnBlock t = sendtest::makeItem(s, TXN_BACK_FILE, 0);
        file = t.attrib;
        stream = sendtest::streamOf(t);
        fmDeleteFileSpec(s);
        // The link differs from the file in its class bits and in its size: 6 is the length of the
        // text "target" that the link row sends.
        link_ = file;
        link_.kind = static_cast<uint16_t>((link_.kind & ~ATTR_CLASS_MASK) | ATTR_CLASS_SYMLINK);
        link_.size = {0, 6};
    }
    void TearDown() override
    {
        // The global pointer is cleared before the base fixture goes down, so it does not outlast
        // the options it was set to.
        optionObjectP = nullptr;
        SessionFixture::TearDown();
    }
    Attrib file{}, link_{};
};

// All rows run on one session, so a verb that one row left unread would be taken for the first
// answer of the next.
TEST_F(Wire, BrokenStreamsEndTheRunAndLeaveTheSessionInStep)
{
    // Puts the indicator byte, zero here, in front of the stored stream, as the server sends it.
    const Bytes objectData = [&] {
        Bytes b{0};
        b.insert(b.end(), stream.begin(), stream.end());
        return b;
    }();
    struct Row {
        const char *what;
        bool firstIsLink;
        std::vector<Bytes> verbs; // everything the server sends, the drained rest included
        int result;
        bool aWritten, bWritten;
    };
    // The run asks for ids 1 and 2, so an id of 9 matches neither. In the fourth row the
    // transaction of object 1 ends with vote 2 before any data; the run then takes object 2 from
    // the following verbs, so b is written and the result is RC_OK.
    const std::vector<Row> rows = {
        {"an object that was not asked for",
         false,
         {idVerb(VB_BeginObjData, 9), data(objectData), idVerb(VB_EndObjData, 9, 0), endTxn(1, 0)},
         RC_PROTOCOL,
         false,
         false},
        {"the end of another object than the one begun",
         false,
         {idVerb(VB_BeginObjData, 1), data(objectData), idVerb(VB_EndObjData, 2, 0), endTxn(1, 0)},
         RC_PROTOCOL,
         false,
         false},
        {"a verb that does not belong to the stream",
         false,
         {idVerb(VB_BeginObjData, 1), verb(VB_PSQryResp, {0, 0}), endTxn(1, 0)},
         RC_UNEXPECTED_ERRNO,
         false,
         false},
        {"the transaction ended with no data for the object, the next goes on",
         false,
         {idVerb(VB_BeginObjData, 1), endTxn(2, 5), idVerb(VB_BeginObjData, 2), data(objectData),
          idVerb(VB_EndObjData, 2, 0), endTxn(1, 0)},
         RC_OK,
         false,
         true},
        {"a link text that comes with another object's id",
         true,
         {idVerb(VB_BeginObjData, 9), data({'t', 'a', 'r', 'g', 'e', 't'}), idVerb(VB_EndObjData, 9, 0), endTxn(1, 0)},
         RC_PROTOCOL,
         false,
         false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // The output directory starts empty for each row. Without this the b written by the fourth
        // row would still be there in the fifth, which expects nothing.
        fs::remove_all(root + "/out");
        fs::create_directories(root + "/out");
        // The whole answer is queued before the run starts, including the verbs that follow the
        // broken one.
        for (const Bytes &v : r.verbs) link.feed(v);
        std::vector<std::pair<int, int>> codes;
        RestoreObj *ro = new_RestoreObj(sess, RM_RESTORE, count, &codes);
        ASSERT_NE(ro, nullptr);
        restSpec_t rs{};
        fileSpec_t *src = fmNewFileSpec(root.c_str(), "/src", "/*");
        ASSERT_EQ(rmInitDefaultSpec(ro, &rs, src, nullptr, RM_OP_RESTORE), 0);
        fmDeleteFileSpec(src);
        rs.replaceMode = RM_REPLACE_ALL;
        rcSetOverWrite(&rs);
        ServerAttrib a{}, b{};
        // Ids 1 and 2 are the ones the streams name through idVerb, and the order keys rise the
        // same way, so a comes before b as in the rows.
        a.objId = {0, 1};
        a.orderKey.word[4] = 1;
        b.objId = {0, 2};
        b.orderKey.word[4] = 2;
        ASSERT_EQ(
            rpAdd(ro, &rs, 5, "/src", "/a", 0, 0, 2, root.c_str(), "/out", "/a", r.firstIsLink ? &link_ : &file, &a),
            0);
        ASSERT_EQ(rpAdd(ro, &rs, 5, "/src", "/b", 0, 0, 2, root.c_str(), "/out", "/b", &file, &b), 0);
        EXPECT_EQ(rpDoIt(ro, &rs), r.result);
        ASSERT_FALSE(codes.empty());
        // The last callback must report the end of the run with the same code that rpDoIt
        // returned.
        EXPECT_EQ(codes.back(), (std::pair<int, int>{RC_CB_FINISHED, r.result}));
        // Asked without following the link: a restored link points at a target that does not exist
        // here, and a plain exists would call it missing.
        EXPECT_EQ(fs::exists(fs::symlink_status(root + "/out/a")), r.aWritten);
        EXPECT_EQ(fs::exists(root + "/out/b"), r.bWritten);
        // Counting the entries catches a leftover under another name, such as a partly written
        // file. For the fourth row the count must be 0 + 1 = 1.
        EXPECT_EQ(std::distance(fs::directory_iterator(root + "/out"), fs::directory_iterator()),
                  long(r.aWritten) + long(r.bWritten))
            << "nothing else is left behind";
        EXPECT_EQ(link.unread(), 0u) << "every verb of the stream was read";
        rmDestroyRestSpec(&rs);
        delete_RestoreObj(ro);
    }
}

// The answers to the mount question in turn, and the codes raised.
struct Mounts {
    std::vector<int> answers;
    std::vector<std::pair<int, int>> raised;
};
// An answer is used up by RC_CB_MEDIAWAIT alone. Other codes, and a question asked after the list
// has run out, get RC_CONTINUE.
int mountAnswer(int code, rCallBackData *, void *data, int rc, vrUint64_t, double, int)
{
    auto *m = static_cast<Mounts *>(data);
    // Recorded before the answer is chosen, so a question nobody expected shows up in the
    // comparison too.
    m->raised.push_back({code, rc});
    if (code != RC_CB_MEDIAWAIT || m->answers.empty()) return RC_CONTINUE;
    int a = m->answers.front();
    m->answers.erase(m->answers.begin());
    return a;
}

// Calls the handler directly, with no verbs fed, and checks three things together: the code
// returned, the mode left in the restore object, and the callbacks raised on the way.
TEST_F(Wire, MediaWaitAnswersBecomeTheMode)
{
    using Raised = std::vector<std::pair<int, int>>;
    struct Row {
        const char *what;
        uint32_t mode; // before
        std::vector<int> answers;
        int result;
        uint32_t modeAfter;
        // Order counts here: the question comes before the notice of waiting or of the skipped
        // object. A skip is reported as RC_SKIPPED in the callback while the handler returns
        // RC_ANS_SKIP_ERROR, and an abort leaves the mode as it was.
        Raised raised;
    } const rows[] = {
        {"wait and ask again",
         RM_MEDIA_ASK,
         {RM_MEDIA_ASK},
         RP_RC_RETRY_MOUNT,
         RM_MEDIA_ASK,
         Raised{{RC_CB_MEDIAWAIT, 9}, {RC_CB_WAITINGMEDIA, 9}}},
        {"wait and ask no more",
         RM_MEDIA_ASK,
         {RM_MEDIA_WAIT},
         RP_RC_RETRY_MOUNT,
         RM_MEDIA_WAIT,
         Raised{{RC_CB_MEDIAWAIT, 9}, {RC_CB_WAITINGMEDIA, 9}}},
        {"waiting without a question",
         RM_MEDIA_WAIT,
         {},
         RP_RC_RETRY_MOUNT,
         RM_MEDIA_WAIT,
         Raised{{RC_CB_WAITINGMEDIA, 9}}},
        {"this object passed over",
         RM_MEDIA_ASK,
         {RM_MEDIA_SKIP_OBJECT},
         RC_ANS_SKIP_ERROR,
         RM_MEDIA_SKIP_OBJECT,
         Raised{{RC_CB_MEDIAWAIT, 9}, {RC_CB_FAILED, RC_SKIPPED}}},
        {"every object needing a mount passed over",
         RM_MEDIA_SKIP_ALL,
         {},
         RC_ANS_SKIP_ERROR,
         RM_MEDIA_SKIP_ALL,
         Raised{{RC_CB_FAILED, RC_SKIPPED}}},
        {"stopped", RM_MEDIA_ASK, {RC_ABORT_BY_USER}, RC_ABORT_BY_USER, RM_MEDIA_ASK, Raised{{RC_CB_MEDIAWAIT, 9}}},
        {"an answer of no meaning asks again next time",
         RM_MEDIA_ASK,
         {RC_CONTINUE},
         RP_RC_RETRY_MOUNT,
         RM_MEDIA_ASK,
         Raised{{RC_CB_MEDIAWAIT, 9}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // The answers are copied because mountAnswer removes them from the list as it goes, and
        // the row is const.
        Mounts m{r.answers, {}};
        RestoreObj *ro = new_RestoreObj(sess, RM_RESTORE, mountAnswer, &m);
        ASSERT_NE(ro, nullptr);
        ro->mediaWait = r.mode;
        EXPECT_EQ(HandleMediaWaitCallBack(ro, RP_RC_MEDIA_WAIT), r.result);
        EXPECT_EQ(ro->mediaWait, r.modeAfter);
        EXPECT_EQ(m.raised, r.raised);
        delete_RestoreObj(ro);
    }
}

} // namespace
