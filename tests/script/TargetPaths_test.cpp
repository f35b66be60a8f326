#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "ScriptIniEngineTestSupport.h"
#include "platform/SpecialFolders.h"
#include "platform/Target.h"
#include "platform/WindowsPath.h"
#include "script/Console.h"
#include "script/host/ScriptHost.h"
#include "support/SharedFixtures.h"
#include "support/TempDir.h"
#include "support/WindowsTree.h"

using namespace vk::platform;
using vk::test::ScopedEnv;
using vk::test::TempDir;
using vk::test::WindowsTree;
namespace fs = std::filesystem;

namespace {

constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// .reg hex of a REG_SZ as Windows stores it (UTF-16LE, with its NUL).
std::string utf16Hex(const std::string& ascii) {
    std::string out = "hex(1):";
    char byte[8];
    for (char c : ascii + '\0') {
        std::snprintf(byte, sizeof byte, "%02x,00,", static_cast<unsigned char>(c));
        out += byte;
    }
    out.pop_back();
    return out;
}

// A Windows root or a Wine prefix whose user "cy" keeps the Startup folder
// where the Shell Folders value says, and a D: leading out of the prefix.
struct TargetTree {
    Target target;
    fs::path systemDrive;  // what C: stands for
    fs::path profile;
    std::string skip;
    bool failed = false;

    TargetTree(Target::Kind kind, const TempDir& dir) {
        if (kind == Target::Kind::Windows) {
            if (vk::test::sharedFixture("hives/minimal").empty() || !WindowsTree::toolsAvailable()) {
                skip = "the shared hive fixtures or hivexregedit (libwin-hivex-perl) are missing";
                return;
            }
            WindowsTree tree(dir / "win");
            systemDrive = dir / "win";
            profile = systemDrive / "Users" / "Cy";
            std::string keys;
            std::string path;
            for (const char* part : {"Software", "Microsoft", "Windows", "CurrentVersion", "Explorer", "Shell Folders"}) {
                path += std::string("\\") + part;
                keys += (keys.empty() ? "[" : "\n[") + path + "]\n";
            }
            keys += "\"Startup\"=" + utf16Hex("C:\\USERS\\cy\\My Startup") + "\n";
            if (!tree.make(tree.hive("SOFTWARE"), "") || !tree.make(tree.userHive("Cy"), keys)) failed = true;
            fs::create_directories(systemDrive / "Windows" / "System32");
        } else {
            systemDrive = dir / "prefix" / "drive_c";
            profile = systemDrive / "users" / "cy";
            fs::create_directories(systemDrive / "windows" / "system32");
            fs::create_directories(systemDrive / "users" / "Public" / "Desktop");
            fs::create_directories(dir / "prefix" / "dosdevices");
            fs::create_symlink("../drive_c", dir / "prefix" / "dosdevices" / "c:");
            fs::create_symlink((dir / "stick").string(), dir / "prefix" / "dosdevices" / "d:");
            std::ofstream(dir / "prefix" / "system.reg") << "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n";
            std::ofstream(dir / "prefix" / "user.reg")
                << "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-1\n\n#arch=win64\n\n"
                   "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 1700000000\n"
                   "#time=1d9a1b2c3d4e5f6\n\"Startup\"=\"C:\\\\users\\\\CY\\\\My Startup\"\n";
        }
        for (const char* folder : {"My Startup", "Desktop", "AppData/Roaming/Microsoft/Windows/Start Menu/Programs"})
            fs::create_directories(profile / folder);
        fs::create_directories(systemDrive / "ProgramData/Microsoft/Windows/Start Menu/Programs/Startup");
        fs::create_directories(profile.parent_path() / "Public" / "Desktop");
        target = *parseTarget((kind == Target::Kind::Wine ? "wine:" : "windows:") +
                              (kind == Target::Kind::Wine ? dir / "prefix" : systemDrive).string());
    }
};

class TargetPaths : public ::testing::TestWithParam<Target::Kind> {
protected:
    void SetUp() override {
        // On this computer C: is another folder that holds the same names.
        dir.write("local/WINDOWS/system32/evil.exe", "keep");
        drives_ = std::make_unique<ScopedEnv>("VANDRELKAST_DRIVES", ((dir / "local").string() + "|3|1|C").c_str());
        tree_ = std::make_unique<TargetTree>(GetParam(), dir);
        if (!tree_->skip.empty()) GTEST_SKIP() << tree_->skip;
        ASSERT_FALSE(tree_->failed) << "hivexregedit could not build the hives";
    }

