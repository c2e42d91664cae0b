// One attempt's tally, the project's against the plain enumeration into an ordered map, on the
// same element sets.
#include "subset_sum_tally.hpp"
#include "support/reference_tally.hpp"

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

void BM_ProjectTally(benchmark::State& state) {
    cases::SubsetSumCounter counter;
    std::size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(counter.count(sets[index++ % sets.size()]));
    }
}
BENCHMARK(BM_ProjectTally)->Unit(benchmark::kMillisecond);

void BM_MapEnumeration(benchmark::State& state) {
    std::size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cases::testing::reference_tally(sets[index++ % sets.size()]));
    }
}
BENCHMARK(BM_MapEnumeration)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

BENCHMARK_MAIN();
