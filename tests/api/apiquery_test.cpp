// Queries through the interface against the loopback test server: archive, backup and active-backup records of
// both versions from objects the application registered and sent itself, the record sizes and versions, the
// request each query sends (owner, node, point in time), ending a query early, and the call sequence.
#include "api/apianchor.h"
#include "api/vrkapi.h"
#include "common/com/sessfwd.h"
#include "common/cu/cuauth.h"
#include "common/filem/filespec.h"
#include "tests/api/apiobjects.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

using apitest::Bytes;
using apitest::Obj;
using apitest::objNameOf;
using apitest::queryAll;
using apitest::registerFS;
using apitest::sendObjects;

// Sends a few small objects to the test server, asks for them back through vrkBeginQuery,
// vrkGetNextQObj and vrkEndQuery, and checks the records, the return codes and the state of the
// handle. The Queries fixture prepares the objects and builds query buffers with open limits,
// which each test then narrows or spoils. What went over the wire is checked in the server's own
// lines, picked by verb and read field by field. A query has to be ended before other calls are
// accepted, so several tests finish with an ordinary query to show that the session still works.
Bytes bytesOf(const std::string &s) { return Bytes(s.begin(), s.end()); }

class Queries : public apitest::ObjectTest {
protected:
    // Matches every object of /app by name and type. Tests that need a spoiled name change a copy,
    // because the query buffers point to this one.
    objName pattern = objNameOf("/app", "/*", "/*", VRK_OBJ_ANY);

    // /app registered, an archive copy /app/dir/a and a backup version /app/dir/b sent.
    void openWithObjects(const std::string &init = "", const char *options = nullptr)
    {
        open(init, "", options);
        ASSERT_EQ(registerFS(handle, "/app"), 0);
        // The texts differ in length on purpose: archived has 8 bytes and backed up has 9, and
        // these numbers come back as size estimates in version 2 records. The information, ia or
        // ib, tells the objects apart.
        ASSERT_EQ(sendObjects(handle, {{objNameOf("/app", "/dir", "/a"), 1, bytesOf("archived"), "ia", "first"},
                                       {objNameOf("/app", "/dir", "/b"), 0, bytesOf("backed up"), "ib"}}),
                  0);
    }
    archQueryRec archiveQuery(objName *name, const char *descr = "*")
    {
        // Everything not set below stays zero, so the lower date limits are open. The upper years
        // must be raised, since a zero there would be a limit too. The record keeps pointers to
        // the name and description, which must outlive the query.
        archQueryRec q{};
        q.version = archQueryRecVersion;
        q.objName = name;
        q.insDateUpper.year = 65535;
        q.expDateUpper.year = 65535;
        q.descr = descr;
        return q;
    }
    backQueryRec backupQuery(objName *name, uint8_t state = VRK_STATE_ACTIVE)
    {
        // Version 1 is enough for queries without a point in time; a test that sets one raises the
        // version to 2 first.
        backQueryRec q{};
        q.version = 1;
        q.objName = name;
        q.versionState = state;
        return q;
    }
};