    TempDir dir;
    ScopedEnv data{"XDG_DATA_HOME", (dir / "data").c_str()};
    ScopedEnv user{"USER", nullptr};
    ScopedEnv windows{"VANDRELKAST_WINDOWS", nullptr};
    std::unique_ptr<ScopedEnv> drives_;
    std::unique_ptr<TargetTree> tree_;
};

}  // namespace

TEST_P(TargetPaths, ScriptsDeleteWindowsPathsInsideTheTarget) {
    const fs::path evil = tree_->systemDrive / (GetParam() == Target::Kind::Wine ? "windows/system32" : "Windows/System32");
    const fs::path local = dir / "local" / "WINDOWS" / "system32" / "evil.exe";
    const bool wine = GetParam() == Target::Kind::Wine;
    {
        ActiveTarget active(tree_->target, nullptr);
        dir.write((evil / "evil.exe").lexically_relative(dir.path()).string(), "MZ");
        dir.write("stick/Payload.dll", "MZ");
        vk::script::testing::EngineHarness h;
        h.run("[Main]\r\nDoManageFiles=1\r\n[ManageFiles]\r\nDeleteFileCount=2\r\n"
              "DeleteFile1=C:\\WINDOWS\\system32\\EVIL.exe\r\nDeleteFile2=d:\\PAYLOAD.DLL\r\n");
        EXPECT_FALSE(fs::exists(evil / "evil.exe"));
        // A dosdevices link is followed out of the prefix as Wine follows it; a Windows root has no D:.
        EXPECT_EQ(fs::exists(dir / "stick" / "Payload.dll"), !wine);

        dir.write((evil / "evil.exe").lexically_relative(dir.path()).string(), "MZ");
        vk::script::Console console;
        vk::script::ScriptHost host{console};
        auto r = host.runScript("CreateObject(\"Scripting.FileSystemObject\").DeleteFile \"c:\\Windows\\SYSTEM32\\Evil.Exe\"");
        EXPECT_TRUE(r.ok) << r.description;
        EXPECT_FALSE(fs::exists(evil / "evil.exe"));
    }
    EXPECT_TRUE(fs::exists(local));
    // The computer's own letters are back.
    EXPECT_EQ(resolveWindowsPath("C:\\windows\\SYSTEM32\\evil.exe").path, local.string());
}

// Whoever infected an offline disk made its links: a folder there that leads
// elsewhere is no way for a delete. (A prefix's links are Wine's own.)
TEST_P(TargetPaths, DeletesOnAWindowsRootFollowNoLinkOutOfIt) {
    if (GetParam() == Target::Kind::Wine) GTEST_SKIP() << "a prefix's links are followed as Wine follows them";
    const fs::path outside = dir.write("outside/worm.exe", "precious");
    fs::create_directories(tree_->systemDrive / "Program Files");
    fs::create_directory_symlink(outside.parent_path(), tree_->systemDrive / "Program Files" / "Worm");
    {
        ActiveTarget active(tree_->target, nullptr);
        vk::script::testing::EngineHarness h;
        h.run("[Main]\r\nDoManageFiles=1\r\n[ManageFiles]\r\nDeleteFileCount=1\r\n"
              "DeleteFile1=C:\\Program Files\\Worm\\worm.exe\r\n");
        EXPECT_TRUE(h.hasLine("Deleting file: C:\\Program Files\\Worm\\worm.exe")) << h.console.text();
        vk::script::Console console;
        vk::script::ScriptHost host{console};
        auto r = host.runScript(
            "On Error Resume Next\nCreateObject(\"Scripting.FileSystemObject\").DeleteFile \"C:\\Program Files\\Worm\\worm.exe\"\n"
            "FileIO.DeleteFile \"C:\\Program Files\\Worm\\worm.exe\"");
        EXPECT_TRUE(r.ok) << r.description;
        // The same name reached without a link still goes.
        const fs::path own = tree_->systemDrive / "Program Files" / "Own" / "worm.exe";
        dir.write(own.lexically_relative(dir.path()).string(), "MZ");
        h.run("[Main]\r\nDoManageFiles=1\r\n[ManageFiles]\r\nDeleteFileCount=1\r\n"
              "DeleteFile1=C:\\program files\\OWN\\worm.exe\r\n");
        EXPECT_FALSE(fs::exists(own));
    }
    EXPECT_EQ(vk::test::readFile(outside), "precious");
}

