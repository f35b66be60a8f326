#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/linux/RegistryStore.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/WinePrefix.h"

namespace {

namespace fs = std::filesystem;

class VkLog : public ::testing::Test {
protected:
    void SetUp() override {
        program = vk::test::builtProgram("vklog");
        if (program.empty()) GTEST_SKIP() << "VANDRELKAST_TEST_BIN is not set";
    }
    vk::test::ProgramResult run(const std::vector<std::string>& args) {
        return vk::test::runProgram(program, args,
                                    {{"VANDRELKAST_REGISTRY", (dir / "registry").string()},
                                     {"XDG_CONFIG_HOME", (dir / "config").string()},
                                     {"XDG_CONFIG_DIRS", (dir / "xdg").string()},
                                     {"VANDRELKAST_TARGET", target}});
    }
    std::string program;
    std::string target = "local";
    vk::test::TempDir dir;
};

TEST_F(VkLog, HelpVersionAndUsageErrors) {
    auto help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: vklog [--target T] [--user NAME] [FILE]"), std::string::npos);
    auto version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "vklog (VandrelKast) 1.4.0 Beta\n");
    auto unknown = run({"--bogus"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown option --bogus"), std::string::npos);
    EXPECT_EQ(run({"a.txt", "b.txt"}).status, 2);
}

TEST_F(VkLog, PrintsTheSnapshotWithCrLfLineEnds) {
    auto r = run({});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with(std::string(40, '=') + "\r\nVandrelKast Log Agent\r\n"));
    EXPECT_TRUE(r.out.ends_with("\r\n\r\n\r\nFinished logging.\r\n"));
    EXPECT_NE(r.out.find("\r\n" + fs::canonical(program).string() + "\r\n"), std::string::npos);
    // Only CR LF: no bare line feed anywhere.
    for (std::size_t i = 0; i < r.out.size(); ++i) {
        if (r.out[i] == '\n') {
            ASSERT_TRUE(i > 0 && r.out[i - 1] == '\r') << i;
        }
    }
}

// Values are the other party's: they may hold escape sequences, line ends
// that forge lines of the log, and NUL bytes.
class HostileValues : public VkLog {
protected:
    void SetUp() override {
        VkLog::SetUp();
        if (program.empty()) return;
        target = "store:" + (dir / "registry").string();
        vk::platform::RegistryStore store((dir / "registry").string());
        auto put = [&](vk::platform::RegHandle root, const char* key, const std::string& name, const std::string& data) {
            vk::platform::RegHandle h = 0;
            ASSERT_EQ(store.createKey(root, key, vk::platform::kKeyAllAccess, h), vk::platform::kErrorSuccess);
            ASSERT_EQ(store.setValue(h, name, vk::platform::kRegSz, data + '\0'), vk::platform::kErrorSuccess);
            store.closeKey(h);
        };
        const char* run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
        put(vk::platform::kHkeyCurrentUser, run, "Title", "\x1b]0;owned\x07" "C:\\t.exe");
        put(vk::platform::kHkeyCurrentUser, run, "Forger",
            "C:\\f.exe\r\n" + std::string(40, '=') + "\r\n\r\n\r\nFinished logging.");
        put(vk::platform::kHkeyCurrentUser, run, "Nul", std::string("C:\\n.exe\0\r\nFinished logging.", 28));
        put(vk::platform::kHkeyCurrentUser, run, "Bell\x07", "C:\\b.exe");
    }
    static std::size_t linesFinished(const std::string& out) {
        std::size_t count = 0;
        for (std::size_t at = out.find("Finished logging."); at != std::string::npos;
             at = out.find("Finished logging.", at + 1))
            if (at >= 2 && out.compare(at - 2, 2, "\r\n") == 0) ++count;
        return count;
    }
};

TEST_F(HostileValues, IntoAFileNoValueStartsALineOfItsOwn) {
    auto file = dir / "snap.txt";
    auto r = run({file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = vk::test::readFile(file);
    EXPECT_EQ(linesFinished(out), 1u);
    EXPECT_NE(out.find("\r\nForger: C:\\f.exe\\r\\n" + std::string(40, '=') + "\\r\\n\\r\\n\\r\\nFinished logging.\r\n"),
              std::string::npos);
    EXPECT_NE(out.find("\r\nNul: C:\\n.exe\r\n"), std::string::npos);
    // The file keeps the text as it is otherwise: the escape sequence stays.
    EXPECT_NE(out.find("\r\nTitle: \x1b]0;owned\x07" "C:\\t.exe\r\n"), std::string::npos);
    EXPECT_EQ(out.find('\0'), std::string::npos);
}

TEST_F(HostileValues, OnATerminalNoControlCharacterGetsThrough) {
    auto r = vk::test::runProgramOnTerminal(program, {},
                                           {{"VANDRELKAST_REGISTRY", (dir / "registry").string()},
                                            {"XDG_CONFIG_HOME", (dir / "config").string()},
                                            {"XDG_CONFIG_DIRS", (dir / "xdg").string()},
                                            {"VANDRELKAST_TARGET", target}});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(linesFinished(r.out), 1u);
    EXPECT_NE(r.out.find("\r\nTitle: \\x1B]0;owned\\x07C:\\t.exe\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\r\nBell\\x07: C:\\b.exe\r\n"), std::string::npos);
    for (char c : r.out) {
        const auto byte = static_cast<unsigned char>(c);
        if (c != '\r' && c != '\n') {
            EXPECT_FALSE(byte < 0x20 || byte == 0x7f) << static_cast<int>(byte);
        }
    }
}

TEST_F(VkLog, FileIsWrittenOrTheReasonGiven) {
    auto file = dir / "snap.txt";
    auto r = run({file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(vk::test::readFile(file).ends_with("Finished logging.\r\n"));
    auto bad = run({(dir / "missing/snap.txt").string()});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("cannot write " + (dir / "missing/snap.txt").string()), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "registry"));  // a snapshot writes nothing else
}

TEST_F(VkLog, ReadsAWinePrefixAsTarget) {
    vk::test::makeWinePrefix(dir / "prefix",
                             "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run] 1\n\"Worm\"=\"C:\\\\w.exe\"\n");
    const std::string before = vk::test::readFile(dir / "prefix" / "system.reg");
    auto r = run({"--target=wine:" + (dir / "prefix").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\r\nWorm: C:\\w.exe\r\n"), std::string::npos) << r.out;
    EXPECT_EQ(vk::test::readFile(dir / "prefix" / "system.reg"), before);
    auto bad = run({"--target", "windows:" + (dir / "none").string()});
    EXPECT_EQ(bad.status, 2);
}

}  // namespace

namespace {

TEST_F(VkLog, TheSnapshotOfAWinePrefix) {
    const fs::path prefix = vk::test::makeWinePrefix(
        dir / "prefix",
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run] 1\n\"PrefixWorm\"=\"C:\\\\users\\\\w.exe\"\n");
    auto local = run({});
    auto wine = run({"--target", "wine:" + prefix.string()});
    EXPECT_EQ(wine.status, 0) << wine.err;
    EXPECT_EQ(local.out.find("PrefixWorm"), std::string::npos);
    EXPECT_NE(wine.out.find("C:\\users\\w.exe"), std::string::npos) << wine.out;
}

}  // namespace

namespace {

TEST_F(VkLog, SaysWhenThisComputerHasNoRegistry) {
    fs::create_directories(dir / "home");
    auto r = vk::test::runProgram(program, {},
                                  {{"HOME", (dir / "home").string()}, {"WINEPREFIX", ""}, {"VANDRELKAST_REGISTRY", ""},
                                   {"VANDRELKAST_TARGET", ""}, {"XDG_CONFIG_HOME", (dir / "config").string()},
                                   {"XDG_CONFIG_DIRS", (dir / "xdg").string()}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "vklog: This computer has no Windows registry. Choose a Wine prefix or a Windows disk.\n");
    EXPECT_TRUE(r.out.ends_with("Finished logging.\r\n"));
    // With a store named, the snapshot reads it and says nothing of the kind.
    auto store = vk::test::runProgram(program, {},
                                      {{"HOME", (dir / "home").string()}, {"WINEPREFIX", ""},
                                       {"VANDRELKAST_REGISTRY", (dir / "registry").string()}, {"VANDRELKAST_TARGET", ""},
                                       {"XDG_CONFIG_HOME", (dir / "config").string()},
                                       {"XDG_CONFIG_DIRS", (dir / "xdg").string()}});
    ASSERT_EQ(store.status, 0) << store.err;
    EXPECT_EQ(store.err, "");
}

}  // namespace
