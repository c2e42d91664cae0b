// One look of the watch at a run's memory: the resident set of each process from statm against
// its proportional set from smaps_rollup, for four forked workers that share a touched mapping of
// 8 and of 256 MiB, with the ratios. On a shared machine interleave the repetitions:
// --benchmark_repetitions=6 --benchmark_enable_random_interleaving=true.
#include "ratio_reporter.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Four children that share `mib` of touched memory and wait to be killed.
class Workers {
public:
    explicit Workers(std::size_t mib) {
        const std::size_t bytes = mib << 20;
        void* const shared = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        std::memset(shared, 1, bytes);
        for (int index = 0; index < 4; ++index) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                volatile char sum = 0;
                for (std::size_t at = 0; at < bytes; at += 4096) {
                    sum = static_cast<char>(sum + static_cast<char*>(shared)[at]);
                }
                ::pause();
                ::_exit(0);
            }
            children_.push_back(child);
        }
        ::munmap(shared, bytes);
        ::usleep(200'000 + mib * 2'000); // each has read every page
    }
    ~Workers() {
        for (const pid_t child : children_) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    const std::vector<pid_t>& children() const { return children_; }

private:
    std::vector<pid_t> children_;
};

// Made at the first benchmark of their size, killed at the end of the process.
const Workers& workers(std::size_t mib) {
    static std::map<std::size_t, std::unique_ptr<Workers>> made;
    auto& slot = made[mib];
    if (!slot) {
        slot = std::make_unique<Workers>(mib);
    }
    return *slot;
}

std::size_t read_file(const std::string& path) {
    char buffer[4096];
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ::ssize_t got = ::read(file, buffer, sizeof buffer);
    ::close(file);
    return static_cast<std::size_t>(got);
}

void look(benchmark::State& state, const char* name) {
    const Workers& run = workers(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const pid_t child : run.children()) {
            bytes += read_file("/proc/" + std::to_string(child) + "/" + name);
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_ResidentSets(benchmark::State& state) {
    look(state, "statm");
}
void BM_ProportionalSets(benchmark::State& state) {
    look(state, "smaps_rollup");
}

double smallest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

BENCHMARK(BM_ResidentSets)
    ->Arg(8)
    ->Arg(256)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", smallest);
BENCHMARK(BM_ProportionalSets)
    ->Arg(8)
    ->Arg(256)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", smallest);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"BM_ProportionalSets/8", "BM_ResidentSets/8"},
                            {"BM_ProportionalSets/256", "BM_ResidentSets/256"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
}
