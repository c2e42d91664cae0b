#include "grading/run_memory_bounds_linux.hpp"

#include "system/kernel_setting_linux.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <seccomp.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace cases {

bool bound_namespace_memory(int proc, std::uint64_t shared_bytes) {
    const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const struct {
        const char* path;
        std::string value;
    } settings[] = {
        // Shared memory in all, not per segment; a segment no process maps is gone at once, so
        // that what remains is in some process's resident set.
        {"sys/kernel/shmmax", std::to_string(shared_bytes)},
        {"sys/kernel/shmall", std::to_string((shared_bytes + page - 1) / page)},
        {"sys/kernel/shmmni", "64"},
        {"sys/kernel/shm_rmid_forced", "1"},
        // 16 queues of 16 KiB; semaphores: at most 4096 in 64 sets (the system's are in the
        // millions, some hundred bytes each).
        {"sys/kernel/msgmni", "16"},
        {"sys/kernel/msgmnb", "16384"},
        {"sys/kernel/sem", "256 4096 32 64"},
        {"sys/fs/mqueue/queues_max", "16"},
    };
    for (const auto& [path, value] : settings) {
        if (!write_kernel_setting(proc, path, value)) {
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

bool refuse_unbounded_memory() {
    const scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) {
        errno = ENOMEM;
        return false;
    }
    int result = 0;
    // A key is charged to its user's quota, which every process of that user shares (all of
    // root's), and is kernel memory that outlives its holder until the kernel's collector comes:
    // a run makes none (its spawner has joined the keyring its runs share before this filter).
    for (const char* name : {"memfd_create", "memfd_secret", "io_uring_setup", "add_key",
                             "request_key", "keyctl"}) {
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
    if (result == 0) {
        result = ::seccomp_load(filter);
    }
    ::seccomp_release(filter);
    if (result != 0) {
        errno = -result;
        return false;
    }
    return true;
}

} // namespace cases
