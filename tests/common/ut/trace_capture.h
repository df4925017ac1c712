// Test fixture pieces for the trace facility: a fresh trace object per test, trace text captured through the
// console callback, a controllable clock and a private temporary directory.
#pragma once
#include "common/ut/instr.h"
#include "common/ut/trace.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace tracetest {

inline std::vector<std::string> pieces;
inline std::vector<int> closeCodes;
inline int consoleAnswer = 0;
inline vrTimeVal_t clockNow{1000, 0};

inline int captureConsole(int code, const char *text, void *)
{
    if (code == trConsoleText) pieces.emplace_back(text ? text : "");
    if (code == trConsoleStart) return consoleAnswer;
    if (code == trConsoleClose) closeCodes.push_back(code);
    return 0;
}

inline void fakeClock(vrTimeVal_t *now) { *now = clockNow; }

// Sets the fake clock to a number of microseconds after second 1000.
inline void at(long micros)
{
    clockNow.sec = 1000 + micros / 1000000;
    clockNow.usec = micros % 1000000;
}

inline std::string joined()
{
    std::string all;
    for (const auto &p : pieces) all += p;
    return all;
}

class TraceFixture : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override
    {
        char tmpl[] = "/tmp/vrktraceXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        pieces.clear();
        closeCodes.clear();
        consoleAnswer = 0;
        clockNow = {1000, 0};
        memset(trTestVec, 0, sizeof trTestVec);
        ASSERT_EQ(new_TraceObject(), 0);
    }

    void TearDown() override
    {
        trClose();
        delete_TraceObject();
        trSetServices(nullptr);
        trSetTodSource(nullptr);
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir;
    }

    std::string path(const char *name) const { return dir + "/" + name; }

    // Trace text to the capturing console, with only the classes the test turns on.
    void toConsole()
    {
        trInstallConsoleCallback(captureConsole, nullptr);
        ASSERT_EQ(trBegin("CONSOLE"), 0);
        memset(Trace, 0, TR_NUM_CLASSES);
        pieces.clear();
    }
};

} // namespace tracetest
