/*
 * Creates a randomly named folder, removes it with its contents on destruction, and reads and
 * writes whole files as plain bytes. A constructor that returns has made the folder itself;
 * otherwise it throws. The file helpers report failure by throwing, while the destructor ignores
 * errors.
 */
#include "temp_folder.hpp"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace cases::testing {

TempFolder::TempFolder(const std::filesystem::path& parent) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = parent / ("subset-sum-cases-test-" + std::to_string(random()));
        // False means that a folder of this name exists already, so another number is drawn; other
        // errors throw at once.
        if (std::filesystem::create_directory(path_)) {
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // A test may have taken the owner's permissions off the folder, and without them its entries
    // could not be removed.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    // The order in which a directory is listed is unspecified; sorted names can be compared with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary);
    file << content;
    // Flushing brings out write errors that the destructor would swallow. A failed open is caught
    // here too, as the stream is still in its failed state.
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace cases::testing
