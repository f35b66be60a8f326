#include "tools/ExecutableRemoval.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/FileAttributes.h"
#include "platform/FileDescriptor.h"
#include "platform/Quarantine.h"
#include "platform/base/PathParts.h"

namespace vk::tools {
namespace {

bool sameFile(const struct stat& st, const platform::FileId& identity) {
    return S_ISREG(st.st_mode) && platform::FileId::of(st) == identity;
}

}  // namespace

bool deleteExecutable(const std::string& path, ExecutableIdentity identity, platform::Quarantine* quarantine) {
    if (!identity || path.empty()) return false;
    const std::string name(base::nameOfPath(path));
    if (name.empty() || name == "." || name == "..") return false;
    platform::FileDescriptor dir = platform::FileDescriptor::openDirectory(base::folderOfPath(path));
    if (!dir) return false;
    platform::FileDescriptor file = dir.openAt(name, O_RDONLY | O_NONBLOCK);
    struct stat st {};
    if (!file || !file.stat(st) || !sameFile(st, *identity)) return false;
    // A read-only flag (vfat, ntfs-3g) would refuse the deletion there; a file
    // with other names keeps its attributes for them.
    if (st.st_nlink == 1) platform::setFileAttributes(file.get(), platform::kAttrNormal);
    std::string kept;
    if (quarantine) {
        kept = quarantine->store(file, path, kTerminatedAndDeleted).id;
        if (kept.empty()) return false;
    }
    // Checked again by name right before: the entry must still be this file.
    struct stat now {};
    if (dir.statAt(name, now) && sameFile(now, *identity) && dir.unlinkAt(name)) return true;
    if (!kept.empty()) quarantine->remove(kept);
    return false;
}

}  // namespace vk::tools
