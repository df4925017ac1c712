// The session object: creation, the typed accessors by field id, function maps and the event vector, verb
// names, the state machine over every operation and state, and verb framing on the wire through an in-memory
// peer, including headers that do not fit the buffer they are received into.
#include "tests/support/sessfixture.h"
#include "common/com/sessshm.h"
#include "common/cu/cuverb.h"
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace fakelink;

namespace {

using Bytes = std::vector<unsigned char>;

// Adds no code of its own. It gives these tests their own suite name over the shared fixture,
// which supplies `sess` and the `options` the session was built from.
class NewSession : public NewSessionFixture {};

TEST_F(NewSession, StartsUninitialisedWithTheClientsCapabilities)
{
    EXPECT_TRUE(sess->sessIsUninit(sess));
    const auto *map = reinterpret_cast<const unsigned char *>(sess->sessGetString(sess, SESS_STR_CLIENTFUNCMAP));
    // The fourteen bytes not listed are zero, so comparing all 16 also shows that no capability
    // beyond the first two bytes is announced.
    const unsigned char expected[16] = {0xDD, 0xD0};
    EXPECT_EQ(memcmp(map, expected, 16), 0);
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_PLATFORM), "Linux");
    // Before sessFillSCBstartUp has run, the address and the node name read as null, not as an
    // empty string, so a caller must test the pointer before using the text.
    EXPECT_EQ(sess->sessGetString(sess, SESS_STR_SERVERADDR), nullptr);
    EXPECT_EQ(sess->sessGetString(sess, SESS_STR_NODENAME), nullptr);
    EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_CLIENTTYPE), 4);
    EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_SIGNONFORM), 2);
    EXPECT_EQ(sessGetBufferSize(sess), VB_BUFFER_SIZE);
    // The session hands back the very block it was created from. That block therefore has to
    // outlive the session, which is why the tests delete the session before the option object.
    EXPECT_EQ(sess->sessGetOptions(sess), options->optP);
    EXPECT_NE(sess->sessGetBufferP(sess), nullptr);
    EXPECT_NE(sess->sessGetCommt(sess), nullptr);
}

TEST(SessionCreation, LargeBuffersGiveTheLargeVerbBuffer)
{
    optionObject *options = new_optionObject(CLIENT_BACKUP, nullptr);
    ASSERT_NE(options, nullptr);
    // Set before the session is created, because the buffer size is read back straight after
    // creation. Without it the session gets VB_BUFFER_SIZE, as the first test shows.
    options->optP->useExtendedDataVerb = 1;
    Sess_o *sess = new_SessionObject(options->optP);
    ASSERT_NE(sess, nullptr);
    EXPECT_EQ(sessGetBufferSize(sess), VB_LARGE_BUFFER_SIZE);
    // The whole buffer is usable.
    unsigned char *b = sess->sessGetBufferP(sess);
    b[0] = 1;
    // The last valid index is the size minus one. Touching both ends shows that the reported size
    // is backed by memory, not merely reported.
    b[VB_LARGE_BUFFER_SIZE - 1] = 2;
    delete_SessionObject(sess);
    delete_optionObject(options);
}

