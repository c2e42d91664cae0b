// The limits grade-solution takes from a package: .timelimit's seconds and problem.yaml's
// memory, read as a judge reads them.
#include "grading/package_limits.hpp"

#include "failure.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

// Seconds come back as milliseconds, so a fraction survives: 0.5 gives 500. Refused text gives an
// empty result, not an exception.
TEST(PackageLimits, TimeLimitFileTakesSecondsWithBlanksAround) {
    using std::chrono::milliseconds;
    EXPECT_EQ(parse_time_limit_file("2\n"), milliseconds(2000));
    EXPECT_EQ(parse_time_limit_file(" 0.5 \r\n"), milliseconds(500));
    // 3601 is a plain whole number like the accepted 2, so it is refused for its size alone.
    for (const char* text : {"", "\n", "0", "2 s", "-1", "1e3", "3601"}) {
        EXPECT_FALSE(parse_time_limit_file(text)) << text;
    }
}

TEST(PackageLimits, MemoryIsReadFromTheLimitsMapping) {
    // The figure comes back as written, not scaled to bytes. A memory key at the top level, beside
    // limits, does not count.
    const std::pair<std::string, std::optional<std::uint64_t>> rows[] = {
        {"name: x\nlimits:\n  memory: 64\n", 64},
        {"limits: {memory: 512, time_multiplier: 5}\n", 512},
        {"limits:\n  memory: \"128\"\n", 128},
        {"name: \"memory: 3\"\n", std::nullopt},
        {"memory: 64\nlimits:\n  output: 8\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, memory] : rows) {
        EXPECT_EQ(parse_problem_memory_limit("problem.yaml", text), memory) << text;
    }
    // A missing limit is nullopt, but one that is present and unusable, or YAML left unclosed,
    // throws, so the two cannot be confused.
    for (const char* text : {"limits:\n  memory: 0\n", "limits:\n  memory: lots\n",
                             "limits:\n  memory: [1]\n", "limits: [\n"}) {
        EXPECT_THROW(parse_problem_memory_limit("problem.yaml", text), Failure) << text;
    }
}

} // namespace
} // namespace cases
