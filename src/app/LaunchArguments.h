#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vk::app {

// The desktop program's command line, read before Qt starts so that a wrong
// option is answered without a display.
struct LaunchArguments {
    bool help = false;
    bool version = false;
    bool silent = false;                      // "/s", any letter case
    std::optional<std::string> target;        // --target T
    std::optional<std::string> user;          // --user NAME
    std::optional<std::string> screenshots;   // --screenshots FOLDER (pictures for the docs)
    std::vector<std::string> paths;           // files and folders to scan, as given
    std::string error;                        // set when the line cannot be used
};

LaunchArguments parseLaunchArguments(const std::vector<std::string>& args);

// Paths made absolute against the current folder, bytes kept, so that a running
// copy with another current folder finds them.
std::vector<std::string> absolutePaths(const std::vector<std::string>& paths);

}  // namespace vk::app
