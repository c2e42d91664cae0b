// check-cases on a package folder: every case of data/sample and data/secret, named by its case
// number as export-package names it, read back into the case files' form and checked exactly as
// a case folder is, with the checker's own tally; and the package's text form (one space between
// tokens, LF line ends, a final line feed) checked on the way.
#pragma once

#include "case_files/case_reader.hpp"
#include "checking/folder_check.hpp"
#include "generator/draw_source.hpp"

#include <filesystem>
#include <string_view>

namespace cases {

// A package file's text in the case files' form, the same tokens in the same lines; throws
// Failure, "NAME: line L, column C: what", where the text strays from the package's form.
std::string case_form_of_package_text(std::string_view name, std::string_view text);

// As check_folder, for a package folder: one line per case, named as its files are
// ("data/secret/16"), the provenance and the summary.
int check_package(const std::filesystem::path& package, CaseFileSource& files, DrawSource& draws,
                  unsigned threads, Report& report);

} // namespace cases
