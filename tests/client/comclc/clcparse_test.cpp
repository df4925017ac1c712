// The command parser of vrkc: command and sub-command abbreviations, the default command, operand limits, option
// checks and command-only options, errors by message and result, the joined command line, and loop input
// (connection options refused, escape, persistent options, the end of a macro file). Each parse runs in a
// child whose standard streams are pipes, so the messages are seen as a user sees them.
#include "client/comclc/clcmain.h"
#include "client/comclc/clcparse.h"
#include "client/comclc/cledit.h"
#include "common/opt/optobj.h"
#include "common/ut/dates.h"
#include "tests/client/comclc/termtest.h"
#include "tests/support/tracecapture.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace termtest;

namespace {

// The parent only prepares the options and vrkcCB. What a parse changes stays in the child, so
// every parse in a test begins from this same state, and whatever a test wants to know must come
// back as text.
class Parser : public ::testing::Test {
protected:
    tracecapture::TraceCapture messages;

    void SetUp() override
    {
        ASSERT_TRUE(messages.openMessages());
        // The parser stores option values through this global, so it must be in place before the
        // child is started.
        optionObjectP = new_optionObject(CLIENT_BACKUP, nullptr);
        ASSERT_NE(optionObjectP, nullptr);
        InitVrkcCB(&vrkcCB);
    }
    void TearDown() override
    {
        delete_optionObject(optionObjectP);
        optionObjectP = nullptr;
    }

    // What a parse left: "rc cmd sub |op|op|".
    static std::string state(int rc)
    {
        // For example "0 33 8 |res|" means result 0, command 33, sub-command 8 and one operand.
        // With no operands a single bar remains.
        std::string s = std::to_string(rc) + " " + std::to_string(vrkcCB.cmd) + " " + std::to_string(vrkcCB.subCmd) +
                        " |";
        for (int i = 0; i < vrkcCB.operandCount; ++i) s += std::string(vrkcCB.operands[i]) + "|";
        return s;
    }

