// The restore object and its specification: the output buffer and media-wait mode it starts with, the copies
// and the derived query settings of a request, how much of a target path exists; and against the loopback test
// server the restartable-restore list, a restart turned back into a request, and the cancel of restarts.
#include "common/ba/dirtree.h"
#include "common/ba/restobj.h"
#include "common/ba/rsverb.h"
#include "common/com/sessobj.h"
#include "common/cu/curtrv.h"
#include "common/filem/filespec.h"
#include "common/opt/optobj.h"
#include "tests/common/ba/restfixture.h"
#include "tests/support/extcmd.h"
#include "tests/support/sessfixture.h"
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Checks the restore object and its request record, first on a plain session fixture and then
// against the loopback test server. The first group creates an object, fills a restSpec_t with
// rmInitDefaultSpec and lets rmInitFinalSpec derive the query settings from the flags set in
// between. The second group backs up two files, leaves restores unfinished on the server, reads
// them back as a restart list, turns entries into requests and cancels them. Records are destroyed
// before the object they were filled with. The callback passed throughout answers RC_CONTINUE, so
// it stops nothing.
int noCallback(int, rCallBackData *, void *, int, vrUint64_t, double, int) { return RC_CONTINUE; }

// Specifications handed out by spec() belong to the fixture and live until TearDown, which frees
// them before the session goes; a test must not delete them itself.
class RestoreObject : public fakelink::NewSessionFixture {
protected:
    vrktest::TempDir dir;
    std::vector<fileSpec_t *> specs;
    void TearDown() override
    {
        for (fileSpec_t *s : specs) fmDeleteFileSpec(s);
        NewSessionFixture::TearDown();
    }
    fileSpec_t *spec(const std::string &fs, const char *hl, const char *ll)
    {
        fileSpec_t *s = fmNewFileSpec(fs.c_str(), hl, ll);
        specs.push_back(s);
        return s;
    }
};

// RM_MEDIA_ASK needs both tapePrompt set and a message mode other than 0; either one missing gives
// RM_MEDIA_WAIT. The buffer size depends on the session's large-buffer flag alone.
TEST_F(RestoreObject, BufferAndMediaWaitModeFromTheSessionAndOptions)
{
    const struct {
        bool large;
        uint32_t tapePrompt;
        int32_t msgMode;
        uint32_t buffer, mediaWait;
    } cases[] = {
        {false, 1, 4, 32768, RM_MEDIA_ASK},
        {true, 1, 4, 1048564, RM_MEDIA_ASK},
        {false, 1, 0, 32768, RM_MEDIA_WAIT}, // TAPEPROMPT yes, but QUIET
        {false, 0, 4, 32768, RM_MEDIA_WAIT},
    };
    for (const auto &c : cases) {
        // The session flag and both options have to be in place before new_RestoreObj, which
        // derives the buffer size and the media-wait mode from them.
        sess->sessSetBool(sess, SESS_BOOL_LARGEBUFFERS, c.large ? 1 : 0);
        options->optP->tapePrompt = c.tapePrompt;
        options->optP->msgMode = c.msgMode;
        // Serves by its address: callerData must hand back the very pointer given.
        int caller = 0;
        RestoreObj *ro = new_RestoreObj(sess, RM_RETRIEVE, noCallback, &caller);
        ASSERT_NE(ro, nullptr);
        EXPECT_EQ(ro->dataBufSize, c.buffer);
        EXPECT_EQ(ro->mediaWait, c.mediaWait);
        EXPECT_EQ(ro->kind, RM_RETRIEVE);
        EXPECT_EQ(ro->pool, -1);
        EXPECT_EQ(ro->activeState, RM_ACTIVE_ONLY);
        EXPECT_EQ(ro->callerData, &caller);
        EXPECT_NE(ro->cbData, nullptr);
        EXPECT_NE(ro->expansion, nullptr);
        EXPECT_NE(ro->idCache, nullptr);
        EXPECT_EQ(ro->lastVolume[0][0], '\0');
        // rmRaise returns what the callback answered, here RC_CONTINUE.
        EXPECT_EQ(rmRaise(ro, RC_CB_START, 0), RC_CONTINUE);
        delete_RestoreObj(ro);
    }
    // Without a session no object is made; the caller gets null and has nothing to delete.
    EXPECT_EQ(new_RestoreObj(nullptr, RM_RESTORE, noCallback, nullptr), nullptr);
}

