// File-space registration and updates against the loopback test server, with the verbs each operation sent
// read back from the server's verb log: register then refresh, an add that another client beat, refused adds,
// a lookup list that runs on, a status call that fails, date stamping, name, type and delimiter updates, and
// the renaming of a network file space.
#include "common/fs/corrtab.h"
#include "common/fs/fslist.h"
#include "common/fs/fsreg.h"
#include "tests/common/fs/fssrvfixture.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// A registration record with buffers of its own.
struct Record {
    char name[CT_FSNAME_BUFSIZE] = {};
    char type[CT_FSTYPE_BUFSIZE] = {};
    unsigned char info[CT_FSINFO_LEN] = {};
    fsQryInfo rec{};
    // The record points into this object's own arrays, so a Record must not be copied: the copy
    // would still point at the buffers of the original. The name has to fit its buffer with the
    // terminator, as strcpy does not check.
    Record(const char *fsName, uint32_t driveNumber)
    {
        strcpy(name, fsName);
        rec.fsName = name;
        rec.fsType = type;
        rec.fsInfo = info;
        rec.driveNumber = driveNumber;
        rec.drive = '/';
        // A value that registration never sets: 1 means added and 0 means refreshed, so a 7 left
        // over would show that the field was not written.
        rec.changed = 7;
    }
};

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

class FsReg : public fssrv::ServerFixture {
protected:
    // Expects exactly one record of that name. The check is non-fatal because a fatal assertion
    // cannot be used in a function that returns a value; a missing record gives 0.
    uint32_t idOf(const char *name)
    {
        std::vector<fssrv::Listed> l = listed(name);
        EXPECT_EQ(l.size(), 1u) << name;
        return l.empty() ? 0 : l[0].fsID;
    }
    // The type depends on the file system that holds the scratch directory, so the tests ask for
    // it and do not fix a name.
    std::string localType(fileSpec_t *spec)
    {
        fsStatInfo info{};
        EXPECT_EQ(fioStatFS(spec, &info), 0);
        return info.fsType;
    }
};

TEST_F(FsReg, RegisterThenRefresh)
{
    fileSpec_t *spec = localSpace("space");
    Record first(spec->fs, 2);
    mark();
    ASSERT_EQ(fsCheckAdd(sess, &first.rec, spec), 0) << messages.errorLog();
    std::vector<std::string> verbs = sent();
    // The first query finds nothing, the add registers, and the second query fetches the id the
    // server gave.
    ASSERT_EQ(sentNames(), (Names{"FSQry", "FSAdd", "FSQry"}));
    // The delimiter is logged in hexadecimal: 2F is '/'.
    EXPECT_TRUE(contains(verbs[1], "info=8 delim=2F")) << verbs[1];
    EXPECT_EQ(first.rec.changed, 1u);
    EXPECT_NE(first.rec.fsID, 0u);
    EXPECT_EQ(spec->fsID, first.rec.fsID);
    EXPECT_EQ(first.rec.drive, '/');
    EXPECT_EQ(std::string(first.type), localType(spec));
    // The drive number ends up in the last byte of the information field, the other seven being 0,
    // as the server's copy below confirms.
    EXPECT_EQ(first.info[CT_FSINFO_LEN - 1], 2);
    EXPECT_TRUE(fssrv::isZero(first.rec.backStartDate));
    EXPECT_TRUE(fssrv::isZero(first.rec.backCompleteDate));

    std::vector<fssrv::Listed> onServer = listed(spec->fs);
    ASSERT_EQ(onServer.size(), 1u);
    EXPECT_EQ(onServer[0].fsID, first.rec.fsID);
    EXPECT_EQ(onServer[0].type, localType(spec));
    EXPECT_EQ(onServer[0].infoLen, CT_FSINFO_LEN);
    EXPECT_EQ((std::vector<unsigned char>(onServer[0].info, onServer[0].info + 8)),
              (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0, 2}));

    Record second(spec->fs, 2);
    // Clears the id left by the first registration, so that the one checked below must come from
    // the second.
    fmSetfsID(spec, 0);
    mark();
    ASSERT_EQ(fsCheckAdd(sess, &second.rec, spec), 0) << messages.errorLog();
    verbs = sent();
    // A file space that is found is only updated; the first query has already given the id, so no
    // second one is needed.
    ASSERT_EQ(sentNames(), (Names{"FSQry", "FSUpd"}));
    // The action is a sum of bits, 128 + 64 + 32 = 224, where 128 is the one a delimiter update
    // sends alone. The verb also carries the occupancy and capacity figures.
    EXPECT_TRUE(contains(verbs[1], "fs=" + std::to_string(first.rec.fsID) + " action=224 delim=2F occ=")) << verbs[1];
    EXPECT_TRUE(contains(verbs[1], " cap=")) << verbs[1];
    EXPECT_EQ(second.rec.changed, 0u);
    EXPECT_EQ(second.rec.fsID, first.rec.fsID);
    EXPECT_EQ(spec->fsID, first.rec.fsID);
    EXPECT_EQ(std::string(second.type), localType(spec));
    EXPECT_EQ(second.info[CT_FSINFO_LEN - 1], 2);
}

