// The public header and the example application as an application gets them: installed with the library,
// compiled by the C compiler (C99) and the C++ compiler against the installed files alone, the records laid
// out alike by the C compiler and by the library's, and the example run against the loopback test server.
#include "api/vrkapi.h"
#include "tests/api/apiserver.h"
#include "tests/support/extcmd.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// Every record of the header, and the fields whose place shows that a version's layout holds.
// clang-format off
#define VRK_RECORDS(X) \
    X(vrUint64_t) \
    X(vrkDate) \
    X(apiLevelRec) \
    X(objName) \
    X(objAttrRec) \
    X(DataBlk) \
    X(bindResultRec) \
    X(setUpRec) \
    X(optionsRec) \
    X(apiInfo) \
    X(delBack) \
    X(delArch) \
    X(deleteRec) \
    X(archSendBuff) \
    X(logEventRec) \
    X(archQueryRec) \
    X(backQueryRec) \
    X(activeQueryRec) \
    X(archReplyRec) \
    X(backReplyRec) \
    X(activeReplyRec) \
    X(mcQueryRec) \
    X(mcReplyRec) \
    X(archDetailCG) \
    X(backupDetailCG) \
    X(mcDetailReplyRec) \
    X(fsRegisterRec) \
    X(fsUpdateRec) \
    X(fsQueryRec) \
    X(fsReplyRec) \
    X(partialEntryRec) \
    X(vrkGetList)
#define VRK_FIELDS(X) \
    X(objAttrRec, sizeEst) \
    X(objAttrRec, objInfo) \
    X(DataBlk, bufferPtr) \
    X(apiInfo, serverName) \
    X(archQueryRec, descr) \
    X(backQueryRec, pointInTime) \
    X(archReplyRec, orderKeyFull) \
    X(archReplyRec, sizeEst) \
    X(backReplyRec, orderKeyFull) \
    X(activeReplyRec, objInfo) \
    X(mcDetailReplyRec, backupDet) \
    X(fsRegisterRec, fsInfo) \
    X(fsReplyRec, backStartDate) \
    X(vrkGetList, partialObjData)
// clang-format on

std::string binaryDir()
{
    const char *bin = getenv("VRK_BINARY_DIR");
    return bin ? bin : VRK_BINARY_DIR;
}

std::string readAll(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Installed : public apitest::ApiServerTest {
protected:
    std::string prefix, output;

    void SetUp() override
    {
        ApiServerTest::SetUp();
        prefix = dir.file("sdk");
        output = dir.file("output");
        ASSERT_EQ(run(std::string(VRK_CMAKE_COMMAND) + " --install '" + binaryDir() + "' --prefix '" + prefix +
                      "' --component api"),
                  0)
            << readAll(output);
    }
    // Runs the shell command with its standard output and error in output -> its exit status.
    int run(const std::string &command) { return vrktest::runProgram({"sh", "-c", command + " 2>&1"}, "", output); }
    // Compiles source (C or C++ by the compiler given) against the installed header, linking the installed
    // library when asked.
    int compile(const std::string &compiler, const std::string &source, const std::string &program, bool link)
    {
        std::string cmd = compiler + " -pedantic -Wall -Wextra -Werror " + VRK_SAMPLE_FLAGS + " -I'" + prefix +
                          "/include' '" + source + "' -o '" + program + "'";
        if (link) cmd += " -L'" + prefix + "/lib' -lApiVR -Wl,-rpath,'" + prefix + "/lib'";
        return run(cmd);
    }
};

TEST_F(Installed, HeaderStandsAloneInCAndCppWithTheLibrarysLayout)
{
    const std::string header = readAll(prefix + "/include/vrkapi.h");
    ASSERT_FALSE(header.empty());
    std::istringstream lines(header);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("#include", 0) == 0) { EXPECT_EQ(line, "#include <stdint.h>") << "nothing of the core"; }
    }

    // The C compiler lays every record out as the library's compiler does.
    std::string c = "#include <stddef.h>\n#include <stdio.h>\n#include <vrkapi.h>\nint main(void)\n{\n";
    std::ostringstream expected;
#define SIZE_LINE(t)                                                                                                   \
    c += "    printf(\"%s %lu\\n\", \"" #t "\", (unsigned long)sizeof(" #t "));\n";                                    \
    expected << #t << " " << sizeof(t) << "\n";
