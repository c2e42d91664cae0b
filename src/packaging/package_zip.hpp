// A package as a zip archive, built in memory with libzip: the entries in the order given, each
// with the same fixed time stamp and permissions, so that the same files give the same bytes.
// The files are deflated first, on several threads, and handed to libzip deflated.
#pragma once

#include "packaging/package_contents.hpp"

#include <string>
#include <vector>

namespace cases {

// 1980-01-01 00:00:00, the earliest time the format can hold, in its two 16-bit fields.
inline constexpr unsigned zip_entry_dos_time = 0;
inline constexpr unsigned zip_entry_dos_date = (0U << 9) | (1U << 5) | 1U;

// Level 9 takes four times level 6's time on answers of a million sums, for 5 % fewer bytes.
inline constexpr int package_zip_level = 6;

// The archive's bytes, every file deflated at `level` (1 to 9). Throws Failure, "cannot build the
// zip archive: reason".
std::string zip_archive(const std::vector<PackageFile>& files, int level = package_zip_level);

} // namespace cases
