#include "tools/WineProgram.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/FileDescriptor.h"
#include "platform/Target.h"
#include "platform/base/PathParts.h"
#include "platform/base/Text.h"

namespace vk::tools {
namespace {

bool isWineLoader(std::string_view name) {
    return name == "wine" || name == "wine64" || name == "wine-preloader" || name == "wine64-preloader";
}

// One NUL-separated entry after another; a last one cut at the limit is dropped.
std::string_view environValue(std::string_view variables, std::string_view name, bool complete) {
    std::size_t pos = 0;
    while (pos < variables.size()) {
        std::size_t end = variables.find('\0', pos);
        if (end == std::string_view::npos) {
            if (!complete) break;
            end = variables.size();
        }
        std::string_view entry = variables.substr(pos, end - pos);
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
            return entry.substr(name.size() + 1);
        pos = end + 1;
    }
    return {};
}

struct Mapping {
    platform::FileId identity;
    std::string path;
};

// "start-end perms offset major:minor inode   path" per line; the path may
// hold blanks (a newline comes as \012 and then names no file).
std::optional<Mapping> parseMapping(std::string_view line) {
    std::size_t pos = 0;
    auto field = [&]() -> std::string_view {
        while (pos < line.size() && line[pos] == ' ') ++pos;
        std::size_t end = line.find(' ', pos);
        if (end == std::string_view::npos) end = line.size();
        std::string_view f = line.substr(pos, end - pos);
        pos = end;
        return f;
    };
    field();
    field();
    field();
    const std::string device(field());
    const std::string inode(field());
    while (pos < line.size() && line[pos] == ' ') ++pos;
    std::string_view path = line.substr(pos);
    if (path.empty() || path.front() != '/') return std::nullopt;
    unsigned major = 0, minor = 0;
    unsigned long long number = 0;
    if (std::sscanf(device.c_str(), "%x:%x", &major, &minor) != 2 || std::sscanf(inode.c_str(), "%llu", &number) != 1)
        return std::nullopt;
    return Mapping{{static_cast<std::uint64_t>(makedev(major, minor)), number}, std::string(path)};
}

// The files the process has mapped, in address order.
std::vector<Mapping> mappings(const std::string& procDir) {
    std::vector<Mapping> out;
    const auto maps = readProcFile(procDir + "/maps");
    if (!maps) return out;
    std::string_view rest = *maps;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        // A line cut at the read limit is no line.
        if (end == std::string_view::npos) break;
        if (auto mapping = parseMapping(rest.substr(0, end))) out.push_back(std::move(*mapping));
        rest.remove_prefix(end + 1);
    }
    return out;
}

// The identity of the regular file at path (its last name not followed)
// when it starts as a Windows executable does.
std::optional<platform::FileId> windowsExecutable(const std::string& path) {
    platform::FileDescriptor file = platform::FileDescriptor::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    struct stat st {};
    char magic[2] = {};
    if (!file || !file.stat(st) || !S_ISREG(st.st_mode) || file.readFully(magic, 2) != 2) return std::nullopt;
    if (magic[0] != 'M' || magic[1] != 'Z') return std::nullopt;
    return platform::FileId::of(st);
}

}  // namespace