// Each row is written and read back through the accessor pair of its width. After that come the
// calls that fill several fields at once, which are checked through the same getters.
TEST_F(NewSession, TypedAccessorsKeepWhatIsSet)
{
    // No row uses the value its getter returns for an id it does not take: 0 for bool, 255, 65535
    // or 0xFFFFFFFF for the numbers. An id missing from a getter therefore cannot pass by
    // accident. Keep to this when adding rows.
    struct NumCase {
        char kind; // 'b' bool, '8', 'w' 16 bits, 'l' 32 bits
        uint16_t id;
        uint32_t value;
    } cases[] = {
        {'b', SESS_BOOL_HAVEPASSWORD, 1},  {'b', SESS_XFER, 1},
        {'b', SESS_BOOL_FLAG37, 1},        {'b', SESS_BOOL_LARGEBUFFERS, 1},
        {'b', SESS_BOOL_SERVERSTREAM, 1},  {'b', SESS_BOOL_RESULT19, 1},
        {'b', SESS_BOOL_TIMINGOFF, 1},     {'b', SESS_BOOL_GIVEUPAUTH, 1},
        {'8', SESS_U8_SERVERCODEPAGE, 22}, {'8', SESS_U8_AUTHENTICATION, 1},
        {'8', SESS_U8_IDENTIFYVALUE, 9},   {'8', SESS_U8_CLIENTTYPE, 7},
        {'8', SESS_U8_SIGNONFORM, 1},      {'8', SESS_U8_KEYESTABLISHED, 1},
        {'8', SESS_U8_LINKBROKEN, 1},      {'8', SESS_U8_VALUE51, 200},
        {'w', SESS_U16_COMMMETHOD, 6},     {'w', SESS_U16_ADMINVALUE, 4242},
        {'l', SESS_U32_REOPENCOUNT, 77},
    };
    for (const NumCase &c : cases) {
        // A row whose kind matches no case leaves this 0, and as no row expects 0, the row fails
        // instead of being skipped unnoticed.
        uint32_t got = 0;
        switch (c.kind) {
        case 'b':
            sess->sessSetBool(sess, c.id, c.value);
            got = sess->sessGetBool(sess, c.id);
            break;
        case '8':
            // The table holds its values in 32 bits for all widths, so a value in an '8' row must
            // stay below 256 or the cast would change it before the setter sees it.
            sess->sessSetUint8(sess, c.id, static_cast<uint8_t>(c.value));
            got = sess->sessGetUint8(sess, c.id);
            break;
        case 'w':
            sess->sessSetUint16(sess, c.id, static_cast<uint16_t>(c.value));
            got = sess->sessGetUint16(sess, c.id);
            break;
        case 'l':
            sess->sessSetUint32(sess, c.id, c.value);
            got = sess->sessGetUint32(sess, c.id);
            break;
        }
        EXPECT_EQ(got, c.value) << c.kind << " id " << c.id;
    }

    // The first six values differ from one another, so two swapped fields among them would show.
    // 300 does not fit a byte: if it were narrowed on the way it would come back as 44.
    sess->sessFillSCBsignon(sess, 1, 2, 3, 4, 5, 6, 1, 300);
    const uint16_t ids[] = {SESS_U8_OPENREG,   SESS_U8_COMPRESSION, SESS_U8_SETTING11,     SESS_U8_DELPERM13,
                            SESS_U8_DELPERM14, SESS_U8_SETTING15,   SESS_U8_AUTHENTICATION};
    const uint8_t values[] = {1, 2, 3, 4, 5, 6, 1};
    // The bound 7 is the length of both arrays. A field added to one of them needs its value at
    // the same position in the other.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(sess->sessGetUint8(sess, ids[i]), values[i]) << ids[i];
    EXPECT_EQ(sess->sessGetUint16(sess, SESS_U16_MAXOBJECTS), 300);
    sess->sessFillSCBsignonE(sess, 3600);
    EXPECT_EQ(sess->sessGetUint32(sess, SESS_U32_COMMTIMEOUT), 3600u);
    sess->sessFillSCBadmin(sess, '*', '?', 1);
    EXPECT_EQ(sess->sessGetChar(sess, SESS_CHAR_MATCHALL), '*');
    EXPECT_EQ(sess->sessGetChar(sess, SESS_CHAR_MATCHONE), '?');
    EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_WILDCARDSET), 1);
    // The arguments are the address, port, node name, communication method, large-buffer flag and
    // language. The port is read back through its own getter instead of a field id.
    sess->sessFillSCBstartUp(sess, "10.1.2.3", 1600, "alpha", 1, 1, "AMENG");
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_SERVERADDR), "10.1.2.3");
    EXPECT_EQ(sess->sessGetServerPort(sess), 1600u);
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_NODENAME), "alpha");
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_LANGUAGE), "AMENG");
    EXPECT_EQ(sess->sessGetBool(sess, SESS_BOOL_LARGEBUFFERS), 1u);

    nfDate d{{0x07, 0xE9}, 3, 4, 5, 6, 7};
    sess->sessSetDate(sess, SESS_DATE_AUTHRESULT, d);
    nfDate back = sess->sessGetDate(sess, SESS_DATE_AUTHRESULT);
    // The date is compared as a block of bytes, so a member that was dropped or moved shows
    // without being named here.
    EXPECT_EQ(memcmp(&back, &d, sizeof d), 0);
    int marker;
    // Only the address of `marker` is stored and compared. It is never read through, so it needs
    // no value.
    sess->sessSetVoid(sess, SESS_VOID_SCHEDCONTEXT, &marker);
    EXPECT_EQ(sess->sessGetVoid(sess, SESS_VOID_SCHEDCONTEXT), &marker);
    sess->sessSetServerLevel(sess, 5, 4, 3, 2);
    uint16_t v, r, l, s;
    sess->sessGetServerLevel(sess, &v, &r, &l, &s);
    EXPECT_EQ((std::vector<uint16_t>{v, r, l, s}), (std::vector<uint16_t>{5, 4, 3, 2}));
}

// An unknown id does not stop the program. Each getter answers with a fixed value: null for
// pointers, 0 for characters and bools, all bits set for the numbers and zeros for a date. A false
// bool thus looks the same as an id that is not taken.
TEST_F(NewSession, IdsAnAccessorDoesNotTakeGiveItsFailureValue)
{
    EXPECT_EQ(sess->sessGetString(sess, 10), nullptr);
    EXPECT_EQ(sess->sessGetChar(sess, 3), 0);
    EXPECT_EQ(sess->sessGetCharP(sess, 1), nullptr);
    EXPECT_EQ(sess->sessGetBool(sess, 10), 0u);
    EXPECT_EQ(sess->sessGetUint8(sess, 17), 255);
    EXPECT_EQ(sess->sessGetUint16(sess, 10), 65535);
    EXPECT_EQ(sess->sessGetUint32(sess, 10), 0xFFFFFFFFu);
    nfDate zero{};
    nfDate got = sess->sessGetDate(sess, 28);
    EXPECT_EQ(memcmp(&got, &zero, sizeof zero), 0);
    EXPECT_EQ(sess->sessGetVoid(sess, 46), nullptr);
    // The free functions take a null session too and answer it with the same failure values as an
    // unknown id.
    EXPECT_EQ(sessGetUint8(nullptr, SESS_U8_STATE), 255);
    EXPECT_EQ(sessGetString(nullptr, SESS_STR_OWNER), nullptr);

    // Setters with ids they do not take change nothing: bool 24 and uint8 20 are read-only.
    sess->sessSetBool(sess, SESS_BOOL_NEEDTA, 1);
    // The getter takes this id while the setter does not, so the field still has its initial 0
    // after the attempt to set it.
    EXPECT_EQ(sess->sessGetBool(sess, SESS_BOOL_NEEDTA), 0u);
    // This field and the object limit below get their values through sessFillSCBsignon. The setter
    // by id leaves them alone, so the 9 must not appear.
    sess->sessSetUint8(sess, SESS_U8_COMPRESSION, 9);
    EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_COMPRESSION), 0);
    sess->sessSetUint16(sess, SESS_U16_MAXOBJECTS, 9);
    EXPECT_EQ(sess->sessGetUint16(sess, SESS_U16_MAXOBJECTS), 0);
    // A refused id leaves a trace in the error log even though the call returns normally. The log
    // is the one place where the mistake becomes visible.
    EXPECT_NE(errorLog().find("Assertion failed: bFalse"), std::string::npos);
}

