/*
 * Works out once, on construction, how to start a program without root's rights, and then puts the
 * needed words before the caller's arguments. As root it copies the program into a readable folder
 * and tries the switch of user with a harmless probe. A failed probe is recorded as a reason
 * instead of thrown, so callers look at unavailable() before they use the launcher.
 */
#include "support/unprivileged_program.hpp"

#include "support/run_program.hpp"

#include <unistd.h>

namespace cases::testing {

namespace {

constexpr const char* setpriv = "/usr/bin/setpriv";

} // namespace

UnprivilegedProgram::UnprivilegedProgram(const std::filesystem::path& program)
    : launcher_(program) {
    if (::geteuid() != 0) {
        // Without root the launcher stays the program itself and the prefix stays empty.
        return;
    }
    namespace fs = std::filesystem;
    // This is mode 0755: others may enter the folder and run the copy, but not change either.
    const fs::perms readable = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
    const fs::path copy = copy_folder_.path() / program.filename();
    fs::permissions(copy_folder_.path(), readable);
    fs::copy_file(program, copy);
    fs::permissions(copy, readable);
    const std::vector<std::string> as_nobody = {"--reuid=65534", "--regid=65534", "--clear-groups"};
    // Every folder above the copy must let nobody through, and root must be allowed to switch.
    std::vector<std::string> probe = as_nobody;
    // After -c and its script, sh takes the next word as $0, so the copy's path needs no quoting
    // into the script. The copy is tested, not started.
    probe.insert(probe.end(), {"/bin/sh", "-c", "test -x \"$0\"", copy.string()});
    if (run_program(setpriv, RunOptions(copy_folder_.path(), probe)).exit_status != 0) {
        unavailable_ = "nobody (uid 65534) cannot run " + copy.string() + " through " + setpriv +
                       ": the temporary folder is out of its reach, or root may not switch users";
        return;
    }
    launcher_ = setpriv;
    prefix_ = as_nobody;
    // The copy comes last, so setpriv takes the words after it as the program's own arguments.
    prefix_.push_back(copy.string());
}

std::vector<std::string> UnprivilegedProgram::arguments(const std::vector<std::string>& own) const {
    std::vector<std::string> words = prefix_;
    words.insert(words.end(), own.begin(), own.end());
    return words;
}

} // namespace cases::testing
