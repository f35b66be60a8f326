#include "platform/linux/HiveRegistry.h"

#include <sys/stat.h>

#include "platform/EntryInsideDrive.h"
#include "platform/FileDescriptor.h"
#include "platform/FolderListing.h"
#include "platform/WindowsPath.h"
#include "platform/base/Text.h"

namespace vk::platform {

namespace {

// The profile whose NTUSER.DAT changed last, leaving out the templates and
// any profile folder that is a link.
std::string newestProfile(const FileDescriptor& users) {
    std::string best;
    struct timespec bestTime {};
    std::vector<FolderEntry> entries;
    listFolder(users, entries);
    for (const FolderEntry& entry : entries) {
        if (entry.kind != FolderEntry::Kind::Folder) continue;
        const std::string& name = entry.name;
        if (base::equalsNoCase(name, "Default") || base::equalsNoCase(name, "Default User") ||
            base::equalsNoCase(name, "Public") || base::equalsNoCase(name, "All Users"))
            continue;
        auto hive = findEntryInsideDrive(users, name + "/NTUSER.DAT");
        struct stat st {};
        if (!hive || !hive->folder.statAt(hive->name, st) || !S_ISREG(st.st_mode)) continue;
        const bool newer = st.st_mtim.tv_sec > bestTime.tv_sec ||
                           (st.st_mtim.tv_sec == bestTime.tv_sec && st.st_mtim.tv_nsec > bestTime.tv_nsec);
        if (best.empty() || newer) {
            best = name;
            bestTime = st.st_mtim;
        }
    }
    return best;
}

std::string joined(const std::string& root, const std::string& relative) {
    return root + (root.ends_with('/') ? "" : "/") + relative;
}

}  // namespace

std::string findPathNoCase(const std::string& root, const std::vector<std::string>& names) {
    if (root.empty()) return {};
    std::string at = root;
    FileDescriptor dir = FileDescriptor::openDirectory(root);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!dir.valid()) return {};
        NameMatch match = lookupName(dir.get(), names[i]);
        // Two names differing only in case: take the first in byte order, as a listing shows them.
        if (match.kind == NameMatch::Kind::Ambiguous) match.name = match.candidates.front();
        else if (match.kind == NameMatch::Kind::Missing) return {};
        if (at.back() != '/') at += '/';
        at += match.name;
        // Below root nothing is reached through a link: it could lead anywhere.
        struct stat st {};
        if (!dir.statAt(match.name, st) || S_ISLNK(st.st_mode)) return {};
        if (i + 1 < names.size()) dir = dir.openDirectoryAt(match.name);
    }
    return at;
}

HiveRegistry::HiveRegistry(std::string windowsRoot, std::string userName, RegistryMessages* messages)
    : MountedRegistry({}, messages), windowsRoot_(std::move(windowsRoot)), userName_(std::move(userName)) {
    const FileDescriptor root = FileDescriptor::openDirectory(windowsRoot_);
    std::vector<Mount> mounts;
    std::string lastProblem;
    auto say = [&](const std::string& text) {
        lastProblem = text;
        if (this->messages()) this->messages()->message(text);
    };
    // Every hive is reached from the root through folders that are no links.
    auto open = [&](const FileDescriptor& from, const std::string& fromPath, const std::string& relative,
                    const char* what) -> std::unique_ptr<HiveFile> {
        std::string whyNot, at;
        bool notFound = false;
        auto entry = from ? findEntryInsideDrive(from, relative, &whyNot, &at, &notFound) : std::nullopt;
        if (!entry) {
            say(notFound || !from
                    ? std::string("No ") + what + " hive was found under " + windowsRoot_ + "."
                    : std::string("No ") + what + " hive is read: " + joined(fromPath, at) + " is refused (" + whyNot +
                          ").");
            return nullptr;
        }
        auto hive = std::make_unique<HiveFile>(std::move(entry->folder), entry->name,
                                               joined(fromPath, at), false);
        if (!hive->problem().empty()) say(hive->problem());
        if (!hive->opened()) return nullptr;
        return hive;
    };
    // Changes meant for a hive that is not used are changes not made.
    auto unavailable = [&](RegHandle at, std::vector<std::string> below) {
        mounts.push_back({at, std::move(below), nullptr, {}, lastProblem});
    };
    software_ = open(root, windowsRoot_, "Windows/System32/config/SOFTWARE", "SOFTWARE");
    if (!software_) unavailable(kHkeyLocalMachine, {"SOFTWARE"});
    system_ = open(root, windowsRoot_, "Windows/System32/config/SYSTEM", "SYSTEM");
    if (!system_) unavailable(kHkeyLocalMachine, {"SYSTEM"});
    lastProblem.clear();
    std::string usersPath;
    FileDescriptor users;
    for (const char* name : {"Users", "Documents and Settings"}) {
        std::string whyNot, at;
        auto entry = root ? findEntryInsideDrive(root, name, &whyNot, &at) : std::nullopt;
        if (!entry) continue;
        usersPath = joined(windowsRoot_, entry->name);
        users = entry->folder.openDirectoryAt(entry->name);
        if (!users) say("No user hive is read: " + usersPath + " is refused (it is a link or no folder).");
        break;
    }
    if (users) {
        if (userName_.empty()) userName_ = newestProfile(users);
        if (!userName_.empty()) {
            std::string at;
            if (auto profile = findEntryInsideDrive(users, userName_, nullptr, &at)) userName_ = profile->name;
            user_ = open(users, usersPath, userName_ + "/NTUSER.DAT", "NTUSER.DAT");
        }
    }
    if (!user_) {
        if (lastProblem.empty()) lastProblem = "no user's NTUSER.DAT was found under " + windowsRoot_ + ".";
        unavailable(kHkeyCurrentUser, {});
    }
    if (software_) mounts.push_back({kHkeyLocalMachine, {"SOFTWARE"}, software_.get(), {}, {}});
    if (system_) mounts.push_back({kHkeyLocalMachine, {"SYSTEM"}, system_.get(), {}, {}});
    if (user_) {
        mounts.push_back({kHkeyCurrentUser, {}, user_.get(), {}, {}});
        mounts.push_back({kHkeyUsers, {userName_}, user_.get(), {}, {}});
        mounts.push_back({kHkeyClassesRoot, {}, user_.get(), {"Software", "Classes"}, {}});
    }
    if (software_) mounts.push_back({kHkeyClassesRoot, {}, software_.get(), {"Classes"}, {}});
    setMounts(std::move(mounts));
}

HiveRegistry::~HiveRegistry() {
    flush();
    setMounts({});  // the hives go before the base does
}

std::string HiveRegistry::hivePath(std::string_view which) const {
    const HiveFile* hive = base::equalsNoCase(which, "SOFTWARE") ? software_.get()
                           : base::equalsNoCase(which, "SYSTEM") ? system_.get()
                                                                 : user_.get();
    return hive ? hive->path() : std::string();
}

}  // namespace vk::platform