// The link works in one direction. Setting the node name or owner overwrites the access field,
// while setting an access field leaves the node name as it was. Code that wants a different access
// node must set it after the node name.
TEST_F(NewSession, NodeAndOwnerAlsoSetTheirAccessFields)
{
    sess->sessSetString(sess, SESS_STR_NODENAME, "node1");
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_ACCESSNODE), "node1");
    sess->sessSetString(sess, SESS_STR_ACCESSNODE, "other");
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_NODENAME), "node1");
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_ACCESSNODE), "other");
    sess->sessSetString(sess, SESS_STR_OWNER, "anna");
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_ACCESSOWNER), "anna");
    // A null owner is ignored and does not clear the field: "anna" stays.
    sess->sessSetString(sess, SESS_STR_OWNER, nullptr);
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_OWNER), "anna");
}

TEST_F(NewSession, FixedTextsAreCutToTheirFields)
{
    const std::string longText(300, 'x');
    struct Case {
        // `keeps` counts characters without the terminator. Building a string from the result
        // reads up to the first zero byte, so the comparison also needs the terminator to sit
        // directly after the last kept character.
        uint16_t id;
        size_t keeps;
    } cases[] = {{SESS_STR_SERVERNAME, 64}, {SESS_STR_SERVERTYPE, 32},  {SESS_STR_SIGNONREPLY, 16},
                 {SESS_STR_ACCESSNODE, 64}, {SESS_STR_ACCESSOWNER, 64}, {SESS_STR_OWNER, 64}};
    for (const Case &c : cases) {
        sess->sessSetString(sess, c.id, longText.c_str());
        EXPECT_EQ(std::string(sess->sessGetString(sess, c.id)), std::string(c.keeps, 'x')) << c.id;
    }
    // A node name lives in the pool whole; only its access copy is cut.
    sess->sessSetString(sess, SESS_STR_NODENAME, longText.c_str());
    EXPECT_EQ(std::string(sess->sessGetString(sess, SESS_STR_NODENAME)), longText);
    // The loop above had already put 64 characters into the access field. Setting the node name
    // writes it again, this time from the 300-character name, and cuts it once more.
    EXPECT_EQ(strlen(sess->sessGetString(sess, SESS_STR_ACCESSNODE)), 64u);
}

// The password is changed on the way in: "secret" is stored as "SECRET", and 70 characters become
// the first 64. Whatever compares it with a user's input has to allow for both.
TEST_F(NewSession, PasswordIsUpperCasedAndCutAndClearedWhole)
{
    sess->sessSetPassword(sess, "secret");
    EXPECT_STREQ(sess->sessGetPasswordAddr(sess), "SECRET");
    sess->sessSetPassword(sess, std::string(70, 'p').c_str());
    EXPECT_EQ(std::string(sess->sessGetPasswordAddr(sess)), std::string(64, 'P'));
    // The flag is set by hand here, so that its 0 at the end shows that sessClearPassword resets
    // it along with the text.
    sess->sessSetBool(sess, SESS_BOOL_HAVEPASSWORD, 1);
    sess->sessClearPassword(sess);
    const char *field = sess->sessGetPasswordAddr(sess);
    // Every byte of the field is checked, not just the first. Writing a single terminator would
    // make the password look empty but leave the rest of it in memory.
    for (size_t i = 0; i < SESS_NAME_SIZE; ++i) ASSERT_EQ(field[i], 0) << i;
    EXPECT_EQ(sess->sessGetBool(sess, SESS_BOOL_HAVEPASSWORD), 0u);
}

// Events are numbered from 14000, and bit 0 is the highest bit of the first byte. Event n is found
// in byte (n - 14000) / 8 under the mask 0x80 >> ((n - 14000) % 8).
TEST_F(NewSession, EventVectorBitsAndSize)
{
    unsigned char vector[SESS_EVENTVEC_SIZE];
    memset(vector, 0xFF, sizeof vector);
    sess->sessSetEventVector(sess, vector, SESS_EVENTVEC_SIZE);
    EXPECT_TRUE(sess->sessTestEventVector(sess, 14999));
    // All bits are set at this point, so the two refusals come from the range check on the number
    // and not from the contents of the vector. The range is 14000 to 14999.
    EXPECT_FALSE(sess->sessTestEventVector(sess, 13999));
    EXPECT_FALSE(sess->sessTestEventVector(sess, 15000));

    memset(vector, 0, sizeof vector);
    vector[0] = 0x80;
    // The lowest bit of byte 1 is bit 15, hence event 14015. A reversed bit order would put it at
    // 14008 instead.
    vector[1] = 0x01;
    sess->sessSetEventVector(sess, vector, SESS_EVENTVEC_SIZE);
    EXPECT_TRUE(sess->sessTestEventVector(sess, 14000));
    EXPECT_FALSE(sess->sessTestEventVector(sess, 14001));
    EXPECT_TRUE(sess->sessTestEventVector(sess, 14015));

    // A vector of another size leaves the session's vector clear.
    sess->sessSetEventVector(sess, vector, SESS_EVENTVEC_SIZE - 1);
    // The vector still has its first bit set, and event 14000 was on in the session a moment ago.
    // False here means that a wrong size clears what was there, neither copying in part nor
    // keeping the old vector.
    EXPECT_FALSE(sess->sessTestEventVector(sess, 14000));
}

