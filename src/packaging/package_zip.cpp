/*
 * Turns a list of package files into the bytes of a zip archive held in memory. The contents are
 * deflated in parallel first, then entries are added one after another in list order, each with a
 * callback source that hands libzip the finished bytes. libzip pulls those bytes only when the
 * archive is closed, so the deflated contents have to outlive the close. The result is then read
 * back from the memory buffer the archive was written to, which is kept alive by a reference of
 * its own. Failures from either library leave as a Failure through the two fail functions.
 */
#include "packaging/package_zip.hpp"

#include "failure.hpp"
#include "system/parallel_loop.hpp"
#include "system/usable_cpus.hpp"

#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <zip.h>

namespace cases {

namespace {

[[noreturn]] void fail(const std::string& reason) {
    throw Failure("cannot build the zip archive: " + reason);
}

// Copies the text out of `error` first, since the string belongs to the zip_error_t and may go
// with it.
[[noreturn]] void fail(zip_error_t* error) {
    const std::string reason = zip_error_strerror(error);
    fail(reason);
}

struct SourceRelease {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
// Runs when an exception abandons the archive: zip_discard drops it without writing, and frees the
// sources it had taken over.
struct ArchiveDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// A file's content deflated ahead of the archive, as libzip stores it: raw deflate, with the
// CRC of the content.
struct Deflated {
    std::string bytes;
    zip_uint64_t size = 0;
    zip_uint32_t crc = 0;
};

struct CompressorRelease {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};

// libdeflate's level 6 takes a third of zlib's time at level 6, for as many bytes.
Deflated deflated(const std::string& content, int level) {
    const std::unique_ptr<libdeflate_compressor, CompressorRelease> compressor(
        libdeflate_alloc_compressor(level));
    if (!compressor) {
        fail("cannot start deflate at level " + std::to_string(level));
    }
    Deflated result;
    result.size = content.size();
    // The bound is the most that this compressor can need for that many bytes, so one call is
    // enough; the string is cut to the written length afterwards.
    result.bytes.resize(libdeflate_deflate_compress_bound(compressor.get(), content.size()));
    const std::size_t written =
        libdeflate_deflate_compress(compressor.get(), content.data(), content.size(),
                                    result.bytes.data(), result.bytes.size());
    // libdeflate reports output that does not fit by returning 0.
    if (written == 0 && !content.empty()) {
        fail("deflate found no room for its output");
    }
    result.bytes.resize(written);
    // A zip entry's CRC covers the content before compression, not the deflated bytes.
    result.crc = libdeflate_crc32(0, content.data(), content.size());
    return result;
}

// Deflate takes nearly all of an archive's time, and each file's apart from the others': the
// files are deflated on as many threads as there are CPUs, each taking the next file left.
std::vector<Deflated> deflate_all(const std::vector<PackageFile>& files, int level) {
    // Sized before the threads start, so that each index has its own slot: no two threads write to
    // the same one and nothing is reallocated under them. A folder's slot stays empty, which keeps
    // the indexes in step with `files`.
    std::vector<Deflated> results(files.size());
    run_in_parallel(files.size(), usable_cpus(), [&](std::size_t, const auto& take) {
        while (const auto index = take()) {
            if (!files[*index].is_folder) {
                results[*index] = deflated(files[*index].content, level);
            }
        }
    });
    return results;
}

// libzip's source of a file already deflated: its stat names the method, both sizes and the
// CRC, so that the archive takes the bytes as they are.
struct DeflatedSource {
    // Borrowed from the vector in zip_archive; freeing the source does not free it.
    const Deflated* data;
    zip_uint64_t offset = 0;
    zip_error_t error{};
};

// Answers libzip's commands for one source. What `data` and `length` mean depends on the command,
// and a negative result sends libzip to ZIP_SOURCE_ERROR for the details kept in `source.error`.
zip_int64_t deflated_source(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& source = *static_cast<DeflatedSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // Each opening starts again from the first byte.
        source.offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Hands out at most `length` bytes and remembers the position. With 10 bytes left and a
        // length of 4, successive reads return 4, 4 and 2, then 0, which libzip takes as the end.
        const zip_uint64_t left = source.data->bytes.size() - source.offset;
        const zip_uint64_t count = std::min(left, length);
        std::memcpy(data, source.data->bytes.data() + source.offset, static_cast<std::size_t>(count));
        source.offset += count;
        return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        // The macro checks that the buffer can hold a zip_stat_t; if not, it sets the error and
        // gives null.
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source.error);
        if (stat == nullptr) {
            return -1;
        }
        zip_stat_init(stat);
        // libzip trusts only the fields flagged here, so a field filled in below without its flag
        // would be ignored.
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
        stat->size = source.data->size;
        stat->comp_size = source.data->bytes.size();
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->crc = source.data->crc;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source.error, data, length);
    case ZIP_SOURCE_FREE:
        // The state came from `new` in add_entry and ends here, at the last command a source
        // receives; `source` must not be used after it.
        delete &source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The list of commands ends at -1. Seeking is not in it, so libzip treats the source as
        // one to be read from front to back.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Octal Unix modes with the file type in front: a regular file with rw-r--r--, and below it a
// directory with rwxr-xr-x.
constexpr zip_uint32_t file_mode = 0100644;
constexpr zip_uint32_t folder_mode = 040755;

// Names, time stamp and permissions fixed: nothing of the machine or the moment gets in.
void add_entry(zip_t* archive, const PackageFile& file, const Deflated& content_deflated) {
    zip_int64_t index = 0;
    if (file.is_folder) {
        index = zip_dir_add(archive, file.path.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
        auto* state = new DeflatedSource{&content_deflated};
        zip_error_init(&state->error);
        zip_source_t* content = zip_source_function(archive, deflated_source, state);
        if (content == nullptr) {
            // Without a source no ZIP_SOURCE_FREE will ever come, so the state is deleted by hand.
            delete state;
            fail(zip_get_error(archive));
        }
        index = zip_file_add(archive, file.path.c_str(), content, ZIP_FL_ENC_UTF_8);
        // The archive takes over the source only when the add succeeds. Otherwise it is still
        // ours, and freeing it deletes the state through the callback.
        if (index < 0) {
            zip_source_free(content);
        }
    }
    if (index < 0) {
        fail(zip_get_error(archive));
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    const zip_uint32_t mode = file.is_folder ? folder_mode : file_mode;
    // Unix modes sit in the upper 16 bits of the external attributes, so 0100644, which is 0x81A4,
    // becomes 0x81A40000. The method set for a file is the one its source reports, which lets
    // libzip copy the bytes without deflating them again.
    if (zip_file_set_dostime(archive, entry, static_cast<zip_uint16_t>(zip_entry_dos_time),
                             static_cast<zip_uint16_t>(zip_entry_dos_date), 0) != 0 ||
        zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, mode << 16) != 0 ||
        (!file.is_folder && zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, 0) != 0)) {
        fail(zip_get_error(archive));
    }
}

std::string read_whole(zip_source_t* source) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size has to be known, as it decides how long the string is.
    if (zip_source_stat(source, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
        fail(zip_source_error(source));
    }
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    if (zip_source_open(source) != 0) {
        fail(zip_source_error(source));
    }
    // The whole buffer is asked for in one read, so a shorter count is a failure and not a reason
    // to read on.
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
    // An empty buffer that libzip owns and lets grow as the archive is written.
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
        // No archive took the extra reference, so it is given back here; the unique_ptr gives back
        // the first one.
        zip_source_free(target.get());
        fail(&error);
    }
    const std::vector<Deflated> contents = deflate_all(files, level);
    for (std::size_t index = 0; index < files.size(); ++index) {
        add_entry(archive.get(), files[index], contents[index]);
    }
    // This is where the entries are really written, through deflated_source. After a failed close
    // the archive still exists, and its unique_ptr discards it.
    if (zip_close(archive.get()) != 0) {
        fail(zip_get_error(archive.get()));
    }
    archive.release(); // closed: the close freed it
    return read_whole(target.get());
}

} // namespace cases
