// Test fixture of the programming interface against the loopback test server: a library directory with the
// message repository and option files in a temporary directory (VRKI_DIR, VRKI_CONFIG, VRKI_LOG point there),
// the server with two registered nodes and a standard policy, sign-on through vrkInit, and the clean-up of
// whatever handle and set-up a test leaves.
#pragma once
#include "api/apianchor.h"
#include "api/apisetup.h"
#include "api/vrkapi.h"
#include "common/com/sessfwd.h"
#include "common/cu/cufs.h"
#include "tests/support/extcmd.h"
#include "tests/support/testserver.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

namespace apitest {

// An object name of the three parts and the type.
inline objName objNameOf(const char *fs, const char *hl, const char *ll, uint8_t type = VRK_OBJ_FILE)
{
    objName n{};
    strcpy(n.fs, fs);
    strcpy(n.hl, hl);
    strcpy(n.ll, ll);
    n.objType = type;
    return n;
}

inline const char *kPolicy = "DEFINE DOMAIN STANDARD BACKRETENTION 31 ARCHRETENTION 366\n"
                             "DEFINE POLICYSET STANDARD STANDARD\n"
                             "DEFINE MGMTCLASS STANDARD STANDARD STANDARD\n"
                             "DEFINE COPYGROUP STANDARD STANDARD STANDARD\n"
                             "ASSIGN DEFMGMTCLASS STANDARD STANDARD STANDARD\n"
                             "ACTIVATE POLICYSET STANDARD STANDARD\n";
inline const std::string kPassword64(64, 'p');

class ApiServerTest : public ::testing::Test {
protected:
    testserver::TestServer server;
    vrktest::TempDir dir;
    std::string lib, log;
    vrkHandle handle = 0;

    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        lib = dir.file("lib");
        log = dir.file("log");
        std::filesystem::create_directories(lib);
        std::filesystem::create_directories(log);
        const char *bin = getenv("VRK_BINARY_DIR");
        std::filesystem::copy_file(std::string(bin ? bin : VRK_BINARY_DIR) + "/vrcameng.txt", lib + "/vrcameng.txt");
        std::ofstream(lib + "/vrk.opt") << "TAPEPROMPT NO\n";
        setenv("VRKI_DIR", lib.c_str(), 1);
        setenv("VRKI_CONFIG", (lib + "/vrk.opt").c_str(), 1);
        setenv("VRKI_LOG", log.c_str(), 1);
    }
    void TearDown() override
    {
        if (globalAnchor) vrkTerminate(globalAnchor->handle);
        vrkCleanUp(0);
        unsetenv("VRKI_DIR");
        unsetenv("VRKI_CONFIG");
        unsetenv("VRKI_LOG");
    }
    // The server with NODE1 (password secret1), NODE2 (64 characters) and the further commands; the system
    // option file points at it with the further statements.
    void start(const std::string &init = "", const std::string &sysExtra = "")
    {
        std::string commands = std::string(kPolicy) + "REGISTER NODE NODE1 secret1\nREGISTER NODE NODE2 " +
                               kPassword64 + "\n" + init;
        ASSERT_TRUE(server.startNameable(commands));
        std::ofstream(lib + "/vrk.sys") << "SERVERNAME TESTSRV\n  COMMMETHOD TCPIP\n  TCPSERVERADDRESS 127.0.0.1\n"
                                        << "  TCPPORT " << server.port() << "\n  PASSWORDDIR " << dir.file("") << "\n"
                                        << sysExtra;
    }
    int init(const char *node, const char *password, const char *owner = nullptr, const char *appType = nullptr,
             const char *options = nullptr, uint16_t version = VRK_API_VERSION)
    {
        apiLevelRec level{version, VRK_API_RELEASE, VRK_API_LEVEL};
        return vrkInit(&handle, &level, node, owner, password, appType, nullptr, options);
    }
    // Registers file spaces of the node through a handle of their own, which ends again.
    void registerFileSpaces(const char *node, const char *password, std::initializer_list<const char *> names)
    {
        ASSERT_EQ(init(node, password), 0) << errorLog();
        Sess_o *sess = globalAnchor->info->sess;
        for (const char *name : names)
            ASSERT_EQ(cuFSAdd(sess, name, "EXT4", nullptr, 0, '/', 0, 0, 0, 0, 0), 0) << name;
        ASSERT_EQ(vrkTerminate(handle), 0);
    }
    // Waits up to two seconds for a line of the session that begins so (the server logs on its own thread).
    bool serverLogged(unsigned session, const std::string &prefix)
    {
        auto lines = server.sessionLog(session, prefix);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
    }
    uint16_t state() const { return globalAnchor ? globalAnchor->info->state : 0; }
    std::string errorLog() const
    {
        std::ifstream in(log + "/vrierror.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

} // namespace apitest
