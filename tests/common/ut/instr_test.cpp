// Instrumentation statistics under a controlled clock: the accounting of each mark, the summary texts, the
// verbose sample lines, the wrong-state line and the time line before trace lines.
#include "tests/common/ut/trace_capture.h"
#include <gmock/gmock.h>

using namespace tracetest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string rule = "\n" + std::string(66, '-') + "\n";

class Instr : public TraceFixture {
protected:
    void SetUp() override
    {
        TraceFixture::SetUp();
        trSetTodSource(fakeClock);
        toConsole();
    }

    // Marks state s of mark at each time (microseconds) in turn.
    static void run(void (*mark)(int), std::initializer_list<std::pair<long, int>> steps)
    {
        for (const auto &[time, state] : steps) {
            at(time);
            mark(state);
        }
    }
};

} // namespace

TEST_F(Instr, ClientSummaryChargesEachSection)
{
    run(trPrintInstr, {{0, 0}, {100000, 1}, {130000, 2}, {330000, 3}, {340000, 4}, {390000, 5}});
    EXPECT_EQ(joined(), rule +
                            "\n\nFinal Instrumentation statistics\n\nElapsed time:     0.390 sec\n"
                            "\nSection      Total Time(sec)  Average Time(msec)  Frequency used\n" +
                            rule +
                            "Client              0.150           75.0               2\n"
                            "Server              0.200          200.0               1\n"
                            "Network Send        0.030           30.0               1\n"
                            "Network Recv        0.010           10.0               1\n" +
                            rule);
}

TEST_F(Instr, VerboseClientLinesAndEntryHeaders)
{
    ::Trace[TR_INSTR_VERBOSE] = 1;
    run(trPrintInstr, {{0, 0}, {1500000, 1}});
    EXPECT_EQ(joined(), "\nTimes (sec) and difference from previous time (msec):\n"
                        "Sample                   Current   Difference  Updated Section  Updated Time\n" +
                            rule +
                            "Entry\n"
                            "Before Network Send :     1.500      1500.0    Client               1.500\n");
}

TEST_F(Instr, ProgrammingInterfaceSummaryAndUnusedSections)
{
    ::Trace[TR_INSTR_VERBOSE] = 1;
    run(trPrintInstrAPI, {{0, 0}, {2000, 1}, {5000, 3}, {9000, 4}, {10000, 2}, {10400, 11}});
    std::string out = joined();
    EXPECT_THAT(out, HasSubstr("Enter vrkInit\n"));
    EXPECT_THAT(out, HasSubstr("Start send obj     :     0.005         3.0    In send object       0.003\n"));
    EXPECT_THAT(out, HasSubstr("Elapsed time:     0.010 sec\n"));
    EXPECT_THAT(out, HasSubstr("In session          0.001            0.7               2\n"));
    EXPECT_THAT(out, HasSubstr("In transaction      0.006            3.0               2\n"));
    EXPECT_THAT(out, HasSubstr("In send object      0.003            3.0               1\n"));
    EXPECT_THAT(out, HasSubstr("In get object       0.000            0.0               0\n"));
}

TEST_F(Instr, DetailChargesSetupFirstAndCleanupFromTheTransactionMark)
{
    run(trPrintInstrDetail, {{0, 0}, {200000, 1}, {500000, 2}, {600000, 19}});
    std::string out = joined();
    EXPECT_THAT(out, HasSubstr("\n\nFinal Detailed Instrumentation statistics\n\nElapsed time:     0.600 sec\n"));
    EXPECT_THAT(out, HasSubstr("Client Setup        0.200          200.0              1\n"));
    EXPECT_THAT(out, HasSubstr("Process Dirs        0.300          300.0              1\n"));
    EXPECT_THAT(out, HasSubstr("Solve Tree          0.000            0.0              0\n"));
    EXPECT_THAT(out, HasSubstr("Client Cleanup      0.100          100.0              1\n"));
    EXPECT_THAT(out, Not(HasSubstr("Client          ")));
}

TEST_F(Instr, VerboseDetailLineHasNoColon)
{
    ::Trace[TR_INSTR_VERBOSE] = 1;
    run(trPrintInstrDetail, {{0, 0}, {250000, 7}});
    EXPECT_THAT(joined(), HasSubstr("Before BeginTxn Verb      0.250       250.0    Client Setup         0.250\n"));
}

TEST_F(Instr, WrongStatesAreReportedAndNotAccounted)
{
    struct Case {
        void (*mark)(int);
        int state;
        const char *line;
    };
    const Case cases[] = {
        {trPrintInstr, 6, "wrong state: 6 for trace INSTR_CLIENT\n"},
        {trPrintInstrDetail, 20, "wrong state: 20 for trace INSTR_CLIENT_DETAIL\n"},
        {trPrintInstrAPI, -1, "wrong state: 4294967295 for trace INSTR_API\n"},
    };
    ::Trace[TR_TID] = 1;
    for (const Case &c : cases) {
        pieces.clear();
        c.mark(c.state);
        EXPECT_EQ(pieces, (std::vector<std::string>{"[0] : ", c.line}));
    }
}

TEST_F(Instr, NothingIsAccountedWhileTheTraceCannotOutput)
{
    at(0);
    trPrintInstr(0);
    trStopTracing();
    run(trPrintInstr, {{100000, 1}, {200000, 2}});
    trStartTracing();
    run(trPrintInstr, {{300000, 5}});
    std::string out = joined();
    EXPECT_THAT(out, HasSubstr("Client              0.300          300.0               1\n"));
    EXPECT_THAT(out, HasSubstr("Network Send        0.000            0.0               0\n"));
}

TEST_F(Instr, TimeLineBeforeTraceLines)
{
    ::Trace[TR_INSTR] = 1;
    at(5000000);
    trPrintf("f.cpp", 1, "first\n");
    at(6500000);
    trPrintf("f.cpp", 1, "second\n");
    trInstrReset();
    at(9000000);
    trPrintf("f.cpp", 1, "third\n");
    EXPECT_EQ(joined(), "Time:     0.000 sec  Diff:       0.0 msec,\nfirst\n"
                        "Time:     1.500 sec  Diff:    1500.0 msec,\nsecond\n"
                        "Time:     0.000 sec  Diff:       0.0 msec,\nthird\n");
}

TEST_F(Instr, ClientEntryMovesTheTimeLineBase)
{
    ::Trace[TR_INSTR] = 1;
    at(0);
    trPrintTime(0);
    at(4000000);
    trPrintInstr(0);
    at(4250000);
    pieces.clear();
    trPrintTime(0);
    EXPECT_EQ(joined(), "Time:     0.250 sec  Diff:     250.0 msec,\n");
}

TEST_F(Instr, DetailResetTurnsTheClassOff)
{
    ::Trace[TR_INSTR_CLIENT_DETAIL] = 1;
    trInstrDetailReset();
    EXPECT_EQ(::Trace[TR_INSTR_CLIENT_DETAIL], 0);
}
