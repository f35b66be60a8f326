#pragma once

#include <filesystem>
#include <string>

namespace vk::test {

// A Wine prefix of the test's own at folder: drive_c/windows, and system.reg
// and user.reg with Wine's header followed by machineKeys and userKeys (Wine's
// own text, "[Software\\\\Wine] 1\n..."). Returns folder.
std::filesystem::path makeWinePrefix(const std::filesystem::path& folder, const std::string& machineKeys = {},
                                     const std::string& userKeys = {});

}  // namespace vk::test
