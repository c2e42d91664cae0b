// Reading a case file with the POSIX calls: opened without blocking, judged by fstat on the open
// descriptor, then read up to one byte past its cap.
#include "case_files/case_reader.hpp"
#include "failure.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace cases {

namespace {

class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { ::close(descriptor_); }

    int get() const { return descriptor_; }

private:
    int descriptor_;
};

std::string system_reason() {
    return std::generic_category().message(errno);
}

} // namespace

std::string PlatformFiles::load(const std::filesystem::path& path, std::string_view name,
                                std::size_t size_limit) {
    const std::string prefix = std::string(name) + ": ";
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
    const int opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0) {
        throw Failure(prefix + "cannot open: " + system_reason());
    }
    const Descriptor file(opened);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        throw Failure(prefix + "cannot read: " + system_reason());
    }
    if (!S_ISREG(status.st_mode)) {
        throw Failure(prefix + "not a regular file");
    }
    if (static_cast<std::uintmax_t>(status.st_size) > size_limit) {
        fail_too_large(name, static_cast<std::uintmax_t>(status.st_size), size_limit);
    }
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        throw Failure(prefix + "cannot read: " + system_reason());
    }
    // Reading stops one byte past the limit, whatever size the file grows to meanwhile.
    std::string content(static_cast<std::size_t>(status.st_size) + 1, '\0');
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
            throw Failure(prefix + "cannot read: " + system_reason());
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
