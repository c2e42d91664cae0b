// Draws that follow a script, then continue with the project's default sequence.
#pragma once

#include "generator/draw_source.hpp"
#include "generator/elements.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cases::testing {

class ScriptedDraws final : public DrawSource {
public:
    explicit ScriptedDraws(std::vector<std::int32_t> script) : script_(std::move(script)) {}

    std::int32_t next() override {
        return position_ < script_.size() ? script_[position_++] : after_script_.next();
    }

private:
    std::vector<std::int32_t> script_;
    std::size_t position_ = 0;
    LcgDraws after_script_;
};

// The draw triples that produce exactly these elements (each below element_limit).
inline std::vector<std::int32_t> draws_for(const Elements& elements) {
    std::vector<std::int32_t> draws;
    for (const std::uint32_t element : elements) {
        draws.push_back(static_cast<std::int32_t>(element / 1'000'000));
        draws.push_back(static_cast<std::int32_t>(element / 1'000 % 1'000));
        draws.push_back(static_cast<std::int32_t>(element % 1'000));
    }
    return draws;
}

// 1, 2, 4, ..., 2^19: every subset has a sum of its own.
inline Elements powers_of_two() {
    Elements elements{};
    for (std::size_t index = 0; index < elements.size(); ++index) {
        elements[index] = std::uint32_t{1} << index;
    }
    return elements;
}

} // namespace cases::testing
