#include "platform/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/FileDescriptor.h"

namespace vk::platform {

int copyRegularFile(const std::string& from, const std::string& to, bool replace) {
    FileDescriptor in = FileDescriptor::open(from, O_RDONLY | O_NONBLOCK);
    if (!in) return errno;
    struct stat source {};
    if (!in.stat(source)) return errno;
    if (!S_ISREG(source.st_mode)) return S_ISDIR(source.st_mode) ? EISDIR : EINVAL;
    struct stat existing {};
    if (::stat(to.c_str(), &existing) == 0) {
        if (!replace) return EEXIST;
        if (!S_ISREG(existing.st_mode)) return S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
    }
    const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | (replace ? 0 : O_EXCL);
    FileDescriptor out = FileDescriptor::open(to, flags, source.st_mode & 0777);
    if (!out) return errno == ENXIO ? EINVAL : errno;
    struct stat target {};
    if (!out.stat(target)) return errno;
    if (!S_ISREG(target.st_mode)) return EINVAL;
    if (FileId::of(target) == FileId::of(source)) return EINVAL;  // a file onto itself
    if (::ftruncate(out.get(), 0) != 0) return errno;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        std::ptrdiff_t n = in.readSome(buffer.data(), buffer.size());
        if (n < 0) return errno;
        if (n == 0) break;
        if (!out.writeAll(buffer.data(), static_cast<std::size_t>(n))) return errno ? errno : EIO;
    }
    return ::fchmod(out.get(), source.st_mode & 0777) == 0 ? 0 : errno;
}

}  // namespace vk::platform
