#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace vk::test {

// Runs body in a forked child and returns what it returned. A child still
// running at the limit is killed and the result starts with "blocked: ", so a
// call that waits for ever (an open of a FIFO) fails the test instead of
// stopping it. GoogleTest assertions do not cross the process boundary.
std::string runInBoundedChild(const std::function<std::string()>& body,
                              std::chrono::seconds limit = std::chrono::seconds(60));

}  // namespace vk::test
