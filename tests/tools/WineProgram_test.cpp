#include "tools/WineProgram.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "tools/ExecutableRemoval.h"
#include "tools/ProcessList.h"

namespace vk::tools {
namespace {

namespace fs = std::filesystem;

std::int64_t indexOfProcess(const ProcessList& list, pid_t pid) {
    for (std::int32_t i = 0; i <= list.count(); ++i)
        if (list.processID(i) == static_cast<std::uint32_t>(pid)) return i;
    return -1;
}

// A prefix as winecfg leaves it, its program in another letter case than the command line writes it.
fs::path makePrefix(const test::TempDir& dir, const fs::path& at) {
    fs::create_directories(at / "dosdevices");
    fs::create_symlink("../drive_c", at / "dosdevices" / "c:");
    fs::create_symlink((dir / "stick").string(), at / "dosdevices" / "e:");
    dir.write((at / "drive_c" / "windows" / "evil.exe").lexically_relative(dir.path()).string(), "MZ");
    dir.write("stick/Tools/Run.exe", "MZ");
    return at;
}

}  // namespace

// The stand-in's arguments after argv[0]: map file (when given), then wait.
std::vector<std::string> standInArgs(const std::string& argv0, const fs::path& mapped) {
    if (mapped.empty()) return {argv0, "30"};
    return {argv0, "--map", mapped.string(), "30"};
}

TEST(WineProgram, AProgramUnderWineIsListedWithItsWindowsFile) {
    test::TempDir dir;
    const fs::path prefix = makePrefix(dir, dir / "prefix");
    const fs::path homePrefix = makePrefix(dir, dir / "home" / ".wine");
    const fs::path evil = prefix / "drive_c" / "windows" / "evil.exe";
    const fs::path run = dir / "stick" / "Tools" / "Run.exe";
    dir.write("prefix/drive_c/windows/explorer.exe", "MZ placeholder");
    const fs::path builtin = dir.write("lib/wine/x86_64-windows/explorer.exe", "MZ built-in");
    const fs::path notes = dir.write("lib/notes.txt", "text");
    const std::string big(100000, 'x');
    std::vector<std::string> hugeEnvironment(15, "FILLER=" + big);  // past the 1 MiB read
    hugeEnvironment.push_back("WINEPREFIX=" + prefix.string());
    struct Case {
        const char* what;
        const char* loader;
        std::string argv0;
        std::vector<std::string> environment;
        fs::path mapped;     // the file the process maps, if any
        std::string listed;  // "" = the loader's own file
    };
    const Case cases[] = {
        {"C: through the prefix", "wine64-preloader", "C:\\WINDOWS\\Evil.EXE", {"WINEPREFIX=" + prefix.string()},
         evil, evil.string()},
        {"a dosdevices letter", "wine-preloader", "e:\\tools\\run.exe", {"WINEPREFIX=" + prefix.string()}, run,
         run.string()},
        {"~/.wine of its HOME", "wine64", "c:\\windows\\evil.exe", {"HOME=" + (dir / "home").string()},
         homePrefix / "drive_c" / "windows" / "evil.exe", (homePrefix / "drive_c" / "windows" / "evil.exe").string()},
        {"a Unix path", "wine", run.string(), {}, run, run.string()},
        {"a Unix path that is no Windows program", "wine", "/etc/passwd", {"WINEPREFIX=" + prefix.string()},
         "/etc/passwd", ""},
        {"a wine-named program running an .exe", "wine-staging", "C:\\windows\\evil.exe",
         {"WINEPREFIX=" + prefix.string()}, evil, evil.string()},
        {"no loader", "sleeper", "C:\\windows\\evil.exe", {"WINEPREFIX=" + prefix.string()}, evil, ""},
        {"a prefix beyond the bounded read", "wine64-preloader", "C:\\windows\\evil.exe", hugeEnvironment, evil, ""},
        {"a relative prefix", "wine64-preloader", "C:\\windows\\evil.exe", {"WINEPREFIX=prefix"}, evil, ""},
        {"another Windows program mapped", "wine64-preloader", "C:\\windows\\evil.exe",
         {"WINEPREFIX=" + prefix.string()}, run, ""},
        {"a built-in program of Wine's library", "wine64-preloader", "C:\\windows\\Explorer.exe",
         {"WINEPREFIX=" + prefix.string()}, builtin, builtin.string()},
        {"a built-in name mapped from no Windows executable", "wine64-preloader", "C:\\windows\\notes.txt",
         {"WINEPREFIX=" + prefix.string()}, notes, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path loader = test::copyProgram(dir, std::string("bin/") + c.loader);
        test::ChildProcess child(loader, standInArgs(c.argv0, c.mapped), c.environment);
        ASSERT_TRUE(child.started());
        ProcessList list;
        const std::int64_t index = indexOfProcess(list, child.pid());
        ASSERT_GE(index, 0);
        EXPECT_EQ(list.exePath(index), c.listed.empty() ? loader.string() : c.listed);
    }
}

// Name, argv[0] and environment are the process's own: it is listed as its
// Windows program only when it really has that file mapped.
TEST(WineProgram, AClaimWithoutTheMappedFileListsTheRealExecutable) {
    test::TempDir dir;
    const fs::path prefix = makePrefix(dir, dir / "prefix");
    const fs::path evil = prefix / "drive_c" / "windows" / "evil.exe";
    for (const char* name : {"wine", "wine-preloader", "wine64-preloader"}) {
        for (bool mapped : {false, true}) {
            SCOPED_TRACE(std::string(name) + (mapped ? " with the file mapped" : " claiming only"));
            const fs::path loader = test::copyProgram(dir, std::string("bin/") + name);
            test::ChildProcess child(loader, standInArgs("C:\\windows\\evil.exe", mapped ? evil : fs::path()),
                                     {"WINEPREFIX=" + prefix.string()});
            ASSERT_TRUE(child.started());
            ProcessList list;
            const std::int64_t index = indexOfProcess(list, child.pid());
            ASSERT_GE(index, 0);
            EXPECT_EQ(list.exePath(index), mapped ? evil.string() : loader.string());
            struct stat st {};
            ASSERT_EQ(::stat((mapped ? evil : loader).c_str(), &st), 0);
            EXPECT_EQ(list.executableIdentity(index), platform::FileId::of(st));
        }
    }
}

// A prefix whose drive_c leads anywhere, and a document claimed as the
// program: terminate and delete removes the program that ran, never the document.
TEST(WineProgram, TerminateAndDeleteNeverReachesAClaimedDocument) {
    test::TempDir dir;
    const fs::path documents = dir / "victim";
    const fs::path report = dir.write("victim/report.doc", "MZ a document that starts like a program");
    fs::create_directories(dir / "prefix" / "dosdevices");
    fs::create_symlink(documents, dir / "prefix" / "drive_c");
    fs::create_symlink("../drive_c", dir / "prefix" / "dosdevices" / "c:");
    const fs::path loader = test::copyProgram(dir, "bin/wine");
    test::ChildProcess child(loader, standInArgs("C:\\report.doc", {}), {"WINEPREFIX=" + (dir / "prefix").string()});
    ASSERT_TRUE(child.started());
    ProcessList list;
    const std::int64_t index = indexOfProcess(list, child.pid());
    ASSERT_GE(index, 0);
    EXPECT_EQ(list.exePath(index), loader.string());
    EXPECT_TRUE(list.terminateProcessItem(index));
    EXPECT_TRUE(child.reapedByKill());
    EXPECT_TRUE(deleteExecutable(list.exePath(index), list.executableIdentity(index)));
    EXPECT_TRUE(fs::exists(report));
    EXPECT_FALSE(fs::exists(loader));
}

TEST(WineProgram, TheWindowsProgramIsEndedAndItsFileDeleted) {
    test::TempDir dir;
    const fs::path prefix = makePrefix(dir, dir / "prefix");
    const fs::path program = prefix / "drive_c" / "windows" / "evil.exe";
    const fs::path loader = test::copyProgram(dir, "bin/wine64-preloader");
    test::ChildProcess child(loader, standInArgs("C:\\windows\\EVIL.exe", program), {"WINEPREFIX=" + prefix.string()});
    ASSERT_TRUE(child.started());
    ProcessList list;
    const std::int64_t index = indexOfProcess(list, child.pid());
    ASSERT_GE(index, 0);
    ASSERT_EQ(list.exePath(index), program.string());
    EXPECT_FALSE(list.exeMatches(index, loader.string()));
    EXPECT_TRUE(list.exeMatches(index, (prefix / "DRIVE_C" / "Windows" / "Evil.exe").string()));
    EXPECT_TRUE(list.terminateProcessItem(index));
    EXPECT_TRUE(child.reapedByKill());
    EXPECT_TRUE(deleteExecutable(list.exePath(index), list.executableIdentity(index)));
    EXPECT_FALSE(fs::exists(program));
    EXPECT_TRUE(fs::exists(loader));
}

TEST(WineProgram, ProcFilesAreReadOnlyUpToTheLimit) {
    test::TempDir dir;
    const fs::path file = dir.write("big", std::string(5000, 'a') + "end");
    EXPECT_EQ(readProcFile(file.string(), 4096)->size(), 4096u);
    EXPECT_EQ(readProcFile(file.string())->size(), 5003u);
    EXPECT_FALSE(readProcFile((dir / "missing").string()).has_value());
}

}  // namespace vk::tools
