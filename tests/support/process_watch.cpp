#include "process_watch.hpp"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <vector>
#include <string>
#include <unistd.h>

namespace cases::testing {

namespace {

bool is_gone(pid_t process) {
    if (::kill(process, 0) != 0) {
        return errno == ESRCH;
    }
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t name_end = text.rfind(')');
    return name_end == std::string::npos || text.compare(name_end + 2, 1, "Z") == 0;
}

bool is_zombie(const std::filesystem::path& folder) {
    std::ifstream stat(folder / "stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t name_end = text.rfind(')');
    return name_end == std::string::npos || text.compare(name_end + 2, 1, "Z") == 0;
}

} // namespace

bool process_running(const std::string& program, const std::string& marker) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream file(entry.path() / "cmdline", std::ios::binary);
        const std::string line{std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>()};
        std::vector<std::string> words;
        for (std::size_t at = 0; at < line.size(); at = line.find('\0', at) + 1) {
            words.emplace_back(line.c_str() + at);
        }
        if (!words.empty() && words.front() == program &&
            std::find(words.begin() + 1, words.end(), marker) != words.end() &&
            !is_zombie(entry.path())) {
            return true;
        }
    }
    return false;
}

bool processes_end_soon(const std::string& program, const std::string& marker) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!process_running(program, marker)) {
            return true;
        }
        ::usleep(10'000);
    }
    return false;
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
