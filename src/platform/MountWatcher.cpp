#include "platform/MountWatcher.h"

#include <poll.h>

#include <cstdlib>

namespace vk::platform {

MountWatcher::MountWatcher() {
    simulated_ = std::getenv("VANDRELKAST_DRIVES") != nullptr;
    if (!simulated_) mountInfo_ = FileDescriptor::open("/proc/self/mountinfo", O_RDONLY);
}

namespace {

// Each poll that reports the change also clears it.
bool kernelMarked(int fd) {
    pollfd p{fd, POLLPRI, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR)) != 0;
}

}  // namespace

bool MountWatcher::changed() {
    if (first_) {
        first_ = false;
        marked_ = false;
        return true;
    }
    if (simulated_ || !mountInfo_) return true;
    const bool marked = kernelMarked(mountInfo_.get()) || marked_;
    marked_ = false;
    return marked;
}

void MountWatcher::takeMark() {
    if (mountInfo_ && kernelMarked(mountInfo_.get())) marked_ = true;
}

}  // namespace vk::platform