// Every file and folder below root with its mode and bytes, to see that nothing changed.
std::string treeSnapshot(const fs::path& root) {
    std::string out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        out += e.path().lexically_relative(root).string() + " " + std::to_string(st.st_mode) + "\n";
        if (S_ISREG(st.st_mode)) out += vk::test::readFile(e.path()) + "\n";
    }
    return out;
}

TEST_P(TargetPaths, FileObjectsOnAWindowsRootFollowNoLinkOutOfIt) {
    if (GetParam() == Target::Kind::Wine) GTEST_SKIP() << "a prefix's links are followed as Wine follows them";
    const fs::path outside = dir.write("outside/worm.exe", "precious");
    dir.write("outside/sub/keep.txt", "mine");
    const fs::path root = tree_->systemDrive;
    fs::create_directory_symlink(outside.parent_path(), root / "Worm");
    fs::create_symlink(outside, root / "Windows" / "evil.ini");
    dir.write((root / "Windows" / "win.ini").lexically_relative(dir.path()).string(), "[windows]\r\n");
    dir.write((root / "Own" / "sub" / "x.txt").lexically_relative(dir.path()).string(), "x");
    const std::string before = treeSnapshot(outside.parent_path());
    const char* actions[] = {
        "fso.DeleteFolder \"C:\\Worm\\sub\"",
        "fso.CreateTextFile(\"C:\\Worm\\new.txt\").Write \"x\"",
        "fso.CreateTextFile(\"C:\\Windows\\evil.ini\", True).Write \"x\"",
        "fso.OpenTextFile(\"C:\\Windows\\evil.ini\", 8).Write \"x\"",
        "fso.CopyFile \"C:\\Windows\\win.ini\", \"C:\\Worm\\copied.ini\"",
        "fso.CopyFile \"C:\\Worm\\worm.exe\", \"C:\\Windows\\stolen.exe\"",
        "fso.MoveFile \"C:\\Worm\\worm.exe\", \"C:\\Windows\\moved.exe\"",
        "fso.CreateFolder \"C:\\Worm\\made\"",
        "FileIO.CopyFile \"C:\\Windows\\win.ini\", \"C:\\Worm\\c2.ini\"",
        "FileIO.CopyFile \"C:\\Worm\\worm.exe\", \"C:\\Windows\\stolen2.exe\"",
        "FileIO.MoveFile \"C:\\Worm\\worm.exe\", \"C:\\Windows\\m2.exe\"",
        "FileIO.SetAttributes \"C:\\Worm\\worm.exe\", 1",
    };
    {
        ActiveTarget active(tree_->target, nullptr);
        for (const char* action : actions) {
            vk::script::Console console;
            vk::script::ScriptHost host{console};
            auto r = host.runScript(std::string("On Error Resume Next\nSet fso = CreateObject(\"Scripting.FileSystemObject\")\n") +
                                    action);
            EXPECT_TRUE(r.ok) << action << ": " << r.description;
            EXPECT_EQ(treeSnapshot(outside.parent_path()), before) << action;
        }
        // The disk's own folders are treated as before.
        vk::script::Console console;
        vk::script::ScriptHost host{console};
        auto r = host.runScript("CreateObject(\"Scripting.FileSystemObject\").DeleteFolder \"C:\\own\\SUB\"");
        EXPECT_TRUE(r.ok) << r.description;
        EXPECT_FALSE(fs::exists(root / "Own" / "sub"));
    }
    EXPECT_FALSE(fs::exists(root / "Windows" / "stolen.exe"));
    EXPECT_FALSE(fs::exists(root / "Windows" / "stolen2.exe"));
    EXPECT_FALSE(fs::exists(root / "Windows" / "moved.exe"));
    EXPECT_FALSE(fs::exists(root / "Windows" / "m2.exe"));
    EXPECT_TRUE(fs::is_symlink(root / "Windows" / "evil.ini"));
}

