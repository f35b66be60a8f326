// vklog [FILE]: the Log Agent's system snapshot, for a helper on a rescue
// system (it runs well over SSH).
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/TargetOptions.h"
#include "cli/TerminalText.h"
#include "platform/BrokenPipe.h"
#include "tools/LogAgent.h"
#include "tools/ProcessList.h"

namespace {

const std::string kUsage =
    std::string("Usage: vklog [--target T] [--user NAME] [FILE]\n"
    "Writes the Log Agent snapshot of this system (running processes, startup\n"
    "entries, critical registry values, desktop autostart entries) to standard\n"
    "output, or to FILE (replaced), with CR LF line ends as the window saves it.\n"
    "CR, LF and NUL inside values are written as \\r, \\n and \\x00; on a terminal\n"
    "every other control character is written as \\xNN too.\n"
    "\n") +
    vk::cli::kTargetUsage +
    "  --help       show this help\n"
    "  --version    show the version\n"
    "\n"
    "Exit status: 0 when written, 2 on a usage error or when FILE cannot be written.\n"
    "The registry store follows $VANDRELKAST_REGISTRY; autostart entries follow\n"
    "$XDG_CONFIG_HOME and $XDG_CONFIG_DIRS.\n";

struct LogOptions {
    std::optional<std::string> file;
};

// Options come before the file; "--" ends them.
std::optional<LogOptions> parseOptions(const std::vector<std::string>& args) {
    LogOptions options;
    bool optionsDone = false;
    for (const auto& arg : args) {
        if (!optionsDone && arg == "--") {
            optionsDone = true;
            continue;
        }
        if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
            std::cerr << "vklog: unknown option " << arg << "\n";
            return std::nullopt;
        }
        if (options.file) {
            std::cerr << "vklog: more than one FILE\n";
            return std::nullopt;
        }
        options.file = arg;
    }
    return options;
}

std::string terminalLines(const std::string& log) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = log.find("\r\n", start);
        out += vk::cli::terminalSafe(std::string_view(log).substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return out;
        out += "\r\n";
        start = end + 2;
    }
}

}  // namespace

int main(int argc, char** argv) {
    vk::platform::ignoreBrokenPipe();
    using namespace vk;
    auto args = cli::argumentsOf(argc, argv);
    if (cli::handleStandardOptions(args, "vklog", kUsage)) return cli::kExitOk;
    auto target = cli::takeTargetOptions(args, "vklog");
    if (!target) return cli::kExitError;
    cli::StderrRegistryMessages targetMessages("vklog");
    platform::ActiveTarget active(*target, &targetMessages);
    auto options = parseOptions(args);
    if (!options) {
        std::cerr << kUsage;
        return cli::kExitError;
    }
    // The date in the user's short format, as the window shows it.
    std::setlocale(LC_TIME, "");
    tools::ProcessList processes;
    std::string log = tools::takeSystemSnapshot(processes, std::time(nullptr));
    if (options->file) {
        std::string error = tools::saveLog(*options->file, log);
        if (!error.empty()) {
            std::cerr << "vklog: cannot write " << *options->file << ": " << error << "\n";
            return cli::kExitError;
        }
        return cli::kExitOk;
    }
    // On a terminal no byte of a value may act as a control: each line is
    // escaped as vkinfo escapes its lines.
    if (::isatty(STDOUT_FILENO)) log = terminalLines(log);
    log += "\r\n";
    if (std::fwrite(log.data(), 1, log.size(), stdout) != log.size() || std::fflush(stdout) != 0) {
        std::cerr << "vklog: cannot write to standard output\n";
        return cli::kExitError;
    }
    return cli::kExitOk;
}
