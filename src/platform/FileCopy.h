#pragma once

#include <string>

namespace vk::platform {

// Copies a regular file's bytes and permission bits to another path. Neither
// open waits: a FIFO, device or socket at either end is refused (EINVAL)
// before a byte moves. The destination's last name is never followed: a
// symbolic link there is replaced as a whole, and the copy is written beside
// it and renamed into place, so a copy that fails leaves the old file as it
// was. A file there that the process may not write is not replaced (EACCES);
// replace false refuses an existing destination (EEXIST), a link included.
// 0, or the errno of what failed.
int copyRegularFile(const std::string& from, const std::string& to, bool replace);

}  // namespace vk::platform
