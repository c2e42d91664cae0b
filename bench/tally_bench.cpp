// One attempt's tally, the project's against the plain enumeration into an ordered map, on the
// same element sets.
#include "generator/elements.hpp"
#include "support/reference_tally.hpp"
#include "tally/relation_tally.hpp"
#include "tally/subset_sum_tally.hpp"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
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

void BM_RelationTally(benchmark::State& state) {
    cases::RelationTally tally;
    std::size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tally.count(sets[index++ % sets.size()], cases::Listing::accepted_only));
    }
}
BENCHMARK(BM_RelationTally)->Unit(benchmark::kMillisecond);

void BM_MapEnumeration(benchmark::State& state) {
    std::size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cases::testing::reference_tally(sets[index++ % sets.size()]));
    }
}
BENCHMARK(BM_MapEnumeration)->Unit(benchmark::kMillisecond)->Iterations(4);

// The console report, plus the ratio of the two tallies' times once both have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the mean comes after the single runs and is the figure kept.
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean") {
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto project = times_.find("BM_ProjectTally");
        const auto map = times_.find("BM_MapEnumeration");
        if (project != times_.end() && map != times_.end()) {
            std::printf("map enumeration / project tally: %.0f times\n",
                        map->second / project->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
