#include "script/EnumReg.h"

namespace vk::script {

// Every value is enumerated whatever the length of its name or data: a Run
// entry padded past some buffer must not hide itself and those after it.
std::optional<std::vector<std::string>> enumRegStringValues(platform::RegHandle root, std::string_view subKey,
                                                            std::uint32_t access) {
    platform::Registry& reg = platform::systemRegistry();
    platform::RegHandle key = 0;
    if (reg.openKey(root, subKey, access, key) != platform::kErrorSuccess) return std::nullopt;
    std::vector<std::string> names;
    for (std::uint32_t index = 0;; ++index) {
        std::string name, data;
        std::uint32_t type = 0;
        if (reg.enumValue(key, index, name, type, data) != platform::kErrorSuccess) break;
        if (type == platform::kRegSz && !name.empty()) names.push_back(std::move(name));
    }
    reg.closeKey(key);
    names.emplace_back();
    return names;
}

}  // namespace vk::script
