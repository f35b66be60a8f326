#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Quarantine.h"
#include "scan/DetectionAction.h"

namespace vk::scan {

class ScanEngine;

// The [ScanningOptions] of config.ini as the engine takes them.
struct ScanSettings {
    // Ask, Heal, Delete or Rename; nullopt when PerformAction names none of
    // them (the engine keeps asking and no option is chosen).
    std::optional<DetectionAction> action;
    // PerformAction=6, "Report, then decide at the end": the engine asks, and the
    // window answers for the user and lists the detections when the scan ends.
    bool decideAtEnd = false;
    std::int32_t fileSizeLimit = 10;
    bool filterFiles = true;
    std::string fileFilters;
    // Quarantine ("0" switches it off) and QuarantineSizeLimit in MB.
    platform::QuarantineSettings quarantine;
    // UseClamAV ("1" on, off otherwise) and ClamAVFolder (default: freshclam's
    // folder); the window loads ClamAV's engine from them.
    bool useClamav = false;
    std::string clamavFolder;
    // Threads ("1" scans as one thread always did; default, or anything but
    // a whole number 1..256: one per online core).
    std::size_t threads = 1;
};

ScanSettings readScanSettings(const std::string& configIni);
void applyScanSettings(const ScanSettings& settings, ScanEngine& engine);
// The quarantine heal and delete use, as the settings have it (off: none).
void applyQuarantineSettings(const ScanSettings& settings, ScanEngine& engine);

// config.ini text for an engine action ("4" for ask).
inline constexpr const char* kDecideAtEndText = "6";
std::string performActionText(DetectionAction action);

}  // namespace vk::scan