TEST_F(Queries, ArchiveRecordsOfBothVersions)
{
    openWithObjects();
    // This is the version of the reply record, which decides how much of it is filled. The query
    // buffer keeps its own version in both rounds.
    for (uint16_t version : {1, 2}) {
        archQueryRec q = archiveQuery(&pattern);
        int last = 0;
        auto recs = queryAll<archReplyRec>(handle, VRK_QUERY_ARCHIVE, &q, version, &last);
        EXPECT_EQ(last, VRK_RC_MORE_DATA_END);
        ASSERT_EQ(recs.size(), 1u) << version;
        const archReplyRec &r = recs[0];
        EXPECT_STREQ(r.objName.fs, "/app");
        EXPECT_STREQ(r.objName.hl, "/dir");
        EXPECT_STREQ(r.objName.ll, "/a");
        EXPECT_EQ(r.objName.objType, VRK_OBJ_FILE);
        EXPECT_STREQ(r.mcName, "DEFAULT") << "the default class";
        EXPECT_STREQ(r.descr, "first");
        EXPECT_EQ(std::string(r.objInfo, r.objInfoLen), "ia");
        EXPECT_NE(r.objId.lo, 0u);
        EXPECT_NE(r.copyGroup, 0u);
        EXPECT_EQ(r.mediaKind, 0x10);
        EXPECT_GT(r.insDate.year, 2000);
        if (version == 1) {
            EXPECT_EQ(r.orderKey[1], r.objId.lo) << "the server's key is the copy's id";
            // 0x5A5A5A5A is what a field holds when the call wrote nothing to it, so this checks
            // that a version 1 answer stays within the smaller record.
            EXPECT_EQ(r.sizeEst.lo, 0x5A5A5A5Au) << "version 1 ends before the size estimate";
        } else {
            // The id is the last word of the key in both forms: index 1 of the two words in
            // version 1, index 4 of the five in version 2.
            EXPECT_EQ(r.orderKeyFull[4], r.objId.lo);
            EXPECT_EQ(r.orderKey[0], 0x5A5A5A5Au) << "version 2 leaves the short key alone";
            EXPECT_EQ(r.sizeEst.lo, 8u);
        }
    }
}

TEST_F(Queries, BackupRecordsByVersionStateAndPointInTime)
{
    openWithObjects();
    // A second version of /b makes the first inactive.
    ASSERT_EQ(sendObjects(handle, {{objNameOf("/app", "/dir", "/b"), 0, bytesOf("again"), "ib2"}}), 0);
    const struct {
        uint8_t state;
        std::vector<std::string> infos;
    } cases[] = {{VRK_STATE_ACTIVE, {"ib2"}}, {VRK_STATE_INACTIVE, {"ib"}}, {VRK_STATE_ANY, {"ib", "ib2"}}};
    for (const auto &c : cases) {
        for (uint16_t version : {1, 2}) {
            backQueryRec q = backupQuery(&pattern, c.state);
            auto recs = queryAll<backReplyRec>(handle, VRK_QUERY_BACKUP, &q, version);
            std::vector<std::string> infos;
            for (const backReplyRec &r : recs) {
                infos.push_back(std::string(r.objInfo, r.objInfoLen));
                EXPECT_STREQ(r.objName.ll, "/b");
                EXPECT_STREQ(r.mcName, "DEFAULT") << "the default class";
                // The third character of the information marks the newer version: ib2 must be
                // active with an estimate of 5, and the other inactive with 9.
                EXPECT_EQ(r.versionState, r.objInfo[2] == '2' ? VRK_STATE_ACTIVE : VRK_STATE_INACTIVE);
                if (version == 2) { EXPECT_EQ(r.sizeEst.lo, r.objInfo[2] == '2' ? 5u : 9u); }
            }
            // Sorting makes the comparison independent of the order in which the server returns
            // the versions.
            std::sort(infos.begin(), infos.end());
            EXPECT_EQ(infos, c.infos) << "state " << int(c.state) << " version " << version;
        }
    }

    // A point in time of a year to come queries without one; one long past finds nothing (reason 2).
    backQueryRec q = backupQuery(&pattern, VRK_STATE_ANY);
    q.version = 2;
    // The request carries an all-zero time in place of the year 9999, and both versions are found.
    // The server's line is read before the next query, since back() takes the latest one.
    q.pointInTime = vrkDate{9999, 1, 1, 0, 0, 0};
    EXPECT_EQ(queryAll<backReplyRec>(handle, VRK_QUERY_BACKUP, &q).size(), 2u);
    EXPECT_EQ(field(lines("in 71 BackQry").back(), "pit"), "0000-00-00T00:00:00");
    q.pointInTime = vrkDate{2000, 1, 1, 0, 0, 0};
    int last = 0;
    // The 1 is the version of the reply record, given only so that last can follow it; the query
    // itself remains version 2. This time the date goes to the server unchanged.
    EXPECT_TRUE(queryAll<backReplyRec>(handle, VRK_QUERY_BACKUP, &q, 1, &last).empty());
    EXPECT_EQ(last, 2);
    EXPECT_EQ(field(lines("in 71 BackQry").back(), "pit"), "2000-01-01T00:00:00");
}

