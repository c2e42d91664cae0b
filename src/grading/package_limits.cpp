/*
 * Reads up to two files of a package and turns each into an optional limit. A file that does not
 * exist leaves its limit unset, while an unreadable file or an unacceptable value throws, so that
 * a bad limit is not mistaken for none. The time file is plain text, trimmed and given to
 * parse_seconds. The YAML file is loaded as one document and walked from its root through two
 * nested mappings to a scalar, which parse_mebibytes checks.
 */
#include "grading/package_limits.hpp"

#include "command_line/limit_options.hpp"
#include "failure.hpp"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <yaml.h>

namespace cases {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The file's bytes, or none if it does not exist.
std::optional<std::string> read_if_present(const std::filesystem::path& path) {
    std::error_code error;
    // exists clears the error for a path that is simply absent, so only that case returns none. A
    // failed lookup, such as one in a folder that may not be searched, goes on to the throw below.
    if (!std::filesystem::exists(path, error) && !error) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    // Inserting an empty buffer sets the fail bit of content, not of file, so the check below,
    // which looks at file, lets an empty file through as an empty string.
    content << file.rdbuf();
    if (!file || error) {
        throw Failure("cannot read " + display_path(path) +
                      (error ? ": " + error.message() : std::string()));
    }
    return content.str();
}

// The deleters free what libyaml allocated inside the structs; the structs themselves live on the
// stack of the function that parses.
struct ParserRelease {
    void operator()(yaml_parser_t* parser) const { yaml_parser_delete(parser); }
};
struct DocumentRelease {
    void operator()(yaml_document_t* document) const { yaml_document_delete(document); }
};

// The node under `key` of the mapping `node`, if it is one and has that key.
yaml_node_t* mapping_value(yaml_document_t* document, yaml_node_t* node, std::string_view key) {
    // Accepting null lets lookups nest: a missing "limits" key, or an empty text with no root
    // node, gives null from the inner call and so from the outer one.
    if (node == nullptr || node->type != YAML_MAPPING_NODE) {
        return nullptr;
    }
    // Pairs hold node numbers, which the document resolves to nodes. When a key is repeated, the
    // first match wins.
    for (yaml_node_pair_t* pair = node->data.mapping.pairs.start;
         pair < node->data.mapping.pairs.top; ++pair) {
        const yaml_node_t* found = yaml_document_get_node(document, pair->key);
        if (found != nullptr && found->type == YAML_SCALAR_NODE &&
            std::string_view(reinterpret_cast<const char*>(found->data.scalar.value),
                             found->data.scalar.length) == key) {
            return yaml_document_get_node(document, pair->value);
        }
    }
    return nullptr;
}

} // namespace

std::optional<std::chrono::microseconds> parse_time_limit_file(std::string_view text) {
    return parse_seconds(trimmed(text));
}

std::optional<std::uint64_t> parse_problem_memory_limit(std::string_view name,
                                                        std::string_view text) {
    yaml_parser_t parser_state;
    if (yaml_parser_initialize(&parser_state) == 0) {
        throw Failure(std::string(name) + ": cannot start the YAML parser");
    }
    const std::unique_ptr<yaml_parser_t, ParserRelease> parser(&parser_state);
    yaml_parser_set_input_string(parser.get(), reinterpret_cast<const unsigned char*>(text.data()),
                                 text.size());
    yaml_document_t document_state;
    if (yaml_parser_load(parser.get(), &document_state) == 0) {
        throw Failure(std::string(name) + ": line " +
                      std::to_string(parser->problem_mark.line + 1) + ": " +
                      (parser->problem != nullptr ? parser->problem : "not YAML"));
    }
    // The document gets its owner only after a successful load. Declared after the parser's, it is
    // released first.
    const std::unique_ptr<yaml_document_t, DocumentRelease> document(&document_state);
    const yaml_node_t* memory = mapping_value(
        document.get(),
        mapping_value(document.get(), yaml_document_get_root_node(document.get()), "limits"),
        "memory");
    if (memory == nullptr) {
        return std::nullopt;
    }
    // A list or mapping, as in "memory: [1, 2]", has no single text to quote, so it becomes an
    // empty value, which the refusal below words as "what it holds".
    const std::string value =
        memory->type == YAML_SCALAR_NODE
            ? std::string(reinterpret_cast<const char*>(memory->data.scalar.value),
                          memory->data.scalar.length)
            : std::string();
    const auto mebibytes = parse_mebibytes(value);
    if (!mebibytes) {
        throw Failure(std::string(name) + ": limits: memory: takes MiB from 1 to " +
                      std::to_string(largest_memory_limit_mib) + ", not " +
                      (value.empty() ? "what it holds" : value));
    }
    return mebibytes;
}

PackageLimits read_package_limits(const std::filesystem::path& package) {
    PackageLimits limits;
    const std::filesystem::path time_file = package / ".timelimit";
    if (const auto text = read_if_present(time_file)) {
        limits.time_limit = parse_time_limit_file(*text);
        if (!limits.time_limit) {
            // The bound is held in microseconds: 3600000000 / 1000000 prints as 3600.
            throw Failure(display_path(time_file) + ": takes seconds above 0 up to " +
                          std::to_string(longest_time_limit.count() / 1'000'000) + ", not \"" +
                          std::string(trimmed(*text)) + "\"");
        }
    }
    const std::filesystem::path yaml_file = package / "problem.yaml";
    if (const auto text = read_if_present(yaml_file)) {
        limits.memory_limit_mib = parse_problem_memory_limit(display_path(yaml_file), *text);
    }
    return limits;
}

} // namespace cases
