// Compares a solution's output with the expected answer token by token, as judges do by
// default: any run of whitespace separates tokens, whitespace at either end is ignored, and
// tokens compare as text. The output is fed in chunks and never kept: only a short prefix of
// the token being read is held, to show it when it is wrong. The answer is not split up front
// either: its next token is found when the output starts one, so that a wrong first token costs
// nothing of a long answer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cases {

// Where the output first differs from the answer.
struct TokenMismatch {
    std::size_t line;     // of the output, from 1
    std::size_t token;    // within that line, from 1
    std::string found;    // the output's token, shortened and escaped; empty at its end
    std::string expected; // the answer's token, shortened and escaped; empty at its end

    // "line 2, token 3: '1203', expected '1207'": quoted, so that a stray comma or dot shows.
    std::string description() const;
};

// Bytes as a report line can show them: printable ASCII as it is, a backslash or any other byte
// as \xNN, and "..." after the first `most` bytes.
std::string shown_bytes(std::string_view bytes, std::size_t most);

class TokenComparer {
public:
    // `expected` must outlive the comparer.
    explicit TokenComparer(std::string_view expected);

    // Feeds the next bytes of the output; does nothing once a mismatch is known.
    void feed(std::string_view chunk);

    // True once a mismatch is known: the rest of the output need not be fed.
    bool decided() const { return mismatch_.has_value(); }

    // After the whole output is fed: the first mismatch, or none if the output is accepted.
    std::optional<TokenMismatch> finish();

    // The longest stretch of a token that a mismatch shows; longer tokens end in "...".
    static constexpr std::size_t shown_token_bytes = 40;

private:
    // Moves past the answer's next token; false when it has none left.
    bool take_expected_token();
    // Takes the bytes of the current token that start `chunk`, up to its first whitespace, and
    // returns how many there were.
    std::size_t feed_token_bytes(std::string_view chunk);
    void end_token();
    void mismatch_at_current_token();

    std::string_view expected_;       // what is left of the answer after the current token
    std::string_view expected_token_; // the answer's token that the output's current one meets
    bool expected_ended_ = false;     // the output's current token lies beyond the answer's last
    std::optional<TokenMismatch> mismatch_;

    bool in_token_ = false;
    bool token_differs_ = false;
    std::size_t token_length_ = 0; // bytes of the current token read so far
    std::string token_prefix_;     // its first bytes, at most shown_token_bytes + 1
    std::size_t line_ = 1;
    std::size_t token_in_line_ = 0;
};

} // namespace cases
