#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WindowsPath.h"

namespace vk::script {

// A path as a script names it, found as Windows would find it: drive letters
// through the target's drives, names without regard to letter case.
platform::ResolvedPath resolveScriptPath(std::string_view scriptPath);

// The console line for a path left alone because its name matches several
// that differ only in letter case.
std::string ambiguousPathNotice(std::string_view written, const platform::ResolvedPath& resolved);

// The root of a hostile drive path lies on, in which no link is followed:
// a removable drive (whoever wrote the worm wrote the stick) or an offline
// Windows disk; nullopt elsewhere. removableRoots as
// platform::removableDriveRoots gives them, read once for many paths.
std::optional<std::string> linkFreeRootOf(const std::string& path, const std::vector<std::string>& removableRoots);
std::optional<std::string> linkFreeRootOf(const std::string& path);

// Where a script's file action on path acts: path itself, except on such a
// drive, where the names are found from its root and a link or file on the
// way refuses the action (nullopt).
std::optional<std::string> pathToActOn(const std::string& path);

// Sets the file's attributes to normal (makes it writable) and deletes it.
// path is a file-system path (no '\' conversion).
// A final symbolic link is deleted itself, never followed; folders are not
// deleted. False when nothing was deleted.
bool clearAttributesAndDelete(const std::string& path);
bool clearAttributesAndDelete(const std::string& path, const std::vector<std::string>& removableRoots);

// The same for a name relative to a drive's root, as a drive-relative name
// is on Windows: '\' and '/' separate, ".." never climbs above the root, a
// leading separator means the root, no symbolic link on the way is followed,
// and each component is found without regard to letter case. A component
// that matches several names differing only in case leaves the file alone;
// ambiguous then tells where (as resolveScriptPath would).
bool clearAttributesAndDeleteInRoot(const std::string& root, std::string_view relativeName,
                                    platform::ResolvedPath* ambiguous = nullptr);

}  // namespace vk::script
