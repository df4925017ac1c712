// Process set-up and clean-up of the programming interface: explicit set-up and clean-up, the directories from
// the set-up record or the environment, the refusals that change nothing, and failed set-ups that leave nothing
// behind, with their messages in the error log.
#include "api/apisetup.h"
#include "api/vrkapi.h"
#include "common/opt/optobj.h"
#include "common/unx/psos.h"
#include "tests/support/extcmd.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A file that doesn't exist reads as an empty string, so a test that expects an empty log passes
// whether or not the log was ever created.
std::string readText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The library's files in a temporary directory named by VRKI_DIR, VRKI_CONFIG and VRKI_LOG: the message
// repository of this build, a system option file and a client option file.
class ProcessSetUp : public ::testing::Test {
protected:
    vrktest::TempDir dir;
    std::string lib, log, config;

    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        lib = dir.file("lib");
        log = dir.file("log");
        config = lib + "/vrk.opt";
        std::filesystem::create_directories(lib);
        std::filesystem::create_directories(log);
        // A directory in the environment takes precedence over the one compiled in, so the tests
        // can run against a build that has been moved.
        const char *bin = getenv("VRK_BINARY_DIR");
        std::filesystem::copy_file(std::string(bin ? bin : VRK_BINARY_DIR) + "/vrcameng.txt", lib + "/vrcameng.txt");
        std::ofstream(lib + "/vrk.sys") << "SERVERNAME TESTSRV\n  TCPSERVERADDRESS 127.0.0.1\n  TCPPORT 1601\n";
        std::ofstream(config) << "TAPEPROMPT YES\n";
        setenv("VRKI_DIR", lib.c_str(), 1);
        setenv("VRKI_CONFIG", config.c_str(), 1);
        setenv("VRKI_LOG", log.c_str(), 1);
    }
    void TearDown() override
    {
        // The result is ignored because vrkCleanUp returns 0 when nothing is set up, so tests that
        // cleaned up themselves and tests that stop half-way can both end here. Without it the
        // next test's vrkSetUp would be refused.
        vrkCleanUp(0);
        unsetenv("VRKI_DIR");
        unsetenv("VRKI_CONFIG");
        unsetenv("VRKI_LOG");
    }
    std::string errorLog() const { return readText(log + "/vrierror.log"); }
    // There is one static record, cleared on every call. A new call therefore empties what an
    // earlier pointer shows, and field addresses taken before it stay valid.
    static setUpRec *record(uint16_t version)
    {
        static setUpRec rec;
        memset(&rec, 0, sizeof rec);
        rec.version = version;
        return &rec;
    }
};

