#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "scan/ScanEngineEvents.h"

namespace vk::scan {
class ScanEngine;
}

namespace vk::app {

// Runs a scan on a thread of its own while the window's event loop goes on,
// so a slow file or a long walk never holds the window. The engine's events
// reach the window's listener on the window's thread, in their order, as
// queued calls; a question (virusDetected) and an error box wait for their
// answer on the scan's thread only.
class ScanThread final : public QObject, private scan::ScanEngineEvents {
    Q_OBJECT
public:
    explicit ScanThread(scan::ScanEngine& engine, QObject* parent = nullptr);

    // Calls scan on the scan thread and returns when it has ended, the
    // window's events served meanwhile. The engine's listener and pump are
    // put back afterwards.
    void run(const std::function<void()>& scan);

private:
    // On the scan's thread.
    void errorOccured(std::int32_t number, const std::string& description) override;
    void scanningProgress(const std::string& fileScanned) override;
    void virusDetected(const std::string& fileScanned, const std::string& virusName,
                       scan::DetectionAction& action) override;
    void detectionHandled(const std::string& fileScanned, const std::string& virusName,
                          const scan::DetectionOutcome& outcome) override;
    void fileNotScanned(const std::string& path, const std::string& reason) override;

    scan::ScanEngine& engine_;
    scan::ScanEngineEvents* window_ = nullptr;
    // Only the latest file is worth showing: one queued call at a time carries it.
    std::mutex progressMutex_;
    std::string latestFile_;
    bool progressQueued_ = false;
    std::atomic<bool> finished_{false};
};

}  // namespace vk::app
