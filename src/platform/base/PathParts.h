#pragma once

#include <string>
#include <string_view>

// A byte path split at its last "/", the way the system itself reads it.
namespace vk::base {

// The folder that holds the path's last name: "." for a name without a
// folder, "/" for a name right below the root.
std::string folderOfPath(std::string_view path);

// What follows the last "/" (the whole path when there is none; empty when
// the path ends in "/"), as a view into path.
std::string_view nameOfPath(std::string_view path);

}  // namespace vk::base
