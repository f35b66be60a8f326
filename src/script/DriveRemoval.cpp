#include "script/DriveRemoval.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/EntryInsideDrive.h"
#include "platform/FileAttributes.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/ProgramFolder.h"
#include "platform/base/PathParts.h"

namespace vk::script {

namespace {

DriveRemoval notRemoved(std::string why) { return {false, "not deleted: " + std::move(why)}; }

// The part of path below root: path as given when it is relative.
std::optional<std::string> belowRoot(const std::string& root, std::string_view path) {
    std::string base = root;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (!path.starts_with('/')) return std::string(path);
    if (base == "/") return std::string(path.substr(1));
    if (!path.starts_with(base) || path.size() <= base.size() || path[base.size()] != '/') return std::nullopt;
    return std::string(path.substr(base.size() + 1));
}

bool unlinkSame(const platform::FileDescriptor& folder, const std::string& name, const struct stat& checked) {
    struct stat now;
    if (!folder.statAt(name, now) || platform::FileId::of(now) != platform::FileId::of(checked)) return false;
    return folder.unlinkAt(name);
}

}  // namespace

RemovalKeeping removalKeepingFor(const std::string& scriptPath) {
    std::string name(base::nameOfPath(scriptPath));
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    return {platform::configuredQuarantine(platform::programFolder().configIni), name};
}

DriveRemoval removeInsideDrive(const std::string& root, std::string_view path, const RemovalKeeping& keeping,
                               const std::function<void()>& betweenCheckAndAct) {
    auto relative = belowRoot(root, path);
    if (!relative) return notRemoved("not on the drive");
    platform::FileDescriptor rootFolder = platform::FileDescriptor::openDirectory(root);
    if (!rootFolder) return notRemoved("the drive cannot be opened");
    std::string whyNot;
    bool notFound = false;
    auto entry = platform::findEntryInsideDrive(rootFolder, *relative, &whyNot, nullptr, &notFound);
    if (!entry) {
        DriveRemoval refused = notRemoved(whyNot);
        refused.notFound = notFound;
        return refused;
    }
    if (betweenCheckAndAct) betweenCheckAndAct();

    struct stat st;
    if (!entry->folder.statAt(entry->name, st)) return notRemoved("it is gone");
    if (S_ISDIR(st.st_mode)) return notRemoved("a folder");
    if (!S_ISREG(st.st_mode)) {
        // Nothing of a link, FIFO or device is the drive's to keep; its target is left alone.
        if (!unlinkSame(entry->folder, entry->name, st)) return notRemoved("it cannot be removed");
        return {true, "removed itself, nothing followed"};
    }
    platform::FileDescriptor file = entry->folder.openAt(entry->name, O_RDONLY | O_NONBLOCK);
    struct stat opened;
    if (!file || !file.stat(opened) || !S_ISREG(opened.st_mode) ||
        platform::FileId::of(opened) != platform::FileId::of(st))
        return notRemoved("it cannot be read");
    std::string kept, storedId;
    if (keeping.quarantine) {
        // Recorded under its names as they are on the disk, where restore puts it back.
        const std::string onDisk = platform::pathInsideDrive(root, *relative).value_or(root + "/" + *relative);
        auto stored = keeping.quarantine->store(file, onDisk, keeping.detection);
        storedId = stored.id;
        if (!stored.id.empty()) kept = "kept in the quarantine as " + stored.id;
        else if (stored.tooLarge) kept = "deleted for good: too large for the quarantine";
        else return notRemoved("the quarantine cannot keep it: " + stored.error);
    } else {
        kept = "deleted for good: the quarantine is off";
    }
    // A second name of a file elsewhere keeps that file's attributes as they are.
    if (st.st_nlink == 1) (void)platform::setFileAttributes(file.get(), platform::kAttrNormal);
    file.reset();
    if (!unlinkSame(entry->folder, entry->name, st)) {
        if (!storedId.empty()) keeping.quarantine->remove(storedId);
        return notRemoved("it cannot be deleted");
    }
    return {true, kept};
}

}  // namespace vk::script

namespace vk::script {

std::optional<DriveRemoval> removeOnRemovableDrive(const std::string& path, const RemovalKeeping& keeping,
                                                   const std::vector<std::string>& removableRoots) {
    if (auto root = platform::removableRootOf(path, removableRoots)) return removeInsideDrive(*root, path, keeping);
    return std::nullopt;
}

}  // namespace vk::script
