/*
 * Turns a failing input and its answer into a pair of case files in a folder. keep_case lists the
 * numbers in use, then walks upwards from 1 and hands each remaining candidate to write_pair,
 * which puts both files in place or neither. A false from write_pair means a name was taken after
 * the listing, so the walk goes on; a Failure ends it.
 */
#include "stress/kept_case.hpp"

#include "case_files/case_discovery.hpp"
#include "failure.hpp"
#include "output/signal_rollback.hpp"
#include "output/temporary_file.hpp"

#include <set>

namespace cases {

namespace {

// Both files written first, then both committed while the signals wait, so that an interrupt
// leaves the pair whole or absent. False when either name turned out to be taken.
bool write_pair(const std::filesystem::path& folder, int number, const std::string& input,
                std::string_view answer, FileSystem& files) {
    const std::string input_name = input_file_name(number);
    const std::string answer_name = answer_file_name(number);
    TemporaryFile input_file(folder / input_name, input_name, files);
    input_file.write(input);
    TemporaryFile answer_file(folder / answer_name, answer_name, files);
    answer_file.write(answer);
    // Held until the function returns, so the removals below are covered as well as the commits.
    const SignalsHeld held;
    if (!input_file.commit_new()) {
        return false;
    }
    try {
        if (answer_file.commit_new()) {
            return true;
        }
    } catch (const Failure&) {
        // The input file is already in place here, so it has to go before the failure travels on.
        files.remove(folder / input_name);
        throw;
    }
    files.remove(folder / input_name);
    return false;
}

} // namespace

int keep_case(const std::filesystem::path& folder, std::span<const std::uint32_t> elements,
              const Answer& answer, FileSystem& files) {
    return keep_case(folder, elements, answer_file_text(answer), files);
}

int keep_case(const std::filesystem::path& folder, std::span<const std::uint32_t> elements,
              std::string_view answer_text, FileSystem& files) {
    std::set<int> taken;
    for (const DiscoveredCase& found : discover_cases(folder).cases) {
        taken.insert(found.case_number);
    }
    const std::string input = input_file_text(elements);
    for (int number = 1; number <= max_case_number; ++number) {
        // The order matters: write_pair touches the disk, so it is reached only once the two cheap
        // checks have passed.
        if (!is_generated_case(number) && !taken.contains(number) &&
            write_pair(folder, number, input, answer_text, files)) {
            return number;
        }
    }
    throw Failure("folder " + display_path(folder) + ": no case number is free");
}

} // namespace cases
