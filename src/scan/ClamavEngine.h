#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct cl_engine;

namespace vk::scan {

// ClamAV's signatures, archives and unpackers through libclamav, as a
// second engine beside the program's own. Loaded and compiled once; scan()
// may then be called from any number of threads at once.
class ClamavEngine {
public:
    // percent 0..100 of the current step, and what the step is.
    using Progress = std::function<void(int percent, const std::string& status)>;

    struct LoadResult {
        std::shared_ptr<const ClamavEngine> engine;  // null when loading failed
        std::string path;                            // the path that failed
        std::string reason;                          // libclamav's words for it
    };
    // Each path is a database file or a folder of them, as clamscan -d takes
    // them; the engine is compiled after the last one.
    static LoadResult load(const std::vector<std::string>& paths, const Progress& progress = {});

    struct Verdict {
        enum class Status { Clean, Found, Error };
        Status status = Status::Clean;
        std::string name;   // the detection, as clamscan prints it
        std::string error;  // why the file could not be scanned
    };
    // Scans an open regular file with clamscan's default options; a
    // detection inside an archive is the archive's. Thread-safe.
    Verdict scan(int fd, const std::string& path) const;

    std::uint64_t signatureCount() const { return signatures_; }
    // The daily database's version and build time (seconds since the epoch);
    // 0 when no versioned database (.cvd, .cld, .cud) was loaded.
    std::uint32_t version() const { return version_; }
    std::int64_t databaseTime() const { return time_; }
    // "ClamAV daily 27480", or "ClamAV" without a versioned database.
    std::string description() const;

    ~ClamavEngine();
    ClamavEngine(const ClamavEngine&) = delete;
    ClamavEngine& operator=(const ClamavEngine&) = delete;

private:
    ClamavEngine();
    cl_engine* engine_ = nullptr;
    std::uint64_t signatures_ = 0;
    std::uint32_t version_ = 0;
    std::int64_t time_ = 0;
};

// A database older than this is shown as outdated.
inline constexpr std::int64_t kClamavOutdatedSeconds = 7 * 24 * 3600;
bool clamavDatabaseOutdated(std::int64_t databaseTime, std::int64_t now);

// n with thousands separated by commas: 8,712,345.
std::string groupedCount(std::uint64_t n);

}  // namespace vk::scan
