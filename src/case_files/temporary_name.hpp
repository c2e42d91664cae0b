// The names of the temporary siblings that case files are written through ("TARGET.PID.TRY.tmp"):
// made by the writer, and recognised by the readers of a folder in what an interrupted run left
// behind, which need none of the writer's code.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cases {

// The name of the temporary sibling for one try: unique per process and try, so that a file left
// by a killed run is skipped rather than reused.
std::filesystem::path temporary_sibling(const std::filesystem::path& target, unsigned long process,
                                        unsigned attempt);

// The file name whose temporary sibling `name` is, if it has that form ("NAME.PID.TRY.tmp").
std::optional<std::string> temporary_sibling_target(std::string_view name);

} // namespace cases
