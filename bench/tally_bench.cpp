// One attempt's tally side by side: the relation tally (the generator's), the merge tally (its
// fallback) and the plain enumeration into an ordered map, on the same element sets, with the
// ratios of their times. On a shared machine, interleave the repetitions so that the tallies meet
// the same load: --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
//
// `tally_bench --soak=N` runs no benchmark: it compares the relation tally with the merge tally
// on the first N drawn attempts and on N / 4 random sets of small elements, and reports every
// difference (exit status 1 if there is any).
#include "generator/elements.hpp"
#include "ratio_reporter.hpp"
#include "support/reference_tally.hpp"
#include "tally/relation_tally.hpp"
#include "tally/merge_tally.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The generator's first attempts, rejected ones among them, or only those it accepts.
std::vector<cases::Elements> drawn_sets(std::size_t count, bool accepted_only) {
    cases::LcgDraws draws;
    cases::MergeTally merge;
    std::vector<cases::Elements> sets;
    while (sets.size() < count) {
        const cases::Elements elements = cases::draw_elements(draws);
        if (!accepted_only || cases::is_accepted(merge.count(elements))) {
            sets.push_back(elements);
        }
    }
    return sets;
}

const std::vector<cases::Elements> attempts = drawn_sets(16, false);
const std::vector<cases::Elements> accepted = drawn_sets(16, true);

const std::vector<cases::Elements>& sets_of(const benchmark::State& state) {
    return state.range(0) == 0 ? attempts : accepted;
}

void BM_RelationTally(benchmark::State& state) {
    const std::vector<cases::Elements>& sets = sets_of(state);
    cases::RelationTally tally;
    std::size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tally.count(sets[index++ % sets.size()], cases::Listing::accepted_only));
    }
}

void BM_MergeTally(benchmark::State& state) {
    const std::vector<cases::Elements>& sets = sets_of(state);
    cases::MergeTally merge;
    std::size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(merge.count(sets[index++ % sets.size()]));
    }
}

void BM_MapEnumeration(benchmark::State& state) {
    const std::vector<cases::Elements>& sets = sets_of(state);
    std::size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cases::testing::reference_tally(sets[index++ % sets.size()]));
    }
}

double smallest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

// Argument 0: the first drawn attempts; 1: accepted attempts only.
BENCHMARK(BM_RelationTally)
    ->Unit(benchmark::kMillisecond)
    ->ArgName("accepted_only")
    ->Arg(0)
    ->Arg(1)
    ->ComputeStatistics("min", smallest);
BENCHMARK(BM_MergeTally)
    ->Unit(benchmark::kMillisecond)
    ->ArgName("accepted_only")
    ->Arg(0)
    ->Arg(1)
    ->ComputeStatistics("min", smallest);
BENCHMARK(BM_MapEnumeration)
    ->Unit(benchmark::kMillisecond)
    ->ArgName("accepted_only")
    ->Arg(0)
    ->Iterations(4)
    ->ComputeStatistics("min", smallest);

// solve-case's tally by element count, built afresh each time as a run of solve-case builds it:
// the first n elements of accepted drawn sets, or of drawn sets whose sums are all distinct (so
// are those of every part of them, and all 2^n are listed through the merge tally).
std::vector<cases::Elements> distinct_sets(std::size_t count) {
    cases::LcgDraws draws;
    cases::MergeTally merge;
    std::vector<cases::Elements> sets;
    while (sets.size() < count) {
        const cases::Elements elements = cases::draw_elements(draws);
        if (!cases::is_accepted(merge.count(elements))) {
            sets.push_back(elements);
        }
    }
    return sets;
}

const std::vector<cases::Elements> distinct = distinct_sets(2);

void BM_ModelAnswerOfSize(benchmark::State& state) {
    const std::vector<cases::Elements>& sets = state.range(0) == 0 ? accepted : distinct;
    const auto size = static_cast<std::size_t>(state.range(1));
    std::size_t index = 0;
    for (auto _ : state) {
        cases::RelationTally tally;
        const cases::Elements& elements = sets[index++ % sets.size()];
        benchmark::DoNotOptimize(tally.count(std::span(elements).first(size), cases::Listing::full));
    }
}
BENCHMARK(BM_ModelAnswerOfSize)
    ->Unit(benchmark::kMicrosecond)
    ->ArgNames({"distinct", "n"})
    ->ArgsProduct({{0, 1}, benchmark::CreateDenseRange(1, 20, 1)})
    ->ComputeStatistics("min", smallest);


