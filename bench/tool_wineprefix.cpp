// Makes a Wine prefix whose user.reg holds KEYS sibling keys (one value each)
// in FOLDER, then opens its registry as vkrepair --target wine:FOLDER does:
// prints the load time, the time of one deletion and its save, the time to
// list HKEY_CLASSES_ROOT\CLSID (merged from both files) and the peak resident
// memory. Usage: tool_wineprefix FOLDER [KEYS]
#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/WineRegistry.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor time as well: on a machine shared with other builds the wall time says little.
double cpuSecondsSince(std::clock_t start) { return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC; }

void writePrefix(const std::string& folder, long keys) {
    std::filesystem::create_directories(folder + "/drive_c");
    // One machine class too, so that HKEY_CLASSES_ROOT\CLSID is a view merged from both files.
    std::ofstream(folder + "/system.reg") << "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
                                          << "[Software\\\\Classes\\\\CLSID\\\\{machine}] 1700000000\n\n";
    std::ofstream user(folder + "/user.reg");
    user << "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n\n";
    for (long i = 0; i < keys; ++i)
        user << "[Software\\\\Classes\\\\CLSID\\\\{" << i << "-0000-0000-c000-000000000046}] 1700000000\n"
             << "#time=1d9a0b0c0d0e0f0\n@=\"Generated class " << i << "\"\n\n";
    user << "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run] 1700000000\n\"Worm\"=\"C:\\\\w.exe\"\n";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vk::platform;
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: tool_wineprefix FOLDER [KEYS]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const long keys = argc == 3 ? std::atol(argv[2]) : 1'000'000;
    writePrefix(folder, keys);
    const auto bytes = std::filesystem::file_size(folder + "/user.reg");

    auto start = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();
    WineRegistry registry(folder, nullptr);
    RegHandle run = 0;
    long st = registry.openKey(kHkeyCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", kKeyAllAccess, run);
    const double load = secondsSince(start);
    const double loadCpu = cpuSecondsSince(cpu);

    start = std::chrono::steady_clock::now();
    cpu = std::clock();
    long change = st == kErrorSuccess ? registry.deleteValue(run, "Worm") : st;
    registry.closeKey(run);
    const double save = secondsSince(start);
    const double saveCpu = cpuSecondsSince(cpu);

    start = std::chrono::steady_clock::now();
    RegHandle classes = 0;
    std::size_t listed = 0;
    if (registry.openKey(kHkeyClassesRoot, "CLSID", kKeyRead, classes) == kErrorSuccess) {
        std::string name;
        while (registry.enumKey(classes, static_cast<std::uint32_t>(listed), name) == kErrorSuccess) ++listed;
        registry.closeKey(classes);
    }
    const double enumerate = secondsSince(start);

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld keys (user.reg %.0f MB): load %.2f s (CPU %.2f s, status %ld), one deletion and save %.2f s "
                "(CPU %.2f s, status %ld), HKEY_CLASSES_ROOT\\CLSID (both files) listed: %zu keys in %.2f s, "
                "peak RSS %ld MB\n",
                keys, static_cast<double>(bytes) / 1e6, load, loadCpu, st, save, saveCpu, change, listed, enumerate,
                usage.ru_maxrss / 1024);
    return st == kErrorSuccess && change == kErrorSuccess ? 0 : 1;
}
