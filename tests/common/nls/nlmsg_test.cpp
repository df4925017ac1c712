// Tests of the message repository and the message output calls: repository layout and its errors, the cache,
// prefixes, printf-form and ordered inserts, destinations, the error-log copy and event inserts.
#include "nlstest.h"
#include "common/nls/nllog.h"
#include "common/ut/byteorder.h"

using namespace nlstest;

namespace {
class NlMsg : public MessageTest {};

std::string format(uint16_t msgno, ...)
{
    char buf[NL_MSG_MAX];
    buf[0] = '\0';
    va_list args;
    va_start(args, msgno);
    nlvsprintf(buf, msgno, args);
    va_end(args);
    return buf;
}
}

TEST_F(NlMsg, RepositoryLayout)
{
    openRepository("1 I first\n33 E thirty-three\n40 Z/yn answer?\n");
    std::string repo = readFile(path("vrcameng.txt"));
    ASSERT_GE(repo.size(), 192u);
    EXPECT_EQ(repo.substr(0, 4), "V3R1");
    EXPECT_EQ(repo.size() % 64, 0u);
    const auto *bytes = reinterpret_cast<const unsigned char *>(repo.data());
    unsigned rec1 = GetTwo(bytes + 64), rec33 = GetTwo(bytes + 128), rec2 = GetTwo(bytes + 66);
    EXPECT_EQ(rec2, 0u);
    ASSERT_GT(rec1, 1u);
    ASSERT_GT(rec33, rec1);
    unsigned header = GetTwo(bytes + 64 * (rec33 - 1));
    EXPECT_EQ((header >> 12) & 7, 6u); // severity E
    EXPECT_EQ(header & 0x1FF, 12u);    // "thirty-three"
    EXPECT_EQ(header & 0x8000, 0u);
    char answers[8];
    EXPECT_EQ(nlresponse(40, answers), 0);
    EXPECT_STREQ(answers, "yn");
    EXPECT_EQ(nlresponse(1, answers), 0);
    EXPECT_STREQ(answers, "");
    EXPECT_EQ(nlresponse(2, answers), -1);
}

TEST_F(NlMsg, PrefixBySeverity)
{
    openRepository("1234 E error text\n12345 W wrapped number\n20 Z plain\n21 T plain\n22 R plain\n"
                   "23 K prompt\n24 I info\n25 S severe\n");
    struct Case {
        uint16_t msgno;
        const char *text;
    } cases[] = {
        {1234, "KVL1234E error text"},
        {12345, "KVL2345W wrapped number"},
        {20, "plain"},
        {21, "plain"},
        {22, "plain"},
        {23, "KVL0023K prompt"},
        {24, "KVL0024I info"},
        {25, "KVL0025S severe"},
    };
    for (const Case &c : cases) EXPECT_EQ(format(c.msgno), c.text) << c.msgno;
    char buf[NL_MSG_MAX];
    EXPECT_EQ(nlsprintf(buf, 1234), 10); // the length after the prefix
    EXPECT_EQ(nlsprintf(buf, 20), 5);
}

TEST_F(NlMsg, LongTextRunsOverSegments)
{
    std::string longText(1300, 'x');
    longText.replace(600, 2, "%s");
    openRepository("7 I " + longText + "\n");
    std::string repo = readFile(path("vrcameng.txt"));
    const auto *bytes = reinterpret_cast<const unsigned char *>(repo.data());
    unsigned header = GetTwo(bytes + 64 * (GetTwo(bytes + 64 + 12) - 1));
    EXPECT_NE(header & 0x8000, 0u); // another segment follows
    EXPECT_EQ(header & 0x1FF, 511u);
    std::string expected = "KVL0007I " + longText.substr(0, 600) + "INSERT" + longText.substr(602);
    EXPECT_EQ(format(7, "INSERT"), expected);
}

