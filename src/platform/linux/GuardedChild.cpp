#include "platform/linux/GuardedChild.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace vk::platform {

namespace {

// Exit codes of the copy; any other end is a crash.
constexpr int kDone = 0;
constexpr int kFailed = 97;

}  // namespace

ChildOutcome runInChild(const std::function<bool()>& work, std::chrono::milliseconds limit) {
    const pid_t pid = ::fork();
    if (pid < 0) return ChildOutcome::Failed;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) ::dup2(null, STDERR_FILENO);
        // Handlers of the parent (sanitizers, fuzzers) would turn a crash into an exit.
        for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::signal(sig, SIG_DFL);
        bool ok = false;
        try {
            ok = work();
        } catch (...) {
        }
        ::_exit(ok ? kDone : kFailed);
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
    if (WIFEXITED(status) && WEXITSTATUS(status) == kDone) return ChildOutcome::Done;
    if (WIFEXITED(status) && WEXITSTATUS(status) == kFailed) return ChildOutcome::Failed;
    return ChildOutcome::Crashed;
}

}  // namespace vk::platform
