#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "Version.h"
#include "app/Dialogs.h"
#include "app/LaunchArguments.h"
#include "app/MainWindow.h"
#include "app/Screenshots.h"
#include "app/SingleInstance.h"
#include "app/TextFit.h"
#include "platform/BrokenPipe.h"
#include "platform/ProgramFolder.h"
#include "platform/Target.h"

namespace {

const char kUsage[] =
    "Usage: vandrelkast [--target T] [--user NAME] [/s] [PATH...]\n"
    "The VandrelKast desktop program: scanner, AutoRepair, system tools.\n"
    "\n"
    "  PATH...      scan these files and folders at once (a running window scans them)\n"
    "  /s           start hidden in the tray\n"
    "  --target T   the system to repair: local (this computer), wine:PREFIX or\n"
    "               windows:ROOT (an offline Windows mounted at ROOT); also\n"
    "               $VANDRELKAST_TARGET, and the window's \"Target system\" choice\n"
    "  --user NAME  the Windows profile on windows:ROOT (default: the newest)\n"
    "  --help       print this help and exit\n"
    "  --version    print the version and exit\n"
    "\n"
    "A second start brings the running window forward and hands it its PATHs (with /s\n"
    "it leaves the window as it is). Exit status 2 for an unknown option or target.\n"
    "The program folder follows $VANDRELKAST_HOME, the registry store $VANDRELKAST_REGISTRY.\n";

}  // namespace

int main(int argc, char** argv) {
    vk::platform::ignoreBrokenPipe();
    // Answered before Qt starts, so they work without a display.
    const vk::app::LaunchArguments launch = vk::app::parseLaunchArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!launch.error.empty()) {
        std::fprintf(stderr, "vandrelkast: %s\n%s", launch.error.c_str(), kUsage);
        return 2;
    }
    if (launch.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (launch.version) {
        std::printf("vandrelkast (VandrelKast) %s\n", vk::kVersionDisplay);
        return 0;
    }
    std::string targetError;
    std::optional<vk::platform::Target> target =
        launch.target ? vk::platform::parseTarget(*launch.target, &targetError)
                      : vk::platform::targetFromEnvironment(&targetError);
    if (!target) {
        std::fprintf(stderr, "vandrelkast: %s\n", targetError.c_str());
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vandrelkast"));
    // The window hides to the tray; only Exit ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    if (launch.screenshots) return vk::app::renderScreenshots(vk::app::fromBytes(*launch.screenshots));

    vk::app::StartupOptions options;
    options.target = *target;
    if (launch.user) options.target.user = *launch.user;

    // What a running copy is handed: "/s" and the paths to scan.
    QStringList arguments;
    if (launch.silent) arguments << QStringLiteral("/s");
    for (const std::string& path : vk::app::absolutePaths(launch.paths)) arguments << vk::app::fromBytes(path);

    vk::app::SingleInstance instance(vk::platform::programFolder().configIni);
    if (!instance.claim(arguments)) return 0;

    vk::app::QtDialogs dialogs;
    vk::app::MainWindow window(dialogs, options);
    QObject::connect(&instance, &vk::app::SingleInstance::activated, &window,
                     &vk::app::MainWindow::startedAgain);
    if (!window.startUp(arguments)) return 1;
    return QApplication::exec();
}
