// A run's standard output and standard error: a pipe each, new for every run, whose read ends
// only the grader holds. The run can neither reserve space past the cap (no fallocate on a pipe),
// nor lock the grader out (fchmod), nor leave anything for the next run (an extended attribute):
// what it writes goes through the grader, which keeps the output in its own file and the start
// of standard error in memory, and stops taking either one byte past the cap. The output file is
// written over from its start and cut to what the run wrote at its end, not made anew or cut to
// nothing first: a new file costs a file system an inode made and one freed for every run, and
// one cut to nothing has its new data committed at its close (ext4), blocks written and
// discarded.
#pragma once

#include "system/descriptor_posix.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace cases {

class RunCaptures {
public:
    // Throws Failure when the pipes or the output file cannot be made.
    RunCaptures(const std::filesystem::path& output, std::uint64_t cap);

    // The ends the run writes to, as its 1 and 2; closed here once the run has them.
    int output_end() const { return output_write_.get(); }
    int error_end() const { return error_write_.get(); }
    void close_run_ends();

    // The ends to watch for what the run wrote; -1 once the run closed its end.
    int output_ready() const { return output_read_.get(); }
    int error_ready() const { return error_read_.get(); }

    // Takes what the run wrote so far, without waiting; true once either capture is past the
    // cap. Throws Failure when the output file takes no more (a full disk).
    bool take();
    // After the run: takes the rest, until every writer is gone or none has more now (a survivor
    // without a namespace may hold an end open), and cuts the output file to what this run wrote.
    // Throws Failure as take does, and when the file cannot be cut.
    void take_rest();

    std::uint64_t output_size() const { return output_size_; }
    std::uint64_t error_size() const { return error_size_; }
    const std::string& error_start() const { return error_start_; }

private:
    bool take_from(Descriptor& end, bool output);

    std::uint64_t cap_;
    Descriptor output_file_;
    Descriptor output_read_;
    Descriptor output_write_;
    Descriptor error_read_;
    Descriptor error_write_;
    Descriptor full_output_; // read ends past the cap, held open
    Descriptor full_error_;
    std::size_t output_room_ = 0; // what each pipe holds
    std::size_t error_room_ = 0;
    std::uint64_t output_size_ = 0;
    std::uint64_t error_size_ = 0;
    std::string error_start_;
};

} // namespace cases
