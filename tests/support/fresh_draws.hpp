// This build's default draws as a fresh process makes them, for tests that compare with a run of
// the program or of a child process.
#pragma once

#include "generator/draw_source.hpp"

#include <cstdlib>
#include <memory>

namespace cases::testing {

// The host rand() is set back to the state of one never seeded, whatever this process drew
// before; the portable sequence starts afresh anyway.
inline std::unique_ptr<DrawSource> fresh_default_draws() {
    std::srand(1);
    return make_default_draws();
}

} // namespace cases::testing
