// The limits a package sets for its runs, as a judge reads them: the time limit from .timelimit
// (DOMjudge's), the memory limit from problem.yaml's `limits: memory:` in MiB.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace cases {

struct PackageLimits {
    std::optional<std::chrono::microseconds> time_limit; // none without .timelimit
    std::optional<std::uint64_t> memory_limit_mib;       // none without limits: memory:
};

// The time limit that a .timelimit's text gives, blanks around it ignored; none if it is no
// time limit grade-solution takes.
std::optional<std::chrono::microseconds> parse_time_limit_file(std::string_view text);

// The memory limit that problem.yaml's text gives, if any. Throws Failure, "NAME: what is
// wrong", for text that is no YAML or a memory limit out of range.
std::optional<std::uint64_t> parse_problem_memory_limit(std::string_view name,
                                                        std::string_view text);

// Both, from the package folder `package`. Throws Failure for a file that cannot be read or
// holds no limit grade-solution takes.
PackageLimits read_package_limits(const std::filesystem::path& package);

} // namespace cases
