#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileDescriptor.h"

namespace vk::platform {

// One stored tree of registry keys (a hive file, a Wine .reg file): nodes by
// name, values in the registry interface's form (strings as UTF-8 with their
// NUL), changes kept until commit().
class RegistryTree {
public:
    using Node = std::size_t;
    struct Value {
        std::string name;
        std::uint32_t type = 0;
        std::string data;
    };

    virtual ~RegistryTree() = default;

    virtual Node root() const = 0;
    // A sub-key by name, without regard to case.
    virtual std::optional<Node> child(Node node, std::string_view name) const = 0;
    virtual std::vector<std::string> childNames(Node node) const = 0;
    virtual std::vector<Value> values(Node node) const = 0;
    // One sub-key name or value by its place in the lists above; trees that
    // can answer without building the whole list do.
    virtual std::optional<std::string> childNameAt(Node node, std::size_t index) const;
    virtual std::optional<Value> valueAt(Node node, std::size_t index) const;

    virtual bool setValue(Node node, const Value& value) = 0;
    virtual bool deleteValue(Node node, std::string_view name) = 0;
    virtual std::optional<Node> addChild(Node node, const std::string& name) = 0;
    // Deletes a key that has no sub-keys.
    virtual bool deleteChild(Node node) = 0;

    virtual bool readOnly() const = 0;
    virtual bool modified() const = 0;
    // Writes the changes over the file; the first commit of a run copies the
    // file into backupFolder first. False (with problem() set) on failure.
    virtual bool commit(const std::string& backupFolder) = 0;
    // Why the tree is read-only or failed; "" otherwise.
    virtual const std::string& problem() const = 0;
    virtual const std::string& path() const = 0;

    // A file other processes change too (the simulated store) is read as it
    // is now before every use, and every change is made to it as it is now:
    // beginChange() locks and rereads it, endChange() saves what changed and
    // unlocks. Both answer a registry status. Nodes found before a reread are
    // gone.
    virtual bool sharedWithOtherProcesses() const { return false; }
    virtual void refresh() {}
    virtual long beginChange() { return 0; }
    virtual long endChange() { return 0; }
    // Whether a key or value of that name can be stored in the file.
    virtual bool canHoldName(std::string_view /*name*/) const { return true; }

    std::optional<Node> find(Node from, const std::vector<std::string>& path) const;
    // A value by name, without regard to case.
    virtual std::optional<Value> value(Node node, std::string_view name) const;
};

// Copies the open file into folder as "<time>-<pid>-<name of shownPath>",
// with a note of where it came from beside it; false when no copy could be made.
bool backUpFile(const FileDescriptor& file, const std::string& shownPath, const std::string& folder);

}  // namespace vk::platform
