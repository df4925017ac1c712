// Tests of the message compiler: what it refuses in a message source (with the line), what it stores for
// continuation lines, escapes, answers and the control record, and the table of every message's inserts.
#include "../common/nls/nlstest.h"
#include "common/ut/byteorder.h"

using namespace nlstest;

namespace {
// Compiles small message sources in a temporary directory made for each test and checks the exit
// status, the error text and the output. storedMessage decodes a message from the repository's raw
// bytes, so these tests also pin down the stored layout: a table of two-byte block numbers at byte
// 64, and records made of a header, answer letters and text. The --numbered and --forms outputs
// are made by running the compiler directly through the shell.
class Nlsc : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        // mkdtemp writes the name it chose over the X's, so this has to be a writable array.
        char tmpl[] = "/tmp/vrknlscXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { (void)system(("rm -rf '" + dir + "'").c_str()); }
};

// The stored bytes of message m (header fields and text) of a compiled repository.
struct Stored {
    unsigned severity = 0, answers = 0;
    std::string text;
};

// m counts from 1 and must be a message the repository holds; neither is checked here.
Stored storedMessage(const std::string &repo, unsigned m)
{
    const auto *b = reinterpret_cast<const unsigned char *>(repo.data());
    // Table entries count blocks of 64 bytes from 1. The entry of message 5 is at byte 64 + 8 =
    // 72, and a value of 3 there means the message starts at byte 128.
    size_t at = 64 * (GetTwo(b + 64 + 2 * (m - 1)) - 1);
    Stored s;
    bool more = true;
    while (more) {
        // The top bit says another record follows, then come three bits of severity, three for the
        // number of answers and nine for the text length. Severity 3 with 2 answers and 14 bytes
        // of text is 0x340E.
        unsigned h = GetTwo(b + at);
        more = h & 0x8000;
        s.severity = (h >> 12) & 7;
        unsigned r = (h >> 9) & 7, t = h & 0x1FF;
        // A further record without answers must not reset the count found earlier.
        if (r) s.answers = r;
        s.text.append(repo, at + 2 + r, t);
        // The next record follows directly, without being aligned to a block.
        at += 2 + r + t;
    }
    return s;
}
}

TEST_F(Nlsc, RefusesBadSources)
{
    // The numbers 0 and 65536 lie just outside the allowed range, and the eight answer letters are
    // one more than a three-bit count can hold.
    struct Case {
        const char *source;
        const char *why;
    } cases[] = {
        {"12 X text\n", "severity letter"},
        {"12 E first\n12 E again\n", "given twice"},
        {"0 E zero\n", "1-65535"},
        {"65536 E big\n", "1-65535"},
        {"12 E writes %n\n", "not allowed"},
        {"12 E mixed %1$s and %s\n", "either every insert"},
        {"12 E twice %1$s %1$s\n", "each once"},
        {"12 E gap %1$s %3$s\n", "each once"},
        {"12 E/abcdefgh too many answers\n", "1 to 7"},
        {"12 E\n", "empty text"},
        {"  continued\n", "continuation"},
        {"12 E bad escape \\q\n", "unknown escape"},
        {"12 E long %ls\n", "'l' only"},
    };
    for (const Case &c : cases) {
        writeFile(dir + "/m.txt", c.source);
        std::string errors;
        EXPECT_EQ(compile(dir + "/m.txt", dir + "/r.txt", &errors), 1) << c.source;
        EXPECT_NE(errors.find(c.why), std::string::npos) << c.source << " -> " << errors;
        EXPECT_NE(errors.find("m.txt:"), std::string::npos) << errors;
        // A refused source must leave no repository behind, and since the cases share the path, a
        // leftover would show in the later ones too.
        EXPECT_FALSE(exists(dir + "/r.txt"));
    }
}

TEST_F(Nlsc, StoresTextsAsWritten)
{
    writeFile(dir + "/m.txt", "# comment\n@control date 3 time 2 number 4\n"
                              "5 K/yn Replace '%s'?\\s\n"
                              "6 I first part,\n   second part\\tand\\\\ a newline\\n\n"
                              "\n7 S 100%% done\n");
    ASSERT_EQ(compile(dir + "/m.txt", dir + "/r.txt"), 0);
    std::string repo = readFile(dir + "/r.txt");
    // The control record's date, time and number values are single bytes at 20, 21 and 22.
    EXPECT_EQ(repo[20], 3);
    EXPECT_EQ(repo[21], 2);
    EXPECT_EQ(repo[22], 4);
    Stored five = storedMessage(repo, 5), six = storedMessage(repo, 6), seven = storedMessage(repo, 7);
    EXPECT_EQ(five.severity, 3u);
    EXPECT_EQ(five.answers, 2u);
    EXPECT_EQ(five.text, "Replace '%s'? ");
    // A continuation drops the line break and its leading blanks, so the two parts join with
    // nothing between them.
    EXPECT_EQ(six.text, "first part,second part\tand\\ a newline\n");
    EXPECT_EQ(seven.severity, 7u);
    // The doubled percent sign is stored as written, still in format form.
    EXPECT_EQ(seven.text, "100%% done");
}

