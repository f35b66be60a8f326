#include "net/Deadline.h"

#include <gtest/gtest.h>

#include <thread>

namespace vk::net {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(Deadline, WhatIsLeftOfABudget) {
    struct Case {
        std::chrono::milliseconds timeout;
        bool expired;
        std::chrono::milliseconds atLeast;
        std::chrono::milliseconds atMost;
    };
    const Case cases[] = {
        {-5000ms, true, 0ms, 0ms},  // already over: nothing left, never less
        {0ms, true, 0ms, 0ms},
        {1h, false, 59min, 1h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout.count());
        const Deadline deadline(c.timeout);
        EXPECT_EQ(deadline.expired(), c.expired);
        EXPECT_GE(deadline.left(), c.atLeast);
        EXPECT_LE(deadline.left(), c.atMost);
    }
}

TEST(Deadline, RunsOutOnceItsTimeHasPassed) {
    const auto start = Clock::now();
    const Deadline deadline(50ms);
    auto previous = deadline.left();
    EXPECT_LE(previous, 50ms);
    while (!deadline.expired()) {
        ASSERT_LT(Clock::now() - start, 10s) << "the deadline never passed";
        const auto left = deadline.left();
        EXPECT_LE(left, previous);
        previous = left;
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_GE(Clock::now() - start, 50ms);
    EXPECT_EQ(deadline.left(), 0ms);
}

}  // namespace
}  // namespace vk::net
