// check-cases' tally on drawn 20-element sets: its windows against the radix sort of all 2^20
// sums that it replaced and against std::sort of them, and the enumeration alone, to show where
// the time goes. Run with --benchmark_repetitions for the min and the median of each.
#include "checking/plain_tally.hpp"
#include "generator/elements.hpp"
#include "radix_sort_tally.hpp"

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

// The first drawn attempts whose sums are all distinct: the worst case, every sum listed.
std::vector<cases::Elements> distinct_sets(int count) {
    cases::LcgDraws draws;
    cases::PlainTally tally;
    std::vector<cases::Elements> sets;
    while (static_cast<int>(sets.size()) < count) {
        const cases::Elements elements = cases::draw_elements(draws);
        if (tally.count(elements, cases::DistinctSums::unlisted).best_multiplicity == 1) {
            sets.push_back(elements);
        }
    }
    return sets;
}

const std::vector<cases::Elements> sets = drawn_sets(16);
const std::vector<cases::Elements> distinct = distinct_sets(2);

const std::vector<cases::Elements>& sets_of(const benchmark::State& state) {
    return state.range(0) == 0 ? sets : distinct;
}

void BM_PlainTally(benchmark::State& state) {
    const auto& chosen = sets_of(state);
    cases::PlainTally tally;
    std::size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tally.count(chosen[index++ % chosen.size()]));
    }
}

void BM_RadixSortTally(benchmark::State& state) {
    const auto& chosen = sets_of(state);
    std::size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cases::baseline::radix_sort_tally(chosen[index++ % chosen.size()]));
    }
}

void BM_StdSortTally(benchmark::State& state) {
    const auto& chosen = sets_of(state);
    std::size_t index = 0;
    for (auto _ : state) {
        std::vector<cases::Sum> sums =
            cases::baseline::all_subset_sums(chosen[index++ % chosen.size()]);
        std::sort(sums.begin(), sums.end());
        benchmark::DoNotOptimize(cases::baseline::best_of_sorted(sums));
    }
}

void BM_AllSubsetSums(benchmark::State& state) {
    const auto& chosen = sets_of(state);
    std::size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cases::baseline::all_subset_sums(chosen[index++ % chosen.size()]));
    }
}

double smallest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

// Argument 0: the drawn sets; 1: sets whose sums are all distinct.
void configure(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("distinct")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
    benchmark->ComputeStatistics("min", smallest);
}

BENCHMARK(BM_PlainTally)->Apply(configure);
BENCHMARK(BM_RadixSortTally)->Apply(configure);
BENCHMARK(BM_StdSortTally)->Apply(configure);
BENCHMARK(BM_AllSubsetSums)->Apply(configure);

} // namespace

BENCHMARK_MAIN();
