#include "platform/RegistryTree.h"

#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "platform/base/Text.h"

namespace vk::platform {

std::optional<RegistryTree::Node> RegistryTree::find(Node from, const std::vector<std::string>& path) const {
    std::optional<Node> node = from;
    for (const auto& part : path) {
        node = child(*node, part);
        if (!node) return std::nullopt;
    }
    return node;
}

std::optional<RegistryTree::Value> RegistryTree::value(Node node, std::string_view name) const {
    for (auto& v : values(node))
        if (base::equalsNoCase(v.name, name)) return v;
    return std::nullopt;
}

std::optional<std::string> RegistryTree::childNameAt(Node node, std::size_t index) const {
    auto names = childNames(node);
    if (index >= names.size()) return std::nullopt;
    return std::move(names[index]);
}

std::optional<RegistryTree::Value> RegistryTree::valueAt(Node node, std::size_t index) const {
    auto all = values(node);
    if (index >= all.size()) return std::nullopt;
    return std::move(all[index]);
}

bool backUpFile(const FileDescriptor& file, const std::string& shownPath, const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
    const std::string name = std::string(stamp) + "-" + std::to_string(::getpid()) + "-" +
                             std::filesystem::path(shownPath).filename().string();
    const FileDescriptor dir = FileDescriptor::openDirectory(folder);
    if (!dir) return false;
    const FileDescriptor copy = dir.openAt(name, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (!copy) return false;
    char buffer[65536];
    bool ok = true;
    for (std::uint64_t offset = 0;;) {
        const std::ptrdiff_t n = file.readFullyAt(buffer, sizeof buffer, offset);
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!copy.writeAll(buffer, static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
        offset += static_cast<std::uint64_t>(n);
    }
    if (!ok || !copy.sync()) {
        dir.unlinkAt(name);
        return false;
    }
    const std::string note = "Copied from " + shownPath + "\nbefore VandrelKast changed it.\n";
    const FileDescriptor noteFile = dir.openAt(name + ".txt", O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (noteFile) noteFile.writeAll(note.data(), note.size());
    return true;
}

}  // namespace vk::platform
