#pragma once

#include "platform/Registry.h"

namespace vk::platform {

// The registry of a system that has none (this computer without a Wine
// prefix): every key is missing and nothing can be made, so no caller can
// report a change that never reached a registry.
class NoRegistry final : public Registry {
public:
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
};

}  // namespace vk::platform
