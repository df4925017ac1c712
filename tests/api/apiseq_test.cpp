// Handles and the call-sequence state machine of the programming interface: the whole table against the
// allowed transitions written out here by operation, the sequences of a backup, a refused call that leaves the
// state alone, the one-handle rule and damaged handles; the object-name checks and the date conversion.
#include "api/apianchor.h"
#include "common/ut/byteorder.h"
#include "tests/api/apiserver.h"
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

// The allowed transitions by event, one column per state in the order 9, 10, 11, 12, 8, 2, 3, 4, 5, 6, 7, 13;
// 0 is not allowed.
constexpr uint16_t kStates[12] = {9, 10, 11, 12, 8, 2, 3, 4, 5, 6, 7, 13};
// One event and the state it leads to from each starting state. The columns run parallel to
// kStates, so next[col] belongs to kStates[col] and not to state number col: for event 8, column 5
// holds 9, and kStates[5] is 2, which means that state 2 goes to state 9. Reordering kStates
// without reordering the rows would silently change the meaning of them all.
struct EventRow {
    int16_t event;
    uint16_t next[12];
};
// Most states come in pairs, without and with a binding: 9 and 10, 11 and 12, 2 and 3, 4 and 5, 6
// and 7. An operation normally stays on its side, so a query begun in 10 runs in 7 and ends in 10,
// while event 4 crosses over from 9 to 10 or from 11 to 12. Events 16 and 27 are refused
// everywhere, event 21 is accepted everywhere, and state 13 accepts only events 5 and 21. The rows
// hold 79 non-zero entries, the row count expected of sTable below.
constexpr EventRow kAllowed[] = {
    {1, {2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},     // vrkBeginGetData
    {2, {6, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},     // vrkBeginQuery
    {3, {11, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},   // vrkBeginTxn
    {4, {10, 10, 12, 12, 0, 0, 0, 0, 0, 0, 0, 0}}, // vrkBindMC
    {5, {9, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}},    // vrkChangePW
    {6, {9, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},    // vrkDeleteFS
    {7, {0, 0, 11, 12, 0, 0, 0, 0, 0, 0, 0, 0}},   // vrkDeleteObj
    {8, {0, 0, 0, 0, 0, 9, 10, 9, 10, 0, 0, 0}},   // vrkEndGetData
    {9, {0, 0, 0, 0, 0, 0, 0, 2, 3, 0, 0, 0}},     // vrkEndGetObj
    {10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 10, 0}},   // vrkEndQuery
    {11, {0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0}},   // vrkEndSendObj
    {12, {0, 0, 9, 10, 0, 0, 0, 0, 0, 0, 0, 0}},   // vrkEndTxn, commit
    {13, {0, 0, 0, 0, 0, 0, 0, 4, 5, 0, 0, 0}},    // vrkGetData
    {14, {0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 7, 0}},    // vrkGetNextQObj
    {15, {0, 0, 0, 0, 0, 4, 5, 0, 0, 0, 0, 0}},    // vrkGetObj
    {16, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},    {17, {9, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {18, {9, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},                                                // vrkRegisterFS
    {19, {0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0}},                                                 // vrkSendData
    {20, {0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0}},                                                 // vrkSendObj
    {21, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},                                                 // vrkTerminate
    {22, {9, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},                                                // vrkUpdateFS
    {23, {9, 10, 11, 12, 8, 2, 3, 4, 5, 6, 7, 0}}, {24, {0, 0, 9, 10, 9, 0, 0, 0, 0, 0, 0, 0}}, // vrkEndTxn, abort
    {25, {0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0}},                                                // vrkUpdateObj
    {26, {9, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},                                                // vrkLogEvent
    {27, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},    {28, {9, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, // vrkQuerySessOptions
    {29, {9, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},                                                // vrkSetAccess
    {30, {9, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},                                                // vrkQueryAccess
    {31, {9, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},                                                // vrkDeleteAccess
};

// Gives each test a fresh anchor in its starting state. The anchor is process-wide and only one
// may exist, so a test that left its own behind would make the next SetUp fail.
class Handles : public ::testing::Test {
protected:
    // Borrowed from the library, which releases it in anDeleteAnchor; after such a call the
    // pointer must not be used until a new anchor is created.
    Anchor *anchor = nullptr;
    void SetUp() override { ASSERT_EQ(anCreateAnchor(&anchor), 0); }
    void TearDown() override
    {
        // Goes through globalAnchor and not through the member, because a test may already have
        // deleted its anchor. The delete refuses a damaged record, so a test that alters the magic
        // has to restore it first.
        if (globalAnchor) anDeleteAnchor(globalAnchor->handle);
    }
    // The committed state only; a check that was accepted but not committed shows in pendingState
    // instead.
    uint16_t state() const { return anchor->info->state; }
    // One operation that succeeds: check, then commit -> the check's code.
    int call(int16_t event)
    {
        // A refused check returns at once and the commit is skipped, since pendingState could
        // still hold the value of an earlier accepted event and would then be committed by
        // mistake.
        int rc = anRunStateMachine(anchor, event);
        return rc == 0 ? anFinishStateMachine(anchor) : rc;
    }
};

// Runs 31 events against 12 states, 372 combinations, and writes the state straight into the
// record instead of reaching it by calls. Each combination therefore stands alone, and one wrong
// transition does not spoil those after it.
TEST_F(Handles, EveryStateAndEventFollowsTheTable)
{
    for (const EventRow &row : kAllowed) {
        for (size_t col = 0; col < 12; ++col) {
            anchor->info->state = kStates[col];
            // Zero is no state in the table, so it shows below whether the check wrote anything.
            // Without this reset, the value from the previous accepted combination would remain
            // and the refusal test would fail.
            anchor->info->pendingState = 0;
            int rc = anRunStateMachine(anchor, row.event);
            if (row.next[col] == 0) {
                EXPECT_EQ(rc, VRK_RC_BAD_CALL_SEQUENCE) << "state " << kStates[col] << " event " << row.event;
                EXPECT_EQ(anchor->info->pendingState, 0);
            } else {
                EXPECT_EQ(rc, 0) << "state " << kStates[col] << " event " << row.event;
                EXPECT_EQ(anchor->info->pendingState, row.next[col])
                    << "state " << kStates[col] << " event " << row.event;
            }
            EXPECT_EQ(anchor->info->state, kStates[col]) << "the check alone changes no state";
        }
    }
    // States the table does not know.
    for (uint16_t unknown : {0, 1, 14, 0xFFFF}) {
        // Terminate is the one event that every known state accepts, so a refusal here can only
        // come from the state. The values include 1, where termination itself leads, and 0xFFFF,
        // the state in the end row, which must not be matched as if it were an ordinary
        // transition.
        anchor->info->state = unknown;
        EXPECT_EQ(anRunStateMachine(anchor, AN_EV_TERMINATE), VRK_RC_BAD_CALL_SEQUENCE) << unknown;
    }
}

// Looks at the rows of sTable directly and needs no anchor. It finds what the lookups above
// cannot: a second row for the same state and event, hidden behind the first one, or rows that
// stand out of order.
TEST(CallSequenceTable, RowsAreGroupedByStateWithoutDuplicatesAndEnded)
{
    std::vector<uint16_t> order;
    std::set<std::pair<uint16_t, uint16_t>> pairs;
    size_t rows = 0;
    const anTransition_t *row = sTable;
    for (; row->state != 0xFFFF; ++row, ++rows) {
        // Notes a state only when it differs from the one before. If the rows of state 9 were
        // split by those of 10, order would read 9, 10, 9 and the final comparison would fail.
        if (order.empty() || order.back() != row->state) order.push_back(row->state);
        EXPECT_TRUE(pairs.insert({row->state, row->event}).second) << row->state << "/" << row->event;
    }
    EXPECT_EQ(row->event, 0xFFFF);
    EXPECT_EQ(row->next, 0xFFFF);
    // Matches the non-zero entries of kAllowed. A new transition needs a row in sTable, an entry
    // in kAllowed and a higher count here.
    EXPECT_EQ(rows, 79u);
    // The states must appear in the column order of kStates; every one of them has at least its
    // terminate row, so none can be absent.
    EXPECT_EQ(order, std::vector<uint16_t>(std::begin(kStates), std::end(kStates)));
}

TEST_F(Handles, SequencesOfABackupAndTheirRefusals)
{
    EXPECT_EQ(state(), AN_ST_IDLE);
    // Sending needs a binding first.
    ASSERT_EQ(call(AN_EV_BEGINTXN), 0);
    // The transaction was begun from 9 and is therefore in 11, the side without a binding, where
    // sending an object has no transition.
    EXPECT_EQ(call(AN_EV_SENDOBJ), VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(state(), AN_ST_TXN);
    ASSERT_EQ(call(AN_EV_ENDTXN_ABORT), 0);
    EXPECT_EQ(state(), AN_ST_IDLE);

    // Each step starts from the state the previous one left, so the order is part of the test. The
    // path is 9, 10, 12, 8, 8, 12, 8, 12, 10, 10, 7, 7, 10: the binding made first outlasts the
    // transaction and the query.
    struct Step {
        int16_t event;
        uint16_t after;
    } steps[] = {
        {AN_EV_BINDMC, 10},           {AN_EV_BEGINTXN, 12},  {AN_EV_SENDOBJ, 8},     {AN_EV_SENDDATA, 8},
        {AN_EV_ENDSENDOBJ, 12},       {AN_EV_SENDOBJ, 8},    {AN_EV_ENDSENDOBJ, 12}, {AN_EV_ENDTXN_COMMIT, 10},
        {AN_EV_QUERYSESSOPTIONS, 10}, {AN_EV_BEGINQUERY, 7}, {AN_EV_GETNEXTQOBJ, 7}, {AN_EV_ENDQUERY, 10},
    };
    for (const Step &s : steps) {
        // ASSERT, because after one refused step the states expected of the rest would no longer
        // mean anything.
        ASSERT_EQ(call(s.event), 0) << s.event;
        EXPECT_EQ(state(), s.after) << s.event;
    }
    EXPECT_EQ(call(AN_EV_DELETEOBJ), VRK_RC_BAD_CALL_SEQUENCE) << "a delete needs a transaction";

    // An abort while an object is being sent ends in 9 and clears the binding mark; a commit there is refused.
    ASSERT_EQ(call(AN_EV_BEGINTXN), 0);
    ASSERT_EQ(call(AN_EV_SENDOBJ), 0);
    EXPECT_EQ(call(AN_EV_ENDTXN_COMMIT), VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(state(), AN_ST_SENDING);
    // From 8 the abort leads to 9, whereas from 12 it would lead to 10. After an abort in the
    // middle of an object, a new binding is needed before anything can be sent again.
    ASSERT_EQ(call(AN_EV_ENDTXN_ABORT), 0);
    EXPECT_EQ(state(), AN_ST_IDLE);
}

// Covers states with open work as well as AN_ST_PSWD_ONLY, so an application can give up its
// handle without first ending a query, a get or a transaction. Only the check is run; nothing is
// committed.
TEST_F(Handles, TerminationIsAcceptedDuringAnyActivity)
{
    for (uint16_t busy : {AN_ST_QUERY, AN_ST_GETOBJ_BOUND, AN_ST_GET, AN_ST_SENDING, AN_ST_TXN, AN_ST_PSWD_ONLY}) {
        anchor->info->state = busy;
        EXPECT_EQ(anRunStateMachine(anchor, AN_EV_TERMINATE), 0) << busy;
        EXPECT_EQ(anchor->info->pendingState, AN_ST_TERMINATED);
    }
}

TEST_F(Handles, AFailedOperationLeavesTheStateAndARefusalTheWholeRecord)
{
    // Accepted, but the operation fails and does not commit: the state stays, the next accepted event
    // overwrites the pending value.
    ASSERT_EQ(anRunStateMachine(anchor, AN_EV_BEGINTXN), 0);
    EXPECT_EQ(state(), AN_ST_IDLE);
    // The begun transaction was never committed, so the state is still 9 and a query may start.
    // Its check replaces the pending 11 with 6, and the commit that follows takes 6.
    ASSERT_EQ(anRunStateMachine(anchor, AN_EV_BEGINQUERY), 0);
    ASSERT_EQ(anFinishStateMachine(anchor), 0);
    EXPECT_EQ(state(), AN_ST_QUERY);

    // Refused: state and pending state as they were.
    ASSERT_EQ(anRunStateMachine(anchor, AN_EV_ENDQUERY), 0);
    EXPECT_EQ(anRunStateMachine(anchor, AN_EV_SENDDATA), VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(state(), AN_ST_QUERY);
    // The value pending here is that of the accepted end of the query. It has to survive the
    // refused send, because the next commit still uses it.
    EXPECT_EQ(anchor->info->pendingState, AN_ST_IDLE);

    // A commit needs a pending state; both steps refuse a missing record.
    ASSERT_EQ(anFinishStateMachine(anchor), 0);
    // A successful commit clears the pending state, so a second one in a row has nothing to take
    // over and reports that instead of repeating the transition.
    EXPECT_EQ(anFinishStateMachine(anchor), AN_RC_NO_PENDING_STATE);
    EXPECT_EQ(anRunStateMachine(nullptr, AN_EV_BINDMC), 109);
    EXPECT_EQ(anFinishStateMachine(nullptr), 109);
}

TEST_F(Handles, OneHandleAtATimeFoundOnlyByItsNumber)
{
    EXPECT_EQ(anchor->handle, 1u);
    EXPECT_EQ(anchor->info->pendingState, 0);
    Anchor *second = nullptr;
    EXPECT_EQ(anCreateAnchor(&second), VRK_RC_BAD_CALL_SEQUENCE);
    // A refused creation leaves the caller's pointer as it was, here null, and does not hand out
    // the existing anchor.
    EXPECT_EQ(second, nullptr);
    Anchor *found = nullptr;
    ASSERT_EQ(anFindAnchor(1, &found), 0);
    EXPECT_EQ(found, anchor);
    for (uint32_t other : {0u, 2u, 0xFFFFFFFFu}) EXPECT_EQ(anFindAnchor(other, &found), VRK_RC_INVALID_HANDLE);

    // Simulates a damaged record: the number still matches, but the magic is off. Both lookup and
    // deletion must refuse it.
    anchor->magic = 0x22222223;
    EXPECT_EQ(anFindAnchor(1, &found), VRK_RC_INVALID_HANDLE);
    EXPECT_EQ(anDeleteAnchor(1), VRK_RC_INVALID_HANDLE);
    // Restored so that the deletion below, and with it the release of the anchor, can succeed.
    anchor->magic = AN_ANCHOR_MAGIC;

    ASSERT_EQ(anDeleteAnchor(1), 0);
    EXPECT_EQ(globalAnchor, nullptr);
    EXPECT_EQ(anFindAnchor(1, &found), VRK_RC_INVALID_HANDLE);
    EXPECT_EQ(anDeleteAnchor(1), VRK_RC_INVALID_HANDLE);
    // Stored in the fixture's member, which has pointed to a released record since the deletion
    // above; TearDown then removes the new anchor.
    ASSERT_EQ(anCreateAnchor(&anchor), 0) << "a new handle once the old one is gone";
}

objName makeName(const char *fs, const char *hl, const char *ll) { return apitest::objNameOf(fs, hl, ll); }

// The file space and the low-level name must begin with a slash and may not be empty. The
// high-level name may be empty or may begin with a wildcard, as in "*" and "?x", but a plain "dir"
// is refused. Each refusal has its own code, so every faulty case breaks just one part.
TEST(ObjectNames, FormCheck)
{
    struct Case {
        const char *fs, *hl, *ll;
        int rc;
    } cases[] = {
        {"/fs", "/dir", "/file", 0},
        {"/fs", "", "/file", 0},
        {"/fs", "*", "/file", 0},
        {"/fs", "?x", "/f*", 0},
        {"", "/dir", "/file", VRK_RC_INVALID_FS},
        {"fs", "/dir", "/file", VRK_RC_INVALID_FS},
        {"/fs", "dir", "/file", VRK_RC_INVALID_HL},
        {"/fs", "/dir", "", VRK_RC_INVALID_LL},
        {"/fs", "/dir", "file", VRK_RC_INVALID_LL},
    };
    for (const Case &c : cases) {
        objName n = makeName(c.fs, c.hl, c.ll);
        EXPECT_EQ(checkDirDel(&n), c.rc) << c.fs << "|" << c.hl << "|" << c.ll;
    }
    EXPECT_EQ(checkDirDel(nullptr), 109);
}

// The three parts are joined, runs of slashes shrink to one and a trailing slash goes, unless the
// path is the root itself: "//a", "///b" and "//c/" give "/a/b/c". Unlike the form check, empty
// high-level and low-level names are accepted here.
TEST(ObjectNames, FullPathForMatching)
{
    struct Case {
        const char *fs, *hl, *ll;
        int rc;
        const char *path;
    } cases[] = {
        {"/fs", "//dir/", "/file", 0, "/fs/dir/file"},
        {"/", "", "", 0, "/"},
        {"/fs", "/", "/x/", 0, "/fs/x"},
        {"//a", "///b", "//c/", 0, "/a/b/c"},
        {"", "", "", VRK_RC_INVALID_FULLPATH, ""},
        {"fs", "/dir", "/file", VRK_RC_INVALID_FULLPATH, ""},
    };
    for (const Case &c : cases) {
        objName n = makeName(c.fs, c.hl, c.ll);
        // Refilled for each case, so a path left by the case before cannot pass for a result. What
        // the buffer holds after a refusal is not tested.
        char out[AN_FULLPATH_SIZE] = "untouched";
        EXPECT_EQ(getFullPath(out, &n), c.rc) << c.fs << "|" << c.hl << "|" << c.ll;
        if (c.rc == 0) { EXPECT_STREQ(out, c.path); }
    }
    objName n = makeName("/fs", "/dir", "/file");
    EXPECT_EQ(getFullPath(nullptr, &n), 109);

    // Fields filled to their last byte without a terminator are read only up to their own end.
    memset(n.fs, 'a', sizeof n.fs);
    // The fill overwrote the leading slash, without which the name would be refused before its
    // length came into play.
    n.fs[0] = '/';
    char out[AN_FULLPATH_SIZE];
    ASSERT_EQ(getFullPath(out, &n), 0);
    // With 1025 bytes in fs this is 1024 + 9 = 1033: the last byte is reserved for a terminator
    // and dropped even when it holds a letter. A longer result would mean that reading ran on into
    // the next field.
    EXPECT_EQ(strlen(out), sizeof n.fs - 1 + strlen("/dir/file"));
}

TEST(InterfaceDates, YearChangesByteOrderOtherFieldsAreCopied)
{
    nfDate stored{};
    // The stored year is two bytes with the high one first: 2024 is 0x07E8, kept as 07 E8. Copying
    // it as a native integer would give another year on a little-endian machine.
    SetTwo(stored.year, 2024);
    stored.mon = 2;
    stored.day = 29;
    stored.hour = 23;
    stored.min = 59;
    stored.sec = 58;
    vrkDate d{};
    Date2VrkDate(&d, &stored);
    EXPECT_EQ(d.year, 2024);
    EXPECT_EQ(d.mon, 2);
    EXPECT_EQ(d.day, 29);
    EXPECT_EQ(d.hour, 23);
    EXPECT_EQ(d.min, 59);
    EXPECT_EQ(d.sec, 58);
    nfDate back{};
    VrkDate2Date(&back, &d);
    // Compares all bytes, so both records start out zeroed; otherwise a byte that the conversion
    // does not set could differ by chance.
    EXPECT_EQ(memcmp(&back, &stored, sizeof back), 0);
    EXPECT_EQ(back.year[0], 2024 >> 8) << "most significant byte first";

    // Plus infinity survives the round trip.
    vrkDate plus{65535, 0, 0, 0, 0, 0};
    VrkDate2Date(&back, &plus);
    // 65535 is FF FF in either byte order, so this does not test the swap. It shows that the
    // largest year passes through without being cut or rejected, even with month and day at zero.
    EXPECT_EQ(back.year[0], 0xFF);
    EXPECT_EQ(back.year[1], 0xFF);
}

} // namespace
