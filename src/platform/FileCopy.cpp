#include "platform/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"

namespace vk::platform {

int copyRegularFile(const std::string& from, const std::string& to, bool replace) {
    FileDescriptor in = FileDescriptor::open(from, O_RDONLY | O_NONBLOCK);
    if (!in) return errno == ENXIO ? EINVAL : errno;  // ENXIO: a socket
    struct stat source {};
    if (!in.stat(source)) return errno;
    if (!S_ISREG(source.st_mode)) return S_ISDIR(source.st_mode) ? EISDIR : EINVAL;

    std::string name;
    const FileDescriptor folder = FileDescriptor::openFolderOf(to, name);
    if (!folder) return errno;
    if (name.empty() || name == "." || name == "..") return EISDIR;
    struct stat existing {};
    if (folder.statAt(name, existing)) {
        if (!replace) return EEXIST;
        if (S_ISDIR(existing.st_mode)) return EISDIR;
        if (!S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) return EINVAL;
        if (FileId::of(existing) == FileId::of(source)) return EINVAL;  // a file onto itself
        // A file the process may not write stays, as Windows keeps a read-only one.
        if (S_ISREG(existing.st_mode) && ::faccessat(folder.get(), name.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    }

    std::vector<char> buffer(1 << 16);
    const auto copyBytes = [&](const FileDescriptor& out) {
        for (;;) {
            const std::ptrdiff_t n = in.readSome(buffer.data(), buffer.size());
            if (n < 0) return errno;
            if (n == 0) return 0;
            if (!out.writeAll(buffer.data(), static_cast<std::size_t>(n))) return errno ? errno : EIO;
        }
    };
    AtomicWriteRules rules;
    rules.mode = source.st_mode & 0777u;
    rules.replace = replace;
    return atomicWriteFileAt(folder, name, copyBytes, rules);
}

}  // namespace vk::platform
