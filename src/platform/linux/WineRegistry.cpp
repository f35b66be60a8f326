#include "platform/linux/WineRegistry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "platform/FileDescriptor.h"

namespace vk::platform {

namespace {

// Debian's Wine keeps its server folders in a private /tmp/wine-XXXXXX and
// names that folder in the prefix's "wineserver" file.
std::string privateServerRoot(const FileDescriptor& prefix) {
    const FileDescriptor note = prefix.openRegularAt("wineserver", O_RDONLY);
    char text[64];
    const std::ptrdiff_t n = note ? note.readFully(text, sizeof text) : -1;
    if (n <= 0 || n == static_cast<std::ptrdiff_t>(sizeof text)) return {};
    std::string name(text, static_cast<std::size_t>(n));
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    if (!name.starts_with("wine-") || name.size() > 32) return {};
    for (char c : name.substr(5))
        if (!std::isalnum(static_cast<unsigned char>(c))) return {};
    return "/tmp/" + name;
}

bool lockHeld(const std::string& folder) {
    const FileDescriptor dir = FileDescriptor::openDirectory(folder);
    const FileDescriptor lock = dir ? dir.openRegularAt("lock", O_RDWR) : FileDescriptor();
    if (!lock) return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    return ::fcntl(lock.get(), F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

}  // namespace

std::vector<std::string> wineServerFolders(const std::string& prefix) {
    const FileDescriptor dir = FileDescriptor::openDirectory(prefix);
    struct stat st {};
    if (!dir || !dir.stat(st)) return {};
    char name[64];
    std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::vector<std::string> folders{"/tmp/.wine-" + std::to_string(::getuid()) + "/" + name};
    if (const std::string root = privateServerRoot(dir); !root.empty()) folders.push_back(root + "/" + name);
    return folders;
}

bool wineServerRunning(const std::string& prefix) {
    for (const std::string& folder : wineServerFolders(prefix))
        if (lockHeld(folder)) return true;
    return false;
}

WineRegistry::WineRegistry(std::string prefix, RegistryMessages* messages)
    : MountedRegistry({}, messages), prefix_(std::move(prefix)) {
    const bool running = wineServerRunning(prefix_);
    const std::string reason =
        running ? "The Wine prefix " + prefix_ +
                      " is in use (its wineserver runs, and would overwrite any change): its registry is only read. "
                      "Close the prefix's programs first (wineserver -k), then try again."
                : std::string();
    if (running && messages) messages->message(reason);
    const FileDescriptor folder = FileDescriptor::openDirectory(prefix_);
    auto open = [&](const char* name) {
        auto file = std::make_unique<WineRegistryFile>(folder, name, prefix_ + "/" + name, running, reason);
        if (!running && !file->problem().empty() && messages) messages->message(file->problem());
        return file;
    };
    system_ = open("system.reg");
    user_ = open("user.reg");
    // ";; All keys relative to \\User\\S-1-5-21-..." names the user's key.
    const std::string& rel = user_->relativeTo();
    userKey_ = rel.substr(rel.rfind('\\') == std::string::npos ? 0 : rel.rfind('\\') + 1);
    // A file that was not read holds no keys: changes meant for it are changes not made.
    WineRegistryFile* system = system_->loaded() ? system_.get() : nullptr;
    WineRegistryFile* user = user_->loaded() ? user_.get() : nullptr;
    std::vector<Mount> mounts;
    mounts.push_back({kHkeyLocalMachine, {}, system, {}, system_->problem()});
    mounts.push_back({kHkeyCurrentUser, {}, user, {}, user_->problem()});
    if (!userKey_.empty()) mounts.push_back({kHkeyUsers, {userKey_}, user, {}, user_->problem()});
    mounts.push_back({kHkeyClassesRoot, {}, user, {"Software", "Classes"}, user_->problem()});
    mounts.push_back({kHkeyClassesRoot, {}, system, {"Software", "Classes"}, system_->problem()});
    setMounts(std::move(mounts));
}

WineRegistry::~WineRegistry() {
    flush();
    setMounts({});
}

}  // namespace vk::platform
