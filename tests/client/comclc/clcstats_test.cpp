// The final statistics of a backup command as the STATS trace repeats them: the exact byte counts and, when
// objects were backed up, the average size of the objects sent.
#include "client/comclc/clcmain.h"
#include "common/nls/nlmsg.h"
#include "common/ut/numfmt.h"
#include "common/ut/vruint64.h"
#include "tests/support/tracecapture.h"
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// Standard output goes to /dev/null for the time: the statistics lines themselves are not looked at here.
struct QuietOutput {
    int saved = dup(1);
    QuietOutput()
    {
        fflush(stdout);
        FILE *null = fopen("/dev/null", "w");
        if (null) {
            dup2(fileno(null), 1);
            fclose(null);
        }
    }
    ~QuietOutput()
    {
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

std::string traced(const vrkcStat_t &stats)
{
    tracecapture::TraceCapture trace;
    EXPECT_TRUE(trace.begin("STATS"));
    {
        QuietOutput quiet;
        DispInsertStats(stats, nullptr, CMD_INCREMENTAL);
    }
    return trace.end();
}

TEST(FinalStatistics, TraceShowsTheAverageObjectSize)
{
    vrkcStat_t stats{};
    stats.inspected = 10;
    stats.backedUp = 4;
    stats.bytesBefore = pkMake64(4 * 3 * 1024 + 3);
    stats.bytesAfter = pkMake64(9000);
    stats.bytes = pkMake64(9000);
    std::string text = traced(stats);
    char average[64], expected[NL_MSG_MAX];
    nlsprintf(expected, 14962, numFormatUint64ToMegKB(pkMake64(3 * 1024), average, 8));
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_NE(text.find("Total number of bytes pre-compress:"), std::string::npos) << text;

    // Nothing backed up: no average.
    stats.backedUp = 0;
    text = traced(stats);
    EXPECT_EQ(text.find(expected), std::string::npos) << text;
    EXPECT_NE(text.find("Total number of bytes post-compress:"), std::string::npos) << text;
}

} // namespace