TEST_F(Nlsc, AnswerLettersTakeEscapes)
{
    // An escape counts as one answer letter, so each message has three. A plain blank ends the
    // list, which is why a blank answer is written \s.
    writeFile(dir + "/m.txt", "8 R/\\nyq Go on?\\n\n9 R/a\\sb Which?\\n\n");
    ASSERT_EQ(compile(dir + "/m.txt", dir + "/r.txt"), 0);
    std::string repo = readFile(dir + "/r.txt");
    const auto *b = reinterpret_cast<const unsigned char *>(repo.data());
    auto answersOf = [&](unsigned m) {
        // The answers are read from the message's first record, right after its two header bytes.
        size_t at = 64 * (GetTwo(b + 64 + 2 * (m - 1)) - 1);
        unsigned r = (GetTwo(b + at) >> 9) & 7;
        return repo.substr(at + 2, r);
    };
    EXPECT_EQ(answersOf(8), "\nyq");
    EXPECT_EQ(answersOf(9), "a b");
    EXPECT_EQ(storedMessage(repo, 8).text, "Go on?\n");
}

TEST_F(Nlsc, NumberedRepositoryKeepsNumbersInsertsAndLineEnds)
{
    writeFile(dir + "/m.txt", "10 E Plain text.\\n\n"
                              "11 I Pool %d of %u bytes, 100%% used\n"
                              "12 W/yn Replace %2$s by %1$-8s?\\n\\n\n"
                              "13 I Width %*d and %.*s\n"
                              "14 K first,\n   second %s\\n\n");
    // The plain compilation shows that the source itself is good before the numbered form is
    // tried.
    ASSERT_EQ(compile(dir + "/m.txt", dir + "/r.txt"), 0);
    std::string cmd = "'" + compilerPath() + "' --numbered '" + dir + "/m.txt' '" + dir + "/n.txt'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::string repo = readFile(dir + "/n.txt");
    struct Case {
        unsigned number;
        // The text gives way to the number and the inserts, with the line ends kept. Message 12
        // takes %2$s before %1$-8s, yet lists them in argument order without positions; the %% of
        // message 11 is no insert and disappears.
        const char *text;
    } cases[] = {
        {10, "[10]\n"}, {11, "[11 %d %u]"}, {12, "[12 %-8s %s]\n\n"}, {13, "[13 %*d %.*s]"}, {14, "[14 %s]\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(storedMessage(repo, c.number).text, c.text) << c.number;
    // Severity and answers stay those of the source: W is stored as 5, and /yn as two answers.
    EXPECT_EQ(storedMessage(repo, 12).severity, 5u);
    EXPECT_EQ(storedMessage(repo, 12).answers, 2u);

    // A source that the plain compiler refuses is refused in the numbered form too.
    writeFile(dir + "/bad.txt", "12 E twice %1$s %1$s\n");
    cmd = "'" + compilerPath() + "' --numbered '" + dir + "/bad.txt' '" + dir + "/b.txt' 2>/dev/null";
    EXPECT_NE(system(cmd.c_str()), 0);
    EXPECT_FALSE(exists(dir + "/b.txt"));
}

// The forms table lists every message's inserts in argument order, whatever order its text takes them in.
TEST_F(Nlsc, FormsListTheInsertsOfEveryMessage)
{
    writeFile(dir + "/m.txt", "10 E Plain text.\\n\n"
                              "11 I Pool %d of %lu bytes, 100%% used\n"
                              "12 W/yn Replace %2$s by %1$-8u?\\n\n"
                              "13 I Width %*d and %.*s at %5.2f\n");
    std::string cmd = "'" + compilerPath() + "' --forms '" + dir + "/m.txt' '" + dir + "/forms.cpp'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    const std::string forms = readFile(dir + "/forms.cpp");
    // Each * takes an int argument of its own, so %*d gives ii and %.*s gives is; with f for
    // %5.2f, whose width is fixed, message 13 has iiisf. An unsigned %u is listed as i, %lu as l.
    for (const char *row : {"{10, \"\"}", "{11, \"il\"}", "{12, \"is\"}", "{13, \"iiisf\"}"})
        EXPECT_NE(forms.find(row), std::string::npos) << row << "\n" << forms;
}
