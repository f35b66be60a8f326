#pragma once

#include <string>
#include <vector>

#include "platform/FileDescriptor.h"

namespace vk::platform {

// The protective Autorun.inf folder at a drive's root, with its Readme.txt,
// read-only, hidden and system: no worm can create an autorun file there.
struct AutorunShield {
    bool planted = false;
    std::string whyNot;                 // when not planted
    std::vector<std::string> replaced;  // what stood in the way, e.g. "a symbolic link at Autorun.inf"
};

// Plants the shield below the open root without following any link: a link,
// FIFO, device or socket at Autorun.inf or Autorun.inf/Readme.txt is removed
// itself and a real folder or file takes its place. A regular file at
// Autorun.inf (an autorun file not yet removed) is left and the shield is not
// planted.
AutorunShield plantAutorunShield(const FileDescriptor& root, const std::string& readmeText);

}  // namespace vk::platform
