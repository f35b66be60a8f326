#include <optional>

#include "scan/ScanEngine.h"

namespace vk::scan {

namespace {

// Catches what the repeated scan of one file says and passes the action's result on.
class ReportedFileEvents final : public ScanEngineEvents {
public:
    explicit ReportedFileEvents(ScanEngineEvents* forward) : forward_(forward) {}
    void detectionHandled(const std::string& path, const std::string& virusName,
                          const DetectionOutcome& outcome) override {
        outcome_ = outcome;
        if (forward_) forward_->detectionHandled(path, virusName, outcome);
    }
    void fileNotScanned(const std::string&, const std::string& reason) override { notScanned_ = reason; }

    std::optional<DetectionOutcome> outcome_;
    std::string notScanned_;

private:
    ScanEngineEvents* forward_;
};

}  // namespace

DetectionOutcome ScanEngine::actOnReported(const std::string& path, const std::string& virusName,
                                           DetectionAction action) {
    const int scanned = filesScanned_, found = detections_, notRead = filesNotScanned_;
    const std::uint64_t bytes = bytesScanned_;
    const auto logged = farwatchLog_.size();
    const DetectionAction setting = neutralizeMethods_;
    const bool stopped = stopScanningProcess();
    ScanEngineEvents* events = events_;

    ReportedFileEvents caught(events);
    events_ = &caught;
    neutralizeMethods_ = action;
    setStopScanningProcess(false);
    scanFile(path);
    setStopScanningProcess(stopped);
    neutralizeMethods_ = setting;
    events_ = events;
    filesScanned_ = scanned;
    detections_ = found;
    filesNotScanned_ = notRead;
    bytesScanned_ = bytes;
    farwatchLog_.resize(logged);

    // Still infected, if by something else now, it gets what the user chose.
    if (caught.outcome_) return *caught.outcome_;
    DetectionOutcome refused;
    refused.action = action;
    refused.succeeded = false;
    refused.failure = !caught.notScanned_.empty() ? caught.notScanned_ : "it no longer holds " + virusName;
    return refused;
}

}  // namespace vk::scan
