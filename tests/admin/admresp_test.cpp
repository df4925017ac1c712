// The display of responses at a terminal: texts wrapped to the screen and continued across records, a pause
// every screenful that can cancel the rest (which is still read), no pause into a redirection file or in
// console mode, terminal texts kept out of redirection files.
#include "admin/admresp.h"
#include "tests/admin/admtest.h"
#include "tests/admin/ptyrun.h"
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace admtest;

class Display : public AdmFixture {
protected:
    // Shows the answer in a child on a terminal of rows x columns; the child's exit code is the response's
    // result, or 99 when the answer was not read to its end.
    ptyrun::Result show(const Stream &s, int rows, int columns, const std::vector<ptyrun::Answer> &answers = {})
    {
        link.inbound.clear(); // the child reads its own copy; the parent's stays as it was fed
        link.pos = 0;
        serve(s);
        return ptyrun::run(
            [this] {
                fileout = 0;
                quietmode = 0;
                int rc = ProcessCommandResponse(sess);
                fflush(stdout);
                _exit(link.unread() == 0 ? rc : 99);
            },
            rows, columns, answers);
    }
    static int count(const std::string &text, const std::string &what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(Display, TextsWrapToTheScreenAndContinueOpenLines)
{
    const std::string a20(20, 'a'), b30(30, 'b'), x200(200, 'x');
    struct Case {
        const char *what;
        Stream s;
        std::string shown;
    };
    Case cases[] = {
        {"two texts share a line", Stream().text(a20).text(b30).end(), a20 + b30},
        {"an unbroken word is hyphenated at the screen's width", Stream().text(x200).end(),
         std::string(78, 'x') + "-\n" + std::string(78, 'x') + "-\n" + std::string(44, 'x')},
        {"a tilde ends the line", Stream().text("a~b").end(), "a\nb"},
        {"an escaped tilde is shown", Stream().text("a\\~b").end(), "a~b"},
        {"a word goes to the next line whole", Stream().text(std::string(75, 'y') + " word").end(),
         std::string(75, 'y') + " \nword"},
        {"an open line too full for the next text", Stream().text(std::string(79, 'z')).text("next").end(),
         std::string(79, 'z') + "\nnext"},
        {"terminal texts wrap at the screen too", Stream().text("t~", 4).end(), "t\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ptyrun::Result r = show(c.s, 24, 80);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, c.shown);
    }
}

TEST_F(Display, PausesEveryScreenfulAndCanCancelTheRest)
{
    Stream s;
    for (int i = 1; i <= 50; ++i) s.text("line " + std::to_string(i) + "~");
    s.end(0, 50);
    const std::string prompt = "or C and Enter to stop:";

    ptyrun::Result going = show(s, 24, 80, {{prompt, "\n"}, {prompt, "\n"}});
    EXPECT_EQ(going.status, 0);
    EXPECT_EQ(count(going.output, prompt), 2) << going.output;
    EXPECT_LT(going.output.find("line 22\n"), going.output.find(prompt)) << "the 22nd line comes before the pause";
    EXPECT_GT(going.output.find("line 23\n"), going.output.find(prompt));
    EXPECT_NE(going.output.find("line 50\n"), std::string::npos);

    ptyrun::Result cancelled = show(s, 24, 80, {{prompt, "c\n"}});
    EXPECT_EQ(cancelled.status, 0) << "the rest is still read to the end record";
    EXPECT_EQ(count(cancelled.output, prompt), 1);
    EXPECT_NE(cancelled.output.find("line 22\n"), std::string::npos);
    EXPECT_EQ(cancelled.output.find("line 23"), std::string::npos) << cancelled.output;
    EXPECT_NE(cancelled.output.find("The rest of the output is not shown."), std::string::npos);
    EXPECT_NE(cancelled.output.find("The command returned 50 items."), std::string::npos);
}

TEST_F(Display, CancelledTablesArePassedOverToTheirEnd)
{
    Stream s;
    std::vector<std::vector<Value>> rows;
    for (uint32_t i = 1; i <= 40; ++i) rows.push_back({u32(i), str("row")});
    s.table("", {{"Number", 6, 2}, {"Text", 10, 1}}, rows).text("after the table~").end(0, 40);
    ptyrun::Result r = show(s, 10, 80, {{"C and Enter to stop:", "C\n"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.find("after the table"), std::string::npos);
    EXPECT_NE(r.output.find("The command returned 40 items."), std::string::npos);
}

TEST_F(Display, NoPauseIntoARedirectionFileWhichTakesLongLines)
{
    std::string path = outPath + ".redir";
    redirectfileout = fopen(path.c_str(), "w");
    ASSERT_NE(redirectfileout, nullptr);
    setvbuf(redirectfileout, nullptr, _IONBF, 0);
    redirectlevel = 0;
    Stream s;
    for (int i = 1; i <= 30; ++i) s.text("line " + std::to_string(i) + "~");
    s.text(std::string(200, 'x') + "~").text("terminal only~", 4).end(0, 30);
    ptyrun::Result r = show(s, 24, 80);
    fclose(redirectfileout);
    redirectfileout = nullptr;
    redirectlevel = -1;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "terminal only\n") << "only the terminal text reaches the screen";
    std::string file = nlstest::readFile(path);
    unlink(path.c_str());
    EXPECT_NE(file.find("line 30\n" + std::string(200, 'x') + "\n"), std::string::npos) << file;
    EXPECT_NE(file.find("The command returned 30 items."), std::string::npos);
    EXPECT_EQ(file.find("terminal only"), std::string::npos);
}

TEST_F(Display, ConsoleModeNeverPausesAndShowsEachMessageAsALineGroup)
{
    mode = ADM_MODE_CONSOLE;
    Stream s;
    for (uint32_t i = 1; i <= 30; ++i) s.console(i, "SRV", "KVQ0100I message " + std::to_string(i));
    s.end();
    ptyrun::Result r = show(s, 24, 80);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(count(r.output, "\n"), 30) << r.output;
    EXPECT_NE(r.output.find("KVQ0100I (Session: 7, Origin: SRV)  message 7\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("C and Enter"), std::string::npos);
}

} // namespace
