// The object verbs end to end against the loopback test server, whose verb layouts are written apart from the
// client's: file spaces registered and listed, backup and archive copies inserted and found again with the
// attribute records they were inserted with, access rules defined, listed and deleted, and spoilt answers.
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/cuarch.h"
#include "common/cu/cuauth.h"
#include "common/cu/cuback.h"
#include "common/cu/cufs.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cuqryresp.h"
#include "common/cu/cutxn.h"
#include "common/ba/txnblock.h"
#include "common/cu/sdsend.h"
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/opt/optfwd.h"
#include "common/unx/pssec.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/ut/dates.h"
#include "tests/support/extcmd.h"
#include "tests/support/srvsession.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A typical test here registers a file space, builds file specs with the id the server gave it,
// sends verbs through the session and reads the answer record by record up to a closing code: 121
// after at least one record, 2 when an object or file-space query matched nothing. Attribute
// records go out as wire blocks and must come back equal. These two ids travel as verb arguments
// beside the block, and they differ so that a swap would show when expectSameAttrib looks for them
// in mcId and cgId.
constexpr uint32_t kMgmtClass = 3, kCopyGroup = 4;

// An attribute record of a regular file as the file system layer fills it, with every field the block carries.
Attrib fileAttrib(uint32_t sizeLo, uint32_t mtime)
{
    // Value-initialised, so members not set below hold settled values instead of stack contents;
    // expectSameAttrib later compares the whole platform part as raw bytes. mcId and cgId are left
    // alone here, since the insert verbs carry them.
    Attrib a{};
    a.version = ATTRIB_VERSION;
    a.nameSpace = 2;
    a.format = 1;
    a.size = {0, sizeLo};
    a.kind = ATTR_TYPE_FILE | ATTR_CLASS_ORDINARY | ATTR_BITS_KNOWN;
    a.flags = ATTR_FLAG_EXCHANGED;
    // This bit lies inside the 0xE0 mask that expectSameAttrib applies (0x40 & 0xE0 is 0x40), so a
    // round trip that lost it would be noticed.
    a.flags2 = 0x40;
    a.plat.blockVersion = ATTRIB_BLOCK_VERSION;
    a.plat.inode = 4242;
    a.plat.mode = 0100640;
    a.plat.uid = 1000;
    a.plat.gid = 100;
    // The three times are consecutive, for example 1700000000, 1700000001 and 1700000002, so that
    // a conversion that mixes them up cannot pass the comparison.
    a.plat.mtime = static_cast<int32_t>(mtime);
    a.plat.ctime = static_cast<int32_t>(mtime + 1);
    a.plat.atime = static_cast<int32_t>(mtime + 2);
    a.plat.allocSize = {0, 1};
    a.plat.devMajor = 8;
    a.plat.devMinor = 3;
    return a;
}

// The attribute block of a record as the object sender sends it.
std::vector<unsigned char> wireBlock(const Attrib &a)
{
    // The block is the general header followed by the platform part at SD_ATTR_HDR_LEN, each
    // written by its own converter. The vector starts zeroed, so a byte that neither converter
    // writes goes out as 0. Callers cast the size to uint16_t for the verb, so the block length
    // has to fit in 16 bits.
    std::vector<unsigned char> b(SD_ATTR_BLOCK_LEN);
    AttribToNet(b.data(), &a);
    AttribDepToNetDep(b.data() + SD_ATTR_HDR_LEN, &a.plat);
    return b;
}

