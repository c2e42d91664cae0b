#include "grading/token_compare.hpp"

#include "case_files/judge_input.hpp"

#include <cstdio>

namespace cases {

namespace {

std::vector<std::string_view> split_tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t offset = 0;
    while (offset < text.size()) {
        while (offset < text.size() && is_judge_whitespace(text[offset])) {
            ++offset;
        }
        const std::size_t start = offset;
        while (offset < text.size() && !is_judge_whitespace(text[offset])) {
            ++offset;
        }
        if (offset > start) {
            tokens.push_back(text.substr(start, offset - start));
        }
    }
    return tokens;
}

} // namespace

std::string shown_bytes(std::string_view bytes, std::size_t most) {
    std::string text;
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        if (index == most) {
            text += "...";
            break;
        }
        const unsigned char byte = static_cast<unsigned char>(bytes[index]);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text += static_cast<char>(byte);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(byte));
            text += code;
        }
    }
    return text;
}

std::string TokenMismatch::description() const {
    return "line " + std::to_string(line) + ", token " + std::to_string(token) + ": " +
           (found.empty() ? std::string("the output ends") : found) + ", expected " +
           (expected.empty() ? std::string("the end of the output") : expected);
}

TokenComparer::TokenComparer(std::string_view expected) : expected_tokens_(split_tokens(expected)) {
    token_prefix_.reserve(shown_token_bytes + 1);
}

void TokenComparer::feed(std::string_view chunk) {
    for (const char byte : chunk) {
        if (mismatch_) {
            return;
        }
        if (is_judge_whitespace(byte)) {
            if (in_token_) {
                end_token();
            }
            if (byte == '\n') {
                ++line_;
                token_in_line_ = 0;
            }
            continue;
        }
        if (!in_token_) {
            start_token();
        }
        if (token_prefix_.size() <= shown_token_bytes) {
            token_prefix_ += byte;
        }
        if (!token_differs_) {
            const std::string_view expected = expected_tokens_[next_expected_];
            token_differs_ = token_length_ >= expected.size() || expected[token_length_] != byte;
        }
        ++token_length_;
        // The shown prefix is complete: nothing later in this token changes the report.
        if (token_differs_ && token_prefix_.size() > shown_token_bytes) {
            mismatch_at_current_token();
        }
    }
}

std::optional<TokenMismatch> TokenComparer::finish() {
    if (!mismatch_ && in_token_) {
        end_token();
    }
    if (!mismatch_ && next_expected_ < expected_tokens_.size()) {
        mismatch_ = TokenMismatch{line_, token_in_line_ + 1, "",
                                  shown_bytes(expected_tokens_[next_expected_], shown_token_bytes)};
    }
    return mismatch_;
}

void TokenComparer::start_token() {
    in_token_ = true;
    ++token_in_line_;
    token_length_ = 0;
    token_prefix_.clear();
    // An output token beyond the answer's last one differs from the start.
    token_differs_ = next_expected_ == expected_tokens_.size();
}

void TokenComparer::end_token() {
    in_token_ = false;
    if (token_differs_ || token_length_ != expected_tokens_[next_expected_].size()) {
        mismatch_at_current_token();
        return;
    }
    ++next_expected_;
}

void TokenComparer::mismatch_at_current_token() {
    const std::string expected =
        next_expected_ < expected_tokens_.size()
            ? shown_bytes(expected_tokens_[next_expected_], shown_token_bytes)
            : std::string();
    mismatch_ = TokenMismatch{line_, token_in_line_, shown_bytes(token_prefix_, shown_token_bytes),
                              expected};
}

} // namespace cases
