// Memory pools: handles, chunk sizes and choice, exhaustion and recovery, the diagnostics by message
// number, pools in System V shared memory seen from a second process, and the IPC and signal wrappers.
// Message texts come from a stand-in formatter that prints each message's number and inserts.
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/ut/trace.h"
#include "support/sysvipc.h"
#include <gtest/gtest.h>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Collects what the pool code sends to the error-log callback. SetUp clears it, and a test that
// checks one call or one loop pass clears it again first, since text is only ever appended.
std::string errorLog;

// Prints a message as its number followed by its raw inserts, so tests need no message catalogue.
// The final newline ends the last insert: a search for "MSG21153 0\n" cannot match a longer number
// that begins with 0.
int formatMessage(char *buf, size_t size, unsigned msgno, va_list args)
{
    // The insert formats must agree in type and order with the arguments the pool code passes,
    // because vsnprintf reads them blindly from the va_list. 21159, for instance, takes a string
    // and then an int. A message number that is not in the table prints its number alone.
    static const std::map<unsigned, const char *> inserts = {
        {21150, ""},
        {21151, " %d %d"},
        {21152, ""},
        {21153, " %d"},
        {21154, " %d %d"},
        {21155, " %d"},
        {21156, ""},
        {21157, " %d %d"},
        {21158, " %d %d"},
        {21159, " %s %d"},
        {21161, " %d %d"},
        {21162, " %d %d %d"},
        {21163, " %d %d %d %d"},
    };
    auto it = inserts.find(msgno);
    int n = snprintf(buf, size, "MSG%u", msgno);
    if (it != inserts.end()) n += vsnprintf(buf + n, size - static_cast<size_t>(n), it->second, args);
    n += snprintf(buf + n, size - static_cast<size_t>(n), "\n");
    return n;
}

int logText(const char *text)
{
    errorLog += text;
    return static_cast<int>(strlen(text));
}

// IPC_STAT fails once the id is gone. On Linux a segment marked for removal still answers while a
// process has it attached, so false means that it was both removed and detached.
bool segmentExists(int id)
{
    shmid_ds ds;
    return shmctl(id, IPC_STAT, &ds) == 0;
}

// Gives each test an empty pool table, a trace stream in a temporary file and a count of the
// shared-memory segments that exist beforehand. Traced messages are read back with take(), logged
// errors from errorLog.
class PoolTest : public ::testing::Test {
protected:
    FILE *out = nullptr;

    void SetUp() override
    {
        // Every trace flag starts at zero, so a test sees only the traced messages it asks for by
        // setting a flag itself.
        memset(Trace, 0, sizeof Trace);
        mpPoolInit();
        ASSERT_EQ(new_TraceObject(), 0);
        out = tmpfile();
        ASSERT_NE(out, nullptr);
        trSet(out);
        trStartTracing();
        trServices_t services{};
        services.formatMessage = formatMessage;
        services.logText = logText;
        trSetServices(&services);
        errorLog.clear();
        // The baseline is a count and not zero, because segments may exist before the test starts.
        // The tests compare against it, for example segmentsBefore + 1 for one live segment.
        segmentsBefore = vrktest::ownShmSegments();
    }
    void TearDown() override
    {
        // Flags go off first so that mpDestroyAll prints no statistics. The segment count is taken
        // only after it has run, so a shared pool that a test leaves open is not reported as a
        // leak.
        memset(Trace, 0, sizeof Trace);
        mpDestroyAll();
        EXPECT_EQ(vrktest::ownShmSegments(), segmentsBefore) << "a shared-memory segment was left behind";
        trSetServices(nullptr);
        // The trace must let go of the stream before fclose, or it would keep a pointer to a
        // closed file.
        trSet(nullptr);
        fclose(out);
        delete_TraceObject();
    }

