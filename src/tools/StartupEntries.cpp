#include "tools/StartupEntries.h"

#include <optional>

#include "platform/base/Text.h"
#include "script/EnumReg.h"
#include "script/RegistryAccess.h"
#include "tools/AutostartEntries.h"
#include "tools/RegistryText.h"

namespace vk::tools {

std::vector<StartupLine> loadStartupList() {
    struct Pass {
        platform::RegHandle root;
        const char* key;
        bool checked;
        bool withName;
    };
    const Pass passes[] = {{platform::kHkeyCurrentUser, kUserRunKey, true, false},
                           {platform::kHkeyLocalMachine, kMachineRunKey, true, true},
                           {platform::kHkeyCurrentUser, kDisabledRunKey, false, true},
                           {platform::kHkeyLocalMachine, kDisabledRunKey, false, true}};
    std::vector<StartupLine> lines;
    for (const Pass& pass : passes) {
        auto names = script::enumRegStringValues(pass.root, pass.key, platform::kKeyRead);
        if (!names) continue;
        for (const auto& name : *names) {
            if (name.empty()) continue;
            StartupLine line;
            line.entry = {StartupEntry::Source::Registry, pass.root, pass.key, name,
                          regValueText(script::getRegValue(pass.root, pass.key, name)), name};
            line.text = pass.withName ? line.entry.data + " (" + name + ")" : line.entry.data;
            line.checked = pass.checked;
            lines.push_back(std::move(line));
        }
    }
    for (auto& e : listAutostartEntries()) {
        StartupLine line;
        line.entry = {StartupEntry::Source::Autostart, 0, e.path, e.fileName, e.exec, e.fileName};
        line.text = e.exec + " (" + e.fileName + ")";
        line.checked = e.enabled();
        lines.push_back(std::move(line));
    }
    return lines;
}

namespace {

constexpr int kMaxNumberedNames = 99;

// Any value of that name, whatever its type.
bool valueExists(platform::RegHandle root, const std::string& key, const std::string& name) {
    platform::Registry& reg = platform::systemRegistry();
    platform::RegHandle handle = 0;
    if (reg.openKey(root, key, platform::kKeyRead, handle) != platform::kErrorSuccess) return false;
    std::uint32_t type = 0;
    std::string data;
    const bool found = reg.queryValue(handle, name, type, data) == platform::kErrorSuccess;
    reg.closeKey(handle);
    return found;
}

// The name the entry takes in key: the one it was loaded with, its present
// one, else the first free "NAME (2)" .. "NAME (99)"; never one in use.
std::optional<std::string> freeName(const StartupEntry& entry, const std::string& key) {
    const std::string& base = entry.loadedName.empty() ? entry.name : entry.loadedName;
    if (!valueExists(entry.root, key, base)) return base;
    if (!valueExists(entry.root, key, entry.name)) return entry.name;
    for (int n = 2; n <= kMaxNumberedNames; ++n) {
        std::string candidate = base + " (" + std::to_string(n) + ")";
        if (!valueExists(entry.root, key, candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace

bool moveStartupEntry(StartupEntry& entry, bool enable) {
    if (entry.source == StartupEntry::Source::Autostart) {
        return setAutostartEnabled(entry.name, enable);
    }
    const std::string target = enable ? kUserRunKey : kDisabledRunKey;
    if (base::asciiLower(target) == base::asciiLower(entry.keyPath)) return true;
    // An entry of the same name there (its disabled twin) is kept beside it.
    const auto name = freeName(entry, target);
    if (!name) return false;
    if (script::setRegValue(entry.data, platform::kRegSz, target, *name, entry.root) != 0) return false;
    if (!script::deleteRegValue(entry.root, entry.keyPath, entry.name)) {
        // The old key cannot be changed: take the copy back so the entry is in one place.
        script::deleteRegValue(entry.root, target, *name);
        return false;
    }
    entry.keyPath = target;
    entry.name = *name;
    return true;
}

}  // namespace vk::tools