// Function numbers count from the highest bit of the first byte, as event numbers do. 0x06 sets
// numbers 5 and 6, and 0x01 in the last of the 16 bytes sets 127.
TEST_F(NewSession, FunctionMapBits)
{
    unsigned char map[16] = {0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
    sess->sessCopyFuncMap(sess, map);
    EXPECT_TRUE(sess->sessTestFuncMap(sess, SESS_FUNC_LARGEBUFFERS));
    EXPECT_TRUE(sess->sessTestFuncMap(sess, SESS_FUNC_ENHANCED));
    EXPECT_FALSE(sess->sessTestFuncMap(sess, 4));
    EXPECT_TRUE(sess->sessTestFuncMap(sess, 127));
    // 261 modulo 256 is 5, which is set. 200 on the next line is below 256 and stays 200, so there
    // the 128-bit limit decides.
    EXPECT_TRUE(sess->sessTestFuncMap(sess, 256 + 5)); // taken modulo 256
    EXPECT_FALSE(sess->sessTestFuncMap(sess, 200));    // beyond the map's 128 bits
    sess->sessResetClientFuncMap(sess, 7);
    // The client's own map is separate from the one copied in above. It still starts with 0xDD,
    // and clearing number 7, the lowest bit of that byte, leaves 0xDC.
    EXPECT_EQ(static_cast<unsigned char>(sess->sessGetString(sess, SESS_STR_CLIENTFUNCMAP)[0]), 0xDC);
}

// An unknown code gives a printable text and never null, so the result can go straight into a
// message. The rows step around the gaps and the edges: 255 and 257 are unknown on both sides of
// 256. Code 8 has no name either; on the wire it marks an extended header, which carries the real
// type.
TEST(SessVerbTypeNames, KnownAndUnknownCodes)
{
    struct Case {
        unsigned type;
        const char *name;
    } cases[] = {{3, "AuthDel"},         {7, "Data"},
                 {20, "SignOff"},        {29, "Identify"},
                 {86, "ConfirmRespNum"}, {196, "BeginTxnEnhanced"},
                 {241, "AdmCmdResp"},    {256, "ExtendedData"},
                 {8, "(Unknown)"},       {2, "(Unknown)"},
                 {257, "(Unknown)"},     {5, "(Unknown)"},
                 {0, "(Unknown)"},       {255, "(Unknown)"}};
    for (const Case &c : cases) EXPECT_STREQ(SessVerbType(c.type), c.name) << c.type;
}

// When the options live in the session's pool they would vanish with the session. Deleting the
// session therefore has to leave options->optP pointing to a copy outside the pool, with the
// values the pool block had last.
TEST(SessionCreation, OptionsCopiedIntoThePoolGoBackToTheHeap)
{
    optionObject *options = new_optionObject(CLIENT_BACKUP, nullptr);
    ASSERT_NE(options, nullptr);
    // Kept aside because options->optP is redirected to the pool below, and this block still has
    // to be freed at the end.
    clientOptions *original = options->optP;
    Sess_o *sess = new_SessionObject(original);
    ASSERT_NE(sess, nullptr);
    // What the trusted-agent client does: the values block moves into the pool.
    auto *inPool = static_cast<clientOptions *>(mpAlloc(sess->priv->poolHandle, sizeof(clientOptions)));
    ASSERT_NE(inPool, nullptr);
    memcpy(inPool, original, sizeof *inPool);
    // Changed in the pool copy only. Finding 4711 after the deletion shows that the values came
    // from the pool and not from the block the session started with.
    inPool->tcpPortNum = 4711;
    // The session stores a reference, not a plain address, so the pointer has to go through
    // sessAddrToRef. sessGetOptions turns it back into the same pointer.
    sess->priv->options.ref = sessAddrToRef(sess, inPool);
    sess->priv->optionsCopied = 1;
    EXPECT_EQ(sess->sessGetOptions(sess), inPool);
    // Both holders must point to the pool copy before the session is deleted. Otherwise the option
    // object would still hold the first block, and there would be nothing to bring back.
    options->optP = inPool;
    delete_SessionObject(sess);
    ASSERT_NE(options->optP, nullptr);
    EXPECT_NE(options->optP, inPool);
    EXPECT_EQ(options->optP->tcpPortNum, 4711);
    // No one holds the first block any more: the option object now owns the heap copy and frees
    // that one in the next line.
    VRK_FREE(original);
    delete_optionObject(options);
}

// ---- The state machine

enum Op { OP_INIT, OP_OPEN, OP_SEND, OP_RECV, OP_FLUSH, OP_CLOSE, OP_TERMINATE };
// The enum value is the index into the names, so a new operation needs its name at the same
// position.
const char *opName(Op op)
{
    static const char *names[] = {"init", "open", "send", "recv", "flush", "close", "terminate"};
    return names[op];
}

// The table covers all 35 pairs of seven operations and five states. A call that its state does
// not allow returns 136 and moves the session to sTRANSERR, from which only init leads out. An
// open goes from sInit straight to sSignedOn, so sOpened is reached here only by setting it.
TEST(SessionStates, EveryOperationFromEveryState)
{
    struct Case {
        Op op;
        uint32_t from;
        int rc;
        uint32_t to;
    } cases[] = {
        {OP_INIT, sUninit, 0, sInit},
        {OP_INIT, sInit, 136, sTRANSERR},
        {OP_INIT, sOpened, 136, sTRANSERR},
        {OP_INIT, sSignedOn, 136, sTRANSERR},
        {OP_INIT, sTRANSERR, 0, sInit},
        {OP_OPEN, sUninit, 136, sTRANSERR},
        {OP_OPEN, sInit, 0, sSignedOn},
        {OP_OPEN, sOpened, 136, sTRANSERR},
        {OP_OPEN, sSignedOn, 136, sTRANSERR},
        {OP_OPEN, sTRANSERR, 136, sTRANSERR},
        {OP_SEND, sUninit, 136, sTRANSERR},
        {OP_SEND, sInit, 0, sInit},
        {OP_SEND, sOpened, 0, sOpened},
        {OP_SEND, sSignedOn, 0, sSignedOn},
        {OP_SEND, sTRANSERR, 136, sTRANSERR},
        {OP_RECV, sUninit, 136, sTRANSERR},
        {OP_RECV, sInit, 0, sInit},
        {OP_RECV, sOpened, 0, sOpened},
        {OP_RECV, sSignedOn, 0, sSignedOn},
        {OP_RECV, sTRANSERR, 136, sTRANSERR},
        {OP_FLUSH, sUninit, 136, sTRANSERR},
        {OP_FLUSH, sInit, 0, sInit},
        {OP_FLUSH, sOpened, 0, sOpened},
        {OP_FLUSH, sSignedOn, 0, sSignedOn},
        {OP_FLUSH, sTRANSERR, 136, sTRANSERR},
        {OP_CLOSE, sUninit, 0, sUninit},
        {OP_CLOSE, sInit, 0, sInit},
        {OP_CLOSE, sOpened, 0, sInit},
        {OP_CLOSE, sSignedOn, 0, sInit},
        {OP_CLOSE, sTRANSERR, 136, sTRANSERR},
        {OP_TERMINATE, sUninit, 0, sUninit},
        {OP_TERMINATE, sInit, 0, sUninit},
        {OP_TERMINATE, sOpened, 136, sTRANSERR},
        {OP_TERMINATE, sSignedOn, 136, sTRANSERR},
        {OP_TERMINATE, sTRANSERR, 136, sTRANSERR},
    };
    memset(Trace, 0, sizeof Trace);
    optionObject *options = new_optionObject(CLIENT_BACKUP, nullptr);
    ASSERT_NE(options, nullptr);
    for (const Case &c : cases) {
        // A new session for each row, since many rows end in sTRANSERR and would otherwise decide
        // the outcome of the next one.
        Sess_o *sess = new_SessionObject(options->optP);
        ASSERT_NE(sess, nullptr);
        sess->sessFillSCBstartUp(sess, "127.0.0.1", 1500, "node1", COMM_METHOD_TCPIP, 0, "AMENG");
        // The real init runs before the peer is installed and the state is overwritten, so the row
        // works on a session that has been set up and not on one that merely claims to be.
        ASSERT_EQ(sess->sessInit(sess), 0);
        FakeLink link;
        // One verb lies ready for the receive rows. Where receiving is refused it must stay
        // unread, which the check on link.pos confirms.
        link.feed(verb(VB_Ping));
        install(sess, &link);
        // Writing the state field directly reaches any starting state without the traffic that
        // would normally lead there, and leaves the peer's counters at zero.
        sess->sessSetUint8(sess, SESS_U8_STATE, static_cast<uint8_t>(c.from));
        unsigned char ping[VB_HDR_LEN];
        vbSetHeader(ping, VB_Ping, VB_HDR_LEN);
        // No row expects -1, so an operation without a case in the switch fails its row.
        int rc = -1;
        switch (c.op) {
        case OP_INIT: rc = sess->sessInit(sess); break;
        case OP_OPEN: rc = sess->sessOpen(sess); break;
        case OP_SEND: rc = sess->sessSendVerb(sess, ping); break;
        case OP_RECV: rc = sess->sessRecvVerb(sess, sess->sessGetBufferP(sess), sessGetBufferSize(sess)); break;
        case OP_FLUSH: rc = sess->sessFlushVerb(sess); break;
        case OP_CLOSE: rc = sess->sessClose(sess); break;
        case OP_TERMINATE: rc = sess->sessTerminate(sess); break;
        }
        EXPECT_EQ(rc, c.rc) << opName(c.op) << " from " << sessStateName(c.from);
        EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_STATE), c.to) << opName(c.op) << " from " << sessStateName(c.from);
        // A refused operation never reaches the peer.
        if (c.rc == 136) { EXPECT_TRUE(link.sent.empty() && link.pos == 0 && link.opens == 0) << opName(c.op); }
        // Deleted inside the loop body while `link`, which the session has been given, still
        // exists. It also shows that a session can be deleted from each of the end states.
        delete_SessionObject(sess);
    }
    delete_optionObject(options);
}

