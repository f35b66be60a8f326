#include "scan/ClamavEngine.h"

#include <clamav.h>

#include "scan/ClamavDatabaseFolder.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace vk::scan {
namespace {

// libclamav has one message callback for the whole process; each thread
// collects the errors of its own load here (scans leave it null).
thread_local std::vector<std::string>* collectedErrors = nullptr;

void onMessage(enum cl_msg severity, const char* /*fullmsg*/, const char* msg, void* /*context*/) {
    if (severity != CL_MSG_ERROR || !collectedErrors || !msg) return;
    std::string text(msg);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (collectedErrors->size() < 20) collectedErrors->push_back(std::move(text));
}

cl_error_t initialise() {
    static cl_error_t status = [] {
        cl_set_clcb_msg(onMessage);
        return cl_init(CL_INIT_DEFAULT);
    }();
    return status;
}

struct ProgressContext {
    const ClamavEngine::Progress* progress;
    const char* status;
    int last = -1;
};

cl_error_t onProgress(size_t total, size_t done, void* context) {
    auto* p = static_cast<ProgressContext*>(context);
    if (!p || !p->progress || !*p->progress) return CL_SUCCESS;
    int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    if (percent != p->last) {
        p->last = percent;
        (*p->progress)(percent, p->status);
    }
    return CL_SUCCESS;
}

// libclamav 1.4 leaks a hash context for each .cud it loads; under the
// sanitizers that would fail every program that loads one.
struct LibraryLeaksIgnored {
#if defined(__SANITIZE_ADDRESS__)
    LibraryLeaksIgnored() { __lsan_disable(); }
    ~LibraryLeaksIgnored() { __lsan_enable(); }
#endif
};

std::string reasonOf(cl_error_t status, const std::vector<std::string>& errors) {
    std::string reason = cl_strerror(status);
    for (const auto& e : errors) reason += "\n  " + e;
    return reason;
}

}  // namespace

ClamavEngine::ClamavEngine() = default;

ClamavEngine::~ClamavEngine() {
    if (engine_) cl_engine_free(engine_);
}

ClamavEngine::LoadResult ClamavEngine::load(const std::vector<std::string>& paths, const Progress& progress) {
    LoadResult result;
    std::vector<std::string> errors;
    collectedErrors = &errors;
    struct Reset {
        ~Reset() { collectedErrors = nullptr; }
    } reset;

    if (cl_error_t status = initialise(); status != CL_SUCCESS) {
        result.reason = reasonOf(status, errors);
        return result;
    }
    std::shared_ptr<ClamavEngine> engine(new ClamavEngine);
    engine->engine_ = cl_engine_new();
    if (!engine->engine_) {
        result.reason = reasonOf(CL_EMEM, errors);
        return result;
    }
    ProgressContext loading{&progress, "Loading ClamAV Signatures..."};
    cl_engine_set_clcb_sigload_progress(engine->engine_, onProgress, &loading);
    unsigned int signatures = 0;
    for (const auto& path : paths) {
        loading.last = -1;
        if (const std::string odd = databaseNotRegular(path); !odd.empty()) {
            result.path = path;
            result.reason = odd + ": not a regular file";
            return result;
        }
        // clamscan's defaults: phishing signatures and signed bytecode, no PUA.
        cl_error_t status;
        {
            LibraryLeaksIgnored ignored;
            status = cl_load(path.c_str(), engine->engine_, &signatures, CL_DB_STDOPT);
        }
        if (status != CL_SUCCESS) {
            result.path = path;
            result.reason = reasonOf(status, errors);
            return result;
        }
    }
    ProgressContext compiling{&progress, "Compiling ClamAV Signatures..."};
    cl_engine_set_clcb_engine_compile_progress(engine->engine_, onProgress, &compiling);
    if (cl_error_t status = cl_engine_compile(engine->engine_); status != CL_SUCCESS) {
        result.path = paths.empty() ? std::string() : paths.back();
        result.reason = reasonOf(status, errors);
        return result;
    }
    // The contexts die with this call.
    cl_engine_set_clcb_sigload_progress(engine->engine_, nullptr, nullptr);
    cl_engine_set_clcb_engine_compile_progress(engine->engine_, nullptr, nullptr);
    engine->signatures_ = signatures;
    int err = 0;
    long long version = cl_engine_get_num(engine->engine_, CL_ENGINE_DB_VERSION, &err);
    if (err == CL_SUCCESS && version > 0) engine->version_ = static_cast<std::uint32_t>(version);
    long long time = cl_engine_get_num(engine->engine_, CL_ENGINE_DB_TIME, &err);
    if (err == CL_SUCCESS && time > 0) engine->time_ = time;
    result.engine = std::move(engine);
    return result;
}

ClamavEngine::Verdict ClamavEngine::scan(int fd, const std::string& path) const {
    Verdict verdict;
    // What clamscan scans with when given no options: every parser, the
    // general heuristics, and none of the optional heuristic alerts.
    cl_scan_options options{};
    options.parse = ~0u;
    options.general = CL_SCAN_GENERAL_HEURISTICS;
    const char* name = nullptr;
    unsigned long scanned = 0;
    cl_error_t status = cl_scandesc(fd, path.c_str(), &name, &scanned, engine_, &options);
    if (status == CL_VIRUS) {
        verdict.status = Verdict::Status::Found;
        verdict.name = name ? name : "";
    } else if (status != CL_CLEAN) {
        verdict.status = Verdict::Status::Error;
        verdict.error = cl_strerror(status);
    }
    return verdict;
}

std::string ClamavEngine::description() const {
    return version_ ? "ClamAV daily " + std::to_string(version_) : "ClamAV";
}

bool clamavDatabaseOutdated(std::int64_t databaseTime, std::int64_t now) {
    return databaseTime > 0 && now - databaseTime > kClamavOutdatedSeconds;
}

std::string groupedCount(std::uint64_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

}  // namespace vk::scan