TEST_F(NlMsg, CacheKeepsTheMostRecentlyUsed)
{
    std::string source;
    for (int m = 1; m <= 11; m++) source += std::to_string(m) + " Z text " + std::to_string(m) + "\n";
    openRepository(source, 10);
    // The NLS trace class tells a cache hit from a read of the file.
    FILE *trace = tmpfile();
    ASSERT_NE(trace, nullptr);
    ASSERT_EQ(new_TraceObject(), 0);
    trSet(trace);
    trStartTracing();
    Trace[TR_NLS] = 1;
    auto traced = [&] {
        fflush(trace);
        std::string all;
        rewind(trace);
        char line[256];
        while (fgets(line, sizeof line, trace)) all += line;
        return all;
    };
    auto hits = [&](const std::string &log, int m) {
        return log.find("Found message: " + std::to_string(m) + " in cache.") != std::string::npos;
    };
    auto reads = [&](const std::string &log, int m) {
        return log.find("Adding message: " + std::to_string(m) + " to the cache.") != std::string::npos;
    };
    for (int m = 1; m <= 10; m++) EXPECT_EQ(format(m), "text " + std::to_string(m));
    EXPECT_TRUE(reads(traced(), 10));
    EXPECT_EQ(format(2), "text 2"); // a hit makes 2 the most recent
    EXPECT_TRUE(hits(traced(), 2));
    EXPECT_EQ(format(11), "text 11"); // the eleventh evicts the least recently used: 1
    std::string log = traced();
    EXPECT_NE(log.find("Deleting message: 1 from the cache."), std::string::npos) << log;
    EXPECT_EQ(format(1), "text 1"); // read from the file again
    log = traced();
    EXPECT_FALSE(hits(log, 1));
    EXPECT_EQ(format(2), "text 2"); // 2 was used after 3, so 3 went for 1
    log = traced();
    EXPECT_NE(log.find("Deleting message: 3 from the cache."), std::string::npos) << log;
    // A second nlinit empties the cache.
    ASSERT_EQ(nlinit(path("vrcameng.txt").c_str(), 10, nullptr), 0);
    EXPECT_NE(traced().find("Flushing cache entry for message: 2"), std::string::npos);
    Trace[TR_NLS] = 0;
    trSet(nullptr);
    delete_TraceObject();
    fclose(trace);
}

TEST_F(NlMsg, OrderedInserts)
{
    openRepository("9065 E File %2$s could not be sent to %1$s: code %3$d.\\n\n"
                   "9066 I %2$-6s|%1$5.1f|%3$*d|%%\\n\n"
                   "9067 I in order %1$s then %2$u\\n\n");
    EXPECT_EQ(format(9065, "SERVER1", "/tmp/a", 5), "KVL9065E File /tmp/a could not be sent to SERVER1: code 5.\n");
    EXPECT_EQ(format(9066, 2.25, "ab", 4, 7), "KVL9066I ab    |  2.2|   7|%\n");
    char buf[NL_MSG_MAX];
    EXPECT_EQ(nlMessage(9067, buf, "first", 42u), 0);
    EXPECT_STREQ(buf, "KVL9067I in order first then 42\n");
    // The stored form starts with marker 0 and the order list 1, 0, 2 for the first message.
    std::string repo = readFile(path("vrcameng.txt"));
    size_t at = repo.find(std::string("\0\3\1\0\2", 5));
    EXPECT_NE(at, std::string::npos);
}

TEST_F(NlMsg, PrintfFormInserts)
{
    openRepository("9065 E Insert %s and %d of %u at %5.2f.\\n\n");
    char buf[NL_MSG_MAX];
    EXPECT_EQ(nlMessage(9065, buf, "a", -3, 7u, 1.5), 0);
    EXPECT_STREQ(buf, "KVL9065E Insert a and -3 of 7 at  1.50.\n");
    EXPECT_STREQ(nlmessage(9065, "b", 1, 2u, 0.0), "KVL9065E Insert b and 1 of 2 at  0.00.\n");
}

