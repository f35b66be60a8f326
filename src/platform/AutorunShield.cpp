#include "platform/AutorunShield.h"

#include <sys/stat.h>

#include "platform/EntryInsideDrive.h"
#include "platform/FileAttributes.h"

namespace vk::platform {

namespace {

constexpr const char* kShieldName = "Autorun.inf";
constexpr const char* kReadmeName = "Readme.txt";
constexpr std::uint32_t kShieldAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

const char* kindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISDIR(mode)) return "a folder";
    return "a file";
}

AutorunShield notPlanted(AutorunShield shield, std::string why) {
    shield.planted = false;
    shield.whyNot = std::move(why);
    return shield;
}

}  // namespace

AutorunShield plantAutorunShield(const FileDescriptor& root, const std::string& readmeText) {
    AutorunShield shield;
    // An Autorun.inf folder in any letter case is the shield already.
    std::string name = kShieldName;
    std::string whyNot;
    bool notFound = false;
    if (auto existing = findEntryInsideDrive(root, kShieldName, &whyNot, nullptr, &notFound)) {
        name = existing->name;
    } else if (!notFound) {
        return notPlanted(std::move(shield), kShieldName + std::string(": ") + whyNot);
    }
    struct stat st;
    if (root.statAt(name, st) && !S_ISDIR(st.st_mode)) {
        if (S_ISREG(st.st_mode)) return notPlanted(std::move(shield), "an autorun file " + name + " is in the way");
        if (!root.unlinkAt(name)) return notPlanted(std::move(shield), name + " (" + kindOf(st.st_mode) + ") cannot be removed");
        shield.replaced.push_back(std::string(kindOf(st.st_mode)) + " at " + name);
        name = kShieldName;
    }
    if (!root.statAt(name, st) && !root.makeDirectoryAt(name))
        return notPlanted(std::move(shield), name + " cannot be created");
    FileDescriptor folder = root.openDirectoryAt(name);
    if (!folder) return notPlanted(std::move(shield), name + " cannot be opened as a folder");

    const std::string readme = name + "/" + kReadmeName;
    if (folder.statAt(kReadmeName, st)) {
        // Removed first, so a hard link to a file elsewhere is never written through.
        if (S_ISDIR(st.st_mode)) return notPlanted(std::move(shield), readme + " is a folder");
        if (!S_ISREG(st.st_mode) || st.st_nlink > 1)
            shield.replaced.push_back(std::string(st.st_nlink > 1 && S_ISREG(st.st_mode) ? "a hard link" : kindOf(st.st_mode)) +
                                      " at " + readme);
        if (!folder.unlinkAt(kReadmeName)) return notPlanted(std::move(shield), readme + " cannot be replaced");
    }
    FileDescriptor file = folder.openAt(kReadmeName, O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK, 0644);
    if (!file || !file.writeAll(readmeText.data(), readmeText.size()))
        return notPlanted(std::move(shield), readme + " cannot be written");
    file.reset();
    if (!setFileAttributesAt(root.get(), name, kShieldAttributes))
        return notPlanted(std::move(shield), name + ": its attributes cannot be set");
    shield.planted = true;
    return shield;
}

}  // namespace vk::platform