// The session's send slot, wrapped: just before the first FSAdd goes out, another client registers the same
// file space, so that the server answers the add with "exists already".
Sess_o *gRacer = nullptr;
const char *gRacedName = nullptr;
// The slot's former function: the wrapper passes every verb on to it, and the test puts it back.
int (*gSend)(Sess_o *, const unsigned char *) = nullptr;
int sendAfterRacer(Sess_o *sess, const unsigned char *verb)
{
    // Byte 2 of a verb is its type, and 176 is the add.
    if (gRacer && verb[2] == 176) {
        Sess_o *racer = gRacer;
        // Cleared before the racer's add, so the race is run once and later adds go straight
        // through.
        gRacer = nullptr;
        unsigned char info[CT_FSINFO_LEN] = {};
        EXPECT_EQ(cuFSAdd(racer, gRacedName, "RACER", info, sizeof info, '/', 0, 0, 1, 0, 1), 0);
    }
    return gSend(sess, verb);
}

TEST_F(FsReg, AddThatAnotherClientBeatStillRegisters)
{
    fileSpec_t *spec = localSpace("raced");
    // The racer has a session of its own, so its add does not pass through the wrapped slot.
    gRacer = signOn();
    ASSERT_NE(gRacer, nullptr);
    gRacedName = spec->fs;
    gSend = sess->sessSendVerb;
    sess->sessSendVerb = sendAfterRacer;
    Record r(spec->fs, 0);
    mark();
    int rc = fsCheckAdd(sess, &r.rec, spec);
    // Put back before the first assertion on the result: a failing ASSERT leaves the test at once,
    // and teardown would then run with the wrapper still in place.
    sess->sessSendVerb = gSend;
    ASSERT_EQ(rc, 0) << messages.errorLog();
    // The verbs are the same as for an undisturbed registration: after "exists already" the second
    // query picks up the other client's record.
    EXPECT_EQ(sentNames(), (Names{"FSQry", "FSAdd", "FSQry"}));
    std::vector<std::string> log = server.sessionLog(1, "refused reason=19");
    // rfind with position 0 is a test for the beginning of the line, so a line that merely
    // contains the words does not count.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string &l) {
        return l.rfind("refused reason=19", 0) == 0;
    })) << "the server answered the add with \"exists\"";
    // The file space was not there at the first query, so it counts as added although the other
    // client's add was the one that succeeded.
    EXPECT_EQ(r.rec.changed, 1u);
    EXPECT_EQ(r.rec.fsID, idOf(spec->fs));
    EXPECT_EQ(spec->fsID, r.rec.fsID);
}

// The first two adds the client ends are refused: one as a server failure, one as "exists" while nothing
// is kept, so that the query after it finds nothing.
class FsRegRefused : public FsReg {
protected:
    std::string moreInit() const override { return "FAULT ABORT TXN 1 REASON 6\nFAULT ABORT TXN 2 REASON 19\n"; }
};

