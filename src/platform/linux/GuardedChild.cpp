#include "platform/linux/GuardedChild.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace vk::platform {

ChildOutcome runInChild(const std::function<bool()>& work, std::chrono::milliseconds limit) {
    const pid_t pid = ::fork();
    if (pid < 0) return ChildOutcome::Failed;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) ::dup2(null, STDERR_FILENO);
        bool ok = false;
        try {
            ok = work();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    long pauseNs = 100'000;
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) return ChildOutcome::Failed;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return ChildOutcome::TimedOut;
        }
        const timespec pause{0, pauseNs};
        ::nanosleep(&pause, nullptr);
        if (pauseNs < 20'000'000) pauseNs *= 2;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? ChildOutcome::Done : ChildOutcome::Failed;
    return ChildOutcome::Crashed;
}

}  // namespace vk::platform
