// The one parallel loop: numbered items shared out among threads by a shared next index, each
// thread taking the next item not yet taken, so that a slow item holds up only its own thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace cases {

// Calls worker(thread, take) on up to `threads` threads, the calling one as thread 0, and no more
// than there are items; take() gives the next item below `count`, or nothing once every item is
// taken or a thread has failed. The first exception of any thread stops the others taking items
// and is thrown here once they are done. A thread that cannot be started leaves its share to the
// others.
template <typename Worker>
void run_in_parallel(std::size_t count, std::size_t threads, const Worker& worker) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopping{false};
    std::mutex failure_lock;
    std::exception_ptr failure;
    const auto take = [&]() -> std::optional<std::size_t> {
        const std::size_t index = stopping ? count : next++;
        return index < count ? std::optional<std::size_t>(index) : std::nullopt;
    };
    const auto work = [&](std::size_t thread) {
        try {
            worker(thread, take);
        } catch (...) {
            const std::lock_guard lock(failure_lock);
            if (!failure) {
                failure = std::current_exception();
            }
            stopping = true;
        }
    };
    {
        std::vector<std::jthread> helpers;
        const std::size_t wanted = std::min(std::max<std::size_t>(threads, 1), count);
        for (std::size_t thread = 1; thread < wanted; ++thread) {
            try {
                helpers.emplace_back(work, thread);
            } catch (const std::system_error&) {
                break;
            }
        }
        work(0);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace cases
