// The listing helpers of vrkc's queries: the size column of objects stored through the programming interface,
// the backup and archive lines, VrcDisplayResp cutting a line to the screen width under one page heading, on a
// terminal of known width and in a pipe, the listing of restartable restores, and how QUERY ACCESS takes the
// server's end of an empty rule list.
#include "client/comclc/clcmain.h"
#include "client/comclc/clquery.h"
#include "common/ba/restobj.h"
#include "common/fio/fioattr.h"
#include "common/fs/corrtab.h"
#include "tests/client/comclc/termtest.h"
#include "tests/support/sessfixture.h"
#include "tests/support/tracecapture.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using termtest::format;

namespace {

class Listing : public ::testing::Test {
protected:
    tracecapture::TraceCapture messages;
    void SetUp() override { ASSERT_TRUE(messages.openMessages()); }

    static ServerAttrib copy(uint8_t state, uint16_t year2 = 2025)
    {
        ServerAttrib s{};
        s.state = state;
        s.date1 = {{0x07, 0xE8}, 2, 29, 13, 5, 9}; // 2024-02-29 13:05:09
        s.date2 = {{static_cast<uint8_t>(year2 >> 8), static_cast<uint8_t>(year2)}, 12, 31, 0, 0, 0};
        return s;
    }
    static Attrib object(uint64_t size, uint8_t format)
    {
        Attrib a{};
        a.format = format;
        a.size = pkSet64(static_cast<uint32_t>(size >> 32), static_cast<uint32_t>(size));
        return a;
    }
};

TEST_F(Listing, SizeColumnOfProgrammingInterfaceObjects)
{
    struct Case {
        uint64_t size;
        uint8_t format;
        const char *column;
    } cases[] = {
        {1000, 2, "API        1000 B"},
        {99614720, 2, "API    99614720 B"},
        {99614721, 2, "API       99614 K"},
        {100000000, 2, "API      100000 K"},
        {(1ULL << 40) + 1, 2, "API     1099511 M"},
        {(1ULL << 46) + 1, 2, "API       70368 G"},
        {(1ULL << 56) + 1, 2, "API       72057 T"},
        {4294967295ULL, 2, "API     UNKNOWN  "},
        {~0ULL, 2, "API     UNKNOWN  "},
        // Other objects: the byte count.
        {100000000, 1, "        100000000"},
        {4294967295ULL, 1, "       4294967295"},
    };
    const ServerAttrib s = copy(1);
    for (const Case &c : cases) {
        const Attrib a = object(c.size, c.format);
        char line[256];
        clcBackupLine(&a, &s, "CLASS", "/fs", "/d", "/f", line, sizeof line);
        EXPECT_EQ(std::string(line).substr(0, 17), c.column) << c.size;
        clcArchiveLine(&a, &s, "/fs", "/d", "/f", "desc", line, sizeof line);
        EXPECT_EQ(std::string(line).substr(0, 17), c.column) << c.size;
    }
}

TEST_F(Listing, BackupAndArchiveLines)
{
    const Attrib a = object(42, 1);
    char line[256];
    ServerAttrib active = copy(1), inactive = copy(2);
    clcBackupLine(&a, &active, "AVERYLONGCLASSNAME", "/home", "/ann", "/notes.txt", line, sizeof line);
    EXPECT_STREQ(line, "               42  02/29/2024 13:05:09    AVERYLONGC  A  /home/ann/notes.txt");
    clcBackupLine(&a, &inactive, "STANDARD", "/home", "", "/", line, sizeof line);
    EXPECT_STREQ(line, "               42  02/29/2024 13:05:09    STANDARD    I  /home/");

    clcArchiveLine(&a, &active, "/home", "/ann", "/notes.txt", "Q1 report", line, sizeof line);
    EXPECT_STREQ(line, "               42  02/29/2024 13:05:09    /home/ann/notes.txt 12/31/2025 Q1 report");
    // An archive copy kept for ever.
    ServerAttrib never = copy(1, 65535);
    clcArchiveLine(&a, &never, "/home", "/ann", "/notes.txt", "", line, sizeof line);
    char neverText[NL_MSG_MAX];
    nlsprintf(neverText, 11040);
    EXPECT_EQ(std::string(line),
              std::string("               42  02/29/2024 13:05:09    /home/ann/notes.txt ") + neverText + " ");
}

// Shows the texts through VrcDisplayResp in a child whose standard output is a pipe -> what appeared, and the
// results.
termtest::PipeRun showInPipe(const std::vector<std::string> &texts)
{
    return termtest::runWithPipes(
        [&]() -> std::string {
            std::string results;
            int counter = 0;
            for (const std::string &t : texts) results += std::to_string(VrcDisplayResp(t.c_str(), &counter)) + " ";
            fflush(stdout);
            return results;
        },
        "");
}

TEST_F(Listing, LinesCutToTheScreenWidthUnderOneHeading)
{
    InitVrkcCB(&vrkcCB);
    vrkcCB.cmd = CMD_QUERY;
    vrkcCB.subCmd = SUB_BACKUP;
    const std::string twice(80, 'a'), longer = std::string(80, 'b') + "c", huge(3000, 'd');
    termtest::PtyOptions narrow;
    narrow.cols = 41; // 40 usable columns
    termtest::PtyChild child;
    ASSERT_TRUE(child.start(
        [&](int result) {
            std::string results;
            int counter = 0;
            for (const std::string &t : {twice, std::string("abc   \n\n"), std::string(), std::string("\n"), longer})
                results += std::to_string(VrcDisplayResp(t.c_str(), &counter)) + " ";
            results += std::to_string(counter);
            fflush(stdout);
            termtest::sendFrame(result, 'R', results);
            return 0;
        },
        narrow));
    char tag;
    std::string results;
    ASSERT_TRUE(child.next(&tag, &results));
    child.finish();
    // One empty text shows nothing; the counter counts the pieces.
    EXPECT_EQ(results, "0 0 999 0 0 7");
    const std::string expected = format(11017) + format(11018) + std::string(40, 'a') + "\n" + std::string(40, 'a') +
                                 "\nabc\n\n" + std::string(40, 'b') + "\n" + std::string(40, 'b') + "\nc\n";
    EXPECT_EQ(child.screen, termtest::onScreen(expected));

    // In a pipe the width is 1024 and a text is taken up to 2046 characters.
    termtest::PipeRun r = showInPipe({huge});
    EXPECT_EQ(r.result, "0 ");
    EXPECT_EQ(r.out, format(11017) + format(11018) + std::string(1024, 'd') + "\n" + std::string(1022, 'd') + "\n");
}

// An options-info string as a server-driven restore carries it: preserve-path, replace and subdirectory bytes,
// the source and the destination (each a 16-bit length counting its zero, then the bytes), the if-newer byte.
std::vector<unsigned char> optionsInfo(const std::string &source, const std::string &dest)
{
    std::vector<unsigned char> b = {1, 2, 1};
    for (const std::string *text : {&source, &dest}) {
        const size_t n = text->empty() ? 0 : text->size() + 1;
        b.push_back(static_cast<unsigned char>(n >> 8));
        b.push_back(static_cast<unsigned char>(n));
        b.insert(b.end(), text->c_str(), text->c_str() + n);
    }
    b.push_back(0);
    return b;
}

TEST_F(Listing, RestartableRestoresUnderTheirHeading)
{
    InitVrkcCB(&vrkcCB);
    vrkcCB.cmd = CMD_QUERY;
    vrkcCB.subCmd = SUB_RESTORE;
    RestartList_t *list = new_RestartList();
    ASSERT_NE(list, nullptr);
    OptionsInfo_t info{};
    info.startDate = {{0x07, 0xE8}, 2, 29, 13, 5, 9};
    for (const char *dest : {"/back/", ""}) {
        const std::vector<unsigned char> text = optionsInfo("/home/ann/*", dest);
        ASSERT_NE(list->AddRestartItem(list, &info, text.data(), static_cast<uint16_t>(text.size()), "NODE1", "ann"),
                  nullptr);
    }
    termtest::PipeRun r = termtest::runWithPipes(
        [&]() -> std::string {
            VrcPrintRestQryResp(list);
            fflush(stdout);
            return "";
        },
        "");
    delete_RestartList(list);
    std::string expected = format(11560);
    for (int i = 1; i <= 2; ++i) {
        for (const std::string &line : {format(11561, i), format(11562, "02/29/2024", "13:05:09"), format(11563, "ann"),
                                        format(11564, "/home/ann/*"), i == 1 ? format(11565, "/back/") : format(11566)})
            expected += line + "\n";
        expected += "\n";
    }
    EXPECT_EQ(r.out, expected);
}

// QUERY ACCESS over a scripted server: a node without rules is a complete answer however the server ends the
// empty list (with a commit, or with "nothing matched", which a server may send), never a failure; an abort for
// another reason stays one.
class AccessList : public fakelink::SessionFixture {
protected:
    tracecapture::TraceCapture messages;
};

TEST_F(AccessList, NoRuleIsAnAnswerHoweverTheServerEndsTheList)
{
    ASSERT_TRUE(messages.openMessages());
    const struct {
        const char *end;
        unsigned char vote, reason;
        int rc;
    } cases[] = {{"commit", 1, 0, 0}, {"nothing matched", 2, 2, 0}, {"a server failure", 2, 5, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.end);
        // Each run is a child of its own: the script starts afresh.
        link.inbound.clear();
        link.pos = 0;
        link.feed(fakelink::verb(VB_Ping));
        link.feed(fakelink::verb(VB_EndTxn, {2, 2})); // the node has no file space
        link.feed(fakelink::verb(VB_EndTxn, {c.vote, c.reason}));
        vrkcCB.sess = sess;
        vrkcCB.fsTable = new_CorrSTable(sess, "NODE1");
        ASSERT_NE(vrkcCB.fsTable, nullptr);
        termtest::PipeRun r = termtest::runWithPipes([] { return std::to_string(PrintAccess(0)); }, "");
        EXPECT_EQ(r.result, std::to_string(c.rc)) << r.out << r.err;
        if (c.rc == 0) { EXPECT_NE(r.out.find(format(1148, "Query Access")), std::string::npos) << r.out; }
        delete_CorrSTable(vrkcCB.fsTable);
        vrkcCB.fsTable = nullptr;
        vrkcCB.sess = nullptr;
    }
}

} // namespace
