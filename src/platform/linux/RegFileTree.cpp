#include "platform/linux/RegFileTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include "platform/Registry.h"

namespace vk::platform {
namespace {

// Whole-registry exports run to hundreds of megabytes; beyond this a file
// is not loaded (and so never rewritten), and a change that would grow a file
// beyond it is refused.
constexpr std::size_t kMaxFileSize = std::size_t{16} << 30;
constexpr auto kProbeLifetime = std::chrono::seconds(1);

constexpr long kErrorDiskFull = 112;
constexpr long kErrorRegistryIoFailed = 1016;
constexpr long kErrorNoSystemResources = 1450;

long fromErrno(int e) {
    switch (e) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOTDIR:
    case EISDIR:
    case ETXTBSY:
        return kErrorAccessDenied;
    case ENOSPC:
    case EDQUOT:
        return kErrorDiskFull;
    default:
        return kErrorRegistryIoFailed;
    }
}

// A lock file made by root in a user's store would lock the user out.
// Through the locked descriptor: the name may name something else by now.
void giveLockFileToFolderOwner(int lockFile, const std::string& folder) {
    if (::geteuid() != 0) return;
    struct stat dir {}, lock {};
    if (::stat(folder.c_str(), &dir) != 0 || ::fstat(lockFile, &lock) != 0) return;
    if (lock.st_uid != dir.st_uid || lock.st_gid != dir.st_gid) (void)::fchown(lockFile, dir.st_uid, dir.st_gid);
}

RegKeyNode* nodeOf(RegistryTree::Node node) { return reinterpret_cast<RegKeyNode*>(node); }
RegistryTree::Node idOf(const RegKeyNode* node) { return reinterpret_cast<RegistryTree::Node>(node); }

}  // namespace

RegFileTree::RegFileTree(std::string folder, std::string_view hiveName, bool readOnly)
    : folder_(std::move(folder)),
      file_(folder_ + "/" + std::string(hiveName) + ".reg"),
      hiveName_(hiveName),
      readOnlyStore_(readOnly) {}

void RegFileTree::load() const {
    std::string bytes;
    int err = 0;
    FileStamp before;
    doc_ = RegDocument{};  // a large tree is freed before the next is read
    for (int attempt = 0; attempt < 5; ++attempt) {
        before = fileStamp(file_);
        try {
            err = readWholeFile(file_, bytes, kMaxFileSize);
        } catch (const std::bad_alloc&) {
            err = ENOMEM;
        }
        if (fileStamp(file_) == before) break;
    }
    stamp_ = before;
    loaded_ = true;
    unreadable_.clear();
    if (err == 0) {
        try {
            doc_ = parseRegText(std::move(bytes));
        } catch (const std::bad_alloc&) {
            doc_ = RegDocument{};
            err = ENOMEM;
        }
    }
    // There is something we cannot read: never replace it.
    if (err != 0 && err != ENOENT)
        unreadable_ = err == EFBIG ? "is larger than the store reads" : std::string("cannot be read: ") + std::strerror(err);
    doc_.ensureHive(hiveName_);
}

void RegFileTree::refresh() {
    if (!loaded_ || fileStamp(file_) != stamp_) load();
}

RegKeyNode& RegFileTree::hive() const {
    if (!loaded_) load();
    return doc_.ensureHive(hiveName_);
}

bool RegFileTree::damaged() const {
    if (!loaded_) load();
    return !unreadable_.empty() || doc_.damaged;
}