// What a query gives back must be what was inserted, field by field of the record the block carries.
void expectSameAttrib(const Attrib &got, const Attrib &sent)
{
    // These are EXPECT checks, so one run reports all the fields that differ and the calling test
    // goes on to read the rest of its answer.
    EXPECT_EQ(got.version, sent.version);
    EXPECT_EQ(got.nameSpace, sent.nameSpace);
    EXPECT_EQ(got.format, sent.format);
    EXPECT_EQ(got.size.hi, sent.size.hi);
    EXPECT_EQ(got.size.lo, sent.size.lo);
    EXPECT_EQ(got.kind, sent.kind);
    // Just the low two bits of flags and the top three of flags2 have to survive the trip; the
    // other bits may differ between the two records without failing the test.
    EXPECT_EQ(got.flags & 0x03, sent.flags & 0x03);
    EXPECT_EQ(got.flags2 & 0xE0, sent.flags2 & 0xE0);
    // A bytewise comparison takes in members that no line here names, such as atime and aclWord. A
    // caller that expects one of them to differ must level it before the call.
    EXPECT_EQ(memcmp(&got.plat, &sent.plat, sizeof got.plat), 0) << "platform part";
    // Compared with the constants and not with the sent record, because records from fileAttrib do
    // not have these ids set. A version rebound to another class therefore cannot be checked with
    // this function.
    EXPECT_EQ(got.mcId, kMgmtClass);
    EXPECT_EQ(got.cgId, kCopyGroup);
}

// Adds to the server session a pool of file specs that live as long as the test, and a helper that
// registers a file space. Tests call fileSpace first, because name needs the id it returns for the
// objects to be found on the server.
class ServerObjVerbs : public srvsession::ServerSession {
protected:
    // Owns the specs made by name. Tests can therefore create one inside a call's argument list
    // and leave it, and the returned pointer stays valid until TearDown.
    std::vector<fileSpec_t *> specs;

    // Level 3.1.2.1, the first that serves ArchUpd.
    ServerObjVerbs() { fixtureInit = "REGISTER NODE OTHER secret2\nSET LEVEL 3.1.2.1\n"; }
    void TearDown() override
    {
        // gtest runs TearDown even when an ASSERT has ended the test early, so the specs are
        // released on that path too. They go before the base class takes the session down.
        for (fileSpec_t *s : specs) fmDeleteFileSpec(s);
        specs.clear();
        ServerSession::TearDown();
    }
    fileSpec_t *name(const char *fs, const char *hl, const char *ll, uint32_t fsID)
    {
        fileSpec_t *s = fmNewFileSpec(fs, hl, ll);
        fmSetfsID(s, fsID);
        specs.push_back(s);
        return s;
    }
    // Registers a file space and returns its id from the server's list.
    uint32_t fileSpace(const char *fsName)
    {
        // Checks in this helper are EXPECTs because gtest's ASSERT macros need a function that
        // returns void. After a failure the id may still be 0, which callers that depend on it
        // test for with ASSERT_NE.
        EXPECT_EQ(cuFSAdd(sess, fsName, "EXT4", nullptr, 0, '/', 0, 0, 1000, 0, 10), 0);
        EXPECT_EQ(cuFSQry(sess, nullptr, fsName), 0);
        uint32_t id = 0;
        char nm[64];
        EXPECT_EQ(cuGetFSQryResp(sess, nm, &id, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
        // The exact name matches one file space, so the second read has to report the end of the
        // list. Reading that far also leaves no answer waiting in front of the test's next verb.
        EXPECT_EQ(cuGetFSQryResp(sess, {}, nullptr, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr), 121);
        return id;
    }
};

TEST_F(ServerObjVerbs, FileSpacesRegisterOnceAndList)
{
    // The info is 12 bytes while the receiving buffer further down holds 8. The reader is expected
    // to report the full length of 12, and just the 8 bytes that fit are compared.
    const unsigned char info[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_EQ(cuFSAdd(sess, "/home", "EXT4", info, sizeof info, '/', 0, 0, 5000, 0, 1200), 0);
    // Registered again, the server refuses the name with reason 19; the registration stands and the session
    // goes on.
    EXPECT_EQ(cuFSAdd(sess, "/home", "EXT4", info, sizeof info, '/', 0, 0, 5000, 0, 1200), 19);
    ASSERT_EQ(cuFSAdd(sess, "/usr", "XFS", nullptr, 0, '/', 0, 0, 9000, 0, 100), 0);

    ASSERT_EQ(cuFSQry(sess, "node1", "*"), 0);
    std::vector<std::string> names;
    char nm[64], type[16];
    unsigned char got[8];
    uint16_t infoLen = 0;
    uint8_t delimiter = 0;
    uint32_t id = 0, homeID = 0;
    int rc;
    // Any non-zero code ends the loop, so the check of rc after it is what tells a regular end of
    // list from a failed read.
    while ((rc = cuGetFSQryResp(sess, nm, &id, type, got, &infoLen, &delimiter, nullptr, nullptr, nullptr)) == 0) {
        names.push_back(nm);
        EXPECT_NE(id, 0u);
        EXPECT_EQ(delimiter, '/');
        // The order of the records is not relied on: the one of interest is picked by name here
        // and the names are sorted before they are compared. homeID is needed for the update and
        // the deletes below.
        if (names.back() == "/home") {
            homeID = id;
            EXPECT_STREQ(type, "EXT4");
            EXPECT_EQ(infoLen, sizeof info);
            EXPECT_EQ(memcmp(got, info, 8), 0);
        }
    }
    EXPECT_EQ(rc, 121) << "after records";
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"/home", "/usr"})) << "the refused registration added nothing";

