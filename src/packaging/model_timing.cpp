/*
 * Measures the model's work on one input in CPU time and turns the slowest such time into a
 * whole-second limit.
 */
#include "packaging/model_timing.hpp"

#include "case_files/case_format.hpp"
#include "case_files/judge_input.hpp"
#include "tally/relation_tally.hpp"

#include <algorithm>
#include <ctime>
#include <sstream>
#include <string>

namespace cases {

namespace {

// Counts the calling thread's CPU time only, so waiting and other threads' work are left out;
// fractions of a microsecond are dropped.
std::chrono::microseconds thread_cpu_time() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) +
           std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(now.tv_nsec));
}

} // namespace

std::chrono::microseconds model_cpu_time(std::string_view input) {
    // The input is copied into the stream before the clock is read, so the copy is not charged to
    // the model.
    std::istringstream stream{std::string(input)};
    const auto start = thread_cpu_time();
    const std::vector<std::uint32_t> elements = read_judge_input("input", stream);
    RelationTally tally;
    const std::string answer = answer_file_text(tally.count(elements, Listing::full));
    return thread_cpu_time() - start;
}

std::chrono::seconds derived_time_limit(std::chrono::microseconds slowest) {
    // A slowest time of 1.3 s gives 6.5 s, so 7 s; 0.1 s gives 0.5 s, so 1 s. The minimum below
    // matters for a measured time of zero.
    const auto limit = std::chrono::ceil<std::chrono::seconds>(slowest * derived_time_multiplier);
    return std::max(limit, std::chrono::seconds(1));
}

} // namespace cases