TEST_F(Queries, ActiveRecordsCarryTheQuerysFileSpace)
{
    openWithObjects();
    // The high-level name matches nothing that was sent, yet /dir/b is returned, so an active
    // query is not narrowed by it. The file space and type in the record are taken from the query,
    // as the answer itself has neither.
    objName name = objNameOf("/app", "/anything", "/*", VRK_OBJ_ANY);
    activeQueryRec q{activeQueryRecVersion, &name};
    auto recs = queryAll<activeReplyRec>(handle, VRK_QUERY_ACTIVE_BACKUP, &q);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_STREQ(recs[0].objName.fs, "/app");
    EXPECT_EQ(recs[0].objName.objType, VRK_OBJ_ANY) << "the query's type";
    EXPECT_STREQ(recs[0].objName.hl, "/dir");
    EXPECT_STREQ(recs[0].objName.ll, "/b");
    EXPECT_STREQ(recs[0].mcName, "DEFAULT") << "the default class";
    EXPECT_EQ(std::string(recs[0].objInfo, recs[0].objInfoLen), "ib");
    EXPECT_EQ(field(lines("in 96 BackActiveQry").back(), "type"), "255");
}

TEST_F(Queries, RecordBuffersAndVersionsAreCheckedBeforeAnAnswerIsRead)
{
    openWithObjects();
    archQueryRec q = archiveQuery(&pattern);
    ASSERT_EQ(vrkBeginQuery(handle, VRK_QUERY_ARCHIVE, &q), 0);
    archReplyRec rec{};
    const struct {
        uint16_t version;
        uint32_t length;
        // 2959 is one byte less than the length accepted at the end of this test. 2987 would do
        // for version 1 but not for version 2, and a length of 1 cannot even hold the 16-bit
        // version.
        int rc;
    } refusals[] = {{1, 2959, VRK_RC_BUFFER_TOO_SMALL},
                    {2, 2987, VRK_RC_BUFFER_TOO_SMALL},
                    {3, sizeof rec, VRK_RC_UNSUPPORTED_VERSION},
                    {1, 1, VRK_RC_BUFFER_TOO_SMALL}};
    for (const auto &r : refusals) {
        rec.version = r.version;
        // The count starts at 7 so that the check for 0 proves a refused call resets it.
        DataBlk d{DataBlkVersion, r.length, 7, reinterpret_cast<char *>(&rec)};
        EXPECT_EQ(vrkGetNextQObj(handle, &d), r.rc) << r.version << " " << r.length;
        EXPECT_EQ(d.numBytes, 0u);
    }
    EXPECT_EQ(vrkGetNextQObj(handle, nullptr), VRK_RC_NULL_DATABLK);
    DataBlk wrong{2, sizeof rec, 0, reinterpret_cast<char *>(&rec)};
    EXPECT_EQ(vrkGetNextQObj(handle, &wrong), VRK_RC_UNSUPPORTED_VERSION);
    // The answer is still there for a buffer that holds it.
    rec.version = 1;
    DataBlk d{DataBlkVersion, 2960, 0, reinterpret_cast<char *>(&rec)};
    EXPECT_EQ(vrkGetNextQObj(handle, &d), VRK_RC_MORE_DATA);
    EXPECT_EQ(d.numBytes, 2960u);
    EXPECT_STREQ(rec.objName.ll, "/a");
    // The same block and record serve again; the end of the list comes as a return code of its
    // own. The query is still open at this point, and vrkEndQuery is what takes the handle back to
    // idle.
    EXPECT_EQ(vrkGetNextQObj(handle, &d), VRK_RC_MORE_DATA_END);
    EXPECT_EQ(vrkEndQuery(handle), 0);
    EXPECT_EQ(state(), AN_ST_IDLE_BOUND);
}

