#include "app/ScanThread.h"

#include <QCoreApplication>
#include <exception>
#include <thread>

#include "scan/ScanEngine.h"

namespace vk::app {

ScanThread::ScanThread(scan::ScanEngine& engine, QObject* parent) : QObject(parent), engine_(engine) {}

void ScanThread::run(const std::function<void()>& scan) {
    window_ = engine_.events();
    platform::EventPump* pump = engine_.pump();
    // The window's pump would run the window's events on the scan's thread.
    engine_.setPump(nullptr);
    engine_.setEvents(this);
    finished_ = false;
    std::exception_ptr failure;
    std::thread thread([&] {
        try {
            scan();
        } catch (...) {
            failure = std::current_exception();
        }
        finished_ = true;
        // Wakes the loop below.
        QMetaObject::invokeMethod(this, [] {}, Qt::QueuedConnection);
    });
    // Not a QEventLoop: a quit() while the program exits would end it before
    // the scan, whose question may still wait for this thread.
    while (!finished_) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    thread.join();
    // Queued calls still on their way reach the window before the scan is over.
    QCoreApplication::sendPostedEvents(this);
    engine_.setEvents(window_);
    engine_.setPump(pump);
    if (failure) std::rethrow_exception(failure);
}

void ScanThread::errorOccured(std::int32_t number, const std::string& description) {
    QMetaObject::invokeMethod(
        this, [&] { if (window_) window_->errorOccured(number, description); }, Qt::BlockingQueuedConnection);
}

void ScanThread::scanningProgress(const std::string& fileScanned) {
    std::lock_guard lock(progressMutex_);
    latestFile_ = fileScanned;
    if (progressQueued_) return;
    progressQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            std::string file;
            {
                std::lock_guard lock(progressMutex_);
                file.swap(latestFile_);
                progressQueued_ = false;
            }
            if (window_) window_->scanningProgress(file);
        },
        Qt::QueuedConnection);
}

void ScanThread::virusDetected(const std::string& fileScanned, const std::string& virusName,
                               scan::DetectionAction& action) {
    QMetaObject::invokeMethod(
        this, [&] { if (window_) window_->virusDetected(fileScanned, virusName, action); },
        Qt::BlockingQueuedConnection);
}

void ScanThread::detectionHandled(const std::string& fileScanned, const std::string& virusName,
                                  const scan::DetectionOutcome& outcome) {
    QMetaObject::invokeMethod(
        this, [this, fileScanned, virusName, outcome] {
            if (window_) window_->detectionHandled(fileScanned, virusName, outcome);
        },
        Qt::QueuedConnection);
}

void ScanThread::fileNotScanned(const std::string& path, const std::string& reason) {
    QMetaObject::invokeMethod(
        this, [this, path, reason] { if (window_) window_->fileNotScanned(path, reason); }, Qt::QueuedConnection);
}

}  // namespace vk::app