    // The query itself succeeds even though nothing matches; the empty result shows at the first
    // read.
    ASSERT_EQ(cuFSQry(sess, nullptr, "/nothing*"), 0);
    EXPECT_EQ(cuGetFSQryResp(sess, nm, &id, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr), 2)
        << "an empty list: nothing matched";

    const vrUint64_t occupancy = {0, 1500};
    // The flags do not make the verb carry a value, so the occupancy has to be passed along with
    // its flag. No value is passed for CU_FSUPD_INCRSTART.
    EXPECT_EQ(cuFSUpd(sess, homeID, CU_FSUPD_OCCUPANCY | CU_FSUPD_INCRSTART, nullptr, nullptr, nullptr, 0, nullptr,
                      &occupancy, nullptr),
              0);
    EXPECT_EQ(cuFSDel(sess, homeID, CU_REPOS_ALL), 0);
    EXPECT_EQ(cuFSDel(sess, homeID, CU_REPOS_ALL), 2) << "the server no longer knows it";
}

TEST_F(ServerObjVerbs, BackupCopiesComeBackWithTheirAttributes)
{
    // The stages below build on each other: both files are inserted, /a.txt is expired, then
    // /b.txt is renamed to /v/c.txt, rebound and given new attributes. Moving a stage changes what
    // the later queries find.
    uint32_t fsID = fileSpace("/home");
    ASSERT_NE(fsID, 0u);
    const Attrib a = fileAttrib(1234, 1700000000), b = fileAttrib(99, 1700000500);
    const auto blockA = wireBlock(a), blockB = wireBlock(b);
    ASSERT_EQ(txn([&] {
                  int rc = cuBackIns(sess, name("/home", "/u", "/a.txt", fsID), CU_OBJ_FILE, kMgmtClass, kCopyGroup,
                                     "joe", blockA.data(), static_cast<uint16_t>(blockA.size()), 0, 0, CU_MOUNTWAIT_NO);
                  // Both inserts share one transaction. The second is skipped when the first
                  // fails, so the lambda returns the first failing code.
                  if (rc == 0)
                      rc = cuBackIns(sess, name("/home", "/u", "/b.txt", fsID), CU_OBJ_FILE, kMgmtClass, kCopyGroup,
                                     "joe", blockB.data(), static_cast<uint16_t>(blockB.size()), 0, 0,
                                     CU_MOUNTWAIT_YES);
                  return rc;
              }),
              0)
        << messages.errorLog();

    // cuBackQry sends just its own verb, unlike cuFSQry, so the test begins the transaction
    // itself. Each answer is read to its closing code before the next one is begun.
    ASSERT_EQ(cuBeginTxn(sess), 0);
    ASSERT_EQ(cuBackQry(sess, "node1", name("/home", "/u", "/a.txt", fsID), CU_OBJ_FILE, 0, 0, nullptr, CU_STATE_ANY,
                        CU_QRY_FALSE, nullptr),
              0);
    uint32_t gotFS = 0;
    char hl[64], ll[64];
    Attrib got;
    ServerAttrib sAttr;
    ASSERT_EQ(cuGetBackQryResp(sess, &gotFS, hl, ll, &got, &sAttr), 0);
    EXPECT_EQ(gotFS, fsID);
    EXPECT_STREQ(hl, "/u");
    EXPECT_STREQ(ll, "/a.txt");
    expectSameAttrib(got, a);
    EXPECT_EQ(sAttr.state, CU_STATE_ACTIVE);
    EXPECT_EQ(sAttr.objType, CU_OBJ_FILE);
    // The id is a pair of 32-bit halves; the OR is non-zero as soon as either half is.
    EXPECT_NE(sAttr.objId.lo | sAttr.objId.hi, 0u);
    EXPECT_EQ(memcmp(&got.serverDate, &sAttr.date1, sizeof(nfDate)), 0);
    EXPECT_EQ(cuGetBackQryResp(sess, &gotFS, hl, ll, &got, &sAttr), 121);

    // The active versions of the file space, each with its own attributes.
    ASSERT_EQ(cuBeginTxn(sess), 0);
    ASSERT_EQ(cuBackActiveQry(sess, fsID, CU_OBJ_FILE), 0);
    std::vector<std::string> active;
    // The active query is given the file space id, and its records are expected to leave this
    // output alone. The marker value shows whether the reader wrote to it.
    uint32_t untouched = 0xDEAD;
    int rc;
    while ((rc = cuGetBackQryResp(sess, &untouched, hl, ll, &got, &sAttr)) == 0) {
        active.push_back(std::string(hl) + ll);
        // Chosen by name, since the order of the records is not assumed. An unexpected name would
        // be compared with b here and caught by the list check below.
        expectSameAttrib(got, active.back() == "/u/a.txt" ? a : b);
    }
    EXPECT_EQ(rc, 121);
    std::sort(active.begin(), active.end());
    EXPECT_EQ(active, (std::vector<std::string>{"/u/a.txt", "/u/b.txt"}));
    EXPECT_EQ(untouched, 0xDEADu);

    // Expired, the version turns up as inactive; a pattern that matches nothing ends with reason 2.
    ASSERT_EQ(txn([&] { return cuBackDel(sess, name("/home", "/u", "/a.txt", fsID), CU_OBJ_FILE, kCopyGroup); }), 0);
    ASSERT_EQ(cuBeginTxn(sess), 0);
    // The empty owner goes out as the match-all pattern, just as a null one does, so the copy
    // owned by joe is still found. CU_STATE_ANY is what lets the expired version appear.
    ASSERT_EQ(cuBackQry(sess, "node1", name("/home", "/u", "/a*", fsID), CU_OBJ_FILE, 0, 0, "", CU_STATE_ANY,
                        CU_QRY_FALSE, nullptr),
              0);
    ASSERT_EQ(cuGetBackQryResp(sess, &gotFS, hl, ll, &got, &sAttr), 0);
    EXPECT_EQ(sAttr.state, CU_STATE_INACTIVE);
    EXPECT_EQ(cuGetBackQryResp(sess, &gotFS, hl, ll, &got, &sAttr), 121);
    ASSERT_EQ(cuBeginTxn(sess), 0);
    ASSERT_EQ(cuBackQry(sess, "node1", name("/home", "/x", "/*", fsID), CU_OBJ_FILE, 0, 0, nullptr, CU_STATE_ANY,
                        CU_QRY_FALSE, nullptr),
              0);
    EXPECT_EQ(cuGetBackQryResp(sess, &gotFS, hl, ll, &got, &sAttr), 2);

    // Renamed and rebound, the active version answers to its new name.
    ASSERT_EQ(txn([&] { return cuBackRename(sess, fsID, CU_OBJ_FILE, "/u", "/b.txt", "/v", "/c.txt"); }), 0);
    // The class goes from 3 to 9 while the copy group stays. That is why mcId is checked by hand
    // after the query and expectSameAttrib is not used.
    ASSERT_EQ(txn([&] { return cuBackRebind(sess, name("/home", "/v", "/c.txt", fsID), CU_OBJ_FILE, kCopyGroup, 9); }),
              0);
    ASSERT_EQ(cuBeginTxn(sess), 0);
    ASSERT_EQ(cuBackQry(sess, "node1", name("/home", "/v", "/*", fsID), CU_OBJ_FILE, 0, 0, nullptr, CU_STATE_ACTIVE,
                        CU_QRY_FALSE, nullptr),
              0);
    ASSERT_EQ(cuGetBackQryResp(sess, &gotFS, hl, ll, &got, &sAttr), 0);
    EXPECT_STREQ(ll, "/c.txt");
    EXPECT_EQ(got.mcId, 9u);
    EXPECT_EQ(cuGetBackQryResp(sess, &gotFS, hl, ll, &got, &sAttr), 121);

    // New attribute data for the active version.
    const Attrib changed = fileAttrib(99, 1700009999);
    const auto blockC = wireBlock(changed);
    ASSERT_EQ(txn([&] {
                  return cuBackUpd(sess, name("/home", "/v", "/c.txt", fsID), CU_OBJ_FILE, kCopyGroup, nullptr,
                                   blockC.data(), static_cast<uint16_t>(blockC.size()), CU_BACKUPD_ATTRIBS);
              }),
              0);
    ASSERT_EQ(cuBeginTxn(sess), 0);
    ASSERT_EQ(cuBackActiveQry(sess, fsID, CU_OBJ_FILE), 0);
    ASSERT_EQ(cuGetBackQryResp(sess, &gotFS, hl, ll, &got, &sAttr), 0);
    EXPECT_EQ(got.plat.mtime, changed.plat.mtime);
    EXPECT_EQ(cuGetBackQryResp(sess, &gotFS, hl, ll, &got, &sAttr), 121);
}

