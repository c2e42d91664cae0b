// One message of a unix socket with descriptors passed along (SCM_RIGHTS): the runner's requests
// to its spawner and the spawner's answers. Header-only and free of allocation, so that the run's
// init, a small static program, uses the very same form as the runner.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace cases::descriptor_message {

// The most descriptors one message carries.
inline constexpr std::size_t most_descriptors = 8;

// Sends `size` bytes and the `count` descriptors; the bytes sent, or -1 with errno set.
inline ::ssize_t send(int socket, const void* bytes, std::size_t size, const int* descriptors,
                      std::size_t count) {
    iovec part{const_cast<void*>(bytes), size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * most_descriptors)] = {};
    if (count > most_descriptors) {
        errno = EINVAL;
        return -1;
    }
    if (count > 0) {
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(sizeof(int) * count);
        cmsghdr* const header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int) * count);
        std::memcpy(CMSG_DATA(header), descriptors, sizeof(int) * count);
    }
    ::ssize_t sent = 0;
    do {
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

// Receives one message of at most `size` bytes into `bytes`, and exactly `count` descriptors
// into `descriptors` (close-on-exec). Returns the bytes received, or -1 with errno set; `complete`
// says whether exactly `count` descriptors came (those that came are closed when not).
inline ::ssize_t receive(int socket, void* bytes, std::size_t size, int* descriptors,
                         std::size_t count, bool& complete) {
    iovec part{bytes, size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * most_descriptors)] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ::ssize_t got = 0;
    do {
        got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    complete = false;
    for (cmsghdr* header = got < 0 ? nullptr : CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) {
            continue;
        }
        const std::size_t carried = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        int received[most_descriptors];
        std::memcpy(received, CMSG_DATA(header), sizeof(int) * carried);
        if (carried == count && !complete) {
            std::memcpy(descriptors, received, sizeof(int) * count);
            complete = true;
        } else {
            for (std::size_t index = 0; index < carried; ++index) {
                ::close(received[index]);
            }
        }
    }
    return got;
}

} // namespace cases::descriptor_message