    // Returns everything traced since the last call and empties the file. Tests also call it just
    // to discard earlier output before the step they check.
    std::string take()
    {
        fflush(out);
        std::string text;
        char buf[4096];
        rewind(out);
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, out)) > 0) text.append(buf, n);
        EXPECT_EQ(ftruncate(fileno(out), 0), 0);
        // Truncating does not move the file position. Without this second rewind the next message
        // would be written at the old offset, behind a gap of zero bytes.
        rewind(out);
        return text;
    }

    // The chunk lines of the statistics that a traced destroy prints, in list order: {size, free}.
    std::vector<std::pair<int, int>> destroyTraced(int handle)
    {
        take();
        // The flag is raised for the destroy alone and then put back. A test that keeps TR_MEMORY
        // on through a loop, as the chunk-size test does, still gets its later messages.
        unsigned char saved = Trace[TR_MEMORY];
        Trace[TR_MEMORY] = 1;
        mpDestroy(handle);
        Trace[TR_MEMORY] = saved;
        std::vector<std::pair<int, int>> chunks;
        std::istringstream in(take());
        std::string line;
        while (std::getline(in, line)) {
            size_t at = line.find("MSG21162 ");
            int no, size, free;
            if (at != std::string::npos && sscanf(line.c_str() + at, "MSG21162 %d %d %d", &no, &size, &free) == 3) {
                // The printed chunk numbers must run 1, 2, 3 without a gap, so a lost or repeated
                // statistics line fails here. A pool that never got a chunk gives an empty list.
                EXPECT_EQ(no, static_cast<int>(chunks.size()) + 1);
                chunks.emplace_back(size, free);
            }
        }
        return chunks;
    }

    // Bytes the checked heap has handed out, from its own statistics.
    long heapInUse()
    {
        take();
        Trace[TR_MEMDETAIL] = 1;
        vrkCheckMemory();
        Trace[TR_MEMDETAIL] = 0;
        std::string log = take();
        size_t at = log.find("Total memory allocated: ");
        // 24 is the length of the searched label, so atol starts at the number. Without the label
        // the result is -1, which the caller must rule out before comparing two readings.
        return at == std::string::npos ? -1 : atol(log.c_str() + at + 24);
    }

    int segmentsBefore = 0;
};

using Chunks = std::vector<std::pair<int, int>>;

// Freed handles form a stack. After 2 and then 1 are destroyed, the next two creates return 1 and
// then 2.
TEST_F(PoolTest, HandlesStartAtOneAndAreReusedLastFreedFirst)
{
    int a = mpCreate(2), b = mpCreate(2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    mpDestroy(a);
    EXPECT_EQ(mpCreate(2), 1);
    mpDestroy(2);
    mpDestroy(1);
    EXPECT_EQ(mpCreate(2), 1);
    EXPECT_EQ(mpCreate(2), 2);
}

TEST_F(PoolTest, TableHolds511Pools)
{
    std::vector<int> handles;
    for (int i = 0; i < 511; ++i) handles.push_back(mpCreate(1));
    for (int i = 0; i < 511; ++i) ASSERT_EQ(handles[i], i + 1);
    Trace[TR_MEMORY] = 1;
    take();
    // All 511 handles are in use, so the create fails with message 21152. Destroying 300 leaves
    // one free handle, and the next create must return exactly that one.
    EXPECT_EQ(mpCreate(1), MEMPOOL_INVALID);
    EXPECT_NE(take().find("MSG21152"), std::string::npos);
    mpDestroy(300);
    EXPECT_EQ(mpCreate(1), 300);
}

TEST_F(PoolTest, ChunkSizeAndStandardPayload)
{
    // For positive arguments the payload is the chunk size less 24 bytes and less 1/256 of the
    // size: 8192 - 24 - 32 = 8136. Zero and negative arguments take 2048 and lose only the 24
    // bytes, which gives 2024. An argument of 1 is raised to 2048.
    struct Case {
        int incKB;
        int incSize, payload;
    } cases[] = {
        {-5, 2048, 2024}, {0, 2048, 2024}, {1, 2048, 2016}, {2, 2048, 2016}, {8, 8192, 8136}, {64, 65536, 65256},
    };
    Trace[TR_MEMORY] = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.incKB);
        take();
        int h = mpCreate(c.incKB);
        ASSERT_GT(h, 0);
        EXPECT_NE(take().find("MSG21151 " + std::to_string(h) + " " + std::to_string(c.incSize)), std::string::npos);
        ASSERT_NE(mpAlloc(h, c.payload), nullptr);     // fills a standard chunk exactly
        ASSERT_NE(mpAlloc(h, c.payload + 8), nullptr); // larger: a chunk of exactly its size
        auto chunks = destroyTraced(h);
        // Both chunks are full, so their free counts tie at 0, and the newer one stands first in
        // the list.
        EXPECT_EQ(chunks, (Chunks{{c.payload + 8, 0}, {c.payload, 0}}));
    }
}

