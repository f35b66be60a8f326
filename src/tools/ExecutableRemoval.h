#pragma once

#include <string>

#include "tools/ProcessList.h"

namespace vk::platform {
class Quarantine;
}

namespace vk::tools {

// What the quarantine records as the reason a program's file was removed.
inline constexpr const char* kTerminatedAndDeleted = "Terminated and deleted";

// Deletes path, but only while it still names the file identified (the
// executable a process ran), never through a symbolic link: a file swapped
// in under that name meanwhile is left alone. With a quarantine the file is
// kept there first (restorable), and it stays in place when it cannot be
// kept. False when nothing was deleted.
bool deleteExecutable(const std::string& path, ExecutableIdentity identity,
                      platform::Quarantine* quarantine = nullptr);

}  // namespace vk::tools
