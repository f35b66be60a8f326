#include "platform/linux/RegistryStore.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <utility>

namespace vk::platform {
namespace {

constexpr std::array<std::pair<RegHandle, std::string_view>, 4> kRoots = {{
    {kHkeyClassesRoot, "HKEY_CLASSES_ROOT"},
    {kHkeyCurrentUser, "HKEY_CURRENT_USER"},
    {kHkeyLocalMachine, "HKEY_LOCAL_MACHINE"},
    {kHkeyUsers, "HKEY_USERS"},
}};

std::string withoutTrailingSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

RegistryStore::RegistryStore(std::string folder) : RegistryStore(std::move(folder), Options{}) {}

RegistryStore::RegistryStore(std::string folder, Options options)
    : MountedRegistry({}, nullptr), folder_(withoutTrailingSlashes(std::move(folder))) {
    std::vector<Mount> mounts;
    for (std::size_t i = 0; i < kRoots.size(); ++i) {
        trees_[i] = std::make_unique<RegFileTree>(folder_, kRoots[i].second, options.readOnly);
        mounts.push_back(Mount{kRoots[i].first, {}, trees_[i].get(), {}, {}});
    }
    setMounts(std::move(mounts));
}

RegistryStore::~RegistryStore() {
    flush();
    setMounts({});  // the trees go before the base does
}

std::string RegistryStore::defaultFolder() {
    if (const char* env = std::getenv("VANDRELKAST_REGISTRY"); env && *env) return env;
    std::string data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        data = xdg;
    } else {
        std::string home;
        if (const char* h = std::getenv("HOME"); h && *h) {
            home = h;
        } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
            home = pw->pw_dir;
        } else {
            home = "/tmp";
        }
        data = home + "/.local/share";
    }
    return data + "/vandrelkast/registry";
}

RegFileTree* RegistryStore::treeOf(RegHandle root) const {
    for (std::size_t i = 0; i < kRoots.size(); ++i)
        if (kRoots[i].first == root) return trees_[i].get();
    return nullptr;
}

std::string RegistryStore::rootFile(RegHandle root) const {
    const RegFileTree* tree = treeOf(root);
    return tree ? tree->path() : std::string();
}

bool RegistryStore::rootDamaged(RegHandle root) {
    auto guard = lockTrees();
    RegFileTree* tree = treeOf(root);
    if (!tree) return false;
    tree->refresh();
    return tree->damaged();
}

std::string RegistryStore::readOnlyReason(RegHandle root) {
    auto guard = lockTrees();
    RegFileTree* tree = treeOf(root);
    if (!tree) return "is not kept by the store";
    tree->refresh();
    return tree->whyReadOnly();
}

void RegistryStore::setListener(RegistryStoreListener* listener) {
    auto guard = lockTrees();
    listener_ = listener;
}

void RegistryStore::changeRefused(const RegistryTree& tree, const std::string& /*why*/) {
    if (!listener_) return;
    for (std::size_t i = 0; i < trees_.size(); ++i) {
        if (trees_[i].get() != &tree) continue;
        // The listener completes a sentence about the file itself.
        const std::string& reason = trees_[i]->reason();
        if (reason.empty() || reason == reported_[i]) return;
        reported_[i] = reason;
        try {
            listener_->writeRefused(tree.path(), reason);
        } catch (...) {
        }
        return;
    }
}

}  // namespace vk::platform
