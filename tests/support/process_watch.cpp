/*
 * Looks processes up in /proc and with signal 0, which tests for a process without sending it
 * anything. The one-look checks describe a single moment; the waiting functions repeat such a look
 * every 10 ms, up to 3000 times, so they give up after about 30 seconds. Searches by command line
 * and by descent walk /proc afresh on each call. No state is kept between calls, so an answer may
 * be out of date by the time the caller acts on it.
 */
#include "process_watch.hpp"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include <unistd.h>

namespace cases::testing {

namespace {

// A zombie counts as gone here: it still has its id, so signal 0 reaches it, and only the state in
// its stat file tells it from a running process.
bool is_gone(pid_t process) {
    if (::kill(process, 0) != 0) {
        // Another error, such as EPERM for a process of another user, means that the process
        // exists.
        return errno == ESRCH;
    }
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The name stands in parentheses and may itself hold spaces or a ')', so the fields are
    // counted from the last one.
    const std::size_t name_end = text.rfind(')');
    // The text is empty if the process went away after the signal-0 check, and that counts as gone
    // too.
    return name_end == std::string::npos || text.compare(name_end + 2, 1, "Z") == 0;
}

// An entry whose stat cannot be read counts as a zombie, so process_running passes over a process
// that vanishes during its search.
bool is_zombie(const std::filesystem::path& folder) {
    std::ifstream stat(folder / "stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t name_end = text.rfind(')');
    return name_end == std::string::npos || text.compare(name_end + 2, 1, "Z") == 0;
}

// The words of a process's command line, NUL-separated; empty for one that is gone meanwhile,
// whose /proc file then fails to read (ESRCH) in the middle.
std::string command_line_of(const std::filesystem::path& folder) {
    std::ifstream file(folder / "cmdline", std::ios::binary);
    try {
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    } catch (const std::ios_base::failure&) {
        return {};
    }
}

} // namespace

// If /proc cannot be opened, the error code leaves the loop with nothing to visit and the answer
// is false.
bool process_running(const std::string& program, const std::string& marker) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string line = command_line_of(entry.path());
        std::vector<std::string> words;
        for (std::size_t at = 0; at < line.size(); at = line.find('\0', at) + 1) {
            words.emplace_back(line.c_str() + at);
        }
        // The program must equal the first word exactly and the marker a whole later word, not a
        // part of one. The test for no words comes first because begin() + 1 needs at least one,
        // and the stat file is read only for a match.
        if (!words.empty() && words.front() == program &&
            std::find(words.begin() + 1, words.end(), marker) != words.end() &&
            !is_zombie(entry.path())) {
            return true;
        }
    }
    return false;
}

bool processes_end_soon(const std::string& program, const std::string& marker) {
    // As long as process_ends_soon waits: only a failing test waits it out.
    for (int attempt = 0; attempt < 3000; ++attempt) {
        // Each round searches by command line again, so a matching process that starts during the
        // wait prolongs it.
        if (!process_running(program, marker)) {
            return true;
        }
        ::usleep(10'000);
    }
    return false;
}

// Works in two steps: one pass over /proc records who is whose child, then a walk through that
// record collects the descendants. The pass is not atomic, so a process that starts or changes
// parent meanwhile may be missed.
std::vector<pid_t> descendants(pid_t process) {
    std::multimap<pid_t, pid_t> children; // by parent
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        // Counted from the last ')', the state is two characters on and the parent's id four: "42
        // (sh) S 17 42" gives S and 17, where atoi stops at the space.
        const std::size_t name_end = text.rfind(')');
        if (name_end == std::string::npos || text.compare(name_end + 2, 1, "Z") == 0) {
            continue;
        }
        // After the name: the state, then the parent.
        const pid_t parent = std::atoi(text.c_str() + name_end + 4);
        children.emplace(parent, std::atoi(entry.path().filename().c_str()));
    }
    std::vector<pid_t> found;
    // The starting process is only a seed and does not get into the result. If 1 has the children
    // 2 and 3, and 3 has the child 4, the walk from 1 finds 2, 3, 4.
    std::vector<pid_t> pending = {process};
    while (!pending.empty()) {
        const pid_t parent = pending.back();
        pending.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto child = first; child != last; ++child) {
            found.push_back(child->second);
            pending.push_back(child->second);
        }
    }
    return found;
}

std::string process_name(pid_t process) {
    std::ifstream file("/proc/" + std::to_string(process) + "/comm");
    std::string name;
    // Reading a line drops the newline that ends comm; a file that did not open leaves the name
    // empty.
    std::getline(file, name);
    return name;
}

std::vector<pid_t> descendants_once_named(pid_t process, const std::string& name) {
    for (int attempt = 0; attempt < 3000; ++attempt, ::usleep(10'000)) {
        const std::vector<pid_t> found = descendants(process);
        if (std::any_of(found.begin(), found.end(),
                        [&](pid_t descendant) { return process_name(descendant) == name; })) {
            // Returns the whole list that was searched, not only the process with the name.
            return found;
        }
    }
    return {};
}

bool process_reaped(pid_t process) {
    // A zombie still has its id, so the signal succeeds and the answer is false until the parent
    // has waited for it.
    return ::kill(process, 0) != 0 && errno == ESRCH;
}

bool process_alive(pid_t process) {
    return !is_gone(process);
}

bool process_ends_soon(pid_t process) {
    // Dying takes the process a turn on a CPU, which a loaded machine may give it late.
    for (int attempt = 0; attempt < 3000; ++attempt) {
        if (is_gone(process)) {
            return true;
        }
        ::usleep(10'000);
    }
    return false;
}

} // namespace cases::testing
