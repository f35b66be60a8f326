#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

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
    "[Main]\r\nThreatName=Worm\r\nDoManageRegistry=1\r\n[ManageRegistry]\r\nRegistryDeleteValueCount=2\r\n"
    "RegistryDeleteValue1=HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Worm\r\n"
    "RegistryDeleteValue2=HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Worm\r\n";

const char kRunKey[] =
    "[\\Microsoft]\n\n[\\Microsoft\\Windows]\n\n[\\Microsoft\\Windows\\CurrentVersion]\n\n"
    "[\\Microsoft\\Windows\\CurrentVersion\\Run]\n\"Worm\"=dword:00000001\n\"Keep\"=dword:00000002\n";
const char kUserRunKey[] =
    "[\\Software]\n\n[\\Software\\Microsoft]\n\n[\\Software\\Microsoft\\Windows]\n\n"
    "[\\Software\\Microsoft\\Windows\\CurrentVersion]\n\n[\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n"
    "\"Worm\"=dword:00000001\n";

const char kFinished[] = "Repair finished.";
const char kNotFinished[] = "Repair not finished.";

// Every regular file below folder with its bytes, links not followed.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && !e.is_symlink()) out[e.path().string()] = readFile(e.path());
    return out;
}

class VkRepairHostileTarget : public vk::test::VkRepairScriptTest {
protected:
    VkRepairHostileTarget() : VkRepairScriptTest(kScript) {}
    // A Windows tree with a worm in the machine's and alice's Run keys.
    bool makeWindows(const fs::path& root) {
        WindowsTree tree(root);
        return tree.make(tree.hive("SOFTWARE"), kRunKey) && tree.make(tree.userHive("alice"), kUserRunKey);
    }
    bool windowsToolsReady() {
        return !vk::test::sharedFixture("hives/minimal").empty() && WindowsTree::toolsAvailable();
    }
};

}  // namespace

// A link anywhere on the way from ROOT to a hive leads outside ROOT: it is
// refused by name, and nothing outside changes.
TEST_F(VkRepairHostileTarget, LinksOnTheWayToAHiveAreRefusedByName) {
    if (!windowsToolsReady()) GTEST_SKIP() << "shared hive fixtures or hivexregedit (libwin-hivex-perl) missing";
    struct Case {
        const char* link;  // replaced by a link to the same entry outside
        int status;
        const char* said;  // in stderr, after ROOT
    };
    const Case cases[] = {
        {"Windows", 2, "/Windows is refused"},
        {"Windows/System32", 2, "/Windows/System32 is refused"},
        {"Windows/System32/config", 2, "/Windows/System32/config is refused"},
        {"Windows/System32/config/SOFTWARE", 3, "/Windows/System32/config/SOFTWARE is not read as a registry hive: it is a symbolic link"},
        {"Users", 3, "/Users is refused"},
        {"Users/alice", 3, "/Users/alice is refused"},
        {"Users/alice/NTUSER.DAT", 3, "/Users/alice/NTUSER.DAT is not read as a registry hive: it is a symbolic link"},
    };
    const fs::path outside = dir / "outside";
    ASSERT_TRUE(makeWindows(outside));
    const auto before = contents(outside);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const fs::path root = dir / ("win" + std::to_string(n++));
        ASSERT_TRUE(makeWindows(root));
        fs::remove_all(root / c.link);
        fs::create_symlink(outside / c.link, root / c.link);

        auto r = run({"--target", "windows:" + root.string(), "--user", "alice", script});
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE(r.err.find(root.string() + c.said), std::string::npos) << r.err;
        EXPECT_EQ(contents(outside), before);
        if (c.status == 3) {
            EXPECT_EQ(r.out.find(kFinished), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(kNotFinished), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("1 registry change could not be made"), std::string::npos) << r.out;
        }
    }
}

