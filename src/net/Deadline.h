#pragma once

#include <chrono>

namespace vk::net {

// The moment a whole exchange must be over, so that each of its waits spends
// from one budget and a peer that answers in drips cannot stretch it.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds timeout);

    // Whole milliseconds still to go; 0 once it has passed.
    std::chrono::milliseconds left() const;
    bool expired() const;

private:
    std::chrono::steady_clock::time_point end_;
};

}  // namespace vk::net