TEST_F(ServerObjVerbs, ArchiveCopiesComeBackWithTheirAttributesAndDescriptions)
{
    uint32_t fsID = fileSpace("/data");
    ASSERT_NE(fsID, 0u);
    uint16_t version = 0, release = 0, level = 0, sublevel = 0;
    // cuArchUpd further down depends on this level: it returns 58 without sending when the
    // session's server level is below 3.1.2.1.
    sess->sessGetServerLevel(sess, &version, &release, &level, &sublevel);
    EXPECT_EQ((std::vector<uint16_t>{version, release, level, sublevel}), (std::vector<uint16_t>{3, 1, 2, 1}))
        << "as IdentifyResp announced it";
    const Attrib a = fileAttrib(777, 1600000000);
    const auto block = wireBlock(a);
    ASSERT_EQ(txn([&] {
                  return cuArchIns(sess, name("/data", "/p", "/r.doc", fsID), CU_OBJ_FILE, kMgmtClass, kCopyGroup,
                                   "joe", "Q1 report *final*", block.data(), static_cast<uint16_t>(block.size()), 0, 0,
                                   CU_MOUNTWAIT_NO);
              }),
              0)
        << messages.errorLog();

    ASSERT_EQ(cuBeginTxn(sess), 0);
    // In a query the asterisk is a wildcard, so "Q1*" finds the copy, while the asterisks in the
    // inserted description are ordinary characters and have to come back unchanged.
    ASSERT_EQ(cuArchQry(sess, "node1", name("/data", "/p", "/*", fsID), CU_OBJ_FILE, 0, 0, nullptr, CU_QRY_FALSE,
                        nullptr, nullptr, nullptr, nullptr, "Q1*"),
              0);
    uint32_t gotFS = 0;
    char hl[64], ll[64], descr[256];
    Attrib got;
    ServerAttrib sAttr;
    ASSERT_EQ(cuGetArchQryResp(sess, &gotFS, hl, ll, &got, &sAttr, descr), 0);
    EXPECT_EQ(gotFS, fsID);
    EXPECT_STREQ(hl, "/p");
    EXPECT_STREQ(ll, "/r.doc");
    EXPECT_STREQ(descr, "Q1 report *final*") << "sent as given";
    expectSameAttrib(got, a);
    EXPECT_EQ(sAttr.state, 1);
    // Kept because the update and the delete address the copy by id and not by name, and sAttr is
    // written again by the later queries.
    const vrUint64_t id = sAttr.objId;
    EXPECT_EQ(cuGetArchQryResp(sess, &gotFS, hl, ll, &got, &sAttr, descr), 121);

    // The distinct descriptions of the node.
    ASSERT_EQ(cuBeginTxn(sess), 0);
    ASSERT_EQ(cuArchDescQry(sess, "node1", nullptr, nullptr, nullptr, "*"), 0);
    char first[64], second[64];
    uint32_t descFS = 0;
    ASSERT_EQ(cuGetArchDescQryResp(sess, descr, first, &descFS, second, nullptr, nullptr, 1), 0);
    EXPECT_STREQ(descr, "Q1 report *final*");
    EXPECT_EQ(descFS, fsID);
    EXPECT_EQ(cuGetArchDescQryResp(sess, descr, first, &descFS, second, nullptr, nullptr, 1), 121);

    // A new description found under its own pattern, then the copy deleted.
    ASSERT_EQ(txn([&] {
                  // Owner and attributes are passed as null and the mask names the description
                  // alone. Afterwards "Q2*" has to find the copy under its new text.
                  return cuArchUpd(sess, id.hi, id.lo, CU_OBJ_FILE, nullptr, nullptr, 0, "Q2 draft", CU_ARCHUPD_DESCR);
              }),
              0);
    ASSERT_EQ(cuBeginTxn(sess), 0);
    ASSERT_EQ(cuArchQry(sess, "node1", name("/data", "/p", "/*", fsID), CU_OBJ_FILE, 0, 0, nullptr, CU_QRY_FALSE,
                        nullptr, nullptr, nullptr, nullptr, "Q2*"),
              0);
    ASSERT_EQ(cuGetArchQryResp(sess, &gotFS, hl, ll, &got, &sAttr, descr), 0);
    EXPECT_STREQ(descr, "Q2 draft");
    EXPECT_EQ(cuGetArchQryResp(sess, &gotFS, hl, ll, &got, &sAttr, descr), 121);
    ASSERT_EQ(txn([&] { return cuArchDel(sess, id.hi, id.lo); }), 0);
    ASSERT_EQ(cuBeginTxn(sess), 0);
    ASSERT_EQ(cuArchQry(sess, "node1", name("/data", "/p", "/*", fsID), CU_OBJ_FILE, 0, 0, nullptr, CU_QRY_FALSE,
                        nullptr, nullptr, nullptr, nullptr, ""),
              0);
    EXPECT_EQ(cuGetArchQryResp(sess, &gotFS, hl, ll, &got, &sAttr, descr), 2);
}

