#include "scan/ScanSettings.h"

#include <memory>

#include "platform/IniProfile.h"
#include "platform/VbConversion.h"
#include "platform/Quarantine.h"
#include "scan/ClamavDatabaseFolder.h"
#include "scan/ScanEngine.h"

namespace vk::scan {

namespace {
constexpr const char* kSection = "ScanningOptions";
}

ScanSettings readScanSettings(const std::string& configIni) {
    ScanSettings s;
    std::string action = platform::getProfileString(configIni, kSection, "PerformAction", "4");
    if (action == "4") s.action = DetectionAction::Ask;
    else if (action == "1" || action == "2" || action == "3") s.action = detectionActionFromCode(action[0] - '0');
    else if (action == kDecideAtEndText) {
        s.action = DetectionAction::Ask;
        s.decideAtEnd = true;
    }

    std::string size = platform::getProfileString(configIni, kSection, "FileSizeLimit", "10");
    auto number = platform::parseVbNumber(size);
    s.fileSizeLimit = 1;  // shown and used as 1 when not a number
    if (number && *number >= 0 && *number <= 2147483647.0) s.fileSizeLimit = platform::toLong(*number);

    std::string filterFlag = platform::getProfileString(configIni, kSection, "FilterFileExtensions", "1");
    auto flag = platform::parseVbNumber(filterFlag);
    s.filterFiles = !flag || *flag == 1;

    s.fileFilters = platform::getProfileString(configIni, kSection, "FileFilters", ScanEngine::kDefaultFilter);

    auto threads = platform::parseVbNumber(platform::getProfileString(configIni, kSection, "Threads", ""));
    const bool wholeInRange = threads && *threads >= 1 &&
                              *threads <= static_cast<double>(ScanEngine::kMaxThreads) &&
                              *threads == static_cast<double>(static_cast<int>(*threads));
    s.threads = wholeInRange ? static_cast<std::size_t>(*threads) : ScanEngine::onlineCores();

    s.quarantine = platform::readQuarantineSettings(configIni);

    s.useClamav = platform::getProfileString(configIni, kSection, "UseClamAV", "0") == "1";
    s.clamavFolder = platform::getProfileString(configIni, kSection, "ClamAVFolder", "");
    if (s.clamavFolder.empty()) s.clamavFolder = systemClamavFolder();
    return s;
}

void applyQuarantineSettings(const ScanSettings& settings, ScanEngine& engine) {
    engine.setQuarantine(platform::configuredQuarantine(settings.quarantine));
}

void applyScanSettings(const ScanSettings& settings, ScanEngine& engine) {
    if (settings.action) engine.setNeutralizeMethods(*settings.action);
    engine.setFileSizeLimit(settings.fileSizeLimit);
    engine.setFilterFiles(settings.filterFiles);
    engine.setFilter(settings.fileFilters);
    engine.setThreads(settings.threads);
    applyQuarantineSettings(settings, engine);
}

std::string performActionText(DetectionAction action) {
    return action == DetectionAction::Ask ? "4" : std::to_string(detectionActionCode(action));
}

}  // namespace vk::scan