#define FIELD_LINE(t, f)                                                                                               \
    c += "    printf(\"%s %lu\\n\", \"" #t "." #f "\", (unsigned long)offsetof(" #t ", " #f "));\n";                   \
    expected << #t "." #f << " " << offsetof(t, f) << "\n";
    VRK_RECORDS(SIZE_LINE)
    VRK_FIELDS(FIELD_LINE)
    c += "    return 0;\n}\n";
    const std::string source = dir.file("layout.c"), program = dir.file("layout");
    std::ofstream(source) << c;
    ASSERT_EQ(compile("cc -std=c99", source, program, false), 0) << readAll(output);
    ASSERT_EQ(run("'" + program + "'"), 0);
    EXPECT_EQ(readAll(output), expected.str());

    // And as C++ of an older standard, every declaration of the header in use.
    const std::string cpp = dir.file("uses.cpp");
    std::ofstream(cpp) << "#include <vrkapi.h>\nint main()\n{\n    fsReplyRec r = fsReplyRec();\n"
                          "    vrkGetList l = vrkGetList();\n    int16_t (*get)(vrkHandle, DataBlk *) = vrkGetData;\n"
                          "    return r.version + l.version + (get ? 0 : 1);\n}\n";
    ASSERT_EQ(compile("c++ -std=c++11", cpp, dir.file("uses"), true), 0) << readAll(output);
}