TEST_F(ServerObjVerbs, AccessRulesDefinedListedAndDeleted)
{
    uint32_t fsID = fileSpace("/home");
    // The node is given in lower case and expected back as OTHER, because node names are sent in
    // upper case. OTHER is the second node registered in fixtureInit.
    ASSERT_EQ(cuAuthDef(sess, CU_REPOS_BACKUP, "other", "*", name("/home", "/u", "/*", fsID)), 0);
    ASSERT_EQ(cuAuthQry(sess), 0);
    uint32_t rule = 0;
    uint8_t kind = 0;
    char node[65], owner[65];
    // An empty spec for the reader to fill with the rule's file space and names; the fixture
    // releases it like the others.
    fileSpec_t *pattern = name("", "", "", 0);
    ASSERT_EQ(cuGetAuthQryResp(sess, &rule, &kind, node, owner, pattern), 0);
    EXPECT_EQ(kind, CU_REPOS_BACKUP);
    EXPECT_STREQ(node, "OTHER");
    EXPECT_STREQ(owner, "*");
    EXPECT_EQ(pattern->fsID, fsID);
    EXPECT_STREQ(pattern->hl, "/u");
    EXPECT_STREQ(pattern->ll, "/*");
    EXPECT_EQ(cuGetAuthQryResp(sess, &rule, &kind, node, owner, pattern), 121);

    ASSERT_EQ(cuAuthDel(sess, rule), 0);
    ASSERT_EQ(cuAuthQry(sess), 0);
    // Unlike the object and file-space queries, an empty rule list closes with 121 and not with 2.
    EXPECT_EQ(cuGetAuthQryResp(sess, &rule, &kind, node, owner, pattern), 121) << "an empty rule list";
}

