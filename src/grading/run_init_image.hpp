// The run's init (run_init_linux.cpp), built as a small static program and carried inside the programs
// that run solutions, so that no second file has to be installed and found.
#pragma once

#include <cstddef>

namespace cases {

struct ProgramImage {
    const unsigned char* bytes;
    std::size_t size;
};

ProgramImage run_init_image();

} // namespace cases
