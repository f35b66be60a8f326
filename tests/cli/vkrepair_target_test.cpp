#include <gtest/gtest.h>

#include <filesystem>

#include "VkRepairScriptTest.h"
#include "support/RunProgram.h"
#include "support/SharedFixtures.h"
#include "support/TempDir.h"
#include "support/WinePrefix.h"
#include "support/WindowsTree.h"

using namespace vk::test;
namespace fs = std::filesystem;

namespace {

const char kScript[] =
    "[Main]\r\nDoManageRegistry=1\r\n[ManageRegistry]\r\nRegistryDeleteValueCount=1\r\n"
    "RegistryDeleteValue1=HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Worm\r\n";

class VkRepairTarget : public vk::test::VkRepairScriptTest {
protected:
    VkRepairTarget() : VkRepairScriptTest(kScript) {}
};

}  // namespace

TEST_F(VkRepairTarget, RepairsAnOfflineWindows) {
    if (vk::test::sharedFixture("hives/minimal").empty()) GTEST_SKIP() << "shared/fixtures/hives is not beside the checkout";
    if (!WindowsTree::toolsAvailable()) GTEST_SKIP() << "hivexregedit (libwin-hivex-perl) is not installed";
    WindowsTree tree(dir / "win");
    ASSERT_TRUE(tree.make(tree.hive("SOFTWARE"),
                          "[\\Microsoft]\n\n[\\Microsoft\\Windows]\n\n[\\Microsoft\\Windows\\CurrentVersion]\n\n"
                          "[\\Microsoft\\Windows\\CurrentVersion\\Run]\n\"Worm\"=dword:00000001\n\"Keep\"=dword:00000002\n"));
    auto r = run({"--target", "windows:" + tree.root(), script});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Deleting registry value: \"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Worm\""),
              std::string::npos)
        << r.out;
    const std::string after = WindowsTree::exported(tree.hive("SOFTWARE"));
    EXPECT_EQ(after.find("\"Worm\""), std::string::npos);
    EXPECT_NE(after.find("\"Keep\"=dword:00000002"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "store"));  // the embedded store was not the target
}

TEST_F(VkRepairTarget, CleansAWinePrefixAndRefusesBadTargets) {
    vk::test::makeWinePrefix(
        dir / "prefix", "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run] 1\n\"Worm\"=\"C:\\\\w.exe\"\n\"Keep\"=\"k\"\n");
    auto r = run({"--target=wine:" + (dir / "prefix").string(), script});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string text = readFile(dir / "prefix" / "system.reg");
    EXPECT_EQ(text.find("Worm"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Keep\"=\"k\""), std::string::npos);

    auto bad = run({"--target", "windows:" + (dir / "none").string(), script});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "vkrepair: " + (dir / "none").string() + " is not a folder\n");
    auto missing = run({script, "--target"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "vkrepair: --target needs a value\n");
}

namespace {

const char kRunKeyScript[] =
    "[Main]\r\nDoManageRegistry=1\r\n[ManageRegistry]\r\nRegistryChangeCount=1\r\n"
    "RegistryChange1_Key=HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System\\DisableTaskMgr\r\n"
    "RegistryChange1_Contents=0\r\nRegistryChange1_Type=REG_DWORD\r\n"
    "RegistryDeleteValueCount=1\r\n"
    "RegistryDeleteValue1=HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Worm\r\n";

// "This computer" as a user's session sees it: only HOME decides.
vk::test::ProgramResult runOnThisComputer(const std::string& program, const TempDir& dir, const std::string& script) {
    return runProgram(program, {script},
                      {{"HOME", (dir / "home").string()}, {"WINEPREFIX", ""}, {"VANDRELKAST_TARGET", ""},
                       {"VANDRELKAST_REGISTRY", ""}, {"XDG_DATA_HOME", (dir / "home/.local/share").string()},
                       {"XDG_CONFIG_HOME", (dir / "home/.config").string()}, {"VANDRELKAST_DRIVES", ""}});
}

}  // namespace

TEST_F(VkRepairTarget, ThisComputerWithoutWineSkipsEveryRegistryAction) {
    fs::create_directories(dir / "home");
    const std::string fix = dir.write("run.vki", kRunKeyScript).string();
    auto r = runOnThisComputer(program, dir, fix);
    EXPECT_EQ(r.status, 3) << r.err;
    const std::string why = " (This computer has no Windows registry. Choose a Wine prefix or a Windows disk.)\n";
    EXPECT_NE(r.out.find("Skipped: Changing the value of \"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies"
                         "\\System\\DisableTaskMgr\" to \"0\"" + why),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Skipped: Deleting registry value: \"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
                         "\\Worm\"" + why),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "vkrepair: 2 registry actions not done on This computer: This computer has no Windows registry. "
                     "Choose a Wine prefix or a Windows disk.\n");
    // Nothing anywhere stands in for the registry.
    std::vector<std::string> written;
    for (const auto& e : fs::recursive_directory_iterator(dir / "home")) written.push_back(e.path().string());
    EXPECT_TRUE(written.empty()) << written.front();
}

TEST_F(VkRepairTarget, ThisComputerWithWineChangesTheUsersOwnPrefix) {
    const fs::path prefix = vk::test::makeWinePrefix(
        dir / "home" / ".wine", "",
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Policies\\\\System] 1\n\"DisableTaskMgr\"=dword:00000001\n\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run] 1\n\"Worm\"=\"C:\\\\w.exe\"\n\"Keep\"=\"k\"\n");
    const std::string fix = dir.write("run.vki", kRunKeyScript).string();
    auto r = runOnThisComputer(program, dir, fix);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Skipped"), std::string::npos) << r.out;
    const std::string user = readFile(prefix / "user.reg");
    EXPECT_NE(user.find("\"DisableTaskMgr\"=dword:00000000"), std::string::npos) << user;
    EXPECT_EQ(user.find("Worm"), std::string::npos) << user;
    EXPECT_NE(user.find("\"Keep\"=\"k\""), std::string::npos) << user;
}