TEST_F(RestoreObject, DefaultSpecificationKeepsCopiesOfItsOwn)
{
    RestoreObj *ro = new_RestoreObj(sess, RM_RESTORE, noCallback, nullptr);
    ASSERT_NE(ro, nullptr);
    // Node and owner of a request come from these session strings, not from the caller's
    // arguments, so they must be set before rmInitDefaultSpec.
    sess->sessSetString(sess, SESS_STR_ACCESSNODE, "OTHERNODE");
    sess->sessSetString(sess, SESS_STR_ACCESSOWNER, "bob");
    fileSpec_t *source = fmNewFileSpec("/home", "/u", "/f*");
    fmSetfsID(source, 12);
    fileSpec_t *dest = fmNewFileSpec("/tmp", "/to", "");
    restSpec_t rs;
    // Filled with garbage to show that the function clears the whole record. It follows that it
    // cannot free old pointers found there: a record that still owns copies has to be destroyed
    // before it is filled again.
    memset(&rs, 0xEE, sizeof rs);
    ASSERT_EQ(rmInitDefaultSpec(ro, &rs, source, dest, RM_OP_RETRIEVE), 0);
    // The caller's specifications go their own way.
    fmDeleteFileSpec(source);
    fmDeleteFileSpec(dest);
    // Source and destination are read after the caller's originals are gone, so these checks hold
    // only if the record has copies, the file-space id included.
    ASSERT_NE(rs.source, nullptr);
    ASSERT_NE(rs.dest, nullptr);
    EXPECT_STREQ(rs.source->fs, "/home");
    EXPECT_STREQ(rs.source->ll, "/f*");
    EXPECT_EQ(rs.source->fsID, 12u);
    EXPECT_STREQ(rs.dest->hl, "/to");
    EXPECT_STREQ(rs.node, "OTHERNODE");
    EXPECT_STREQ(rs.owner, "bob");
    EXPECT_EQ(rs.operation, RM_OP_RETRIEVE);
    EXPECT_EQ(rs.replaceMode, 0) << "the record is cleared";
    EXPECT_EQ(rs.pitSet, 0u);
    rmDestroyRestSpec(&rs);
    // The pointer is cleared as well as freed, and a null record is accepted.
    EXPECT_EQ(rs.source, nullptr);
    rmDestroyRestSpec(nullptr);

    restSpec_t noDest;
    fileSpec_t *only = fmNewFileSpec("/home", "", "/x");
    ASSERT_EQ(rmInitDefaultSpec(ro, &noDest, only, nullptr, RM_OP_RESTORE), 0);
    fmDeleteFileSpec(only);
    // A missing destination stays null rather than becoming a copy of the source.
    EXPECT_EQ(noDest.dest, nullptr);
    rmDestroyRestSpec(&noDest);
    delete_RestoreObj(ro);
}

