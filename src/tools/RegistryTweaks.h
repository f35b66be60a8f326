#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace vk::tools {

class ProcessList;

// Each Registry Tweaks control is bound to one value.
struct TweakCheck {
    enum class Test { NotOne, IsOne, IsZero };
    const char* control;
    const char* caption;
    platform::RegHandle root;
    const char* key;
    const char* valueName;
    std::int32_t whenChecked;
    std::int32_t whenUnchecked;
    Test test;
    bool designChecked;  // before any value was read: what a missing value means to Windows
};

struct TweakText {
    enum class Blank { Write, Delete };
    const char* control;
    const char* label;
    platform::RegHandle root;
    const char* key;
    const char* valueName;
    Blank blank;  // what a text of blanks only does
};

enum TweakCheckIndex {
    kTweakTaskMgr, kTweakRegedit, kTweakShowFile, kTweakShowSys, kTweakFileExt, kTweakFolOpt, kTweakCtrlPanel,
    kTweakShowRun, kTweakSetFolder, kTweakTrayMenu, kTweakLockHome, kTweakCheckCount
};
enum TweakTextIndex { kTweakHomepage, kTweakCaption, kTweakShell, kTweakUserinit, kTweakTextCount };

extern const std::array<TweakCheck, kTweakCheckCount> kTweakChecks;
extern const std::array<TweakText, kTweakTextCount> kTweakTexts;

// The box's state from the stored value; nullopt (keep the box as it is) when
// the value is missing or no number.
std::optional<bool> readTweak(const TweakCheck& tweak);
void writeTweak(const TweakCheck& tweak, bool checked);
std::string readTweakText(const TweakText& tweak);
void writeTweakText(const TweakText& tweak, const std::string& text);

// A program to start: a Windows program under Wine is started through the
// "wine" of PATH with its prefix (never a loader the process itself named).
struct ShellCommand {
    std::string program;
    std::vector<std::string> arguments;
    std::string winePrefix;  // set as WINEPREFIX when not empty
};

struct ShellRestart {
    std::string path;      // the shell's file
    bool started = false;  // whether start succeeded
};

// Apply Changes: ends the first process whose path contains "explorer.exe"
// (any case) and starts it again through start (true when it started).
// nullopt when no shell runs. With underFolder, only programs in that folder
// count (so that a test never touches a shell of this machine).
std::optional<ShellRestart> restartShell(ProcessList& processes,
                                         const std::function<bool(const ShellCommand&)>& start,
                                         const std::string& underFolder = {});

}  // namespace vk::tools
