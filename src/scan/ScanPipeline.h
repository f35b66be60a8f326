#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/EventPump.h"

namespace vk::scan {

// Work done on several threads and handed back in the order it was added:
// a walker adds tasks, workers run their work(), and the walker's own thread
// runs deliver() of each task in turn, so whatever deliver() reports or does
// happens one at a time, in walk order, exactly as one thread would do it.
//
// At most depth tasks are in flight (queued, working or waiting for their
// turn): add() delivers what is ready and waits for room. After a stop
// nothing more is worked or delivered; what is in flight is dropped.
class ScanPipeline {
public:
    // What a worker thread keeps from task to task.
    struct Workspace {
        std::vector<std::uint8_t> window;
    };
    struct Task {
        virtual ~Task() = default;
        // On a worker thread; skipped after a stop.
        virtual void work(Workspace& /*space*/) {}
        // On the walker's thread, in the order added.
        virtual void deliver() = 0;
    };

    // pump is served on the walker's thread while it waits for a worker.
    ScanPipeline(std::size_t workers, std::size_t depth, const std::atomic<bool>& stop, platform::EventPump* pump);
    ~ScanPipeline();
    ScanPipeline(const ScanPipeline&) = delete;
    ScanPipeline& operator=(const ScanPipeline&) = delete;

    void add(std::unique_ptr<Task> task);
    // Delivers every task still in flight (none after a stop) and ends the workers.
    void finish();

    static std::size_t onlineCores();

private:
    struct Slot {
        std::unique_ptr<Task> task;
        bool done = false;
    };
    void workerLoop();
    bool stopped() const { return stop_.load(std::memory_order_relaxed); }
    // Delivers the first task once it is done; with wait, waits for it.
    bool deliverFirst(bool wait);
    std::size_t slotsInFlight();
    void endWorkers();

    const std::atomic<bool>& stop_;
    platform::EventPump* pump_;
    std::size_t depth_;
    std::mutex mutex_;
    std::condition_variable workAdded_;
    std::condition_variable workDone_;
    std::deque<Slot> slots_;     // in the order added
    std::uint64_t firstIndex_ = 0;  // number of the task in slots_.front()
    std::uint64_t nextToWork_ = 0;  // number of the next task a worker takes
    bool closing_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace vk::scan
