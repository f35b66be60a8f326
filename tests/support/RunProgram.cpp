#include "support/RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "support/TempDir.h"

namespace vk::test {
namespace {

// No program a test runs may hang the suite; the alarm outlives exec.
constexpr unsigned kProgramLimitSeconds = 300;

}  // namespace

std::string builtProgram(const std::string& name) {
    const char* bin = std::getenv("VANDRELKAST_TEST_BIN");
    return bin ? std::string(bin) + "/" + name : std::string();
}

void execProgram(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env, const std::string& input) {
    TempDir io;
    auto in = io.write("stdin", input);
    auto out = io / "stdout";
    auto err = io / "stderr";
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        ::alarm(kProgramLimitSeconds);
        int i = ::open(in.c_str(), O_RDONLY);
        int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (i < 0 || o < 0 || e < 0) ::_exit(127);
        ::dup2(i, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        execProgram(program, args);
    }
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0) {
    }
    ProgramResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

ProgramResult runProgramOnTerminal(const std::string& program, const std::vector<std::string>& args,
                                   const std::vector<std::pair<std::string, std::string>>& env) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) throw std::runtime_error("no pseudo-terminal");
    const std::string slave = ::ptsname(master);
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        ::alarm(kProgramLimitSeconds);
        ::setsid();
        int t = ::open(slave.c_str(), O_RDWR);
        int n = ::open("/dev/null", O_RDONLY);
        if (t < 0 || n < 0) ::_exit(127);
        // Raw: the terminal passes every byte as the program wrote it.
        termios mode {};
        if (::tcgetattr(t, &mode) == 0) {
            ::cfmakeraw(&mode);
            ::tcsetattr(t, TCSANOW, &mode);
        }
        ::dup2(n, 0);
        ::dup2(t, 1);
        ::dup2(t, 2);
        execProgram(program, args);
    }
    ProgramResult r;
    int raw = 0;
    // Read until the terminal closes with the program's end (EIO), bounded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kProgramLimitSeconds);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) {
            if (::waitpid(pid, &raw, WNOHANG) == pid) {
                pid = -1;
                break;
            }
            continue;
        }
        ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) break;
        r.out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(master);
    if (pid > 0)
        while (::waitpid(pid, &raw, 0) < 0) {
        }
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

}  // namespace vk::test