TEST_F(PoolTest, AllocationsFollowEachOtherAlignedInTheirChunk)
{
    int h = mpCreate(2);
    auto *a = static_cast<char *>(mpAlloc(h, 100));
    auto *b = static_cast<char *>(mpAlloc(h, 60));
    auto *c = static_cast<char *>(mpAlloc(h, 1));
    auto *d = static_cast<char *>(mpAlloc(h, 3));
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(b - a, 104);
    EXPECT_EQ(c - b, 64);
    EXPECT_EQ(d - c, MP_ALIGN) << "one byte takes the smallest allocation";
    for (char *p : {a, b, c, d}) EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % MP_ALIGN, 0u);
    memset(a, 1, 100);
    memset(b, 2, 60);
    EXPECT_EQ(a[99], 1);
    // Requests are rounded up to multiples of 8: 100 becomes 104, 60 becomes 64, and 1 and 3
    // become 8 each, 184 bytes in total out of one 2016-byte chunk.
    EXPECT_EQ(destroyTraced(h), (Chunks{{2016, 2016 - 184}}));
}

// The chunk list is ordered by free space, largest first, and a request goes to the chunk with the
// least free space that still holds it. Each allocation can therefore move its chunk down the
// list, which the order returned by destroyTraced shows.
TEST_F(PoolTest, TheFullestChunkThatHoldsTheRequestServesIt)
{
    int h = mpCreate(2);                             // standard payload 2016
    auto *a = static_cast<char *>(mpAlloc(h, 1500)); // 1504 bytes; chunk A: 512 free
    auto *b = static_cast<char *>(mpAlloc(h, 1000)); // A cannot: new chunk B first, 1016 free
    // Tells which chunk an address lies in: first is the chunk's first allocation, so the payload
    // covers the 2016 bytes from there.
    auto within = [](char *p, char *first) { return p >= first && p < first + 2016; };
    char *p = static_cast<char *>(mpAlloc(h, 400)); // A (512) is the fullest that holds it
    EXPECT_TRUE(within(p, a));
    p = static_cast<char *>(mpAlloc(h, 600)); // only B holds it: B 416, A 112
    EXPECT_TRUE(within(p, b));
    p = static_cast<char *>(mpAlloc(h, 300)); // B: 112 left, equal to A, order stays
    EXPECT_TRUE(within(p, b));
    // A: 512 - 400 = 112. B: 1016 - 600 = 416, then 300 is rounded to 304 and leaves 112.
    EXPECT_EQ(destroyTraced(h), (Chunks{{2016, 112}, {2016, 112}}));

    h = mpCreate(2);
    a = static_cast<char *>(mpAlloc(h, 1500)); // A 512
    b = static_cast<char *>(mpAlloc(h, 1000)); // B 1016, first
    p = static_cast<char *>(mpAlloc(h, 700));  // 704 bytes, only B holds them; B drops to 312, behind A
    EXPECT_TRUE(within(p, b));
    // B fell from 1016 to 312 free bytes, less than A's 512, so it is now listed second.
    EXPECT_EQ(destroyTraced(h), (Chunks{{2016, 512}, {2016, 312}}));
}

TEST_F(PoolTest, StrDupCopiesAndSharesTheEmptyString)
{
    int h = mpCreate(2), g = mpCreate(2);
    char *s = mpStrDup(h, "/home/user/file.txt");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "/home/user/file.txt");
    char *e1 = mpStrDup(h, "");
    char *e2 = mpStrDup(g, "");
    ASSERT_NE(e1, nullptr);
    EXPECT_EQ(e1, e2);
    EXPECT_STREQ(e1, "");
    auto *next = static_cast<char *>(mpAlloc(h, 8));
    // The path has 19 characters and its terminator, 20 bytes rounded up to 24. A larger distance
    // would mean that the empty string had used space between the two.
    EXPECT_EQ(next - s, 24) << "the empty string takes no pool memory";
    // Pool g was asked only for an empty string and so never got a chunk.
    EXPECT_EQ(destroyTraced(g), Chunks{});
}

