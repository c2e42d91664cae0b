// Verifying the cases of a folder: every file read strictly under its case's rules, and every
// answer recomputed with the checker's own tally.
#pragma once

#include "case_files/case_discovery.hpp"
#include "case_files/case_reader.hpp"
#include "checking/own_tally.hpp"
#include "generator/draw_source.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cases {

struct CaseVerdict {
    int case_number = 0;
    bool verified = false;
    std::string description; // "ok, best multiplicity 2, 528 sums", or the first fault
    // The input as read, and the best multiplicity recomputed from it (0 if the input could not
    // be read): what the provenance check of the generated cases starts from.
    std::vector<std::uint32_t> elements;
    std::uint32_t recomputed_best_multiplicity = 0;
};

// Checks one case with `tally`; `found` says which of its files `folder` holds.
CaseVerdict check_case(CaseFileSource& files, const std::filesystem::path& folder,
                       const DiscoveredCase& found, OwnTally& tally);

struct FolderVerdicts {
    std::vector<CaseVerdict> cases; // in ascending order of case number
    std::vector<int> differing_inputs; // generated cases whose input is not the generator's
};

// Checks every case of `found` and every generated case number, present or not, and replays
// `draws` to tell which generated inputs are not the generator's. Up to `threads` threads at
// once tally the cases and the generator's attempts that no input matches, each thread with one
// OwnTally; `files` must allow that.
FolderVerdicts check_cases(CaseFileSource& files, const std::filesystem::path& folder,
                           const CaseFolder& found, DrawSource& draws, unsigned threads);

} // namespace cases
