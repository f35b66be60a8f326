#include "platform/MountedRegistry.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "platform/RegistryAccessMask.h"
#include "platform/base/Text.h"

namespace vk::platform {

namespace {

constexpr std::size_t kMaxDepth = 512;
constexpr std::size_t kMaxNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;

long splitPath(std::string_view subKey, std::vector<std::string>& path) {
    std::size_t start = 0;
    while (start <= subKey.size()) {
        std::size_t end = subKey.find('\\', start);
        if (end == std::string_view::npos) end = subKey.size();
        std::string_view part = subKey.substr(start, end - start);
        if (!part.empty()) {
            if (part.size() > kMaxNameLength) return kErrorInvalidParameter;
            path.emplace_back(part);
        }
        start = end + 1;
    }
    return path.size() > kMaxDepth ? kErrorInvalidParameter : kErrorSuccess;
}

std::string_view cutAtNul(std::string_view name) { return name.substr(0, name.find('\0')); }

bool isRoot(RegHandle h) {
    return h == kHkeyClassesRoot || h == kHkeyCurrentUser || h == kHkeyLocalMachine || h == kHkeyUsers;
}

// a is b's beginning, names compared without regard to case.
bool isPrefix(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() > b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!base::equalsNoCase(a[i], b[i])) return false;
    return true;
}

// A name once, in any case; the first tree's spelling wins.
void addName(std::vector<std::string>& names, std::unordered_set<std::string>& seen, std::string name) {
    if (seen.insert(base::asciiLower(name)).second) names.push_back(std::move(name));
}

}  // namespace

std::string MountedRegistry::backupFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string base = data && *data ? data : std::string(home ? home : "/tmp") + "/.local/share";
    return base + "/vandrelkast/backups";
}

MountedRegistry::MountedRegistry(std::vector<Mount> mounts, RegistryMessages* messages)
    : mounts_(std::move(mounts)), messages_(messages) {}

MountedRegistry::~MountedRegistry() {
    // Owners that hold the trees flush before they let them go; this catches the rest.
    flush();
}

bool MountedRegistry::commitChanges() {
    ++generation_;
    bool ok = true;
    std::vector<RegistryTree*> done;
    for (const Mount& m : mounts_) {
        if (!m.tree || std::find(done.begin(), done.end(), m.tree) != done.end()) continue;
        done.push_back(m.tree);
        if (!m.tree->modified()) continue;
        std::size_t& pending = pending_[m.tree];
        if (!m.tree->commit(backupFolder())) {
            ok = false;
            if (messages_) messages_->message(m.tree->problem());
            notMade_.insert(notMade_.end(), pending, m.tree->problem());
        }
        pending = 0;
    }
    return ok;
}

long MountedRegistry::refused(RegHandle root, const std::vector<std::string>& path, const RegistryTree* tree,
                              long status) {
    std::string why = tree ? tree->problem() : std::string();
    if (!tree) {
        // Keys no file was meant to hold are simply missing; a file that was not used is a change not made.
        for (const Mount& m : mounts_)
            if (!m.tree && m.root == root && isPrefix(m.at, path)) why = m.unavailable;
        if (why.empty()) return status;
    }
    if (why.empty()) why = "the registry there is only read.";
    if (tree) changeRefused(*tree, why);
    notMade_.push_back(std::move(why));
    return status;
}

void MountedRegistry::refreshTrees(RegHandle root) {
    for (const Mount& m : mounts_)
        if (m.tree && m.root == root && m.tree->sharedWithOtherProcesses()) m.tree->refresh();
}

template <class Apply>
long MountedRegistry::change(RegHandle root, const std::vector<std::string>& path, RegistryTree* tree, Apply&& apply) {
    ++generation_;
    if (!tree->sharedWithOtherProcesses()) return apply();
    if (long st = tree->beginChange()) return refused(root, path, tree, st);
    long status = apply();
    if (long st = tree->endChange(); st && !status) status = refused(root, path, tree, st);
    pending_[tree] = 0;  // saved, or dropped and said so
    return status;
}

long MountedRegistry::findKey(RegHandle key, std::uint32_t needs, OpenKey& k, std::optional<Place>& place) {
    if (long st = resolve(key, k)) return st;
    if (!(k.access & needs)) return kErrorAccessDenied;
    refreshTrees(k.root);
    place = locate(k.root, k.path);
    return place ? kErrorSuccess : kErrorKeyDeleted;
}

template <class Edit>
long MountedRegistry::changeValues(const OpenKey& k, RegistryTree* tree, Edit&& edit) {
    return change(k.root, k.path, tree, [&]() -> long {
        auto at = locate(k.root, k.path);
        if (!at || at->tree != tree) return kErrorKeyDeleted;
        return edit(at->node);
    });
}