// ---- Traffic over the in-memory peer

class Framing : public SessionFixture {};

// Signed on is here a state of the session object alone. Opening reaches it without a single byte
// being sent; the exchange of sign-on verbs is a matter for the layer above.
TEST_F(Framing, OpenedSessionIsSignedOnBeforeAnyVerb)
{
    EXPECT_TRUE(sess->sessIsSignedOn(sess));
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(link.opens, 1);
}

TEST_F(Framing, CloseSendsOneSignOffAndFlushesItBeforeTheConnectionCloses)
{
    ASSERT_EQ(sess->sessClose(sess), 0);
    // The bytes are a two-byte length of 4 with the high byte first, the type 0x14, which is 20 or
    // SignOff, and the closing magic 0xA5.
    EXPECT_EQ(link.sent, (Bytes{0x00, 0x04, 0x14, 0xA5}));
    // One flush, made when four bytes had been sent, so after the whole verb. Without it the
    // SignOff might still be waiting when the connection goes.
    EXPECT_EQ(link.flushedAt, (std::vector<size_t>{4}));
    EXPECT_EQ(link.closes, 1);
    EXPECT_TRUE(sess->sessIsInit(sess));
    // A closed session can be opened again without initialising.
    ASSERT_EQ(sess->sessOpen(sess), 0);
    EXPECT_TRUE(sess->sessIsSignedOn(sess));
}

