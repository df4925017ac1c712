// Restored-object output against the loopback test server: objects backed up through the object data sender come
// back through a retrieve transaction byte for byte, plain and compressed, with the mode, times (and, as the
// super-user, the owner) the file layer sets; the replace, access and disk-full prompts are answered through the
// restore callback; a restore that fails or is stopped leaves no partly written object; parent directories keep
// their times; and the directory rules of the preserve-path modes and the reopen events.
#include "common/ba/rcout.h"
#include "common/ba/restobj.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/curtrv.h"
#include "common/cu/cutxn.h"
#include "common/cu/cuverb.h"
#include "common/filem/filespec.h"
#include "common/fio/fiolocal.h"
#include "common/fio/fiostrm.h"
#include "common/ut/timers.h"
#include "common/ut/trace.h"
#include "tests/common/ba/restfixture.h"
#include "tests/support/extcmd.h"
#include <gtest/gtest.h>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using resttest::Bytes;
using resttest::Version;

using resttest::Event;
using resttest::Script;
using resttest::scripted;

// How one object of a retrieve ended.
struct Outcome {
    // Stays -1 when the verb loop stored no code, so an object that was never delivered cannot be
    // taken for one that was restored with 0.
    int rc = -1; // 0 restored, else the code that ended it
    bool restored = false;
};

