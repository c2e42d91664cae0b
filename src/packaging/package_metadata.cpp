/*
 * Checks and writes the descriptive part of a package: the license rules, the problem's uuid, the
 * test for plain text and the YAML itself. The checks report through their return values and leave
 * the metadata unchanged. problem_yaml does not repeat them; it writes the values it is given, so
 * they have to be checked beforehand.
 */
#include "packaging/package_metadata.hpp"

#include <algorithm>
#include <uuid/uuid.h>

namespace cases {

namespace {

// The namespace of this project's problem uuids, drawn once.
constexpr const char* problem_uuid_namespace = "6f0c5d4e-3a8b-4c1e-9a7d-2b5e8f1c0d93";

// A YAML double-quoted scalar: every value reads back as the string it is, colons and all.
std::string quoted(std::string_view text) {
    std::string result = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            result += '\\';
        }
        result += c;
    }
    return result + "\"";
}

} // namespace

const std::vector<std::string_view>& package_licenses() {
    static const std::vector<std::string_view> licenses = {
        "unknown", "public domain", "cc0", "cc by", "cc by-sa", "educational", "permission"};
    return licenses;
}

// Returns the message for the user, or nullopt when the combination is acceptable. An empty
// license counts as "unknown", which asks for nothing.
std::optional<std::string> license_refusal(const PackageMetadata& metadata) {
    const auto& licenses = package_licenses();
    const std::string_view license =
        metadata.license.empty() ? std::string_view("unknown") : std::string_view(metadata.license);
    if (std::find(licenses.begin(), licenses.end(), license) == licenses.end()) {
        std::string list;
        for (const std::string_view name : licenses) {
            list += (list.empty() ? "\"" : ", \"") + std::string(name) + "\"";
        }
        return "--license takes one of " + list + ", not \"" + metadata.license + "\"";
    }
    const bool owned = !metadata.rights_owner.empty() || !metadata.author.empty() ||
                       !metadata.source.empty();
    if (license == "public domain" && !metadata.rights_owner.empty()) {
        return "--license \"public domain\" has no rights owner: leave out --rights-owner";
    }
    // An author or a source is enough here: "cc by" with only an author passes, "cc by" with all
    // three empty is refused.
    if (license != "unknown" && license != "public domain" && !owned) {
        return "--license \"" + metadata.license +
               "\" needs --rights-owner (or --author or --source to stand in)";
    }
    return std::nullopt;
}

// Hashes the short name within the fixed namespace, so the same name gives the same uuid on every
// run, and changing either gives the problem a new identity.
std::string problem_uuid(std::string_view short_name) {
    uuid_t space;
    uuid_parse(problem_uuid_namespace, space);
    uuid_t derived;
    uuid_generate_sha1(derived, space, short_name.data(), short_name.size());
    // A uuid's text has 36 characters, and the terminating zero makes 37.
    char text[37];
    uuid_unparse_lower(derived, text);
    return text;
}

std::optional<std::string> normalized_uuid(std::string_view text) {
    const std::string given(text);
    uuid_t parsed;
    // uuid_parse stops at a zero byte, so the length is checked on the string itself to refuse
    // anything hidden behind one.
    if (given.size() != 36 || uuid_parse(given.c_str(), parsed) != 0) {
        return std::nullopt;
    }
    char lower[37];
    uuid_unparse_lower(parsed, lower);
    return std::string(lower);
}

// Accepts well-formed UTF-8 without ASCII control characters, so tabs and line feeds are refused
// too; an empty text passes.
bool is_plain_text(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x20 || byte == 0x7f) {
            return false;
        }
        // The length of the sequence from its lead byte, its least code point, its trailing bytes.
        std::size_t length = 1;
        char32_t point = byte;
        if (byte >= 0xf0 && byte <= 0xf4) {
            length = 4;
            point = byte & 0x07;
        } else if (byte >= 0xe0 && byte < 0xf0) {
            length = 3;
            point = byte & 0x0f;
        } else if (byte >= 0xc2 && byte < 0xe0) {
            length = 2;
            point = byte & 0x1f;
        } else if (byte >= 0x80) {
            // Reached by a trailing byte without a lead, and by 0xc0, 0xc1 and 0xf5 upwards, which
            // cannot start a valid sequence.
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes would be
        // read.
        if (at + length > text.size()) {
            return false;
        }
        for (std::size_t next = 1; next < length; ++next) {
            const auto trailing = static_cast<unsigned char>(text[at + next]);
            if ((trailing & 0xc0) != 0x80) {
                return false;
            }
            // Each trailing byte adds six bits: e2 82 ac starts at 0x2, becomes 0x82 and then
            // 0x20ac.
            point = point << 6 | (trailing & 0x3f);
        }
        // Indexed by length, this refuses longer spellings of small code points: e0 80 80 decodes
        // to 0, below the 0x800 that three bytes require. The other tests refuse surrogates such
        // as ed a0 80 and values past the last code point.
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < least[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string problem_yaml(const PackageMetadata& metadata, unsigned long long memory_limit_mib) {
    std::string yaml = "name: " + quoted(metadata.title) + "\nuuid: " + quoted(metadata.uuid) + "\n";
    const std::pair<const char*, const std::string*> optional[] = {
        {"author", &metadata.author},
        {"source", &metadata.source},
        {"license", &metadata.license},
        {"rights_owner", &metadata.rights_owner}};
    for (const auto& [key, value] : optional) {
        // An empty value means not given, and its key is left out rather than written as an empty
        // string.
        if (!value->empty()) {
            yaml += std::string(key) + ": " + quoted(*value) + "\n";
        }
    }
    return yaml + "limits:\n  memory: " + std::to_string(memory_limit_mib) + "\n";
}

} // namespace cases