// The flag says that nothing more can be written, so the farewell is left out. The connection is
// still closed once, and the session ends in sInit like after a normal close.
TEST_F(Framing, CloseOverABrokenLinkSendsNothing)
{
    sess->sessSetUint8(sess, SESS_U8_LINKBROKEN, 1);
    ASSERT_EQ(sess->sessClose(sess), 0);
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(link.closes, 1);
    EXPECT_TRUE(sess->sessIsInit(sess));
}

// Terminating a signed-on session is refused, and the refusal costs the session its state: even a
// close is then refused. Init is the way back, and terminate works from there.
TEST_F(Framing, TerminateNeedsAClosedSession)
{
    // A value other than 0, so that the 0 at the end shows a reset and not a counter that was
    // never touched.
    sess->sessSetUint32(sess, SESS_U32_REOPENCOUNT, 3);
    EXPECT_EQ(sess->sessTerminate(sess), RC_PROTOCOL);
    EXPECT_TRUE(sess->sessIsTransErr(sess));
    EXPECT_EQ(sess->sessClose(sess), RC_PROTOCOL);
    EXPECT_TRUE(sess->sessIsTransErr(sess));
    ASSERT_EQ(sess->sessInit(sess), 0);
    EXPECT_EQ(sess->sessTerminate(sess), 0);
    EXPECT_TRUE(sess->sessIsUninit(sess));
    EXPECT_EQ(sess->sessGetUint32(sess, SESS_U32_REOPENCOUNT), 0u);
}

// Both header forms are sent in turn: 4 + 16 bytes and 12 + 3000 bytes, 3032 in all. Flushing is
// left to the caller, who can send several verbs before one flush.
TEST_F(Framing, SendHandsTheWholeVerbOverAndDoesNotFlush)
{
    Bytes v = verb(VB_BeginTxnEnhanced, Bytes(16, 0x5A));
    ASSERT_EQ(sess->sessSendVerb(sess, v.data()), 0);
    Bytes e = extVerb(VB_ExtendedData, Bytes(3000, 0x11));
    ASSERT_EQ(sess->sessSendVerb(sess, e.data()), 0);
    Bytes all = v;
    all.insert(all.end(), e.begin(), e.end());
    EXPECT_EQ(link.sent, all);
    EXPECT_TRUE(link.flushedAt.empty());
}

// A header that claims more than the session's buffer, or less than a header, is never sent: the bytes
// behind the buffer would go out with it.
TEST_F(Framing, AVerbThatDoesNotFitTheBufferIsNotSent)
{
    struct Case {
        const char *what;
        uint32_t length;
        bool extended;
        int rc;
    } cases[] = {
        {"the whole buffer", bufferSize(), true, 0},
        {"one byte past it", bufferSize() + 1, true, RC_PROTOCOL},
        {"a 4-byte header of 3 bytes", 3, false, RC_PROTOCOL},
        {"an extended header of 11 bytes", 11, true, RC_PROTOCOL},
    };
    for (const Case &c : cases) {
        link.sent.clear();
        unsigned char *verb = buffer();
        // The fill has to come before the header is written, or it would wipe out the length that
        // the row is about.
        memset(verb, 0x5A, bufferSize());
        if (c.extended) vbSetExtHeader(verb, VB_ExtendedData, c.length);
        else vbSetHeader(verb, VB_Ping, c.length);
        EXPECT_EQ(sess->sessSendVerb(sess, verb), c.rc) << c.what;
        EXPECT_EQ(link.sent.size(), c.rc == 0 ? c.length : 0u) << c.what;
        // A verb refused for its length leaves the session usable, since nothing went out. A write
        // that fails on the link, by contrast, closes the session.
        EXPECT_TRUE(sess->sessIsSignedOn(sess)) << c.what;
    }
}

