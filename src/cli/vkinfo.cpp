// vkinfo: the file information window's fields for files given on the command line.
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string_view>

#include "cli/CommandLine.h"
#include "cli/TerminalText.h"
#include "platform/BrokenPipe.h"
#include "tools/FileDigests.h"
#include "tools/FileSizeText.h"
#include "tools/VersionInfo.h"

using namespace vk;

namespace {

constexpr const char* kUsage =
    "Usage: vkinfo FILE...\n"
    "Prints what the Process Info window shows of each file: name, folder, size,\n"
    "modification time, the version resource of Windows executables, CRC32 and MD5.\n"
    "FILE may be /proc/PID/exe: the program process PID runs, also when its file\n"
    "was deleted (shown as \"PATH (deleted)\").\n"
    "Files are separated by a blank line. Exit status 0, or 2 when a file cannot be read.\n\n"
    "  --help, --version\n";

std::string localTime(std::time_t t) {
    std::tm tm{};
    if (!::localtime_r(&t, &tm)) return {};
    char text[32];
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm) ? text : "";
}

bool isProcessImage(const std::string& path) {
    constexpr std::string_view kProc = "/proc/", kExe = "/exe";
    if (!path.starts_with(kProc) || !path.ends_with(kExe) || path.size() <= kProc.size() + kExe.size()) return false;
    const std::string_view pid = std::string_view(path).substr(kProc.size(), path.size() - kProc.size() - kExe.size());
    return pid.find_first_not_of("0123456789") == std::string_view::npos;
}

bool describe(const std::string& path, std::ostream& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Read first: a file that cannot be read prints nothing.
    auto digests = tools::computeFileDigests(path);
    if (!digests) return false;
    tools::FileVersionRecord version;
    tools::readVersionInfo(path, version);

    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) full = path;
    // A running program's file, named as the process list names it (a deleted
    // one as "PATH (deleted)"); it is read through the link all the same.
    if (isProcessImage(path)) {
        std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (!ec) full = target;
    }
    auto line = [&out](const char* label, const std::string& value) {
        out << label << cli::terminalSafe(value) << "\n";
    };
    line("Filename: ", full.filename().string());
    line("Path: ", full.parent_path().string());
    line("File Size: ", tools::fileSizeText(static_cast<std::uint64_t>(st.st_size)));
    line("Date Modified: ", localTime(st.st_mtime));
    line("File Version: ", version.fileVersion);
    line("File Description: ", version.fileDescription);
    line("Legal Copyright: ", version.legalCopyright);
    line("Company Name: ", version.companyName);
    line("Internal Name: ", version.internalName);
    line("Original Filename: ", version.originalFilename);
    line("Product Name: ", version.productName);
    line("Product Version: ", version.productVersion);
    line("CRC32 Checksum: ", std::to_string(digests->crc32));
    line("MD5 Digest: ", digests->md5);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    vk::platform::ignoreBrokenPipe();
    auto args = cli::argumentsOf(argc, argv);
    if (cli::handleStandardOptions(args, "vkinfo", kUsage)) return cli::kExitOk;
    if (args.empty()) {
        std::cerr << kUsage;
        return cli::kExitError;
    }
    int status = cli::kExitOk;
    bool first = true;
    for (const std::string& file : args) {
        std::ostringstream block;
        if (!describe(file, block)) {
            std::cerr << "vkinfo: cannot read " << cli::terminalSafe(file) << "\n";
            status = cli::kExitError;
            continue;
        }
        if (!first) std::cout << "\n";
        std::cout << block.str() << std::flush;
        first = false;
    }
    return status;
}
