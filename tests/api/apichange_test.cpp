// Deleting and updating stored objects through the interface against the loopback test server: an archive copy
// deleted is gone from the archive query, a backup version deleted shows as inactive, the refusals of a
// deletion; an update of a backup version's or an archive copy's information, owner and description reads
// back, the stored size estimate is kept, and the refusals and the call sequence of an update.
#include "api/apianchor.h"
#include "api/apitxn.h"
#include "api/vrkapi.h"
#include "tests/api/apiobjects.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

using apitest::Bytes;
using apitest::objNameOf;
using apitest::queryAll;
using apitest::registerFS;
using apitest::sendObjects;

Bytes bytesOf(const std::string &s) { return Bytes(s.begin(), s.end()); }

// The server takes ArchUpd from this level on.
constexpr const char *kArchUpdLevel = "SET LEVEL 3.1.2.1\n";

// Fixture with one archive copy and one backup version on the server. The helpers pass on the code
// of the call under test instead of asserting on it, so the same helper serves deletions that
// succeed and deletions that are refused.
class StoredObjects : public apitest::ObjectTest {
protected:
    // Both names share file space and high-level name and differ only in the low-level one, so a
    // query for either finds just its own object.
    objName archived = objNameOf("/app", "/dir", "/a");
    objName backedUp = objNameOf("/app", "/dir", "/b");

    // /app registered, an archive copy /app/dir/a and a backup version /app/dir/b sent.
    void openWithObjects(const std::string &init = "")
    {
        open(init);
        ASSERT_EQ(registerFS(handle, "/app"), 0);
        // The second value of an entry is the send type, 1 for the archive copy and 0 for the
        // backup version. The data lengths matter later: "archived data" has 13 bytes and "backed
        // up data" 14, and the update tests expect these as the stored size estimates.
        ASSERT_EQ(sendObjects(handle, {{archived, 1, bytesOf("archived data"), "ia", "first"},
                                       {backedUp, 0, bytesOf("backed up data"), "ib"}}),
                  0);
    }
    // The name is taken by value, so the query record points at a local copy that lives until
    // queryAll has returned.
    std::vector<archReplyRec> archives(objName name)
    {
        archQueryRec q{};
        q.version = archQueryRecVersion;
        q.objName = &name;
        // Upper years of 65535 keep the date ranges from excluding a copy, and the description "*"
        // matches whatever text is stored, so a copy is still found after its description was
        // changed from "first" to "second".
        q.insDateUpper.year = 65535;
        q.expDateUpper.year = 65535;
        q.descr = "*";
        return queryAll<archReplyRec>(handle, VRK_QUERY_ARCHIVE, &q, archReplyRecVersion);
    }
    // A version is listed only under the state asked for, so a test that expects a deletion to
    // deactivate a version has to query both states.
    std::vector<backReplyRec> backups(objName name, uint8_t state)
    {
        backQueryRec q{};
        q.version = backQueryRecVersion;
        q.objName = &name;
        q.versionState = state;
        return queryAll<backReplyRec>(handle, VRK_QUERY_BACKUP, &q, backReplyRecVersion);
    }
    // The id comes from a preceding archive query. The version parameter exists so that a refusal
    // case can pass a wrong one.
    int deleteArchive(vrUint64_t id, uint16_t version = deleteRecVersion)
    {
        deleteRec d{};
        d.archInfo.version = version;
        d.archInfo.objId = id;
        return vrkDeleteObj(handle, dtArchive, d);
    }
    // The name is a pointer, unlike in the query helpers, so that a case can pass nullptr. A copy
    // group of 0 is refused; a valid one is read from the version's query reply.
    int deleteBackup(objName *name, uint32_t copyGroup, uint16_t version = deleteRecVersion)
    {
        deleteRec d{};
        d.backInfo.version = version;
        d.backInfo.objNameP = name;
        d.backInfo.copyGroup = copyGroup;
        return vrkDeleteObj(handle, dtBackup, d);
    }
    int endTxn(uint16_t *reason)
    {
        *reason = 0;
        // With the vote 1 the deletions take effect, unless the server refused one of them: then
        // the call returns VRK_RC_TXN_ABORTED and sets the reason, which was cleared before so
        // that no older value can be mistaken for it.
        return vrkEndTxn(handle, 1, reason);
    }
    // Builds the attributes for an update. A sizeLo of 0 stands for no estimate given, and the
    // update then fills in the stored one. The owner must fit the record's array, as strcpy does
    // not check it.
    static objAttrRec attributes(const std::string &info, uint32_t sizeLo = 0, const char *owner = "")
    {
        objAttrRec a{};
        a.version = objAttrVersion;
        strcpy(a.owner, owner);
        a.sizeEst = {0, sizeLo};
        a.objInfoLen = static_cast<uint16_t>(info.size());
        // The record keeps a bare pointer, so the text is duplicated to outlive the argument; the
        // caller frees it. Empty information gives a null pointer and length 0, with nothing to
        // free.
        a.objInfo = info.empty() ? nullptr : strdup(info.c_str());
        return a;
    }
};

