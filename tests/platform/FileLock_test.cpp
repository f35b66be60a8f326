#include "platform/linux/FileLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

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

}  // namespace
}  // namespace vk::platform
