// Matching speed of compiled wildcard patterns on typical path names, beside fnmatch(3) for scale.
#include "common/ut/pattern.h"
#include <benchmark/benchmark.h>
#include <fnmatch.h>
#include <string>
#include <vector>

namespace {

// Runs each pattern over the same five fixed paths per iteration and counts every path as one
// item, so the reported rate is matches tried per second, whether or not they succeed.
const std::vector<std::string> &paths()
{
    static const std::vector<std::string> list = {"/home/user/src/project/module/file.c",
                                                  "/home/user/.cache/x/y/z/blob.o", "/usr/lib/x86_64/libfoo.so.1",
                                                  "/home/user/doc/report-2024.txt", "/var/tmp/a.c"};
    return list;
}

void BM_MatchCompiled(benchmark::State &state, const char *pattern)
{
    mxSpecialChars_t chars{};
    mxSetSpecialChars(MX_UNIX_CHARS, &chars);
    unsigned char form[2048];
    int32_t produced = 0;
    // Compiled once before timing, so the loop measures mxMatch alone, while fnmatch reads the
    // pattern text anew on each call.
    mxCompile(pattern, form, sizeof form, &produced, chars, 0);
    for (auto _ : state)
        for (const std::string &p : paths()) benchmark::DoNotOptimize(mxMatch(form, p.c_str(), chars));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths().size()));
}

void BM_Fnmatch(benchmark::State &state, const char *pattern)
{
    // FNM_PATHNAME stops * at a slash, so of the five paths only
    // /home/user/src/project/module/file.c fits the suffix pattern.
    for (auto _ : state)
        for (const std::string &p : paths()) benchmark::DoNotOptimize(fnmatch(pattern, p.c_str(), FNM_PATHNAME));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths().size()));
}

BENCHMARK_CAPTURE(BM_MatchCompiled, suffix, "/home/*/*/*/*/*.c");
BENCHMARK_CAPTURE(BM_Fnmatch, suffix, "/home/*/*/*/*/*.c");
// No fnmatch twin here, since fnmatch takes "..." as three literal dots.
BENCHMARK_CAPTURE(BM_MatchCompiled, anyDepth, "/home/.../*.o");
BENCHMARK_CAPTURE(BM_MatchCompiled, relative, "*.txt");

} // namespace