std::string RegFileTree::whyReadOnly() const {
    if (!loaded_) load();
    std::string why;
    if (readOnlyStore_) {
        why = "belongs to a store opened read-only";
    } else if (!unreadable_.empty()) {
        why = unreadable_;
    } else if (doc_.damaged) {
        why = doc_.damage;
    } else if (probed_ && std::chrono::steady_clock::now() - probedAt_ < kProbeLifetime) {
        why = probeWhy_;
    } else {
        // Permission bits do not tell (root ignores them, read-only mounts and
        // immutable files do not show in them): try it.
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        if (!std::filesystem::is_directory(folder_, ec)) why = "is in a folder that cannot be made: " + folder_;
        if (why.empty() && fileStamp(file_).exists) {
            int fd = ::open(file_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            if (fd < 0)
                why = std::string("cannot be opened for writing: ") + std::strerror(errno);
            else
                ::close(fd);
        }
        if (why.empty() && !folderAcceptsNewFiles(folder_))
            why = "is in a folder that does not accept new files: " + folder_;
        probed_ = true;
        probeWhy_ = why;
        probedAt_ = std::chrono::steady_clock::now();
    }
    setReason(why);
    return why;
}

void RegFileTree::setReason(std::string reason) const {
    problem_ = reason.empty() ? std::string() : file_ + " " + reason + ".";
    reason_ = std::move(reason);
}

bool RegFileTree::canHoldName(std::string_view name) const {
    return name.find_first_of("\r\n") == std::string_view::npos;
}

RegistryTree::Node RegFileTree::root() const { return idOf(&hive()); }

std::optional<RegistryTree::Node> RegFileTree::child(Node node, std::string_view name) const {
    const RegKeyNode* found = static_cast<const RegKeyNode*>(nodeOf(node))->findSubKey(name);
    if (!found) return std::nullopt;
    return idOf(found);
}

std::vector<std::string> RegFileTree::childNames(Node node) const {
    const RegKeyNode& key = *nodeOf(node);
    std::vector<std::string> names;
    names.reserve(key.subKeyCount());
    for (std::size_t i = 0; i < key.subKeyCount(); ++i) names.push_back(key.subKeyAt(i).name());
    return names;
}

std::vector<RegistryTree::Value> RegFileTree::values(Node node) const {
    std::vector<Value> out;
    for (const RegValueEntry& v : nodeOf(node)->values()) out.push_back({v.name, v.type, v.data});
    return out;
}

std::optional<std::string> RegFileTree::childNameAt(Node node, std::size_t index) const {
    const RegKeyNode& key = *nodeOf(node);
    if (index >= key.subKeyCount()) return std::nullopt;
    return key.subKeyAt(index).name();
}

std::optional<RegistryTree::Value> RegFileTree::valueAt(Node node, std::size_t index) const {
    const auto& all = nodeOf(node)->values();
    if (index >= all.size()) return std::nullopt;
    return Value{all[index].name, all[index].type, all[index].data};
}

std::optional<RegistryTree::Value> RegFileTree::value(Node node, std::string_view name) const {
    const RegValueEntry* v = static_cast<const RegKeyNode*>(nodeOf(node))->findValue(name);
    if (!v) return std::nullopt;
    return Value{v->name, v->type, v->data};
}

bool RegFileTree::setValue(Node node, const Value& value) {
    nodeOf(node)->setValue(value.name, value.type, value.data);
    modified_ = true;
    return true;
}

bool RegFileTree::deleteValue(Node node, std::string_view name) {
    if (!nodeOf(node)->removeValue(name)) return false;
    modified_ = true;
    return true;
}

std::optional<RegistryTree::Node> RegFileTree::addChild(Node node, const std::string& name) {
    if (!canHoldName(name) || name.size() > kRegMaxKeyNameLength) return std::nullopt;
    RegKeyNode& added = nodeOf(node)->ensureSubKey(name);
    modified_ = true;
    return idOf(&added);
}

bool RegFileTree::deleteChild(Node node) {
    RegKeyNode* key = nodeOf(node);
    RegKeyNode* parent = key->parent();
    if (!parent || key->subKeyCount() > 0) return false;
    parent->removeSubKey(key->name());  // frees key
    modified_ = true;
    return true;
}

long RegFileTree::beginChange() {
    // A lock file of its own, never replaced, so the lock still holds after the
    // rename while we take the new file's stamp.
    // A link planted there would have the lock file made where it points.
    if (int e = lock_.lock(file_ + ".lock", 0600, false)) {
        probed_ = false;
        setReason(e == ELOOP ? std::string("could not be locked: its lock file is a symbolic link")
                             : std::string("could not be locked: ") + std::strerror(e));
        return fromErrno(e);
    }
    giveLockFileToFolderOwner(lock_.descriptor(), folder_);
    refresh();
    if (!whyReadOnly().empty()) {
        lock_.unlock();
        return kErrorAccessDenied;
    }
    return kErrorSuccess;
}

long RegFileTree::save() {
    if (!modified_) return kErrorSuccess;
    modified_ = false;
    std::string text = writeRegText(doc_);
    if (text.size() > kMaxFileSize) {
        load();  // drop the change that made it too large
        setReason("would grow larger than the store reads");
        return kErrorNoSystemResources;
    }
    if (int e = atomicReplaceFile(file_, text, 0600)) {
        probed_ = false;
        load();  // drop the change we could not save
        setReason(std::string("could not be saved: ") + std::strerror(e));
        return fromErrno(e);
    }
    stamp_ = fileStamp(file_);
    return kErrorSuccess;
}

long RegFileTree::endChange() {
    long status = save();
    lock_.unlock();
    return status;
}

bool RegFileTree::commit(const std::string& /*backupFolder*/) {
    // Changes are saved by endChange(); the simulation keeps no backups, it is
    // nobody's real registry.
    return save() == kErrorSuccess;
}

}  // namespace vk::platform
