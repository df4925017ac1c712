// Test fixture of the file-space code: a session of node NODE1 signed on to the loopback test server, the
// shipped messages with an error log of their own, a scratch directory that serves as a local file space,
// and readers of what the session sent (the server's verb log) and of the server's file-space list.
#pragma once
#include "common/com/sesscntl.h"
#include "common/com/sessfwd.h"
#include "common/cu/cufs.h"
#include "common/cu/cusess.h"
#include "common/filem/filespec.h"
#include "common/opt/optfwd.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "tests/support/extcmd.h"
#include "tests/support/srvsession.h"
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fssrv {

// One file space as the server lists it.
struct Listed {
    std::string name;
    uint32_t fsID = 0;
    std::string type;
    unsigned char info[CU_FSINFO_KEPT] = {};
    uint16_t infoLen = 0;
    uint8_t delimiter = 0;
    uint16_t fsWord = 0;
    nfDate start{}, end{};
};

inline bool isZero(const nfDate &d)
{
    static const nfDate zero{};
    return memcmp(&d, &zero, sizeof d) == 0;
}

class ServerFixture : public srvsession::ServerSession {
protected:
    vrktest::TempDir scratch;
    std::vector<fileSpec_t *> specs;

    ServerFixture() { fixtureInit = "REGISTER NODE OTHER secret2\n"; }

    void TearDown() override
    {
        for (fileSpec_t *s : specs) fmDeleteFileSpec(s);
        specs.clear();
        ServerSession::TearDown();
    }

    // A file specification of the local directory dir (created under the scratch directory when relative).
    fileSpec_t *localSpace(const std::string &dir)
    {
        std::string path = dir[0] == '/' ? dir : scratch.file(dir);
        if (dir[0] != '/') std::filesystem::create_directories(path);
        fileSpec_t *s = fmNewFileSpec(path.c_str(), "", "");
        specs.push_back(s);
        return s;
    }

    // Registers a file space directly through the verb layer.
    void add(const char *name, const char *type, uint8_t delimiter, uint8_t driveNumber = 0, uint16_t word = 0)
    {
        unsigned char info[CU_FSINFO_KEPT] = {};
        info[CU_FSINFO_KEPT - 1] = driveNumber;
        ASSERT_EQ(cuFSAdd(sess, name, type, info, sizeof info, delimiter, word, 0, 1000, 0, 10), 0) << name;
    }

    // The server's file spaces of NODE1 matching the pattern, through a session of their own.
    std::vector<Listed> listed(const char *pattern = "*")
    {
        std::vector<Listed> out;
        Sess_o *s = signOn();
        EXPECT_NE(s, nullptr);
        if (!s) return out;
        EXPECT_EQ(cuFSQry(s, nullptr, pattern), 0);
        for (;;) {
            Listed l;
            char name[2048], type[64];
            int rc = cuGetFSQryResp(s, name, &l.fsID, type, l.info, &l.infoLen, &l.delimiter, &l.fsWord, &l.start,
                                    &l.end);
            if (rc != 0) {
                EXPECT_TRUE(rc == 121 || rc == 2) << rc;
                break;
            }
            l.name = name;
            l.type = type;
            out.push_back(l);
        }
        return out;
    }

    // The verbs the fixture's session (the server's first) sent from the current end of the verb log on:
    // call mark() before the code under test, then sent().
    void mark() { marked_ = server.sessionLog(1).size(); }
    std::vector<std::string> sent()
    {
        // The server flushes each line before it answers: once the ping is answered, all is written.
        EXPECT_EQ(cuPing(sess), 0);
        std::vector<std::string> all = server.sessionLog(1), mine;
        for (size_t i = marked_; i < all.size(); ++i) {
            const std::string &l = all[i];
            if (l.rfind("in ", 0) != 0) continue;
            if (l.find(" Ping ") != std::string::npos || l.find(" BeginTxn ") != std::string::npos ||
                l.find(" EndTxn ") != std::string::npos)
                continue;
            mine.push_back(l);
        }
        return mine;
    }
    // The names of the verbs sent, in order ("FSQry", "FSAdd" ...).
    std::vector<std::string> sentNames()
    {
        std::vector<std::string> names;
        for (const std::string &l : sent()) {
            // "in <type> <name> <length> ..."
            size_t a = l.find(' ', 3);
            size_t b = l.find(' ', a + 1);
            names.push_back(l.substr(a + 1, b - a - 1));
        }
        return names;
    }

private:
    size_t marked_ = 0;
};

} // namespace fssrv
