// LZW compress and expand throughput against the classic compress/uncompress programs (-b12, the widest
// codes our writer uses) on one 64 MiB mixed corpus: text, binary records and already-compressed data.
// The outside programs are timed from here, reading the corpus from a file and writing to /dev/null.
#include "common/ut/lzw.h"
#include "tests/support/extcmd.h"
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds one corpus in memory and on disk when a benchmark first asks for it, then measures four
// passes over it: compress and expand in this process, and the same two directions through outside
// programs. All four share the object behind corpus(), which also keeps the compressed stream that
// the expansion benchmark makes once and reuses. The in-process loops follow a status from the
// codec that either hands over output or asks for the next input piece. Rates count uncompressed
// bytes in both directions, so they can be compared.
constexpr size_t kCorpusSize = size_t(64) << 20;
constexpr size_t kPiece = size_t(1) << 20;
constexpr uint32_t kIoBuf = 65536;

// Xorshift generator: the state must not be zero, because shifts and XORs would then keep it at
// zero. The fixed seed in Corpus gives the same text and binary pieces on each run.
struct Rng {
    uint64_t s;
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 11);
    }
};

void appendText(std::vector<unsigned char> &d, Rng &r, size_t n)
{
    static const char *words[] = {"the",        "backup", "of",      "file",      "server", "and",  "restore",
                                  "archive",    "to",     "node",    "policy",    "space",  "is",   "a",
                                  "management", "class",  "version", "retention", "in",     "copy", "group",
                                  "for",        "with",   "data",    "objects"};
    size_t end = d.size() + n;
    while (d.size() < end) {
        uint32_t v = r.next();
        // The product makes some words more frequent than others. For v = 32, 32 % 25 = 7 and 32 %
        // 7 + 1 = 5, so 35 % 25 = 10 picks "policy".
        const char *w = words[(v % 25) * (v % 7 + 1) % 25];
        d.insert(d.end(), w, w + strlen(w));
        if (v % 13 == 0) {
            std::string num = std::to_string(v % 100000);
            d.push_back(' ');
            d.insert(d.end(), num.begin(), num.end());
        }
        d.push_back(v % 11 == 0 ? '\n' : ' ');
    }
    // The last word may run past the end; cutting it makes the piece exactly n bytes.
    d.resize(end);
}

void appendBinary(std::vector<unsigned char> &d, Rng &r, size_t n)
{
    size_t end = d.size() + n;
    uint32_t addr = 0x08048000;
    while (d.size() < end) {
        // Fixed-layout records: small counters, addresses that climb, flags, zero padding.
        uint32_t v = r.next();
        // The mask leaves multiples of 4 from 0 to 60, so the address rises by 4 to 64 and stays
        // 4-byte aligned.
        addr += 4 + (v & 0x3C);
        unsigned char rec[24] = {};
        memcpy(rec, &addr, 4);
        rec[4] = static_cast<unsigned char>(v % 5);
        rec[5] = static_cast<unsigned char>((v >> 8) & 0x0F);
        rec[8] = static_cast<unsigned char>(v >> 16);
        // Changes once per KiB of corpus and wraps after 256 KiB.
        rec[12] = static_cast<unsigned char>(d.size() >> 10);
        d.insert(d.end(), rec, rec + sizeof rec);
    }
    d.resize(end);
}

// Gzip output of text: what a backup meets in archives and media files.
std::vector<unsigned char> deflatedText(const vrktest::TempDir &dir, Rng &r, size_t n)
{
    std::vector<unsigned char> text, z;
    appendText(text, r, n * 3);
    vrktest::writeFile(dir.file("text"), text.data(), text.size());
    // -n keeps the file name and time out of the gzip header, so they cannot vary the corpus.
    // Output shorter than n is topped up with noise below.
    if (vrktest::runProgram({"gzip", "-6", "-n", "-c"}, dir.file("text"), dir.file("text.gz")) == 0)
        vrktest::readFile(dir.file("text.gz"), z);
    while (z.size() < n) z.push_back(static_cast<unsigned char>(r.next())); // without gzip: noise alike
    z.resize(n);
    return z;
}

struct Corpus {
    vrktest::TempDir dir;
    std::vector<unsigned char> data;
    std::vector<unsigned char> ours;
    bool classicOk = false;
    Corpus()
    {
        Rng r{0x9E3779B97F4A7C15ull};
        data.reserve(kCorpusSize);
        // The loop below adds 64 pieces, and the 21 with i % 3 == 2 come from here: 21 MiB of the
        // roughly 22.3 MiB prepared. Other sizes must keep this margin, or the iterators would
        // leave the vector.
        const std::vector<unsigned char> packed = deflatedText(dir, r, kCorpusSize / 3 + kPiece);
        size_t packedPos = 0;
        for (size_t i = 0; data.size() < kCorpusSize; ++i) {
            switch (i % 3) {
            case 0: appendText(data, r, kPiece); break;
            case 1: appendBinary(data, r, kPiece); break;
            default:
                data.insert(data.end(), packed.begin() + static_cast<long>(packedPos),
                            packed.begin() + static_cast<long>(packedPos + kPiece));
                packedPos += kPiece;
                break;
            }
        }
        data.resize(kCorpusSize);
        vrktest::writeFile(dir.file("corpus"), data.data(), data.size());
        int rc = vrktest::runProgram({"compress", "-c", "-b12"}, dir.file("corpus"), dir.file("corpus.Z"));
        // Exit code 2 from compress means that the output did not shrink, not that the run failed.
        // Any other nonzero code makes both classic benchmarks skip.
        classicOk = rc == 0 || rc == 2;
    }
    std::string file(const char *name) const { return dir.file(name); }
};

