// A program started in the background, for the tests that signal a grader or a stress loop while
// its run goes.
#pragma once

#include "support/temp_folder.hpp"

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace cases::testing {

class BackgroundProgram {
public:
    // Starts `program` with `arguments`, its temporary files in `scratch` (TMPDIR), standard input
    // and output at /dev/null, and SIGINT, SIGQUIT, SIGTERM and SIGHUP at their defaults but for
    // `ignored_signal`, which it starts with ignored (as nohup leaves SIGHUP).
    BackgroundProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments, const TempFolder& scratch,
                      int ignored_signal = 0);
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    pid_t pid() const { return pid_; }

    // The exit status (-1 for a death by signal) and standard error, once it has ended.
    std::pair<int, std::string> wait() const;

    // Whether it has not ended yet (it is not reaped by this).
    bool running() const;

private:
    TempFolder captures_;
    pid_t pid_;
};

// Until a process runs `program` with `marker` among its arguments: true then, false where
// `starter` ended first (a grading that failed before its run, say), so that the test fails with
// what it wrote instead of waiting for ever.
bool wait_for_process(const std::string& program, const std::string& marker,
                      const BackgroundProgram& starter);

} // namespace cases::testing
