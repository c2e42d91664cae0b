#include "packaging/package_zip.hpp"

#include "failure.hpp"

#include <memory>
#include <zip.h>

namespace cases {

namespace {

[[noreturn]] void fail(const std::string& reason) {
    throw Failure("cannot build the zip archive: " + reason);
}

[[noreturn]] void fail(zip_error_t* error) {
    const std::string reason = zip_error_strerror(error);
    fail(reason);
}

struct SourceRelease {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct ArchiveDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

constexpr zip_uint32_t file_mode = 0100644;
constexpr zip_uint32_t folder_mode = 040755;

// Names, time stamp and permissions fixed: nothing of the machine or the moment gets in.
void add_entry(zip_t* archive, const PackageFile& file, int level) {
    zip_int64_t index = 0;
    if (file.is_folder) {
        index = zip_dir_add(archive, file.path.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
        zip_source_t* content =
            zip_source_buffer(archive, file.content.data(), file.content.size(), 0);
        if (content == nullptr) {
            fail(zip_get_error(archive));
        }
        index = zip_file_add(archive, file.path.c_str(), content, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(content);
        }
    }
    if (index < 0) {
        fail(zip_get_error(archive));
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    const zip_uint32_t mode = file.is_folder ? folder_mode : file_mode;
    if (zip_file_set_dostime(archive, entry, static_cast<zip_uint16_t>(zip_entry_dos_time),
                             static_cast<zip_uint16_t>(zip_entry_dos_date), 0) != 0 ||
        zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, mode << 16) != 0 ||
        (!file.is_folder && zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE,
                                                     static_cast<zip_uint32_t>(level)) != 0)) {
        fail(zip_get_error(archive));
    }
}

std::string read_whole(zip_source_t* source) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(source, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
        fail(zip_source_error(source));
    }
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    if (zip_source_open(source) != 0) {
        fail(zip_source_error(source));
    }
    const zip_int64_t got = zip_source_read(source, bytes.data(), bytes.size());
    zip_source_close(source);
    if (got != static_cast<zip_int64_t>(bytes.size())) {
        fail("the archive could not be read back from memory");
    }
    return bytes;
}

} // namespace

std::string zip_archive(const std::vector<PackageFile>& files, int level) {
    zip_error_t error;
    zip_error_init(&error);
    const std::unique_ptr<zip_source_t, SourceRelease> target(
        zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!target) {
        fail(&error);
    }
    // The archive takes a reference of its own, which its close or discard gives back.
    zip_source_keep(target.get());
    std::unique_ptr<zip_t, ArchiveDiscard> archive(
        zip_open_from_source(target.get(), ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_source_free(target.get());
        fail(&error);
    }
    for (const PackageFile& file : files) {
        add_entry(archive.get(), file, level);
    }
    if (zip_close(archive.get()) != 0) {
        fail(zip_get_error(archive.get()));
    }
    archive.release(); // closed: the close freed it
    return read_whole(target.get());
}

} // namespace cases
