#include "script/ScriptFileOps.h"

#include <sys/stat.h>

#include <vector>

#include "platform/EntryInsideDrive.h"
#include "platform/FileAttributes.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "script/DriveRemoval.h"

namespace vk::script {
namespace {

bool deleteAt(const platform::FileDescriptor& dir, const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    struct stat st {};
    if (!dir.statAt(name, st)) return false;
    if (S_ISDIR(st.st_mode)) return false;
    // Failure is fine: the delete may still work. A hard link's other names keep the attributes.
    if (S_ISREG(st.st_mode) && st.st_nlink == 1) (void)platform::setFileAttributesAt(dir.get(), name, platform::kAttrNormal);
    return dir.unlinkAt(name);
}

}  // namespace

platform::ResolvedPath resolveScriptPath(std::string_view scriptPath) {
    return platform::resolveWindowsPath(scriptPath);
}

std::string ambiguousPathNotice(std::string_view written, const platform::ResolvedPath& resolved) {
    std::string text = "Left alone: ";
    text += written;
    text += " (";
    text += resolved.ambiguousFolder;
    text += " holds ";
    text += platform::joinCandidates(resolved.candidates);
    text += ", names that differ only in letter case)";
    return text;
}

std::optional<std::string> linkFreeRootOf(const std::string& path, const std::vector<std::string>& removableRoots) {
    if (auto root = platform::currentDriveLetters().linkFreeRootOf(path)) return root;
    return platform::removableRootOf(path, removableRoots);
}

std::optional<std::string> linkFreeRootOf(const std::string& path) {
    return linkFreeRootOf(path, platform::removableDriveRoots());
}

std::optional<std::string> pathToActOn(const std::string& path) {
    const auto root = linkFreeRootOf(path);
    if (!root || path.size() <= root->size()) return path;
    return platform::pathInsideDrive(*root, path);
}

bool clearAttributesAndDelete(const std::string& path) {
    return clearAttributesAndDelete(path, platform::removableDriveRoots());
}

bool clearAttributesAndDelete(const std::string& path, const std::vector<std::string>& removableRoots) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    // On a hostile tree a folder on the way may be a link to anywhere.
    if (auto root = linkFreeRootOf(path, removableRoots))
        return clearAttributesAndDeleteInRoot(*root, std::string_view(path).substr(root->size()));
    std::string name;
    const auto dir = platform::FileDescriptor::openFolderOf(path, name);
    if (!dir) return false;
    return deleteAt(dir, name);
}

bool clearAttributesAndDeleteInRoot(const std::string& root, std::string_view relativeName,
                                    platform::ResolvedPath* ambiguous) {
    if (relativeName.find('\0') != std::string_view::npos) return false;
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&] {
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : relativeName) {
        if (c == '\\' || c == '/') {
            flush();
        } else {
            part += c;
        }
    }
    flush();
    if (parts.empty()) return false;  // that would be the root itself

    auto dir = platform::FileDescriptor::openDirectory(root);
    if (!dir) return false;
    std::string where = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        platform::NameMatch match = platform::lookupName(dir.get(), parts[i]);
        if (match.kind == platform::NameMatch::Kind::Missing) return false;
        if (match.kind == platform::NameMatch::Kind::Ambiguous) {
            if (ambiguous) {
                ambiguous->kind = platform::ResolvedPath::Kind::Ambiguous;
                ambiguous->ambiguousFolder = where;
                ambiguous->candidates = std::move(match.candidates);
            }
            return false;
        }
        if (i + 1 == parts.size()) return deleteAt(dir, match.name);
        dir = dir.openDirectoryAt(match.name);
        if (!dir) return false;
        where += (where.empty() || where.back() != '/') ? "/" + match.name : match.name;
    }
    return false;
}

}  // namespace vk::script
