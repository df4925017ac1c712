// The management-class query through the interface: the classes of the session's policy set as the test
// server defines them, short and detailed, one class by name or all of them, the buffer checks that leave the
// query where it was, and a class the policy set does not know.
#include "api/apianchor.h"
#include "api/vrkapi.h"
#include "tests/api/apiobjects.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

using apitest::queryAll;

// Opens a signed-on session for NODE1 before each test and reads management classes back through
// begin, get-next and end calls on the inherited handle. Tests that only need the records go
// through queryAll; those that check a refusal or the end of a query make the calls themselves.
// The expected names, descriptions and numbers follow from kObjectClasses in apiobjects.h, so a
// change to those definitions has to be matched here.
class ClassQuery : public apitest::ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        // A fatal assertion leaves only the function it stands in, so a failed base set-up would
        // otherwise carry on into starting the server and signing on.
        if (!HasFatalFailure()) open();
    }
};

TEST_F(ClassQuery, ShortRecordsListEveryClassOfThePolicySet)
{
    mcQueryRec q{mcQueryRecVersion, "", 0};
    int last = 0;
    // Here last receives the code that ended the reading loop, not the code of vrkEndQuery, which
    // queryAll checks itself.
    auto recs = queryAll<mcReplyRec>(handle, VRK_QUERY_MGMTCLASS, &q, 1, &last);
    EXPECT_EQ(last, VRK_RC_MORE_DATA_END);
    std::vector<std::string> names, descriptions;
    for (const mcReplyRec &r : recs) {
        names.push_back(r.mcName);
        descriptions.push_back(r.mcDescr);
    }
    // Comparing whole vectors checks count, spelling and order at once: STANDARD comes last
    // although its copy group is the first line of kObjectClasses.
    EXPECT_EQ(names, (std::vector<std::string>{"ARCHONLY", "BACKONLY", "STANDARD"}));
    EXPECT_EQ(descriptions[0], "archive only");
    EXPECT_EQ(descriptions[1], "backup only");
    // Nothing was asked of the server, and the session is still usable.
    EXPECT_EQ(state(), AN_ST_IDLE);
    EXPECT_EQ(apitest::registerFS(handle, "/app"), 0);
}

TEST_F(ClassQuery, OneClassByNameInAnyCase)
{
    mcQueryRec q{mcQueryRecVersion, "standard", 0};
    ASSERT_EQ(vrkBeginQuery(handle, VRK_QUERY_MGMTCLASS, &q), 0);
    mcReplyRec rec{};
    rec.version = mcReplyRecVersion;
    DataBlk d{DataBlkVersion, sizeof rec, 0, reinterpret_cast<char *>(&rec)};
    ASSERT_EQ(vrkGetNextQObj(handle, &d), VRK_RC_MORE_DATA);
    // The count is that of a short record; the buffer test below shows a length of 289, one byte
    // less, being refused.
    EXPECT_EQ(d.numBytes, 290u);
    EXPECT_STREQ(rec.mcName, "STANDARD");
    EXPECT_EQ(vrkGetNextQObj(handle, &d), VRK_RC_MORE_DATA_END);
    EXPECT_EQ(d.numBytes, 0u);
    // Reading past the end repeats the end code instead of failing, because the query stays open
    // until vrkEndQuery returns the handle to idle.
    EXPECT_EQ(vrkGetNextQObj(handle, &d), VRK_RC_MORE_DATA_END);
    EXPECT_EQ(vrkEndQuery(handle), 0);
    EXPECT_EQ(state(), AN_ST_IDLE);
}