std::size_t MountedRegistry::openHandleCount() const {
    std::lock_guard guard(mutex_);
    return handles_.size();
}

std::vector<std::string> MountedRegistry::changesNotMade() const {
    std::lock_guard guard(mutex_);
    return notMade_;
}

bool MountedRegistry::flush() {
    std::lock_guard guard(mutex_);
    return commitChanges();
}

std::vector<MountedRegistry::Place> MountedRegistry::places(RegHandle root, const std::vector<std::string>& path) const {
    std::vector<Place> out;
    bool level = false;
    for (const Mount& m : mounts_) {
        if (m.root != root || !m.tree) continue;
        if (isPrefix(m.at, path)) {
            std::vector<std::string> inside = m.inside;
            inside.insert(inside.end(), path.begin() + static_cast<std::ptrdiff_t>(m.at.size()), path.end());
            if (auto node = m.tree->find(m.tree->root(), inside)) out.push_back({m.tree, *node});
        } else if (!level && path.size() < m.at.size() && isPrefix(path, m.at)) {
            level = true;
            out.push_back({nullptr, 0});
        }
    }
    return out;
}

std::optional<MountedRegistry::Place> MountedRegistry::locate(RegHandle root, const std::vector<std::string>& path) const {
    auto all = places(root, path);
    if (all.empty()) return std::nullopt;
    return all.front();
}

RegistryTree* MountedRegistry::treeFor(RegHandle root, const std::vector<std::string>& path) const {
    for (std::size_t have = path.size() + 1; have-- > 0;) {
        auto all = places(root, std::vector<std::string>(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(have)));
        if (all.empty()) continue;
        // New keys at the top of a merged view go to its last tree (the machine's classes).
        const Place& p = have == 0 ? all.back() : all.front();
        return p.tree;
    }
    return nullptr;
}

std::vector<std::string> MountedRegistry::subKeyNames(RegHandle root, const std::vector<std::string>& path) const {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const Place& p : places(root, path)) {
        if (p.tree) {
            for (auto& n : p.tree->childNames(p.node)) addName(names, seen, std::move(n));
            continue;
        }
        for (const Mount& m : mounts_)
            if (m.root == root && m.tree && path.size() < m.at.size() && isPrefix(path, m.at))
                addName(names, seen, m.at[path.size()]);
    }
    return names;
}

long MountedRegistry::resolve(RegHandle handle, OpenKey& out) const {
    if (isRoot(handle)) {
        out = OpenKey{handle, {}, kKeyAllAccess, false};
        return kErrorSuccess;
    }
    auto it = handles_.find(handle);
    if (it == handles_.end()) return kErrorInvalidHandle;
    out = it->second;
    return kErrorSuccess;
}

RegHandle MountedRegistry::allocate(OpenKey key) {
    RegHandle h = nextHandle_++;
    handles_.emplace(h, std::move(key));
    return h;
}

void MountedRegistry::wrote(RegHandle key, const RegistryTree* tree) {
    ++pending_[tree];
    auto it = handles_.find(key);
    if (it != handles_.end()) it->second.wrote = true;
    else commitChanges();  // through a root handle, which is never closed
}

long MountedRegistry::openKey(RegHandle parent, std::string_view subKey, std::uint32_t access, RegHandle& result) {
    std::lock_guard guard(mutex_);
    OpenKey p;
    if (long st = resolve(parent, p)) return st;
    std::vector<std::string> path = p.path;
    if (long st = splitPath(subKey, path)) return st == kErrorInvalidParameter ? kErrorFileNotFound : st;
    refreshTrees(p.root);
    std::uint32_t acc = effectiveKeyAccess(access);
    const bool forWriting = (acc & kKeyWriteBits) && !(acc & kMaximumAllowed);
    if (forWriting && !treeFor(p.root, path)) return refused(p.root, path, nullptr, kErrorFileNotFound);
    if (!locate(p.root, p.path)) return kErrorKeyDeleted;
    auto place = locate(p.root, path);
    if (!place) return kErrorFileNotFound;
    const RegistryTree* tree = place->tree ? place->tree : treeFor(p.root, path);
    // Asked only of writers: the store's answer probes its folder.
    const auto canWrite = [&] { return place->tree && !tree->readOnly(); };
    if (acc & kMaximumAllowed) acc |= canWrite() ? kKeyAllAccess : kKeyRead;
    if ((acc & kKeyWriteBits) && place->tree && !canWrite()) return refused(p.root, path, tree, kErrorAccessDenied);
    result = allocate(OpenKey{p.root, std::move(path), acc, false});
    return kErrorSuccess;
}