std::optional<std::string> readProcFile(const std::string& path, std::size_t limit) {
    platform::FileDescriptor file = platform::FileDescriptor::open(path, O_RDONLY);
    if (!file) return std::nullopt;
    std::string text;
    char buffer[16384];
    while (text.size() < limit) {
        const auto n = file.readSome(buffer, std::min(sizeof buffer, limit - text.size()));
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

namespace {

struct Claim {
    std::string path;  // the Unix path of the file argv[0] claims, not yet checked
    WineLaunch launch;
};

std::optional<Claim> claimedProgram(const std::string& procDir, const std::string& exe) {
    const std::string_view loader = base::nameOfPath(exe);
    if (!loader.starts_with("wine")) return std::nullopt;
    const auto cmdline = readProcFile(procDir + "/cmdline");
    if (!cmdline) return std::nullopt;
    std::string argv0 = cmdline->substr(0, cmdline->find('\0'));
    const bool windowsProgram = argv0.size() > 4 && base::equalsNoCase(argv0.substr(argv0.size() - 4), ".exe");
    if (!isWineLoader(loader) && !windowsProgram) return std::nullopt;
    // The launcher itself, before it hands over to the loader, names no program yet.
    if (argv0.empty() || isWineLoader(base::nameOfPath(argv0))) return std::nullopt;
    if (argv0.starts_with("\\??\\") || argv0.starts_with("\\\\?\\")) argv0.erase(0, 4);
    if (argv0.empty()) return std::nullopt;
    Claim claim;
    claim.launch.command = argv0;
    // The loader pads the command line with empty arguments.
    for (std::size_t pos = cmdline->find('\0'); pos != std::string::npos && pos + 1 < cmdline->size();) {
        const std::size_t end = cmdline->find('\0', pos + 1);
        std::string argument = cmdline->substr(pos + 1, end == std::string::npos ? end : end - pos - 1);
        if (!argument.empty()) claim.launch.arguments.push_back(std::move(argument));
        pos = end;
    }
    // A Unix argv[0] is taken only for a Windows program, so that a process
    // posing as a loader cannot point the inspector at any file it likes.
    if (argv0.front() == '/') {
        if (!windowsProgram) return std::nullopt;
        claim.path = argv0;
        return claim;
    }
    if (argv0.size() < 3 || argv0[1] != ':') return std::nullopt;

    const auto variables = readProcFile(procDir + "/environ");
    if (!variables) return std::nullopt;
    const bool complete = variables->size() < kProcReadLimit;
    platform::Target prefix;
    prefix.kind = platform::Target::Kind::Wine;
    prefix.path = environValue(*variables, "WINEPREFIX", complete);
    if (prefix.path.empty()) {
        const std::string_view home = environValue(*variables, "HOME", complete);
        if (home.empty()) return std::nullopt;
        prefix.path = std::string(home) + "/.wine";
    }
    // Wine itself refuses a relative prefix.
    if (prefix.path.front() != '/') return std::nullopt;
    const platform::TargetDriveLetterMap letters(prefix);
    const platform::ResolvedPath program = platform::resolveWindowsPath(argv0, letters);
    if (program.kind != platform::ResolvedPath::Kind::Found && program.kind != platform::ResolvedPath::Kind::Missing)
        return std::nullopt;
    claim.path = program.path;
    claim.launch.prefix = prefix.path;
    return claim;
}

}  // namespace

std::optional<WineProgram> wineProgram(const std::string& procDir, const std::string& exe) {
    const auto claimed = claimedProgram(procDir, exe);
    if (!claimed) return std::nullopt;
    const auto claimedIdentity = windowsExecutable(claimed->path);
    const std::vector<Mapping> mapped = mappings(procDir);
    // The kernel's name, without the links the claim went through; it must
    // still be that file, and a Windows executable.
    auto confirmed = [&claimed](const Mapping& m) -> std::optional<WineProgram> {
        const auto identity = windowsExecutable(m.path);
        if (!identity || *identity != m.identity) return std::nullopt;
        return WineProgram{m.path, m.identity, claimed->launch};
    };
    if (claimedIdentity)
        for (const Mapping& m : mapped)
            if (m.identity == *claimedIdentity) return confirmed(m);
    // Wine's own programs: the prefix holds a placeholder of the name, the
    // loader maps the built-in file of that name from Wine's library folder.
    const std::string_view wanted = base::nameOfPath(claimed->path);
    for (const Mapping& m : mapped)
        if (base::equalsNoCase(base::nameOfPath(m.path), wanted))
            if (auto program = confirmed(m)) return program;
    return std::nullopt;
}

}  // namespace vk::tools
