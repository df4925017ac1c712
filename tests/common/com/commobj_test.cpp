// Communication object: creation in a pool, the dispatchers with and without a driver, the process-wide table of
// start and end functions, the comm info block filled from options, field access by index, and the block found
// through a second mapping of a shared pool.
#include "common/com/commobj.h"
#include "common/com/sessobj.h"
#include "common/com/tcpdrv.h"
#include "common/mem/mempool.h"
#include "common/opt/optobj.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <sys/shm.h>
#include <vector>

// Only the pool base of a session matters to the communication object; the rest stays zero.
static Sess_o sessionAt(unsigned char *poolBase)
{
    Sess_o session{};
    session.poolBase = poolBase;
    return session;
}

namespace {

// Every test starts with a new pool and an empty table of start and end functions. The table
// belongs to the process, so entries and their called marks would otherwise pass from one test to
// the next and change what an install or a load returns. Objects are not released one by one; they
// stay in the pool until TearDown destroys it.
class CommObjTest : public ::testing::Test {
protected:
    int pool = MEMPOOL_INVALID;

    void SetUp() override
    {
        // The trace flags are globals too. One test below switches TR_COMMDETAIL on and does not
        // switch it off, so the clearing here keeps that from reaching later tests.
        memset(Trace, 0, sizeof Trace);
        memset(trTestVec, 0, sizeof trTestVec);
        mpPoolInit();
        pool = mpCreate(8);
        ASSERT_NE(pool, MEMPOOL_INVALID);
        commInitGlobalFuncTable();
    }
    void TearDown() override
    {
        // A test may already have called this itself. The repeat does no harm, because an end
        // function that has run is marked as called and is passed over.
        commGlobalTerminate();
        mpDestroy(pool);
    }
};

TEST_F(CommObjTest, NewObjectHasTheDispatchersAndAnEmptyMethodVector)
{
    commObj *object = commNewCommMethod(pool, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->pool, pool);
    EXPECT_EQ(object->session, nullptr);
    EXPECT_EQ(object->method, 0u);
    // A literal and not sizeof commInfo_t, so a change in the reported block size fails here
    // instead of passing unnoticed.
    EXPECT_EQ(sizeofCommInfo(), 164u);

    // Initialised by position: the names must stand in the order of the members of commFunc_t, and
    // a slot added or moved there has to be followed here.
    const commFunc_t expected{
        commLoad,
        commInit,
        commOpen,
        commRead,
        commReadAvailable,
        commWrite,
        commFlush,
        commClose,
        commAbort,
        commTerminate,
        commInitInbound,
        commAcceptInbound,
        commTerminateInbound,
        commGetValue,
        commLoadCommOptions,
        commSetCommOption,
        commGetCommOption,
        commGetLastError,
    };
    EXPECT_EQ(memcmp(&object->commFunc, &expected, sizeof expected), 0);
    const commMethodVec_t empty{};
    EXPECT_EQ(memcmp(&object->methodVec, &empty, sizeof empty), 0);

    // Without a session the block is found at its own address, zero-filled.
    commInfo_t *info = commGetCommInfo(object);
    ASSERT_NE(info, nullptr);
    // With no session there is no pool base to subtract, so the reference is the plain address.
    // With a session it is the distance from poolBase, as the shared memory test at the end shows.
    EXPECT_EQ(object->commInfoRef, reinterpret_cast<uintptr_t>(info));
    const commInfo_t zero{};
    EXPECT_EQ(memcmp(info, &zero, sizeof zero), 0);
    // Takes no object, so it cannot release this one; the object remains in the pool until
    // TearDown.
    EXPECT_EQ(commDestroyCommMethod(), 0);
}

// The invalid pool handle is what makes the allocation fail; creation has to hand that on as null.
TEST_F(CommObjTest, AllocationFailureGivesNull) { EXPECT_EQ(commNewCommMethod(MEMPOOL_INVALID, nullptr), nullptr); }

// Every method other than TCP/IP is refused and leaves every slot empty; the dispatchers then give their
// empty-slot results.
TEST_F(CommObjTest, UnsupportedMethodsAreRefusedAndDispatchGivesEmptySlotResults)
{
    // The list mixes 0, methods that have an info block layout but cannot be loaded (6, 7, 8, 9,
    // 11), and the numbers around the table's end: 13 still has an entry in the global table, 14
    // does not.
    for (unsigned method : {0u, 6u, 7u, 8u, 9u, 11u, 13u, 14u}) {
        SCOPED_TRACE(method);
        commObj *object = commNewCommMethod(pool, nullptr);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(commLoad(object, COMM_METHOD_TCPIP), 0); // a filled vector must be cleared again
        // Called through the object's own slot, which shows that the dispatchers survive a load;
        // only the driver's vector is emptied by the refusal.
        EXPECT_EQ(object->commFunc.commLoad(object, method), RC_COMM_UNAVAILABLE);
        const commMethodVec_t empty{};
        EXPECT_EQ(memcmp(&object->methodVec, &empty, sizeof empty), 0);

        // The preset text is compared at the end, so a dispatcher that wrote to the caller's
        // buffer despite its empty slot would be noticed.
        char buf[COMM_VALUE_SIZE] = "unchanged";
        // Starts at a value no expected result has, so the -1 checked below must have been stored
        // by commReadAvailable.
        int rc = 12345;
        const commFunc_t &f = object->commFunc;
        EXPECT_EQ(f.commOpen(object), 0);
        EXPECT_EQ(f.commRead(object, buf, 4), 0);
        EXPECT_EQ(f.commReadAvailable(object, buf, 4, &rc), -1);
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(f.commWrite(object, buf, 4), 0);
        EXPECT_EQ(f.commFlush(object), 0);
        EXPECT_EQ(f.commClose(object), 0);
        f.commAbort(object);
        EXPECT_EQ(f.commInitInbound(object), 0);
        EXPECT_EQ(f.commAcceptInbound(object, object, 0), 0);
        EXPECT_EQ(f.commTerminateInbound(object), 0);
        // The value and option dispatchers return 1 for an empty slot although nothing was read or
        // stored. A 1 from them is therefore no proof that a driver handled the call.
        EXPECT_EQ(f.commGetValue(object, 2, buf), 1);
        EXPECT_EQ(f.commSetCommOption(object, 0, buf), 1);
        EXPECT_EQ(f.commGetCommOption(object, 0, buf), 1);
        EXPECT_EQ(f.commGetLastError(object), 0);
        EXPECT_STREQ(buf, "unchanged");
    }
}

TEST_F(CommObjTest, TcpipLoadsTheDriverAndRunsItsSetUpOncePerProcess)
{
    commObj *first = commNewCommMethod(pool, nullptr);
    commObj *second = commNewCommMethod(pool, nullptr);
    ASSERT_TRUE(first && second);

    EXPECT_EQ(commLoad(first, COMM_METHOD_TCPIP), 0);
    EXPECT_EQ(first->method, 1u);
    EXPECT_EQ(first->methodVec.unused, nullptr);
    EXPECT_EQ(first->methodVec.start, &TcpInit);
    EXPECT_EQ(first->methodVec.open, &TcpOpen);
    EXPECT_EQ(first->methodVec.end, &TcpEnd);
    EXPECT_EQ(first->methodVec.lastError, &TcpGetLastError);
    // The load itself installs both entries and runs the start function; the end function is only
    // installed and waits for commGlobalTerminate.
    EXPECT_EQ(commGlobalFunctionTable[1][COMM_GLOBAL_START].function, &TcpInit);
    EXPECT_EQ(commGlobalFunctionTable[1][COMM_GLOBAL_START].called, 1u);
    EXPECT_EQ(commGlobalFunctionTable[1][COMM_GLOBAL_END].function, &TcpEnd);
    EXPECT_EQ(commGlobalFunctionTable[1][COMM_GLOBAL_END].called, 0u);

    // A second session of the process finds the set-up done.
    EXPECT_EQ(commLoad(second, 0x10001u), 0); // cut to 16 bits: method 1
    // The second object still gets its own filled vector: only the set-up is shared by the
    // process, not the loading.
    EXPECT_EQ(memcmp(&first->methodVec, &second->methodVec, sizeof first->methodVec), 0);

    commGlobalTerminate();
    EXPECT_EQ(commGlobalFunctionTable[1][COMM_GLOBAL_END].called, 1u);
}

// Kept outside the test because the table holds plain function pointers that receive just the
// method number and so have no way to reach a local variable.
std::vector<uint16_t> calls;
int recordStart(uint16_t method)
{
    calls.push_back(method);
    return 77;
}
// Adds 1000 so the record tells which function ran as well as for which method: method 13 is
// recorded as 1013, while recordStart would leave 13.
int recordOther(uint16_t method)
{
    calls.push_back(static_cast<uint16_t>(method + 1000));
    return 5;
}

TEST_F(CommObjTest, GlobalEntriesAreInstalledOnceAndRunOnce)
{
    calls.clear();
    // An install returns 1 when the entry was taken and 0 when it was refused: here for an entry
    // already filled, for methods 0 and 14, and for kind 2, which is neither start nor end.
    EXPECT_EQ(commInstallGlobalFunc(6, COMM_GLOBAL_START, recordStart), 1);
    EXPECT_EQ(commInstallGlobalFunc(6, COMM_GLOBAL_START, recordOther), 0);
    EXPECT_EQ(commInstallGlobalFunc(0, COMM_GLOBAL_START, recordOther), 0);
    EXPECT_EQ(commInstallGlobalFunc(14, COMM_GLOBAL_END, recordOther), 0);
    EXPECT_EQ(commInstallGlobalFunc(9, 2, recordOther), 0);
    EXPECT_EQ(commInstallGlobalFunc(13, COMM_GLOBAL_END, recordOther), 1);

    // The first call returns the function's own 77. The second finds the entry marked as called
    // and returns 0 without running it, and commInit below meets the same mark.
    EXPECT_EQ(commCallGlobalFunc(6, COMM_GLOBAL_START), 77);
    EXPECT_EQ(commCallGlobalFunc(6, COMM_GLOBAL_START), 0);
    EXPECT_EQ(commInit(6), 0);
    EXPECT_EQ(commCallGlobalFunc(7, COMM_GLOBAL_START), 0); // empty entry
    EXPECT_EQ(calls, std::vector<uint16_t>{6});

    // Core clean-up runs every end function once, in method order.
    commGlobalTerminate();
    commGlobalTerminate();
    EXPECT_EQ(calls, (std::vector<uint16_t>{6, 1013}));

    // Clearing the table makes the entries installable and callable again.
    commInitGlobalFuncTable();
    EXPECT_EQ(commGlobalFunctionTable[6][COMM_GLOBAL_START].function, nullptr);
    EXPECT_EQ(commInstallGlobalFunc(6, COMM_GLOBAL_START, recordOther), 1);
    // 0x10006 cut to 16 bits is 6, so the newly installed recordOther runs and its 5 comes back
    // through commInit.
    EXPECT_EQ(commInit(0x10006u), 5);
}

// Distinct values in every option field that a comm info block takes.
std::unique_ptr<clientOptions> sampleOptions()
{
    auto o = std::make_unique<clientOptions>();
    // The texts below rely on this zeroing where they are copied without a terminator, and fields
    // not set here read as 0.
    memset(o.get(), 0, sizeof *o);
    o->tcpPortNum = 1600;
    o->tcpClientPortNum = 1601;
    strcpy(o->tcpClientAddr, "client.example");
    strcpy(o->tcpServerAddr, "server.example");
    o->tcpWindowSize = 65536;
    o->tcpBuffSize = 4096;
    o->tcpDebug = 1;
    o->tcpDelay = 1;
    strcpy(o->sym_dest_name, "SYMDEST1");
    strcpy(o->partner_LU_name, "NET.PARTNERLU");
    strcpy(o->TP_name, "TPNAME");
    strcpy(o->modeName, "MODE1");
    o->dCPICBufSize = 31000;
    // Four characters without a terminator, hence memcpy; the two binary addresses below need it
    // as well, because strcpy would stop at their first zero byte.
    memcpy(o->ipxSocket, "8522", 4);
    strcpy(o->ipxServerAddress, "0000000100A0");
    memcpy(o->ipxServerNet, "\x00\x00\x00\x01", 4);
    memcpy(o->ipxServerNode, "\x00\xA0\x24\x01\x02\x03", 6);
    o->ipxServerSock0 = 0x85;
    o->ipxServerSock1 = 0x22;
    o->ipxBuffSize = 8192;
    strcpy(o->netbiosName, "NBNAME");
    strcpy(o->serverbiosName, "NBSERVER");
    o->netbiosBufSize = 16384;
    o->netbiosTimeout = 30;
    o->lanAdapter = 2;
    memset(o->pipeName, 'p', sizeof o->pipeName); // a name that fills its field
    strcpy(o->servqueueName, "QUEUE");
    o->shmPortNum = 1510;
    return o;
}

TEST_F(CommObjTest, SetCommInfoFillsTheBlockOfEachMethodWithOptions)
{
    auto o = sampleOptions();
    // None of these numbers has a block layout, so the refusal must also leave the block as
    // zero-filled as it was at creation. 13 is refused here although the global table accepts it.
    for (uint16_t method : {0, 2, 3, 4, 5, 10, 12, 13, 14, 0xFFFF}) {
        commObj *object = commNewCommMethod(pool, nullptr);
        EXPECT_EQ(setCommInfo(object, o.get(), method), RC_COMM_UNAVAILABLE) << method;
        const commInfo_t zero{};
        EXPECT_EQ(memcmp(commGetCommInfo(object), &zero, sizeof zero), 0) << method;
    }

    // The lambdas capture nothing, which is what lets them convert to this function pointer.
    struct Case {
        uint16_t method;
        void (*check)(const commInfo_t &info);
    };
    const Case cases[] = {
        {1,
         [](const commInfo_t &i) {
             EXPECT_EQ(i.tcp.serverPort, 1600);
             EXPECT_EQ(i.tcp.clientPort, 1601);
             EXPECT_STREQ(i.tcp.clientAddr, "client.example");
             EXPECT_STREQ(i.tcp.serverAddr, "server.example");
             EXPECT_EQ(i.tcp.windowSize, 65536);
             EXPECT_EQ(i.tcp.buffSize, 4096u);
             EXPECT_EQ(i.tcp.debug, 1u);
             EXPECT_EQ(i.tcp.noDelay, 1u);
         }},
        {6,
         [](const commInfo_t &i) {
             EXPECT_STREQ(i.cpic.symDest, "SYMDEST1");
             EXPECT_STREQ(i.cpic.partnerLU, "NET.PARTNERLU");
             EXPECT_STREQ(i.cpic.tpName, "TPNAME");
             EXPECT_STREQ(i.cpic.modeName, "MODE1");
             EXPECT_EQ(i.cpic.bufSize, 31000);
         }},
        {7,
         [](const commInfo_t &i) {
             EXPECT_EQ(memcmp(i.ipx.socket, "8522", 4), 0);
             EXPECT_STREQ(i.ipx.serverAddr, "0000000100A0");
             EXPECT_EQ(memcmp(i.ipx.serverNet, "\x00\x00\x00\x01", 4), 0);
             EXPECT_EQ(memcmp(i.ipx.serverNode, "\x00\xA0\x24\x01\x02\x03", 6), 0);
             EXPECT_EQ(i.ipx.serverSock0, 0x85);
             EXPECT_EQ(i.ipx.serverSock1, 0x22);
             EXPECT_EQ(i.ipx.bufSize, 8192u);
         }},
        {8,
         [](const commInfo_t &i) {
             EXPECT_STREQ(i.nb.name, "NBNAME");
             EXPECT_STREQ(i.nb.serverName, "NBSERVER");
             EXPECT_EQ(i.nb.bufSize, 16384);
             EXPECT_EQ(i.nb.timeOut, 30);
             EXPECT_EQ(i.nb.adapter, 2);
         }},
        {9, [](const commInfo_t &i) { EXPECT_EQ(std::string(i.np.pipeName, 64), std::string(64, 'p')); }},
        {11,
         [](const commInfo_t &i) {
             EXPECT_STREQ(i.shm.queueName, "QUEUE");
             EXPECT_EQ(i.shm.port, 1510);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        // A new object for each case gives a zero-filled block, so a value left by the previous
        // method cannot satisfy a check.
        commObj *object = commNewCommMethod(pool, nullptr);
        // No commLoad comes first: filling the block does not depend on a driver, so it works even
        // for the methods that commLoad refuses.
        ASSERT_EQ(setCommInfo(object, o.get(), c.method), 0);
        c.check(*commGetCommInfo(object));
    }
}

TEST_F(CommObjTest, SetCommInfoWithoutOptionsIsRefused)
{
    // Tracing switched on without a trace object must stay harmless.
    Trace[TR_COMMDETAIL] = 1;
    auto o = sampleOptions();
    commObj *object = commNewCommMethod(pool, nullptr);
    EXPECT_EQ(setCommInfo(object, o.get(), 1), 0);
    // The method is a valid one, so the error can only come from the null options.
    EXPECT_EQ(setCommInfo(object, nullptr, 1), RC_INVALID_ARG);
}

TEST_F(CommObjTest, TcpFieldsByIndex)
{
    commObj *object = commNewCommMethod(pool, nullptr);
    // Needed before the option dispatchers are used: with an empty slot they would still return 1
    // but write nothing, and the comparisons below would fail.
    ASSERT_EQ(commLoad(object, COMM_METHOD_TCPIP), 0);
    commInfo_t *info = commGetCommInfo(object);

    struct Case {
        uint8_t index;
        size_t offset;
        size_t size;
    };
    // Ties each index to its field by offset, independently of the driver's own numbering. Offsets
    // are counted from the start of the whole block, so the test also relies on the TCP fields
    // beginning there.
    const Case words[] = {
        {0, offsetof(commTcpInfo_t, serverPort), 4}, {1, offsetof(commTcpInfo_t, clientPort), 4},
        {2, offsetof(commTcpInfo_t, windowSize), 4}, {3, offsetof(commTcpInfo_t, debug), 4},
        {4, offsetof(commTcpInfo_t, noDelay), 4},    {5, offsetof(commTcpInfo_t, buffSize), 4},
        {6, offsetof(commTcpInfo_t, reserved8), 8},
    };
    // Eight different bytes reveal a short or shifted copy: a 4-byte field must hold 1, 2, 3, 4,
    // and the 8-byte one all of them.
    const unsigned char value[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const Case &c : words) {
        SCOPED_TRACE(static_cast<int>(c.index));
        EXPECT_EQ(object->commFunc.commSetCommOption(object, c.index, value), 1);
        // The block is inspected directly before the value is read back, since a setter and getter
        // that both used the same wrong field would agree with each other.
        EXPECT_EQ(memcmp(reinterpret_cast<unsigned char *>(info) + c.offset, value, c.size), 0);
        unsigned char out[8] = {};
        EXPECT_EQ(object->commFunc.commGetCommOption(object, c.index, out), 1);
        EXPECT_EQ(memcmp(out, value, c.size), 0);
    }

    // Address texts are taken up to their terminator, at most 64 characters, and always terminated.
    EXPECT_EQ(commSetCommOption(object, 7, "10.0.0.1"), 1);
    EXPECT_STREQ(info->tcp.serverAddr, "10.0.0.1");
    EXPECT_EQ(commSetCommOption(object, 0x108, "client"), 1); // index cut to 8 bits
    EXPECT_STREQ(info->tcp.clientAddr, "client");
    std::string longName(100, 'h');
    EXPECT_EQ(commSetCommOption(object, 8, longName.c_str()), 1);
    EXPECT_EQ(std::string(info->tcp.clientAddr), std::string(64, 'h'));
    char out[COMM_ADDR_SIZE];
    EXPECT_EQ(commGetCommOption(object, 7, out), 1);
    EXPECT_STREQ(out, "10.0.0.1");

    // An unknown index changes nothing.
    commInfo_t before = *info;
    // 8 is the last known index, so 9 is the first one past the end. The driver's functions are
    // called directly here.
    EXPECT_EQ(TcpSetCommObjOption(object, 9, value), 0);
    EXPECT_EQ(TcpGetCommObjOption(object, 9, out), 0);
    EXPECT_EQ(memcmp(&before, info, sizeof before), 0);
}

TEST_F(CommObjTest, OtherMethodsNumberTheirFieldsFromZero)
{
    struct Case {
        const char *name;
        // Called directly and not through the dispatchers, because commLoad refuses these methods
        // and their slots would stay empty.
        int (*set)(commObj *, uint8_t, const void *);
        int (*get)(commObj *, uint8_t, void *);
        // Also the first invalid index, as numbering starts at 0: with 5 fields, 0 to 4 are
        // accepted and 5 is refused.
        uint8_t count;
    };
    const Case cases[] = {
        {"SNA", CpicSetCommObjOption, CpicGetCommObjOption, 5}, {"IPX", IpxSetCommObjOption, IpxGetCommObjOption, 7},
        {"NetBIOS", NbSetCommObjOption, NbGetCommObjOption, 5}, {"pipes", NpSetCommObjOption, NpGetCommObjOption, 1},
        {"shm", ShmSetCommObjOption, ShmGetCommObjOption, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        commObj *object = commNewCommMethod(pool, nullptr);
        const char value[80] = "AB"; // large enough for the widest field
        for (uint8_t index = 0; index < c.count; index++) {
            EXPECT_EQ(c.set(object, index, value), 1) << static_cast<int>(index);
            char out[80] = {};
            EXPECT_EQ(c.get(object, index, out), 1) << static_cast<int>(index);
            // The first byte is enough for every field type: a text starts with 'A', and a number
            // copied byte by byte has 'A' as its lowest-addressed byte.
            EXPECT_EQ(out[0], 'A') << static_cast<int>(index);
        }
        // Taken after all fields were set, so the comparison below covers a block with content and
        // not just zeros.
        commInfo_t before = *commGetCommInfo(object);
        EXPECT_EQ(c.set(object, c.count, value), 0);
        char out[80];
        EXPECT_EQ(c.get(object, c.count, out), 0);
        EXPECT_EQ(memcmp(&before, commGetCommInfo(object), sizeof before), 0);
    }
}

TEST_F(CommObjTest, LoadCommOptionsCopiesABlockOnlyWithADriver)
{
    commObj *object = commNewCommMethod(pool, nullptr);
    commInfo_t source{};
    source.tcp.serverPort = 2000;
    strcpy(source.tcp.serverAddr, "127.0.0.1");
    commLoadCommOptions(object, &source); // no driver: nothing happens
    EXPECT_EQ(commGetCommInfo(object)->tcp.serverPort, 0);

    ASSERT_EQ(commLoad(object, COMM_METHOD_TCPIP), 0);
    commLoadCommOptions(object, &source);
    EXPECT_EQ(commGetCommInfo(object)->tcp.serverPort, 2000);
    EXPECT_STREQ(commGetCommInfo(object)->tcp.serverAddr, "127.0.0.1");
}

TEST_F(CommObjTest, CopyTakesTheMethodAreaAndTheBlockButNotTheVectors)
{
    commObj *source = commNewCommMethod(pool, nullptr);
    commObj *target = commNewCommMethod(pool, nullptr);
    ASSERT_EQ(commLoad(source, COMM_METHOD_TCPIP), 0);
    // A non-zero pattern over the whole area, so that a copy that stops early shows up in the
    // comparison.
    memset(source->methodArea, 0x5A, sizeof source->methodArea);
    commGetCommInfo(source)->tcp.serverPort = 1234;

    commCopyComm(source, target);
    EXPECT_EQ(memcmp(target->methodArea, source->methodArea, sizeof target->methodArea), 0);
    EXPECT_EQ(commGetCommInfo(target)->tcp.serverPort, 1234);
    // The contents are copied, not the reference; with a shared block, a later change to one
    // object would alter the other.
    EXPECT_NE(commGetCommInfo(target), commGetCommInfo(source));
    // The target therefore needs its own commLoad before it can open a connection.
    EXPECT_EQ(target->methodVec.open, nullptr);
}

// A pool in System V shared memory attached a second time at another address, as the trusted agent does: after
// binding the object to a session whose pool base is the second mapping, its block is found there.
TEST_F(CommObjTest, BlockIsFoundThroughTheSessionsOwnMapping)
{
    // A pool of its own, because the shared memory bit has to be set before the first allocation
    // creates the segment.
    int shared = mpCreate(4);
    ASSERT_NE(shared, MEMPOOL_INVALID);
    mpSetShmPoolBit(shared);
    void *first = mpAlloc(shared, 16); // makes the segment
    ASSERT_NE(first, nullptr);
    auto *base = static_cast<unsigned char *>(mpGetShmPoolAddr(shared));
    Sess_o client = sessionAt(base);

    commObj *object = commNewCommMethod(shared, &client);
    ASSERT_NE(object, nullptr);
    commInfo_t *info = commGetCommInfo(object);
    ASSERT_NE(info, nullptr);
    // The stored reference is a distance, not an address, so it holds in any mapping: a block at
    // base + 0x200 is stored as 0x200.
    EXPECT_EQ(object->commInfoRef, static_cast<uintptr_t>(reinterpret_cast<unsigned char *>(info) - base));
    strcpy(info->tcp.serverAddr, "shared.example");

    // With a null address the system picks a free place, so the same segment appears a second time
    // in this process. shmat reports failure as -1, not as null.
    auto *other = static_cast<unsigned char *>(shmat(mpGetShmPoolID(shared), nullptr, 0));
    ASSERT_NE(other, reinterpret_cast<unsigned char *>(-1));
    // If both mappings had the same address, the checks below would pass even for a plain pointer.
    ASSERT_NE(other, base);
    Sess_o agent = sessionAt(other);
    // The same object seen through the second mapping: its distance from the first base is added
    // to the second one.
    auto *mapped = reinterpret_cast<commObj *>(other + (reinterpret_cast<unsigned char *>(object) - base));
    // The session pointer lies in the object itself, hence in shared memory, so this rebinding is
    // visible through the first mapping as well.
    commSetSessPtr(mapped, &agent);
    commNewCommLoad(mapped);
    commInfo_t *seen = commGetCommInfo(mapped);
    // The reference is unchanged; only the base it is added to is now the agent's.
    EXPECT_EQ(reinterpret_cast<unsigned char *>(seen), other + object->commInfoRef);
    EXPECT_STREQ(seen->tcp.serverAddr, "shared.example");

    // A reference of 0 means no block, whatever the base.
    mapped->commInfoRef = 0;
    EXPECT_EQ(commGetCommInfo(mapped), nullptr);

    commSetSessPtr(mapped, &client); // hand the object back before the agent's mapping goes
    shmdt(other);
    mpDestroy(shared);
}

} // namespace
