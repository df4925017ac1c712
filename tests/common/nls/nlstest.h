// Test support for the message layer: a temporary directory, a repository compiled from a message source with
// the build's message compiler, and output functions that collect what the message layer shows.
#pragma once
#include "common/nls/nlmsg.h"
#include "common/nls/nlsopt.h"
#include "common/ut/trace.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nlstest {

inline std::string &shown()
{
    static std::string text;
    return text;
}

inline int collect(const char *text)
{
    shown() += text;
    return 0;
}

inline std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string &path, const std::string &data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

inline bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

inline std::string compilerPath()
{
    const char *dir = getenv("VRK_BINARY_DIR");
    return std::string(dir ? dir : VRK_BINARY_DIR) + "/tools/nlsc/nlsc";
}

// Runs the message compiler; -> its exit status (and its error text in *errors).
inline int compile(const std::string &source, const std::string &repository, std::string *errors = nullptr)
{
    std::string cmd = "'" + compilerPath() + "' '" + source + "' '" + repository + "' 2>'" + repository + ".err'";
    int status = system(cmd.c_str());
    if (errors) *errors = readFile(repository + ".err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A fresh directory, a fresh NLS global object whose nine outputs are collected, and the option values at
// their start.
class MessageTest : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override
    {
        char tmpl[] = "/tmp/vrknlsXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        nlsOptReset();
        memset(trTestVec, 0, sizeof trTestVec);
        nlsCallbacks_t callbacks;
        for (auto &fn : callbacks.output) fn = collect;
        newNlsGlobalObject(&callbacks);
        shown().clear();
    }

    void TearDown() override
    {
        destroyNlsGlobalObject();
        nlsOptReset();
        nlsInit();
        setDateFmt(&nls);
        setTimeFmt(&nls);
        nlsSetNumberSeparators(&nls, 1);
        std::string cmd = "chmod -R u+rwx '" + dir + "' 2>/dev/null; rm -rf '" + dir + "'";
        (void)system(cmd.c_str());
    }

    std::string path(const std::string &name) const { return dir + "/" + name; }

    // Compiles the source into <dir>/vrcameng.txt and opens it with the given cache capacity.
    void openRepository(const std::string &source, uint32_t capacity = 10, const char *errorLog = nullptr)
    {
        writeFile(path("messages.txt"), "@control date 1 time 1 number 1\n" + source);
        std::string errors;
        ASSERT_EQ(compile(path("messages.txt"), path("vrcameng.txt"), &errors), 0) << errors;
        ASSERT_EQ(nlinit(path("vrcameng.txt").c_str(), capacity, errorLog), 0) << shown();
    }
};

}
