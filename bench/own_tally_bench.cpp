// check-cases' tally on drawn 20-element sets: its windows against the radix sort of all 2^20
// sums that it replaced and against std::sort of them, with the ratios; the enumeration alone,
// to show where the time went; and its cost by element count. On a shared machine interleave the
// repetitions: --benchmark_repetitions=6 --benchmark_enable_random_interleaving=true.
#include "checking/own_tally.hpp"
#include "generator/elements.hpp"
#include "radix_sort_tally.hpp"
#include "ratio_reporter.hpp"

#include <algorithm>
#include <span>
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
    cases::OwnTally tally;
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

void BM_OwnTally(benchmark::State& state) {
    const auto& chosen = sets_of(state);
    cases::OwnTally tally;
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

// The cost by element count: the first n elements of a drawn set, or of a set whose sums are all
// distinct (so are those of every part of it, and all 2^n are listed).
void BM_OwnTallyOfSize(benchmark::State& state) {
    const auto& chosen = sets_of(state);
    const auto size = static_cast<std::size_t>(state.range(1));
    cases::OwnTally tally;
    std::size_t index = 0;
    for (auto _ : state) {
        const cases::Elements& elements = chosen[index++ % chosen.size()];
        benchmark::DoNotOptimize(tally.count(std::span(elements).first(size)));
    }
}

void sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"distinct", "n"})->ArgsProduct({{0, 1}, benchmark::CreateDenseRange(1, 20, 1)});
    benchmark->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);
}

BENCHMARK(BM_OwnTally)->Apply(configure);
BENCHMARK(BM_OwnTallyOfSize)->Apply(sizes);
BENCHMARK(BM_RadixSortTally)->Apply(configure);
BENCHMARK(BM_StdSortTally)->Apply(configure);
BENCHMARK(BM_AllSubsetSums)->Apply(configure);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({
        {"BM_RadixSortTally/distinct:0", "BM_OwnTally/distinct:0"},
        {"BM_StdSortTally/distinct:0", "BM_OwnTally/distinct:0"},
        {"BM_RadixSortTally/distinct:1", "BM_OwnTally/distinct:1"},
        {"BM_StdSortTally/distinct:1", "BM_OwnTally/distinct:1"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
