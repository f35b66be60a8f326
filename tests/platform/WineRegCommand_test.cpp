#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <filesystem>
#include <string>

#include "platform/linux/WineRegistry.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "platform/Registry.h"

using namespace vk::platform;
namespace fs = std::filesystem;

namespace {

std::string onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view list = path ? path : "";
    while (!list.empty()) {
        const auto colon = list.find(':');
        const fs::path candidate = fs::path(std::string(list.substr(0, colon))) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return {};
}

// One prefix for the whole suite: wineboot takes tens of seconds.
class WineRegCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        wine_ = onPath("wine");
        server_ = onPath("wineserver");
        if (wine_.empty() || server_.empty()) return;
        dir_ = new vk::test::TempDir;
        prefix_ = (*dir_ / "prefix").string();
        std::filesystem::create_directories(*dir_ / "home");
        env_ = {{"WINEPREFIX", prefix_},          {"HOME", (*dir_ / "home").string()}, {"WINEDEBUG", "-all"},
                {"WINEDLLOVERRIDES", "mscoree,mshtml="}, {"DISPLAY", ""}};
        made_ = wine({"reg", "add", "HKLM\\Software\\VandrelKastCheck", "/v", "Before", "/d", "from wine", "/f"}).status == 0;
        stopServer();
    }
    static void TearDownTestSuite() {
        if (dir_) stopServer();
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (wine_.empty() || server_.empty()) GTEST_SKIP() << "wine is not installed (the check needs wine and wineserver on PATH)";
        ASSERT_TRUE(made_) << "wine could not make a prefix";
    }
    static vk::test::ProgramResult wine(const std::vector<std::string>& args) {
        return vk::test::runProgram(wine_, args, env_);
    }
    // The server writes the registry files when it ends; -k waits for that.
    static void stopServer() { vk::test::runProgram(server_, {"-k"}, env_); }
    static bool serverGoneWithin(std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (wineServerRunning(prefix_)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    void wineAndWeReadEachOthersChanges();
    void aRunningServerIsSeenAndItsRegistryOnlyRead();
    void repeatedSectionsAndCrLfAreReadAsWineReadsThem();

    static std::string wine_, server_, prefix_;
    static vk::test::TempDir* dir_;
    static std::vector<std::pair<std::string, std::string>> env_;
    static bool made_;
};
std::string WineRegCommand::wine_, WineRegCommand::server_, WineRegCommand::prefix_;
vk::test::TempDir* WineRegCommand::dir_ = nullptr;
std::vector<std::pair<std::string, std::string>> WineRegCommand::env_;
bool WineRegCommand::made_ = false;

}  // namespace

// Wine's own reg command reads what we wrote into its prefix, and we read what it wrote.
void WineRegCommand::wineAndWeReadEachOthersChanges() {
    {
        vk::test::ScopedEnv backups("XDG_DATA_HOME", (*dir_ / "data").c_str());
        WineRegistry reg(prefix_, nullptr);
        RegHandle h = 0;
        ASSERT_EQ(reg.openKey(kHkeyLocalMachine, "Software\\VandrelKastCheck", kKeyAllAccess, h), kErrorSuccess);
        std::uint32_t type = 0;
        std::string data;
        ASSERT_EQ(reg.queryValue(h, "Before", type, data), kErrorSuccess);
        EXPECT_EQ(type, kRegSz);
        EXPECT_EQ(data, std::string("from wine\0", 10));
        ASSERT_EQ(reg.setValue(h, "After", kRegSz, std::string("from us\0", 8)), kErrorSuccess);
        reg.closeKey(h);
        ASSERT_TRUE(reg.flush());
    }
    auto query = wine({"reg", "query", "HKLM\\Software\\VandrelKastCheck"});
    stopServer();
    ASSERT_EQ(query.status, 0) << query.err;
    EXPECT_NE(query.out.find("After"), std::string::npos) << query.out;
    EXPECT_NE(query.out.find("from us"), std::string::npos) << query.out;
    EXPECT_NE(query.out.find("from wine"), std::string::npos) << query.out;
}

// Debian's Wine keeps the server folder in /tmp/wine-XXXXXX: a running server
// is seen there, and the registry, which it would write back, is only read.
void WineRegCommand::aRunningServerIsSeenAndItsRegistryOnlyRead() {
    ASSERT_EQ(vk::test::runProgram(server_, {"-p"}, env_).status, 0);
    EXPECT_TRUE(wineServerRunning(prefix_));
    {
        struct Messages : RegistryMessages {
            void message(const std::string& text) override { all += text; }
            std::string all;
        } messages;
        WineRegistry reg(prefix_, &messages);
        RegHandle h = 0;
        EXPECT_EQ(reg.openKey(kHkeyLocalMachine, "Software\\VandrelKastCheck", kKeyAllAccess, h), kErrorAccessDenied);
        EXPECT_NE(messages.all.find("wineserver -k"), std::string::npos) << messages.all;
        ASSERT_EQ(reg.changesNotMade().size(), 1u);
    }
    stopServer();
    EXPECT_TRUE(serverGoneWithin(std::chrono::seconds(30)));
}

// Sections repeated after a crash, and CR LF line ends: the value Wine reads
// is the one removed, as `wine reg query` shows after the server starts again.
void WineRegCommand::repeatedSectionsAndCrLfAreReadAsWineReadsThem() {
    ASSERT_TRUE(serverGoneWithin(std::chrono::seconds(30)));
    const std::filesystem::path user = std::filesystem::path(prefix_) / "user.reg";
    std::string text = vk::test::readFile(user);
    text += "\n[Software\\\\VkCheck] 1\n\"Worm\"=\"first\"\n\"Keep\"=\"kept\"\n"
            "\n[Software\\\\VkCheck] 2\n\"Worm\"=\"second\"\n";
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::ofstream(user, std::ios::binary | std::ios::trunc) << crlf;
    {
        vk::test::ScopedEnv backups("XDG_DATA_HOME", (*dir_ / "data").c_str());
        WineRegistry reg(prefix_, nullptr);
        RegHandle h = 0;
        ASSERT_EQ(reg.openKey(kHkeyCurrentUser, "Software\\VkCheck", kKeyAllAccess, h), kErrorSuccess);
        std::uint32_t type = 0;
        std::string data;
        ASSERT_EQ(reg.queryValue(h, "Worm", type, data), kErrorSuccess);
        EXPECT_EQ(data, std::string("second\0", 7));
        EXPECT_EQ(reg.deleteValue(h, "Worm"), kErrorSuccess);
        reg.closeKey(h);
        ASSERT_TRUE(reg.flush());
        EXPECT_TRUE(reg.changesNotMade().empty());
    }
    auto query = wine({"reg", "query", "HKCU\\Software\\VkCheck"});
    stopServer();
    ASSERT_EQ(query.status, 0) << query.err;
    EXPECT_EQ(query.out.find("Worm"), std::string::npos) << query.out;
    EXPECT_NE(query.out.find("kept"), std::string::npos) << query.out;
}

// One test, so that ctest, which runs every test in a process of its own, boots the prefix once.
TEST_F(WineRegCommand, RegistryChangesAsWineSeesThem) {
    {
        SCOPED_TRACE("round trip");
        wineAndWeReadEachOthersChanges();
    }
    {
        SCOPED_TRACE("running server");
        aRunningServerIsSeenAndItsRegistryOnlyRead();
    }
    {
        SCOPED_TRACE("repeated sections, CR LF");
        repeatedSectionsAndCrLfAreReadAsWineReadsThem();
    }
}