TEST_F(FsRegRefused, RefusedAddsReturnTheirCodes)
{
    fileSpec_t *a = localSpace("a");
    Record ra(a->fs, 0);
    mark();
    // A refusal other than "exists already" is returned as it is, with no query after it.
    EXPECT_EQ(fsCheckAdd(sess, &ra.rec, a), 6);
    EXPECT_EQ(sentNames(), (Names{"FSQry", "FSAdd"}));
    EXPECT_EQ(a->fsID, 0u);
    EXPECT_TRUE(contains(messages.errorLog(), "could not be registered, rc = 6")) << messages.errorLog();

    // Through the table the vanished file space is "not known": 162, no id, no entry.
    corrSTable_t *table = new_CorrSTable(sess, "NODE1");
    ASSERT_NE(table, nullptr);
    fileSpec_t *b = localSpace("b");
    // A non-zero start value shows that the failed call resets the id.
    uint32_t id = 5;
    mark();
    // Reason 19 leads to the second query, just as in the race, but here it finds no record. The
    // table turns that into 162 and stays empty.
    EXPECT_EQ(table->ctCheckAddFileSpace(table, b->fs, 0, &id, b), 162);
    EXPECT_EQ(sentNames(), (Names{"FSQry", "FSAdd", "FSQry"}));
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(table->ctGetNumEntries(table), 0u);
    delete_CorrSTable(table);
    EXPECT_TRUE(listed().empty());
}

TEST_F(FsReg, StatusFailureSendsNothing)
{
    fileSpec_t *gone = localSpace(scratch.file("not-there"));
    Record r(gone->fs, 0);
    mark();
    // The local file system is examined before anything is sent, so a path that cannot be examined
    // costs no verb and leaves the server untouched.
    EXPECT_EQ(fsCheckAdd(sess, &r.rec, gone), 104);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(contains(messages.errorLog(),
                         "fsCheckAdd: the file system of '" + std::string(gone->fs) + "' cannot be examined, rc = 104"))
        << messages.errorLog();
}

TEST_F(FsReg, LookupListThatRunsOnIsReadToItsEnd)
{
    add("/srv/a1", "UFS", '/');
    add("/srv/a2", "UFS", '/');
    fileSpec_t *spec = localSpace("space");
    // The '?' makes the server treat the name as a pattern, so a lookup meant for one record gets
    // both /srv/a1 and /srv/a2.
    Record r("/srv/a?", 0);
    // The extra record is an error, but the list is still read to its end. Records left unread
    // would be taken for the reply to the next verb.
    EXPECT_EQ(fsCheckAdd(sess, &r.rec, spec), 136);
    EXPECT_TRUE(contains(messages.errorLog(), "more than one record for file space '/srv/a?'"));
    // The session is in step: the next registration runs as usual.
    Record ok(spec->fs, 0);
    mark();
    EXPECT_EQ(fsCheckAdd(sess, &ok.rec, spec), 0) << messages.errorLog();
    EXPECT_EQ(sentNames(), (Names{"FSQry", "FSAdd", "FSQry"}));
}

TEST_F(FsReg, ThroughNetworkNameMigration)
{
    // A network file space whose examination gives no old name form: nothing to rename, registered as usual.
    fileSpec_t *spec = localSpace("net");
    // Marks the file space as a network name, which sends the registration through the renaming
    // step first.
    fmSetFsIsUncName(spec, 1);
    Record r(spec->fs, 0);
    ASSERT_EQ(fsCheckAdd(sess, &r.rec, spec), 0) << messages.errorLog();
    EXPECT_EQ(r.rec.changed, 1u);
    EXPECT_EQ(idOf(spec->fs), r.rec.fsID);
}

