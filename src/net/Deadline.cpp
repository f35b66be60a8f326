#include "net/Deadline.h"

#include <algorithm>

namespace vk::net {

using Clock = std::chrono::steady_clock;

Deadline::Deadline(std::chrono::milliseconds timeout) : end_(Clock::now() + timeout) {}

std::chrono::milliseconds Deadline::left() const {
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now()),
                    std::chrono::milliseconds(0));
}

bool Deadline::expired() const { return Clock::now() >= end_; }

}  // namespace vk::net