// A repository text of a message the program knows must take the inserts its callers pass, in number and
// kind, else it is refused: a text with more conversions would print the caller's stack, one with "%s" for an
// integer would crash. A translation may place the inserts in its own order. A number the program does not
// know has no callers and keeps the formatter's own checks.
TEST_F(NlMsg, ATextMustTakeTheInsertsItsCallersPass)
{
    struct Case {
        const char *name;
        const char *text;
        uint16_t msgno;
        bool taken;
    } cases[] = {
        {"the same inserts", "agent '%s' here", 1501, true},
        {"more inserts", "agent '%s' %016lx %016lx %016lx", 1501, false},
        {"another kind", "agent %d", 1501, false},
        {"a long for an int", "line %lu of '%s' (%s)", 1516, false},
        {"fewer inserts", "no agent", 1501, false},
        {"the inserts in another order", "'%3$s' of '%2$s', line %1$u", 1516, true},
        {"ordered with another kind", "'%3$s' of '%2$d', line %1$u", 1516, false},
        {"a number the program does not know", "anything %s %d %s", 9065, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openRepository(std::to_string(c.msgno) + " E " + c.text + "\n");
        shown().clear();
        // Each message with the inserts its callers pass.
        char buf[NL_MSG_MAX] = "";
        const int n = c.msgno == 1501   ? nlsprintf(buf, c.msgno, "/inst/vrktca")
                      : c.msgno == 1516 ? nlsprintf(buf, c.msgno, 7u, "/inst/vrk.sys", "TCPPORT")
                                        : nlsprintf(buf, c.msgno, "x", 1, "y");
        EXPECT_EQ(n > 0, c.taken) << buf;
        EXPECT_EQ(shown().find("KVL0114E") != std::string::npos, !c.taken) << shown();
    }
}

TEST_F(NlMsg, UnknownMessages)
{
    openRepository("5 I known\n");
    char buf[NL_MSG_MAX] = "untouched";
    shown().clear();
    EXPECT_EQ(nlprintf(6), 0);
    EXPECT_NE(shown().find("KVL0106E"), std::string::npos); // index entry 0
    EXPECT_EQ(nlsprintf(buf, 6), 0);
    EXPECT_STREQ(buf, "untouched");
    EXPECT_EQ(nlsprintf(buf, 60000), 0); // beyond the end of the index
    EXPECT_EQ(nlsprintf(buf, 0), 0);
    EXPECT_EQ(nlMessage(6, buf), -1);
    EXPECT_STREQ(buf, "?????");
    EXPECT_STREQ(nlmessage(6), "?????");
    nlapimsg(6, buf);
    EXPECT_STREQ(buf, "?????");
}

TEST_F(NlMsg, OpeningFailures)
{
    struct Case {
        std::string bytes;
        int rc;
        const char *text;
    } cases[] = {
        {"", NL_RC_HEADER, "KVL0103E"},
        {std::string(40, 'V'), NL_RC_HEADER, "KVL0103E"},
        {"V3R0" + std::string(60, '\0'), NL_RC_CONTROL, "KVL0113E"},
        {"V3R1" + std::string(18, '\0') + "\7" + std::string(41, '\0'), NL_RC_NUMBERFMT, "KVL0112E"},
        {"V3R1" + std::string(60, '\0'), NL_RC_NUMBERFMT, "KVL0112E"},
    };
    for (const Case &c : cases) {
        writeFile(path("bad.txt"), c.bytes);
        shown().clear();
        EXPECT_EQ(nlinit(path("bad.txt").c_str(), 10, nullptr), c.rc);
        EXPECT_NE(shown().find(c.text), std::string::npos) << shown();
    }
    shown().clear();
    EXPECT_EQ(nlinit(path("missing.txt").c_str(), 10, nullptr), NL_RC_OPEN);
    EXPECT_NE(shown().find("KVL0101E NLInit: Unable to open message repository '" + path("missing.txt") + "'."),
              std::string::npos);
    EXPECT_EQ(nlprintf(1), 0); // no repository: every message is unknown
}

TEST_F(NlMsg, CorruptMessagesAreRefused)
{
    // Start from a good repository and damage single messages in place.
    openRepository("1 I good %s\n2 I text %d\n3 I %2$s %1$s\n4 I runs on\n");
    std::string repo = readFile(path("vrcameng.txt"));
    auto recordOf = [&](unsigned m) {
        return GetTwo(reinterpret_cast<const unsigned char *>(repo.data()) + 64 + 2 * (m - 1));
    };
    // 2: "%d" becomes "%n", which would write through an argument.
    repo[64 * (recordOf(2) - 1) + 2 + 6] = 'n';
    // 3: the order list names insert 5 of 2.
    repo[64 * (recordOf(3) - 1) + 2 + 2] = 5;
    // 4: the header says another segment follows, but the file ends.
    size_t h4 = 64 * (recordOf(4) - 1);
    repo[h4] = static_cast<char>(repo[h4] | 0x80);
    repo.resize(h4 + 2 + 7);
    writeFile(path("vrcameng.txt"), repo);
    ASSERT_EQ(nlinit(path("vrcameng.txt").c_str(), 10, nullptr), 0);
    EXPECT_EQ(format(1, "x"), "KVL0001I good x");
    for (uint16_t m : {2, 3, 4}) {
        shown().clear();
        EXPECT_EQ(format(m, 1, 2), "") << m;
        EXPECT_NE(shown().find(m == 4 ? "KVL0107E" : "KVL0108E"), std::string::npos) << shown();
    }
}

TEST_F(NlMsg, DefaultFormatsFromTheControlRecord)
{
    writeFile(path("messages.txt"), "@control date 3 time 4 number 5\n1 I x\n");
    ASSERT_EQ(compile(path("messages.txt"), path("vrcameng.txt")), 0);
    ASSERT_EQ(nlinit(path("vrcameng.txt").c_str(), 10, nullptr), 0);
    EXPECT_STREQ(nls.dateFormat, "%Y-%m-%d");
    EXPECT_STREQ(nls.timeFormat, "%I:%M:%S%p");
    EXPECT_EQ(nls.thousandsSeparator, '.');
    EXPECT_EQ(nls.decimalSeparator, ',');
    EXPECT_EQ(nls.decimalSeparator2, ',');
    EXPECT_EQ(nlsOptGetDateFormat(), 3);
    EXPECT_EQ(nlsOptGetNumberFormat(), 5);

    // Formats that the options set are left alone.
    nlsOptSetDateFormat(2);
    setDateFmt(&nls);
    nlsSetNumberSeparators(&nls, 1);
    NlsGlobalObject.dateFmtSet = 1;
    NlsGlobalObject.numberFmtSet = 1;
    ASSERT_EQ(nlinit(path("vrcameng.txt").c_str(), 10, nullptr), 0);
    EXPECT_STREQ(nls.dateFormat, "%d-%m-%Y");
    EXPECT_EQ(nls.thousandsSeparator, ',');
}

TEST_F(NlMsg, DestinationsAndOutputOff)
{
    openRepository("10 I info %s\n11 E error %s\n12 Z plain\n");
    shown().clear();
    EXPECT_EQ(nlprintf(10, "a"), 6);
    EXPECT_EQ(shown(), "KVL0010I info a");

    // Output goes to the severity's own function.
    static std::string severe;
    NlsGlobalObject.output[NL_SEV_E] = [](const char *t) {
        severe += t;
        return 0;
    };
    shown().clear();
    nlprintf(11, "b");
    EXPECT_EQ(severe, "KVL0011E error b");
    EXPECT_EQ(shown(), "");

    FILE *stream = tmpfile();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(nlfprintf(stream, 12), 5);
    NlsGlobalObject.outputOff = 1;
    char buf[NL_MSG_MAX] = "left";
    EXPECT_EQ(nlfprintf(stream, 12), 0);
    EXPECT_EQ(nlcprintf(12), 0);
    EXPECT_EQ(nlsprintf(buf, 12), 0);
    EXPECT_STREQ(buf, "left");
    EXPECT_EQ(nlMessage(12, buf), -1);
    EXPECT_EQ(nlmessage(12), nullptr);
    shown().clear();
    EXPECT_EQ(nlprintf(10, "c"), 6); // nlprintf does not honour output off
    EXPECT_EQ(shown(), "KVL0010I info c");
    NlsGlobalObject.outputOff = 0;
    rewind(stream);
    char line[64] = "";
    ASSERT_NE(fgets(line, sizeof line, stream), nullptr);
    EXPECT_STREQ(line, "plain");
    fclose(stream);
}

// On the terminal every message with a prefix starts a line of its own: a progress line that a message without
// a prefix left open is ended first, on whichever stream the message goes; a text that ends its own line is not
// given a second line end.
TEST_F(NlMsg, AMessageNeverRunsOnInAnOpenLine)
{
    openRepository("10 R Normal File--> %s\n11 E error %s\n12 R \\s[Sent]\\n\n13 W warned\\n\n");
    for (auto &fn : NlsGlobalObject.output) fn = nullptr;
    FILE *screen = tmpfile();
    ASSERT_NE(screen, nullptr);
    fflush(stdout);
    fflush(stderr);
    const int savedOut = dup(1), savedErr = dup(2);
    dup2(fileno(screen), 1);
    dup2(fileno(screen), 2);
    nlprintf(10, "/a");
    nlfprintf(stderr, 11, "b"); // comes while the progress line is open
    nlfprintf(stderr, 11, "c"); // its own text had no line end: the next message still starts afresh
    nlprintf(13);
    nlprintf(10, "/d");
    nlprintf(12); // the progress line's own end continues it
    nlEventCtrl_t ctrl{13, 0, 0, 0, NL_EV_STDOUT | NL_EV_NEWLINE};
    unsigned char buf[256];
    auto event = [&](int avail, ...) {
        va_list args;
        va_start(args, avail);
        nlLogPrintf(&ctrl, buf, avail, args);
        va_end(args);
    };
    event(sizeof buf);
    fflush(stdout);
    fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    rewind(screen);
    std::string text;
    for (int c; (c = fgetc(screen)) != EOF;) text += static_cast<char>(c);
    fclose(screen);
    EXPECT_EQ(text, "Normal File--> /a\nKVL0011E error b\nKVL0011E error c\n"
                    "KVL0013W warned\nNormal File--> /d [Sent]\nKVL0013W warned\n");
}

TEST_F(NlMsg, LibraryShowsNothingOnTheScreen)
{
    openRepository("10 I info\n");
    nlsOptSetClientType(5);
    shown().clear();
    EXPECT_EQ(nlprintf(10), 4);
    EXPECT_EQ(shown(), "");
    FILE *stream = tmpfile();
    EXPECT_EQ(nlfprintf(stream, 10), 4);
    EXPECT_EQ(ftell(stream), 13);
    fclose(stream);
}

TEST_F(NlMsg, WarningsGoToTheErrorLog)
{
    std::string log = path("vrkerror.log");
    openRepository("1 I informational\n2 W warning %s\n3 E error\n4 S severe\n", 10, log.c_str());
    char buf[NL_MSG_MAX];
    nlsprintf(buf, 1);
    EXPECT_FALSE(exists(log));
    nlsprintf(buf, 2, "x");
    nlMessage(3, buf);
    nlprintf(4);
    nlcprintf(4); // standard error only
    std::string text = readFile(log);
    EXPECT_EQ(text.find("informational"), std::string::npos);
    EXPECT_NE(text.find(" KVL0002W warning x\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" KVL0003E error\n"), std::string::npos);
    size_t first = text.find("KVL0004S"), second = text.find("KVL0004S", first + 1);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(second, std::string::npos);
    // Logging mode 0 writes nothing.
    SetMsgLoggingMode(0);
    nlsprintf(buf, 3);
    EXPECT_EQ(readFile(log), text);
}

TEST_F(NlMsg, ScheduleLogCopy)
{
    nlsOptSetSchedLogName(path("vrksched.log").c_str());
    openRepository("1 I scheduled %d\n2 W warned\n");
    NlsGlobalObject.schedLogCopy = 1;
    nlprintf(1, 1);
    FILE *stream = tmpfile();
    nlfprintf(stream, 1, 2);
    fclose(stream);
    char buf[NL_MSG_MAX];
    nlsprintf(buf, 1, 3); // no schedule-log copy
    std::string text = readFile(path("vrksched.log"));
    EXPECT_NE(text.find("KVL0001I scheduled 1"), std::string::npos) << text;
    EXPECT_NE(text.find("KVL0001I scheduled 2"), std::string::npos);
    EXPECT_EQ(text.find("scheduled 3"), std::string::npos);
}

TEST_F(NlMsg, PlainCopyForTheProgrammingInterface)
{
    openRepository("1 Z no prefix here\n2 E Object '%s' has %d parts.\n3 I Try\\tthis  . ok ''quoted''\n"
                   "4 I %2$s then %1$s end\n");
    struct Case {
        uint16_t msgno;
        const char *text;
    } cases[] = {
        {1, "KVL0000Xno prefix here"},
        {2, "KVL0002E Object has parts."},
        {3, "KVL0003I Trythis. ok quoted"},
        {4, "KVL0004I then end"},
    };
    char buf[NL_MSG_MAX];
    for (const Case &c : cases) {
        nlapimsg(c.msgno, buf);
        EXPECT_STREQ(buf, c.text) << c.msgno;
    }
}

TEST_F(NlMsg, EventInsertsOfPrintfForm)
{
    openRepository("9 W Node %s sent %d bytes in %u files, flag %c, ratio %f%%\\n\n");
    std::string log = path("vrkerror.log");
    nlResetErrorLogName(log.c_str());
    nlEventCtrl_t ctrl = {};
    ctrl.msgno = 9;
    ctrl.flags = NL_EV_INSERTS;
    unsigned char buf[256];
    auto call = [&](int avail, ...) {
        va_list args;
        va_start(args, avail);
        int r = nlLogPrintf(&ctrl, buf, avail, args);
        va_end(args);
        return r;
    };
    int written = call(sizeof buf, "NODE", 70000, 65537u, 'y', 0.5);
    const std::string text = "KVL0009W Node NODE sent 70000 bytes in 65537 files, flag y, ratio 0.500000%\n";
    EXPECT_EQ(ctrl.textLen, text.size());
    EXPECT_EQ(ctrl.severity, 3);
    EXPECT_EQ(ctrl.insertCount, 4);
    const unsigned char items[] = {0, 8, 0, 5, 'N', 'O', 'D',  'E',  // string
                                   0, 8, 0, 3, 0,   1,   0x11, 0x70, // 32-bit 70000
                                   0, 6, 0, 2, 0,   1,               // 16 bits of 65537
                                   0, 5, 0, 1, 'y'};                 // character
    ASSERT_EQ(written, static_cast<int>(sizeof items + text.size()));
    EXPECT_EQ(memcmp(buf, items, sizeof items), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf) + sizeof items, text.size()), text);
    EXPECT_FALSE(exists(log)); // the error log only with flag 0x04

    // Too small for the text behind the items: nothing.
    EXPECT_EQ(call(static_cast<int>(sizeof items + text.size() - 1), "NODE", 70000, 65537u, 'y', 0.5), 0);
    // Without the insert flag only the text is written; with 0x04 it also goes to the error log.
    ctrl.flags = NL_EV_ERRORLOG;
    int plain = call(sizeof buf, "NODE", 1, 2u, 'n', 1.0);
    EXPECT_EQ(plain, static_cast<int>(ctrl.textLen));
    EXPECT_NE(readFile(log).find("Node NODE sent 1 bytes"), std::string::npos);
}

TEST_F(NlMsg, EventInsertsOfOrderedForm)
{
    openRepository("8 I %2$s has %1$d of %3$.1f\n");
    nlEventCtrl_t ctrl = {};
    ctrl.msgno = 8;
    ctrl.flags = NL_EV_INSERTS | NL_EV_NEWLINE;
    unsigned char buf[128];
    auto call = [&](int avail, ...) {
        va_list args;
        va_start(args, avail);
        int r = nlLogPrintf(&ctrl, buf, avail, args);
        va_end(args);
        return r;
    };
    int written = call(sizeof buf, 0x12345, "disk", 2.5);
    EXPECT_EQ(ctrl.insertCount, 3);
    EXPECT_EQ(ctrl.severity, 2);
    const unsigned char items[] = {0, 8, 0, 3, 0,   0,   0x23, 0x45, // low 16 bits of the integer
                                   0, 8, 0, 5, 'd', 'i', 's',  'k'};
    const std::string text = "KVL0008I disk has 74565 of 2.5";
    ASSERT_EQ(written, static_cast<int>(sizeof items + text.size()));
    EXPECT_EQ(memcmp(buf, items, sizeof items), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf) + sizeof items, text.size()), text);
    // The newline goes to the message buffer only.
    EXPECT_STREQ(nlmessage(8, 1, "x", 0.0), "KVL0008I x has 1 of 0.0");

    ctrl.msgno = 77;
    EXPECT_EQ(call(sizeof buf, 1, "x", 1.0), 0); // unknown message
}

