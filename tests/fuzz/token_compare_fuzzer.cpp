// libFuzzer target for the token comparer. The first byte splits the rest: that many bytes (mod
// the rest's length) are the expected answer, the others are the solution's output, fed in
// chunks whose sizes come from the output's own bytes so that tokens straddle chunk ends. A plain
// reference that splits both texts into tokens up front says what the report must be.
#include "grading/token_compare.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct Token {
    std::string_view text;
    std::size_t line;
    std::size_t in_line;
};

struct Split {
    std::vector<Token> tokens;
    std::size_t last_line = 1;
    std::size_t tokens_in_last_line = 0;
};

Split split(std::string_view text) {
    Split result;
    for (std::size_t offset = 0; offset < text.size();) {
        if (is_space(text[offset])) {
            if (text[offset] == '\n') {
                ++result.last_line;
                result.tokens_in_last_line = 0;
            }
            ++offset;
            continue;
        }
        const std::size_t start = offset;
        while (offset < text.size() && !is_space(text[offset])) {
            ++offset;
        }
        result.tokens.push_back({text.substr(start, offset - start), result.last_line,
                                 ++result.tokens_in_last_line});
    }
    return result;
}

std::string shown(std::string_view token) {
    return cases::shown_bytes(token, cases::TokenComparer::shown_token_bytes);
}

// What the comparer must report, or "accepted".
std::string reference(std::string_view expected, std::string_view output) {
    const Split wanted = split(expected);
    const Split got = split(output);
    for (std::size_t index = 0; index < got.tokens.size(); ++index) {
        const Token& token = got.tokens[index];
        if (index == wanted.tokens.size()) {
            return cases::TokenMismatch{token.line, token.in_line, shown(token.text), ""}
                .description();
        }
        if (token.text != wanted.tokens[index].text) {
            return cases::TokenMismatch{token.line, token.in_line, shown(token.text),
                                        shown(wanted.tokens[index].text)}
                .description();
        }
    }
    if (got.tokens.size() < wanted.tokens.size()) {
        return cases::TokenMismatch{got.last_line, got.tokens_in_last_line + 1, "",
                                    shown(wanted.tokens[got.tokens.size()].text)}
            .description();
    }
    return "accepted";
}

std::string described(const std::optional<cases::TokenMismatch>& mismatch) {
    return mismatch ? mismatch->description() : "accepted";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split_at = rest.empty() ? 0 : data[0] % (rest.size() + 1);
    const std::string_view expected = rest.substr(0, split_at);
    const std::string_view output = rest.substr(split_at);

    cases::TokenComparer whole(expected);
    whole.feed(output);
    const std::string whole_result = described(whole.finish());

    cases::TokenComparer chunked(expected);
    for (std::size_t offset = 0; offset < output.size() && !chunked.decided();) {
        const std::size_t length = 1 + static_cast<unsigned char>(output[offset]) % 7;
        chunked.feed(output.substr(offset, length));
        offset += length;
    }
    // Chunking must not change the report, and both must be the reference's.
    if (whole_result != described(chunked.finish()) ||
        whole_result != reference(expected, output)) {
        std::abort();
    }
    // The expected text compared with itself is accepted.
    cases::TokenComparer itself(expected);
    itself.feed(expected);
    if (itself.finish()) {
        std::abort();
    }
    return 0;
}