    // Parses the words as the program's arguments; extra runs in the child after the parse.
    static PipeRun batch(std::vector<std::string> words, std::function<std::string()> extra = {})
    {
        return runWithPipes(
            [&] {
                std::vector<char *> argv{const_cast<char *>("vrkc")};
                for (auto &w : words) argv.push_back(w.data());
                // Starts with an empty joined line, so that the command comes from the arguments
                // alone.
                vrkcCB.line[0] = '\0';
                int rc = clcParseCmdLine(static_cast<int>(argv.size()), argv.data(), nullptr);
                // The state is taken after the parse, and extra runs in the same child, since the
                // parent's copies of vrkcCB and the options never see the result.
                return state(rc) + (extra ? " " + extra() : "");
            },
            "");
    }
};

TEST_F(Parser, CommandsAndSubCommandsByAbbreviation)
{
    // How much of a word is given decides the command: "res" is 4 but "RESTA" is 33, and "q t"
    // gives sub-command 10 while "q tsa" gives 14. Case does not matter. A sub-command word also
    // stays in the operand list, so code that reads the operands has to step over it.
    struct Case {
        std::vector<std::string> words;
        std::string state;
    } cases[] = {
        {{"res"}, "0 4 0 |"},
        {{"RESTA", "res"}, "0 33 8 |res|"},
        {{"ret"}, "0 5 0 |"},
        {{"qui"}, "0 99 0 |"},
        {{"Q", "sess"}, "0 7 11 |sess|"},
        {{"se"}, "0 6 0 |"},
        {{"set", "pa"}, "0 11 7 |pa|"},
        {{"sch"}, "0 12 0 |"},
        {{"incr"}, "0 3 0 |"},
        {{"?"}, "0 2 0 |"},
        {{"ma", "m.mac"}, "0 24 0 |m.mac|"},
        {{"loop"}, "0 9 0 |"},
        {{"q", "t"}, "0 7 10 |t|"},
        {{"q", "tsa"}, "0 7 14 |tsa|"},
        {{"del", "d"}, "0 10 4 |d|"},
        {{"q", "inclexcl"}, "0 7 13 |inclexcl|"},
        {{"can", "r"}, "0 32 8 |r|"},
        {{"a", "/home/a", "/home/b"}, "0 1 0 |/home/a|/home/b|"},
        {{"res", "/home/a b", "/tmp/"}, "0 4 0 |/home/a b|/tmp/|"},
    };
    for (const Case &c : cases) {
        PipeRun run = batch(c.words);
        EXPECT_EQ(run.result, c.state) << c.words[0];
        // A successful parse is silent on both streams.
        EXPECT_EQ(run.err, "") << c.words[0];
        EXPECT_EQ(run.out, "") << c.words[0];
    }
}

TEST_F(Parser, ErrorsByMessageAndResult)
{
    // One character over and exactly at the limit of 64 for the name given with -fromnode.
    const std::string w65(65, 'N'), w64(64, 'N');
    std::vector<std::string> many = {"inc"};
    // The command plus 21 operands, one more than INCREMENTAL takes.
    for (int i = 0; i < 21; ++i) many.push_back("/f" + std::to_string(i));
    struct Case {
        std::vector<std::string> words;
        int rc;
        // The two streams are kept apart because the parser uses both: a wrong sub-command is
        // reported on standard output, a refused option mostly on standard error.
        std::string out, err;
    };
    // A date that does not parse is answered with today's date in the format in force.
    nfDate now{};
    dateLocal(&now);
    char dayText[32] = "", timeText[32] = "";
    // Formatted in the parent with the same options the child inherits, so both write the date in
    // the same style.
    psDateFormat(&now, dayText, timeText);
    const std::string today = dayText;
    // The result depends on the command as well as on the mistake: -inactive is refused with the
    // same message for INCREMENTAL and LOOP, but with -1 for the first and 400 for the second.
    // Unclosed quotes give 177, and options that exclude each other give 1.
    const Case cases[] = {
        // A first word that is no command, before the default command LOOP, which takes no operand: an
        // unknown command, as the command loop says.
        {{"sc"}, -1, format(1141, "sc"), ""},
        {{"q"}, -1, format(1139, "", "QUERY"), ""},
        {{"q", "ts"}, -1, format(1139, "ts", "QUERY"), ""},
        {{"q", "-quiet"}, -1, format(1138, "q"), ""},
        {{"help", "me"}, -1, format(1038, "me") + format(1820, "me"), ""},
        {{"sched", "a", "b"}, -1, "", format(1102) + format(1133)},
        {{"res", "a", "b", "c"}, -1, "", format(1102) + format(1133)},
        {{"q", "backup", "a", "b"}, -1, "", format(1102) + format(1133)},
        {{"set", "password", "a", "b", "c", "d"}, -1, "", format(1102) + format(1133)},
        {many, -1, "", format(1102) + format(1133)},
        {{"inc", "-bogus"}, 400, "", format(1107, "-bogus")},
        {{"inc", "-language=x"}, 400, "", format(1107, "-language")},
        {{"inc", "-inactive"}, -1, "", format(1108, "-inactive", "INCREMENTAL")},
        {{"loop", "-inactive"}, 400, "", format(1108, "-inactive", "LOOP")},
        {{"sel", "-nodename=x"}, -1, "", format(1107, "-nodename")},
        {{"res", "-latest", "-pick"}, 1, "", format(1117)},
        {{"inc", "-dirsonly", "-filesonly"}, 1, "", format(1143)},
        {{"res", "-fromnode="}, -1, "", format(1107, "")},
        {{"res", "-fromnode=" + w65}, -1, "", format(1107, w65.c_str())},
        {{"res", "-fromdate=13/45/2020"}, -1, "", format(1070, "13/45/2020", "-fromdate", today.c_str())},
        {{"res", "-preservepath=nob"}, 400, format(1038, "nob"), ""},
        {{"ar", "-archmc="}, -1, "", format(1107, "")},
        {{"inc", "\"/home"}, 177, "", format(1125, "\"/home ")},
        {{"ar", "-desc=\"x"}, 177, "", format(1125, "-desc=\"x")},
        {{"inc", "-subdir=maybe"}, 400, "", format(1062, "maybe", "-subdir")},
    };
    for (const Case &c : cases) {
        PipeRun run = batch(c.words);
        // Compares just the first field, so "-1 3 0 |" counts as "-1". What a failed parse leaves
        // in the command and operand fields is left open.
        EXPECT_EQ(run.result.substr(0, run.result.find(' ')), std::to_string(c.rc))
            << c.words[0] << " " << c.words.back();
        EXPECT_EQ(run.out, c.out) << c.words[0] << " " << c.words.back();
        EXPECT_EQ(run.err, c.err) << c.words[0] << " " << c.words.back();
    }
    // The limits themselves are accepted.
    many.pop_back();
    EXPECT_EQ(batch(many).result.substr(0, 2), "0 ");
    EXPECT_EQ(batch({"res", "-fromnode=" + w64}).result.substr(0, 2), "0 ");
}

TEST_F(Parser, CommandOptionsAreStored)
{
    // Mixes full names with the short form -pp and puts the operand last, to show that options are
    // taken out of the operand list.
    PipeRun run = batch({"res", "-fromnode=other", "-fromowner=joe", "-todate=12/31/2020", "-totime=10:11:12", "-pp=n",
                         "-inactive", "-subdir=yes", "-quiet", "/home/*"},
                        [] {
                            const vrkcCB_t &c = vrkcCB;
                            char text[640];
                            // The year is kept as two bytes, high byte first: 07 e4 is 7 * 256 +
                            // 228 = 2020. The single option -quiet must show up twice, as msgMode
                            // 0 and as verbose 0.
                            snprintf(text, sizeof text, "%s %s %d %02x%02x-%u-%u %u:%u:%u pp%u in%d sub%d msg%d v%d",
                                     c.nodeName, c.ownerName, c.toDateGiven, c.toDate.year[0], c.toDate.year[1],
                                     c.toDate.mon, c.toDate.day, c.toDate.hour, c.toDate.min, c.toDate.sec,
                                     c.preservePath, c.inactive, optionObjectP->optP->subdir,
                                     optionObjectP->optP->msgMode, c.verbose);
                            return std::string(text);
                        });
    EXPECT_EQ(run.result, "0 4 0 |/home/*| other joe 1 07e4-12-31 10:11:12 pp0 in1 sub1 msg0 v0") << run.err;

    // The management class is stored in capitals, so "std" comes back as "STD", while the
    // description keeps its case and its blanks.
    run = batch({"ar", "-archmc=std", "-description=my own words", "/home/a"},
                [] { return std::string(optionObjectP->optP->archMC.mcName) + "," + vrkcCB.description; });
    EXPECT_EQ(run.result, "0 1 0 |/home/a| STD,my own words") << run.err;

    run = batch({"q", "tr", "-on"}, [] { return std::string(1, vrkcCB.traceSelector); });
    EXPECT_EQ(run.result, "0 7 10 |tr| e");

    // Nothing but a common option: LOOP runs with it.
    run = batch({"-quiet"}, [] { return std::to_string(optionObjectP->optP->msgMode); });
    EXPECT_EQ(run.result, "0 9 0 | 0");

    // The description is cut to 254 characters.
    run = batch({"ar", "-des=" + std::string(300, 'd')}, [] { return std::to_string(strlen(vrkcCB.description)); });
    EXPECT_EQ(run.result, "0 1 0 | 254");
}

TEST_F(Parser, JoinedLineQuotesBlanksAndHidesPassword)
{
    PipeRun run = runWithPipes(
        [] {
            // Writable strings are needed because remakeCmdLine changes the arguments it is given.
            std::string a0 = "vrkc", a1 = "set", a2 = "-password=two words", a3 = "-desc=a b", a4 = "x y";
            char *argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data()};
            char line[CLC_LINE_SIZE];
            // Leaves out the program name and puts a blank after each word, the last included. For
            // an option just the value is quoted, for a plain word the whole word.
            remakeCmdLine(5, argv, line);
            return std::string(line) + "#" + argv[2] + "#" + argv[3];
        },
        "");
    // The password value is cut from argv[2], but the joined line still holds it, so that line
    // must be treated as secret. Other options such as argv[3] are left as they were.
    EXPECT_EQ(run.result, "set -password=\"two words\" -desc=\"a b\" \"x y\" #-password#-desc=a b");
}