TEST_F(PoolTest, BadHandlesAndSizesAreLogged)
{
    int h = mpCreate(2);
    int gone = mpCreate(2);
    mpDestroy(gone);
    // Covers the values on both sides of the valid range 1 to 511, one far above it, and a handle
    // that was valid until its pool was destroyed.
    for (int bad : {0, -1, 512, 600, gone}) {
        SCOPED_TRACE(bad);
        errorLog.clear();
        EXPECT_EQ(mpAlloc(bad, 8), nullptr);
        EXPECT_EQ(mpStrDup(bad, "x"), nullptr);
        EXPECT_EQ(mpGetShmPoolAddr(bad), nullptr);
        EXPECT_EQ(mpGetShmPoolID(bad), -1);
        mpSetShmPoolBit(bad);
        mpDestroy(bad);
        EXPECT_NE(errorLog.find("MSG21156"), std::string::npos) << errorLog;
        EXPECT_NE(errorLog.find("MSG21153 " + std::to_string(bad) + "\n"), std::string::npos) << errorLog;
    }
    for (int bad : {0, -1, 512}) EXPECT_EQ(mpStatus(bad), -1);
    errorLog.clear();
    EXPECT_EQ(mpAlloc(h, 0), nullptr);
    EXPECT_EQ(mpAlloc(h, -4), nullptr);
    EXPECT_NE(errorLog.find("MSG21155 " + std::to_string(h) + "\n"), std::string::npos) << errorLog;
    // A refused size is an error of the call and not of the pool: the pool does not become
    // exhausted and can still be used.
    EXPECT_EQ(mpStatus(h), 0);
}

TEST_F(PoolTest, AnExhaustedPoolRefusesUntilAPoolIsDestroyed)
{
    int h = mpCreate(2), other = mpCreate(2), spare = mpCreate(2);
    Trace[TR_MEMORY] = 1;
    take();
    // Failing to get a chunk marks the pool exhausted (status 1). From then on even 8 bytes are
    // refused, while other pools go on working.
    EXPECT_EQ(mpAlloc(h, INT32_MAX), nullptr); // no chunk of that size can exist
    EXPECT_NE(take().find("MSG21157 " + std::to_string(h) + " " + std::to_string(INT32_MAX)), std::string::npos);
    EXPECT_EQ(mpStatus(h), 1);
    EXPECT_EQ(mpAlloc(h, 8), nullptr) << "refused while exhausted";
    EXPECT_EQ(mpStrDup(h, "abc"), nullptr);
    EXPECT_NE(take().find("MSG21159 abc " + std::to_string(h)), std::string::npos);
    EXPECT_EQ(mpStatus(other), 0);
    EXPECT_NE(mpAlloc(other, 8), nullptr);
    Trace[TR_MEMORY] = 0;

    // The spare pool never held a chunk, yet destroying it clears the mark on h. The destroy
    // itself lifts the refusal, not the amount of memory it returns.
    mpDestroy(spare);
    EXPECT_EQ(mpStatus(h), 0);
    EXPECT_NE(mpAlloc(h, 8), nullptr);
}

TEST_F(PoolTest, TracedDestroyPrintsStatistics)
{
    int h = mpCreate(2);
    mpAlloc(h, 1500);
    mpAlloc(h, 1000);
    take();
    Trace[TR_MEMORY] = 1;
    mpDestroy(h);
    std::string log = take();
    size_t at = 0;
    for (const std::string &line : {"MSG21154 " + std::to_string(h) + " 32\n", std::string("MSG21161 2048 45\n"),
                                    std::string("MSG21162 1 2016 1016\n"), std::string("MSG21162 2 2016 512\n"),
                                    std::string("MSG21163 4080 4032 1528 2504\n")}) {
        size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "in\n" << log;
        // Each search starts where the previous line was found, so the lines must also come in
        // this order. In the last one, 4032 is two payloads of 2016, 4080 adds 24 bytes per chunk,
        // 1528 is the free space (1016 + 512) and 2504 the used space (1504 + 1000).
        if (found != std::string::npos) at = found;
    }
}

TEST_F(PoolTest, OverrideGivesEveryAllocationItsOwnChunk)
{
    int h = mpCreate(2);
    mpAlloc(h, 10);
    mpPoolOverride();
    mpAlloc(h, 100);
    mpAlloc(h, 20);
    // The first chunk dates from before the override: 10 bytes took 16 and left 2000. The later
    // requests got chunks of their own rounded size, 104 and 24, although the first chunk had room
    // for both.
    EXPECT_EQ(destroyTraced(h), (Chunks{{2016, 2000}, {24, 0}, {104, 0}}));
}

