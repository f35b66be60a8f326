#include "platform/Target.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/EntryInsideDrive.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/TargetProfileFolders.h"
#include "platform/base/Text.h"
#include "platform/linux/HiveRegistry.h"
#include "platform/linux/RegistryStore.h"
#include "platform/linux/WineRegistry.h"

namespace vk::platform {

namespace fs = std::filesystem;

namespace {

std::string absolute(std::string_view path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    std::string s = (ec ? fs::path(path) : p.lexically_normal()).string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// ~/.wine rather than /home/someone/.wine.
std::string homeShort(const std::string& path) {
    const char* home = env("HOME");
    if (!home) return path;
    std::string h = absolute(home);
    if (h == "/" ) return path;
    if (path == h) return "~";
    if (path.starts_with(h + "/")) return "~" + path.substr(h.size());
    return path;
}

bool isWinePrefix(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec) && fs::is_regular_file(fs::path(path) / "system.reg", ec);
}

}  // namespace

std::string Target::spec() const {
    switch (kind) {
        case Kind::Wine: return "wine:" + path;
        case Kind::Windows: return "windows:" + path;
        case Kind::Store: return "store:" + path;
        default: return "local";
    }
}

std::string Target::description() const {
    switch (kind) {
        case Kind::Wine: return "Wine prefix " + path;
        case Kind::Windows: return "Windows at " + path + (user.empty() ? "" : " (user " + user + ")");
        case Kind::Store: return "Simulated registry (" + path + ")";
        default: return path.empty() ? "This computer" : "This computer (Wine prefix " + homeShort(path) + ")";
    }
}

std::string Target::systemDrive() const {
    if (kind == Kind::Windows) return path;
    if (kind == Kind::Wine) return findPathNoCase(path, {"drive_c"});
    return {};
}

std::optional<Target> parseTarget(std::string_view text, std::string* error) {
    Target t;
    auto fail = [&](std::string why) -> std::optional<Target> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (text == "local") return localTarget();
    std::string_view path;
    if (text.starts_with("wine:")) {
        t.kind = Target::Kind::Wine;
        path = text.substr(5);
    } else if (text.starts_with("windows:")) {
        t.kind = Target::Kind::Windows;
        path = text.substr(8);
    } else if (text.starts_with("store:")) {
        t.kind = Target::Kind::Store;
        path = text.substr(6);
    } else {
        return fail("the target must be local, wine:PREFIX, windows:ROOT or store:DIR, not \"" + std::string(text) +
                    "\"");
    }
    if (path.empty()) return fail("the target \"" + std::string(text) + "\" names no folder");
    t.path = absolute(path);
    std::error_code ec;
    // The store makes its folder on the first change.
    if (t.kind == Target::Kind::Store)
        return fs::exists(t.path, ec) && !fs::is_directory(t.path, ec) ? fail(t.path + " is not a folder") : t;
    if (!fs::is_directory(t.path, ec)) return fail(t.path + " is not a folder");
    if (t.kind == Target::Kind::Wine && !fs::exists(fs::path(t.path) / "system.reg", ec))
        return fail(t.path + " is not a Wine prefix (it has no system.reg)");
    if (t.kind == Target::Kind::Windows) {
        std::string whyNot, at;
        bool notFound = false;
        const FileDescriptor root = FileDescriptor::openDirectory(t.path);
        if (!root || !findEntryInsideDrive(root, "Windows/System32/config/SOFTWARE", &whyNot, &at, &notFound)) {
            if (root && !notFound)
                return fail(t.path + "/" + at + " is refused: " + whyNot + " (nothing outside " + t.path + " is used)");
            return fail(t.path + " holds no Windows installation (no Windows/System32/config/SOFTWARE)");
        }
    }
    return t;
}

Target localTarget() {
    Target t;
    std::vector<std::string> candidates;
    if (const char* prefix = env("WINEPREFIX")) candidates.push_back(absolute(prefix));
    if (const char* home = env("HOME")) candidates.push_back(absolute(std::string(home) + "/.wine"));
    for (const auto& c : candidates) {
        if (isWinePrefix(c)) {
            t.path = c;
            break;
        }
    }
    return t;
}

std::optional<Target> targetFromEnvironment(std::string* error) {
    if (const char* spec = env("VANDRELKAST_TARGET")) return parseTarget(spec, error);
    // Kept for the tests and demonstrations that name their store this way.
    if (const char* store = env("VANDRELKAST_REGISTRY")) return parseTarget(std::string("store:") + store, error);
    return localTarget();
}

std::map<char, std::string> targetDriveLetters(const Target& target) {
    std::map<char, std::string> letters;
    const std::string c = target.systemDrive();
    if (!c.empty()) letters['c'] = c;
    if (target.kind != Target::Kind::Wine) return letters;
    const fs::path devices = findPathNoCase(target.path, {"dosdevices"});
    std::error_code ec;
    if (devices.empty()) return letters;
    for (const auto& e : fs::directory_iterator(devices, ec)) {
        const std::string name = e.path().filename().string();
        // "d:" links to the folder that drive stands for; "d::" names a raw device.
        if (name.size() != 2 || name[1] != ':' || !e.is_symlink(ec)) continue;
        const char letter = base::asciiLower(name[0]);
        if (letter < 'a' || letter > 'z' || letters.count(letter)) continue;
        fs::path to = fs::read_symlink(e.path(), ec);
        if (ec) continue;
        if (to.is_relative()) to = devices / to;
        letters[letter] = to.lexically_normal().string();
    }
    return letters;
}

TargetDriveLetterMap::TargetDriveLetterMap(const Target& target)
    : letters_(targetDriveLetters(target)),
      linkFreeRoot_(target.kind == Target::Kind::Windows ? target.systemDrive() : std::string()) {
    while (linkFreeRoot_.size() > 1 && linkFreeRoot_.back() == '/') linkFreeRoot_.pop_back();
}

std::optional<std::string> TargetDriveLetterMap::linkFreeRootOf(const std::string& path) const {
    if (linkFreeRoot_.empty() || !path.starts_with(linkFreeRoot_)) return std::nullopt;
    if (path.size() > linkFreeRoot_.size() && path[linkFreeRoot_.size()] != '/' && linkFreeRoot_ != "/")
        return std::nullopt;
    return linkFreeRoot_;
}

std::optional<std::string> TargetDriveLetterMap::rootOf(char letter) const {
    auto it = letters_.find(base::asciiLower(letter));
    if (it == letters_.end()) return std::nullopt;
    return it->second;
}

std::vector<Target> discoverTargets() {
    std::vector<Target> found;
    auto add = [&](const std::string& spec) {
        if (auto t = parseTarget(spec))
            if (std::find(found.begin(), found.end(), *t) == found.end()) found.push_back(*t);
    };
    if (const char* prefix = env("WINEPREFIX")) add(std::string("wine:") + prefix);
    if (const char* home = env("HOME")) {
        add(std::string("wine:") + home + "/.wine");
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(fs::path(home) / ".local/share/wineprefixes", ec))
            add("wine:" + e.path().string());
    }
    for (const Drive& d : FileSystem().drives())
        if (!findPathNoCase(d.path, {"Windows", "System32", "config", "SOFTWARE"}).empty()) add("windows:" + d.path);
    return found;
}

