// [ManageRegistry] of INI KastScripts.
#include <functional>

#include "platform/Registry.h"
#include "platform/RuntimeError.h"
#include "platform/VbConversion.h"
#include "platform/base/Text.h"
#include "registry/RegistryAccess.h"
#include "script/ScriptIniEngine.h"

namespace vk::script {

void ScriptIniEngine::runManageRegistry() {
    constexpr std::string_view kSection = "ManageRegistry";
    const std::string q = "\"";
    // Without a registry each action says it was not done, instead of pretending.
    const bool present = platform::systemRegistryExists();
    auto act = [&](const std::string& what, const std::function<void()>& action) {
        if (present) {
            append(what);
            registryChange(action);
            return;
        }
        ++registrySkips_;
        changesNotMade_.push_back(platform::kNoRegistryText);
        append("Skipped: " + what + " (" + platform::kNoRegistryText + ")");
    };

    std::int32_t changes = readNumber(kSection, "RegistryChangeCount", "0");
    if (changes >= 1) {
        append("Restoring modified registry keys...");
        struct Change {
            std::string key, contents, type;
        };
        std::vector<Change> list;
        readEntries(changes, [&](std::int32_t n) {
            std::string prefix = "RegistryChange" + std::to_string(n);
            auto key = readRaw(kSection, prefix + "_Key");
            auto contents = readRaw(kSection, prefix + "_Contents");
            auto type = readRaw(kSection, prefix + "_Type");
            list.push_back({key.value_or(""), contents.value_or(""), type.value_or("REG_SZ")});
            return key || contents || type;
        });
        for (const Change& c : list) {
            act("Changing the value of " + q + c.key + q + " to " + q + c.contents + q,
                [&] { setScriptRegValue(c.key, c.contents, c.type); });
        }
    }

    std::int32_t values = readNumber(kSection, "RegistryDeleteValueCount", "0");
    if (values >= 1) {
        append("Deleting registry values that are created by the worm...");
        std::vector<std::string> list;
        readEntries(values, [&](std::int32_t n) {
            auto path = readRaw(kSection, "RegistryDeleteValue" + std::to_string(n));
            list.push_back(path.value_or(""));
            return path.has_value();
        });
        for (const std::string& path : list) {
            act("Deleting registry value: " + q + path + q, [&] { deleteScriptRegValue(path); });
        }
    }

    std::int32_t keys = readNumber(kSection, "RegistryDeleteKeyCount", "0");
    if (keys >= 1) {
        append("Deleting registry keys that are created by the worm...");
        std::vector<std::string> list;
        readEntries(keys, [&](std::int32_t n) {
            auto path = readRaw(kSection, "RegistryDeleteKey" + std::to_string(n));
            list.push_back(path.value_or(""));
            return path.has_value();
        });
        for (const std::string& path : list) {
            act("Deleting registry key: " + q + path, [&] { deleteScriptRegKey(path); });
        }
    }
}

void ScriptIniEngine::registryChange(const std::function<void()>& change) {
    const std::size_t before = platform::systemRegistry().changesNotMade().size();
    guard(change);
    // A change may be refused more than once on its way (open, then create): it counts once.
    const std::vector<std::string> after = platform::systemRegistry().changesNotMade();
    if (after.size() > before) changesNotMade_.push_back(after[before]);
}

// nullopt (silently) for an unknown root; throws for a path with no key
// between the root and its last component.
std::optional<ParsedRegPath> ScriptIniEngine::parseScriptRegPath(const std::string& path) {
    auto slash = path.find('\\');
    if (slash == std::string::npos) return std::nullopt;
    bool noKey = path.find('\\', slash + 1) == std::string::npos;
    if (noKey) {
        // Only a root we know makes this a malformed path rather than a foreign one.
        if (parseRegPath(path.substr(0, slash) + "\\k\\v")) throw platform::invalidProcedureCallError();
        return std::nullopt;
    }
    return parseRegPath(path);
}

void ScriptIniEngine::setScriptRegValue(const std::string& path, const std::string& contents,
                                        const std::string& type) {
    auto parsed = parseScriptRegPath(path);
    if (!parsed) return;
    if (base::asciiUpper(type) == "REG_DWORD") {
        // Converted before anything is touched, so a bad number creates no key.
        (void)platform::toLong(contents);
        setRegValue(contents, platform::kRegDword, parsed->parentSubKey, parsed->lastComponent, parsed->root);
    } else {
        setRegValue(contents, platform::kRegSz, parsed->parentSubKey, parsed->lastComponent, parsed->root);
    }
}

void ScriptIniEngine::deleteScriptRegValue(const std::string& path) {
    auto parsed = parseScriptRegPath(path);
    if (!parsed) return;
    deleteRegValue(parsed->root, parsed->parentSubKey, parsed->lastComponent);
}

void ScriptIniEngine::deleteScriptRegKey(const std::string& path) {
    auto parsed = parseScriptRegPath(path);
    if (!parsed) return;
    deleteRegKey(parsed->root, parsed->parentSubKey, parsed->lastComponent);
}

}  // namespace vk::script