TEST_F(PoolTest, DestroyAllEmptiesTheTable)
{
    long before = heapInUse();
    ASSERT_GE(before, 0);
    std::vector<int> hs;
    for (int i = 0; i < 5; ++i) {
        hs.push_back(mpCreate(4));
        mpAlloc(hs.back(), 3000);
    }
    int shared = mpCreate(4);
    mpSetShmPoolBit(shared);
    ASSERT_NE(mpAlloc(shared, 100), nullptr);
    int id = mpGetShmPoolID(shared);
    EXPECT_TRUE(segmentExists(id));
    mpDestroyAll();
    EXPECT_FALSE(segmentExists(id));
    EXPECT_EQ(heapInUse(), before) << "every chunk and the table go back to the heap";
    EXPECT_EQ(mpCreate(1), 1);
}

TEST_F(PoolTest, SharedPoolLivesInOneSegmentAndNeverTakesAnother)
{
    int h = mpCreate(4); // 4096-byte segment, standard payload 4056
    // The bit is set before the first allocation, since that allocation creates the segment.
    mpSetShmPoolBit(h);
    EXPECT_EQ(mpGetShmPoolAddr(h), nullptr) << "the segment comes with the first allocation";
    EXPECT_EQ(mpGetShmPoolID(h), -1);
    EXPECT_EQ(vrktest::ownShmSegments(), segmentsBefore);

    auto *first = static_cast<char *>(mpAlloc(h, 1000));
    ASSERT_NE(first, nullptr);
    auto *base = static_cast<char *>(mpGetShmPoolAddr(h));
    int id = mpGetShmPoolID(h);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(first, base + MP_CHUNK_HEAD);
    shmid_ds ds;
    ASSERT_EQ(shmctl(id, IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.shm_segsz, 4096u);
    EXPECT_EQ(ds.shm_perm.uid, getuid());
    EXPECT_EQ(ds.shm_perm.mode & 0777, 0600u);

    // 4056 - 1000 leaves 3056 bytes. An ordinary pool would add a chunk here, but a shared pool
    // fails and becomes exhausted, because another process knows only the one segment id.
    EXPECT_EQ(mpAlloc(h, 4000), nullptr) << "more than is left in the segment";
    EXPECT_EQ(mpStatus(h), 1);
    EXPECT_EQ(vrktest::ownShmSegments(), segmentsBefore + 1) << "no second segment";
    EXPECT_EQ(mpGetShmPoolAddr(h), base);

    int big = mpCreate(4);
    mpSetShmPoolBit(big);
    // 4090 is below the segment's 4096 bytes but above its payload of 4056, so the payload is the
    // limit. The request fails before any segment is made, and the id stays -1.
    EXPECT_EQ(mpAlloc(big, 4090), nullptr) << "larger than the segment's payload";
    EXPECT_EQ(mpGetShmPoolID(big), -1);

    mpDestroy(h);
    mpDestroy(big);
    EXPECT_FALSE(segmentExists(id));
    EXPECT_EQ(vrktest::ownShmSegments(), segmentsBefore);
}

TEST_F(PoolTest, SharedPoolIsSeenByAnotherProcess)
{
    int h = mpCreate(8);
    mpSetShmPoolBit(h);
    char *text = mpStrDup(h, "written by the client");
    auto *answer = static_cast<char *>(mpAlloc(h, 64));
    ASSERT_TRUE(text && answer);
    memset(answer, 0, 64);
    char *base = static_cast<char *>(mpGetShmPoolAddr(h));
    // Another process may map the segment at a different address, so only distances from its base
    // mean the same on both sides. The base is read after the allocations, as there is none before
    // the first.
    const long textOff = text - base, answerOff = answer - base;
    int id = mpGetShmPoolID(h);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As the agent does: attach the segment by its id at an address of its own, follow offsets.
        auto *mine = static_cast<char *>(shmat(id, nullptr, 0));
        // The child reports through its exit code: 2 when it cannot attach, 3 when the text
        // differs. It leaves with _exit so that it neither returns into the test framework nor
        // flushes stream buffers copied from the parent.
        if (mine == reinterpret_cast<char *>(-1)) _exit(2);
        if (strcmp(mine + textOff, "written by the client") != 0) _exit(3);
        strcpy(mine + answerOff, "answered by the agent");
        shmdt(mine);
        _exit(0);
    }
    int status = 0;
    // The wait must come before the answer is read and before the pool is destroyed, as nothing
    // else synchronises the two processes.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_STREQ(answer, "answered by the agent");
    mpDestroy(h);
    EXPECT_FALSE(segmentExists(id));
}

