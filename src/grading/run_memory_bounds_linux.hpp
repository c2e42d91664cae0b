// What a run could hold outside the resident sets of its processes, which the watch sums, bounded
// in the run's own namespaces: System V shared memory, message queues and semaphores, POSIX
// message queues, TCP buffers; and the calls refused that would reach memory no bound holds
// (memfds, larger socket buffers, io_uring, keys). Used by the run's init and the runner's spawner
// (run_init_linux.cpp).
#pragma once

#include <cstdint>

namespace cases {

// Limits of the IPC namespace the caller is in (the run's own: its init's), System V shared
// memory to `shared_bytes` in all and removed as soon as no process maps it, set through `proc`, a
// descriptor of a writable /proc. False with errno set where the kernel refuses one.
bool bound_namespace_memory(int proc, std::uint64_t shared_bytes);

// The TCP buffers of the network namespace the caller is in (the spawner's, which its runs
// share). False with errno set where the kernel refuses.
bool bound_network_memory();

// For the runner's spawner, once, whose inits and their commands inherit it (the spawner gains
// no privileges from then on either): a filter that refuses memfd_create and memfd_secret
// (ENOSYS, so that a runtime falls back to a file in the capped /dev/shm), io_uring_setup (ENOSYS),
// setting a socket's buffer sizes (EPERM), and keys: add_key, request_key and keyctl (ENOSYS, as
// a kernel without keys). False with errno set where it cannot be installed.
bool refuse_unbounded_memory();

} // namespace cases