// Asking for inactive or latest versions widens the query to both states and sets latest. dirsOnly
// wins over filesOnly in the type filter, though filesOnly stays 1. Deleting a whole archive
// directory without subdirectories becomes files only; with subdirectories it covers any type.
TEST_F(RestoreObject, FinalSpecificationDerivesTheQuerySettings)
{
    const struct {
        // Flags the request starts with.
        uint32_t operation, inactive, latest, filesOnly, dirsOnly, wholeDir, subdir;
        // What must come out: the first two in the restore object, the last two written back into
        // the request.
        uint32_t activeState, filter, filesOnlyAfter, latestAfter;
    } cases[] = {
        {RM_OP_RESTORE, 0, 0, 0, 0, 0, 0, RM_ACTIVE_ONLY, RM_FILTER_ANY, 0, 0},
        {RM_OP_RESTORE, 1, 0, 0, 0, 0, 0, RM_ACTIVE_AND_INACTIVE, RM_FILTER_ANY, 0, 1},
        {RM_OP_RESTORE, 0, 1, 1, 0, 0, 0, RM_ACTIVE_AND_INACTIVE, RM_FILTER_FILES, 1, 1},
        {RM_OP_RESTORE, 0, 0, 1, 1, 0, 0, RM_ACTIVE_ONLY, RM_FILTER_DIRS, 1, 0},
        {RM_OP_ARCHDEL, 0, 0, 0, 0, 1, 0, RM_ACTIVE_ONLY, RM_FILTER_FILES, 1, 0},
        {RM_OP_ARCHDEL, 0, 0, 0, 0, 1, 1, RM_ACTIVE_ONLY, RM_FILTER_ANY, 0, 0},
    };
    for (const auto &c : cases) {
        RestoreObj *ro = new_RestoreObj(sess, RM_RESTORE, noCallback, nullptr);
        ASSERT_NE(ro, nullptr);
        fileSpec_t *source = fmNewFileSpec(dir.file("").c_str(), "/a", "/b");
        fmSetfsID(source, 9);
        restSpec_t rs;
        ASSERT_EQ(rmInitDefaultSpec(ro, &rs, source, nullptr, c.operation), 0);
        fmDeleteFileSpec(source);
        // Set after rmInitDefaultSpec, which would clear them, and before rmInitFinalSpec, which
        // reads them.
        rs.inactive = c.inactive;
        rs.latest = c.latest;
        rs.filesOnly = c.filesOnly;
        rs.dirsOnly = c.dirsOnly;
        rs.wholeDir = c.wholeDir;
        rs.subdir = c.subdir;
        // Tied to the operation just so that both values of the option occur; followLinks must
        // repeat it.
        options->optP->followsym = c.operation == RM_OP_ARCHDEL ? 1 : 0;
        ASSERT_EQ(rmInitFinalSpec(ro, &rs), 0);
        EXPECT_EQ(ro->activeState, c.activeState);
        EXPECT_EQ(ro->objTypeFilter, c.filter);
        EXPECT_EQ(rs.filesOnly, c.filesOnlyAfter);
        EXPECT_EQ(rs.latest, c.latestAfter);
        EXPECT_EQ(rs.followLinks, c.operation == RM_OP_ARCHDEL ? 1u : 0u);
        // No description was given, so the match-all pattern is filled in.
        EXPECT_STREQ(rs.description, "*");
        ASSERT_NE(ro->dirTree, nullptr);
        // The directory tree takes its file-space id from the source, set to 9 above.
        EXPECT_EQ(ro->dirTree->fsID, 9u);
        rmDestroyRestSpec(&rs);
        delete_RestoreObj(ro);
    }
}

// The result is 1 when the whole directory path exists, otherwise 0; length receives the number of
// characters of hl that exist. The object's name plays no part: /file is not created at any point
// here.
TEST_F(RestoreObject, ExistingPartOfTheTargetPath)
{
    ASSERT_TRUE(dir.ok());
    const std::string fs = dir.file("t");
    ASSERT_TRUE(std::filesystem::create_directories(fs));
    // Starts at 99 so that a 0 found later must have been written by the call.
    uint32_t length = 99;
    fileSpec_t *dest = spec(fs, "/a/b/c", "/file");
    EXPECT_EQ(DoesTargetPathExist(nullptr, dest, &length), 0);
    EXPECT_EQ(length, 0u) << "only the file space exists";
    std::filesystem::create_directories(fs + "/a");
    EXPECT_EQ(DoesTargetPathExist(nullptr, dest, &length), 0);
    EXPECT_EQ(length, 2u) << "/a of /a/b/c";
    std::filesystem::create_directories(fs + "/a/b/c");
    EXPECT_EQ(DoesTargetPathExist(nullptr, dest, &length), 1);
    // "/a/b/c" is six characters, so the full length comes with the result 1.
    EXPECT_EQ(length, 6u);
    // Without a destination the source names the place.
    EXPECT_EQ(DoesTargetPathExist(spec(fs, "/a/b", "/x"), nullptr, &length), 1);
    EXPECT_EQ(length, 4u);
    // When the file space directory itself is missing, nothing below it counts.
    EXPECT_EQ(DoesTargetPathExist(spec(dir.file("none"), "/a", "/x"), nullptr, &length), 0);
    EXPECT_EQ(length, 0u);
}

