// The window's side of a scan, without widgets: the engine's events reach a
// listener on the event loop's thread through ScanThread, as they reach the
// main window, while a 1 ms timer records the longest gap between two turns
// of the event loop during the scan.
//
// Usage: window_scan_delay DATABASE FOLDER [THREADS]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/ScanThread.h"
#include "scan/ScanEngine.h"

using namespace vk;

namespace {

// What the scan page does with the events: show the latest file.
struct WindowListener final : scan::ScanEngineEvents {
    std::string shown;
    long updates = 0;
    void errorOccured(std::int32_t number, const std::string& description) override {
        std::fprintf(stderr, "Error #%d: %s\n", number, description.c_str());
    }
    void scanningProgress(const std::string& file) override {
        shown = file;
        ++updates;
    }
    void virusDetected(const std::string&, const std::string&, scan::DetectionAction& action) override {
        action = scan::DetectionAction::Ignore;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_scan_delay DATABASE FOLDER [THREADS]\n");
        return 2;
    }
    WindowListener window;
    scan::ScanEngine engine(&window);
    engine.setDatabasePath(argv[1]);
    engine.loadVirusDatabase();
    if (!engine.vDatabaseLoaded()) return 2;
    engine.setFilterFiles(false);
    engine.setFileSizeLimit(INT32_MAX);
    engine.setNeutralizeMethods(scan::DetectionAction::Ignore);
    engine.setThreads(argc > 3 ? static_cast<std::size_t>(std::atoi(argv[3])) : scan::ScanEngine::onlineCores());
    const std::string folder = argv[2];

    QElapsedTimer clock;
    clock.start();
    qint64 lastTurn = -1, longestGap = 0;
    long turns = 0;
    bool scanning = false;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!scanning) return;
        const qint64 now = clock.elapsed();
        if (lastTurn >= 0) longestGap = std::max(longestGap, now - lastTurn);
        lastTurn = now;
        ++turns;
    });
    timer.start();

    app::ScanThread thread(engine);
    scanning = true;
    const qint64 started = clock.elapsed();
    thread.run([&] {
        engine.scanFilesInFolder(folder);
        engine.scanFolder(folder, true);
    });
    scanning = false;
    const double seconds = static_cast<double>(clock.elapsed() - started) / 1000.0;
    std::printf("%d files, %.1f MiB in %.2f s on %zu threads; %ld progress updates shown; %ld event-loop turns; "
                "longest gap %lld ms\n",
                engine.filesScanned(), static_cast<double>(engine.bytesScanned()) / 1048576.0, seconds,
                engine.threads(), window.updates, turns, static_cast<long long>(longestGap));
    return 0;
}
