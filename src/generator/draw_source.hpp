// Where the pseudo-random draws behind the elements come from. Generation depends only on this
// interface, so tests can script the draws.
#pragma once

#include <cstdint>
#include <memory>

namespace cases {

// Yields non-negative draws that continue one sequence for the source's whole life; a source is
// never seeded or reset.
class DrawSource {
public:
    virtual ~DrawSource() = default;
    virtual std::int32_t next() = 0;
};

// The sequence of the Windows C runtime's rand() from its default state, computed portably so
// that every platform and compiler writes the same cases. Draws run from 0 to 32767.
class LcgDraws final : public DrawSource {
public:
    std::int32_t next() override;

private:
    std::uint32_t state_ = 1;
};

// The host C runtime's rand(), never seeded, for the cases that this runtime itself produces.
class HostRandDraws final : public DrawSource {
public:
    std::int32_t next() override;
};

// LcgDraws, or HostRandDraws when the project is built with CASES_USE_HOST_RAND.
std::unique_ptr<DrawSource> make_default_draws();

// Whether make_default_draws gives the portable sequence, whose cases are the same everywhere.
bool default_draws_are_portable();

} // namespace cases
