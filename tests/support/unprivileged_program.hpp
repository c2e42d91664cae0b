// Runs a built program as the unprivileged user nobody when the tests run as root, for the tests
// of permissions, which root passes whatever their bits. The build tree may lie in a folder that
// only its owner may enter (as root's home folder is), so nobody runs a copy of the program from
// a world-readable temporary folder.
#pragma once

#include "support/temp_folder.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace cases::testing {

class UnprivilegedProgram {
public:
    explicit UnprivilegedProgram(const std::filesystem::path& program);

    // Why the program cannot be run unprivileged here, for the test's skip; empty when it can.
    const std::string& unavailable() const { return unavailable_; }

    // What to start, and the words before the program's own arguments: for root, setpriv and the
    // copy; for anyone else, the program itself.
    const std::filesystem::path& launcher() const { return launcher_; }
    std::vector<std::string> arguments(const std::vector<std::string>& own) const;

private:
    TempFolder copy_folder_;
    std::filesystem::path launcher_;
    std::vector<std::string> prefix_;
    std::string unavailable_;
};

} // namespace cases::testing
