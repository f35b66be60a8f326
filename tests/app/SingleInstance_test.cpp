#include <gtest/gtest.h>

#include <QAction>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "AppTestSupport.h"
#include "app/LaunchArguments.h"
#include "app/SingleInstance.h"
#include "app/TextFit.h"
#include "platform/IniProfile.h"
#include "support/RunProgram.h"

using namespace vk::app;
using namespace vk::apptest;

namespace {

// A runtime folder of the test's own, so no other copy on the machine answers.
struct RuntimeFolder {
    RuntimeFolder() : env("XDG_RUNTIME_DIR", dir.str().c_str()) {}
    TempDir dir;
    ScopedEnv env;
};

// Serves the event loop (the running copy's server) until the started child ends, 30 s at most.
int serveUntilEnded(QProcess& child, QString* output) {
    if (!child.waitForStarted(10000)) return -2;
    QElapsedTimer timer;
    timer.start();
    while (child.state() != QProcess::NotRunning && timer.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        child.waitForFinished(10);
    }
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    if (output) *output = QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError());
    return child.exitCode();
}

// Starts the real program and serves the event loop until it ends.
int runProgramWhileServing(const QStringList& arguments, QString* output, const QString& folder = {}) {
    const std::string bin = vk::test::builtProgram("vandrelkast");
    QProcess child;
    if (!folder.isEmpty()) child.setWorkingDirectory(folder);
    child.start(QString::fromStdString(bin), arguments);
    return serveUntilEnded(child, output);
}

}  // namespace

TEST(CommandLine, HelpAndVersionNeedNoDisplay) {
    const std::string bin = vk::test::builtProgram("vandrelkast");
    if (bin.empty()) GTEST_SKIP() << "VANDRELKAST_TEST_BIN is not set";
    const std::vector<std::pair<std::string, std::string>> noDisplay = {
        {"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    auto version = vk::test::runProgram(bin, {"--version"}, noDisplay);
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "vandrelkast (VandrelKast) 1.4.0 Beta\n");
    auto help = vk::test::runProgram(bin, {"--help"}, noDisplay);
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_TRUE(help.out.starts_with("Usage: vandrelkast [--target T] [--user NAME] [/s] [PATH...]\n")) << help.out;
    EXPECT_NE(help.out.find("/s "), std::string::npos);
}

// Without a display Qt's platform plugin would abort; a wrong line never gets there.
TEST(CommandLine, AWrongOptionPrintsTheUsageAndExits2WithoutADisplay) {
    const std::string bin = vk::test::builtProgram("vandrelkast");
    if (bin.empty()) GTEST_SKIP() << "VANDRELKAST_TEST_BIN is not set";
    const std::vector<std::pair<std::string, std::string>> noDisplay = {
        {"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{{{"--bogus"}, "vandrelkast: unknown option --bogus\n"},
                                           {{"/s", "-x", "folder"}, "vandrelkast: unknown option -x\n"},
                                           {{"--target"}, "vandrelkast: --target needs a value\n"}}) {
        auto run = vk::test::runProgram(bin, c.args, noDisplay);
        EXPECT_EQ(run.status, 2) << c.args[0] << run.err;
        EXPECT_TRUE(run.err.starts_with(c.message + "Usage: vandrelkast ")) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

TEST(CommandLine, ArgumentsAreReadBeforeQtStarts) {
    struct Case {
        std::vector<std::string> args;
        bool silent;
        std::vector<std::string> paths;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{}, false, {}, ""},
        {{"/S"}, true, {}, ""},
        {{"a.exe", "/s", "dir/"}, true, {"a.exe", "dir/"}, ""},
        {{"--target=wine:/p", "--user", "Bob", "x"}, false, {"x"}, ""},
        {{"-platform", "offscreen", "x"}, false, {"x"}, ""},
        // As a session manager restores the window, and Qt's "-name=value" form.
        {{"-session", "10d5a2-1", "/s"}, true, {}, ""},
        {{"-style=fusion", "--stylesheet", "a.qss", "-widgetcount", "x"}, false, {"x"}, ""},
        {{"-session"}, false, {}, "-session needs a value"},
        {{"--", "--bogus", "/s"}, false, {"--bogus", "/s"}, ""},
        {{"--bogus"}, false, {}, "unknown option --bogus"},
        {{"--user"}, false, {}, "--user needs a value"},
    };
    for (const Case& c : cases) {
        const LaunchArguments parsed = parseLaunchArguments(c.args);
        EXPECT_EQ(parsed.silent, c.silent);
        EXPECT_EQ(parsed.paths, c.paths);
        EXPECT_EQ(parsed.error, c.error);
    }
    const LaunchArguments target = parseLaunchArguments({"--target=wine:/p", "--user", "Bob"});
    EXPECT_EQ(target.target, std::optional<std::string>("wine:/p"));
    EXPECT_EQ(target.user, std::optional<std::string>("Bob"));
}

// Relative paths are made absolute before the hand-over: the running copy has
// another current folder.
TEST(SingleInstance, PathsOfASecondStartReachTheRunningCopyAbsolute) {
    if (vk::test::builtProgram("vandrelkast").empty()) GTEST_SKIP() << "VANDRELKAST_TEST_BIN is not set";
    ProgramHome home({stringSignature("Worm.Test", kWormMarker)});
    RuntimeFolder runtime;
    TempDir here;
    here.write("sub/file.exe", "x");
    SingleInstance running(home.configIni());
    ASSERT_TRUE(running.claim({}));
    QSignalSpy spy(&running, &SingleInstance::activated);

    QString output;
    EXPECT_EQ(runProgramWhileServing({QStringLiteral("sub/file.exe"), QStringLiteral("/tmp")}, &output,
                                     QString::fromStdString(here.str())),
              0)
        << output.toStdString();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toStringList(),
              (QStringList{QString::fromStdString((here / "sub/file.exe").string()), QStringLiteral("/tmp")}));

    // A name may hold a line break, the hand-over's end: it arrives whole, not cut there.
    const QStringList odd{QStringLiteral("/tmp/a\nb"), QStringLiteral("/tmp/100%25 c\r")};
    EXPECT_EQ(runProgramWhileServing(odd, &output), 0) << output.toStdString();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[1][0].toStringList(), odd);

    // A name that is not UTF-8 (another system wrote the stick) arrives with its own bytes.
    QProcess raw;
    raw.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf '/tmp/\\377\\376 worm.lnk')\""),
                                         QString::fromStdString(vk::test::builtProgram("vandrelkast"))});
    EXPECT_EQ(serveUntilEnded(raw, &output), 0) << output.toStdString();
    ASSERT_EQ(spy.count(), 3);
    ASSERT_EQ(spy[2][0].toStringList().size(), 1);
    EXPECT_EQ(toBytes(spy[2][0].toStringList().front()), "/tmp/\xff\xfe worm.lnk");

    // A folder's worth of paths, as a shell expands "*": all of them arrive.
    QStringList many;
    for (int i = 0; i < 3000; ++i) many << QStringLiteral("/tmp/a-folder-of-downloads/file-%1-with-a-longer-name.exe").arg(i);
    EXPECT_EQ(runProgramWhileServing(many, &output), 0) << output.toStdString();
    ASSERT_EQ(spy.count(), 4);
    EXPECT_EQ(spy[3][0].toStringList(), many);
}

