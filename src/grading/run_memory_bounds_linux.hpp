// What a run could hold outside the resident sets of its processes, which the watch sums, bounded
// in the run's own namespaces: System V shared memory, message queues and semaphores, POSIX
// message queues, TCP buffers; and the calls refused that would reach memory no bound holds
// (memfds, larger socket buffers, io_uring). Used by the run's init (run_init_linux.cpp).
#pragma once

#include <cstdint>
#include <linux/filter.h>
#include <optional>
#include <vector>

namespace cases {

// Limits of the IPC namespace the caller is in (the run's own: its init's), System V shared
// memory to `shared_bytes` in all and removed as soon as no process maps it. Needs the caller's
// /proc/sys writable. False with errno set where the kernel refuses one.
bool bound_namespace_memory(std::uint64_t shared_bytes);

// The TCP buffers of the network namespace the caller is in (the spawner's, which its runs
// share). False with errno set where the kernel refuses.
bool bound_network_memory();

// A filter that refuses memfd_create and memfd_secret (ENOSYS, so that a runtime falls back to a
// file in the capped /dev/shm), io_uring_setup (ENOSYS) and setting a socket's buffer sizes
// (EPERM), as the kernel's program: made by libseccomp once, for every command the spawner's inits
// start. None with errno set where it cannot be made.
std::optional<std::vector<sock_filter>> unbounded_memory_filter();

// For the command's process, once it cannot gain privileges: the filter installed. Async-signal-
// safe. False with errno set where the kernel refuses it.
bool refuse_unbounded_memory(const std::vector<sock_filter>& filter);

} // namespace cases