TEST_F(Parser, LoopInput)
{
    // Each line of standard input is one parse in LOOP mode.
    PipeRun run = runWithPipes(
        [] {
            // In loop mode the parser takes its line from the editor instead of argv. The editor
            // is started for plain input because standard input is a pipe here.
            vrkcCB.loop = 1;
            StartEditor(&vrkcCB.editor, 1);
            std::string s;
            // All six lines are parsed in one child, so this test does see what one command leaves
            // behind for the next.
            for (int i = 0; i < 6; ++i) {
                int rc = clcParseCmdLine(0, nullptr, nullptr);
                // Recording subdir after every line shows how long an option lasts: it is 1 for
                // the line that gives -subdir=yes and back to 2 for the "inc" after it.
                s += state(rc) + " sub" + std::to_string(optionObjectP->optP->subdir) + ";";
            }
            return s;
        },
        "-quiet\n\n  inc -subdir=yes /a\ninc\nq sess -servername=x\n\x1b\n");
    // In order: an option without a command is refused here, though as a program argument it would
    // start LOOP; an empty line gives 1; a connection option gives 400; and the escape byte gives
    // command 98.
    EXPECT_EQ(run.result,
              "-1 0 0 | sub2;1 0 0 | sub2;0 3 0 |/a| sub1;0 3 0 | sub2;400 7 11 |sess| sub2;0 98 0 | sub2;");
    EXPECT_EQ(run.out, format(1141, "-quiet"));
    EXPECT_EQ(run.err, format(1808, "-servername"));
}

