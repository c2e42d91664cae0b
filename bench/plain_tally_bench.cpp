// The checker's plain tally on drawn 20-element sets: its radix sort against std::sort of the
// same sums, and the enumeration alone, to show where the time goes.
#include "checking/plain_tally.hpp"
#include "generator/elements.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

std::vector<cases::Elements> drawn_sets(int count) {
    cases::LcgDraws draws;
    std::vector<cases::Elements> sets;
    for (int index = 0; index < count; ++index) {
        sets.push_back(cases::draw_elements(draws));
    }
    return sets;
}

const std::vector<cases::Elements> sets = drawn_sets(16);

void BM_PlainTally(benchmark::State& state) {
    std::size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cases::plain_tally(sets[index++ % sets.size()]));
    }
}
BENCHMARK(BM_PlainTally)->Unit(benchmark::kMillisecond);

void BM_PlainTallyWithStdSort(benchmark::State& state) {
    std::size_t index = 0;
    for (auto _ : state) {
        std::vector<cases::Sum> sums = cases::all_subset_sums(sets[index++ % sets.size()]);
        std::sort(sums.begin(), sums.end());
        benchmark::DoNotOptimize(cases::best_of_sorted(sums));
    }
}
BENCHMARK(BM_PlainTallyWithStdSort)->Unit(benchmark::kMillisecond);

void BM_AllSubsetSums(benchmark::State& state) {
    std::size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cases::all_subset_sums(sets[index++ % sets.size()]));
    }
}
BENCHMARK(BM_AllSubsetSums)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
