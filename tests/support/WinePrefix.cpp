#include "support/WinePrefix.h"

#include <fstream>

namespace vk::test {

std::filesystem::path makeWinePrefix(const std::filesystem::path& folder, const std::string& machineKeys,
                                     const std::string& userKeys) {
    std::filesystem::create_directories(folder / "drive_c" / "windows");
    std::ofstream(folder / "system.reg") << "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
                                         << machineKeys;
    std::ofstream(folder / "user.reg") << "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-1\n\n"
                                       << userKeys;
    return folder;
}

}  // namespace vk::test
