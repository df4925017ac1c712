// The command loop run as the program against the test server: commands assembled from continued lines,
// repeated, redirected into files, run from macros with their arguments and comments, committed or rolled back
// as a unit of work, confirmed, and the exit codes that follow; a lost answer is survived in interactive mode.
#include "tests/admin/admrun.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using admrun::AdmProgramTest;
using Strings = std::vector<std::string>;

const Strings kLogin = {"-admin=boss", "-password=bosspw"};

Strings with(Strings extra)
{
    Strings all = kLogin;
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
}

bool has(const std::string &text, const std::string &what) { return text.find(what) != std::string::npos; }

using Loop = AdmProgramTest;

TEST_F(Loop, ContinuedLinesAreJoinedAndTokensRebuilt)
{
    start();
    // The texts end their lines ("~"); without a prompt nothing else would part them.
    admrun::RunResult r = run(kLogin, "echo text -\n  word~\n"
                                      "echo text \"part one\" -\n\"part two~\"\n"
                                      "echo   text    spaced~\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The server's log shows the words of each command (quotes taken off).
    EXPECT_EQ(commands(), (Strings{"1 1 echo text word~", "1 1 echo text part onepart two~", "1 1 echo text spaced~"}));
    EXPECT_TRUE(has(r.out, "\nword\n")) << r.out;
    EXPECT_TRUE(has(r.out, "\npart onepart two\n")) << "one quoted word for the server: " << r.out;
}

TEST_F(Loop, RepeatSendsTheLastCommandAgain)
{
    start();
    admrun::RunResult r = run(kLogin, "=\necho text one\n=\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(commands(), (Strings{"1 1 echo text one", "1 1 echo text one"})) << "a first = sends nothing";
}

TEST_F(Loop, RedirectionWritesTheResponseToAFileAndIsCutFromTheCommand)
{
    start();
    admrun::RunResult r = run(kLogin, "echo text first~ > out.txt\n"
                                      "echo text second~ >> out.txt\n"
                                      "echo text \"a > b\"\n"
                                      "echo text plain \\> kept.txt\n");
    EXPECT_EQ(commands(), (Strings{"1 1 echo text first~", "1 1 echo text second~", "1 1 echo text a > b",
                                   "1 1 echo text plain > kept.txt", "1 1 ROLLBACK"}));
    std::string file = admrun::readAll(dir.file("out.txt"));
    EXPECT_EQ(file, "first\nsecond\n");
    EXPECT_TRUE(has(r.out, "The output goes to the file 'out.txt'.")) << r.out;
    EXPECT_FALSE(has(r.out, "\nfirst")) << "redirected output is not shown";
    EXPECT_TRUE(has(r.out, "a > b"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("kept.txt")));
    EXPECT_EQ(r.status, 3) << "the server did not know ECHO with three words";
}

TEST_F(Loop, BadRedirectionIsNotRun)
{
    start();
    admrun::RunResult r = run(kLogin, "echo text x >\necho text y > /nonexistent/dir/f\necho text z\n");
    EXPECT_TRUE(has(r.out, "The redirection has no file name")) << r.out;
    EXPECT_TRUE(has(r.out, "'/nonexistent/dir/f' cannot be opened")) << r.out;
    EXPECT_EQ(commands(), (Strings{"1 1 echo text z"}));
    EXPECT_EQ(r.status, 0) << "commands that were not run leave the exit code alone";
}

TEST_F(Loop, MacroWorkIsOneUnitCommittedAtItsEnd)
{
    start();
    file("good.mac", "/* register two nodes */ register node %1 pw1\nregister node %2 pw2\n");
    admrun::RunResult r = run(kLogin, "macro good.mac beta gamma\nquery node\n");
    EXPECT_EQ(r.status, 0) << r.out;
    // The commit comes once the macro has ended, as a command of the terminal's.
    EXPECT_EQ(commands(),
              (Strings{"0 0 register node beta ****", "0 0 register node gamma ****", "1 1 COMMIT", "1 1 query node"}));
    EXPECT_TRUE(has(r.out, "\nBETA ") && has(r.out, "\nGAMMA ")) << r.out;
    EXPECT_TRUE(has(r.out, "KVL8000I Command:  register node beta ********")) << "commands of macros are echoed";
    EXPECT_FALSE(has(r.out, "pw1")) << "without their passwords";
}

TEST_F(Loop, FailureInAMacroRollsBackAndClosesEveryMacro)
{
    start();
    file("inner.mac", "register node beta pw1\nregister node gamma pw2\nbogus command\necho text never\n");
    file("outer.mac", "macro inner.mac\necho text ranafterwards\n");
    admrun::RunResult r = run(kLogin, "macro outer.mac\nquery node\n");
    EXPECT_EQ(commands(), (Strings{"0 0 register node beta ****", "0 0 register node gamma ****", "0 0 bogus ****",
                                   "0 0 ROLLBACK", "1 1 query node"}));
    EXPECT_TRUE(has(r.out, "KVL8001E The command ended with return code 3.")) << r.out;
    EXPECT_TRUE(has(r.out, "The macro was stopped after a failed command.")) << r.out;
    EXPECT_FALSE(has(r.out, "\nBETA ")) << "the macro's registrations were rolled back: " << r.out;
    EXPECT_TRUE(has(r.out, "\nALPHA "));
    EXPECT_FALSE(has(r.out, "ranafterwards"));
    EXPECT_EQ(r.status, 3);
}

TEST_F(Loop, ItemCommitRunsOnAfterAFailureWithoutAFinalCommit)
{
    start();
    file("m.mac", "register node beta pw1\nbogus command\nregister node gamma pw2\n");
    admrun::RunResult r = run(with({"-itemcommit"}), "macro m.mac\nquery node\n");
    EXPECT_EQ(commands(), (Strings{"1 0 register node beta ****", "1 0 bogus ****", "1 0 ROLLBACK",
                                   "1 0 register node gamma ****", "1 1 query node"}));
    EXPECT_TRUE(has(r.out, "\nBETA ") && has(r.out, "\nGAMMA ")) << r.out;
    EXPECT_EQ(r.status, 3);
}

TEST_F(Loop, MacrosNestAtMostTenDeep)
{
    start();
    file("self.mac", "macro self.mac\n");
    admrun::RunResult r = run(kLogin, "macro self.mac\necho text done\n");
    EXPECT_TRUE(has(r.out, "KVL1145E Ten macro files are open already")) << r.out;
    EXPECT_TRUE(has(r.out, "\ndone")) << "the loop reads on from standard input";
    EXPECT_EQ(r.status, 16);
}

TEST_F(Loop, CommentsAreKeptInTypedCommands)
{
    start();
    admrun::RunResult r = run(kLogin, "/* typed */ echo text x\n");
    EXPECT_EQ(commands(), (Strings{"1 1 /* typed */ echo text x", "1 1 ROLLBACK"}));
    EXPECT_EQ(r.status, 3);
}

TEST_F(Loop, AssemblyErrorsDropTheCommandWithoutARollback)
{
    start();
    admrun::RunResult r = run(kLogin, "echo text \"open\n" + std::string(300, 'x') + "\necho text fine\n");
    EXPECT_TRUE(has(r.out, "A quote in the option value is not closed")) << r.out;
    EXPECT_TRUE(has(r.out, "An input line is longer than 256 characters")) << r.out;
    EXPECT_EQ(commands(), (Strings{"1 1 echo text fine"}));
    EXPECT_EQ(r.status, 0);
}

TEST_F(Loop, ConfirmationIsAskedAndAnswered)
{
    start();
    admrun::RunResult r = run(kLogin,
                              "remove node alpha\nno\nquery node alpha\nremove node alpha\ny\nquery node alpha\n");
    EXPECT_EQ(commands(), (Strings{"1 1 remove node alpha", "1 1 query node alpha", "1 1 remove node alpha",
                                   "1 0 remove node alpha", "1 1 query node alpha", "1 1 ROLLBACK"}));
    EXPECT_TRUE(has(r.out, "The server asks you to confirm this command.")) << r.out;
    EXPECT_TRUE(has(r.out, "Node ALPHA removed.")) << r.out;
    EXPECT_TRUE(has(r.out, "no node matches")) << r.out;
    EXPECT_EQ(r.status, 4) << "the last query found nothing";
    // Confirmation is not allowed with the no-prompt option, nor in batch mode.
    start();
    admrun::RunResult noPrompt = run(with({"-noprompt"}), "remove node alpha\n");
    EXPECT_EQ(noPrompt.status, 0) << noPrompt.out;
    EXPECT_EQ(commands(), (Strings{"1 0 remove node alpha"}));
    start(std::string(admrun::kInit) + "REGISTER NODE beta pw\n");
    admrun::RunResult batch = run(with({"remove", "node", "beta"}));
    EXPECT_EQ(batch.status, 0) << batch.out;
    EXPECT_EQ(commands(), (Strings{"1 0 remove node beta"}));
}

TEST_F(Loop, BatchCommandRunsOnceAndEndsWithItsResult)
{
    start();
    struct Case {
        Strings args;
        std::string input;
        int status;
        Strings sent;
    };
    const Case cases[] = {
        {{"quit"}, "", 0, {}},
        {{"echo", "text", "hi"}, "echo text unread\n", 0, {"1 0 echo text hi"}},
        {{"bogus"}, "", 3, {"1 0 bogus", "1 0 ROLLBACK"}},
        {{"echo", "text", "\"open"}, "echo text next\necho text unread\n", 0, {"1 0 echo text next"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.front());
        size_t before = commands().size();
        admrun::RunResult r = run(with(c.args), c.input);
        EXPECT_EQ(r.status, c.status) << r.out;
        Strings sent = commands();
        EXPECT_EQ(Strings(sent.begin() + static_cast<long>(before), sent.end()), c.sent);
    }
}

TEST_F(Loop, OutputFileTakesBatchOutputAloneAndInteractiveOutputToo)
{
    start();
    admrun::RunResult batch = run(with({"-outfile=batch.txt", "echo", "text", "only-in-file"}));
    EXPECT_EQ(batch.status, 0);
    EXPECT_FALSE(has(batch.out, "only-in-file"));
    EXPECT_TRUE(has(admrun::readAll(dir.file("batch.txt")), "only-in-file"));
    admrun::RunResult loop = run(with({"-outfile=loop.txt"}), "echo text both\n");
    EXPECT_TRUE(has(loop.out, "both"));
    std::string file = admrun::readAll(dir.file("loop.txt"));
    EXPECT_TRUE(has(file, "echo text both\n")) << "the line read is kept too";
    EXPECT_TRUE(has(file, "\nboth"));
}

TEST_F(Loop, LostAnswerIsSurvivedInteractivelyAndEndsABatchRun)
{
    start(std::string(admrun::kInit) + "FAULT MALFORM BADMAGIC VERB AdmCmdResp\n");
    admrun::RunResult r = run(kLogin, "echo text spoilt\necho text fine\n");
    EXPECT_TRUE(has(r.out, "KVL8064W")) << r.out;
    EXPECT_TRUE(has(r.out, "\nfine")) << "signed on again for the next command";
    EXPECT_EQ(r.status, 136);

    start(std::string(admrun::kInit) + "FAULT MALFORM BADMAGIC VERB AdmCmdResp\n");
    admrun::RunResult batch = run(with({"echo", "text", "spoilt"}), "echo text never\n");
    EXPECT_EQ(batch.status, 136);
    EXPECT_TRUE(has(batch.out, "The highest return code was 136.")) << batch.out;
}

} // namespace
