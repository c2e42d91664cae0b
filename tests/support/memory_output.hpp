// Case files kept in memory, in the order they were written, with a fault on request.
#pragma once

#include "failure.hpp"
#include "output/case_output.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cases::testing {

class MemoryOutput final : public CaseOutput {
public:
    // The replace call with this index (from 0) throws instead of writing.
    std::optional<std::size_t> failing_write;

    std::vector<std::pair<std::string, std::string>> writes;

    void replace(const std::string& name, std::string_view content) override {
        if (failing_write == writes.size()) {
            throw Failure("cannot write " + name + ": injected fault");
        }
        writes.emplace_back(name, std::string(content));
    }
};

} // namespace cases::testing
