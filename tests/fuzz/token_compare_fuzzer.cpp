// libFuzzer target for the token comparer. The first byte splits the rest: that many bytes (mod
// the rest's length) are the expected answer, the others are the solution's output, fed in
// chunks whose sizes come from the output's own bytes so that tokens straddle chunk ends.
#include "grading/token_compare.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = rest.empty() ? 0 : data[0] % (rest.size() + 1);
    const std::string_view expected = rest.substr(0, split);
    const std::string_view output = rest.substr(split);

    cases::TokenComparer whole(expected);
    whole.feed(output);
    const auto whole_result = whole.finish();

    cases::TokenComparer chunked(expected);
    for (std::size_t offset = 0; offset < output.size() && !chunked.decided();) {
        const std::size_t length = 1 + static_cast<unsigned char>(output[offset]) % 7;
        chunked.feed(output.substr(offset, length));
        offset += length;
    }
    const auto chunked_result = chunked.finish();

    // Chunking must not change the verdict, and a shown token stays short.
    if (whole_result.has_value() != chunked_result.has_value()) {
        std::abort();
    }
    if (whole_result &&
        (whole_result->description() != chunked_result->description() ||
         whole_result->found.size() > 4 * cases::TokenComparer::shown_token_bytes + 3)) {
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