TEST_F(ClassQuery, DetailedRecordsShowTheCopyGroupsAndZeroWhereAClassHasNone)
{
    // queryAll fills every record with 0x5A before the call, so a group equal to these zeros was
    // cleared by the library and not merely left alone.
    const mcDetailReplyRec zero{};
    struct Case {
        const char *name;
        bool archive, backup;
    };
    // The lower-case names also exercise the case-blind lookup, and the 1 in the query record asks
    // for detailed records where the tests above pass 0.
    for (const Case &c : {Case{"archonly", true, false}, Case{"backonly", false, true}, Case{"standard", true, true}}) {
        mcQueryRec q{mcQueryRecVersion, c.name, 1};
        auto recs = queryAll<mcDetailReplyRec>(handle, VRK_QUERY_MGMTCLASS, &q);
        ASSERT_EQ(recs.size(), 1u) << c.name;
        const mcDetailReplyRec &r = recs[0];
        if (c.archive) {
            EXPECT_STREQ(r.archDet.cgName, "STANDARD") << c.name;
            // ARCHONLY is defined with RETVER 99, while the definition for STANDARD gives no
            // RETVER and shows 365.
            EXPECT_EQ(r.archDet.retainVers, strcmp(c.name, "archonly") == 0 ? 99 : 365) << c.name;
            EXPECT_EQ(r.archDet.copySer, 2) << c.name << ": shared static";
            EXPECT_EQ(r.archDet.copyMode, 2) << c.name << ": absolute";
            EXPECT_STREQ(r.archDet.destName, "ARCHIVEPOOL") << c.name;
        } else {
            EXPECT_EQ(memcmp(&r.archDet, &zero.archDet, sizeof r.archDet), 0) << c.name;
        }
        if (c.backup) {
            EXPECT_STREQ(r.backupDet.cgName, "STANDARD") << c.name;
            // The BACKONLY definition sets only VEREXISTS 4 and the destination OTHERPOOL, so just
            // these two values differ from STANDARD; the retention values below are the same for
            // both classes.
            EXPECT_EQ(r.backupDet.verDataExst, strcmp(c.name, "backonly") == 0 ? 4 : 2) << c.name;
            EXPECT_EQ(r.backupDet.verDataDltd, 1) << c.name;
            EXPECT_EQ(r.backupDet.retXtraVers, 30) << c.name;
            EXPECT_EQ(r.backupDet.retOnlyVers, 60) << c.name;
            EXPECT_EQ(r.backupDet.copyMode, 1) << c.name << ": modified";
            EXPECT_STREQ(r.backupDet.destName, strcmp(c.name, "backonly") == 0 ? "OTHERPOOL" : "BACKUPPOOL") << c.name;
        } else {
            EXPECT_EQ(memcmp(&r.backupDet, &zero.backupDet, sizeof r.backupDet), 0) << c.name;
        }
    }
}

TEST_F(ClassQuery, RefusedBuffersLeaveTheClassForTheNextCall)
{
    mcQueryRec q{mcQueryRecVersion, "", 1};
    ASSERT_EQ(vrkBeginQuery(handle, VRK_QUERY_MGMTCLASS, &q), 0);
    mcDetailReplyRec rec{};
    rec.version = 1;
    // The length is one byte short of the 436 a detailed record takes, and the record version is
    // valid, so only the size can cause the refusal.
    DataBlk small{DataBlkVersion, 435, 0, reinterpret_cast<char *>(&rec)};
    EXPECT_EQ(vrkGetNextQObj(handle, &small), VRK_RC_BUFFER_TOO_SMALL);
    rec.version = 2;
    // Now the length is sufficient and version 2 is the only thing wrong, which separates this
    // refusal from the one before.
    DataBlk d{DataBlkVersion, sizeof rec, 0, reinterpret_cast<char *>(&rec)};
    EXPECT_EQ(vrkGetNextQObj(handle, &d), VRK_RC_UNSUPPORTED_VERSION);
    rec.version = 1;
    ASSERT_EQ(vrkGetNextQObj(handle, &d), VRK_RC_MORE_DATA);
    EXPECT_EQ(d.numBytes, 436u);
    EXPECT_STREQ(rec.mcName, "ARCHONLY") << "the first class, not passed over";
    EXPECT_EQ(vrkEndQuery(handle), 0);

    mcQueryRec shortQuery{mcQueryRecVersion, "", 0};
    ASSERT_EQ(vrkBeginQuery(handle, VRK_QUERY_MGMTCLASS, &shortQuery), 0);
    // The larger detailed record serves as the buffer; what counts is the stated length of 289,
    // one less than a short record's 290.
    DataBlk shortSmall{DataBlkVersion, 289, 0, reinterpret_cast<char *>(&rec)};
    EXPECT_EQ(vrkGetNextQObj(handle, &shortSmall), VRK_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(vrkEndQuery(handle), 0);
}

TEST_F(ClassQuery, AnUnknownClassIsRefusedAtTheFirstRecord)
{
    for (const char *name : {"nosuchclass", "a-name-longer-than-any-class-name-can-be"}) {
        mcQueryRec q{mcQueryRecVersion, name, 0};
        // Beginning the query succeeds even for a name that cannot match; the name is refused only
        // when the first record is asked for, with the same code for an unknown name and an
        // overlong one. The query is then still open and has to be ended.
        ASSERT_EQ(vrkBeginQuery(handle, VRK_QUERY_MGMTCLASS, &q), 0) << name;
        mcReplyRec rec{};
        rec.version = 1;
        DataBlk d{DataBlkVersion, sizeof rec, 0, reinterpret_cast<char *>(&rec)};
        EXPECT_EQ(vrkGetNextQObj(handle, &d), VRK_RC_MCNAME_TOO_LONG) << name;
        EXPECT_EQ(vrkEndQuery(handle), 0) << name;
    }
    // A wrong query record version, unlike a wrong name, is refused by vrkBeginQuery itself, so no
    // query is open and none is ended.
    mcQueryRec wrong{2, "", 0};
    EXPECT_EQ(vrkBeginQuery(handle, VRK_QUERY_MGMTCLASS, &wrong), VRK_RC_UNSUPPORTED_VERSION);
    EXPECT_EQ(state(), AN_ST_IDLE);
}

} // namespace
