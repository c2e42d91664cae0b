// The system's own file calls with one fault at a chosen step of one file: that call fails with an
// error, or a signal is raised in the middle of it, while the temporary file exists.
#pragma once

#include "output/file_system.hpp"
#include "output/temporary_file.hpp"

#include <csignal>
#include <string>
#include <system_error>

namespace cases::testing {

enum class FileStep { create, write, close, rename };

struct FileFault {
    std::string file; // the target's name, such as ".17.out"
    FileStep step;
    int signal = 0;        // raised during the call, if not 0
    std::error_code error; // otherwise returned by it
};

class FaultyFileSystem final : public FileSystem {
public:
    explicit FaultyFileSystem(FileFault fault) : fault_(std::move(fault)) {}

    // A failing creation creates nothing; an interrupted one has created the file.
    std::error_code create_exclusive(const std::filesystem::path& path, Handle& file) override {
        current_ = temporary_sibling_target(path.filename().string()).value_or("");
        if (faulty(FileStep::create) && !fault_.signal) {
            return fault_.error;
        }
        const std::error_code error = system().create_exclusive(path, file);
        interrupt(FileStep::create);
        return error;
    }

    // A faulty write stops half-way, with the first half in the file.
    std::error_code write(Handle file, std::string_view content) override {
        if (!faulty(FileStep::write)) {
            return system().write(file, content);
        }
        if (const std::error_code error =
                system().write(file, content.substr(0, content.size() / 2))) {
            return error;
        }
        interrupt(FileStep::write);
        return fault_.signal ? system().write(file, content.substr(content.size() / 2))
                             : fault_.error;
    }

    // A failing close has closed the file, as a delayed write error reported at close would.
    std::error_code close(Handle file) override {
        interrupt(FileStep::close);
        const std::error_code error = system().close(file);
        return faulty(FileStep::close) && !fault_.signal ? fault_.error : error;
    }

    std::error_code rename(const std::filesystem::path& from,
                           const std::filesystem::path& target) override {
        return faulty_rename([&] { return system().rename(from, target); });
    }

    std::error_code rename_new(const std::filesystem::path& from,
                               const std::filesystem::path& target) override {
        return faulty_rename([&] { return system().rename_new(from, target); });
    }

    void remove(const std::filesystem::path& path) noexcept override { system().remove(path); }

private:
    static FileSystem& system() { return system_file_system(); }

    template <typename Renaming>
    std::error_code faulty_rename(const Renaming& renaming) const {
        interrupt(FileStep::rename);
        if (faulty(FileStep::rename) && !fault_.signal) {
            return fault_.error;
        }
        return renaming();
    }

    bool faulty(FileStep step) const { return step == fault_.step && current_ == fault_.file; }

    void interrupt(FileStep step) const {
        if (faulty(step) && fault_.signal) {
            std::raise(fault_.signal);
        }
    }

    FileFault fault_;
    std::string current_; // the target of the temporary file last created
};

} // namespace cases::testing
