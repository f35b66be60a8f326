// The folder walks of the scan engine. Every step opens relative to the
// descriptor of the folder it came from, never through a link, so no path
// length limit applies and a folder swapped for a link leads nowhere; the
// depth is bounded by an explicit stack, not the C++ stack.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/FileSystem.h"
#include "platform/FolderListing.h"
#include "platform/base/PathParts.h"
#include "scan/ScanEngine.h"
#include "scan/ScanPipeline.h"

namespace vk::scan {
namespace {

using platform::FileDescriptor;
using platform::FolderEntry;

// Files in flight per worker: enough to keep every worker busy while the
// walker lists a folder or waits for an answer, or while one long file (a
// large archive) holds back the delivery of those after it; few enough that
// open files and memory stay small.
constexpr std::size_t kFilesPerWorker = 16;
// Whatever the threads, so that open files stay far below the usual limit of 1,024.
constexpr std::size_t kMaxFilesInFlight = 256;

// Beyond this depth ancestors give their descriptors back and are reopened
// through ".." (checked by identity) on the way up.
constexpr std::size_t kOpenLevels = 64;

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// Errors that mean the entry is no longer a folder there (removed, replaced
// by a file or a link): nothing of it to scan.
bool isGone(int e) { return e == ENOENT || e == ENOTDIR || e == ELOOP; }

std::vector<std::string> subFoldersOf(const std::vector<FolderEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries)
        if (e.kind == FolderEntry::Kind::Folder) names.push_back(e.name);
    return names;
}

}  // namespace

struct ScanEngine::Walk {
    struct Frame {
        FileDescriptor fd;  // invalid while given back (deep trees)
        platform::FileId identity;
        std::vector<std::string> subFolders;
        std::size_t next = 0;
        std::size_t pathLength = 0;
    };
};

// A file opened by the walker, read and matched by a worker, and settled
// (events, counters, action) by the walker in its turn.
class ScanEngine::FileTask final : public ScanPipeline::Task {
public:
    FileTask(ScanEngine& engine, std::shared_ptr<const FileDescriptor> folder, std::string name, std::string path,
             OpenedFile file)
        : engine_(engine), folder_(std::move(folder)), name_(std::move(name)), path_(std::move(path)),
          file_(std::move(file)) {}

    void work(ScanPipeline::Workspace& space) override {
        if (file_.status == OpenedFile::Status::Opened)
            match_ = engine_.matchOpenedFile(file_.fd, path_, space.window, nullptr);
    }
    void deliver() override {
        if (engine_.events_) engine_.events_->scanningProgress(path_);
        engine_.settleFile(*folder_, name_, path_, file_, match_);
    }

private:
    ScanEngine& engine_;
    std::shared_ptr<const FileDescriptor> folder_;  // shared by the files of one folder
    std::string name_;
    std::string path_;
    OpenedFile file_;
    FileMatch match_;
};

class ScanEngine::NotScannedTask final : public ScanPipeline::Task {
public:
    NotScannedTask(ScanEngine& engine, std::string path, std::string reason)
        : engine_(engine), path_(std::move(path)), reason_(std::move(reason)) {}
    void deliver() override { engine_.notScanned(path_, reason_); }

private:
    ScanEngine& engine_;
    std::string path_;
    std::string reason_;
};

std::size_t ScanEngine::onlineCores() { return ScanPipeline::onlineCores(); }

void ScanEngine::notScanned(const std::string& path, const std::string& reason) {
    ++filesNotScanned_;
    if (events_) events_->fileNotScanned(path, reason);
}

void ScanEngine::walkNotScanned(const std::string& path, const std::string& reason) {
    if (pipeline_) pipeline_->add(std::make_unique<NotScannedTask>(*this, path, reason));
    else notScanned(path, reason);
}

void ScanEngine::walkFile(const FileDescriptor& folder, std::shared_ptr<const FileDescriptor>& shared,
                          const std::string& name, const std::string& path, const platform::FileId& expected) {
    if (!pipeline_) {
        scanEntry(folder, name, path, &expected);
        return;
    }
    // The walk moves on and closes its folders; actions need this one later.
    if (!shared) shared = std::make_shared<const FileDescriptor>(folder.duplicate());
    OpenedFile file = openForScan(*shared, name, &expected);
    pipeline_->add(std::make_unique<FileTask>(*this, shared, name, path, std::move(file)));
}

template <class WalkFn>
void ScanEngine::walkWith(WalkFn&& walk) {
    // Without a database every file only owes its error report: no workers.
    if (threads_ <= 1 || !loaded_ || pipeline_) {
        walk();
        return;
    }
    ScanPipeline pipeline(threads_, std::min(threads_ * kFilesPerWorker, kMaxFilesInFlight), stop_, pump_);
    pipeline_ = &pipeline;
    try {
        walk();
        pipeline.finish();
    } catch (...) {
        pipeline_ = nullptr;
        throw;
    }
    pipeline_ = nullptr;
}

void ScanEngine::scanFilesInFolder(const std::string& path) {
    walkWith([&] { walkFilesInFolder(path); });
}

void ScanEngine::scanFolder(const std::string& path, bool recurse) {
    walkWith([&] { walkFolders(path, recurse); });
}

void ScanEngine::walkFilesInFolder(const std::string& path) {
    FileDescriptor folder = FileDescriptor::openDirectory(path);
    if (!folder.valid()) {
        if (!isGone(errno)) walkNotScanned(path, std::strerror(errno));
        return;
    }
    std::vector<FolderEntry> entries;
    if (int e = platform::listFolder(folder, entries)) walkNotScanned(path, std::strerror(e));
    scanFilesIn(folder, path, entries);
}

