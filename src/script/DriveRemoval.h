#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Quarantine.h"

namespace vk::script {

// Where a script's deletions on removable drives go first, and the detection
// they are kept under (the script's name). Without a quarantine they are
// deleted for good.
struct RemovalKeeping {
    std::shared_ptr<platform::Quarantine> quarantine;
    std::string detection;
};

// The program's quarantine as config.ini sets it, with the script's file name
// (no folder, no extension) as the detection.
RemovalKeeping removalKeepingFor(const std::string& scriptPath);

struct DriveRemoval {
    bool removed = false;
    // "kept in the quarantine as ID", "deleted for good: ...", "removed itself,
    // nothing followed" (not a regular file) or "not deleted: " and why.
    std::string outcome;
    bool notFound = false;  // nothing of that name on the drive, which is no refusal
};

// Deletes the file that path names on the drive at root, found as
// findEntryInsideDrive finds it (no link followed on the way, nothing off the
// drive) and removed relative to the folder that was checked, so swapping a
// folder of the drive for a link in between changes nothing off the drive.
// path may be absolute below root or relative to it. A regular file is kept
// in the quarantine before it goes; a symbolic link, FIFO, device or socket
// is removed itself. Folders are never removed. betweenCheckAndAct runs after
// the path was checked and before anything is removed (for tests).
// The same for a path given whole: nullopt when it lies on none of the
// removable drives at removableRoots (from platform::removableDriveRoots; the
// caller deletes as it would anywhere else).
std::optional<DriveRemoval> removeOnRemovableDrive(const std::string& path, const RemovalKeeping& keeping,
                                                   const std::vector<std::string>& removableRoots);

DriveRemoval removeInsideDrive(const std::string& root, std::string_view path, const RemovalKeeping& keeping,
                               const std::function<void()>& betweenCheckAndAct = {});

}  // namespace vk::script
