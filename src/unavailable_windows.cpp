// grade-solution, stress-solution and export-package on Windows: running solutions in isolation
// and putting a package in place take POSIX calls, so each only says it is not available.
#include <cstdio>

int main() {
    std::fputs(CASES_PROGRAM ": " CASES_UNAVAILABLE " is not available on Windows\n", stderr);
    return 2;
}
