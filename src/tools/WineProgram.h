#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileDescriptor.h"

namespace vk::tools {

// A hostile process can give itself an environment of any size.
inline constexpr std::size_t kProcReadLimit = std::size_t{1} << 20;

// At most limit bytes of a /proc file; nullopt when it cannot be read.
std::optional<std::string> readProcFile(const std::string& path, std::size_t limit = kProcReadLimit);

// How the process was started under Wine, so that it can be started again:
// its prefix ("" when it named a Unix path), the command as Wine was given it
// (C:\...\x.exe) and the non-empty arguments after it.
struct WineLaunch {
    std::string prefix;
    std::string command;
    std::vector<std::string> arguments;
};

// The Windows program a process runs under Wine, as the kernel names the
// file it has mapped, and that file's identity.
struct WineProgram {
    std::string path;
    platform::FileId identity;
    WineLaunch launch;
};

// procDir is the process's /proc folder, exe the file it runs (a Wine loader:
// wine, wine64, wine-preloader, wine64-preloader). The program it claims is
// its argv[0] (C:\...\x.exe or a Unix path) led through the drive letters of
// its WINEPREFIX (default ~/.wine of its HOME). Name, arguments and
// environment are the process's own choice, so the claim holds only for a
// Windows executable (MZ) that the process has mapped (/proc/PID/maps names
// it with the same device and inode). nullopt for anything else.
std::optional<WineProgram> wineProgram(const std::string& procDir, const std::string& exe);

}  // namespace vk::tools