TEST_F(Queries, QueryBuffersAreRefusedBeforeAnyRequest)
{
    openWithObjects();
    objName badType = objNameOf("/app", "/*", "/*", 3);
    objName unknownFs = objNameOf("/other", "/*", "/*", VRK_OBJ_ANY);
    objName badHl = objNameOf("/app", "dir", "/*", VRK_OBJ_ANY);
    objName unterminated = pattern;
    // Fills the whole array, so no terminating null is left and the length check has to stop at
    // the end of the field.
    memset(unterminated.ll, 'x', sizeof unterminated.ll);
    archQueryRec archive = archiveQuery(&pattern);
    archive.version = 2;
    backQueryRec badState = backupQuery(&pattern, 3);
    archQueryRec typeWrong = archiveQuery(&badType);
    backQueryRec notRegistered = backupQuery(&unknownFs);
    archQueryRec hlWrong = archiveQuery(&badHl);
    backQueryRec tooLong = backupQuery(&unterminated);
    // An owner longer than the request's 64 characters would ask for the objects of the owner it is cut to.
    const std::string longOwner(40000, 'o');
    archQueryRec archiveOwner = archiveQuery(&pattern);
    archiveOwner.owner = longOwner.c_str();
    backQueryRec backupOwner = backupQuery(&pattern);
    backupOwner.owner = longOwner.c_str();
    // One character more than the request can take, which tests the limit itself; the 40,000 above
    // test a length far beyond it.
    const std::string owner65(65, 'o');
    backQueryRec backupOwner65 = backupQuery(&pattern);
    backupOwner65.owner = owner65.c_str();
    const struct {
        const char *what;
        uint32_t type;
        void *buffer;
        int rc;
    } cases[] = {
        {"query type 5, buffer not read", 5, nullptr, VRK_RC_INVALID_QUERYTYPE},
        {"archive buffer of version 2", VRK_QUERY_ARCHIVE, &archive, VRK_RC_UNSUPPORTED_VERSION},
        {"version state 3", VRK_QUERY_BACKUP, &badState, VRK_RC_INVALID_VERSTATE},
        {"object type 3", VRK_QUERY_ARCHIVE, &typeWrong, VRK_RC_WRONG_OBJTYPE},
        {"file space not registered", VRK_QUERY_BACKUP, &notRegistered, VRK_RC_FS_NOT_IN_TABLE},
        {"high-level name without '/'", VRK_QUERY_ARCHIVE, &hlWrong, VRK_RC_INVALID_HL},
        {"low-level name without its end", VRK_QUERY_BACKUP, &tooLong, VRK_RC_LL_TOO_LONG},
        {"archive owner of 40,000 characters", VRK_QUERY_ARCHIVE, &archiveOwner, RC_INVALID_ARG},
        {"backup owner of 40,000 characters", VRK_QUERY_BACKUP, &backupOwner, RC_INVALID_ARG},
        {"backup owner of 65 characters", VRK_QUERY_BACKUP, &backupOwner65, RC_INVALID_ARG},
    };
    // Counts the archive and backup requests the server has received. An equal count before and
    // after the loop proves that the refusals came from the interface and not from the server.
    auto queries = [&] { return lines("in 70 ArchQry", false).size() + lines("in 71 BackQry", false).size(); };
    const size_t queriesBefore = queries();
    for (const auto &c : cases) {
        EXPECT_EQ(vrkBeginQuery(handle, c.type, c.buffer), c.rc) << c.what;
        // A refused query must not leave the handle in a query state, or the next case would fail
        // with a call sequence error in place of its own code.
        EXPECT_EQ(state(), AN_ST_IDLE_BOUND) << c.what;
    }
    EXPECT_EQ(queries(), queriesBefore);
    // The session is still in step with the server.
    archQueryRec q = archiveQuery(&pattern);
    EXPECT_EQ(queryAll<archReplyRec>(handle, VRK_QUERY_ARCHIVE, &q).size(), 1u);
}

