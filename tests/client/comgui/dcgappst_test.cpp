// The window client's application state without any X server: the from-node and from-owner copies, and the
// delete-permission and restartable-restore answers over a session whose state and server settings the test
// sets directly.
#include "client/comgui/dcgappst.h"
#include "common/com/sessobj.h"
#include "tests/support/sessfixture.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

class AppState : public fakelink::NewSessionFixture {
protected:
    DcgAppState state;

    void signOn(bool on)
    {
        sess->sessSetUint8(sess, SESS_U8_STATE, on ? sSignedOn : sInit);
        sess->sessSetString(sess, SESS_STR_NODENAME, "NODE1");
        sess->sessSetString(sess, SESS_STR_OWNER, "alice");
    }
    void TearDown() override
    {
        // The fixture ends the session; it must not be signed on for that.
        sess->sessSetUint8(sess, SESS_U8_STATE, sUninit);
        fakelink::NewSessionFixture::TearDown();
    }
};

} // namespace

TEST_F(AppState, DeletingNeedsTheOwnNodeAndOwnerAndThePermissionOfItsKind)
{
    struct Case {
        bool signedOn;
        const char *node, *owner;
        uint8_t first, second;
        int kind;
        bool allowed;
    } cases[] = {
        {true, "NODE1", "alice", 1, 0, deleteStateFirst, true},
        {true, "NODE1", "alice", 1, 0, deleteStateSecond, false},
        {true, "NODE1", "alice", 0, 1, deleteStateSecond, true},
        {true, "NODE1", "alice", 0, 1, deleteStateEither, true},
        {true, "NODE1", "alice", 2, 2, deleteStateEither, false},
        {true, "NODE1", "alice", 1, 1, 4, false},
        {true, "OTHER", "alice", 1, 1, deleteStateEither, false}, // another node's data
        {true, "NODE1", "bob", 1, 1, deleteStateEither, false},   // another owner's data
        {true, "node1", "alice", 1, 1, deleteStateEither, false}, // names compare exactly
        {false, "NODE1", "alice", 1, 1, deleteStateEither, false},
    };
    state.cgSetCurrentSession(sess);
    for (const Case &c : cases) {
        signOn(c.signedOn);
        // The two permissions as the sign-on answer leaves them.
        sess->sessFillSCBsignon(sess, 0, 0, 0, c.first, c.second, 0, 0, 256);
        state.cgSetFromNodeOwner(c.node, c.owner);
        EXPECT_EQ(state.cgGetDeleteState(static_cast<deleteState_t>(c.kind)), c.allowed ? bTrue : bFalse)
            << c.node << " " << c.owner << " kind " << c.kind;
    }
    // Without names set nothing may be deleted.
    state.cgSetFromNodeOwner(nullptr, nullptr);
    EXPECT_EQ(state.cgGetDeleteState(deleteStateEither), bFalse);
}

TEST_F(AppState, FromNodeAndOwnerAreCopiesAndANullNameReadsEmpty)
{
    char node[80], owner[80];
    std::string given = "NODE2";
    state.cgSetFromNodeOwner(given.c_str(), "carol");
    given[0] = 'X';
    state.cgGetFromNodeOwner(node, owner);
    EXPECT_STREQ(node, "NODE2");
    EXPECT_STREQ(owner, "carol");
    // The stored names given back to it survive their own replacement.
    state.cgSetFromNodeOwner(state.fromNode, state.fromOwner);
    state.cgGetFromNodeOwner(node, owner);
    EXPECT_STREQ(node, "NODE2");
    EXPECT_STREQ(owner, "carol");
    state.cgSetFromNodeOwner(nullptr, "other");
    state.cgGetFromNodeOwner(node, owner);
    EXPECT_STREQ(node, "");
    EXPECT_STREQ(owner, "other");
    EXPECT_EQ(state.fromNode, nullptr);
}

TEST_F(AppState, RestartableRestoreNeedsAnInitialisedSessionAndTheServersFunction)
{
    EXPECT_EQ(state.cgGetRestartableState(), bFalse); // no session
    state.cgSetCurrentSession(sess);
    unsigned char map[16] = {0x02}; // bit 6, counted from the first byte's high bit
    sess->sessCopyFuncMap(sess, map);
    EXPECT_EQ(state.cgGetRestartableState(), bFalse); // not initialised
    sess->sessSetUint8(sess, SESS_U8_STATE, sInit);
    EXPECT_EQ(state.cgGetRestartableState(), bTrue);
    unsigned char none[16] = {0x04}; // bit 5 only
    sess->sessCopyFuncMap(sess, none);
    EXPECT_EQ(state.cgGetRestartableState(), bFalse);
}