// system.ini's shell= is what removal scripts repair: on an offline disk the
// file, or a folder on its way, may be a link to a file of this computer.
TEST_P(TargetPaths, IniWritesOnAWindowsRootFollowNoLinkOutOfIt) {
    if (GetParam() == Target::Kind::Wine) GTEST_SKIP() << "a prefix's links are followed as Wine follows them";
    const fs::path outside = dir.write("outside/precious.ini", "[boot]\r\nshell=mine\r\n");
    const fs::path windows = tree_->systemDrive / "Windows";
    fs::create_symlink(outside, windows / "system.ini");
    fs::create_directory_symlink(outside.parent_path(), tree_->systemDrive / "Worm");
    {
        ActiveTarget active(tree_->target, nullptr);
        vk::script::Console console;
        vk::script::ScriptHost host{console};
        auto r = host.runScript("FileIO.WriteINI \"C:\\Windows\\system.ini\", \"boot\", \"shell\", \"Explorer.exe\"\n"
                                "FileIO.WriteINI \"C:\\Worm\\new.ini\", \"a\", \"b\", \"c\"\n"
                                "FileIO.WriteINI \"C:\\WINDOWS\\win.ini\", \"windows\", \"load\", \"\"");
        EXPECT_TRUE(r.ok) << r.description;
    }
    EXPECT_EQ(vk::test::readFile(outside), "[boot]\r\nshell=mine\r\n");
    EXPECT_FALSE(fs::exists(outside.parent_path() / "new.ini"));
    EXPECT_TRUE(fs::is_symlink(windows / "system.ini"));
    EXPECT_NE(vk::test::readFile(windows / "win.ini").find("load="), std::string::npos);
}

TEST_P(TargetPaths, SpecialFoldersAreThoseOfTheTargetsUser) {
    const fs::path profile = tree_->profile;
    {
        ActiveTarget active(tree_->target, nullptr);
        struct Case {
            int csidl;
            fs::path expected;  // "" = the folder does not exist there
        };
        const Case cases[] = {
            {kCsidlStartup, profile / "My Startup"},  // from Shell Folders
            {kCsidlDesktop, profile / "Desktop"},
            {kCsidlPrograms, profile / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs"},
            {kCsidlAppData, profile / "AppData/Roaming"},
            {kCsidlProfile, profile},
            {kCsidlPersonal, ""},
            {kCsidlCommonStartup, tree_->systemDrive / "ProgramData/Microsoft/Windows/Start Menu/Programs/Startup"},
            {kCsidlCommonDesktopDirectory, profile.parent_path() / "Public" / "Desktop"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.csidl);
            EXPECT_EQ(specialFolderPath(c.csidl), c.expected.string());
        }
        const fs::path windows = tree_->systemDrive / (GetParam() == Target::Kind::Wine ? "windows" : "Windows");
        EXPECT_EQ(windowsDirectory(), windows.string());
        EXPECT_EQ(systemDirectory(), (windows / (GetParam() == Target::Kind::Wine ? "system32" : "System32")).string());

        dir.write((profile / "My Startup" / "evil.lnk").lexically_relative(dir.path()).string(), "L");
        vk::script::testing::EngineHarness h;
        h.run("[Main]\r\nDoManageFiles=1\r\n[ManageFiles]\r\nDeleteFileCount=1\r\nDeleteFile1=<startup>\\evil.lnk\r\n");
        EXPECT_FALSE(fs::exists(profile / "My Startup" / "evil.lnk"));
    }
    EXPECT_NE(specialFolderPath(kCsidlProfile), profile.string());
}

INSTANTIATE_TEST_SUITE_P(Targets, TargetPaths, ::testing::Values(Target::Kind::Windows, Target::Kind::Wine),
                         [](const auto& info) { return info.param == Target::Kind::Wine ? "Wine" : "Windows"; });
