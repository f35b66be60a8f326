#include "scan/ScanPipeline.h"

#include <unistd.h>

#include <chrono>

namespace vk::scan {
namespace {

// How often a waiting walker serves its pump (signals, a progress line):
// well inside the time a stop may take.
constexpr auto kPumpInterval = std::chrono::milliseconds(20);

}  // namespace

std::size_t ScanPipeline::onlineCores() {
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<std::size_t>(n) : 1;
}

ScanPipeline::ScanPipeline(std::size_t workers, std::size_t depth, const std::atomic<bool>& stop,
                           platform::EventPump* pump)
    : stop_(stop), pump_(pump), depth_(depth < workers ? workers : depth) {
    workers_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { workerLoop(); });
}

ScanPipeline::~ScanPipeline() { endWorkers(); }

void ScanPipeline::workerLoop() {
    Workspace space;
    std::unique_lock lock(mutex_);
    while (true) {
        workAdded_.wait(lock, [&] { return closing_ || nextToWork_ < firstIndex_ + slots_.size(); });
        if (nextToWork_ == firstIndex_ + slots_.size()) return;  // closing, nothing left
        const std::uint64_t number = nextToWork_++;
        Task* task = slots_[static_cast<std::size_t>(number - firstIndex_)].task.get();
        lock.unlock();
        if (!stopped()) task->work(space);
        lock.lock();
        // Only the walker removes slots, and never one that is not done.
        slots_[static_cast<std::size_t>(number - firstIndex_)].done = true;
        workDone_.notify_all();
    }
}

void ScanPipeline::add(std::unique_ptr<Task> task) {
    if (stopped()) return;
    {
        std::lock_guard lock(mutex_);
        slots_.push_back(Slot{std::move(task), false});
    }
    workAdded_.notify_one();
    while (deliverFirst(false)) {
    }
    while (!stopped() && slotsInFlight() >= depth_) deliverFirst(true);
}

std::size_t ScanPipeline::slotsInFlight() {
    std::lock_guard lock(mutex_);
    return slots_.size();
}

bool ScanPipeline::deliverFirst(bool wait) {
    std::unique_ptr<Task> task;
    {
        std::unique_lock lock(mutex_);
        while (true) {
            if (stopped() || slots_.empty()) return false;
            if (slots_.front().done) break;
            if (!wait) return false;
            if (workDone_.wait_for(lock, kPumpInterval) == std::cv_status::timeout && pump_) {
                lock.unlock();
                pump_->pump();
                lock.lock();
            }
        }
        task = std::move(slots_.front().task);
        slots_.pop_front();
        ++firstIndex_;
    }
    task->deliver();
    return true;
}

void ScanPipeline::finish() {
    while (deliverFirst(true)) {
    }
    endWorkers();
}

void ScanPipeline::endWorkers() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    workAdded_.notify_all();
    for (auto& t : workers_)
        if (t.joinable()) t.join();
    workers_.clear();
    // A stop leaves tasks behind: dropped with their open files.
    slots_.clear();
}

}  // namespace vk::scan