TEST_F(Queries, EndingEarlyDrainsTheAnswersAndKeepsTheBindingMark)
{
    openWithObjects();
    objName n = objNameOf("/app", "/dir", "/c");
    bindResultRec bound{};
    bound.version = bindResultVersion;
    // The name is bound but not sent, so the handle carries the binding mark into the query. The
    // states below show the mark during the query and again after it.
    ASSERT_EQ(vrkBindMC(handle, &n, 0, &bound), 0);
    ASSERT_EQ(state(), AN_ST_IDLE_BOUND);
    backQueryRec q = backupQuery(&pattern, VRK_STATE_ANY);
    ASSERT_EQ(vrkBeginQuery(handle, VRK_QUERY_BACKUP, &q), 0);
    EXPECT_EQ(state(), AN_ST_QUERY_BOUND);
    EXPECT_EQ(vrkBeginTxn(handle), VRK_RC_BAD_CALL_SEQUENCE) << "only the query's calls while it is open";
    // No record has been fetched yet. The call must read the waiting answers off the session,
    // because the next query would otherwise take them for its own.
    EXPECT_EQ(vrkEndQuery(handle), 0);
    EXPECT_EQ(state(), AN_ST_IDLE_BOUND);
    // The next exchange finds the session in step.
    archQueryRec a = archiveQuery(&pattern);
    EXPECT_EQ(queryAll<archReplyRec>(handle, VRK_QUERY_ARCHIVE, &a).size(), 1u);
    // The sequence is checked before the argument: with a query open the same null block gives
    // VRK_RC_NULL_DATABLK.
    EXPECT_EQ(vrkGetNextQObj(handle, nullptr), VRK_RC_BAD_CALL_SEQUENCE) << "no query is open";
}

TEST_F(Queries, OwnerAndNodeOfTheRequest)
{
    start(apitest::kObjectClasses);
    // NODE2 shares its backups of /shared with NODE1.
    ASSERT_EQ(init("NODE2", apitest::kPassword64.c_str()), 0) << errorLog();
    ASSERT_EQ(registerFS(handle, "/shared"), 0);
    ASSERT_EQ(sendObjects(handle, {{objNameOf("/shared", "/d", "/f"), 0, bytesOf("theirs"), "i2"}}), 0);
    fileSpec_t *all = fmNewFileSpec("/shared", "/*", "/*");
    // The rule needs a live session, so it is defined here through the anchor of the open handle.
    // The file specification belongs to the test, which deletes it after the call.
    ASSERT_EQ(cuAuthDef(globalAnchor->info->sess, 11, "NODE1", "*", all), 0);
    fmDeleteFileSpec(all);
    ASSERT_EQ(vrkTerminate(handle), 0);

    ASSERT_EQ(init("NODE1", "secret1", nullptr, nullptr, "-FROMNODE=NODE2 -FROMOWNER=root"), 0) << errorLog();
    objName name = objNameOf("/shared", "/*", "/*", VRK_OBJ_ANY);
    backQueryRec q = backupQuery(&name);
    // This owner does not reach the server, because the option given at init takes its place in
    // the request checked below. The file space was registered by NODE2 only, and this session
    // queries it without registering it.
    q.owner = "joe";
    auto recs = queryAll<backReplyRec>(handle, VRK_QUERY_BACKUP, &q);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_STREQ(recs[0].objName.fs, "/shared");
    EXPECT_EQ(std::string(recs[0].objInfo, recs[0].objInfoLen), "i2");
    const std::string request = lines("in 71 BackQry").back();
    EXPECT_EQ(field(request, "node"), "NODE2");
    EXPECT_EQ(field(request, "owner"), "\\x18") << "FROMOWNER root asks for any owner";
}

TEST_F(Queries, ActiveQueryOfASessionWithAnOwnerIsRefused)
{
    start(apitest::kObjectClasses);
    // The third argument gives the session an owner, which is what makes the active query fail.
    // The handle stays in the plain idle state, as nothing was bound in this session.
    ASSERT_EQ(init("NODE1", "secret1", "joe"), 0) << errorLog();
    objName name = objNameOf("/app", "", "/*", VRK_OBJ_ANY);
    activeQueryRec q{activeQueryRecVersion, &name};
    EXPECT_EQ(vrkBeginQuery(handle, VRK_QUERY_ACTIVE_BACKUP, &q), VRK_RC_NOT_ALLOWED);
    EXPECT_EQ(state(), AN_ST_IDLE);
}

} // namespace