TEST_F(NlMsg, WithoutPrivateDataNothingHappens)
{
    openRepository("1 I x\n");
    nlsPrivData_t *saved = NlsGlobalObject.nlsPrivDataP;
    NlsGlobalObject.nlsPrivDataP = nullptr;
    char buf[NL_MSG_MAX] = "same";
    EXPECT_EQ(nlinit("whatever", 10, nullptr), 0);
    EXPECT_EQ(nlprintf(1), 0);
    EXPECT_EQ(nlsprintf(buf, 1), 0);
    EXPECT_EQ(nlMessage(1, buf), -1);
    EXPECT_EQ(nlmessage(1), nullptr);
    EXPECT_EQ(nlresponse(1, buf), -1);
    EXPECT_STREQ(buf, "same");
    NlsGlobalObject.nlsPrivDataP = saved;
}

TEST_F(NlMsg, TraceFormatsShowsAndLogsThroughTheMessageLayer)
{
    std::string log = path("vrkerror.log");
    openRepository("1823 E The trace class '%s' is not known.\\n\n"
                   "21153 I mpDestroy: pool handle %d is not in use.\\n\n"
                   "1900 W Short %s\\n\n",
                   10, log.c_str());
    FILE *trace = tmpfile();
    ASSERT_NE(trace, nullptr);
    ASSERT_EQ(new_TraceObject(), 0);
    trSet(trace);
    trStartTracing();
    Trace[TR_MEMORY] = 1;
    trNlsLogPrintf(__FILE__, __LINE__, TR_MEMORY, 21153, 7);
    trNlsPrintf(__FILE__, __LINE__, 1900, "text");
    shown().clear();
    EXPECT_EQ(trEnable("NOSUCHCLASS"), -1);
    fflush(trace);
    rewind(trace);
    std::string traced;
    char line[512];
    while (fgets(line, sizeof line, trace)) traced += line;
    EXPECT_NE(traced.find("KVL1153I mpDestroy: pool handle 7 is not in use."), std::string::npos) << traced;
    EXPECT_NE(traced.find("KVL1900W Short text"), std::string::npos) << traced;
    EXPECT_NE(shown().find("KVL1823E The trace class 'NOSUCHCLASS' is not known."), std::string::npos) << shown();
    // The logged diagnostic reaches the error log once; formatting a warning for the trace logs nothing.
    std::string text = readFile(log);
    size_t first = text.find("pool handle 7");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("pool handle 7", first + 1), std::string::npos) << text;
    EXPECT_EQ(text.find("Short text"), std::string::npos) << text;
    Trace[TR_MEMORY] = 0;
    trSet(nullptr);
    delete_TraceObject();
    fclose(trace);
}
