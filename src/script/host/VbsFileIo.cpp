#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "checksum/Crc32.h"
#include "platform/FileAttributes.h"
#include "platform/FileCopy.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/RuntimeError.h"
#include "platform/SpecialFolders.h"
#include "script/IniFile.h"
#include "script/ScriptFileOps.h"
#include "script/SpecialPaths.h"
#include "script/host/HostObjects.h"
#include "script/vbs/Text.h"

namespace vk::script {

using vbs::CallArgs;
using vbs::InvokeKind;
using vbs::Variant;
using platform::EntryKind;
using vbs::equalsNoCase;
namespace fs = std::filesystem;

namespace {

[[noreturn]] void raiseFile(long number, const char* text) {
    throw vbs::ScriptError(static_cast<std::int32_t>(number), text);
}

void copyFileReplacing(const std::string& fromArg, const std::string& toArg) {
    const auto from = pathToActOn(fromArg), to = pathToActOn(toArg);
    if (from && to) (void)platform::copyRegularFile(*from, *to, true);
}

// MoveFile refuses an existing destination; across file systems it copies and deletes.
void moveFile(const std::string& fromArg, const std::string& toArg) {
    const auto fromAt = pathToActOn(fromArg), toAt = pathToActOn(toArg);
    if (!fromAt || !toAt) return;
    const std::string &from = *fromAt, &to = *toAt;
    const platform::FileSystem fsys;
    if (fsys.entryStatus(from).kind == EntryKind::Missing || fsys.entryStatus(to).kind != EntryKind::Missing) return;
    if (platform::FileDescriptor::renameNoReplace(from, to) || errno != EXDEV) return;
    if (platform::copyRegularFile(from, to, false) == 0) platform::FileDescriptor::unlink(from);
}

void setAttributes(const std::string& pathArg, std::uint32_t attributes) {
    const auto at = pathToActOn(pathArg);
    if (!at) raiseFile(platform::kErrPathFileAccess, "Path/File access error");
    const std::string& path = *at;
    const EntryKind kind = platform::FileSystem().entryStatus(path).kind;
    if (kind == EntryKind::Missing) raiseFile(platform::kErrFileNotFound, "File not found");
    // A link has no attributes of its own here, and following it could change
    // a file outside the folder the script treats.
    if (kind == EntryKind::Link) return;
    fs::path p(path);
    std::string parent = p.has_parent_path() ? p.parent_path().string() : std::string(".");
    if (parent.empty()) parent = "/";
    auto dir = platform::FileDescriptor::openDirectory(parent);
    if (!dir || !platform::setFileAttributesAt(dir.get(), p.filename().string(), attributes)) raiseFile(platform::kErrPathFileAccess, "Path/File access error");
}

}  // namespace

std::int32_t VbsFileIo::getFileCrc32(const std::string& path) {
    // Read only: opening must never create the file.
    auto file = platform::FileDescriptor::open(path, O_RDONLY | O_NONBLOCK);
    if (!file) {
        if (errno == ENOENT || errno == ENOTDIR) raiseFile(platform::kErrFileNotFound, "File not found");
        if (errno == EISDIR) raiseFile(platform::kErrPathFileAccess, "Path/File access error");
        raiseFile(platform::kErrPermissionDenied, "Permission denied");
    }
    struct stat st {};
    if (!file.stat(st) || !S_ISREG(st.st_mode)) raiseFile(platform::kErrPathFileAccess, "Path/File access error");
    checksum::Crc32Stream crc(pump_);
    std::vector<std::uint8_t> buffer(1 << 16);
    std::uint64_t total = 0;
    for (;;) {
        auto n = file.readSome(buffer.data(), buffer.size());
        if (n < 0) raiseFile(platform::kErrPathFileAccess, "Path/File access error");
        if (n == 0) break;
        crc.update(buffer.data(), static_cast<std::size_t>(n));
        total += static_cast<std::uint64_t>(n);
    }
    // The whole-file buffer of an empty file has no elements.
    if (total == 0) raiseFile(platform::kErrSubscriptOutOfRange, "Subscript out of range");
    return crc.value();
}

Variant VbsFileIo::invoke(std::string_view name, InvokeKind, CallArgs args) {
    try {
        if (equalsNoCase(name, "CopyFile")) {
            copyFileReplacing(hostargs::path(args, 0), hostargs::path(args, 1));
            return Variant();
        }
        if (equalsNoCase(name, "MoveFile")) {
            moveFile(hostargs::path(args, 0), hostargs::path(args, 1));
            return Variant();
        }
        if (equalsNoCase(name, "DeleteFile")) {
            std::string p = hostargs::path(args, 0);
            const EntryKind kind = platform::FileSystem().entryStatus(p).kind;
            if (kind != EntryKind::Missing && kind != EntryKind::Folder) {
                const std::vector<std::string> removableRoots = platform::removableDriveRoots();
                if (!hostargs::deleteOnRemovableDrive(p, removableRoots)) clearAttributesAndDelete(p, removableRoots);
            }
            return Variant();
        }
        if (equalsNoCase(name, "SetAttributes")) {
            std::string p = hostargs::path(args, 0);
            setAttributes(p, static_cast<std::uint32_t>(vbs::toLong(hostargs::required(args, 1))));
            return Variant();
        }
        if (equalsNoCase(name, "GetINI"))
            return Variant::fromUtf8(getIniString(hostargs::path(args, 0), hostargs::text(args, 1),
                                                  hostargs::text(args, 2), hostargs::text(args, 3)));
        if (equalsNoCase(name, "WriteINI")) {
            writeIniString(hostargs::path(args, 0), hostargs::text(args, 1), hostargs::text(args, 2),
                           hostargs::text(args, 3));
            return Variant();
        }
        if (equalsNoCase(name, "GetFileCRC32")) return Variant(getFileCrc32(hostargs::path(args, 0)));
        if (equalsNoCase(name, "WindowsDirectory")) return Variant::fromUtf8(platform::windowsDirectory());
        if (equalsNoCase(name, "SystemDirectory")) return Variant::fromUtf8(platform::systemDirectory());
        if (equalsNoCase(name, "ShellFolders"))
            return Variant::fromUtf8(getSpecialFolder(vbs::toInteger(hostargs::required(args, 0))));
    } catch (const platform::RuntimeError& e) {
        throw vbs::ScriptError(static_cast<std::int32_t>(e.number()), e.description());
    }
    throw vbs::ScriptError(vbs::err::NoSuchMember);
}

}  // namespace vk::script