TEST_F(StoredObjects, DeletedArchiveCopyIsGoneAndDeletedBackupVersionIsInactive)
{
    openWithObjects();
    // The object id and the copy group are read before the transaction begins, because queries are
    // refused while one is open.
    const auto copies = archives(archived);
    ASSERT_EQ(copies.size(), 1u);
    const auto versions = backups(backedUp, VRK_STATE_ACTIVE);
    ASSERT_EQ(versions.size(), 1u);

    ASSERT_EQ(vrkBeginTxn(handle), 0);
    ASSERT_EQ(deleteArchive(copies[0].objId), 0);
    EXPECT_EQ(globalAnchor->info->txnRec->objCount, 1) << "a deletion counts as an object of the transaction";
    ASSERT_EQ(deleteBackup(&backedUp, versions[0].copyGroup), 0);
    EXPECT_EQ(globalAnchor->info->txnRec->objCount, 2);
    EXPECT_EQ(state(), AN_ST_TXN_BOUND);
    uint16_t reason = 0;
    ASSERT_EQ(endTxn(&reason), 0);
    EXPECT_EQ(reason, 0);
    EXPECT_FALSE(lines("in 136 ArchDel").empty());
    EXPECT_FALSE(lines("in 140 BackDel").empty());

    EXPECT_TRUE(archives(archived).empty());
    EXPECT_TRUE(backups(backedUp, VRK_STATE_ACTIVE).empty());
    // Deletion treats the two kinds differently: the archive copy leaves the query altogether,
    // while the backup version moves from the active to the inactive list with its information
    // "ib" intact.
    const auto inactive = backups(backedUp, VRK_STATE_INACTIVE);
    ASSERT_EQ(inactive.size(), 1u);
    EXPECT_EQ(inactive[0].versionState, VRK_STATE_INACTIVE);
    EXPECT_EQ(std::string(inactive[0].objInfo, inactive[0].objInfoLen), "ib");
}

TEST_F(StoredObjects, ASecondDeletionOfTheSameCopyIsSentAndAnsweredAtTheEndOfTheTransaction)
{
    openWithObjects();
    const auto copies = archives(archived);
    ASSERT_EQ(copies.size(), 1u);
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    ASSERT_EQ(deleteArchive(copies[0].objId), 0);
    // The call returns 0 although the id was already deleted in this transaction: the interface
    // does not check it, and the failure appears only in the result of endTxn.
    ASSERT_EQ(deleteArchive(copies[0].objId), 0);
    uint16_t reason = 0;
    EXPECT_EQ(endTxn(&reason), VRK_RC_TXN_ABORTED);
    EXPECT_NE(reason, 0) << "the server's reason";
    EXPECT_EQ(lines("in 136 ArchDel").size(), 2u);
    EXPECT_EQ(archives(archived).size(), 1u) << "the aborted transaction deleted nothing";
}

