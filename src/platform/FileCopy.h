#pragma once

#include <string>

namespace vk::platform {

// Copies a regular file's bytes and permission bits to another path. Neither
// open waits: a FIFO, device or socket at either end is refused (EINVAL)
// before a byte moves. replace false refuses an existing destination
// (EEXIST). 0, or the errno of what failed.
int copyRegularFile(const std::string& from, const std::string& to, bool replace);

}  // namespace vk::platform
