#include "grading/run_memory_bounds_linux.hpp"

#include "system/kernel_setting_linux.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/seccomp.h>
#include <seccomp.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace cases {

bool bound_namespace_memory(std::uint64_t shared_bytes) {
    const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const struct {
        const char* path;
        std::string value;
    } settings[] = {
        // Shared memory in all, not per segment; a segment no process maps is gone at once, so
        // that what remains is in some process's resident set.
        {"/proc/sys/kernel/shmmax", std::to_string(shared_bytes)},
        {"/proc/sys/kernel/shmall", std::to_string((shared_bytes + page - 1) / page)},
        {"/proc/sys/kernel/shmmni", "64"},
        {"/proc/sys/kernel/shm_rmid_forced", "1"},
        // 16 queues of 16 KiB; semaphores: at most 4096 in 64 sets (the system's are in the
        // millions, some hundred bytes each).
        {"/proc/sys/kernel/msgmni", "16"},
        {"/proc/sys/kernel/msgmnb", "16384"},
        {"/proc/sys/kernel/sem", "256 4096 32 64"},
        {"/proc/sys/fs/mqueue/queues_max", "16"},
    };
    for (const auto& [path, value] : settings) {
        if (!write_kernel_setting(path, value)) {
            return false;
        }
    }
    return true;
}

bool bound_network_memory() {
    // Loopback TCP grows a connection's buffers to megabytes by itself.
    return write_kernel_setting("/proc/sys/net/ipv4/tcp_rmem", "4096 131072 262144") &&
           write_kernel_setting("/proc/sys/net/ipv4/tcp_wmem", "4096 16384 262144");
}

// Argument `index` of a call equal to `value`, written out: the library's macros leave a field to
// its default, which clang's -Wmissing-field-initializers refuses.
static scmp_arg_cmp argument_equal(unsigned index, scmp_datum_t value) {
    return scmp_arg_cmp{index, SCMP_CMP_EQ, value, 0};
}

std::optional<std::vector<sock_filter>> unbounded_memory_filter() {
    const scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) {
        errno = ENOMEM;
        return std::nullopt;
    }
    int result = 0;
    for (const char* name : {"memfd_create", "memfd_secret", "io_uring_setup"}) {
        const int call = ::seccomp_syscall_resolve_name(name);
        if (call != __NR_SCMP_ERROR && result == 0) {
            result = ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), call, 0);
        }
    }
    for (const int option : {SO_SNDBUF, SO_RCVBUF, SO_SNDBUFFORCE, SO_RCVBUFFORCE}) {
        if (result == 0) {
            const scmp_arg_cmp arguments[] = {argument_equal(1, SOL_SOCKET),
                                              argument_equal(2, static_cast<scmp_datum_t>(option))};
            result = ::seccomp_rule_add_array(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(setsockopt),
                                              2, arguments);
        }
    }
    // The library writes the program to a descriptor only: a file in memory, read back whole.
    std::string program;
    const int file = result == 0 ? ::memfd_create("seccomp filter", MFD_CLOEXEC) : -1;
    if (result == 0 && file < 0) {
        result = -errno;
    }
    if (result == 0) {
        result = ::seccomp_export_bpf(filter, file);
    }
    if (result == 0 && ::lseek(file, 0, SEEK_SET) != 0) {
        result = -errno;
    }
    char chunk[4096];
    for (::ssize_t got = 0; result == 0 && (got = ::read(file, chunk, sizeof chunk)) != 0;) {
        if (got < 0 && errno != EINTR) {
            result = -errno;
        } else if (got > 0) {
            program.append(chunk, static_cast<std::size_t>(got));
        }
    }
    if (file >= 0) {
        ::close(file);
    }
    ::seccomp_release(filter);
    if (result == 0 && (program.empty() || program.size() % sizeof(sock_filter) != 0)) {
        result = -EINVAL;
    }
    if (result != 0) {
        errno = -result;
        return std::nullopt;
    }
    std::vector<sock_filter> instructions(program.size() / sizeof(sock_filter));
    std::memcpy(instructions.data(), program.data(), program.size());
    return instructions;
}

bool refuse_unbounded_memory(const std::vector<sock_filter>& filter) {
    const sock_fprog program{static_cast<unsigned short>(filter.size()),
                             const_cast<sock_filter*>(filter.data())};
    return ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

} // namespace cases
