#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/MountedRegistry.h"
#include "platform/linux/RegFileTree.h"

namespace vk::platform {

// The simulated registry: one .reg file per root in a folder
// (HKEY_CLASSES_ROOT.reg, HKEY_CURRENT_USER.reg, HKEY_LOCAL_MACHINE.reg,
// HKEY_USERS.reg), each a RegFileTree mounted at its root. A root whose file
// is only read answers access denied to writes and opens for writing; the
// file is left as it is until repaired, and the listener hears which file and
// why.
class RegistryStoreListener {
public:
    virtual ~RegistryStoreListener() = default;
    // A write to the root kept in file was refused; once per root and reason.
    // reason completes a sentence about the file ("has no ... header line").
    // Called with the store locked: the listener must not call the store.
    virtual void writeRefused(const std::string& file, const std::string& reason) {
        (void)file;
        (void)reason;
    }
};

class RegistryStore final : public MountedRegistry {
public:
    struct Options {
        bool readOnly = false;  // serve reads only, e.g. for a copied Windows export
    };

    explicit RegistryStore(std::string folder);
    RegistryStore(std::string folder, Options options);
    ~RegistryStore() override;

    // $VANDRELKAST_REGISTRY, else $XDG_DATA_HOME/vandrelkast/registry
    // ($XDG_DATA_HOME defaulting to ~/.local/share).
    static std::string defaultFolder();

    const std::string& folder() const { return folder_; }
    // The file that backs a root, "" for roots the store does not keep.
    std::string rootFile(RegHandle root) const;
    // True when the root's file could not be read or cannot be rewritten
    // without changing what it holds.
    bool rootDamaged(RegHandle root);
    // Why writes to the root are refused, said of its file; "" when they are not.
    std::string readOnlyReason(RegHandle root);
    void setListener(RegistryStoreListener* listener);

protected:
    void changeRefused(const RegistryTree& tree, const std::string& why) override;

private:
    RegFileTree* treeOf(RegHandle root) const;

    std::string folder_;
    std::array<std::unique_ptr<RegFileTree>, 4> trees_;
    std::array<std::string, 4> reported_;  // the last reason the listener heard, by root
    RegistryStoreListener* listener_ = nullptr;
};

}  // namespace vk::platform