TEST_F(Framing, ExtendedVerbIsReceivedWhole)
{
    Bytes body(5000);
    // The step of 7 makes neighbouring bytes differ and the pattern repeats only after 256 bytes,
    // so a body shifted by a few bytes does not compare equal.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<unsigned char>(i * 7);
    Bytes e = extVerb(VB_ExtendedData, body);
    link.feed(e);
    link.feed(verb(VB_Ping));
    ASSERT_EQ(sess->sessRecvVerb(sess, buffer(), bufferSize()), 0);
    EXPECT_EQ(memcmp(buffer(), e.data(), e.size()), 0);
    vbHeader_t h = vbGetHeader(buffer());
    EXPECT_EQ(h.type, 256u);
    EXPECT_EQ(h.length, 12u + 5000u);
    EXPECT_EQ(link.pos, e.size()); // exactly the verb, nothing of the next one
    ASSERT_EQ(sess->sessRecvVerb(sess, buffer(), bufferSize()), 0);
    // The second receive starts exactly where the first one ended. Had the first taken a byte too
    // many, this header would be unreadable.
    EXPECT_EQ(vbGetHeader(buffer()).type, VB_Ping);
}

// How long each receive waits for the server: the session's own wait until the sign-on gave the server's
// time-out, then the server's; without bound while answers are held, a hold of the next answer ending with it.
TEST_F(Framing, EveryReceiveWaitsAsLongAsTheSessionAllows)
{
    struct Case {
        const char *what;
        uint32_t own;    // sessSetAnswerWait; 0 the default
        uint32_t server; // the server's time-out from the sign-on; 0 none
        uint32_t hold;   // held answers
        uint32_t first;  // the wait of the first receive
        uint32_t second; // and of the one after it
    };
    const Case cases[] = {
        {"default", 0, 0, 0, SESS_ANSWER_WAIT_DEFAULT, SESS_ANSWER_WAIT_DEFAULT},
        {"own wait", 5, 0, 0, 5, 5},
        {"the server's time-out", 5, 900, 0, 900, 900},
        {"next answer held", 5, 900, SESS_HOLD_NEXT, 0, 900},
        {"every answer held", 5, 900, SESS_HOLD_ALL, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sessSetAnswerWait(sess, c.own);
        sess->sessFillSCBsignonE(sess, c.server);
        // Holds outlast a row, so both kinds are dropped before the row's own is set. With a hold
        // of 0 the next call then sets none.
        sessHoldAnswers(sess, SESS_HOLD_NEXT | SESS_HOLD_ALL, false);
        sessHoldAnswers(sess, c.hold, true);
        std::vector<uint32_t> waits;
        // Two receives are needed to tell the holds apart: the one for the next answer gives waits
        // of 0 and then 900, the one for all answers 0 and 0.
        for (int i = 0; i < 2; ++i) {
            link.answerWaits.clear();
            link.feed(extVerb(VB_ExtendedData, Bytes(100, 1)));
            ASSERT_EQ(sess->sessRecvVerb(sess, buffer(), bufferSize()), 0);
            ASSERT_EQ(link.answerWaits.size(), 3u) << "header, extended header and body";
            // The three reads of one verb, of 4, 8 and 100 bytes, must share one wait. A hold of
            // the next answer thus lasts to the end of the verb and not just for its first read.
            EXPECT_EQ(std::set<uint32_t>(link.answerWaits.begin(), link.answerWaits.end()).size(), 1u);
            waits.push_back(link.answerWaits[0]);
        }
        EXPECT_EQ(waits, (std::vector<uint32_t>{c.first, c.second}));
    }
    EXPECT_EQ(sessAnswerTimedOut(sess), 0u);
}

TEST_F(Framing, FeedbackRoutineSeesEveryTransfer)
{
    // Static, so that the lambda can use it without a capture. A lambda with a capture could not
    // be passed as a plain function pointer.
    static std::vector<int> seen;
    seen.clear();
    int arg = 0;
    sess->sessSetFeedBackRtn(
        sess, [](int state, void *a) { seen.push_back(state + (a ? 10 : 0)); }, &arg);
    unsigned char ping[VB_HDR_LEN];
    vbSetHeader(ping, VB_Ping, VB_HDR_LEN);
    link.feed(verb(VB_Ping));
    ASSERT_EQ(sess->sessSendVerb(sess, ping), 0);
    ASSERT_EQ(sess->sessRecvVerb(sess, buffer(), bufferSize()), 0);
    ASSERT_EQ(sess->sessFlushVerb(sess), 0);
    // The 10 shows that the argument came through. What remains are pairs of a state and 0: 1
    // around the send, 2 around the receive and 1 again around the flush.
    EXPECT_EQ(seen, (std::vector<int>{11, 10, 12, 10, 11, 10}));
}

// Caching sends nothing. The flush sends the verbs in the order they were cached and empties the
// list, so a second flush succeeds without repeating them.
TEST_F(Framing, CachedVerbsGoOutInOrder)
{
    Bytes a = verb(VB_Ping), b = verb(VB_BeginTxn);
    sess->sessCacheEvent(sess, a.data());
    sess->sessCacheEvent(sess, b.data());
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(sess->sessFlushEvent(sess), 0);
    Bytes both = a;
    both.insert(both.end(), b.begin(), b.end());
    EXPECT_EQ(link.sent, both);
    link.sent.clear();
    EXPECT_EQ(sess->sessFlushEvent(sess), 0); // the list is empty now
    EXPECT_TRUE(link.sent.empty());
}

// The caller gets the link's own error code, here -50. By then the session has marked the link
// broken and closed itself, so the caller finds it in sInit.
TEST_F(Framing, FailedSendClosesWithoutSignOff)
{
    link.writeRc = -50;
    Bytes v = verb(VB_Ping);
    EXPECT_EQ(sess->sessSendVerb(sess, v.data()), -50);
    EXPECT_TRUE(sess->sessIsInit(sess));
    EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_LINKBROKEN), 1);
    EXPECT_EQ(link.closes, 1);
}

