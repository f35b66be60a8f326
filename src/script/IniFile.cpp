#include "script/IniFile.h"

#include "platform/EntryInsideDrive.h"
#include "platform/IniProfile.h"
#include "script/ScriptFileOps.h"

namespace vk::script {

std::string getIniString(const std::string& file, std::string_view section, std::string_view key,
                         std::string_view fallback) {
    return platform::getProfileString(file, section, key, fallback);
}

bool writeIniString(const std::string& file, std::string_view section, std::string_view key,
                    std::string_view value) {
    // On a stick or a Windows root a link on the way or at the file itself could lead the write off it.
    if (auto root = linkFreeRootOf(file)) {
        const auto inside = platform::pathInsideDrive(*root, file);
        return inside && platform::writeProfileString(*inside, section, key, value, false);
    }
    return platform::writeProfileString(file, section, key, value);
}

}  // namespace vk::script
