#include "app/LaunchArguments.h"

#include <unistd.h>

#include <climits>

namespace vk::app {

namespace {

// Qt's own options, left for QApplication: those with a value (also as
// "-name=value"), and the flags. A session manager restores the window with
// "-session ID".
bool isQtOption(const std::string& a, bool& takesValue) {
    static const char* const withValue[] = {"platform",   "platformpluginpath", "platformtheme", "plugin",
                                            "display",    "style",              "stylesheet",    "geometry",
                                            "session",    "qwindowgeometry",    "qwindowicon",   "qwindowtitle",
                                            "qmljsdebugger"};
    std::string name = a.starts_with("--") ? a.substr(2) : a.starts_with("-") ? a.substr(1) : std::string();
    takesValue = false;
    if (name == "reverse" || name == "widgetcount") return true;
    const std::size_t equals = name.find('=');
    for (const char* option : withValue) {
        if (name.compare(0, equals, option) != 0) continue;
        takesValue = equals == std::string::npos;
        return true;
    }
    return false;
}

bool isSilentSwitch(const std::string& a) { return a.size() == 2 && a[0] == '/' && (a[1] == 's' || a[1] == 'S'); }

// "--name VALUE" or "--name=VALUE"; false when args[i] is not that option.
bool takeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
               std::optional<std::string>& out, std::string& error) {
    const std::string& a = args[i];
    if (a == name) {
        if (i + 1 >= args.size()) {
            error = name + " needs a value";
            return true;
        }
        out = args[++i];
        return true;
    }
    if (a.starts_with(name + "=")) {
        out = a.substr(name.size() + 1);
        return true;
    }
    return false;
}

}  // namespace

LaunchArguments parseLaunchArguments(const std::vector<std::string>& args) {
    LaunchArguments parsed;
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size() && parsed.error.empty(); ++i) {
        const std::string& a = args[i];
        if (optionsDone) {
            parsed.paths.push_back(a);
        } else if (a == "--") {
            optionsDone = true;
        } else if (a == "--help" || a == "-h") {
            parsed.help = true;
        } else if (a == "--version") {
            parsed.version = true;
        } else if (isSilentSwitch(a)) {
            parsed.silent = true;
        } else if (takeValue(args, i, "--target", parsed.target, parsed.error) ||
                   takeValue(args, i, "--user", parsed.user, parsed.error) ||
                   takeValue(args, i, "--screenshots", parsed.screenshots, parsed.error)) {
        } else if (bool takesValue = false; isQtOption(a, takesValue)) {
            if (takesValue && ++i >= args.size()) parsed.error = a + " needs a value";
        } else if (a.size() > 1 && a[0] == '-') {
            parsed.error = "unknown option " + a;
        } else if (!a.empty()) {
            parsed.paths.push_back(a);
        }
    }
    return parsed;
}

std::vector<std::string> absolutePaths(const std::vector<std::string>& paths) {
    char buf[PATH_MAX];
    const std::string current = ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
    std::vector<std::string> absolute;
    absolute.reserve(paths.size());
    for (const std::string& p : paths) {
        if (p.starts_with('/') || current.empty()) absolute.push_back(p);
        else absolute.push_back(current + (current == "/" ? "" : "/") + p);
    }
    return absolute;
}

}  // namespace vk::app
