// Puts a package in place as a whole: it is built beside its target, in a staging folder of its
// own, and renamed to the target's name in one step that never replaces anything. The signals
// that end the program wait meanwhile, so that an interrupt finds the package either absent or
// complete; only SIGKILL or a crash can leave the staging folder ("NAME.export-XXXXXX") behind.
#pragma once

#include "packaging/package_contents.hpp"

#include <filesystem>
#include <vector>

namespace cases {

enum class PackageForm { folder, zip };

// The form a target's name asks for, and the problem's short name: the base name without ".zip".
PackageForm package_form(const std::filesystem::path& target);
std::string package_short_name(const std::filesystem::path& target);

// Whether anything (a file, a folder, a link, even a dangling one) has the target's name.
bool name_taken(const std::filesystem::path& target);

// Writes `files` as a folder or a zip archive at `target`. Throws Failure, "cannot write TARGET:
// reason", after removing what it built; "TARGET exists" if the name was taken meanwhile.
void write_package(const std::filesystem::path& target, PackageForm form,
                   const std::vector<PackageFile>& files);

} // namespace cases
