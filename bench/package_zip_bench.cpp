// The package's writing: the zip of five answers of a million sums each at deflate's level 6
// against level 9, and each against writing the same files as a folder, with the ratios. On a
// shared machine interleave the repetitions: --benchmark_repetitions=6
// --benchmark_enable_random_interleaving=true.
#include "packaging/package_writer.hpp"
#include "packaging/package_zip.hpp"
#include "ratio_reporter.hpp"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Ascending sums with gaps as a distinct-sum set of twenty elements leaves them: about 9 digits.
std::string million_sum_answer(std::uint32_t seed) {
    std::string text = "1\n";
    std::uint64_t state = seed;
    std::uint64_t sum = 0;
    for (int index = 0; index < 1'000'000; ++index) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        sum += 1 + (state >> 33) % 1900;
        text += std::to_string(sum);
        text += index + 1 < 1'000'000 ? ' ' : '\n';
    }
    return text;
}

const std::vector<cases::PackageFile> files = [] {
    std::vector<cases::PackageFile> list = {{"problem.yaml", "name: bench\n"},
                                            {"data/", "", true},
                                            {"data/secret/", "", true}};
    for (std::uint32_t number = 1; number <= 5; ++number) {
        const std::string stem = "data/secret/" + std::to_string(number);
        list.push_back({stem + ".in", "20\n1 2 4 8 16 32 64 128 256 512 1024 2048 4096 8192 16384 "
                                      "32768 65536 131072 262144 524288\n"});
        list.push_back({stem + ".ans", million_sum_answer(number)});
    }
    return list;
}();

void BM_ZipArchive(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = cases::zip_archive(files, static_cast<int>(state.range(0))).size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// The whole export of each form, file writes included, into a folder of this process's own.
void export_as(benchmark::State& state, const char* name, cases::PackageForm form) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("package-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    for (auto _ : state) {
        cases::write_package(root / name, form, files);
        state.PauseTiming();
        std::filesystem::remove_all(root / name);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(root);
}

void BM_FolderExport(benchmark::State& state) {
    export_as(state, "bench", cases::PackageForm::folder);
}

void BM_ZipExport(benchmark::State& state) {
    export_as(state, "bench.zip", cases::PackageForm::zip);
}

BENCHMARK(BM_ZipArchive)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipExport)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"BM_ZipArchive/9", "BM_ZipArchive/6"},
                            {"BM_ZipExport/", "BM_FolderExport/"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