// ---- against the test server

class RestartList : public resttest::RestoreFixture {
protected:
    // Extra setting for the test server: stoppedRestore depends on a Confirm from the server
    // during a restore of just two files.
    std::string moreInit() const override { return "SET RESTORECONFIRM 1\n"; }

    // The restores started later need objects to match; an empty file space would leave nothing to
    // restart.
    void SetUp() override
    {
        RestoreFixture::SetUp();
        if (HasFatalFailure()) return;
        write("/d/f1", sendtest::textData(100));
        write("/d/f2", sendtest::textData(200));
        backUp({"/d/f1", "/d/f2"});
    }

    // Puts a two-byte length, high byte first, before the characters: a string of 3 gives 0, 3 and
    // its bytes. The length must fit 16 bits.
    static Bytes counted(const std::string &s)
    {
        Bytes b = {static_cast<unsigned char>(s.size() >> 8), static_cast<unsigned char>(s.size())};
        b.insert(b.end(), s.begin(), s.end());
        return b;
    }
    // An options-info string: preserve-path, replace and subdirectory bytes, source, destination, if-newer.
    static Bytes info(uint8_t preserve, uint8_t replace, uint8_t subdir, const std::string &source,
                      const std::string &dest, uint8_t ifNewer)
    {
        Bytes b = {preserve, replace, subdir};
        // The terminating zero is sent and counted, so "/x" has length 3. An empty destination is
        // the bare length 0 with no zero byte behind it.
        Bytes s = counted(source + '\0'), d = dest.empty() ? counted("") : counted(dest + '\0');
        b.insert(b.end(), s.begin(), s.end());
        b.insert(b.end(), d.begin(), d.end());
        b.push_back(ifNewer);
        return b;
    }
    // A no-query restore that the client stops at the server's first Confirm: the server keeps it restartable.
    void stoppedRestore(const Bytes &optString, uint8_t promptMode = RS_PROMPT_NONE)
    {
        OptionsInfo_t o{};
        o.objectTypes = RS_OBJ_FILES;
        o.promptMode = promptMode;
        o.form = RS_FORM;
        // 26214400 bytes, which must come back unchanged in the list entry.
        o.txnByteLimit = 25600 * 1024;
        o.confirmFileSize = 4096;
        ASSERT_EQ(cuNoQryRestore(sess, spec("/d", "/*"), "node1", "", &o, 0, optString.data(),
                                 static_cast<uint16_t>(optString.size()), nullptr),
                  0);
        // Ends the restore without reading its objects, which brings the session back in step for
        // the next request while the server keeps the restore on its list.
        ASSERT_EQ(cuFlushServer(sess), 0);
    }
};

TEST_F(RestartList, EmptyListIsTwo)
{
    RestartList_t *list = new_RestartList();
    ASSERT_NE(list, nullptr);
    // The backups made in SetUp are no restarts, so the server has nothing to list. An empty list
    // is reported by this code, not by 0 with no entries.
    EXPECT_EQ(rmGetRestartList(sess, "NODE1", "", list), RC_NOTHING_MATCHED);
    EXPECT_EQ(list->GetNumEntries(list), 0);
    // An index past the end gives null.
    EXPECT_EQ(list->GetItemAt(list, 0), nullptr);
    delete_RestartList(list);
}

