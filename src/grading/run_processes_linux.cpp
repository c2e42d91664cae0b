/*
 * Sums CPU time and memory over the processes that a /proc folder lists at one moment. Both looks
 * start from `read_processes`, which lists the folder anew and keeps nothing between calls; the
 * proportional look then opens one more file per process. Processes may end at any point in
 * between, so a failed open or read is an expected case and does not stop the look.
 */
#include "grading/run_processes_linux.hpp"

#include "grading/process_figures.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace cases {

namespace {

const std::uint64_t page_bytes = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));

// A small file of /proc, whole; empty when the process is gone.
std::string_view read_small(int folder, const char* name, char (&buffer)[512]) {
    const int file = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return {};
    }
    // A process can also be reaped between the open and the read; the failed read then gives the
    // same empty text.
    const ::ssize_t got = ::read(file, buffer, sizeof buffer - 1);
    ::close(file);
    return got > 0 ? std::string_view(buffer, static_cast<std::size_t>(got)) : std::string_view();
}

// Every process of a /proc folder, or of one process group in it, as the kernel states it now.
std::vector<ProcessFigures> read_processes(int proc, std::optional<int> group) {
    std::vector<ProcessFigures> processes;
    // Opened anew instead of using `proc` itself: the listing starts at the beginning each time,
    // and closedir closes this descriptor while the caller's stays open.
    const int listing = ::openat(proc, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const folder = listing < 0 ? nullptr : ::fdopendir(listing);
    if (folder == nullptr) {
        // fdopendir takes over the descriptor only when it succeeds.
        if (listing >= 0) {
            ::close(listing);
        }
        return processes;
    }
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') {
            continue;
        }
        // Both files are read through this one descriptor, so they belong to the same process even
        // if its number is given to another meanwhile.
        const int process = ::openat(proc, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (process < 0) {
            continue;
        }
        char buffer[512];
        auto figures = parse_stat(read_small(process, "stat", buffer));
        // Of the caller's /proc only the group's: the rest of the machine's processes are many.
        if (figures && (!group || figures->group == *group)) {
            // Without a readable statm the process still counts, with its CPU time and no resident
            // pages.
            figures->resident_pages =
                parse_resident_pages(read_small(process, "statm", buffer)).value_or(0);
            processes.push_back(*figures);
        }
        ::close(process);
    }
    ::closedir(folder);
    return processes;
}

} // namespace

ProcessesLook look_at_processes(int proc, std::optional<int> group, int init) {
    static const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
    const RunFigures figures = run_figures(read_processes(proc, group), init);
    // Multiplied before the division to keep parts of a second: at 100 ticks a second, 7 ticks
    // give 70,000 microseconds, where dividing first would give 0.
    return {std::chrono::microseconds(static_cast<std::int64_t>(figures.ticks) * 1'000'000 /
                                      ticks_per_second),
            figures.resident_pages * page_bytes, figures.processes};
}

std::uint64_t look_at_proportional_sets(int proc, std::optional<int> group, int init) {
    std::uint64_t bytes = 0;
    for (const ProcessFigures& process : read_processes(proc, group)) {
        if (process.pid == init) {
            continue;
        }
        const std::string name = std::to_string(process.pid) + "/smaps_rollup";
        char buffer[2048];
        std::optional<std::uint64_t> kib;
        const int file = ::openat(proc, name.c_str(), O_RDONLY | O_CLOEXEC);
        // Taken right after each call, before the close below can change errno.
        int error = file < 0 ? errno : 0;
        if (file >= 0) {
            const ::ssize_t got = ::read(file, buffer, sizeof buffer);
            error = got < 0 ? errno : 0;
            ::close(file);
            if (got > 0) {
                kib = parse_proportional_kib({buffer, static_cast<std::size_t>(got)});
            }
        }
        // ENOENT has two causes, told apart by the process's folder: if that is gone too, the
        // process has ended; if it is still there, only the file is lacking.
        if (error == ENOENT &&
            ::faccessat(proc, std::to_string(process.pid).c_str(), F_OK, 0) != 0) {
            error = ESRCH; // reaped since the listing, not a kernel without the file
        }
        // The resident set comes from the listing above and is handed along for a process that
        // shows no proportional figure.
        bytes += proportional_part(kib, error, process.resident_pages * page_bytes);
    }
    return bytes;
}

} // namespace cases
