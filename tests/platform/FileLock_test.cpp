#include "platform/linux/FileLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempDir.h"

namespace vk::platform {
namespace {

namespace fs = std::filesystem;

// Another process that holds the lock on path until it is killed; it says so on a pipe.
class LockHolder {
public:
    explicit LockHolder(const std::string& path) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::alarm(60);  // never outlives a test that lost it
            int fd = ::open(path.c_str(), O_RDWR);
            if (fd >= 0 && ::flock(fd, LOCK_EX) == 0) (void)!::write(ready[1], "L", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        held_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~LockHolder() { release(); }
    void release() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

TEST(FileLock, ALockHeldElsewhereIsWaitedForOnlySoLong) {
    test::TempDir dir;
    const std::string path = dir.write("settings.ini", "[a]\r\n").string();
    LockHolder other(path);
    ASSERT_TRUE(other.held());
    FileLock lock;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lock.lock(path, 0600, true, std::chrono::milliseconds(300)), EWOULDBLOCK);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_FALSE(lock.locked());
    other.release();
    EXPECT_EQ(lock.lock(path, 0600, true, std::chrono::milliseconds(300)), 0);
    EXPECT_TRUE(lock.locked());
}

TEST(FileLock, ALinkIsFollowedOnlyWhenAskedFor) {
    test::TempDir dir, elsewhere;
    const fs::path target = elsewhere.path() / "made-there";
    fs::create_symlink(target, dir.path() / "file.lock");
    FileLock lock;
    EXPECT_EQ(lock.lock((dir.path() / "file.lock").string(), 0600, false), ELOOP);
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    EXPECT_EQ(lock.lock((dir.path() / "file.lock").string(), 0600, true), 0);
    EXPECT_TRUE(fs::is_regular_file(target));
}

// Waits, 10 s at most, until pid sits in the system call number call.
bool waitUntilInSystemCall(pid_t pid, long call) {
    const std::string file = "/proc/" + std::to_string(pid) + "/syscall";
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < end;) {
        std::ifstream in(file);
        long number = -1;
        if (in >> number && number == call) return true;
        ::sched_yield();
    }
    return false;
}

// A FIFO stands for a device: a writer blocked in open() is let through only
// when something opens the FIFO for reading, so the writer tells whether the
// lock opened what it found there or only looked at it.
TEST(FileLock, WhatIsNoFileIsRefusedWithoutBeingOpened) {
    test::TempDir dir;
    const std::string fifo = (dir.path() / "settings.ini").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::alarm(30);
        if (::open(fifo.c_str(), O_WRONLY) >= 0) (void)!::write(report[1], "O", 1);
        ::_exit(0);
    }
    ::close(report[1]);
    ASSERT_TRUE(waitUntilInSystemCall(writer, SYS_openat)) << "the writer never reached its open";
    FileLock lock;
    EXPECT_EQ(lock.lock(fifo, 0600, true, std::chrono::milliseconds(300)), EINVAL);
    EXPECT_FALSE(lock.locked());
    pollfd opened{report[0], POLLIN, 0};
    EXPECT_EQ(::poll(&opened, 1, 1000), 0) << "the lock opened the FIFO";
    // Let the writer through and make sure it is gone.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ::waitpid(writer, nullptr, 0);
    if (reader >= 0) ::close(reader);
    ::close(report[0]);
}

}  // namespace
}  // namespace vk::platform
