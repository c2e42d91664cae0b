// The whole check of a case folder as check-cases reports it: one line per case, one per name
// that looks like a case file's but is none, one per leftover temporary file, the provenance of
// the generated inputs, and the summary.
#pragma once

#include "case_files/case_reader.hpp"
#include "generator/draw_source.hpp"

#include <filesystem>
#include <string>

namespace cases {

// Where the report goes. `line` throws Failure if the line cannot be written.
class Report {
public:
    virtual ~Report() = default;
    virtual void line(const std::string& text) = 0;
};

// The report on standard output, each line written and flushed as it comes.
class StandardOutputReport final : public Report {
public:
    void line(const std::string& text) override;
};

// How many threads a check of a whole folder uses: one per CPU it may run on, up to eight.
unsigned checking_threads();

// A package folder (one with data/secret) is checked by check_package instead.
// Returns 0 if every case holds and no temporary file is left, 1 otherwise. Throws Failure if
// the folder cannot be listed or entered, or from `report`.
int check_folder(const std::filesystem::path& folder, CaseFileSource& files, DrawSource& draws,
                 unsigned threads, Report& report);

} // namespace cases