ActiveTarget::ActiveTarget(Target target, RegistryMessages* messages) : target_(std::move(target)) {
    if (target_.kind == Target::Kind::Local || target_.kind == Target::Kind::Store) {
        // Files, drives and folders stay this computer's own; only the registry is chosen.
        Registry* registry = &absentRegistry();
        if (target_.kind == Target::Kind::Local && !target_.path.empty()) {
            registry_ = std::make_unique<WineRegistry>(target_.path, messages);
            registry = registry_.get();
        } else if (target_.kind == Target::Kind::Store) {
            const char* named = env("VANDRELKAST_REGISTRY");
            // The store $VANDRELKAST_REGISTRY names is the process's own already.
            if (named && absolute(named) == target_.path) return;
            store_ = std::make_unique<RegistryStore>(target_.path);
            registry = store_.get();
        }
        previousRegistry_ = setSystemRegistry(registry);
        installed_ = true;
        return;
    }
    std::string user = target_.user;
    if (target_.kind == Target::Kind::Wine) {
        registry_ = std::make_unique<WineRegistry>(target_.path, messages);
    } else {
        auto hives = std::make_unique<HiveRegistry>(target_.path, target_.user, messages);
        user = hives->userName();
        registry_ = std::move(hives);
    }
    previousRegistry_ = setSystemRegistry(registry_.get());
    installed_ = true;
    if (const char* old = std::getenv("VANDRELKAST_WINDOWS")) previousWindows_ = old;
    const std::string windows = findPathNoCase(target_.systemDrive(), {"Windows"});
    ::setenv("VANDRELKAST_WINDOWS", windows.c_str(), 1);
    letters_ = std::make_unique<TargetDriveLetterMap>(target_);
    if (&currentDriveLetters() != &localDriveLetters()) previousLetters_ = &currentDriveLetters();
    setDriveLetterMap(letters_.get());
    profile_ = std::make_unique<TargetProfileFolders>(target_, user, *registry_, *letters_);
    previousProfile_ = setProfileFolders(profile_.get());
}

ActiveTarget::~ActiveTarget() {
    if (!installed_) return;
    if (profile_) {
        setProfileFolders(previousProfile_);
        setDriveLetterMap(previousLetters_);
        if (previousWindows_) ::setenv("VANDRELKAST_WINDOWS", previousWindows_->c_str(), 1);
        else ::unsetenv("VANDRELKAST_WINDOWS");
    }
    setSystemRegistry(previousRegistry_);
    registry_.reset();
    store_.reset();
}

bool ActiveTarget::flush() { return registry_ ? registry_->flush() : true; }

}  // namespace vk::platform