TEST_F(StoredObjects, DeletionRefusals)
{
    openWithObjects();
    // The id need not exist, since the missing transaction is reason enough for the refusal.
    EXPECT_EQ(deleteArchive({0, 1}), VRK_RC_BAD_CALL_SEQUENCE) << "outside a transaction";
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    objName unknownFs = objNameOf("/other", "/dir", "/b");
    objName badFs = objNameOf("app", "/dir", "/b");
    objName badHl = objNameOf("/app", "dir", "/b");
    objName badLl = objNameOf("/app", "/dir", "");
    objName longLl = backedUp;
    // Fills the whole array, the terminator's place included, so the length check must stop at the
    // array's end. The rest of the name stays valid, which leaves this as the only reason to
    // refuse it.
    memset(longLl.ll, 'l', sizeof longLl.ll);
    // The deletions run while this table is initialized, in the order written and all inside the
    // one open transaction; the loop below only compares the collected codes.
    const struct {
        const char *what;
        int rc, expected;
    } cases[] = {
        {"archive record version 2", deleteArchive({0, 1}, 2), VRK_RC_UNSUPPORTED_VERSION},
        {"backup record version 0", deleteBackup(&backedUp, 1, 0), VRK_RC_UNSUPPORTED_VERSION},
        {"copy group 0", deleteBackup(&backedUp, 0), VRK_RC_ZERO_COPYGROUP},
        {"unknown file space", deleteBackup(&unknownFs, 1), VRK_RC_FS_NOT_REGISTERED},
        {"file space without '/'", deleteBackup(&badFs, 1), VRK_RC_INVALID_FS},
        {"high-level name without '/'", deleteBackup(&badHl, 1), VRK_RC_INVALID_HL},
        {"empty low-level name", deleteBackup(&badLl, 1), VRK_RC_INVALID_LL},
        {"unterminated low-level name", deleteBackup(&longLl, 1), VRK_RC_LL_TOO_LONG},
        {"no name", deleteBackup(nullptr, 1), VRK_RC_NULL_OBJNAME},
        {"delete type 2", vrkDeleteObj(handle, 2, deleteRec{}), VRK_RC_INVALID_DELTYPE},
    };
    for (const auto &c : cases) EXPECT_EQ(c.rc, c.expected) << c.what;
    EXPECT_EQ(globalAnchor->info->txnRec->objCount, 0) << "refusals count nothing";
    EXPECT_EQ(state(), AN_ST_TXN_BOUND);
    EXPECT_TRUE(lines("in 140 BackDel", false).empty());
    EXPECT_TRUE(lines("in 136 ArchDel", false).empty());
    uint16_t reason = 0;
    // Refused calls do not spoil the transaction: it still ends with 0, and both objects are
    // unchanged.
    EXPECT_EQ(endTxn(&reason), 0);
    EXPECT_EQ(archives(archived).size(), 1u);
    EXPECT_EQ(backups(backedUp, VRK_STATE_ACTIVE).size(), 1u);
}

TEST_F(StoredObjects, BackupUpdateChangesTheInformationAndKeepsTheStoredEstimate)
{
    openWithObjects();
    objAttrRec a = attributes("new information");
    // No transaction is opened here, because the update runs its own and leaves the handle idle
    // again. The zero estimate in the record is replaced with the stored 14, which is both handed
    // back to the caller and sent on.
    ASSERT_EQ(vrkUpdateObj(handle, 0, nullptr, &backedUp, &a, VRK_OBJUPD_OBJINFO), 0) << errorLog();
    EXPECT_EQ(state(), AN_ST_IDLE_BOUND);
    EXPECT_EQ(a.sizeEst.lo, 14u) << "the estimate stored with the version";
    const std::string upd = lines("in 145 BackUpd").back();
    const auto now = backups(backedUp, VRK_STATE_ACTIVE);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(std::string(now[0].objInfo, now[0].objInfoLen), "new information");
    EXPECT_EQ(now[0].sizeEst.lo, 14u) << "the update kept the estimate: " << upd;

    // An estimate the caller gives is the one stored.
    objAttrRec b = attributes("sized", 99);
    // Send type 2 reaches the same backup version as type 0. The 99 is stored as given, although
    // the object has 14 bytes of data.
    ASSERT_EQ(vrkUpdateObj(handle, 2, nullptr, &backedUp, &b, VRK_OBJUPD_OBJINFO), 0);
    EXPECT_EQ(b.sizeEst.lo, 99u);
    EXPECT_EQ(backups(backedUp, VRK_STATE_ACTIVE)[0].sizeEst.lo, 99u);

    objAttrRec c = attributes("", 0, "joe");
    // The action decides which fields are applied: the record's empty information is ignored
    // because only the owner is named.
    ASSERT_EQ(vrkUpdateObj(handle, 0, nullptr, &backedUp, &c, VRK_OBJUPD_OWNER), 0);
    const auto owned = backups(backedUp, VRK_STATE_ACTIVE);
    ASSERT_EQ(owned.size(), 1u);
    EXPECT_STREQ(owned[0].owner, "joe");
    EXPECT_EQ(std::string(owned[0].objInfo, owned[0].objInfoLen), "sized") << "only the owner changed";
    free(const_cast<char *>(a.objInfo));
    free(const_cast<char *>(b.objInfo));
}

