#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Registry.h"
#include "platform/RegistryTree.h"

namespace vk::platform {

class RegistryMessages {
public:
    virtual ~RegistryMessages() = default;
    // Something the user should know: a file only read and why, a change that
    // could not be written.
    virtual void message(const std::string& /*text*/) {}
};

// A registry made of stored trees mounted at keys: HKEY_LOCAL_MACHINE\SOFTWARE
// from one hive, HKEY_CURRENT_USER from another, HKEY_CLASSES_ROOT as two
// trees in lookup order (the user's classes over the machine's). Levels above
// a mount only list what is mounted below them. Changes go to the disk when
// the key that made them is closed, and when the registry goes.
class MountedRegistry : public Registry {
public:
    struct Mount {
        RegHandle root = 0;
        std::vector<std::string> at;      // the key below root it serves
        RegistryTree* tree = nullptr;
        std::vector<std::string> inside;  // where in the tree that key is
        std::string unavailable;          // without a tree: why the key's file is not used
    };

    MountedRegistry(std::vector<Mount> mounts, RegistryMessages* messages);
    ~MountedRegistry() override;

    // Writes every pending change now; false when one could not be written.
    bool flush();
    // $XDG_DATA_HOME/vandrelkast/backups: copies of files before their first change.
    static std::string backupFolder();

    long openKey(RegHandle parent, std::string_view subKey, std::uint32_t access, RegHandle& result) override;
    long createKey(RegHandle parent, std::string_view subKey, std::uint32_t access, RegHandle& result) override;
    long closeKey(RegHandle key) override;
    long queryValue(RegHandle key, std::string_view name, std::uint32_t& type, std::string& data) override;
    long setValue(RegHandle key, std::string_view name, std::uint32_t type, std::string_view data) override;
    long deleteValue(RegHandle key, std::string_view name) override;
    long deleteKey(RegHandle key, std::string_view subKey) override;
    long enumValue(RegHandle key, std::uint32_t index, std::string& name, std::uint32_t& type,
                   std::string& data) override;
    long enumKey(RegHandle key, std::uint32_t index, std::string& name) override;
    std::vector<std::string> changesNotMade() const override;
    std::size_t openHandleCount() const;

protected:
    // For owners that open their trees before they know the mounts.
    void setMounts(std::vector<Mount> mounts) { mounts_ = std::move(mounts); }
    RegistryMessages* messages() const { return messages_; }
    // For owners' own questions about their trees, asked between operations.
    std::unique_lock<std::mutex> lockTrees() const { return std::unique_lock(mutex_); }
    // A change to tree was refused for why (recorded as not made); called locked.
    virtual void changeRefused(const RegistryTree& /*tree*/, const std::string& /*why*/) {}

private:
    struct OpenKey {
        RegHandle root = 0;
        std::vector<std::string> path;
        std::uint32_t access = 0;
        bool wrote = false;
    };
    struct Place {
        RegistryTree* tree = nullptr;  // nullptr: a level above mounts
        RegistryTree::Node node = 0;
    };

    long resolve(RegHandle handle, OpenKey& out) const;
    // The key behind handle as it is now, when the handle has the access needed.
    long findKey(RegHandle handle, std::uint32_t needs, OpenKey& k, std::optional<Place>& place);
    std::vector<Place> places(RegHandle root, const std::vector<std::string>& path) const;
    std::optional<Place> locate(RegHandle root, const std::vector<std::string>& path) const;
    // The tree a key on path lives or would be made in.
    RegistryTree* treeFor(RegHandle root, const std::vector<std::string>& path) const;
    std::vector<std::string> subKeyNames(RegHandle root, const std::vector<std::string>& path) const;
    RegHandle allocate(OpenKey key);
    bool commitChanges();
    // Trees other processes change are reread before an operation on root.
    void refreshTrees(RegHandle root);
    // Runs apply, which finds its keys again: on a tree other processes change,
    // under the tree's lock on the file as it is then, saved at once.
    template <class Apply>
    long change(RegHandle root, const std::vector<std::string>& path, RegistryTree* tree, Apply&& apply);
    // change() of the values of the key k names, which edit gets as found then.
    template <class Edit>
    long changeValues(const OpenKey& k, RegistryTree* tree, Edit&& edit);
    void wrote(RegHandle key, const RegistryTree* tree);
    // Notes a change refused on path; returns status.
    long refused(RegHandle root, const std::vector<std::string>& path, const RegistryTree* tree, long status);

    std::vector<Mount> mounts_;
    RegistryMessages* messages_;
    mutable std::mutex mutex_;
    std::unordered_map<RegHandle, OpenKey> handles_;
    RegHandle nextHandle_ = 0x100;
    std::unordered_map<const RegistryTree*, std::size_t> pending_;  // changes not yet on the disk
    std::vector<std::string> notMade_;
    // The sub-key names enumKey listed last, served by index until anything
    // changes: listing per index made enumerating a hive key or a merged view
    // (HKEY_CLASSES_ROOT\CLSID holds thousands) quadratic.
    struct Listing {
        bool valid = false;
        RegHandle root = 0;
        std::vector<std::string> path;
        std::uint64_t generation = 0;
        std::vector<std::string> names;
    };
    Listing listing_;
    std::uint64_t generation_ = 0;  // counts changes and commits
};

}  // namespace vk::platform
