#include "scan/ClamavDatabaseFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/FolderListing.h"
#include "platform/base/Text.h"
#include "scan/DatabaseFile.h"

namespace vk::scan {
namespace {

constexpr const char* kDefaultFolder = "/var/lib/clamav";
constexpr std::size_t kConfigLimit = 1 << 20;

// The extensions cl_load takes from a folder.
constexpr std::array<std::string_view, 27> kDatabaseExtensions{
    ".cvd", ".cld", ".cud", ".hdb", ".hsb", ".hdu", ".hsu", ".mdb", ".msb", ".mdu",
    ".msu", ".ndb", ".ndu", ".ldb", ".ldu", ".idb", ".cdb", ".cbc", ".pdb", ".gdb",
    ".wdb", ".ftm", ".sfp", ".yar", ".yara", ".db", ".crb"};

bool hasDatabaseExtension(std::string_view name) {
    for (auto ext : kDatabaseExtensions)
        if (name.size() > ext.size() && base::equalsNoCase(name.substr(name.size() - ext.size()), ext)) return true;
    return false;
}

}  // namespace

std::string freshclamConfigPath() {
    const char* overridden = std::getenv("VANDRELKAST_FRESHCLAM_CONF");
    return overridden && *overridden ? overridden : "/etc/clamav/freshclam.conf";
}

std::string systemClamavFolder(const std::string& freshclamConf) {
    std::string text;
    if (platform::readWholeFile(freshclamConf, text, kConfigLimit) != 0) return kDefaultFolder;
    std::string folder;
    std::istringstream in(text);
    // freshclam takes the last setting of an option.
    for (std::string line; std::getline(in, line);) {
        std::string_view l = base::trim(line);
        if (l.empty() || l.front() == '#') continue;
        auto space = l.find_first_of(" \t");
        if (space == std::string_view::npos || l.substr(0, space) != "DatabaseDirectory") continue;
        std::string_view value = base::trim(l.substr(space + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (!value.empty()) folder = std::string(value);
    }
    return folder.empty() ? kDefaultFolder : folder;
}

bool holdsClamavDatabases(const std::string& folder) {
    auto dir = platform::FileDescriptor::openDirectory(folder);
    if (!dir) return false;
    std::vector<platform::FolderEntry> entries;
    platform::listFolder(dir, entries);
    for (const auto& e : entries)
        if (e.kind == platform::FolderEntry::Kind::File && hasDatabaseExtension(e.name)) return true;
    return false;
}

std::string databaseNotRegular(const std::string& folder) {
    auto dir = platform::FileDescriptor::openDirectory(folder);
    if (!dir) return {};
    std::vector<platform::FolderEntry> entries;
    platform::listFolder(dir, entries);
    for (const auto& e : entries) {
        if (!hasDatabaseExtension(e.name)) continue;
        // As libclamav opens it: through a link.
        struct stat st;
        if (::fstatat(dir.get(), e.name.c_str(), &st, 0) == 0 && !S_ISREG(st.st_mode)) return e.name;
    }
    return {};
}

bool isOwnDatabaseFile(const std::string& path) {
    auto file = platform::FileDescriptor::open(path, O_RDONLY | O_NONBLOCK);
    struct stat st;
    if (!file || !file.stat(st) || !S_ISREG(st.st_mode)) return false;
    char head[kDatabaseMagic.size()];
    return file.readFully(head, sizeof head) == static_cast<std::ptrdiff_t>(sizeof head) &&
           std::memcmp(head, kDatabaseMagic.data(), sizeof head) == 0;
}

}  // namespace vk::scan
