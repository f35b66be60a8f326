#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace vk::test {

// The program process tests start (tests/standin): it waits SECONDS (its
// last argument), maps the file named after --map, and tells the starter on
// descriptor 3 once it runs.
std::filesystem::path standInProgram();

// A private copy of a program (the stand-in by default) in dir, so that a
// test only ever finds and ends its own children.
std::filesystem::path copyProgram(const TempDir& dir, const std::string& name,
                                  const std::filesystem::path& source = standInProgram());

// A child process the test started; killed and reaped with the object
// unless the test reaped it first. The constructor returns once the child
// has said it runs (the stand-in does) or has ended, within a time limit.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args = {"30"});
    // With an argv[0] of its own and only this environment ("NAME=value" each).
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& argv,
                 const std::vector<std::string>& environment);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Started and reported running.
    bool started() const { return pid_ > 0 && running_; }
    // Waits for the child; true when SIGKILL ended it.
    bool reapedByKill();
    // True when the child has ended and was reaped now, without waiting.
    bool endedAlready();
    // Waits (bounded) for the child to end; its exit status, or -1.
    int exitStatus();

private:
    void spawn(const std::string& file, std::vector<std::string> argv, const std::vector<std::string>* environment);

    pid_t pid_ = -1;
    bool running_ = false;
};

}  // namespace vk::test
