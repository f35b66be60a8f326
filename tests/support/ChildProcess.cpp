#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace vk::test {
namespace fs = std::filesystem;

namespace {

// Generous: the machine running the suite may be loaded many times over.
constexpr auto kStartLimit = std::chrono::seconds(30);
constexpr auto kEndLimit = std::chrono::seconds(30);

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// True once a byte arrived; false at the end of the pipe (the child ended
// first) or at the time limit.
bool readyByteArrives(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0) continue;
        if (r == 0) return false;
        char byte = 0;
        ssize_t n = ::read(fd, &byte, 1);
        if (n == 1) return true;
        if (n == 0) return false;
    }
}

}  // namespace

fs::path standInProgram() { return VK_TEST_STANDIN; }

fs::path copyProgram(const TempDir& dir, const std::string& name, const fs::path& source) {
    fs::path target = dir / name;
    fs::create_directories(target.parent_path());
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_all);
    return target;
}

void ChildProcess::spawn(const std::string& file, std::vector<std::string> argv,
                         const std::vector<std::string>* environment) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 leaves descriptor 3 open across exec; the pipe's own ends close.
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    std::vector<std::string> env = environment ? *environment : std::vector<std::string>{};
    std::vector<char*> argp = pointers(argv), envp = pointers(env);
    pid_t pid = 0;
    if (posix_spawn(&pid, file.c_str(), &actions, nullptr, argp.data(), environment ? envp.data() : environ) == 0)
        pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    running_ = pid_ > 0 && readyByteArrives(ready[0]);
    ::close(ready[0]);
}

ChildProcess::ChildProcess(const fs::path& program, const std::vector<std::string>& args) {
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), args.begin(), args.end());
    spawn(program.string(), std::move(all), nullptr);
}

ChildProcess::ChildProcess(const fs::path& program, const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment) {
    spawn(program.string(), argv, &environment);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool ChildProcess::reapedByKill() {
    int status = exitStatus();
    return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

int ChildProcess::exitStatus() {
    if (pid_ <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + kEndLimit;
    int status = 0;
    while (true) {
        pid_t got = ::waitpid(pid_, &status, WNOHANG);
        if (got == pid_) break;
        if (got < 0 || std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pid_ = -1;
    return status;
}

bool ChildProcess::endedAlready() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = -1;
    return true;
}

}  // namespace vk::test
