// Reading an include/exclude file of many statements: the time must grow with the number of statements, not
// with its square. Each run reads a file of n distinct statements (and, in the second benchmark, every
// statement twice, so that the duplicates are dropped) into a fresh options object; the complexity fit is
// reported beside the times.
#include "common/opt/optobj.h"
#include "common/opt/optsrc.h"
#include "common/opt/optvalid.h"
#include "common/ut/trace.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string writeStatements(int64_t n, bool twice)
{
    char name[] = "/tmp/vrkiebenchXXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    std::ofstream out(name);
    for (int round = 0; round < (twice ? 2 : 1); ++round)
        for (int64_t i = 0; i < n; ++i)
            out << (i % 3 == 0 ? "INCLUDE" : "EXCLUDE") << " /home/user" << i % 97 << "/dir" << i << "/.../*.o\n";
    return name;
}

void readStatements(benchmark::State &state, bool twice)
{
    const int64_t n = state.range(0);
    const std::string file = writeStatements(n, twice);
    memset(Trace, 0, sizeof Trace);
    for (auto _ : state) {
        state.PauseTiming();
        optionObject *object = new_optionObject(CLIENT_BACKUP, nullptr);
        optError *error = new_optError();
        char statement[1100];
        snprintf(statement, sizeof statement, "INCLEXCL %s", file.c_str());
        optSetValidMode(object, VALID_SYSTEM);
        optValidateOptionStr(object, statement, 1, OPT_SRC_FILE);
        state.ResumeTiming();
        if (optProcIEFile(object, error, 0) != 0) state.SkipWithError("the statements were refused");
        state.PauseTiming();
        delete_optError(error);
        delete_optionObject(object);
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n * (twice ? 2 : 1));
    std::remove(file.c_str());
}

void BM_ReadDistinct(benchmark::State &state) { readStatements(state, false); }
void BM_ReadEachTwice(benchmark::State &state) { readStatements(state, true); }

BENCHMARK(BM_ReadDistinct)->RangeMultiplier(2)->Range(5000, 40000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ReadEachTwice)->RangeMultiplier(2)->Range(5000, 40000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