TEST_F(RestartList, EntriesTurnBackIntoRequestsAndAreCancelled)
{
    const std::string source = root + "/d/*", dest = scratch.file("to") + "/";
    // The two restores differ in each option they carry, so a value taken from the wrong entry or
    // a wrong offset shows up below.
    stoppedRestore(info(0, 3, 1, source, "", 0));
    stoppedRestore(info(2, 2, 0, source, dest, 1), RS_PROMPT_ASK);
    RestartList_t *list = new_RestartList();
    ASSERT_NE(list, nullptr);
    // The node is given in lower case here and in stoppedRestore, yet the entry reads NODE1. No
    // owner is named on either side, and it reads "*".
    ASSERT_EQ(rmGetRestartList(sess, "node1", nullptr, list), 0);
    ASSERT_EQ(list->GetNumEntries(list), 2);
    RestartEntry_t *a = list->GetItemAt(list, 0), *b = list->GetItemAt(list, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(a->node, "NODE1");
    EXPECT_STREQ(a->owner, "*");
    EXPECT_STREQ(a->source, source.c_str());
    EXPECT_STREQ(a->dest, "");
    EXPECT_EQ(a->preservePath, 0);
    EXPECT_EQ(a->replaceMode, 3);
    EXPECT_EQ(a->subdir, 1);
    EXPECT_EQ(a->ifNewer, 0);
    EXPECT_EQ(a->objectTypes, RS_OBJ_FILES);
    EXPECT_EQ(a->promptMode, RS_PROMPT_NONE);
    EXPECT_EQ(a->txnByteLimit, 25600u * 1024);
    EXPECT_EQ(a->confirmFileSize, 4096u);
    // The id is what tells two restarts of the same source apart.
    EXPECT_NE(a->restoreId, b->restoreId);
    EXPECT_NE(a->startDate.mon, 0) << "the server's start date";
    EXPECT_STREQ(b->dest, dest.c_str());
    EXPECT_EQ(b->ifNewer, 1);

    // The first one as a request: files only (no preserved path), no mount prompts, replace none.
    RestoreObj *ro = new_RestoreObj(sess, RM_RESTORE, noCallback, nullptr);
    ASSERT_NE(ro, nullptr);
    restSpec_t rs{};
    ASSERT_EQ(rmInitRestartObjs(ro, &rs, a, table), 0);
    ASSERT_NE(rs.source, nullptr);
    EXPECT_STREQ(rs.source->fs, root.c_str());
    EXPECT_STREQ(rs.source->hl, "/d");
    EXPECT_STREQ(rs.source->ll, "/*");
    EXPECT_EQ(rs.source->fsID, fsID);
    EXPECT_EQ(rs.dest, nullptr);
    EXPECT_EQ(rs.restart, 1u);
    EXPECT_EQ(rs.filesOnly, 1u);
    EXPECT_EQ(ro->objTypeFilter, RM_FILTER_FILES);
    EXPECT_EQ(rs.replaceMode, 3);
    // The stored replace byte also picks the overwrite setting: 3 gives a check for existing
    // targets, 2 in the second entry plain overwriting, even with if-newer set.
    EXPECT_EQ(rs.overwrite, RM_OVERWRITE_CHECK);
    EXPECT_EQ(rs.subdir, 1u);
    EXPECT_EQ(rs.pitSet, 0u);
    // Comes from the entry's prompt mode and replaces what the object took from the options when
    // it was created.
    EXPECT_EQ(ro->mediaWait, RM_MEDIA_WAIT);
    // This flag belongs to the session, not to the request, so each call changes it for whatever
    // runs next: 0 after this entry, 1 after the second.
    EXPECT_EQ(sess->sessGetBool(sess, SESS_BOOL_SERVERSTREAM), 0u);
    rmDestroyRestSpec(&rs);

    // The second: to the destination, prompts at mounts, replace all.
    restSpec_t rs2{};
    // The same restore object serves again, so the filter and media-wait values left by the first
    // entry must be overwritten.
    ASSERT_EQ(rmInitRestartObjs(ro, &rs2, b, table), 0);
    ASSERT_NE(rs2.dest, nullptr);
    // The directory the restore went to, with no object name in it.
    EXPECT_EQ(std::string(fmGetFullName(rs2.dest)) + "/", dest);
    EXPECT_STREQ(rs2.dest->ll, "");
    EXPECT_EQ(rs2.dest->isDestination, 1u);
    EXPECT_EQ(rs2.preservePath, 2u);
    EXPECT_EQ(rs2.filesOnly, 0u);
    EXPECT_EQ(rs2.overwrite, RM_OVERWRITE);
    EXPECT_EQ(rs2.ifNewer, 1u);
    EXPECT_EQ(ro->mediaWait, RM_MEDIA_ASK);
    EXPECT_EQ(sess->sessGetBool(sess, SESS_BOOL_SERVERSTREAM), 1u);
    rmDestroyRestSpec(&rs2);

    // A source in a file space the server does not hold cannot be restarted.
    RestartEntry_t unknown = *a;
    // Lies in the scratch directory but beside root, the file space this fixture registers, so the
    // table finds no match for it.
    strcpy(unknown.source, scratch.file("elsewhere/x").c_str());
    restSpec_t rs3{};
    EXPECT_EQ(rmInitRestartObjs(ro, &rs3, &unknown, table), RC_RESTART_NO_FILESPACE);
    // The record is zeroed before the call, so destroying it after the failure is well defined.
    rmDestroyRestSpec(&rs3);
    delete_RestoreObj(ro);

    // Cancelled one by one; the list is then empty.
    const uint32_t second = b->restoreId;
    // Cancelling acts on the server and leaves the local list alone; that is why the entry can be
    // used for a second try, which answers 2.
    EXPECT_EQ(cuCancelRestore(sess, a), 0);
    EXPECT_EQ(cuCancelRestore(sess, a), 2) << "already cancelled";
    delete_RestartList(list);
    list = new_RestartList();
    // A fresh list is read from the server, as the old one would still show both entries.
    ASSERT_EQ(rmGetRestartList(sess, "NODE1", "*", list), 0);
    ASSERT_EQ(list->GetNumEntries(list), 1);
    EXPECT_EQ(list->GetItemAt(list, 0)->restoreId, second);
    EXPECT_EQ(cuCancelRestore(sess, list->GetItemAt(list, 0)), 0);
    delete_RestartList(list);
    list = new_RestartList();
    EXPECT_EQ(rmGetRestartList(sess, "NODE1", "*", list), RC_NOTHING_MATCHED);
    delete_RestartList(list);
}

TEST_F(RestartList, AnEntryThatCannotBeStoredLeavesTheListToItsOwner)
{
    // A well-formed restart goes first, so one entry is already stored when the next one fails.
    stoppedRestore(info(1, 1, 0, root + "/d/*", "", 0));
    // The server keeps whatever string it was given; this one's source has no terminating zero.
    Bytes broken = {1, 1, 0, 0, 2, '/', 'x', 0, 0, 0};
    // Its bytes read: preserve 1, replace 1, subdirectories 0, source length 2 with "/x",
    // destination length 0, if-newer 0. A proper source would have length 3 with the zero counted.
    stoppedRestore(broken);
    RestartList_t *list = new_RestartList();
    ASSERT_NE(list, nullptr);
    // A failure does not free the list: it stays with the caller, who can read what was stored and
    // still has to delete it.
    EXPECT_EQ(rmGetRestartList(sess, "NODE1", "", list), -1);
    ASSERT_EQ(list->GetNumEntries(list), 1) << "the entry stored before the failure stays";
    EXPECT_STREQ(list->GetItemAt(list, 0)->source, (root + "/d/*").c_str());
    // Unread answers would be taken for the reply to this ping, so its success shows the session
    // is in step.
    EXPECT_EQ(cuPing(sess), 0) << "the rest of the answers was read";
    delete_RestartList(list);
}

} // namespace