void ScanEngine::walkFolders(const std::string& path, bool recurse) {
    std::vector<Walk::Frame> stack;
    {
        Walk::Frame root;
        root.fd = FileDescriptor::openDirectory(path);
        struct stat st;
        if (!root.fd.valid() || !root.fd.stat(st)) {
            if (!isGone(errno)) walkNotScanned(path, std::strerror(errno));
            return;
        }
        std::vector<FolderEntry> entries;
        // A folder listed partly is reported once, by scanFilesInFolder.
        platform::listFolder(root.fd, entries);
        root.identity = platform::FileId::of(st);
        root.subFolders = subFoldersOf(entries);
        root.pathLength = path.size();
        stack.push_back(std::move(root));
    }
    std::string current = path;  // for display only; never opened

    while (!stack.empty()) {
        Walk::Frame& top = stack.back();
        if (top.next == top.subFolders.size()) {
            Walk::Frame done = std::move(stack.back());
            stack.pop_back();
            if (stack.empty()) return;
            Walk::Frame& parent = stack.back();
            current.resize(parent.pathLength);
            if (!parent.fd.valid()) {
                parent.fd = platform::openParentFolder(done.fd, parent.identity);
                if (!parent.fd.valid()) {
                    walkNotScanned(current, "moved while it was scanned");
                    return;
                }
            }
            if (!yieldOrStop()) return;
            continue;
        }
        // Stop is honoured before anything new is entered.
        if (stopScanningProcess()) return;
        const std::string name = top.subFolders[top.next++];
        const std::string subPath = joinPath(current, name);
        if (excluded_ && excluded_(subPath, true)) {
            if (!yieldOrStop()) return;
            continue;
        }
        FileDescriptor sub = top.fd.openDirectoryAt(name);
        struct stat st;
        if (!sub.valid() || !sub.stat(st)) {
            if (!isGone(errno)) walkNotScanned(subPath, std::strerror(errno));
            if (!yieldOrStop()) return;
            continue;
        }
        std::vector<FolderEntry> entries;
        if (int e = platform::listFolder(sub, entries)) walkNotScanned(subPath, std::strerror(e));
        scanFilesIn(sub, subPath, entries);
        auto subFolders = subFoldersOf(entries);
        if (!recurse || subFolders.empty() || stopScanningProcess()) {
            if (!yieldOrStop()) return;
            continue;
        }
        if (stack.size() >= kOpenLevels) top.fd.reset();
        Walk::Frame frame;
        frame.fd = std::move(sub);
        frame.identity = platform::FileId::of(st);
        frame.subFolders = std::move(subFolders);
        frame.pathLength = subPath.size();
        current = subPath;
        stack.push_back(std::move(frame));
    }
}

void ScanEngine::scanFilesIn(const FileDescriptor& folder, const std::string& path,
                             const std::vector<FolderEntry>& entries) {
    const bool anySize = fileSizeLimit_ >= 0;
    const std::uint64_t limit = anySize ? static_cast<std::uint64_t>(fileSizeLimit_) * 1048576u : 0;
    std::shared_ptr<const FileDescriptor> shared;
    for (const auto& entry : entries) {
        if (entry.kind != FolderEntry::Kind::File) continue;
        const std::string filePath = joinPath(path, entry.name);
        struct stat st;
        if (!folder.statAt(entry.name, st)) {
            if (!isGone(errno)) walkNotScanned(filePath, std::strerror(errno));
        } else if (S_ISREG(st.st_mode) && anySize && static_cast<std::uint64_t>(st.st_size) <= limit &&
                   (!filterFiles_ || isExtensionFiltered(platform::FileSystem::getExtensionName(entry.name))) &&
                   !(excluded_ && excluded_(filePath, false))) {
            platform::FileId identity = platform::FileId::of(st);
            walkFile(folder, shared, entry.name, filePath, identity);
        }
        if (!yieldOrStop()) return;
    }
}

void ScanEngine::scanFile(const std::string& path) {
    const std::string name(base::nameOfPath(path));
    FileDescriptor folder = FileDescriptor::openDirectory(base::folderOfPath(path));
    if (!folder.valid() || name.empty()) {
        if (!loaded_) scanEntry(folder, name, path, nullptr);  // the 1027 report is owed all the same
        else if (folder.valid() || !isGone(errno)) notScanned(path, std::strerror(folder.valid() ? EISDIR : errno));
        return;
    }
    scanEntry(folder, name, path, nullptr);
}

void ScanEngine::scanProcessImage(const std::string& procExe, const std::string& shownPath) {
    if (!loaded_) {
        scanEntry(FileDescriptor(), "", shownPath, nullptr);
        return;
    }
    if (events_) events_->scanningProgress(shownPath);
    // The link is the only way left to the file: it is followed on purpose.
    FileDescriptor file = FileDescriptor::open(procExe, O_RDONLY | O_NONBLOCK);
    struct stat st;
    if (!file.valid() || !file.stat(st)) {
        if (!isGone(errno) && errno != ESRCH) notScanned(shownPath, std::strerror(errno));
        return;
    }
    if (!S_ISREG(st.st_mode)) return;
    OpenedFile opened;
    opened.status = OpenedFile::Status::Opened;
    opened.fd = std::move(file);
    const FileMatch match = matchOpenedFile(opened.fd, shownPath, window_, pump_);
    settleFile(FileDescriptor(), "", shownPath, opened, match);
}

}  // namespace vk::scan
