// Checked heap against the system allocator: batches of one size from 16 bytes to 64 KiB, and a mixed
// working set that frees and allocates random sizes in random places, as building trees and lists does.
// Tracing is off, so the heap runs its plain path (header check only).
#include "common/mem/vrkmem.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct VrkHeap {
    static void *alloc(int32_t n) { return vrkMalloc(n, __FILE__, __LINE__); }
    static void release(void *p) { vrkFree(p, __FILE__, __LINE__); }
};
struct SysHeap {
    static void *alloc(int32_t n) { return malloc(static_cast<size_t>(n)); }
    static void release(void *p) { free(p); }
};

// 128 blocks of one size, freed evens first and then odds, so half the frees merge with a neighbour.
template <class Heap> void BM_OneSize(benchmark::State &state)
{
    const auto size = static_cast<int32_t>(state.range(0));
    constexpr int N = 128;
    void *p[N];
    for (auto _ : state) {
        for (int i = 0; i < N; ++i) {
            p[i] = Heap::alloc(size);
            *static_cast<char *>(p[i]) = 1;
            benchmark::DoNotOptimize(p[i]);
        }
        for (int i = 0; i < N; i += 2) Heap::release(p[i]);
        for (int i = 1; i < N; i += 2) Heap::release(p[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * N);
    vrkFreeMemoryList();
}

// A working set of 2048 blocks; each step frees one at random and puts a new one of a random size
// (log-uniform from 16 bytes to 64 KiB) in its place. Sizes and places are drawn before timing.
struct MixedPattern {
    static constexpr size_t Slots = 2048, Steps = 1 << 16;
    std::vector<int32_t> sizes;
    std::vector<uint32_t> places;
    MixedPattern() : sizes(Steps), places(Steps)
    {
        std::mt19937 rng(4711);
        std::uniform_real_distribution<double> logSize(std::log(16.0), std::log(65536.0));
        for (size_t i = 0; i < Steps; ++i) {
            // Small sizes dominate: square the uniform draw towards the lower end.
            double u = std::uniform_real_distribution<double>(0, 1)(rng);
            sizes[i] = static_cast<int32_t>(std::exp(logSize.min() + u * u * (logSize.max() - logSize.min())));
            places[i] = static_cast<uint32_t>(rng() % Slots);
        }
    }
};

template <class Heap> void BM_Mixed(benchmark::State &state)
{
    static const MixedPattern pattern;
    std::vector<void *> slot(MixedPattern::Slots);
    for (size_t i = 0; i < slot.size(); ++i) slot[i] = Heap::alloc(pattern.sizes[i]);
    size_t step = 0;
    for (auto _ : state) {
        size_t k = step++ & (MixedPattern::Steps - 1);
        void *&s = slot[pattern.places[k]];
        Heap::release(s);
        s = Heap::alloc(pattern.sizes[k]);
        *static_cast<char *>(s) = 1;
        benchmark::DoNotOptimize(s);
    }
    for (void *p : slot) Heap::release(p);
    state.SetItemsProcessed(state.iterations());
    vrkFreeMemoryList();
}

} // namespace

BENCHMARK(BM_OneSize<VrkHeap>)->RangeMultiplier(4)->Range(16, 65536);
BENCHMARK(BM_OneSize<SysHeap>)->RangeMultiplier(4)->Range(16, 65536);
BENCHMARK(BM_Mixed<VrkHeap>);
BENCHMARK(BM_Mixed<SysHeap>);