// Callers fetch the corpus before their timed loop, so building it is not measured.
Corpus &corpus()
{
    static Corpus c;
    return c;
}

// Our compressor over the whole corpus, fed in 64 KiB pieces into 64 KiB output buffers.
size_t compressCorpus(const std::vector<unsigned char> &data, std::vector<unsigned char> *keep)
{
    cmCompression_t *c = cmNewCompression();
    c->init(c, 12);
    std::vector<unsigned char> out(kIoBuf);
    size_t pos = 0, total = 0;
    uint32_t inLen = kIoBuf;
    const unsigned char *in = data.data();
    // Input advances only on CM_INPUT_USED; after CM_OUTPUT_READY the same piece is offered again.
    // Once the 1024 pieces of the corpus are used, inLen is 0 and in is null, and the loop goes on
    // until compress returns nonzero.
    for (;;) {
        uint32_t produced;
        int status;
        if (c->compress(c, in, inLen, out.data(), kIoBuf, &produced, &status) != 0) break;
        if (status == CM_OUTPUT_READY) {
            total += produced;
            // The timed runs pass null, which keeps this copy out of the measurement.
            if (keep) keep->insert(keep->end(), out.begin(), out.begin() + produced);
        } else if (status == CM_INPUT_USED) {
            pos += inLen;
            inLen = static_cast<uint32_t>(std::min<size_t>(kIoBuf, data.size() - pos));
            in = inLen ? data.data() + pos : nullptr;
        }
    }
    cmDeleteCompression(c);
    return total;
}

// Same protocol as compressCorpus. Each block overwrites the last one in out, which must hold at
// least kIoBuf bytes; only the total length survives.
size_t expandStream(const std::vector<unsigned char> &z, std::vector<unsigned char> &out)
{
    cmExpansion_t *e = cmNewExpansion();
    e->init(e, 12);
    size_t pos = 0, total = 0;
    uint32_t inLen = static_cast<uint32_t>(std::min<size_t>(kIoBuf, z.size()));
    const unsigned char *in = z.data();
    for (;;) {
        uint32_t produced;
        int status;
        if (e->expand(e, in, inLen, out.data(), kIoBuf, &produced, &status) != 0) break;
        if (status == CM_OUTPUT_READY) {
            total += produced;
        } else if (status == CM_INPUT_USED) {
            pos += inLen;
            inLen = static_cast<uint32_t>(std::min<size_t>(kIoBuf, z.size() - pos));
            in = inLen ? z.data() + pos : nullptr;
        }
    }
    cmDeleteExpansion(e);
    return total;
}

void BM_LzwCompress(benchmark::State &state)
{
    Corpus &c = corpus();
    size_t zsize = 0;
    for (auto _ : state) zsize = compressCorpus(c.data, nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.data.size()));
    // Compressed size over original size, so 0.5 means half and lower is better.
    state.counters["ratio"] = static_cast<double>(zsize) / static_cast<double>(c.data.size());
}

void BM_LzwExpand(benchmark::State &state)
{
    Corpus &c = corpus();
    // Filled once, outside the timing; the library may call this function several times while it
    // settles the iteration count.
    if (c.ours.empty()) compressCorpus(c.data, &c.ours);
    std::vector<unsigned char> out(kIoBuf);
    size_t n = 0;
    for (auto _ : state) n = expandStream(c.ours, out);
    if (n != c.data.size()) state.SkipWithError("expanded size differs from the corpus");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.data.size()));
}

// Times one run of an outside program per iteration (wall clock, the program's start included).
void runClassic(benchmark::State &state, const std::vector<std::string> &argv, const char *input, size_t bytes)
{
    Corpus &c = corpus();
    if (!c.classicOk) {
        state.SkipWithError("compress (package ncompress) is not available");
        return;
    }
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int rc = vrktest::runProgram(argv, c.file(input), "");
        auto t1 = std::chrono::steady_clock::now();
        if (rc != 0 && rc != 2) {
            state.SkipWithError("outside program failed");
            return;
        }
        // Pairs with UseManualTime in the registrations: the work happens in another process,
        // whose CPU time is not charged to this one.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_ClassicCompress(benchmark::State &state)
{
    runClassic(state, {"compress", "-c", "-b12"}, "corpus", kCorpusSize);
}
// The input is the compressed file, but the rate is based on the expanded size, as in
// BM_LzwExpand.
void BM_ClassicUncompress(benchmark::State &state) { runClassic(state, {"uncompress", "-c"}, "corpus.Z", kCorpusSize); }

} // namespace

BENCHMARK(BM_LzwCompress)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ClassicCompress)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_LzwExpand)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ClassicUncompress)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