long MountedRegistry::createKey(RegHandle parent, std::string_view subKey, std::uint32_t access, RegHandle& result) {
    std::lock_guard guard(mutex_);
    OpenKey p;
    if (long st = resolve(parent, p)) return st;
    std::vector<std::string> path = p.path;
    if (long st = splitPath(subKey, path)) return st;
    refreshTrees(p.root);
    RegistryTree* tree = treeFor(p.root, path);
    if (!tree) return refused(p.root, path, nullptr, kErrorAccessDenied);
    if (!locate(p.root, p.path)) return kErrorKeyDeleted;
    std::uint32_t acc = effectiveKeyAccess(access);
    const auto canWrite = [&] { return !tree->readOnly(); };
    if (acc & kMaximumAllowed) acc |= canWrite() ? kKeyAllAccess : kKeyRead;
    bool made = false;
    if (!locate(p.root, path)) {
        if (!(p.access & kKeyCreateSubKey)) return kErrorAccessDenied;
        for (std::size_t i = p.path.size(); i < path.size(); ++i)
            if (!tree->canHoldName(path[i])) return kErrorInvalidParameter;
        if (!canWrite()) return refused(p.root, path, tree, kErrorAccessDenied);
        long st = change(p.root, path, tree, [&]() -> long {
            if (!locate(p.root, p.path)) return kErrorKeyDeleted;
            // From the deepest key that exists in that tree, the rest is added.
            std::size_t have = path.size() + 1;
            std::optional<Place> at;
            while (!at && have-- > 0) {
                auto all = places(p.root, std::vector<std::string>(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(have)));
                auto mine = std::find_if(all.begin(), all.end(), [&](const Place& pl) { return pl.tree == tree; });
                if (mine != all.end()) at = *mine;
            }
            if (!at) return kErrorAccessDenied;  // no new trees under a level above mounts
            RegistryTree::Node node = at->node;
            for (std::size_t i = have; i < path.size(); ++i) {
                auto added = tree->addChild(node, path[i]);
                if (!added) return refused(p.root, path, tree, kErrorAccessDenied);
                ++pending_[tree];
                node = *added;
            }
            made = have < path.size();
            return kErrorSuccess;
        });
        if (st) return st;
    } else if ((acc & kKeyWriteBits) && !canWrite()) {
        return refused(p.root, path, tree, kErrorAccessDenied);
    }
    result = allocate(OpenKey{p.root, std::move(path), acc, made});
    return kErrorSuccess;
}

long MountedRegistry::closeKey(RegHandle key) {
    std::lock_guard guard(mutex_);
    if (isRoot(key) || (key >= kHkeyPerformanceData && key <= kHkeyDynData)) return kErrorSuccess;
    auto it = handles_.find(key);
    if (it == handles_.end()) return kErrorInvalidHandle;
    const bool changed = it->second.wrote;
    handles_.erase(it);
    if (changed) commitChanges();
    return kErrorSuccess;
}

long MountedRegistry::queryValue(RegHandle key, std::string_view name, std::uint32_t& type, std::string& data) {
    std::lock_guard guard(mutex_);
    OpenKey k;
    std::optional<Place> place;
    if (long st = findKey(key, kKeyQueryValue, k, place)) return st;
    if (!place->tree) return kErrorFileNotFound;
    auto value = place->tree->value(place->node, cutAtNul(name));
    if (!value) return kErrorFileNotFound;
    type = value->type;
    data = value->data;
    return kErrorSuccess;
}

long MountedRegistry::setValue(RegHandle key, std::string_view name, std::uint32_t type, std::string_view data) {
    std::lock_guard guard(mutex_);
    OpenKey k;
    std::optional<Place> place;
    if (long st = findKey(key, kKeySetValue, k, place)) return st;
    name = cutAtNul(name);
    if (name.size() > kMaxValueNameLength) return kErrorInvalidParameter;
    RegistryTree* tree = place->tree;
    if (tree && !tree->canHoldName(name)) return kErrorInvalidParameter;
    if (!tree || tree->readOnly()) return refused(k.root, k.path, tree, kErrorAccessDenied);
    auto old = tree->value(place->node, name);
    if (old && old->type == type && old->data == data) return kErrorSuccess;
    return changeValues(k, tree, [&](RegistryTree::Node node) -> long {
        auto now = tree->value(node, name);
        if (now && now->type == type && now->data == data) return kErrorSuccess;
        // An existing value keeps the spelling of its name.
        if (!tree->setValue(node, {now ? now->name : std::string(name), type, std::string(data)}))
            return refused(k.root, k.path, tree, kErrorAccessDenied);
        wrote(key, tree);
        return kErrorSuccess;
    });
}