// Objects sent by the object sender, data and all, are found again with the attribute records the file system
// layer read for them.
TEST_F(ServerObjVerbs, SentFilesComeBackWithTheirAttributes)
{
    vrktest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string root = dir.file("x");
    // Cuts "/x" off again to get the directory itself: "/tmp/d/x" becomes "/tmp/d". With that as
    // the file space, the file has an empty high-level name and the low-level name "/f".
    root.resize(root.size() - 2);
    const char text[] = "hello world";
    ASSERT_TRUE(vrktest::writeFile(dir.file("f"), reinterpret_cast<const unsigned char *>(text), 11));
    uint32_t fsID = fileSpace(root.c_str());
    ASSERT_NE(fsID, 0u);

    idObject_t *ids = new_idObject();
    // Builds the block for one send. The spec inside belongs to the fixture, so copies of the
    // block can share it.
    auto item = [&](uint32_t kind, char *description) {
        TxnBlock t;
        memset(&t, 0, sizeof t);
        t.kind = kind;
        t.fileSpec = name(root.c_str(), "", "/f", fsID);
        EXPECT_EQ(fioGetAttrib(t.fileSpec, &t.attrib, 0), 0);
        // Set after fioGetAttrib, which fills the record from disk and could otherwise overwrite
        // them.
        t.attrib.mcId = kMgmtClass;
        t.attrib.cgId = kCopyGroup;
        t.mountWait = CU_MOUNTWAIT_NO;
        t.description = description;
        return t;
    };
    char description[] = "sent by the sender";
    TxnBlock backup = item(TXN_BACK_FILE, nullptr), archive = item(TXN_ARCH_FILE, description);
    ASSERT_EQ(txn([&] { return sdSendObj(sess, &backup, nullptr, nullptr, nullptr, 0, ids); }), 0)
        << messages.errorLog();
    ASSERT_EQ(txn([&] { return sdSendObj(sess, &archive, nullptr, nullptr, nullptr, 0, ids); }), 0)
        << messages.errorLog();
    delete_idObject(ids);
    const auto log = server.verbLog();
    // Counts the log entries of stored objects that name a data file, leaving out those with
    // "file=-". One backup and one archive copy make 2.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string &l) {
                                return l.find(" stored ") != std::string::npos &&
                                       l.find(" file=-") == std::string::npos;
                            }),
              2)
        << "both copies were stored with their data";

    Attrib local{};
    ASSERT_EQ(fioGetAttrib(name(root.c_str(), "", "/f", fsID), &local, 0), 0);
    // For example, inode 0x100000005 is compared as 5.
    local.plat.inode &= 0xFFFFFFFFu; // the block carries the low 32 bits
    local.plat.aclWord = 0;
    local.mcId = kMgmtClass;
    local.cgId = kCopyGroup;

    uint32_t gotFS = 0;
    char hl[64], ll[64], descr[64];
    Attrib got;
    ServerAttrib sAttr;
    ASSERT_EQ(cuBeginTxn(sess), 0);
    ASSERT_EQ(cuBackQry(sess, "node1", name(root.c_str(), "", "/*", fsID), CU_OBJ_FILE, 0, 0, nullptr, CU_STATE_ANY,
                        CU_QRY_FALSE, nullptr),
              0);
    ASSERT_EQ(cuGetBackQryResp(sess, &gotFS, hl, ll, &got, &sAttr), 0);
    EXPECT_STREQ(hl, "");
    EXPECT_STREQ(ll, "/f");
    local.plat.atime = got.plat.atime; // reading the data for the send may move the access time
    expectSameAttrib(got, local);
    EXPECT_EQ(cuGetBackQryResp(sess, &gotFS, hl, ll, &got, &sAttr), 121);

    ASSERT_EQ(cuBeginTxn(sess), 0);
    ASSERT_EQ(cuArchQry(sess, "node1", name(root.c_str(), "", "/*", fsID), CU_OBJ_FILE, 0, 0, nullptr, CU_QRY_FALSE,
                        nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    ASSERT_EQ(cuGetArchQryResp(sess, &gotFS, hl, ll, &got, &sAttr, descr), 0);
    EXPECT_STREQ(ll, "/f");
    EXPECT_STREQ(descr, description);
    local.plat.atime = got.plat.atime;
    expectSameAttrib(got, local);
    EXPECT_EQ(cuGetArchQryResp(sess, &gotFS, hl, ll, &got, &sAttr, descr), 121);
}

// The first session's backup query answer has a field running past the verb.
class SpoiltAnswer : public ServerObjVerbs {
protected:
    // The fault is tied to BackQryResp, so registering the file space and inserting the object
    // work as usual and the test fails at the query answer or nowhere.
    std::string moreInit() const override { return "FAULT MALFORM FIELDPAST VERB BackQryResp\n"; }
};

TEST_F(SpoiltAnswer, FieldPastTheVerbIsRefused)
{
    uint32_t fsID = fileSpace("/home");
    const auto block = wireBlock(fileAttrib(1, 1));
    ASSERT_EQ(txn([&] {
                  return cuBackIns(sess, name("/home", "/u", "/a", fsID), CU_OBJ_FILE, kMgmtClass, kCopyGroup, "joe",
                                   block.data(), static_cast<uint16_t>(block.size()), 0, 0, CU_MOUNTWAIT_NO);
              }),
              0);
    ASSERT_EQ(cuBeginTxn(sess), 0);
    ASSERT_EQ(cuBackQry(sess, "node1", name("/home", "/u", "/*", fsID), CU_OBJ_FILE, 0, 0, nullptr, CU_STATE_ANY,
                        CU_QRY_FALSE, nullptr),
              0);
    // gotFS and hl start with marker values. Finding them unchanged after the 136 shows that the
    // reader refused the record before handing out any part of these two fields.
    uint32_t gotFS = 0xDEAD;
    char hl[64] = "untouched", ll[64];
    Attrib got;
    ServerAttrib sAttr;
    EXPECT_EQ(cuGetBackQryResp(sess, &gotFS, hl, ll, &got, &sAttr), 136);
    EXPECT_EQ(gotFS, 0xDEADu);
    EXPECT_STREQ(hl, "untouched");
}

} // namespace