struct Stat {
    bool exists = false;
    mode_t mode = 0;
    time_t mtime = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    off_t size = 0;
};
// Uses lstat, so a symbolic link is described itself and not its target. A path that cannot be
// read gives exists false and zeros, which lets the tests check that a failed restore left
// nothing.
Stat statOf(const std::string &path)
{
    Stat s;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return s;
    s = {true, st.st_mode, st.st_mtime, st.st_uid, st.st_gid, st.st_size};
    return s;
}
Bytes contents(const std::string &path)
{
    Bytes b;
    vrktest::readFile(path, b);
    return b;
}
// Access and modification time both get the whole second t with zero nanoseconds, so a later
// comparison of st_mtime is exact. The ASSERT needs a void function and leaves just this helper on
// failure; the calling test goes on.
void setTimes(const std::string &path, time_t t)
{
    struct timespec ts[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Stands in for the server-driven restore loop. A test backs objects up, calls begin() for a fresh
// restore object and specification, then restore(), which receives the verbs itself and hands each
// object's data to the rc functions under test. The restore object, specification, script and out
// directory are shared by both methods and by the checks afterwards.
class Output : public resttest::RestoreRunFixture {
protected:
    // Keyed by "/dir/name". begin() refills it from versions(), so backUp() has to come before
    // begin() for a new object to be found.
    std::map<std::string, Version> all;

    // A restore object on session s with a specification of the replace mode.
    void begin(Sess_o *s, uint8_t replaceMode)
    {
        // The previous object and specification are released first, so a test can call begin()
        // once per case. Changes an answer made to the replace mode or to the callback data do not
        // carry over.
        delete_RestoreObj(ro);
        rmDestroyRestSpec(&rs);
        ro = new_RestoreObj(s, RM_RESTORE, scripted, &script);
        ASSERT_NE(ro, nullptr);
        ASSERT_EQ(rmInitDefaultSpec(ro, &rs, spec("/d", "/*"), nullptr, RM_OP_RESTORE), 0);
        rs.replaceMode = replaceMode;
        // rs.overwrite is derived from the replace mode, so this has to follow the assignment.
        // restore() tests the derived value to decide about asking.
        rcSetOverWrite(&rs);
        all = versions();
    }

    // Restores the versions named (by "/dir/name") in one retrieve transaction of session s to the out
    // directory, in the order given. With askExisting an existing destination is asked about first, as the
    // server-driven restore does; otherwise its open meets it. The last parent directory gets its times back
    // at the end unless keepParent is set.
    std::map<std::string, Outcome> restore(Sess_o *s, const std::vector<std::string> &keys, bool askExisting = false,
                                           bool keepParent = false)
    {
        std::map<std::string, Outcome> result;
        std::map<uint64_t, std::string> byId;
        std::vector<vrUint64_t> ids;
        // The two halves of an id make one 64-bit key: hi 1 and lo 5 give 0x100000005. A name that
        // was not backed up is reported, but the loop goes on with the empty version that
        // operator[] inserts.
        for (const std::string &k : keys) {
            EXPECT_TRUE(all.count(k)) << k;
            ids.push_back(all[k].sAttr.objId);
            byId[(uint64_t(all[k].sAttr.objId.hi) << 32) | all[k].sAttr.objId.lo] = k;
        }
        // The destination's file space exists, as a mount point does; what is below it the restore makes.
        std::filesystem::create_directories(out);
        RestData rd;
        // Zeroed once per transaction and not once per object: the saved parent directory has to
        // survive from one object to the next.
        memset(&rd, 0, sizeof rd);
        rcSetupRestData(ro, &rs, &rd);
        EXPECT_EQ(cuBeginTxn(s), 0);
        EXPECT_EQ(cuObjRtrv(s, ids.data(), static_cast<uint32_t>(ids.size()), 11, 1), 0);
        std::string current;
        for (bool more = true; more;) {
            vbView_t v;
            struct timeval before;
            // Taken before the receive, so that recvStart and recvEnd enclose the wait for this
            // verb when it turns out to carry data.
            GetTod(&before);
            int rc = cuRecvVerb(s, &v);
            if (rc != 0) {
                ADD_FAILURE() << "receive " << rc;
                break;
            }
            const vbHeader_t h = vbGetHeader(v.verb);
            switch (h.type) {
            case VB_BeginObjData: {
                // The id in the verb tells which object begins, so results are filed correctly
                // whatever order the server sends them in.
                current = byId[(uint64_t(GetFour(v.verb + 4)) << 32) | GetFour(v.verb + 8)];
                const Version &ver = all[current];
                rd.dest = fmNewFileSpec(out.c_str(), ver.hl.c_str(), ver.ll.c_str());
                rd.attr = ver.attr;
                // Has to run before anything of the object is created, because a new entry changes
                // the modification time of the directory that is being saved here.
                EXPECT_EQ(rcSetupParentFileSpec(&rd), 0);
                // Nothing is opened yet; the first rcWriteFile does that. An object without data
                // therefore reaches its end with no handle.
                rd.openNeeded = 1;
                rd.accepting = 1;
                rd.skipped = 0;
                // The question depends on the current overwrite rule, not just on the file being
                // there. Once an answer has switched to replace all, later existing files pass
                // this test without a prompt.
                if (askExisting && rs.overwrite == RM_OVERWRITE_CHECK &&
                    fioCheckFileAccess(rd.dest, FIO_ACCESS_EXISTS) == 0) {
                    int asked = rcHandleFileExistsCallBack(ro, &rs, &rd);
                    if (asked != 0) result[current].rc = asked;
                }
                break;
            }
            case VB_Data:
            case VB_ExtendedData:
                // Data of an object that was refused or has failed are still received and dropped,
                // because the transaction has to be read through to its end before the session can
                // be used again.
                if (!rd.accepting) break;
                rd.verbLen = h.length;
                rd.hdrLen = h.headerLen;
                // The header length tells the two verb forms apart, so both share this branch and
                // rcWriteFile knows where the data begin.
                rd.extended = h.headerLen == VB_EXT_HDR_LEN;
                rd.recvStart = before;
                GetTod(&rd.recvEnd);
                rc = rcWriteFile(ro, &rs, &rd);
                // The first failing write fixes the object's code. Clearing accepting keeps the
                // remaining verbs from being written and the end of the object from replacing that
                // code.
                if (rc != 0) {
                    result[current].rc = rc;
                    rd.accepting = 0;
                }
                break;
            // The vote is commit even when an object failed or was skipped; such outcomes are kept
            // in the result map alone.
            case VB_Confirm: EXPECT_EQ(cuConfirmResp(s, TXN_VOTE_COMMIT), 0); break;
            case VB_EndObjData: {
                Outcome &o = result[current];
                // With no data verb there was no write to create the object, so it is made here.
                // RC_CONTINUE is this call's success code and is turned into the 0 that the tests
                // compare with.
                if (rd.accepting && v.verb[12] == 5 && fioApproxSize(&rd.attr).lo == 0) {
                    rc = rcCreateZeroLengthFile(ro, &rs, &rd);
                    o.rc = rc == RC_CONTINUE ? 0 : rc;
                } else if (rd.accepting && rd.handle) {
                    rc = 0;
                    // A compressed object needs one more call with inputDone set and no new verb
                    // behind it, so that output still held by the expansion gets written before
                    // the close. The flag is cleared again for the next object.
                    if (rd.compressed) {
                        rd.inputDone = 1;
                        rc = rcWriteFile(ro, &rs, &rd);
                        rd.inputDone = 0;
                    }
                    // The handle is closed even when the last write failed, and the write's code
                    // wins over the close's: a write code of 129 with a close of 0 gives 129.
                    int closed = rcCloseFileHandle(&rd);
                    o.rc = rc != 0 ? rc : closed;
                }
                o.restored = o.rc == 0;
                // An answer may have changed rs.replaceMode during this object. Deriving the
                // overwrite rule again makes the change count for the next one.
                rcSetOverWrite(&rs);
                fmDeleteFileSpec(rd.dest);
                rd.dest = nullptr;
                break;
            }
            case VB_EndTxn: more = false; break;
            default: ADD_FAILURE() << "unexpected verb " << h.type; more = false;
            }
        }
        // Holds for failed and stopped objects too, where the end-of-object branch above does no
        // closing and the rc functions must have done it.
        EXPECT_EQ(rd.handle, nullptr) << "no object is left open";
        if (rd.parent) {
            // Runs after the last object, since each file created in the directory would change
            // its time again. With keepParent the step is left out, so a test can see whether the
            // restore code did it by itself.
            if (!keepParent) FIOChgUtime(rd.parent, &rd.parentAttr);
            fmDeleteFileSpec(rd.parent);
        }
        return result;
    }
};

TEST_F(Output, ObjectsComeBackByteForByteWithTheirAttributes)
{
    const Bytes text = sendtest::textData(300000), noise = sendtest::randomData(200000, 7);
    write("/d/text", text);
    write("/d/noise", noise);
    write("/d/small", sendtest::textData(10));
    write("/d/empty", {});
    write("/d/packed", text);
    ASSERT_TRUE(std::filesystem::create_directories(local("/d/sub")));
    // Changing the owner takes super-user rights, so ownership is set and compared in that case
    // alone; the other checks run for any user.
    const bool root = geteuid() == 0;
    struct {
        const char *rel;
        mode_t mode;
        time_t mtime;
    } const setup[] = {{"/d/text", 0640, 1000000000},  {"/d/noise", 0600, 1100000000},  {"/d/small", 0444, 1200000000},
                       {"/d/empty", 0604, 1300000000}, {"/d/packed", 0660, 1400000000}, {"/d/sub", 0750, 1500000000}};
    for (const auto &s : setup) {
        ASSERT_EQ(chmod(local(s.rel).c_str(), s.mode), 0);
        if (root) { ASSERT_EQ(lchown(local(s.rel).c_str(), 1234, 5678), 0); }
        setTimes(local(s.rel), s.mtime);
    }
    backUp({"/d/text", "/d/noise", "/d/small", "/d/empty", "/d/sub"});
    // The 2 has this copy stored compressed. It holds the same text as /d/text, so one content
    // goes through both the plain and the expanding path.
    backUp({"/d/packed"}, 2);

    for (bool large : {false, true}) {
        SCOPED_TRACE(large ? "large buffers" : "small buffers");
        // The option is set before signOn(), and the large round uses that new session; the small
        // round keeps the fixture's own. The check of SESS_BOOL_LARGEBUFFERS proves that the two
        // really differ.
        options->optP->useExtendedDataVerb = large ? 1 : 0;
        Sess_o *s = large ? signOn() : sess;
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->sessGetBool(s, SESS_BOOL_LARGEBUFFERS) != 0, large);
        // Without this the second round would meet the first round's files and end with 108
        // instead of restoring.
        std::filesystem::remove_all(out);
        script.events.clear();
        begin(s, RM_REPLACE_PROMPT);
        EXPECT_EQ(ro->dataBufSize, large ? RM_LARGE_DATA_BUFFER : RM_DATA_BUFFER);
        auto result = restore(s, {"/d/text", "/d/noise", "/d/small", "/d/empty", "/d/packed", "/d/sub"});
        for (const auto &set : setup) {
            SCOPED_TRACE(set.rel);
            EXPECT_TRUE(result[set.rel].restored) << result[set.rel].rc;
            Stat a = statOf(local(set.rel)), b = statOf(out + set.rel);
            ASSERT_TRUE(b.exists);
            // The whole st_mode is compared, file type included, so a directory that came back as
            // a file would fail here.
            EXPECT_EQ(b.mode, a.mode);
            EXPECT_EQ(b.mtime, set.mtime);
            EXPECT_EQ(b.size, a.size);
            if (root) {
                EXPECT_EQ(b.uid, 1234u);
                EXPECT_EQ(b.gid, 5678u);
            }
            if (!S_ISDIR(a.mode)) { EXPECT_EQ(contents(out + set.rel), contents(local(set.rel))); }
        }

        // What the callback heard: before an object's first data a wake-up without bytes and the restoring
        // event; then per data verb its length, plain or compressed, and per expanded block its length.
        auto wake = script.of(RC_CB_WAKEUP);
        uint64_t plain = 0, compressedVerbs = 0, expanded = 0;
        int before = 0;
        for (const Event &e : wake) {
            // Wake-ups are sorted by kind. The ones without bytes are counted apart, because they
            // announce an object and would otherwise blur the sums for the data verbs.
            if (e.kind == RC_DATA_NONE) {
                ++before;
                EXPECT_EQ(e.bytes, 0u);
            }
            if (e.kind == RC_DATA_PLAIN) plain += e.bytes;
            if (e.kind == RC_DATA_COMPRESSED) ++compressedVerbs;
            if (e.kind == RC_DATA_EXPANDED) {
                expanded += e.bytes;
                EXPECT_LE(e.bytes, ro->dataBufSize);
            }
        }
        // These are text, noise, small and packed. The empty file and the directory bring no data
        // and so no such wake-up, yet they do count among the six restoring events below.
        EXPECT_EQ(before, 4) << "the four objects with data";
        EXPECT_GT(plain, text.size() + noise.size()) << "the verbs' lengths, headers included";
        EXPECT_GE(compressedVerbs, 1u);
        // The packed object alone arrives compressed, so the expanded blocks must add up to at
        // least its 300,000 bytes, each block no larger than the data buffer.
        EXPECT_GE(expanded, text.size()) << "the expanded stream of the compressed object";
        EXPECT_EQ(script.of(RC_CB_RESTORING).size(), 6u);
        EXPECT_TRUE(script.of(RC_CB_FAILED).empty());
    }
}

TEST_F(Output, ExistingDestinationsAreAskedAbout)
{
    for (const char *n : {"a", "b", "c", "d"}) write(std::string("/d/") + n, sendtest::textData(5000));
    backUp({"/d/a", "/d/b", "/d/c", "/d/d"});
    const Bytes old = {'o', 'l', 'd'};
    auto existing = [&] {
        for (const char *n : {"a", "b", "c", "d"}) {
            std::filesystem::create_directories(out + "/d");
            ASSERT_TRUE(sendtest::writeBytes(out + "/d/" + n, old));
        }
    };

    // Without asking, an open that would create meets the existing file: 108, nothing changed, no prompt.
    existing();
    // Prompt mode alone raises no question: restore() is called without askExisting here, so the
    // existing file is first noticed by the open.
    begin(sess, RM_REPLACE_PROMPT);
    auto result = restore(sess, {"/d/a"});
    EXPECT_EQ(result["/d/a"].rc, 108);
    EXPECT_EQ(contents(out + "/d/a"), old);
    EXPECT_TRUE(script.of(RC_CB_EXISTS).empty());

    // Answers are used up in order. With skip then all, a is asked and kept, b is asked and
    // replaced, and c and d are replaced unasked: two prompts. With replace then none the callback
    // still hears of c and d, hence four prompts, although the script has no answers left and both
    // stay skipped. The final 0 in the first case also leaves d as it was.
    const struct {
        const char *what;
        std::vector<int> answers;
        std::vector<bool> replaced; // a, b, c, d
        size_t prompts;
        uint8_t replaceModeAfter;
    } cases[] = {
        {"replace asks again for the next",
         {RC_ANS_REPLACE, RC_ANS_SKIP, RC_ANS_REPLACE, 0},
         {true, false, true, false},
         4,
         RM_REPLACE_PROMPT},
        {"replace all asks no more", {RC_ANS_SKIP, RC_ANS_ALL}, {false, true, true, true}, 2, RM_REPLACE_ALL},
        {"skip all", {RC_ANS_REPLACE, RC_ANS_NONE}, {true, false, false, false}, 4, RM_REPLACE_NONE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        existing();
        // A fresh script drops the events and unused answers of the case before, which would
        // otherwise spoil the prompt count.
        script = Script{};
        for (int a : c.answers) script.answers[RC_CB_EXISTS].push_back(a);
        begin(sess, RM_REPLACE_PROMPT);
        result = restore(sess, {"/d/a", "/d/b", "/d/c", "/d/d"}, true);
        const char *names[] = {"/d/a", "/d/b", "/d/c", "/d/d"};
        for (int i = 0; i < 4; ++i) {
            // The old content is three bytes and the backed-up files have 5,000, so any difference
            // from old means that the file was replaced.
            EXPECT_EQ(contents(out + names[i]) != old, c.replaced[i]) << names[i];
            EXPECT_EQ(result[names[i]].rc, c.replaced[i] ? 0 : RC_SKIPPED) << names[i];
        }
        EXPECT_EQ(script.of(RC_CB_EXISTS).size(), c.prompts);
        for (const Event &e : script.of(RC_CB_EXISTS)) EXPECT_EQ(e.rc, 108);
        EXPECT_EQ(rs.replaceMode, c.replaceModeAfter);
    }
    // An abort stops the object.
    existing();
    script = Script{};
    script.answers[RC_CB_EXISTS] = {RC_ABORT_BY_USER};
    begin(sess, RM_REPLACE_PROMPT);
    result = restore(sess, {"/d/a"}, true);
    EXPECT_EQ(result["/d/a"].rc, RC_ABORT_BY_USER);
    EXPECT_EQ(contents(out + "/d/a"), old);
}

TEST_F(Output, ReadOnlyDestinationAsksForAccess)
{
    write("/d/a", sendtest::textData(3000));
    write("/d/b", sendtest::textData(4000));
    // Fixes the stored mode, so that the later check can tell it from the 0444 of the destination
    // and from whatever mode made the file writable for a moment.
    ASSERT_EQ(chmod(local("/d/a").c_str(), 0644), 0);
    backUp({"/d/a", "/d/b"});
    const Bytes old = {'o', 'l', 'd'};
    // The two lasting answers are kept in different places: force all changes rs.replaceMode,
    // while skip all sets skipAccessPrompts in the callback data and leaves the mode at replace
    // all. Retry changes neither, so the second file needs an answer of its own.
    const struct {
        const char *what;
        std::vector<int> answers;
        bool aReplaced, bReplaced;
        int aRc;
        uint8_t replaceModeAfter;
        uint32_t skipAll;
    } cases[] = {
        {"retry with the file made writable", {RC_ANS_RETRY, RC_ANS_RETRY}, true, true, 0, RM_REPLACE_ALL, 0},
        {"force every later one", {RC_ANS_ALL}, true, true, 0, RM_REPLACE_FORCE, 0},
        {"skip after an error", {RC_ANS_SKIP_ERROR, RC_CONTINUE}, false, false, RC_SKIPPED, RM_REPLACE_ALL, 0},
        {"skip every access-denied one", {RC_ANS_NONE, RC_ANS_NONE}, false, false, RC_SKIPPED, RM_REPLACE_ALL, 1},
        {"abort", {RC_ABORT_BY_USER, RC_ABORT_BY_USER}, false, false, RC_ABORT_BY_USER, RM_REPLACE_ALL, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(out + "/d");
        for (const char *n : {"/d/a", "/d/b"}) {
            // A case that replaced nothing leaves its files at 0444, which could not be rewritten.
            // In the first round the files do not exist yet and the failure of this chmod is
            // ignored.
            chmod((out + n).c_str(), 0644);
            ASSERT_TRUE(sendtest::writeBytes(out + n, old));
            ASSERT_EQ(chmod((out + n).c_str(), 0444), 0);
        }
        script = Script{};
        for (int a : c.answers) script.answers[RC_CB_ACCESS].push_back(a);
        // Replace all settles the question of existing files, so what is left to stop the restore
        // is the read-only mode.
        begin(sess, RM_REPLACE_ALL);
        auto result = restore(sess, {"/d/a", "/d/b"});
        EXPECT_EQ(result["/d/a"].rc, c.aRc);
        EXPECT_EQ(contents(out + "/d/a") != old, c.aReplaced);
        EXPECT_EQ(contents(out + "/d/b") != old, c.bReplaced);
        if (c.aReplaced) { EXPECT_EQ(statOf(out + "/d/a").mode & 07777, 0644u) << "the stored mode put back"; }
        EXPECT_EQ(rs.replaceMode, c.replaceModeAfter);
        EXPECT_EQ(ro->cbData->skipAccessPrompts, c.skipAll);
        for (const Event &e : script.of(RC_CB_ACCESS)) EXPECT_EQ(e.rc, 106);
        // After force-all, the second object needs no prompt.
        if (c.replaceModeAfter == RM_REPLACE_FORCE) { EXPECT_EQ(script.of(RC_CB_ACCESS).size(), 1u); }
    }
}

// A restore whose writes fail once the object is under way: RETURNRC makes the file layer's writes give the
// code from the third data verb on. The data come in verbs of 2,000 bytes.
class FailingOutput : public Output {
protected:
    // Small verbs make one object span many of them: 20,000 bytes need about ten, so at the third
    // the file already exists with some 4,000 bytes in it. That is the state the failure tests
    // need.
    std::string moreInit() const override { return "SET DATACHUNK 2000\n"; }
    // Counts wake-ups that carry data, leaving out the empty one before an object's first data. On
    // the third it arms RETURNRC, which stays armed until trTestVec is cleared. The hook lives in
    // script, so call this after script has been reset and dataVerbs set to 0.
    void failFromThirdVerb(uint32_t code)
    {
        script.onEvent = [this, code](const Event &e) {
            if (e.code == RC_CB_WAKEUP && e.kind != RC_DATA_NONE && ++dataVerbs == 3) {
                trTestVec[TEST_RETURNRC].set = 1;
                trTestVec[TEST_RETURNRC].value = code;
            }
        };
    }
    int dataVerbs = 0;
};

TEST_F(FailingOutput, DiskFullPromptAndNothingHalfWritten)
{
    write("/d/a", sendtest::textData(20000));
    write("/d/b", sendtest::textData(20000));
    backUp({"/d/a", "/d/b"});
    // The answer is not always the code that comes back. Skip after an error ends as RC_SKIPPED,
    // retry and abort are returned as they are, and RC_CONTINUE, which is no valid choice here,
    // ends as RC_ANS_SKIP_ERROR. The file is removed in all four cases.
    const struct {
        const char *what;
        int answer, rc;
    } cases[] = {
        {"skip and remove", RC_ANS_SKIP_ERROR, RC_SKIPPED},
        {"retry", RC_ANS_RETRY, RC_ANS_RETRY},
        {"abort", RC_ABORT_BY_USER, RC_ABORT_BY_USER},
        {"anything else", RC_CONTINUE, RC_ANS_SKIP_ERROR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(out);
        // The previous case left the forced return code armed; without clearing it the first write
        // of this case would already fail.
        memset(trTestVec, 0, sizeof trTestVec);
        script = Script{};
        dataVerbs = 0;
        failFromThirdVerb(RC_DISK_FULL);
        script.answers[RC_CB_DISKFULL] = {c.answer};
        begin(sess, RM_REPLACE_ALL);
        auto result = restore(sess, {"/d/a"});
        EXPECT_EQ(result["/d/a"].rc, c.rc);
        EXPECT_FALSE(statOf(out + "/d/a").exists) << "the partly written file is gone";
        ASSERT_EQ(script.of(RC_CB_DISKFULL).size(), 1u);
        EXPECT_EQ(script.of(RC_CB_DISKFULL)[0].rc, 111);
    }
}

TEST_F(FailingOutput, FailuresAndStopsLeaveNoPartialObject)
{
    write("/d/a", sendtest::textData(20000));
    write("/d/b", sendtest::textData(30000));
    backUp({"/d/a"});
    backUp({"/d/b"}, 2);
    // The compressed copy with its stream spoilt after the indicator byte, as the server keeps it.
    Version b;
    {
        // Called here just to fill the version map, from which the object id of the compressed
        // copy is needed to find its bytes on the server.
        begin(sess, RM_REPLACE_ALL);
        b = all["/d/b"];
    }
    const auto kept = server.storedData((uint64_t(b.sAttr.objId.hi) << 32) | b.sAttr.objId.lo);
    const std::string keptText = server.storedBytes((uint64_t(b.sAttr.objId.hi) << 32) | b.sAttr.objId.lo);
    Bytes stored(keptText.begin(), keptText.end());
    // The spoiling below changes bytes 1 and 2, so the copy has to be longer than that.
    ASSERT_GT(stored.size(), 3u);
    ASSERT_NE(stored[0], 0) << "stored compressed";
    // Puts the copy's bytes, spoilt or as they were, in their place in the server's pack.
    auto keep = [&](const Bytes &bytes) {
        // Opened for both reading and writing so that the file is not truncated. The bytes have
        // the length of the stored copy and overwrite exactly its range; other objects in the same
        // pack stay as they are.
        std::fstream pack(kept.path, std::ios::in | std::ios::out | std::ios::binary);
        pack.seekp(static_cast<std::streamoff>(kept.offset));
        pack.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return pack.good();
    };

    // An error raises one failed event with the same code, whether it comes from a write or from
    // the expansion. A stop or skip chosen through the callback raises none, though the partly
    // written file is removed all the same.
    const struct {
        const char *what;
        const char *object;
        uint32_t failWith; // RETURNRC from the third data verb on, 0: none
        int wakeAnswer;    // answer to the third data verb's wake-up, 140: none
        bool spoil;
        int rc;
        bool failedEvent;
    } cases[] = {
        {"an input/output error", "/d/a", 164, RC_CONTINUE, false, 164, true},
        {"stopped at a data verb", "/d/a", 0, RC_ABORT_BY_USER, false, RC_ABORT_BY_USER, false},
        {"skipped at a data verb", "/d/a", 0, RC_SKIPPED, false, RC_SKIPPED, false},
        {"a spoilt compressed stream", "/d/b", 0, RC_CONTINUE, true, 129, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(out);
        memset(trTestVec, 0, sizeof trTestVec);
        Bytes spoilt = stored;
        // Flipping all bits guarantees a changed value, 0x01 becoming 0xFE for example. Byte 0 is
        // left alone so that the copy still counts as compressed and the error arises while
        // expanding.
        if (c.spoil) spoilt[1] ^= 0xFF, spoilt[2] ^= 0xFF;
        // Written in every round: for a case that spoils nothing this puts the good bytes in
        // place.
        ASSERT_TRUE(keep(spoilt));
        script = Script{};
        dataVerbs = 0;
        if (c.failWith) failFromThirdVerb(c.failWith);
        // Uses the same hook as failFromThirdVerb, so a case may set a return code or an answer,
        // not both. The answer is queued during the third data wake-up, so the two before it pass
        // unanswered.
        if (c.wakeAnswer != RC_CONTINUE) {
            script.onEvent = [&](const Event &e) {
                if (e.code == RC_CB_WAKEUP && e.kind != RC_DATA_NONE && ++dataVerbs == 3)
                    script.answers[RC_CB_WAKEUP].push_back(c.wakeAnswer);
            };
        }
        begin(sess, RM_REPLACE_ALL);
        auto result = restore(sess, {c.object});
        EXPECT_EQ(result[c.object].rc, c.rc);
        EXPECT_FALSE(statOf(out + c.object).exists) << "nothing of the object is left";
        auto failed = script.of(RC_CB_FAILED);
        EXPECT_EQ(failed.size(), c.failedEvent ? 1u : 0u);
        if (!failed.empty()) { EXPECT_EQ(failed[0].rc, c.rc); }
    }
    ASSERT_TRUE(keep(stored));
}

TEST_F(Output, EmptyObjectsKeepTheirDirectorysTimes)
{
    write("/d/empty", {});
    write("/d/other", {});
    backUp({"/d/empty", "/d/other"});
    std::filesystem::create_directories(out + "/d");
    // Set after the directory is made and before the restore, so the restore finds this value and
    // any file created without putting it back would show.
    setTimes(out + "/d", 1111111111);
    begin(sess, RM_REPLACE_PROMPT);
    // The last argument keeps the helper from resetting the directory's times, and both files
    // share /d, so no change of directory resets them either. The time checked below must come
    // from the creation of the empty files.
    auto result = restore(sess, {"/d/empty", "/d/other"}, false, true);
    EXPECT_TRUE(result["/d/empty"].restored);
    EXPECT_TRUE(result["/d/other"].restored);
    EXPECT_TRUE(statOf(out + "/d/empty").exists);
    EXPECT_EQ(statOf(out + "/d/empty").size, 0);
    EXPECT_EQ(statOf(out + "/d").mtime, 1111111111) << "the directory's time as it was before";
}

TEST_F(Output, ParentTimesPutBackWhenTheDestinationMoves)
{
    vrktest::TempDir d;
    for (const char *p : {"/x", "/y"}) std::filesystem::create_directories(d.file("") + p);
    setTimes(d.file("") + "/x", 1222222222);
    RestData rd;
    // The zeroed structure has no parent yet, so the first setup call saves /x without having
    // earlier times to put back.
    memset(&rd, 0, sizeof rd);
    rd.dest = fmNewFileSpec(d.file("").c_str(), "/x", "/one");
    ASSERT_EQ(rcSetupParentFileSpec(&rd), 0);
    ASSERT_NE(rd.parent, nullptr);
    EXPECT_EQ(rd.parentAttr.plat.mtime, 1222222222);
    // Something made in /x changes its time; a second object in /x keeps the saved one.
    ASSERT_TRUE(sendtest::writeBytes(d.file("") + "/x/one", {1}));
    // The pointer is kept to show that the second call does not build the parent anew; doing so
    // would save the time already changed by /x/one.
    fileSpec_t *parent = rd.parent;
    fmDeleteFileSpec(rd.dest);
    rd.dest = fmNewFileSpec(d.file("").c_str(), "/x", "/two");
    ASSERT_EQ(rcSetupParentFileSpec(&rd), 0);
    EXPECT_EQ(rd.parent, parent) << "same directory: nothing changes";
    // Moving on to /y puts back the times of /x.
    fmDeleteFileSpec(rd.dest);
    rd.dest = fmNewFileSpec(d.file("").c_str(), "/y", "/three");
    ASSERT_EQ(rcSetupParentFileSpec(&rd), 0);
    EXPECT_EQ(statOf(d.file("") + "/x").mtime, 1222222222);
    EXPECT_STREQ(rd.parent->hl, "/y");
    // The last destination and parent belong to the test here, as restore() with its own clean-up
    // is not used.
    fmDeleteFileSpec(rd.dest);
    fmDeleteFileSpec(rd.parent);
}

TEST_F(Output, DirectoriesThePreservePathModesNeed)
{
    begin(sess, RM_REPLACE_PROMPT);
    fileSpec_t *dir = spec("/a", "/b");
    fmSetFileName(rs.source, "/file");
    fmSetPathName(rs.source, "/a/b"); // source path of 4 characters
    rs.existingLen = 2;
    // Lengths count directory and name together. In mode 0 below the top level, "/a/b" has 4
    // characters against an existing length of 2 and is needed, while "/a" has 2 and is not. In
    // mode 3 below the top level, "/a/bc" with 5 passes the source path's 4 and is needed. The
    // flattened row "/A/B" with "/FILE" matches the source "/a/b" and "/file" although the case
    // differs.
    const struct {
        uint32_t flattened, mode;
        int top;
        const char *hl, *ll;
        bool needed;
    } cases[] = {
        {0, 0, 1, "/a", "/b", false},  // mode 0, top level
        {0, 0, 0, "/a", "/b", true},   // longer than the existing 2
        {0, 0, 0, "", "/a", false},    // not longer
        {0, 1, 1, "/a/b", "/c", true}, // below the source path
        {0, 2, 1, "", "/a", true},     // complete path
        {0, 1, 1, "/a", "/b", true},   // as long as the source path, subtree
        {0, 3, 1, "/a", "/b", false},       {0, 3, 0, "", "/a", false},  {0, 3, 0, "/a", "/bc", true},
        {1, 1, 1, "/A/B", "/FILE", true}, // flattened top level: the source itself, any case
        {1, 1, 1, "/a/b", "/other", false}, {1, 2, 1, "/x", "/y", true}, {1, 0, 0, "/x", "/y", true},
    };
    for (const auto &c : cases) {
        rs.flattened = c.flattened;
        rs.preservePath = c.mode;
        EXPECT_EQ(rcIsDirectoryNeeded(&rs, c.top, dir, c.hl, c.ll), c.needed)
            << "flattened " << c.flattened << " mode " << c.mode << " top " << c.top << " " << c.hl << c.ll;
    }
    // The first table row gives false for the same names and settings. The loop ends with
    // flattened set, so both fields are put back to make the name space the one difference.
    fmSetNameSpace(dir, 7);
    rs.flattened = 0;
    rs.preservePath = 0;
    EXPECT_TRUE(rcIsDirectoryNeeded(&rs, 1, dir, "/a", "/b")) << "that name space always";
}

TEST_F(Output, ReopenStepsRaiseTheirCodes)
{
    begin(sess, RM_REPLACE_PROMPT);
    // Queued for the second code alone, which belongs to REOPEN_WAITING, so one step shows an
    // answer passed through and the others the default.
    script.answers[RC_CB_REOPEN_FIRST + 1] = {RC_ABORT_BY_USER};
    const char *texts[] = {"", "00:01:30", "", "", ""};
    // Steps are numbered from 1, hence step - 1 as the index into the five texts. The text must
    // also be found in the callback data after the call.
    for (int step = REOPEN_ASK; step <= REOPEN_GAVE_UP; ++step) {
        int answer = rcHandleReopenCallBack(nullptr, step, ro, texts[step - 1]);
        EXPECT_EQ(answer, step == REOPEN_WAITING ? RC_ABORT_BY_USER : RC_CONTINUE);
        EXPECT_STREQ(ro->cbData->reopenText, texts[step - 1]);
    }
    // A step past the last one returns RC_CONTINUE and raises no event, which is why the count
    // below stays at five.
    EXPECT_EQ(rcHandleReopenCallBack(nullptr, 6, ro, "x"), RC_CONTINUE);
    ASSERT_EQ(script.events.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(script.events[i].code, RC_CB_REOPEN_FIRST + i);
}

} // namespace
