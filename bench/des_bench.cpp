// DES-CBC throughput of the cipher object against OpenSSL's own measurement of the same cipher and buffer
// size (openssl speed -evp des-cbc, legacy provider), both reported as bytes_per_second.
#include "common/ut/des.h"
#include "tests/support/extcmd.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Puts two DES-CBC rates side by side, one timed in this process and one parsed from the output of
// a child program. cipherLoop ciphers a single buffer over and over, and the framework derives the
// rate from the byte total. opensslSpeed reads a finished rate from captured text and publishes it
// under the same counter name. Both take their size from kBufSize, so the pairs stay comparable
// when it changes.
constexpr uint32_t kBufSize = 16384;

void cipherLoop(benchmark::State &state, int encrypt)
{
    CryptObj *o = new_CryptObj();
    std::vector<unsigned char> buf(kBufSize);
    for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<unsigned char>(i * 131 + 7);
    const unsigned char key[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    const unsigned char iv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (auto _ : state) {
        // The buffer is never refilled between passes, so no setup cost enters the timed loop.
        o->desCipherData(o, encrypt, key, iv, buf.data(), kBufSize);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufSize);
    delete_CryptObj(o);
}

void BM_DesCbcEncrypt(benchmark::State &state) { cipherLoop(state, 1); }
void BM_DesCbcDecrypt(benchmark::State &state) { cipherLoop(state, 0); }

// Runs openssl speed once (its own timing loop of 2 s) and reports the rate it measured.
void opensslSpeed(benchmark::State &state, bool decrypt)
{
    vrktest::TempDir dir;
    std::vector<std::string> argv = {"openssl",  "speed",     "-evp",    "des-cbc", "-provider",
                                     "legacy",   "-provider", "default", "-bytes",  std::to_string(kBufSize),
                                     "-seconds", "2",         "-mr"};
    if (decrypt) argv.push_back("-decrypt");
    double rate = 0;
    for (auto _ : state) {
        if (vrktest::runProgram(argv, "", dir.file("out")) != 0) {
            state.SkipWithError("openssl speed with the legacy provider failed");
            // The loop must be left after SkipWithError, and no output is parsed.
            return;
        }
    }
    std::vector<unsigned char> out;
    vrktest::readFile(dir.file("out"), out);
    std::string text(out.begin(), out.end());
    // Machine-readable result line: +F:<n>:DES-CBC:<bytes per second>
    size_t pos = text.find("+F:");
    if (pos != std::string::npos) {
        size_t last = text.find('\n', pos);
        // Without a trailing newline, last is npos and substr stops at the end of the text.
        // "+F:9:DES-CBC:5000.5" yields 5000.5.
        std::string line = text.substr(pos, last - pos);
        rate = strtod(line.substr(line.rfind(':') + 1).c_str(), nullptr);
    }
    if (rate <= 0) {
        state.SkipWithError("no rate in openssl speed output");
        return;
    }
    // kDefaults publishes the value as it is, already per second; a rate flag would divide it by
    // elapsed time again.
    state.counters["bytes_per_second"] = benchmark::Counter(rate, benchmark::Counter::kDefaults,
                                                            benchmark::Counter::OneK::kIs1024);
}

void BM_OpenSslDesCbcEncrypt(benchmark::State &state) { opensslSpeed(state, false); }
void BM_OpenSslDesCbcDecrypt(benchmark::State &state) { opensslSpeed(state, true); }

} // namespace

BENCHMARK(BM_DesCbcEncrypt);
BENCHMARK(BM_DesCbcDecrypt);
// The iteration count is fixed because waiting on a child uses little CPU time here, which would
// make the framework repeat the run.
BENCHMARK(BM_OpenSslDesCbcEncrypt)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_OpenSslDesCbcDecrypt)->Iterations(1)->Unit(benchmark::kSecond);
