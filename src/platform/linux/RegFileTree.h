#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/RegistryTree.h"
#include "platform/linux/FileLock.h"
#include "platform/linux/RegFile.h"

namespace vk::platform {

// One root of the simulated registry: a .reg file holding one hive
// (HKEY_CURRENT_USER.reg holds [HKEY_CURRENT_USER...]). Other processes may
// change the file at any time, so it is reread whenever it changed on disk,
// and every change is made under an exclusive lock (flock on FILE.lock beside
// it, a file never replaced) to the file as it is then, and saved atomically
// at once.
//
// Lines the reader does not understand are kept verbatim under their key. The
// file is only read when it or its folder cannot be written, when it could
// not be read, or when rewriting it would change what it holds (see
// RegDocument::damaged); problem() then says which file and why.
class RegFileTree final : public RegistryTree {
public:
    RegFileTree(std::string folder, std::string_view hiveName, bool readOnly);

    Node root() const override;
    std::optional<Node> child(Node node, std::string_view name) const override;
    std::vector<std::string> childNames(Node node) const override;
    std::vector<Value> values(Node node) const override;
    std::optional<std::string> childNameAt(Node node, std::size_t index) const override;
    std::optional<Value> valueAt(Node node, std::size_t index) const override;
    std::optional<Value> value(Node node, std::string_view name) const override;
    bool setValue(Node node, const Value& value) override;
    bool deleteValue(Node node, std::string_view name) override;
    std::optional<Node> addChild(Node node, const std::string& name) override;
    bool deleteChild(Node node) override;

    // Probes whether the file can be written (at most once a second).
    bool readOnly() const override { return !whyReadOnly().empty(); }
    bool modified() const override { return modified_; }
    // Saves a change made outside beginChange()/endChange().
    bool commit(const std::string& backupFolder) override;
    // "FILE why." when the file is only read or a save failed.
    const std::string& problem() const override { return problem_; }
    // The same said of the file itself ("could not be saved: ..."), "" when none.
    const std::string& reason() const { return reason_; }
    const std::string& path() const override { return file_; }

    bool sharedWithOtherProcesses() const override { return true; }
    void refresh() override;
    long beginChange() override;
    long endChange() override;
    // A line break cannot be written in a .reg key or value name.
    bool canHoldName(std::string_view name) const override;

    // Why the file is only read, said of it ("has no ... header line"); "" when it is not.
    std::string whyReadOnly() const;
    // The file could not be read, or cannot be rewritten without changing what it holds.
    bool damaged() const;

private:
    void load() const;
    RegKeyNode& hive() const;
    // Writes the document over the file; a registry status.
    long save();
    void setReason(std::string reason) const;

    std::string folder_;
    std::string file_;
    std::string hiveName_;
    bool readOnlyStore_ = false;
    FileLock lock_;
    bool modified_ = false;
    // Read lazily and reread when the file changes, also by const readers.
    mutable RegDocument doc_;
    mutable FileStamp stamp_;
    mutable bool loaded_ = false;
    mutable std::string unreadable_;  // why a file that exists could not be read whole
    mutable std::string reason_;
    mutable std::string problem_;
    // Whether the folder and file take writes, probed: permission bits do not tell.
    mutable bool probed_ = false;
    mutable std::string probeWhy_;
    mutable std::chrono::steady_clock::time_point probedAt_;
};

}  // namespace vk::platform
