// What problem.yaml says of a problem besides its limits: the display name, the license and who
// holds the rights, the author and the source, and the uuid that judges know the problem by.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cases {

// The format's license words, "unknown" first: it is what a package without one has.
const std::vector<std::string_view>& package_licenses();

struct PackageMetadata {
    std::string title;        // `name`: the display name, in English
    std::string uuid;         // lowercase, 8-4-4-4-12 hexadecimal digits
    std::string license;      // one of package_licenses(), or "" for none given
    std::string rights_owner; // each "" when not given
    std::string author;
    std::string source;
};

inline constexpr std::string_view default_package_title = "Subset Sum Multiplicity";

// The refusal of a license and rights that the format does not allow together, as a usage
// error's text, or none: a license among package_licenses(); anything but "unknown" and
// "public domain" with a rights owner, or an author or a source to stand in; "public domain"
// without one.
std::optional<std::string> license_refusal(const PackageMetadata& metadata);

// The uuid of the problem of that short name: a name-based (SHA-1) uuid, the same on every
// export of the same problem.
std::string problem_uuid(std::string_view short_name);

// A uuid given in the 8-4-4-4-12 form, in lowercase; none if it is no uuid.
std::optional<std::string> normalized_uuid(std::string_view text);

// Whether `text` is UTF-8 without control characters: what a value of problem.yaml or a line
// of the statement can hold.
bool is_plain_text(std::string_view text);

// problem.yaml: the metadata's keys that have values, then the memory limit.
std::string problem_yaml(const PackageMetadata& metadata, unsigned long long memory_limit_mib);

} // namespace cases