// A FIFO where a hive should be (ntfs-3g can show one) neither blocks the run
// nor is taken for a hive; the other hive is still repaired.
TEST_F(VkRepairHostileTarget, AFifoForAHiveDoesNotBlock) {
    if (!windowsToolsReady()) GTEST_SKIP() << "shared hive fixtures or hivexregedit (libwin-hivex-perl) missing";
    for (const char* fifo : {"Windows/System32/config/SOFTWARE", "Users/alice/NTUSER.DAT"}) {
        SCOPED_TRACE(fifo);
        const fs::path root = dir / "win";
        fs::remove_all(root);
        ASSERT_TRUE(makeWindows(root));
        fs::remove(root / fifo);
        ASSERT_EQ(::mkfifo((root / fifo).c_str(), 0600), 0);

        auto r = run({"--target", "windows:" + root.string(), "--user", "alice", script});
        ASSERT_NE(r.status, -1) << "vkrepair was killed after " << vk::test::kProgramTimeLimitSeconds << " s";
        EXPECT_EQ(r.status, 3) << r.out << r.err;
        EXPECT_NE(r.err.find((root / fifo).string() + " is not read as a registry hive: it is not a regular file"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.out.find("1 registry change could not be made"), std::string::npos) << r.out;
        const std::string other = fs::path(fifo).filename() == "SOFTWARE"
                                      ? WindowsTree::exported(root / "Users/alice/NTUSER.DAT")
                                      : WindowsTree::exported(root / "Windows/System32/config/SOFTWARE");
        EXPECT_EQ(other.find("\"Worm\""), std::string::npos) << other;

        auto log = runProgram(vk::test::builtProgram("vklog"), {"--target", "windows:" + root.string()},
                              {{"XDG_DATA_HOME", (dir / "data").string()}, {"VANDRELKAST_TARGET", "local"}});
        EXPECT_EQ(log.status, 0) << log.err;
    }
}

// A change that was not made is never called a finished repair.
TEST_F(VkRepairHostileTarget, ABackupThatFailsEndsTheRunUnfinished) {
    if (!windowsToolsReady()) GTEST_SKIP() << "shared hive fixtures or hivexregedit (libwin-hivex-perl) missing";
    const fs::path root = dir / "win";
    ASSERT_TRUE(makeWindows(root));
    const std::string hive = readFile(root / "Windows/System32/config/SOFTWARE");
    // The backup folder cannot be made below a file.
    const std::string data = dir.write("not-a-folder", "x").string();

    auto r = run({"--target", "windows:" + root.string(), script}, data);
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_EQ(r.out.find(kFinished), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Repair not finished.\n2 registry changes could not be made: no backup of "),
              std::string::npos)
        << r.out;
    EXPECT_EQ(readFile(root / "Windows/System32/config/SOFTWARE"), hive);

    // The same run with a backup folder is finished and says so.
    auto ok = run({"--target", "windows:" + root.string(), script});
    EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
    EXPECT_NE(ok.out.find(std::string(kFinished) + "\nYour computer is now disinfected is now free from Worm."),
              std::string::npos)
        << ok.out;
}

// user.reg or system.reg as a link, or as a FIFO: never written through, never blocking.
TEST_F(VkRepairHostileTarget, WinePrefixFilesThatAreLinksOrFifosAreOnlyRefused) {
    const std::string userReg =
        "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-1-2-3-1000\n\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run] 1\n\"Worm\"=\"C:\\\\w.exe\"\n";
    const fs::path outside = dir.write("outside/user.reg", userReg);
    const fs::path prefix = vk::test::makeWinePrefix(
        dir / "prefix", "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run] 1\n\"Worm\"=\"C:\\\\w.exe\"\n");
    fs::remove(prefix / "user.reg");
    fs::create_symlink(outside, prefix / "user.reg");

    auto r = run({"--target", "wine:" + prefix.string(), script});
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_NE(r.err.find((prefix / "user.reg").string() + " is not read (it is a symbolic link)"), std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(outside), userReg);
    EXPECT_TRUE(fs::is_symlink(prefix / "user.reg"));
    EXPECT_EQ(readFile(prefix / "system.reg").find("Worm"), std::string::npos);

    fs::remove(prefix / "user.reg");
    ASSERT_EQ(::mkfifo((prefix / "user.reg").c_str(), 0600), 0);
    auto fifo = run({"--target", "wine:" + prefix.string(), script});
    ASSERT_NE(fifo.status, -1) << "vkrepair was killed after " << vk::test::kProgramTimeLimitSeconds << " s";
    EXPECT_EQ(fifo.status, 3) << fifo.out << fifo.err;
    EXPECT_NE(fifo.err.find("it is not a regular file"), std::string::npos) << fifo.err;
}