// What a soak found in one family of sets.
struct SoakTally {
    long sets = 0;
    long accepted = 0;
    long through_relations = 0;
    long differences = 0;
    double relation_seconds = 0;
    double merge_seconds = 0;
};

template <typename Elements>
void soak_one(cases::RelationTally& relations, cases::MergeTally& merge,
              const Elements& elements, cases::Listing listing, SoakTally& tally) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const cases::Answer answer = relations.count(elements, listing);
    const auto between = Clock::now();
    const cases::Answer expected = merge.count(elements);
    const auto end = Clock::now();
    tally.relation_seconds += std::chrono::duration<double>(between - start).count();
    tally.merge_seconds += std::chrono::duration<double>(end - between).count();
    ++tally.sets;
    tally.accepted += cases::is_accepted(expected) ? 1 : 0;
    tally.through_relations += relations.last_route() == cases::TallyRoute::relations ? 1 : 0;
    const bool same = cases::is_accepted(expected) || listing == cases::Listing::full
                          ? answer == expected
                          : answer == cases::Answer{1, {}};
    if (!same) {
        ++tally.differences;
        std::printf("difference on");
        for (const std::uint32_t element : elements) {
            std::printf(" %u", element);
        }
        std::printf("\n");
    }
}

void print_soak(const char* family, const SoakTally& tally) {
    std::printf("%s: %ld sets, %ld accepted, %ld through the relations, %ld differences; "
                "relation tally %.3f ms, merge tally %.3f ms a set\n",
                family, tally.sets, tally.accepted, tally.through_relations, tally.differences,
                1e3 * tally.relation_seconds / static_cast<double>(tally.sets),
                1e3 * tally.merge_seconds / static_cast<double>(tally.sets));
}

int soak(long attempts) {
    cases::RelationTally relations;
    cases::MergeTally merge;
    SoakTally drawn;
    cases::LcgDraws draws;
    for (long attempt = 0; attempt < attempts; ++attempt) {
        soak_one(relations, merge, cases::draw_elements(draws), cases::Listing::accepted_only,
                 drawn);
    }
    print_soak("drawn attempts", drawn);

    // Elements small for their count, so that some 1 to 50 relations are expected: the 3^n
    // signed sums spread over about ten times the largest element.
    SoakTally small;
    std::mt19937 random(2026);
    for (long trial = 0; trial < attempts / 4; ++trial) {
        const std::size_t count = 1 + static_cast<std::size_t>(trial) % cases::max_element_count;
        const double wanted = std::pow(2.0, static_cast<double>(trial / 20 % 6));
        const double largest = std::min(std::pow(3.0, static_cast<double>(count)) / (10 * wanted),
                                        double{cases::max_element});
        std::uniform_int_distribution<std::uint32_t> element(
            1, std::max(2U, static_cast<std::uint32_t>(largest)));
        std::vector<std::uint32_t> elements(count);
        for (std::uint32_t& value : elements) {
            value = element(random);
        }
        soak_one(relations, merge, elements, cases::Listing::full, small);
    }
    print_soak("small-element sets", small);
    return drawn.differences + small.differences == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    constexpr std::string_view soak_option = "--soak=";
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument.starts_with(soak_option)) {
            return soak(std::atol(argv[index] + soak_option.size()));
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({
        {"BM_MergeTally/accepted_only:0", "BM_RelationTally/accepted_only:0"},
        {"BM_MergeTally/accepted_only:1", "BM_RelationTally/accepted_only:1"},
        {"BM_MapEnumeration/accepted_only:0", "BM_RelationTally/accepted_only:0"},
        {"BM_MapEnumeration/accepted_only:0", "BM_MergeTally/accepted_only:0"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