TEST_F(StoredObjects, ArchiveUpdateChangesTheDescriptionAndTheInformation)
{
    // The level is needed for ArchUpd; without it the update fails, as the last test shows.
    openWithObjects(kArchUpdLevel);
    objAttrRec a = attributes("");
    ASSERT_EQ(vrkUpdateObj(handle, 1, "second", &archived, &a, VRK_OBJUPD_DESCR), 0) << errorLog();
    auto copies = archives(archived);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_STREQ(copies[0].descr, "second");
    EXPECT_EQ(std::string(copies[0].objInfo, copies[0].objInfoLen), "ia") << "the information was not named";

    objAttrRec b = attributes("archive information");
    // The reverse of the step before: a description is passed but not named in the action, so
    // "second" stays. Send type 3 addresses the archive copy just as type 1 does.
    ASSERT_EQ(vrkUpdateObj(handle, 3, "ignored", &archived, &b, VRK_OBJUPD_OBJINFO), 0);
    EXPECT_EQ(b.sizeEst.lo, 13u) << "the estimate stored with the copy";
    copies = archives(archived);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_STREQ(copies[0].descr, "second");
    EXPECT_EQ(std::string(copies[0].objInfo, copies[0].objInfoLen), "archive information");
    EXPECT_EQ(copies[0].sizeEst.lo, 13u);
    free(const_cast<char *>(b.objInfo));
}

TEST_F(StoredObjects, UpdateRefusalsAndCallSequence)
{
    openWithObjects(kArchUpdLevel);
    objAttrRec a = attributes("x");
    const std::string longDescription(256, 'd');
    // A well-formed name in a registered file space passes the name checks, so the refusal comes
    // from the lookup that finds nothing, before an update verb is sent.
    objName missing = objNameOf("/app", "/dir", "/nothing");
    const struct {
        const char *what;
        uint32_t sendType;
        const char *descr;
        objName *name;
        objAttrRec *attr;
        uint32_t action;
        int rc;
    } cases[] = {
        {"description of a backup version", 0, nullptr, &backedUp, &a, VRK_OBJUPD_DESCR, VRK_RC_INVALID_FSUPDACT},
        {"no action", 1, nullptr, &archived, &a, 0, VRK_RC_INVALID_FSUPDACT},
        {"send type 4", 4, nullptr, &archived, &a, VRK_OBJUPD_OWNER, VRK_RC_INVALID_SENDTYPE},
        {"description too long", 1, longDescription.c_str(), &archived, &a, VRK_OBJUPD_DESCR, VRK_RC_DESC_TOO_LONG},
        {"no attributes", 0, nullptr, &backedUp, nullptr, VRK_OBJUPD_OWNER, VRK_RC_NULL_OBJATTR},
        {"no name", 0, nullptr, nullptr, &a, VRK_OBJUPD_OWNER, VRK_RC_NULL_OBJNAME},
        {"nothing stored", 1, "d", &missing, &a, VRK_OBJUPD_DESCR, RC_NOTHING_MATCHED},
        {"no backup version", 0, nullptr, &missing, &a, VRK_OBJUPD_OBJINFO, RC_NOTHING_MATCHED},
    };
    // Unlike the deletion table, this one holds arguments and the calls are made here, so that the
    // state can be checked after each of them.
    for (const auto &c : cases) {
        EXPECT_EQ(vrkUpdateObj(handle, c.sendType, c.descr, c.name, c.attr, c.action), c.rc) << c.what;
        EXPECT_EQ(state(), AN_ST_IDLE_BOUND) << c.what;
    }
    EXPECT_TRUE(lines("in 145 BackUpd", false).empty());
    EXPECT_TRUE(lines("in 138 ArchUpd", false).empty());

    ASSERT_EQ(vrkBeginTxn(handle), 0);
    EXPECT_EQ(vrkUpdateObj(handle, 0, nullptr, &backedUp, &a, VRK_OBJUPD_OBJINFO), VRK_RC_BAD_CALL_SEQUENCE)
        << "its query refuses an open transaction";
    // The refused update leaves the caller's own transaction open.
    EXPECT_EQ(state(), AN_ST_TXN_BOUND);
    free(const_cast<char *>(a.objInfo));
}

TEST_F(StoredObjects, AnArchiveUpdateTheServerCannotTakeEndsItsTransactionAborted)
{
    openWithObjects(); // a server below the level of ArchUpd
    objAttrRec a = attributes("");
    // The caller began no transaction, so the one that fails is the update's own, and the update
    // must also end it. The description therefore still reads "first", as it was sent.
    EXPECT_EQ(vrkUpdateObj(handle, 1, "second", &archived, &a, VRK_OBJUPD_DESCR), 58);
    EXPECT_EQ(state(), AN_ST_IDLE_BOUND) << "the binding was made, the transaction ended";
    EXPECT_STREQ(archives(archived)[0].descr, "first");
}

} // namespace
