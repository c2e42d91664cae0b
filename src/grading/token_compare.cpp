/*
 * Compares an output, fed in chunks, with the expected text token by token and keeps the first
 * difference. State carried between calls of `feed` lets a chunk end anywhere, even inside a
 * token. Each output token takes the next expected one when it starts and is judged when it ends,
 * or earlier if it already differs and is too long to show whole. `finish` comes last: it closes a
 * token still open and looks for expected tokens left over.
 */
#include "grading/token_compare.hpp"

#include "case_files/judge_input.hpp"

#include <algorithm>
#include <cstdio>

namespace cases {

namespace {

std::string quoted(const std::string& shown) {
    return "'" + shown + "'";
}

} // namespace

// `most` counts input bytes, not characters of the result: with 3, the bytes of "ab", a newline
// and "cd" give "ab\x0A...". The backslash is escaped too, so that an escape can't be mistaken for
// literal text.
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

// A token is never empty, so an empty side can stand for the end of the text.
std::string TokenMismatch::description() const {
    return "line " + std::to_string(line) + ", token " + std::to_string(token) + ": " +
           (found.empty() ? std::string("the output ends") : quoted(found)) + ", expected " +
           (expected.empty() ? std::string("the end of the output") : quoted(expected));
}

// `expected_` is a view, so the caller's text must outlive the comparer.
TokenComparer::TokenComparer(std::string_view expected) : expected_(expected) {
    token_prefix_.reserve(shown_token_bytes + 1);
}

// From " 12 7" it takes "12" and leaves " 7"; false, with an empty token, once only whitespace is
// left.
bool TokenComparer::take_expected_token() {
    const auto start = std::find_if_not(expected_.begin(), expected_.end(), is_judge_whitespace);
    const auto end = std::find_if(start, expected_.end(), is_judge_whitespace);
    const auto offset = static_cast<std::size_t>(start - expected_.begin());
    const auto length = static_cast<std::size_t>(end - start);
    expected_token_ = expected_.substr(offset, length);
    expected_.remove_prefix(offset + length);
    return length != 0;
}

void TokenComparer::feed(std::string_view chunk) {
    std::size_t offset = 0;
    while (offset < chunk.size() && !mismatch_) {
        const char byte = chunk[offset];
        if (!is_judge_whitespace(byte)) {
            offset += feed_token_bytes(chunk.substr(offset));
            continue;
        }
        if (in_token_) {
            // Ended before the newline is counted, so that a mismatch is reported on the token's
            // own line.
            end_token();
        }
        if (byte == '\n') {
            ++line_;
            token_in_line_ = 0;
        }
        ++offset;
    }
}

std::size_t TokenComparer::feed_token_bytes(std::string_view chunk) {
    const auto length = static_cast<std::size_t>(
        std::find_if(chunk.begin(), chunk.end(), is_judge_whitespace) - chunk.begin());
    const std::string_view piece = chunk.substr(0, length);
    if (!in_token_) {
        in_token_ = true;
        ++token_in_line_;
        token_length_ = 0;
        token_prefix_.clear();
        // An output token beyond the answer's last one differs from the start.
        expected_ended_ = !take_expected_token();
        token_differs_ = expected_ended_;
    }
    // One byte more than is shown is kept, which tells `shown_bytes` to add the dots.
    if (token_prefix_.size() <= shown_token_bytes) {
        token_prefix_.append(piece.substr(0, shown_token_bytes + 1 - token_prefix_.size()));
    }
    if (!token_differs_) {
        // The length test comes first, as it keeps `substr` within the expected token. With "1234"
        // expected and "12" seen, a piece "35" is compared with "34" and differs.
        token_differs_ = token_length_ + piece.size() > expected_token_.size() ||
                         expected_token_.substr(token_length_, piece.size()) != piece;
    }
    token_length_ += piece.size();
    // The shown prefix is complete: nothing later in this token changes the report.
    if (token_differs_ && token_prefix_.size() > shown_token_bytes) {
        mismatch_at_current_token();
    }
    return length;
}

std::optional<TokenMismatch> TokenComparer::finish() {
    if (!mismatch_ && in_token_) {
        end_token();
    }
    if (!mismatch_ && take_expected_token()) {
        // The missing token is placed right after the last one on the current line, or as token 1
        // if a newline came last.
        mismatch_ = TokenMismatch{line_, token_in_line_ + 1, "",
                                  shown_bytes(expected_token_, shown_token_bytes)};
    }
    return mismatch_;
}

void TokenComparer::end_token() {
    in_token_ = false;
    // "12" for an expected "123" matches in every byte, so only the length tells them apart.
    if (token_differs_ || token_length_ != expected_token_.size()) {
        mismatch_at_current_token();
    }
}

void TokenComparer::mismatch_at_current_token() {
    const std::string expected =
        expected_ended_ ? std::string() : shown_bytes(expected_token_, shown_token_bytes);
    mismatch_ = TokenMismatch{line_, token_in_line_, shown_bytes(token_prefix_, shown_token_bytes),
                              expected};
}

} // namespace cases
