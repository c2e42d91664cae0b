#include "process_watch.hpp"

#include <cerrno>
#include <csignal>
#include <fstream>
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

} // namespace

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
