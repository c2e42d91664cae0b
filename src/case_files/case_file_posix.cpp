// Reading a case file with the POSIX calls: opened without waiting and judged on the open
// descriptor, then read up to one byte past its cap.
#include "case_files/case_reader.hpp"
#include "case_files/regular_file_posix.hpp"
#include "failure.hpp"
#include "system/descriptor_posix.hpp"
#include "system/system_reason.hpp"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace cases {

std::string PlatformFiles::load(const std::filesystem::path& path, std::string_view name,
                                std::size_t size_limit) {
    const RegularFile opened = open_regular_file(path, name);
    const Descriptor file(opened.descriptor);
    if (opened.size > size_limit) {
        fail_too_large(name, opened.size, size_limit);
    }
    // Reading stops one byte past the limit, whatever size the file grows to meanwhile.
    std::string content(static_cast<std::size_t>(opened.size) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == content.size()) {
            if (content.size() > size_limit) {
                fail_too_large(name, std::nullopt, size_limit);
            }
            content.resize(std::min(content.size() * 2, size_limit + 1));
        }
        const ::ssize_t read = ::read(file.get(), content.data() + filled, content.size() - filled);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            throw Failure(std::string(name) + ": cannot read: " + system_reason(errno));
        }
        if (read == 0) {
            break;
        }
        filled += static_cast<std::size_t>(read);
    }
    content.resize(filled);
    return content;
}

} // namespace cases
