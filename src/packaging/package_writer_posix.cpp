/*
 * Builds a package in a staging folder beside its target and moves it into place with a single
 * rename. A folder package is the staging folder itself, filled entry by entry; a zip package is
 * one file inside it. Steps that touch the disk pass a std::error_code upwards, and write_package
 * turns the first failure into a Failure while the staging folder's destructor clears up.
 */
#include "packaging/package_writer.hpp"

#include "failure.hpp"
#include "output/file_system.hpp"
#include "output/signal_rollback.hpp"
#include "packaging/package_zip.hpp"
#include "system/temporary_folder_posix.hpp"
#include "system/rename_linux.hpp"
#include "system/system_reason.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace cases {

namespace {

constexpr std::string_view zip_suffix = ".zip";

void write_file(const std::filesystem::path& path, std::string_view content,
                std::error_code& error) {
    FileSystem& files = system_file_system();
    FileSystem::Handle handle{};
    error = files.create_exclusive(path, handle);
    if (error) {
        // Nothing was opened, so there is no handle to close.
        return;
    }
    error = files.write(handle, content);
    // The handle is closed even after a failed write. A write error outranks the close error, but
    // a close error alone still fails the file, since it can be the first sign that data did not
    // arrive.
    const std::error_code closed = files.close(handle);
    if (!error) {
        error = closed;
    }
}

// mkdtemp makes the folder for its owner alone; the package gets what the umask gives any folder.
std::error_code open_to_umask(const std::filesystem::path& folder) {
    // The umask can only be read by setting it, so it is set to 0 and put back at once. With a
    // umask of 022 the folder gets 0777 & ~022 = 0755.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return ::chmod(folder.c_str(), 0777 & ~mask) == 0 ? std::error_code() : last_error();
}

// Stops at the first error and leaves the half-built tree to the caller's staging folder. Since
// mkdir makes no parents, `files` must list a folder before whatever lies in it.
std::error_code build_folder(const std::filesystem::path& root,
                             const std::vector<PackageFile>& files) {
    std::error_code error;
    for (const PackageFile& file : files) {
        const std::filesystem::path path = root / file.path;
        if (file.is_folder) {
            if (::mkdir(path.c_str(), 0777) != 0) {
                return last_error();
            }
        } else {
            write_file(path, file.content, error);
            if (error) {
                return error;
            }
        }
    }
    return {};
}

} // namespace

PackageForm package_form(const std::filesystem::path& target) {
    const std::string name = target.filename().string();
    // The name must be longer than the suffix: "sums.zip" is a zip with the short name "sums",
    // while a bare ".zip" is a folder of that name, so cutting the suffix never leaves an empty
    // short name.
    return name.size() > zip_suffix.size() && name.ends_with(zip_suffix) ? PackageForm::zip
                                                                           : PackageForm::folder;
}

std::string package_short_name(const std::filesystem::path& target) {
    const std::string name = target.filename().string();
    return package_form(target) == PackageForm::zip ? name.substr(0, name.size() - zip_suffix.size())
                                                    : name;
}

bool name_taken(const std::filesystem::path& target) {
    struct stat status {};
    // lstat looks at a link itself and not at what it points to. A failure other than ENOENT
    // counts as taken, because it does not prove that the name is free.
    return ::lstat(target.c_str(), &status) == 0 || errno != ENOENT;
}

void write_package(const std::filesystem::path& target, PackageForm form,
                   const std::vector<PackageFile>& files) {
    // Deflating comes before the signals are held and before anything is on disk, so it can be
    // interrupted and its failure leaves nothing to remove.
    const std::string archive = form == PackageForm::zip ? zip_archive(files) : std::string();
    // Declared before the staging folder and so destroyed after it: the removal too runs while the
    // signals wait.
    const SignalsHeld held;
    // Removed with what it holds, unless that was moved into place.
    const TemporaryFolder staging(target.string() + ".export-",
                                  "cannot write " + display_path(target));
    std::filesystem::path built = staging.path();
    std::error_code error;
    if (form == PackageForm::folder) {
        error = open_to_umask(built);
        if (!error) {
            error = build_folder(built, files);
        }
    } else {
        built /= target.filename();
        write_file(built, archive, error);
    }
    if (!error) {
        error = rename_without_replacing(built, target);
        // Tested only after the rename, so that the same code from a step of the build is not
        // taken for an occupied target.
        if (error == std::errc::file_exists ||
            error == std::errc::directory_not_empty) {
            throw Failure(display_path(target) + " exists: nothing was written");
        }
    }
    if (error) {
        throw Failure("cannot write " + display_path(target) + ": " + error.message());
    }
}

} // namespace cases
