#include "tools/RegistryTweaks.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>

#include "support/ChildProcess.h"
#include "support/TestRegistry.h"
#include "tools/ProcessList.h"

extern char** environ;

namespace vk::tools {
namespace {

using namespace platform;
using namespace std::string_literals;

const TweakCheck& check(const char* control) {
    for (const auto& t : kTweakChecks)
        if (std::string(t.control) == control) return t;
    throw std::logic_error(control);
}

TEST(RegistryTweaks, LoadTestsOfTheTable) {
    test::TestRegistry registry;
    struct Case {
        const char* control;
        std::optional<std::uint32_t> stored;
        std::optional<bool> checked;
    };
    const Case cases[] = {
        {"chkTaskMgr", 1, false},     {"chkTaskMgr", 0, true},      {"chkTaskMgr", 2, true},
        {"chkTaskMgr", std::nullopt, std::nullopt},
        {"chkWEShowRun", 2, false},   {"chkWEShowRun", 0, true},    {"chkWEShowRun", 1, false},
        {"chkWEFolOpt", 2, true},     {"chkWEFolOpt", 1, false},    {"chkWEShowFile", 1, true},
        {"chkWEShowFile", 2, false},  {"chkWECtrlPanel", 0, true},  {"chkWECtrlPanel", 5, false},
        {"chkIELockHome", 1, true},   {"chkWEFileExt", 1, false},   {"chkWEFileExt", 0, true},
    };
    for (const auto& c : cases) {
        const TweakCheck& t = check(c.control);
        if (c.stored) registry.putDword(t.root, t.key, t.valueName, *c.stored);
        else registry.remove(t.root, t.key, t.valueName);
        EXPECT_EQ(readTweak(t), c.checked) << c.control << " " << c.stored.value_or(99);
    }
    // Text that reads as a number compares as one; other text cannot be compared.
    const TweakCheck& run = check("chkWEShowRun");
    registry.putString(run.root, run.key, run.valueName, "0");
    EXPECT_EQ(readTweak(run), true);
    registry.putString(run.root, run.key, run.valueName, "off");
    EXPECT_EQ(readTweak(run), std::nullopt);
}

TEST(RegistryTweaks, ClicksWriteTheTabledNumbersUnderTheTabledRoot) {
    test::TestRegistry registry;
    const TweakCheck& task = check("chkTaskMgr");
    writeTweak(task, true);
    EXPECT_EQ(registry.getDword(kHkeyCurrentUser, task.key, "DisableTaskMgr"), 0u);
    writeTweak(task, false);
    EXPECT_EQ(registry.getDword(kHkeyCurrentUser, task.key, "DisableTaskMgr"), 1u);
    const TweakCheck& panel = check("chkWECtrlPanel");
    writeTweak(panel, true);
    EXPECT_EQ(registry.getDword(kHkeyLocalMachine, panel.key, "NoControlPanel"), 0u);
    EXPECT_EQ(registry.getDword(kHkeyCurrentUser, panel.key, "NoControlPanel"), std::nullopt);
    const TweakCheck& hidden = check("chkWEShowFile");
    writeTweak(hidden, true);
    EXPECT_EQ(registry.getDword(kHkeyCurrentUser, hidden.key, "Hidden"), 1u);
}

TEST(RegistryTweaks, BlankTitleDeletesBlankHomePageWrites) {
    test::TestRegistry registry;
    const TweakText& title = kTweakTexts[kTweakCaption];
    const TweakText& home = kTweakTexts[kTweakHomepage];
    writeTweakText(title, "Hacked by worm");
    EXPECT_EQ(readTweakText(title), "Hacked by worm");
    writeTweakText(title, "   ");
    EXPECT_EQ(registry.get(kHkeyCurrentUser, title.key, "Window Title"), std::nullopt);
    writeTweakText(home, "http://example.org/");
    writeTweakText(home, "");
    EXPECT_EQ(registry.getString(kHkeyCurrentUser, home.key, "Start Page"), "");
    registry.putDword(kHkeyLocalMachine, kTweakTexts[kTweakShell].key, "Shell", 42);
    EXPECT_EQ(readTweakText(kTweakTexts[kTweakShell]), "42");
}

// Copies of the stand-in named as the Windows shell, in the test's folder:
// only the test's own children count.
TEST(RegistryTweaks, ApplyChangesRestartsOnlyTheFirstShellFound) {
    test::TempDir dir;
    std::vector<std::string> paths;
    std::vector<std::unique_ptr<test::ChildProcess>> shells;
    for (const char* sub : {"a", "b"}) {
        auto target = test::copyProgram(dir, std::string(sub) + "/EXPLORER.EXE");
        paths.push_back(target.string());
        shells.push_back(std::make_unique<test::ChildProcess>(target));
        ASSERT_TRUE(shells.back()->started());
    }
    ProcessList list;
    std::string firstPath;
    for (std::int64_t i = 0; i <= list.count() && firstPath.empty(); ++i)
        if (list.exePath(i) == paths[0] || list.exePath(i) == paths[1]) firstPath = list.exePath(i);
    ASSERT_FALSE(firstPath.empty());
    const bool firstIsA = firstPath == paths[0];

    std::vector<ShellCommand> started;
    auto restarted = restartShell(
        list, [&](const ShellCommand& c) { started.push_back(c); return true; }, dir.str());
    ASSERT_TRUE(restarted);
    EXPECT_EQ(restarted->path, firstPath);
    EXPECT_TRUE(restarted->started);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, firstPath);
    EXPECT_TRUE(started[0].arguments.empty());
    EXPECT_EQ(started[0].winePrefix, "");
    EXPECT_TRUE(shells[firstIsA ? 0 : 1]->endedAlready());
    EXPECT_FALSE(shells[firstIsA ? 1 : 0]->endedAlready());
}

// Wine's shell is a Windows program: it is started again through wine in its
// prefix, with its arguments, and a start that fails is reported.
TEST(RegistryTweaks, ApplyChangesRestartsWinesShellThroughWine) {
    test::TempDir dir;
    const std::string prefix = (dir / "prefix").string();
    dir.write("prefix/drive_c/windows/system32/explorer.exe", "MZ placeholder");
    std::filesystem::create_directories(dir / "prefix" / "dosdevices");
    std::filesystem::create_symlink("../drive_c", dir / "prefix" / "dosdevices" / "c:");
    const auto builtin = dir.write("lib/wine/x86_64-windows/explorer.exe", "MZ built-in");
    const auto loader = test::copyProgram(dir, "lib/wine/wine64");
    test::ChildProcess shell(loader, {"C:\\windows\\system32\\explorer.exe", "--map", builtin.string(), "30"},
                             {"WINEPREFIX=" + prefix});
    ASSERT_TRUE(shell.started());
    ProcessList list;
    std::vector<ShellCommand> started;
    auto restarted = restartShell(
        list, [&](const ShellCommand& c) { started.push_back(c); return false; }, dir.str());
    ASSERT_TRUE(restarted);
    EXPECT_EQ(restarted->path, builtin.string());
    EXPECT_FALSE(restarted->started);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, "wine");
    EXPECT_EQ(started[0].arguments,
              (std::vector<std::string>{"C:\\windows\\system32\\explorer.exe", "--map", builtin.string(), "30"}));
    EXPECT_EQ(started[0].winePrefix, prefix);
    EXPECT_TRUE(shell.reapedByKill());
}

TEST(RegistryTweaks, ApplyChangesWithoutAShellDoesNothing) {
    test::TempDir dir;
    test::ChildProcess other(test::copyProgram(dir, "notepad.exe"));
    ASSERT_TRUE(other.started());
    ProcessList list;
    bool started = false;
    EXPECT_FALSE(restartShell(list, [&](const ShellCommand&) { return started = true; }, dir.str()));
    EXPECT_FALSE(started);
    EXPECT_FALSE(other.endedAlready());
}

}  // namespace
}  // namespace vk::tools
