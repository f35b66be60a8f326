#pragma once

#include <chrono>
#include <functional>

namespace vk::platform {

// How work done in a child process ended.
enum class ChildOutcome { Done, Failed, Crashed, TimedOut };

// Runs work in a forked copy of this process, so that a library that aborts
// or hangs on damaged data takes only the copy down. Done when work returned
// true, Failed when it returned false; Crashed when it died (an assertion, a
// fault), TimedOut when it was killed after limit. The copy's standard error
// is silenced: what went wrong is said by the caller.
ChildOutcome runInChild(const std::function<bool()>& work, std::chrono::milliseconds limit);

}  // namespace vk::platform