TEST_F(PoolTest, SharedMemoryWrappers)
{
    int id = -1;
    void *p = pkShmMalloc(10000, &id);
    ASSERT_NE(p, nullptr);
    ASSERT_GE(id, 0);
    memset(p, 7, 10000);
    EXPECT_TRUE(segmentExists(id));
    pkReleaseShrMem(-1, p); // no id: nothing happens
    EXPECT_TRUE(segmentExists(id));
    pkReleaseShrMem(id, p);
    EXPECT_FALSE(segmentExists(id));

    int untouched = 12345;
    EXPECT_EQ(pkShmMalloc(0, &untouched), nullptr) << "a segment of no size cannot be made";
    // On failure the caller's id variable keeps its old value, so only the returned pointer tells
    // success.
    EXPECT_EQ(untouched, 12345);
}

TEST_F(PoolTest, DeleteSemaphoresRemovesTheAreasSet)
{
    // The system may hand out id 0, which an area uses for "no set yet": such a set is kept aside, and it
    // must survive an area that holds 0.
    std::vector<int> sets;
    // Ends with an id above 0 in sets.back(). At most one set with id 0 can come before it, since
    // that set still exists while the next is requested.
    do sets.push_back(semget(IPC_PRIVATE, 2, IPC_CREAT | 0600));
    while (sets.back() == 0);
    int sem = sets.back();
    ASSERT_GT(sem, 0);
    alignas(8) unsigned char area[64] = {};
    semid_ds ds;
    for (int32_t none : {-1, 0}) {
        memcpy(area + TCA_SEMID_OFFSET, &none, 4);
        pkDeleteSemaphores(area);
        for (int id : sets) EXPECT_EQ(semctl(id, 0, IPC_STAT, &ds), 0) << none << " names no set";
    }
    pkDeleteSemaphores(nullptr);
    memcpy(area + TCA_SEMID_OFFSET, &sem, 4);
    pkDeleteSemaphores(area);
    EXPECT_EQ(semctl(sem, 0, IPC_STAT, &ds), -1);
    EXPECT_EQ(errno, EINVAL);
    // The area's own set is already gone, so only a set kept aside with id 0 is left to remove.
    for (int id : sets)
        if (id != sem) semctl(id, 0, IPC_RMID);
}

int signalsSeen;
void countSignal(int) { ++signalsSeen; }

TEST_F(PoolTest, SignalHandlerIsInstalledWithEmptyMaskAndNoFlags)
{
    // The handler is a setting of the whole process, so it is saved here and restored at the end
    // for the tests that follow.
    struct sigaction saved {};
    sigaction(SIGUSR2, nullptr, &saved);
    signalsSeen = 0;
    ASSERT_EQ(pkInstallSignalHandler(SIGUSR2, countSignal), 0);
    struct sigaction now {};
    sigaction(SIGUSR2, nullptr, &now);
    EXPECT_EQ(now.sa_handler, countSignal);
    // The flags are tested by name and not against zero, because the C library may add a flag of
    // its own. Without SA_RESTART a signal can interrupt a blocking call with EINTR.
    EXPECT_EQ(now.sa_flags & (SA_RESTART | SA_SIGINFO | SA_NOCLDSTOP | SA_ONSTACK | SA_NODEFER | SA_RESETHAND), 0);
    EXPECT_EQ(sigismember(&now.sa_mask, SIGINT), 0);
    // raise returns only after the handler has run, so the counter can be read at once without
    // waiting.
    raise(SIGUSR2);
    EXPECT_EQ(signalsSeen, 1);
    ASSERT_EQ(pkInstallSignalHandler(SIGUSR2, SIG_IGN), 0);
    raise(SIGUSR2);
    EXPECT_EQ(signalsSeen, 1);
    sigaction(SIGUSR2, &saved, nullptr);
}

} // namespace
