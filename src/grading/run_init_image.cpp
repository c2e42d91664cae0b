#include "grading/run_init_image.hpp"

// RUN_INIT_PROGRAM: the path of the built init, given by the build.
asm(".pushsection .rodata\n"
    ".balign 16\n"
    ".globl cases_run_init_start\n.hidden cases_run_init_start\n"
    ".globl cases_run_init_end\n.hidden cases_run_init_end\n"
    "cases_run_init_start:\n"
    ".incbin \"" RUN_INIT_PROGRAM "\"\n"
    "cases_run_init_end:\n"
    ".popsection\n");

extern "C" const unsigned char cases_run_init_start[];
extern "C" const unsigned char cases_run_init_end[];

namespace cases {

ProgramImage run_init_image() {
    return {cases_run_init_start,
            static_cast<std::size_t>(cases_run_init_end - cases_run_init_start)};
}

} // namespace cases