TEST_F(Framing, FailedFlushAndFailedOpenCloseTheSession)
{
    link.flushRc = -58;
    EXPECT_EQ(sess->sessFlushVerb(sess), -58);
    EXPECT_TRUE(sess->sessIsInit(sess));
    EXPECT_TRUE(link.sent.empty()); // no SignOff over the broken link
    link.openRc = -50;
    // A failed open also ends in sInit and not in sTRANSERR, so the caller may try again without
    // another init.
    EXPECT_EQ(sess->sessOpen(sess), -50);
    EXPECT_TRUE(sess->sessIsInit(sess));
}

// Headers a peer may send, received into an area of the given size inside a guarded block.
TEST_F(Framing, HeadersThatDoNotFitAreRefusedBeforeTheirBodyIsRead)
{
    // `consumed` shows where each header was turned down. A short header is judged after 4 bytes
    // and an extended one after 12, before any of the body. In the row "body cut short" the length
    // 8 is acceptable, and the session takes 4 + 2 bytes before the peer ends, hence 6 and -50.
    struct Case {
        const char *what;
        Bytes bytes;
        uint32_t area;
        int rc;
        size_t consumed; // bytes the session may take from the peer
    } cases[] = {
        {"fits exactly", verb(VB_ConfirmResp, {1, 0, 0, 0}), 8, 0, 8},
        {"one byte more than the area", verb(VB_ConfirmResp, {1, 0, 0, 0, 0}), 8, 136, 4},
        {"length 0", {0x00, 0x00, 0x0A, 0xA5, 1}, 8, 136, 4},
        {"length 3", {0x00, 0x03, 0x0A, 0xA5, 1}, 8, 136, 4},
        {"bad magic", {0x00, 0x05, 0x0A, 0xA4, 1}, 8, 136, 4},
        {"extended length 11", {0x00, 0x00, 0x08, 0xA5, 0, 0, 1, 0, 0, 0, 0, 11}, 64, 136, 12},
        {"extended length 0", {0x00, 0x00, 0x08, 0xA5, 0, 0, 1, 0, 0, 0, 0, 0}, 64, 136, 12},
        {"extended length past the verb buffer",
         {0x00, 0x00, 0x08, 0xA5, 0, 0, 1, 0, 0, 0x20, 0, 0},
         VB_BUFFER_SIZE,
         136,
         12},
        {"extended header into an area of 8", extVerb(VB_ExtendedData, {1}), 8, 136, 12},
        {"4-byte length past the verb buffer", {0xFF, 0xFF, 0x07, 0xA5}, VB_BUFFER_SIZE, 136, 4},
        {"header cut short", {0x00, 0x08}, 8, -50, 2},
        {"extended header cut short", {0x00, 0x00, 0x08, 0xA5, 0, 0}, 64, -50, 6},
        {"body cut short", {0x00, 0x08, 0x0A, 0xA5, 1, 2}, 8, -50, 6},
    };
    for (const Case &c : cases) {
        link.inbound = c.bytes;
        link.pos = 0;
        // A little noise after the verb shows whether the session read past it.
        link.inbound.insert(link.inbound.end(), 64, 0xEE);
        // A failed row leaves the session in sInit with the link marked broken. Both are put back,
        // or the next row would be refused for its state before its header was looked at.
        sess->sessSetUint8(sess, SESS_U8_STATE, sSignedOn);
        sess->sessSetUint8(sess, SESS_U8_LINKBROKEN, 0);
        // The area lies in the middle with 32 guard bytes on each side. They are filled with 0xCC
        // and the noise with 0xEE, so noise written over a guard is noticed. The row with an area
        // of 8 takes 12 header bytes from the peer, and the guards show that they were not all put
        // into the area.
        std::vector<unsigned char> block(c.area + 64, 0xCC);
        if (c.rc == -50) link.inbound.resize(c.bytes.size()); // the peer closes here
        int rc = sess->sessRecvVerb(sess, block.data() + 32, c.area);
        EXPECT_EQ(rc, c.rc) << c.what;
        EXPECT_EQ(link.pos, c.consumed) << c.what;
        for (size_t i = 0; i < 32; ++i) ASSERT_EQ(block[i], 0xCC) << c.what;
        for (size_t i = 32 + c.area; i < block.size(); ++i) ASSERT_EQ(block[i], 0xCC) << c.what;
        if (rc != 0) {
            EXPECT_TRUE(sess->sessIsInit(sess)) << c.what;
            EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_LINKBROKEN), 1) << c.what;
        }
    }
    EXPECT_TRUE(link.sent.empty()); // never a SignOff over a link found broken
}

// The length is a valid 4 and only the magic is wrong, 0xA4 for 0xA5. The error code is that of a
// call in the wrong state, but the session ends in sInit and not in sTRANSERR, so it can be opened
// again.
TEST_F(Framing, BadMagicLeavesTheSessionInit)
{
    link.feed({0x00, 0x04, 0x18, 0xA4});
    EXPECT_EQ(sess->sessRecvVerb(sess, buffer(), bufferSize()), RC_PROTOCOL);
    EXPECT_TRUE(sess->sessIsInit(sess));
    EXPECT_NE(errorLog().find("Invalid verb received"), std::string::npos);
}

} // namespace
