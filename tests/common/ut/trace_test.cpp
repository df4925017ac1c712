// Trace facility: class lists and aggregates, test flags, destinations, the ring file and its wrapping, line
// prefixes, the error-log route, dumps, failures of the trace file, and errno kept across every trace call.
#include "tests/common/ut/trace_capture.h"
#include "common/nls/nllog.h"
#include "tests/common/nls/nlstest.h"
#include <gmock/gmock.h>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <regex>
#include <sstream>
#include <string_view>
#include <sys/stat.h>

using namespace tracetest;
using ::testing::HasSubstr;

namespace {

// The file is read again from disk on each call while the trace may still have it open, so a test
// sees just what the trace has already flushed. A file that can't be opened gives an empty string.
std::string readFile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole file; the stream is closed on return, so the content is on disk before a test
// lets the trace open the same name.
void writeFile(const std::string &name, const std::string &content)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << content;
}

// Bytes 12 to 23 of the header hold the end offset in decimal, left-justified and filled up with
// blanks, and stoul stops at the first blank. The offset counts from the start of the file, header
// included, so an empty ring has 35.
unsigned long headerEnd(const std::string &file) { return std::stoul(file.substr(12, 12)); }

// Builds the 35 bytes a ring starts with: 12 of fixed text, 12 for the end offset, 10 for the
// maximum and a newline. Larger numbers would widen their field and shift all that follows, so
// keep them within 12 and 10 digits.
std::string ringHeader(unsigned long end, unsigned long max)
{
    char h[64];
    snprintf(h, sizeof h, "ZOMA trace  %-12lu%-10lu\n", end, max);
    return h;
}

// What the message layer would have been asked to show or log.
std::vector<unsigned> shownMsgs;
std::vector<std::string> shownArgs;
std::vector<std::string> logged;

int recordShow(unsigned msgno, va_list args)
{
    shownMsgs.push_back(msgno);
    // The first argument is read as a string just for the numbers known to pass one; doing so for
    // a message that starts with a number would be undefined. Other messages, such as 1824, are
    // recorded by number alone.
    if (msgno == 1823 || msgno == 1826 || msgno == 1830 || msgno == 1825) shownArgs.emplace_back(va_arg(args, char *));
    return 0;
}

int recordLog(const char *text)
{
    logged.emplace_back(text);
    return static_cast<int>(strlen(text));
}

// Makes the text from the number alone and leaves the arguments unread, so tests can expect
// "msg1501" and the like without a repository.
int formatPlain(char *buf, size_t size, unsigned msgno, va_list) { return snprintf(buf, size, "msg%u\n", msgno); }

// trNlsvLogPrintf takes a va_list, which a test can't write down directly; this wrapper turns
// ordinary arguments into one.
int vlog(const char *file, unsigned line, unsigned cls, unsigned msgno, ...)
{
    va_list ap;
    va_start(ap, msgno);
    int rc = trNlsvLogPrintf(file, line, cls, msgno, ap);
    va_end(ap);
    return rc;
}

class TraceTest : public TraceFixture {
protected:
    void SetUp() override
    {
        // The base class goes first because it creates the trace object and the temporary
        // directory. The recorders are emptied here since they are globals that outlive each test.
        TraceFixture::SetUp();
        shownMsgs.clear();
        shownArgs.clear();
        logged.clear();
        trServices_t s{};
        s.showMessage = recordShow;
        s.logText = recordLog;
        trSetServices(&s);
    }

    // A ring of max bytes at name with the stamps off, so that texts land as written.
    std::string openRingQuiet(const char *name, int max)
    {
        // The maximum has to be set before trBegin so that the file is opened as a ring from the
        // start. The stamps go off only after trBegin, so the lines written while opening still
        // carry them and the ring's end is already past 35 when this returns.
        trMaxLen(max);
        std::string p = path(name);
        EXPECT_EQ(trBegin(p.c_str()), 0);
        ::Trace[TR_TIMESTAMP] = 0;
        ::Trace[TR_PREFIX] = 0;
        return p;
    }
};

bool on(unsigned c) { return ::Trace[c] != 0; }

} // namespace

