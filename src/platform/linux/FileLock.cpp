#include "platform/linux/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

#include "platform/FileDescriptor.h"

namespace vk::platform {

FileLock::~FileLock() { unlock(); }

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        unlock();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

namespace {

// Polled: flock has no time limit of its own.
bool lockBefore(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return false;
        const timespec pause{0, 5'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

}  // namespace

int FileLock::lock(const std::string& path, unsigned createMode, bool followLinks, std::chrono::milliseconds wait) {
    unlock();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Looked at before it is opened: a device there is never opened.
        int fd = FileDescriptor::openEntryAt(AT_FDCWD, path, flags, static_cast<mode_t>(createMode)).release();
        if (fd < 0) return errno;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            int e = S_ISREG(st.st_mode) ? errno : EINVAL;
            ::close(fd);
            return e;
        }
        if (!lockBefore(fd, deadline)) {
            int e = errno;
            ::close(fd);
            return e;
        }
        struct stat now {};
        const int named = followLinks ? ::stat(path.c_str(), &now) : ::lstat(path.c_str(), &now);
        if (named == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
            fd_ = fd;
            return 0;
        }
        // Replaced while we waited: lock the new file instead.
        ::close(fd);
    }
    return EAGAIN;
}

void FileLock::unlock() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace vk::platform