TEST_F(ProcessSetUp, ExplicitSetUpFromTheEnvironmentUntilCleanUp)
{
    EXPECT_EQ(vrkCleanUp(0), 0) << "nothing set up: nothing to do";
    EXPECT_EQ(optionObjectP, nullptr);

    ASSERT_EQ(vrkSetUp(0, nullptr), 0);
    ASSERT_NE(optionObjectP, nullptr);
    EXPECT_EQ(globalSetup, 1u);
    clientOptions *o = optionObjectP->optP;
    EXPECT_EQ(lib, o->vr_dir);
    EXPECT_EQ(config, o->vr_config);
    EXPECT_EQ(log, o->vr_log);
    EXPECT_EQ(log + "/vrierror.log", o->error_log);
    EXPECT_STREQ(o->serverName, "TESTSRV");
    EXPECT_EQ(o->tcpPortNum, 1601);
    EXPECT_EQ(o->tapePrompt, 1u);
    // Without an argument vector the platform layer takes the library directory as the program's place.
    ASSERT_NE(gosSystemInfo.identity, nullptr);
    // The trailing slash belongs to the value: it is a directory prefix, in the same form as the
    // one cut from argv[0] when a record supplies it.
    EXPECT_EQ(lib + "/", gosSystemInfo.identity);

    optionObject *first = optionObjectP;
    // A second set-up is refused for either mtFlag value and must leave the first object in place,
    // not replace it.
    EXPECT_EQ(vrkSetUp(0, nullptr), VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(optionObjectP, first);
    EXPECT_EQ(vrkSetUp(1, nullptr), VRK_RC_BAD_CALL_SEQUENCE);

    EXPECT_EQ(vrkCleanUp(0), 0);
    EXPECT_EQ(optionObjectP, nullptr);
    EXPECT_EQ(globalSetup, 0u);
    EXPECT_EQ(gosSystemInfo.identity, nullptr);
    ASSERT_EQ(vrkSetUp(1, nullptr), 0) << "mtFlag 1 sets up as 0 does";
    EXPECT_EQ(vrkCleanUp(1), 0);
    EXPECT_EQ(optionObjectP, nullptr);
    // The refused second set-ups must not have written a message either.
    EXPECT_EQ(errorLog(), "");
}

TEST_F(ProcessSetUp, RecordFieldsReplaceTheEnvironment)
{
    vrktest::TempDir other;
    std::string lib2 = other.file("lib"), log2 = other.file("log");
    std::filesystem::create_directories(lib2);
    std::filesystem::create_directories(log2);
    std::filesystem::copy_file(lib + "/vrcameng.txt", lib2 + "/vrcameng.txt");
    std::ofstream(lib2 + "/vrk.sys") << "SERVERNAME OTHER\n  TCPSERVERADDRESS 127.0.0.1\n";
    std::ofstream(lib2 + "/my.opt") << "TAPEPROMPT NO\n";

    struct Case {
        uint16_t version;
        bool fields;
        const char *logName;
        std::string dir, configFile, errorLog, server;
    } cases[] = {
        {1, true, "ignored.log", lib2, lib2 + "/my.opt", log2 + "/vrierror.log", "OTHER"},
        {2, true, "apitest.log", lib2, lib2 + "/my.opt", log2 + "/apitest.log", "OTHER"},
        {2, false, "", lib, config, log + "/vrierror.log", "TESTSRV"}, // empty fields: the environment
    };
    for (const Case &c : cases) {
        // Clearing the record matters for the last row, which would otherwise still carry the
        // paths copied in by the row before it.
        setUpRec *rec = record(c.version);
        if (c.fields) {
            strcpy(rec->vrkiDir, lib2.c_str());
            strcpy(rec->vrkiConfig, (lib2 + "/my.opt").c_str());
            strcpy(rec->vrkiLog, log2.c_str());
        }
        strcpy(rec->logName, c.logName);
        char program[] = "/usr/bin/true";
        // The platform layer keeps this very pointer, as the comparison below shows, so the vector
        // has to outlive the set-up. That is why vrkCleanUp runs inside the loop body, before the
        // array goes out of scope.
        char *argv[] = {program, nullptr};
        rec->argv = argv;
        ASSERT_EQ(vrkSetUp(0, rec), 0) << c.version << " " << c.logName;
        clientOptions *o = optionObjectP->optP;
        EXPECT_EQ(c.dir, o->vr_dir);
        EXPECT_EQ(c.configFile, o->vr_config);
        EXPECT_EQ(c.errorLog, o->error_log);
        EXPECT_EQ(c.server, o->serverName);
        EXPECT_EQ(gosSystemInfo.argv, argv);
        // The program's place is argv[0] up to and including its last slash: "/usr/bin/true" gives
        // "/usr/bin/".
        EXPECT_STREQ(gosSystemInfo.identity, "/usr/bin/");
        EXPECT_EQ(vrkCleanUp(0), 0);
    }
}

TEST_F(ProcessSetUp, RefusedRecordsChangeNothing)
{
    setUpRec *rec = record(0);
    EXPECT_EQ(vrkSetUp(0, rec), VRK_RC_UNSUPPORTED_VERSION);
    EXPECT_EQ(optionObjectP, nullptr);
    // Names that do not fit their option fields would name other directories and files.
    for (char *field : {rec->vrkiDir, rec->vrkiConfig, rec->vrkiLog}) {
        // Clearing the record here leaves one overlong field per round, so each of the three is
        // shown to be checked by itself. The loop's pointers remain good because record returns
        // the same static storage.
        rec = record(1);
        memset(field, 'a', 1023);
        field[0] = '/';
        EXPECT_EQ(vrkSetUp(0, rec), 109);
        EXPECT_EQ(optionObjectP, nullptr);
    }
    rec = record(2);
    // The name fills the field to its last byte with no terminator, so its length has to be judged
    // within the field's size.
    memset(rec->logName, 'a', sizeof rec->logName);
    EXPECT_EQ(vrkSetUp(0, rec), 109);
    EXPECT_EQ(optionObjectP, nullptr);
    rec->version = 1; // the same bytes are not read in a version 1 record
    // Success also shows that the refusals above left no set-up in force. TearDown ends this one.
    ASSERT_EQ(vrkSetUp(0, rec), 0);
}

TEST_F(ProcessSetUp, FailedSetUpLeavesNothingBehind)
{
    std::filesystem::remove(lib + "/vrk.sys");
    EXPECT_EQ(vrkSetUp(0, nullptr), VRK_RC_NO_SYSTEM_OPTFILE);
    EXPECT_EQ(optionObjectP, nullptr);
    EXPECT_EQ(globalSetup, 0u);
    std::string logged = errorLog();
    EXPECT_NE(logged.find("KVL1035E"), std::string::npos) << logged;
    EXPECT_NE(logged.find(lib + "/vrk.sys"), std::string::npos) << logged;
    EXPECT_NE(logged.find("KVL0263E"), std::string::npos) << logged;

    std::ofstream(config) << "TAPEPROMPT sometimes\n";
    EXPECT_EQ(vrkSetUp(0, nullptr), 400);
    EXPECT_EQ(optionObjectP, nullptr);
    logged = errorLog();
    EXPECT_NE(logged.find("KVL1036E Option error: keyword 'TAPEPROMPT' in '" + config + "', line 1"), std::string::npos)
        << logged;

    std::filesystem::remove(lib + "/vrcameng.txt");
    // The bad option file and the missing vrk.sys are both still there, yet the result is 610: the
    // repository is opened before either can decide the outcome.
    EXPECT_EQ(vrkSetUp(0, nullptr), 610) << "the message repository cannot be opened";
    EXPECT_EQ(optionObjectP, nullptr);
}

} // namespace