TEST_F(TraceTest, ClassListsAggregatesAndAll)
{
    struct Case {
        const char *list;
        int rc;
        std::vector<unsigned> onClasses;
        std::vector<unsigned> offClasses;
        uint32_t comm;
    };
    // Names are taken from left to right, in either case, with blanks or tabs between them, and a
    // leading dash turns a class or an aggregate off. An unknown name stops the list: "comm bogus
    // session" leaves COMM on and never gets to SESSION. The comm column is not simply TR_COMM:
    // COMMFULL alone gives 1 with TR_COMM off. An empty list is accepted and still turns the two
    // stamps on.
    const Case cases[] = {
        {"DEVELOP",
         0,
         {TR_PREFIX, TR_SESSION, TR_COMM, TR_ERROR, 0, 1, 12},
         {TR_TIMESTAMP, TR_NLS, TR_MEMORY, TR_INSTR, TR_INSTR_CLIENT, TR_INSTR_VERBOSE, TR_INSTR_CLIENT_DETAIL},
         1},
        {"all",
         0,
         {TR_COMMFULL, TR_API_DETAIL, TR_NLS, TR_TIMESTAMP, TR_PREFIX},
         {TR_INSTR, TR_INSTR_CLIENT, TR_INSTR_VERBOSE, TR_INSTR_CLIENT_DETAIL},
         1},
        {"PERFORM", 0, {TR_CONFIG, TR_STATS, TR_INSTR_CLIENT_DETAIL}, {TR_INSTR, TR_SESSION}, 0},
        {"SERVICE",
         0,
         {TR_COMM, TR_SESSION, TR_FS},
         {TR_NLS, TR_COMMDETAIL, TR_COMMFULL, TR_DIRDETAIL, TR_MEMORY, TR_MEMDETAIL},
         1},
        {"ALLPROC",
         0,
         {TR_INCR, TR_TXN, TR_POLICY, TR_DIROPS, TR_FILEOPS, TR_FIOATTRIBS, TR_SESSION, TR_VERBINFO, TR_SESSVERB,
          TR_VERBADMIN},
         {TR_COMM, TR_CONFIG},
         0},
        {"all -allsess\t-Comm", 0, {TR_INCR, TR_COMMDETAIL}, {TR_SESSION, TR_VERBINFO, TR_COMM}, 1},
        {"ALL -SERVICE", 0, {TR_TIMESTAMP, TR_PREFIX}, {TR_NLS, TR_MEMORY, TR_SESSION, TR_COMM, TR_FS}, 0},
        {"-PREFIX OPTIONS", 0, {TR_TIMESTAMP, TR_CONFIG}, {TR_PREFIX}, 0},
        {"COMMFULL", 0, {TR_COMMFULL}, {TR_COMM}, 1},
        {"comm bogus session", -1, {TR_COMM}, {TR_SESSION}, 1},
        {"", 0, {TR_TIMESTAMP, TR_PREFIX}, {TR_COMM}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        // Enabled classes add up and the stamps are switched on just by an object's first enable,
        // so each list needs a new object to be judged by itself.
        delete_TraceObject();
        ASSERT_EQ(new_TraceObject(), 0);
        uint16_t before = trGetSeqNum();
        EXPECT_EQ(trEnable(c.list), c.rc);
        for (unsigned n : c.onClasses) EXPECT_TRUE(on(n)) << "class " << n;
        for (unsigned n : c.offClasses) EXPECT_FALSE(on(n)) << "class " << n;
        EXPECT_EQ(trIsCommTracingEnabled(), c.comm);
        // One call counts as one change however many classes it names, and a list that is refused
        // halfway counts too.
        EXPECT_EQ(trGetSeqNum(), before + 1);
        EXPECT_EQ(trGetTraceState(), 1);
    }
}

TEST_F(TraceTest, FirstEnableOnlyTurnsStampsOnOnce)
{
    // The default stamps are set before the list is worked through, otherwise these two dashes
    // would have no effect. The second call must then leave them off.
    ASSERT_EQ(trEnable("-TIMESTAMP -PREFIX"), 0);
    ASSERT_EQ(trEnable("COMM"), 0);
    EXPECT_FALSE(on(TR_TIMESTAMP));
    EXPECT_FALSE(on(TR_PREFIX));
    EXPECT_TRUE(on(TR_COMM));
}

TEST_F(TraceTest, UnknownClassIsShownUpperCasedWithoutDash)
{
    // The unknown name ends the list, so SESSION before it stays on and COMM after it is not
    // reached. The message gets the name without its dash and in upper case.
    EXPECT_EQ(trEnable("SESSION -bogus COMM"), -1);
    EXPECT_TRUE(on(TR_SESSION));
    EXPECT_FALSE(on(TR_COMM));
    ASSERT_EQ(shownMsgs, std::vector<unsigned>{1823});
    EXPECT_EQ(shownArgs.at(0), "BOGUS");
}

TEST_F(TraceTest, TestFlagsFromText)
{
    struct Expect {
        unsigned index;
        uint8_t set;
        uint32_t value;
    };
    struct Case {
        const char *text;
        int rc;
        std::vector<Expect> entries;
    };
    // A flag without a colon, or with nothing behind it, is set with value 0, which is why set and
    // value are checked apart. ALL fills the entries from 1 up and leaves entry 0 alone. An
    // unknown flag stops the text: NODATA before it is set, ENDTXN after it is not.
    const Case cases[] = {
        {"ALL:5", 0, {{0, 0, 0}, {1, 1, 5}, {36, 1, 5}, {47, 1, 5}}},
        {"polldelaytime", 0, {{TEST_POLLDELAYTIME, 1, 0}, {TEST_NONE, 0, 0}}},
        {"MAXTCPRECVSIZE:32768 endtxn:3", 0, {{TEST_MAXTCPRECVSIZE, 1, 32768}, {TEST_ENDTXN, 1, 3}}},
        {"RETURNRC:7 NONE", 0, {{TEST_RETURNRC, 1, 7}, {TEST_NONE, 1, 0}}},
        {"CONFIRMTXNTIME:", 0, {{TEST_CONFIRMTXNTIME, 1, 0}}},
        {"NODATA NOSUCHFLAG:1 ENDTXN", -1, {{TEST_NODATA, 1, 0}, {TEST_ENDTXN, 0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The vector is global and flags add up from call to call, so it is cleared for each text.
        memset(trTestVec, 0, sizeof trTestVec);
        // The parser writes upper case into the text it is given, so it gets a copy and not the
        // literal.
        std::string text = c.text;
        EXPECT_EQ(trProcTestFlags(text.data()), c.rc);
        for (const Expect &e : c.entries) {
            EXPECT_EQ(trTestVec[e.index].set, e.set) << "entry " << e.index;
            EXPECT_EQ(trTestVec[e.index].value, e.value) << "entry " << e.index;
        }
    }
}

TEST_F(TraceTest, TestFlagsUpperCaseInPlaceAndAddUp)
{
    // These must be arrays and not pointers to literals, because the parser changes them in place.
    char first[] = "nodata";
    char second[] = "Random:2";
    ASSERT_EQ(trProcTestFlags(first), 0);
    ASSERT_EQ(trProcTestFlags(second), 0);
    EXPECT_STREQ(first, "NODATA");
    EXPECT_STREQ(second, "RANDOM:2");
    EXPECT_EQ(trTestVec[TEST_NODATA].set, 1);
    EXPECT_EQ(trTestVec[TEST_RANDOM].value, 2u);
}

TEST_F(TraceTest, FreshRingHeaderAndFirstText)
{
    std::string p = openRingQuiet("ring.trc", 10240);
    std::string file = readFile(p);
    ASSERT_GE(file.size(), 35u);
    EXPECT_EQ(file.substr(0, 12), "ZOMA trace  ");
    EXPECT_EQ(file.substr(24, 11), "10240     \n");
    // The texts written while opening start right behind the 35-byte header.
    EXPECT_TRUE(isdigit(static_cast<unsigned char>(file[35]))) << file.substr(35, 20);
    // The end offset marks where the next text goes. The end mark sits at that offset and is not
    // counted, so the next text overwrites it and a new mark follows.
    unsigned long end = headerEnd(file);
    EXPECT_EQ(file.substr(end), "\nend of data\n\n");

    ASSERT_EQ(trPrint("hello ring\n"), 11);
    file = readFile(p);
    EXPECT_EQ(headerEnd(file), end + 11);
    // The first character that isn't a digit comes right after the number, so the rest of the
    // field is padding and no digits of an older offset are left behind.
    EXPECT_EQ(file.substr(12, 12).find_first_not_of("0123456789"), std::to_string(end + 11).size());
    EXPECT_EQ(file.substr(end), "hello ring\n\nend of data\n\n");
}

TEST_F(TraceTest, RingWrapsToByte36AndBlanksTheTail)
{
    const int max = 10240;
    std::string p = openRingQuiet("wrap.trc", max);
    const std::string text = std::string(99, 'x') + "\n";
    unsigned long before = headerEnd(readFile(p));
    char first35 = readFile(p)[35];
    // 200 texts of 100 bytes are 20000 bytes, nearly twice the maximum, so a wrap has to come
    // before the loop ends. The test returns at the first one.
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(trPrint("%s", text.c_str()), 100);
        std::string file = readFile(p);
        unsigned long end = headerEnd(file);
        // A text goes behind the last one as long as the old end plus its 100 bytes plus 17 stays
        // within the maximum: from 10123 it still fits (10240), from 10124 it wraps.
        if (before + 100 + 17 <= static_cast<unsigned long>(max)) {
            ASSERT_EQ(end, before + 100);
            before = end;
            continue;
        }
        // The wrapped text starts at byte 36 and not at 35, so the byte right behind the header
        // survives and the new end is 136.
        EXPECT_EQ(end, 36u + 100);
        EXPECT_EQ(file[35], first35);
        EXPECT_EQ(file.substr(36, 100), text);
        EXPECT_EQ(file.substr(136, 14), "\nend of data\n\n");
        // Everything from the old end up to the maximum is blanked, the old end mark included, so
        // a reader finds no second mark in the tail.
        EXPECT_EQ(file.substr(before, max - before), std::string(max - before, ' '));
        // The end mark is 14 bytes long and is the one part allowed to reach past the maximum.
        EXPECT_LE(file.size(), static_cast<size_t>(max) + 14);
        return;
    }
    FAIL() << "the ring never wrapped";
}

TEST_F(TraceTest, ReopeningARing)
{
    const std::string kept = "OLD TEXT THAT MAY STAY\n";
    struct Case {
        const char *what;
        std::string content;
        int newMax;
        bool keeps;
        unsigned long continueAt; // where the reopened ring goes on writing
    };
    // The kept text is 23 bytes long, so this header gives 58 as the end and a reopened ring that
    // keeps its content goes on at byte 58.
    const std::string ring20k = ringHeader(35 + kept.size(), 20000) + kept;
    // A ring is kept when its old maximum is at least 10240, the new one is not smaller and the
    // file is not too long. A file without a ring header is kept as well, but writing starts at
    // byte 35 over its old bytes. The 1035 fill bytes there leave 1000 behind the header, room
    // enough for the opening and closing lines, so that the kept text further on survives.
    const Case cases[] = {
        {"larger maximum keeps the content", ring20k, 30000, true, 35 + kept.size()},
        {"smaller maximum starts afresh", ring20k, 15000, false, 35},
        {"old maximum below 10240 starts afresh", ringHeader(35 + kept.size(), 5000) + kept, 20000, false, 35},
        {"file longer than the maximum starts afresh", ring20k + std::string(25000, 'z'), 20000, false, 35},
        {"plain file gets the header over its first bytes", std::string(1035, 'p') + kept, 20000, true, 35},
        {"plain file longer than the maximum starts afresh", std::string(25000, 'p'), 20000, false, 35},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new object forgets the maximum of the case before; on the old one a second trMaxLen
        // would be ignored.
        delete_TraceObject();
        ASSERT_EQ(new_TraceObject(), 0);
        std::string p = path("reopen.trc");
        writeFile(p, c.content);
        trMaxLen(c.newMax);
        ASSERT_EQ(trBegin(p.c_str()), 0);
        trClose();
        std::string file = readFile(p);
        char maxField[16];
        snprintf(maxField, sizeof maxField, "%-10d\n", c.newMax);
        EXPECT_EQ(file.substr(0, 12), "ZOMA trace  ");
        EXPECT_EQ(file.substr(24, 11), maxField);
        EXPECT_EQ(file.find(kept) != std::string::npos, c.keeps);
        // The first text written on reopening begins with its date stamp, at the old end or at byte 35.
        ASSERT_GT(file.size(), c.continueAt);
        EXPECT_TRUE(isdigit(static_cast<unsigned char>(file[c.continueAt])));
        // A ring that goes on behind its old end must still have the old text directly after the
        // header.
        if (c.continueAt > 35) { EXPECT_EQ(file.substr(35, kept.size()), kept); }
    }
}

TEST_F(TraceTest, CloseWritesTheRingCloseMarkAtTheEnd)
{
    std::string p = openRingQuiet("close.trc", 10240);
    trPrint("last words\n");
    unsigned long end = headerEnd(readFile(p));
    trClose();
    std::string file = readFile(p);
    // "last words" with its newline is 11 bytes and ends at the recorded offset; the close mark of
    // 21 bytes starts right there. Unlike the mark of a running ring it has no newline in front.
    EXPECT_EQ(file.substr(end - 11, 11 + 21), "last words\nend of data - close\n\n");
    EXPECT_EQ(trGet(), stderr);
    EXPECT_STREQ(trGetTraceFileName(), "");
}

TEST_F(TraceTest, AppendFileIsPrivateWhateverTheUmask)
{
    // With an empty umask a plain create would give a file open to everyone, so the 0600 found
    // below must come from the trace itself. The umask belongs to the whole process and is put
    // back at the end.
    mode_t old = umask(0);
    std::string fresh = path("fresh.trc");
    std::string existing = path("existing.trc");
    writeFile(existing, "before\n");
    // An existing file with wide permissions has to be narrowed as well, which creating with the
    // right mode alone would not do.
    chmod(existing.c_str(), 0666);
    for (const std::string &p : {fresh, existing}) {
        SCOPED_TRACE(p);
        ASSERT_EQ(trBegin(p.c_str()), 0);
        struct stat st {};
        ASSERT_EQ(stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_STREQ(trGetTraceFileName(), p.c_str());
    }
    // Read before trMaxLen, since that call reopens the current file as a ring and puts a header
    // over its first bytes.
    EXPECT_EQ(readFile(existing).substr(0, 7), "before\n");
    trMaxLen(10240);
    std::string ring = path("ring.trc");
    ASSERT_EQ(trBegin(ring.c_str()), 0);
    struct stat st {};
    ASSERT_EQ(stat(ring.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    umask(old);
}

TEST_F(TraceTest, AppendModeWritesPlainLines)
{
    std::string p = path("plain.trc");
    ASSERT_EQ(trBegin(p.c_str()), 0);
    ::Trace[TR_TIMESTAMP] = 0;
    ::Trace[TR_PREFIX] = 1;
    ::Trace[TR_SESSION] = 1;
    // The extra bit 0x8000 on the class must not keep the line from being traced under TR_SESSION.
    // The result 9 is the length of "opened 3" with its newline; the prefix is not counted.
    EXPECT_EQ(trTracePoint("/src/common/cu/sess.cpp", 77, TR_SESSION | 0x8000, "opened %d\n", 3), 9);
    EXPECT_EQ(trTracePoint("sess.cpp", 78, TR_COMM, "not traced\n"), 0);
    // trPrintf takes no class, so it writes whichever classes are on.
    EXPECT_EQ(trPrintf("x.cpp", 5, "%s\n", "plain"), 6);
    trClose();
    std::string file = readFile(p);
    // The prefix holds the file name without its directories, filled up to 10 characters, and the
    // line number right-justified in 4.
    EXPECT_THAT(file, HasSubstr("sess.cpp  (  77): opened 3\nx.cpp     (   5): plain\n"));
    EXPECT_THAT(file, ::testing::Not(HasSubstr("not traced")));
    EXPECT_THAT(file, ::testing::Not(HasSubstr("end of data")));
}

TEST_F(TraceTest, LinePrefixes)
{
    // The number may be padded with zeros, hence the 0* in front of it.
    const std::string pid = "\\[0*" + std::to_string(getpid()) + "\\] ";
    struct Case {
        std::vector<unsigned> classes;
        std::vector<std::string> pieces; // regular expressions, one per console piece
    };
    // The stamps come as one piece, which is sent even when empty, then the source prefix if
    // TR_PREFIX is on, then the text. The fake clock's 250000 microseconds appear as 250
    // milliseconds in four digits, ".0250"; the date and hour are matched by shape, as they depend
    // on the time zone.
    const Case cases[] = {
        {{}, {"", "text\n"}},
        {{TR_PID}, {pid + ": ", "text\n"}},
        {{TR_TID}, {"\\[0\\] : ", "text\n"}},
        {{TR_TIMESTAMP}, {"\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\\.0250 : ", "text\n"}},
        {{TR_PREFIX}, {"", "unit.cpp  \\(  42\\): ", "text\n"}},
        {{TR_PREFIX, TR_PID, TR_TID}, {pid + "\\[0\\] : ", "unit.cpp  \\(  42\\): ", "text\n"}},
    };
    toConsole();
    trSetTodSource(fakeClock);
    at(250000);
    for (const Case &c : cases) {
        memset(::Trace, 0, TR_NUM_CLASSES);
        for (unsigned n : c.classes) ::Trace[n] = 1;
        pieces.clear();
        trPrintf("some/dir/unit.cpp", 42, "text\n");
        ASSERT_EQ(pieces.size(), c.pieces.size()) << joined();
        for (size_t i = 0; i < pieces.size(); ++i)
            EXPECT_TRUE(std::regex_match(pieces[i], std::regex(c.pieces[i]))) << i << ": '" << pieces[i] << "'";
    }
}

TEST_F(TraceTest, TracePointWithoutSourceKeepsTheStamps)
{
    toConsole();
    ::Trace[TR_PREFIX] = 1;
    ::Trace[TR_TID] = 1;
    ::Trace[TR_TXN] = 1;
    // TR_PREFIX is on, yet a null file name or a line number of 0 leaves the source piece out
    // while the thread stamp stays.
    trTracePoint(nullptr, 10, TR_TXN, "a\n");
    trTracePoint("f.cpp", 0, TR_TXN, "b\n");
    EXPECT_EQ(pieces, (std::vector<std::string>{"[0] : ", "a\n", "[0] : ", "b\n"}));
}

TEST_F(TraceTest, ConsoleDestination)
{
    struct Case {
        const char *dest;
        int answer;
        uint32_t active;
    };
    // The word is matched in either case and what follows it is ignored. The answer is what the
    // callback returns to the start code: anything but 0 here leaves the console inactive,
    // although trBegin still returns 0.
    const Case cases[] = {{"console", 0, 1}, {"CoNsOlE extra", 0, 1}, {"CONSOLE", 3, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dest);
        trInstallConsoleCallback(captureConsole, nullptr);
        consoleAnswer = c.answer;
        ASSERT_EQ(trBegin(c.dest), 0);
        EXPECT_EQ(getGlobalTraceObject()->consoleActive, c.active);
        EXPECT_EQ(trGet(), stderr);
        EXPECT_STREQ(trGetTraceFileName(), "");
    }
    trClose();
    // A single close code is expected over the whole test, although two of the three starts were
    // accepted.
    EXPECT_EQ(closeCodes.size(), 1u);
    EXPECT_EQ(getGlobalTraceObject()->consoleActive, 0u);
}

TEST_F(TraceTest, ScreenNotAllowedSilencesTheScreenOnly)
{
    ASSERT_EQ(trBegin(""), 0);
    EXPECT_TRUE(trCanOutPut());
    trSetNoStdout();
    EXPECT_FALSE(trCanOutPut());
    // The result 0 shows that nothing was written, where a traced line would return its length.
    EXPECT_EQ(trPrintf("f.cpp", 1, "hidden\n"), 0);
    std::string p = path("file.trc");
    ASSERT_EQ(trBegin(p.c_str()), 0);
    EXPECT_TRUE(trCanOutPut());
    trInstallConsoleCallback(captureConsole, nullptr);
    ASSERT_EQ(trBegin("CONSOLE"), 0);
    EXPECT_TRUE(trCanOutPut());
    trStopTracing();
    EXPECT_FALSE(trCanOutPut());
}

TEST_F(TraceTest, DestinationTextsThatAreRefused)
{
    struct Case {
        std::string dest;
        int rc;
    };
    // A destination may have up to 1023 characters, so 1024 are refused. The second one has just
    // 110 (19 for the directory, a slash and 90 for the name) and is refused too, so a file name
    // has a lower limit of its own. The blank one comes last because it is accepted and need not
    // leave the current file in place, which the cases before it rely on.
    const Case cases[] = {
        {std::string(1024, 'a'), -1},
        {path(std::string(90, 'n').c_str()), -1},
        {std::string(1023, ' '), 0},
    };
    std::string p = path("current.trc");
    ASSERT_EQ(trBegin(p.c_str()), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dest.size());
        shownMsgs.clear();
        EXPECT_EQ(trBegin(c.dest.c_str()), c.rc);
        if (c.rc == 0) continue;
        EXPECT_EQ(shownMsgs, std::vector<unsigned>{1824});
        EXPECT_STREQ(trGetTraceFileName(), p.c_str()) << "a refused destination changes nothing";
        EXPECT_TRUE(trGet() != stderr && trGet() != stdout);
    }
}

TEST_F(TraceTest, QuotedFileNameMayHoldBlanks)
{
    std::string p = path("with blank.trc");
    // The quotes delimit the name; the blank inside belongs to it and the word behind the closing
    // quote is dropped.
    std::string dest = "\"" + p + "\" ignored";
    ASSERT_EQ(trBegin(dest.c_str()), 0);
    EXPECT_STREQ(trGetTraceFileName(), p.c_str());
    EXPECT_EQ(access(p.c_str(), F_OK), 0);
}

TEST_F(TraceTest, UnopenableFileResetsToTheScreen)
{
    std::string p = path("no/such/dir/t.trc");
    trEnable("COMM");
    // trBegin returns 0 although the file can't be opened: the failure is told by message 1826 and
    // the trace falls back to its reset state, which switches COMM off again.
    ASSERT_EQ(trBegin(p.c_str()), 0);
    EXPECT_EQ(shownMsgs, std::vector<unsigned>{1826});
    EXPECT_EQ(shownArgs.at(0), p);
    EXPECT_EQ(trGet(), stderr);
    EXPECT_FALSE(on(TR_COMM));
    EXPECT_TRUE(on(TR_TIMESTAMP));
}

TEST_F(TraceTest, FailedWriteClosesTheFileAndResets)
{
    struct stat before {
    }, after{};
    // Opening this device succeeds and writing to it fails for lack of space, which gives a write
    // error without filling a disk.
    ASSERT_EQ(stat("/dev/full", &before), 0);
    trEnable("COMM");
    shownMsgs.clear();
    // The first trace line, written while the destination is chosen, already fails.
    ASSERT_EQ(trBegin("/dev/full"), 0);
    // Ordinary trace files are narrowed to 0600, so the mode is compared to make sure that doesn't
    // happen to a device.
    ASSERT_EQ(stat("/dev/full", &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode) << "a device keeps its permissions";
    // One entry only: the reset after the failure must not lead to further failure messages.
    EXPECT_EQ(shownMsgs, std::vector<unsigned>{1830});
    EXPECT_EQ(shownArgs.back(), "/dev/full");
    EXPECT_EQ(trGet(), stderr);
    EXPECT_STREQ(trGetTraceFileName(), "");
    EXPECT_FALSE(on(TR_COMM));
}

TEST_F(TraceTest, SymbolicLinkEndsTheProcessAfterRemovingIt)
{
    std::string target = path("target.trc");
    std::string link = path("link.trc");
    writeFile(target, "keep\n");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // The call runs in a child process, so its exit doesn't end the test. What it does to the
    // files stays visible here.
    EXPECT_EXIT(trBegin(link.c_str()), ::testing::ExitedWithCode(1), "");
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and say nothing about the link.
    EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link is removed";
    EXPECT_EQ(readFile(target), "keep\n");
}

TEST_F(TraceTest, ErrorLogRoute)
{
    trServices_t s{};
    s.formatMessage = formatPlain;
    // Only the formatter is filled in here, yet the log lines below still arrive through recordLog
    // from SetUp: a member left null must keep the service set earlier.
    trSetServices(&s);
    struct Case {
        const char *what;
        std::function<void()> call;
        std::vector<std::string> log;
    };
    // trNlsLogPrintf puts a repository message into the error log from number 10000 on, while the
    // form taking a va_list logs any number. Texts given directly are logged whatever the class.
    const Case cases[] = {
        {"trLogPrintf, tracing off and class off",
         [] { trLogPrintf("a/f.cpp", 12, TR_COMM, "bad %d\n", 7); },
         {"f.cpp     (  12): bad 7\n"}},
        {"repository message below 10000", [] { trNlsLogPrintf("f.cpp", 3, TR_COMM, 1234); }, {}},
        {"repository message of 10000 or more",
         [] { trNlsLogPrintf("f.cpp", 3, TR_COMM, 12345); },
         {"f.cpp     (   3): msg12345\n"}},
        {"argument-list form, any number", [] { vlog("f.cpp", 4, TR_COMM, 99); }, {"f.cpp     (   4): msg99\n"}},
    };
    // With tracing stopped, a line that still arrives shows that the error log doesn't depend on
    // the trace.
    trStopTracing();
    ::Trace[TR_PREFIX] = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        logged.clear();
        c.call();
        EXPECT_EQ(logged, c.log);
    }
}

TEST_F(TraceTest, LoggedTextsReachTheTraceUnderErrorOrTheirClass)
{
    trServices_t s{};
    s.formatMessage = formatPlain;
    trSetServices(&s);
    toConsole();
    std::string route = path("route.txt");
    FILE *r = fopen(route.c_str(), "w");
    ASSERT_NE(r, nullptr);
    // While this stream is set, repository messages below 10000 go to it. Messages from 10000 on
    // and directly given texts do not.
    trRouteErrToFile(r);
    trLogPrintf("f.cpp", 1, TR_COMM, "off\n");
    trNlsLogPrintf("f.cpp", 1, TR_COMM, 1500);
    ::Trace[TR_ERROR] = 1;
    trLogPrintf("f.cpp", 1, TR_COMM, "under error\n");
    ::Trace[TR_ERROR] = 0;
    ::Trace[TR_COMM] = 1;
    trNlsLogPrintf("f.cpp", 1, TR_COMM, 1501);
    trNlsLogPrintf("f.cpp", 1, TR_COMM, 20001);
    // The stream is taken away from the trace before it is closed, so nothing can write to a
    // closed file.
    trRouteErrToFile(nullptr);
    fclose(r);
    // The first two calls leave no trace since both TR_ERROR and TR_COMM are off. Either of the
    // two is enough: "under error" comes through TR_ERROR, the last two messages through TR_COMM.
    EXPECT_EQ(joined(), "under error\nmsg1501\nmsg20001\n");
    EXPECT_EQ(readFile(route), "msg1500\nmsg1501\n");
}

TEST_F(TraceTest, ErrnoIsKeptByEveryTraceCall)
{
    std::string p = path("errno.trc");
    ASSERT_EQ(trBegin(p.c_str()), 0);
    // Many classes are turned on so that the calls really format and write, since a call that
    // returns early would keep errno trivially.
    trEnable("ALL INSTR_CLIENT PID TID");
    ::Trace[TR_INSTR] = 1;
    const unsigned char bytes[] = {1, 2, 3};
    const std::pair<const char *, std::function<void()>> calls[] = {
        {"trPrintf", [] { trPrintf("f", 1, "x\n"); }},
        {"trNlsPrintf", [] { trNlsPrintf("f", 1, 11288, "n"); }},
        {"trTracePoint", [] { trTracePoint("f", 1, TR_COMM, "x\n"); }},
        {"trNlsTracePoint", [] { trNlsTracePoint("f", 1, TR_COMM, 11288, "n"); }},
        {"trLogPrintf", [] { trLogPrintf("f", 1, TR_COMM, "x\n"); }},
        {"trNlsLogPrintf", [] { trNlsLogPrintf("f", 1, TR_COMM, 12000, "n"); }},
        {"trPrint", [] { trPrint("x\n"); }},
        {"trPrintStr", [&bytes] { trPrintStr(bytes, 3, 2); }},
        {"TrId", [] { TrId(); }},
        {"trEnable", [] { trEnable("NOSUCHCLASS"); }},
        {"trQuery", [] { trQuery(); }},
        {"trPrintInstr",
         [] {
             trPrintInstr(0);
             trPrintInstr(1);
         }},
        {"trPrintTime", [] { trPrintTime(0); }},
        {"write failure",
         [] {
             trSet(fopen("/dev/full", "w"));
             // Set again because fopen may have changed it. This entry has to stay last, as the
             // failed write closes the stream and resets the trace.
             errno = 4242;
             trPrintf("f", 1, "x\n");
         }},
    };
    for (const auto &[name, call] : calls) {
        errno = 4242;
        call();
        EXPECT_EQ(errno, 4242) << name;
    }
}

TEST_F(TraceTest, LongTextsAreCutToTheTextBuffer)
{
    std::string p = path("long.trc");
    ASSERT_EQ(trBegin(p.c_str()), 0);
    ::Trace[TR_TIMESTAMP] = 0;
    ::Trace[TR_PREFIX] = 0;
    const std::string huge(10000, 'h');
    // The result is the length after cutting, 3583, not the 10000 characters asked for.
    EXPECT_EQ(trPrintf("f", 1, "%s", huge.c_str()), 3583);
    EXPECT_EQ(trPrint("%s|%s", huge.c_str(), huge.c_str()), 3583);
    ::Trace[TR_PREFIX] = 1;
    logged.clear();
    trLogPrintf("f", 1, TR_COMM, "%s", huge.c_str());
    ASSERT_EQ(logged.size(), 1u);
    // In the log the prefix counts towards the limit: 18 characters of prefix leave 3565 for the
    // text.
    EXPECT_EQ(logged[0].size(), 3583u);
    EXPECT_EQ(logged[0].substr(0, 18), "f         (   1): ");
    trClose();
    size_t size = readFile(p).size();
    EXPECT_GE(size, 2 * 3583u);
    // The bound leaves room for the opening lines but not for uncut texts, which would take 10000
    // and 20001 bytes. So the file is checked as well as the return values.
    EXPECT_LT(size, 2 * 3583u + 4000);
}

TEST_F(TraceTest, DumpFormatsAndRingReservation)
{
    std::vector<unsigned char> bytes(40);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
    const unsigned char text[] = {'A', 0x01, 'b', 0x7F, ' '};
    const unsigned char ebcdic[] = {0xC1, 0xC2, 0x40, 0x00};
    struct Case {
        const unsigned char *data;
        int length;
        int mode;
        std::string dump;
    };
    // Mode 0 reads the bytes as EBCDIC; modes 1 and 4 read them as ASCII, with a dot for what
    // can't be printed. Mode 2 is plain hex. Mode 3 puts a blank after each full group of four
    // bytes and a newline after 32, so 33 bytes make 72 characters, the newline and 2 more, 75 in
    // all. A mode that isn't known gives one dot a byte.
    const Case cases[] = {
        {ebcdic, 4, 0, "AB ."},
        {text, 5, 1, "A.b. "},
        {text, 5, 4, "A.b. "},
        {text, 2, 2, "4101"},
        {bytes.data(), 9, 3, "00010203 04050607 08"},
        {bytes.data(), 33, 3, "00010203 04050607 08090A0B 0C0D0E0F 10111213 14151617 18191A1B 1C1D1E1F \n20"},
        {text, 3, 9, "..."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dump);
        delete_TraceObject();
        ASSERT_EQ(new_TraceObject(), 0);
        std::string p = openRingQuiet("dump.trc", 10240);
        unsigned long before = headerEnd(readFile(p));
        trPrintStr(c.data, c.length, c.mode);
        std::string file = readFile(p);
        EXPECT_EQ(file.substr(before, c.dump.size()), c.dump);
        // The ring's end is moved on by a length worked out for the whole dump. If that differed
        // from what is written, the next text would leave a gap or overwrite the dump's last
        // bytes.
        EXPECT_EQ(headerEnd(file), before + c.dump.size()) << "the reserved length is the dump's length";
        trPrint("next\n");
        EXPECT_EQ(readFile(p).substr(before + c.dump.size(), 5), "next\n");
        trClose();
        // The name is used again in the next round, which needs a new ring and not a reopened one.
        unlink(p.c_str());
    }
}

TEST_F(TraceTest, QueryListsClassesAndDestination)
{
    trServices_t s{};
    s.formatMessage = formatPlain;
    trSetServices(&s);
    toConsole();
    trQuery();
    // toConsole has turned every class off, so the list is replaced by message 11285.
    EXPECT_EQ(joined(), "msg11284\nmsg11285\n");
    pieces.clear();
    ::Trace[TR_COMM] = 1;
    ::Trace[TR_SESSION] = 1;
    trQuery();
    EXPECT_EQ(joined(), "msg11284\n\n  COMM, SESSION\n\nmsg11286\n");
}

TEST_F(TraceTest, ResetKeepsStampsAndCountsAChange)
{
    std::string p = path("reset.trc");
    trMaxLen(20480);
    ASSERT_EQ(trBegin(p.c_str()), 0);
    trEnable("ALL");
    // Taken before the reset, which lets go of the stream without closing it; the test closes it
    // itself at the end.
    FILE *ring = trGet();
    uint16_t seq = trGetSeqNum();
    trReset();
    for (unsigned c = 0; c < TR_NUM_CLASSES; ++c) EXPECT_EQ(on(c), c == TR_TIMESTAMP || c == TR_PREFIX) << c;
    EXPECT_EQ(trGet(), stderr);
    EXPECT_EQ(trGetSeqNum(), seq + 1);
    EXPECT_STREQ(trGetTraceFileName(), "");
    EXPECT_EQ(getGlobalTraceObject()->wrap, 0u);
    // With this mark cleared a later trMaxLen takes effect again.
    EXPECT_EQ(getGlobalTraceObject()->maxSet, 0u);
    EXPECT_EQ(trGetTraceState(), 1);
    fclose(ring);
}

TEST_F(TraceTest, MaximumSizeIsAppliedOnceUntilAReset)
{
    std::string p = path("max.trc");
    ASSERT_EQ(trBegin(p.c_str()), 0);
    trMaxLen(20480);
    EXPECT_EQ(readFile(p).substr(0, 10), "ZOMA trace") << "an open file is reopened as a ring";
    // The first maximum stays in force: both the object and the header in the file keep 20480.
    trMaxLen(40960);
    EXPECT_EQ(getGlobalTraceObject()->maxSize, 20480u);
    EXPECT_EQ(readFile(p).substr(24, 10), "20480     ");
}

TEST(TraceObjectLife, CreateDeleteAndNoObject)
{
    // There is no fixture here, so this relies on the other tests having deleted their object.
    // Without one, trace calls return 0 and write nothing.
    EXPECT_FALSE(isTraceInitialized());
    EXPECT_EQ(trTracePoint("f", 1, TR_COMM, "x\n"), 0);
    EXPECT_FALSE(trCanOutPut());
    ASSERT_EQ(new_TraceObject(), 0);
    TraceObject *t = getGlobalTraceObject();
    // The number marks the object: a second create must succeed and hand back this same object
    // with its 9 still in it, not a new one.
    t->changeNum = 9;
    EXPECT_EQ(new_TraceObject(), 0);
    EXPECT_EQ(getGlobalTraceObject(), t);
    EXPECT_EQ(trGetSeqNum(), 9);
    EXPECT_EQ(t->instrRestart, 1u);
    EXPECT_EQ(t->firstEnable, 1u);
    EXPECT_EQ(t->screenAllowed, 1u);
    EXPECT_EQ(t->tracingOn, 0u);
    EXPECT_EQ(t->outStream, nullptr);
    ::Trace[TR_COMM] = 1;
    // The class table exists apart from the object, so deleting has to clear it too.
    delete_TraceObject();
    EXPECT_EQ(traceObj, nullptr);
    EXPECT_FALSE(on(TR_COMM));
}

namespace {

// The trace facility on the real message layer, with a small repository and an error log.
class TraceOnMessages : public nlstest::MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        openRepository("1826 E Unable to open or create the trace file '%s'.\\n\n"
                       "1830 E Writing to the trace file '%s' failed.\\n\n"
                       "21335 R Client version %d, release %d, level %d.%d%s\\n\n"
                       "12001 R Logged %d\\n\n"
                       "12002 I The answer is %d.\\n\n");
        nlResetErrorLogName(path("vrkerror.log").c_str());
        ASSERT_EQ(new_TraceObject(), 0);
    }
    void TearDown() override
    {
        // The trace is closed and deleted while the message layer it uses is still up, the reverse
        // of SetUp.
        trClose();
        delete_TraceObject();
        MessageTest::TearDown();
    }
};

} // namespace

TEST_F(TraceOnMessages, MessagesAreShownTracedAndLogged)
{
    std::string bad = path("no/dir/x.trc");
    ASSERT_EQ(trBegin(bad.c_str()), 0);
    EXPECT_EQ(nlstest::shown(), "KVL1826E Unable to open or create the trace file '" + bad + "'.\n");

    std::string p = path("t.trc");
    ASSERT_EQ(trBegin(p.c_str()), 0);
    trNlsLogPrintf("f.cpp", 9, TR_COMM, 12001, 5);
    trClose();
    // The opening line is all the file holds. Message 12001 was logged but not traced, because
    // neither TR_COMM nor TR_ERROR is on.
    EXPECT_EQ(readFile(p), "Client version 3, release 1, level 0.8 \n");
    EXPECT_THAT(readFile(path("vrkerror.log")), HasSubstr(" Logged 5\n"));
}

namespace {

// A trace stream whose writes fail from the first one that carries the trigger text on: a full disk on demand.
struct FailingSink {
    std::string trigger;
    bool failed = false;
};

ssize_t failingWrite(void *cookie, const char *buf, size_t n)
{
    auto *sink = static_cast<FailingSink *>(cookie);
    // The buffer has no terminating zero, so it is searched by its length. The trigger has to lie
    // within a single write to be found. Once a write has failed, all later ones fail too, as on a
    // disk that stays full.
    if (sink->failed || std::string_view(buf, n).find(sink->trigger) != std::string_view::npos) {
        sink->failed = true;
        errno = ENOSPC;
        return -1;
    }
    return static_cast<ssize_t>(n);
}

int closeSink(void *) { return 0; }

FILE *failingStream(FailingSink *sink)
{
    // The stream can be written and closed but not read or positioned. It keeps a pointer to the
    // sink, so the sink must live until the stream is closed.
    cookie_io_functions_t io{nullptr, failingWrite, nullptr, closeSink};
    return fopencookie(sink, "w", io);
}

int eventText(std::string *text, unsigned msgno, ...)
{
    va_list ap;
    va_start(ap, msgno);
    nlEventCtrl_t ctrl{static_cast<uint16_t>(msgno), 0, 0, 0, NL_EV_INSERTS};
    unsigned char buf[512];
    int n = nlLogPrintf(&ctrl, buf, sizeof buf, ap);
    va_end(ap);
    // The text is the last textLen bytes of the n written: with n at 60 and a text of 27 it starts
    // at byte 33. If the call fails with a negative n, the caller's string is left as it was.
    if (n >= ctrl.textLen) text->assign(reinterpret_cast<char *>(buf) + n - ctrl.textLen, ctrl.textLen);
    return n;
}

} // namespace

// A trace write that fails while the message layer is at work (reading a message, filling an event, handing a
// text back) is told once that work is done: the failure message never replaces the text in the making, and
// the message read is cached with its own text.
TEST_F(TraceOnMessages, FailedWriteIsToldOnceTheMessageIsDone)
{
    const std::string answer = "KVL2002I The answer is 42.\n";
    struct Case {
        const char *name;
        const char *trigger;
        std::function<std::string()> call; // -> the text the call made
        std::string made;
        std::string shownFirst; // what the call shows before the failure is told
    } cases[] = {
        {"a message read from the repository", "ReadMsg: recOffset",
         [] {
             nlprintf(12002, 42);
             return std::string();
         },
         "", answer},
        {"an event text", "parsing out inserts",
         [] {
             std::string text;
             eventText(&text, 12002, 42);
             return text;
         },
         answer, ""},
        {"a text handed back", "ReadMsg: Msg hdr", [] { return std::string(nlmessage(12002, 42)); }, answer, ""},
        {"a trace line of another layer", "plain line",
         [] {
             trPrintf("x.cpp", 1, "plain line\n");
             return std::string();
         },
         "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = path("t.trc");
        ASSERT_EQ(trBegin(file.c_str()), 0);
        // These classes make the message layer write the trace lines that the triggers wait for.
        trEnable("NLS EVENT");
        ::Trace[TR_TIMESTAMP] = ::Trace[TR_PREFIX] = 0;
        FailingSink sink{c.trigger};
        // trSet swaps the stream but keeps the file name, which is why the failure message can
        // still name the file. The old stream is closed only after the swap, so the trace never
        // holds a closed one.
        FILE *plain = trGet();
        trSet(failingStream(&sink));
        fclose(plain);
        // The cases share message 12002. Left in the cache, it would not be read from the
        // repository again and the "ReadMsg" triggers would not appear.
        FlushNLSCache();
        nlstest::shown().clear();
        EXPECT_EQ(c.call(), c.made);
        const std::string told = "KVL1830E Writing to the trace file '" + file + "' failed.\n";
        // The order matters: the message asked for comes first and complete, then the failure,
        // told once.
        EXPECT_EQ(nlstest::shown(), c.shownFirst + told);
        EXPECT_TRUE(sink.failed);
        EXPECT_EQ(trGet(), stderr);
        nlstest::shown().clear();
        // A second use with another number shows that the text stored for 12002 is its own and not
        // that of the failure message.
        nlprintf(12002, 7);
        EXPECT_EQ(nlstest::shown(), "KVL2002I The answer is 7.\n");
    }
}
