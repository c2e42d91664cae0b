// The benchmarks' console report, followed by the ratios of chosen pairs of their times once they
// have run. With repetitions the ratios are of the minima and of the medians; without, of the
// single runs.
#pragma once

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Each pair: the slower benchmark, then the faster, named "function/arguments".
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
        : ConsoleReporter(OO_None), pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string figure =
                run.run_type == Run::RT_Iteration ? "single" : run.aggregate_name;
            times_[figure][run.run_name.function_name + "/" + run.run_name.args] =
                run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* figure : {"min", "median", "single"}) {
            const auto found = times_.find(figure);
            if (found == times_.end() ||
                (figure == std::string_view("single") && times_.count("min") != 0)) {
                continue;
            }
            for (const auto& [slower, faster] : pairs_) {
                const auto slow = found->second.find(slower);
                const auto fast = found->second.find(faster);
                if (slow != found->second.end() && fast != found->second.end()) {
                    std::printf("%-6s %s / %s: %.1f times\n", figure, slower.c_str(),
                                faster.c_str(), slow->second / fast->second);
                }
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> pairs_;
    std::map<std::string, std::map<std::string, double>> times_;
};