TEST_F(FsReg, DateStamping)
{
    add("/data", "UFS", '/');
    uint32_t id = idOf("/data");
    struct Case {
        uint16_t mask;
        bool readBack;
        int rc;
        Names verbs;
    };
    // The date is read back by a query after the update, and only when asked for. The last row
    // passes a mask that names no date: both verbs still go out, and 113 comes from choosing the
    // field afterwards.
    const Case cases[] = {
        {CU_FSUPD_INCRSTART, false, 0, {"FSUpd"}},
        {CU_FSUPD_INCRSTART, true, 0, {"FSUpd", "FSQry"}},
        {CU_FSUPD_INCREND, true, 0, {"FSUpd", "FSQry"}},
        {CU_FSUPD_INFO, true, 113, {"FSUpd", "FSQry"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.mask) + (c.readBack ? " read back" : ""));
        nfDate date{};
        mark();
        // A null date pointer means that no read-back is wanted.
        EXPECT_EQ(fsIncrDateUpdate(sess, id, "/data", c.mask, c.readBack ? &date : nullptr), c.rc);
        std::vector<std::string> verbs = sent();
        EXPECT_EQ(sentNames(), c.verbs);
        ASSERT_FALSE(verbs.empty());
        EXPECT_TRUE(contains(verbs[0], "fs=" + std::to_string(id) + " action=" + std::to_string(c.mask))) << verbs[0];
        if (!c.readBack || c.rc != 0) continue;
        std::vector<fssrv::Listed> l = listed("/data");
        ASSERT_EQ(l.size(), 1u);
        // The mask decides which of the two dates must match, so mixing up start and end would be
        // noticed.
        const nfDate &stamped = c.mask == CU_FSUPD_INCRSTART ? l[0].start : l[0].end;
        EXPECT_FALSE(fssrv::isZero(stamped));
        EXPECT_EQ(memcmp(&date, &stamped, sizeof date), 0);
        EXPECT_GE(date.year[0] << 8 | date.year[1], 2024);
    }
    EXPECT_TRUE(contains(messages.errorLog(), "the update mask 4 names no backup date"));

    // A file space the server does not have: the update is refused and nothing is read back.
    nfDate date{};
    mark();
    // The refusal of the update is returned and the query is left out, although a date was asked
    // for.
    EXPECT_EQ(fsIncrDateUpdate(sess, id + 100, "/data", CU_FSUPD_INCREND, &date), 2);
    EXPECT_EQ(sentNames(), (Names{"FSUpd"}));
    EXPECT_TRUE(contains(messages.errorLog(), "the backup date of file space " + std::to_string(id + 100)));
}

