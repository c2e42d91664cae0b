// Verifying a folder of cases: every file read strictly, and every answer recomputed.
#pragma once

#include "tally/subset_sum_tally.hpp"

#include <filesystem>
#include <string>

namespace cases {

struct CaseVerdict {
    bool verified = false;
    std::string description; // "ok, best multiplicity 2, 528 sums", or the first fault
};

// Checks the input and answer files of one case number in `folder`.
CaseVerdict check_case(const std::filesystem::path& folder, int case_number,
                       SubsetSumCounter& counter);

} // namespace cases