long MountedRegistry::deleteValue(RegHandle key, std::string_view name) {
    std::lock_guard guard(mutex_);
    OpenKey k;
    std::optional<Place> place;
    if (long st = findKey(key, kKeySetValue, k, place)) return st;
    name = cutAtNul(name);
    RegistryTree* tree = place->tree;
    if (!tree || !tree->value(place->node, name)) return kErrorFileNotFound;
    if (tree->readOnly()) return refused(k.root, k.path, tree, kErrorAccessDenied);
    return changeValues(k, tree, [&](RegistryTree::Node node) -> long {
        if (!tree->value(node, name)) return kErrorFileNotFound;
        if (!tree->deleteValue(node, name)) return refused(k.root, k.path, tree, kErrorAccessDenied);
        wrote(key, tree);
        return kErrorSuccess;
    });
}

long MountedRegistry::deleteKey(RegHandle key, std::string_view subKey) {
    std::lock_guard guard(mutex_);
    OpenKey k;
    if (long st = resolve(key, k)) return st;
    if (!(k.access & (kKeySetValue | kKeyCreateSubKey | kKeyDelete))) return kErrorAccessDenied;
    std::vector<std::string> target = k.path;
    if (long st = splitPath(subKey, target)) return st;
    if (target.empty()) return kErrorAccessDenied;
    refreshTrees(k.root);
    if (!locate(k.root, k.path)) return kErrorKeyDeleted;
    auto place = locate(k.root, target);
    if (!place) return kErrorFileNotFound;
    RegistryTree* tree = place->tree;
    // Levels above mounts and the mounted keys themselves are no keys to delete.
    if (!tree || place->node == tree->root()) return kErrorAccessDenied;
    for (const Mount& m : mounts_)
        if (m.root == k.root && m.tree == tree && m.at.size() == target.size() && isPrefix(m.at, target))
            return kErrorAccessDenied;
    if (!tree->childNames(place->node).empty()) return kErrorAccessDenied;
    if (tree->readOnly()) return refused(k.root, target, tree, kErrorAccessDenied);
    long status = change(k.root, target, tree, [&]() -> long {
        auto at = locate(k.root, target);
        if (!at || at->tree != tree) return kErrorFileNotFound;
        if (!tree->childNames(at->node).empty()) return kErrorAccessDenied;
        if (!tree->deleteChild(at->node)) return refused(k.root, target, tree, kErrorAccessDenied);
        ++pending_[tree];
        return kErrorSuccess;
    });
    if (status == kErrorSuccess) commitChanges();
    return status;
}

long MountedRegistry::enumValue(RegHandle key, std::uint32_t index, std::string& name, std::uint32_t& type,
                                std::string& data) {
    std::lock_guard guard(mutex_);
    OpenKey k;
    std::optional<Place> place;
    if (long st = findKey(key, kKeyQueryValue, k, place)) return st;
    if (!place->tree) return kErrorNoMoreItems;
    auto value = place->tree->valueAt(place->node, index);
    if (!value) return kErrorNoMoreItems;
    name = std::move(value->name);
    type = value->type;
    data = std::move(value->data);
    return kErrorSuccess;
}

long MountedRegistry::enumKey(RegHandle key, std::uint32_t index, std::string& name) {
    std::lock_guard guard(mutex_);
    OpenKey k;
    std::optional<Place> place;
    if (long st = findKey(key, kKeyEnumerateSubKeys, k, place)) return st;
    const auto all = places(k.root, k.path);
    // Another process may change such a tree between two calls: it is asked afresh each time.
    if (std::any_of(all.begin(), all.end(), [](const Place& p) { return p.tree && p.tree->sharedWithOtherProcesses(); })) {
        if (all.size() == 1) {
            auto child = all.front().tree->childNameAt(all.front().node, index);
            if (!child) return kErrorNoMoreItems;
            name = std::move(*child);
            return kErrorSuccess;
        }
        listing_.valid = false;
    }
    if (!listing_.valid || listing_.generation != generation_ || listing_.root != k.root || listing_.path != k.path)
        listing_ = Listing{true, k.root, k.path, generation_, subKeyNames(k.root, k.path)};
    if (index >= listing_.names.size()) return kErrorNoMoreItems;
    name = listing_.names[index];
    return kErrorSuccess;
}

}  // namespace vk::platform