TEST(SingleInstance, ASecondStartHandsItsArgumentsOverAndEnds) {
    if (vk::test::builtProgram("vandrelkast").empty()) GTEST_SKIP() << "VANDRELKAST_TEST_BIN is not set";
    ProgramHome home({stringSignature("Worm.Test", kWormMarker)});
    RuntimeFolder runtime;
    SingleInstance running(home.configIni());
    ASSERT_TRUE(running.claim({}));
    QSignalSpy spy(&running, &SingleInstance::activated);

    QString output;
    EXPECT_EQ(runProgramWhileServing({QStringLiteral("/s")}, &output), 0) << output.toStdString();
    EXPECT_EQ(runProgramWhileServing({}, &output), 0) << output.toStdString();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].toStringList(), QStringList{QStringLiteral("/s")});
    EXPECT_EQ(spy[1][0].toStringList(), QStringList{});
}

TEST(SingleInstance, OtherSettingsOrALeftoverSocketDoNotBlockAStart) {
    ProgramHome home({stringSignature("Worm.Test", kWormMarker)});
    RuntimeFolder runtime;
    TempDir otherHome;
    SingleInstance first(home.configIni());
    SingleInstance other((otherHome / "config.ini").string());
    EXPECT_NE(first.serverName(), other.serverName());
    EXPECT_TRUE(first.claim({}));
    EXPECT_TRUE(other.claim({}));

    // A copy that crashed leaves its socket file behind, bound by nobody.
    TempDir thirdHome;
    SingleInstance third((thirdHome / "config.ini").string());
    const QByteArray path = third.serverName().toLocal8Bit();
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    EXPECT_TRUE(third.claim({}));
}

TEST(SingleInstance, TheRunningWindowComesForwardUnlessAskedForTheTray) {
    ProgramHome home({stringSignature("Worm.Test", kWormMarker)});
    vk::platform::clearProfileCache();
    ScriptedDialogs dialogs;
    MainWindow w(dialogs, StartupOptions{0, true});
    ASSERT_TRUE(w.startUp({QStringLiteral("/s")}));
    ASSERT_FALSE(w.isVisible());
    w.startedAgain({QStringLiteral("/S")});
    EXPECT_FALSE(w.isVisible());
    w.startedAgain({});
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
    EXPECT_EQ(w.hideWindowAction()->text(), QStringLiteral("&Hide VandrelKast"));
}
