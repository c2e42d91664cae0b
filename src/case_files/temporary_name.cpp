/*
 * Builds the names of temporary files and takes them apart again; temporary_sibling_target must
 * undo exactly what temporary_sibling appends, so the two change together.
 */
#include "case_files/temporary_name.hpp"

namespace cases {

namespace {

// Takes ".DIGITS" off the end of `name`, if it is there.
bool drop_number_suffix(std::string_view& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) {
        return false;
    }
    for (const char character : name.substr(dot + 1)) {
        if (character < '0' || character > '9') {
            return false;
        }
    }
    // The caller's view is shortened only on success; a failed match leaves it whole.
    name = name.substr(0, dot);
    return true;
}

} // namespace

std::filesystem::path temporary_sibling(const std::filesystem::path& target, unsigned long process,
                                        unsigned attempt) {
    std::filesystem::path sibling = target;
    sibling += "." + std::to_string(process) + "." + std::to_string(attempt) + ".tmp";
    return sibling;
}

std::optional<std::string> temporary_sibling_target(std::string_view name) {
    constexpr std::string_view ending = ".tmp";
    if (!name.ends_with(ending)) {
        return std::nullopt;
    }
    name.remove_suffix(ending.size());
    // The try goes first, then the process: "a.in.812.0" becomes "a.in.812", then "a.in". A name
    // with nothing left before the numbers is refused.
    if (!drop_number_suffix(name) || !drop_number_suffix(name) || name.empty()) {
        return std::nullopt;
    }
    return std::string(name);
}

} // namespace cases
