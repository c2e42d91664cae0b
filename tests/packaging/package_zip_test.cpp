// The zip archive: what libzip reads back from it, and that nothing of the moment or the machine
// gets into its bytes.
#include "packaging/package_zip.hpp"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <zip.h>

namespace cases {
namespace {

// Builds one archive from a short list of files and folders and examines it from two sides. The
// first test reopens the bytes with libzip and compares name, content, mode and compression with
// the list, entry by entry. The second builds the archive under two time zones, compares the
// bytes, and then reads the time and date fields straight out of the raw headers. Both tests share
// the list, and its order is the entry order they expect.
const std::vector<PackageFile> files = {
    {"problem.yaml", "name: demo\nlimits:\n  memory: 256\n"},
    {".timelimit", "2\n"},
    {"data/", "", true},
    {"data/secret/", "", true},
    {"data/secret/03.in", "3\n1 2 3\n"},
    {"data/secret/03.ans", "2\n3\n"},
};

// Zip fields are little-endian: bytes 34 12 (hex) give 0x1234. The casts to unsigned char keep a
// byte of 0x80 or more from being sign-extended over the high half.
std::uint16_t field_at(const std::string& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                      static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

TEST(ZipArchive, HoldsTheEntriesInOrderWithTheirContent) {
    std::string bytes = zip_archive(files);
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, so `bytes` must outlive the archive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    ASSERT_NE(source, nullptr);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(archive, nullptr) << zip_error_strerror(&error);
    ASSERT_EQ(zip_get_num_entries(archive, 0), static_cast<zip_int64_t>(files.size()));
    for (std::size_t index = 0; index < files.size(); ++index) {
        EXPECT_EQ(zip_get_name(archive, index, 0), files[index].path);
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(archive, index, 0, &stat), 0);
        std::string content(static_cast<std::size_t>(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, index, 0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(zip_fread(file, content.data(), content.size()),
                  static_cast<zip_int64_t>(content.size()));
        zip_fclose(file);
        EXPECT_EQ(content, files[index].content) << files[index].path;
        // As a judge's unzip makes them: files 644 and deflated, folders 755.
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        ASSERT_EQ(zip_file_get_external_attributes(archive, index, 0, &system, &attributes), 0);
        EXPECT_EQ(system, ZIP_OPSYS_UNIX) << files[index].path;
        // The upper 16 bits hold the Unix mode with its type bits: 0100000 marks a regular file,
        // 040000 a directory.
        EXPECT_EQ(attributes >> 16U, files[index].is_folder ? 040755U : 0100644U)
            << files[index].path;
        if (!files[index].is_folder) {
            EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE) << files[index].path;
        }
    }
    zip_discard(archive);
}

TEST(ZipArchive, SameFilesGiveTheSameBytesWithAFixedTimeStamp) {
    const char* zone = std::getenv("TZ");
    // Copied because the setenv calls below may invalidate what getenv returned; `zone` is
    // afterwards only compared with null.
    const std::string saved = zone == nullptr ? "" : zone;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const std::string first = zip_archive(files);
    ::setenv("TZ", "Pacific/Kiritimati", 1); // fourteen hours ahead: another day
    ::tzset();
    const std::string second = zip_archive(files);
    zone == nullptr ? ::unsetenv("TZ") : ::setenv("TZ", saved.c_str(), 1);
    ::tzset();
    EXPECT_EQ(first, second);
    // Every local header and central directory entry carries the fixed time and date.
    std::size_t headers = 0;
    for (std::size_t at = first.find("PK\x03\x04"); at != std::string::npos;
         at = first.find("PK\x03\x04", at + 1), ++headers) {
        EXPECT_EQ(field_at(first, at + 10), zip_entry_dos_time);
        EXPECT_EQ(field_at(first, at + 12), zip_entry_dos_date);
    }
    std::size_t central = 0;
    for (std::size_t at = first.find("PK\x01\x02"); at != std::string::npos;
         at = first.find("PK\x01\x02", at + 1), ++central) {
        // A central entry has one more two-byte field ahead of these than a local header, hence 12
        // and 14 instead of 10 and 12.
        EXPECT_EQ(field_at(first, at + 12), zip_entry_dos_time);
        EXPECT_EQ(field_at(first, at + 14), zip_entry_dos_date);
    }
    // Without the counts, a search that found no header would pass with nothing compared.
    EXPECT_EQ(headers, files.size());
    EXPECT_EQ(central, files.size());
}

} // namespace
} // namespace cases
