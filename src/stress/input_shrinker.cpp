#include "stress/input_shrinker.hpp"

#include <algorithm>
#include <set>

namespace cases {

namespace {

class Shrinker {
public:
    Shrinker(std::vector<std::uint32_t> failing, const FailureCheck& still_fails)
        : current_(std::move(failing)), still_fails_(still_fails) {}

    ShrunkInput run() {
        // Every kind of step has its turn in each round, the cheap large ones first.
        for (bool shrunk = true; shrunk;) {
            shrunk = drop_runs();
            shrunk = all_at_one() || shrunk;
            shrunk = drop_each() || shrunk;
            shrunk = lower_each() || shrunk;
        }
        return {std::move(current_), runs_};
    }

private:
    // Takes `candidate` as the input if it still fails.
    bool take(std::vector<std::uint32_t> candidate) {
        if (candidate == current_) {
            return false;
        }
        ++runs_;
        if (!still_fails_(candidate)) {
            return false;
        }
        current_ = std::move(candidate);
        return true;
    }

    bool drop(std::size_t first, std::size_t count) {
        std::vector<std::uint32_t> candidate = current_;
        candidate.erase(candidate.begin() + static_cast<std::ptrdiff_t>(first),
                        candidate.begin() + static_cast<std::ptrdiff_t>(first + count));
        return take(std::move(candidate));
    }

    bool lower(std::size_t index, std::uint32_t value) {
        std::vector<std::uint32_t> candidate = current_;
        candidate[index] = value;
        return take(std::move(candidate));
    }

    // Halves, quarters, ... of the input, down to pairs.
    bool drop_runs() {
        bool shrunk = false;
        for (std::size_t length = current_.size() / 2; length >= 2; length /= 2) {
            for (std::size_t first = 0;
                 first + length <= current_.size() && current_.size() > length;) {
                if (drop(first, length)) {
                    shrunk = true;
                } else {
                    first += length;
                }
            }
        }
        return shrunk;
    }

    bool all_at_one() { return take(std::vector<std::uint32_t>(current_.size(), 1)); }

    bool drop_each() {
        bool shrunk = false;
        for (std::size_t index = 0; index < current_.size() && current_.size() > 1;) {
            if (drop(index, 1)) {
                shrunk = true;
            } else {
                ++index;
            }
        }
        return shrunk;
    }

    // Lowers one element as far as it goes: to 1, to a smaller value among the others (smallest
    // first), and by one; when even the last fails, by halving the gap between a value that
    // passes and one that fails.
    bool lower_one(std::size_t index) {
        const std::uint32_t value = current_[index];
        if (value == 1) {
            return false;
        }
        if (lower(index, 1)) {
            return true;
        }
        const std::set<std::uint32_t> others(current_.begin(), current_.end());
        for (const std::uint32_t other : others) {
            if (other > 1 && other < value && lower(index, other)) {
                return true;
            }
        }
        if (!lower(index, value - 1)) {
            return false;
        }
        std::uint32_t passing = 1;
        while (current_[index] - passing > 1) {
            const std::uint32_t middle = passing + (current_[index] - passing) / 2;
            if (!lower(index, middle)) {
                passing = middle;
            }
        }
        return true;
    }

    bool lower_each() {
        bool shrunk = false;
        for (std::size_t index = 0; index < current_.size(); ++index) {
            while (lower_one(index)) {
                shrunk = true;
            }
        }
        return shrunk;
    }

    std::vector<std::uint32_t> current_;
    const FailureCheck& still_fails_;
    std::size_t runs_ = 0;
};

} // namespace

ShrunkInput shrink_input(std::vector<std::uint32_t> failing, const FailureCheck& still_fails) {
    return Shrinker(std::move(failing), still_fails).run();
}

} // namespace cases