TEST_F(Parser, MacroEndGivesNoCommand)
{
    // An array and not a literal, since mkstemp writes the final name into it.
    char path[] = "/tmp/vrk-macro-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "q tr\n", 5), 5);
    close(fd);
    PipeRun run = runWithPipes(
        [&] {
            vrkcCB.verbose = 0;
            // Sets by hand what an open macro file looks like: the file in the first slot, the
            // same file as current input and a nesting depth of 1.
            vrkcCB.macroFiles[0] = fopen(path, "r");
            vrkcCB.input = vrkcCB.macroFiles[0];
            vrkcCB.macroNesting = 1;
            std::string s = state(clcParseCmdLine(0, nullptr, nullptr));
            // The second parse meets the end of the file. It must give command 0 without an error,
            // lower the nesting to 0 and turn the input back to standard input.
            s += ";" + state(clcParseCmdLine(0, nullptr, nullptr));
            return s + ";" + std::to_string(vrkcCB.macroNesting) + (vrkcCB.input == stdin ? " stdin" : "");
        },
        "");
    unlink(path);
    EXPECT_EQ(run.result, "0 7 10 |tr|;0 0 0 |;0 stdin");
}

} // namespace

namespace {

TEST_F(Parser, PasswordsStayOutOfTheTrace)
{
    PipeRun run = runWithPipes(
        [this] {
            // The trace is switched on inside the child, where the parse happens. If that fails,
            // the returned text does not begin with result 0 and the first check below reports it.
            if (!messages.begin("GENERAL")) return std::string("no trace");
            // The option is abbreviated on purpose: hiding the value must follow the option that
            // was recognised and not its full spelling.
            std::string a0 = "vrkc", a1 = "q", a2 = "sess", a3 = "-passw=Secret9", a4 = "-quiet";
            char *argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data()};
            vrkcCB.line[0] = '\0';
            int rc = clcParseCmdLine(5, argv, nullptr);
            return std::to_string(rc) + "\n" + messages.end();
        },
        "");
    EXPECT_EQ(run.result.substr(0, 2), "0\n") << run.err;
    // Searches the whole trace, so the value may not slip in through the joined command line or
    // any other entry either.
    EXPECT_EQ(run.result.find("Secret9"), std::string::npos) << run.result;
    // Proves that the option was traced at all; with an empty trace the search for the secret
    // would succeed for the wrong reason. The next check shows that an option without a value is
    // not masked.
    EXPECT_NE(run.result.find("'-passw', value: '********'"), std::string::npos) << run.result;
    EXPECT_NE(run.result.find("'-quiet', value: 'No value supplied'"), std::string::npos) << run.result;
}

} // namespace