TEST_F(FsReg, NameUpdateOnlyToItsOwnName)
{
    add("/old", "UFS", '/');
    add("/other", "UFS", '/');
    uint32_t oldId = idOf("/old");
    struct Case {
        const char *newName;
        int rc;
        Names verbs;
    };
    // The new name is looked up first, and the update goes out only if it belongs to the same id.
    // For "/other" the lookup finds a different id and for "/new" it finds 0, so both end with 124
    // after one query.
    const Case cases[] = {
        {"/new", 124, {"FSQry"}},   // unknown to the server: the lookup finds id 0
        {"/other", 124, {"FSQry"}}, // another file space's name
        {"/old", 0, {"FSQry", "FSUpd"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.newName);
        mark();
        EXPECT_EQ(fsNameUpdate(sess, oldId, c.newName), c.rc);
        std::vector<std::string> verbs = sent();
        EXPECT_EQ(sentNames(), c.verbs);
        if (c.rc == 0) {
            ASSERT_EQ(verbs.size(), 2u);
            EXPECT_TRUE(contains(verbs[1], "fs=" + std::to_string(oldId) + " action=1 name=/old")) << verbs[1];
        }
    }
    EXPECT_TRUE(contains(messages.errorLog(), "the name '/new' belongs to file space 0, not to file space"));
    // The refused updates have not touched the record: the old name still leads to the same id.
    EXPECT_EQ(idOf("/old"), oldId);
}

TEST_F(FsReg, TypeAndDelimiterUpdates)
{
    add("/home", "UFS", '/');
    uint32_t id = idOf("/home");

    mark();
    // Both updates find the id by name first. An unknown name ends with 133 after that query, and
    // no update is sent.
    EXPECT_EQ(fsTypeUpdate(sess, "/none", "NFS"), 133);
    EXPECT_EQ(fsDirDelimiterUpdate(sess, "/none", "\\"), 133);
    EXPECT_EQ(sentNames(), (Names{"FSQry", "FSQry"}));

    mark();
    EXPECT_EQ(fsTypeUpdate(sess, "/home", "NFS"), 0);
    EXPECT_EQ(fsDirDelimiterUpdate(sess, "/home", "\\"), 0);
    std::vector<std::string> verbs = sent();
    ASSERT_EQ(sentNames(), (Names{"FSQry", "FSUpd", "FSQry", "FSUpd"}));
    EXPECT_TRUE(contains(verbs[1], "fs=" + std::to_string(id) + " action=2 type=NFS")) << verbs[1];
    // Each update names one field only: action 2 for the type, and 128 for the delimiter, where 5C
    // is the backslash.
    EXPECT_TRUE(contains(verbs[3], "fs=" + std::to_string(id) + " action=128 delim=5C")) << verbs[3];
    std::vector<fssrv::Listed> l = listed("/home");
    ASSERT_EQ(l.size(), 1u);
    // Both changes are on the server, so the delimiter update has not put back the old type.
    EXPECT_EQ(l[0].type, "NFS");
    EXPECT_EQ(l[0].delimiter, '\\');
}

TEST_F(FsReg, DriveUpdateAndLabelHooks)
{
    mark();
    // Changing a drive number is refused outright with 131 and a message.
    EXPECT_EQ(fsDriveUpdate(sess, "/home", 3), 131);
    EXPECT_TRUE(contains(messages.errorLog(), "fsDriveUpdate: drive numbers of file spaces cannot be changed"));
    char label[64] = "";
    EXPECT_EQ(fsGetLabel(sess, "/home", label), 0);
    EXPECT_EQ(fsCheckLabel(sess, "/home"), 0);
    EXPECT_EQ(fsCheckDupLabel(sess, "/home"), 0);
    EXPECT_EQ(fsUpdFSnameEntry(sess, "/home", "/house"), 0);
    EXPECT_EQ(fsDelFSnameEntry(sess, "/home"), 0);
    // The label and name-entry calls report success without any exchange with the server, and the
    // refused drive update sent nothing either.
    EXPECT_TRUE(sent().empty());
}

TEST_F(FsReg, NetworkNameMigration)
{
    // Drive number 3 is C:, which the letter in each case is compared with.
    add("/srv/old", "NFS", '/', 3);
    add("/srv/taken", "NFS", '/');
    uint32_t oldId = idOf("/srv/old");
    fileSpec_t *spec = localSpace("net");
    struct Case {
        // A row gives the local examination, the verbs expected and the message expected, null
        // where none is checked. The verbs show how far each case gets: the old name is looked up
        // first, then the drives are compared, then the new name is looked up, and only then is
        // the update sent.
        const char *what;
        uint32_t flag1, remote;
        const char *oldName, *newName;
        char letter;
        Names verbs;
        const char *logged;
    };
    // The order matters: the successful rename comes last because it takes /srv/old away, which
    // the rows before it need.
    const Case cases[] = {
        {"no name-form change", 0, 0, "/srv/old", "/srv/new", 'C', {}, nullptr},
        {"remote", 1, 1, "/srv/old", "/srv/new", 'C', {}, nullptr},
        {"old form unknown", 1, 0, "/srv/none", "/srv/new", 'C', {"FSQry"}, nullptr},
        {"drives differ",
         1,
         0,
         "/srv/old",
         "/srv/new",
         'D',
         {"FSQry"},
         "The file space /srv/old is not renamed /srv/new: its drive C: differs from the local drive D:"},
        {"new form taken",
         1,
         0,
         "/srv/old",
         "/srv/taken",
         'C',
         {"FSQry", "FSQry"},
         "The file space /srv/old is not renamed /srv/taken: the server has a file space of that name"},
        {"renamed",
         1,
         0,
         "/srv/old",
         "/srv/new",
         'C',
         {"FSQry", "FSQry", "FSUpd"},
         "The file space /srv/old has been renamed /srv/new on the server"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fsStatInfo info{};
        info.fsAttrFlag1 = c.flag1;
        info.Remote = c.remote;
        strcpy(info.oldFsName, c.oldName);
        strcpy(info.fsName, c.newName);
        info.fsDriveLetter = c.letter;
        mark();
        // The result is 0 in every row: a file space that is not renamed is no error, so
        // registration can go on.
        EXPECT_EQ(fsNameMigrate(sess, spec, &info), 0) << messages.errorLog();
        EXPECT_EQ(sentNames(), c.verbs);
        // The expected messages all differ, so one logged by an earlier row cannot satisfy a later
        // one.
        if (c.logged) { EXPECT_TRUE(contains(messages.errorLog(), c.logged)) << messages.errorLog(); }
    }
    // The rename keeps the id, so the file space stays the same one under its new name, and the
    // old name is gone.
    EXPECT_EQ(idOf("/srv/new"), oldId);
    EXPECT_TRUE(listed("/srv/old").empty());
}

} // namespace