TEST_F(Installed, ExampleApplicationGetsBackWhatItSent)
{
    const std::string program = dir.file("apisample");
    ASSERT_EQ(compile("cc -std=c99", std::string(VRK_SOURCE_DIR) + "/api/sample/apisample.c", program, true), 0)
        << readAll(output);
    start("REGISTER NODE SAMPLE sample COMPRESSION YES\nDEFINE COPYGROUP STANDARD STANDARD STANDARD TYPE ARCHIVE\n"
          "SET FUNCTION 3 ON\n");
    const int status = run("'" + program + "' SAMPLE sample");
    const std::string said = readAll(output);
    EXPECT_EQ(status, 0) << said << errorLog();
    for (const char *line : {"archive: /sample/data/arch \"sample archive\" archived\n",
                             "active backup: /sample/data/big class DEFAULT large one\n",
                             "get: object 0: 10 bytes in 1 calls, the same as sent\n",
                             "get: object 1: 70000 bytes in 71 calls, the same as sent\n",
                             "partial get: object 0: 50 bytes in 1 calls, the same as sent\n", "all data came back\n"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
    // Run again, it finds this run's archive copy among those of the first run and gets its range back.
    EXPECT_EQ(run("'" + program + "' SAMPLE sample"), 0) << readAll(output) << errorLog();
    EXPECT_NE(readAll(output).find("partial get: object 0: 50 bytes in 1 calls, the same as sent\n"), std::string::npos)
        << readAll(output);
    // The large object travelled compressed.
    size_t largest = 0;
    for (const std::string &l : server.verbLog()) {
        size_t at = l.find(" size=");
        if (l.find(" stored ") != std::string::npos && at != std::string::npos)
            largest = std::max<size_t>(largest, std::stoul(l.substr(at + 6)));
    }
    EXPECT_GT(largest, 1500u);
    EXPECT_LT(largest, 70000u);
}

TEST_F(Installed, WithoutPartialRetrieveTheExampleSaysSoAndKeepsWhatItGot)
{
    const std::string program = dir.file("apisample");
    ASSERT_EQ(compile("cc -std=c99", std::string(VRK_SOURCE_DIR) + "/api/sample/apisample.c", program, true), 0)
        << readAll(output);
    start("REGISTER NODE SAMPLE sample\nDEFINE COPYGROUP STANDARD STANDARD STANDARD TYPE ARCHIVE\n");
    const int status = run("'" + program + "' SAMPLE sample");
    const std::string said = readAll(output);
    EXPECT_EQ(status, 0) << said << errorLog();
    for (const char *line :
         {"get: object 1: 70000 bytes in 71 calls, the same as sent\n",
          "partial get: the server does not offer partial retrieve, left out\n", "all data came back\n"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
}

// A small application from the installed header that never hands its arguments to vrkSetUp
// (tests/api/apiclient.c).
class Application : public Installed {
protected:
    std::string program;
    void SetUp() override
    {
        Installed::SetUp();
        program = dir.file("apiclient");
        ASSERT_EQ(compile("cc -std=c99", std::string(VRK_SOURCE_DIR) + "/tests/api/apiclient.c", program, true), 0)
            << readAll(output);
    }
    // Runs the application with the arguments -> what it printed; its exit status in *status.
    std::string client(const std::string &arguments, int *status = nullptr, const std::string &environment = "")
    {
        int rc = run(environment + "'" + program + "' " + arguments);
        if (status) *status = rc;
        return readAll(output);
    }
};

TEST_F(Application, FirstSignOnUnderGeneratePasswordChangeAndTheStoredPassword)
{
    // As the super-user a plain program keeps the node's password itself; another user needs the trusted agent.
    if (geteuid() != 0) GTEST_SKIP() << "needs the super-user";
    start("SET AUTHENTICATION ON\n", "  PASSWORDACCESS GENERATE\n  NODENAME NODE1\n");
    int status = -1;
    const std::string said = client("generate secret1 fresh2", &status);
    EXPECT_EQ(status, 0) << said << errorLog();
    for (const char *line : {"first vrkInit: rc 0:", "vrkChangePW: rc 0:", "vrkSetUp: rc 0:", "second vrkInit: rc 0:"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
    // The second sign-on was given no password: the server took the new one from the password file.
    const auto log = server.verbLog();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string &l) { return l.find(" in 218 VerUpd") != std::string::npos; }));
}

TEST_F(Application, AnOwnerTheQueryWouldCutIsRefusedBeforeAnyRequest)
{
    start();
    registerFileSpaces("NODE1", "secret1", {"/app"});
    const struct {
        const char *length;
        const char *answer;
    } cases[] = {{"64", "vrkBeginQuery: rc 0:"}, {"65", "vrkBeginQuery: rc 109:"}, {"40000", "vrkBeginQuery: rc 109:"}};
    for (const auto &c : cases) {
        const size_t before = server.verbLog().size();
        const std::string said = client(std::string("owner NODE1 secret1 ") + c.length);
        EXPECT_NE(said.find(c.answer), std::string::npos) << c.length << "\n" << said;
        const auto log = server.verbLog();
        const bool asked = std::any_of(log.begin() + static_cast<long>(before), log.end(), [](const std::string &l) {
            return l.find(" in 70 ArchQry") != std::string::npos;
        });
        EXPECT_EQ(asked, std::string(c.answer).find("rc 0:") != std::string::npos) << c.length;
    }
}

TEST_F(Application, AMissingMessageFileNamesItself)
{
    const std::string empty = dir.file("empty");
    std::filesystem::create_directories(empty);
    const std::string said = client("init NODE1 secret1", nullptr, "VRKI_DIR='" + empty + "' ");
    EXPECT_NE(said.find("vrkInit: rc 610: rc = 610, vrkRCMsg error rc = 610 Unable to open message text file " + empty +
                        "/vrcameng.txt (VRKI_DIR names its directory)\n"),
              std::string::npos)
        << said;
}

// The whole install, as a user gets it: programs, messages, help and samples in the directory itself, the
// library under its versioned name with a pkg-config file; vrkc runs from there with nothing but VRK_DIR set,
// and an application builds with the flags pkg-config gives and runs.
TEST_F(Installed, WholeInstallRunsWithOnlyVrkDirAndBuildsThroughPkgConfig)
{
    const std::string full = dir.file("full");
    ASSERT_EQ(run(std::string(VRK_CMAKE_COMMAND) + " --install '" + binaryDir() + "' --prefix '" + full + "'"), 0)
        << readAll(output);
    for (const char *file : {"vrkc", "vrkadmc", "vrktca", "vrkstat", "vrcameng.txt", "en_US/vrkc.hlp", "vrk.sys.smp",
                             "vrk.opt.smp", "include/vrkapi.h", "lib/libApiVR.so", "lib/libApiVR.so.1",
                             "lib/pkgconfig/vrkapi.pc", "api/sample/apisample.c"})
        EXPECT_TRUE(std::filesystem::exists(full + "/" + file)) << file;
    ASSERT_EQ(run("readelf -d '" + full + "/lib/libApiVR.so'"), 0);
    EXPECT_NE(readAll(output).find("Library soname: [libApiVR.so.1]"), std::string::npos) << readAll(output);
    // The file itself is named after its soname: level 1, then its minor and patch numbers.
    const std::string file = std::filesystem::canonical(full + "/lib/libApiVR.so.1").filename().string();
    EXPECT_TRUE(std::regex_match(file, std::regex(R"(libApiVR\.so\.1\.[0-9]+\.[0-9]+)"))) << file;

    start("REGISTER NODE SAMPLE sample COMPRESSION YES\nDEFINE COPYGROUP STANDARD STANDARD STANDARD TYPE ARCHIVE\n"
          "SET FUNCTION 3 ON\n");
    std::ofstream(full + "/vrk.sys") << "SERVERNAME TESTSRV\n  TCPSERVERADDRESS 127.0.0.1\n  TCPPORT " << server.port()
                                     << "\n  NODENAME NODE1\n  PASSWORDACCESS PROMPT\n";
    const std::string scratch = dir.file("scratch");
    std::filesystem::create_directories(scratch);
    ASSERT_EQ(run("cd '" + scratch + "' && env -i PATH=/usr/bin:/bin HOME='" + scratch + "' VRK_DIR='" + full + "' '" +
                  full + "/vrkc' query session -password=secret1 </dev/null"),
              0)
        << readAll(output);
    EXPECT_NE(readAll(output).find("NODE1"), std::string::npos) << readAll(output);

    const std::string program = dir.file("pkgsample");
    ASSERT_EQ(run("PKG_CONFIG_PATH='" + full + "/lib/pkgconfig' && export PKG_CONFIG_PATH && cc -std=c99 " +
                  VRK_SAMPLE_FLAGS + " -o '" + program + "' '" + full +
                  "/api/sample/apisample.c' $(pkg-config --cflags --libs vrkapi)"),
              0)
        << readAll(output);
    EXPECT_EQ(run("'" + program + "' SAMPLE sample"), 0) << readAll(output) << errorLog();
    EXPECT_NE(readAll(output).find("all data came back\n"), std::string::npos) << readAll(output);
}

} // namespace
