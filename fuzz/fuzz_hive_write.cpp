// A damaged user hive must never take a repair down: values are deleted and
// set and empty keys deleted in a mutated NTUSER.DAT, and the changes written,
// as a KastScript would, without a crash, a hang or a write outside the tree.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/HiveRegistry.h"

namespace {

using namespace vk::platform;

const std::filesystem::path& tree() {
    static const std::filesystem::path root = [] {
        char base[] = "/tmp/vk-fuzz-hive-write-XXXXXX";
        std::filesystem::path r = ::mkdtemp(base);
        std::filesystem::create_directories(r / "Windows/System32/config");
        std::filesystem::create_directories(r / "Users/alice");
        return r;
    }();
    return root;
}

// Changes every key it meets, a bounded number of them, depth first.
void change(Registry& r, RegHandle key, int depth, int& budget) {
    std::string name, data;
    std::uint32_t type = 0;
    if (r.enumValue(key, 0, name, type, data) == 0) r.deleteValue(key, name);
    r.setValue(key, "VkFuzz", kRegSz, std::string("set\0", 4));
    std::vector<std::string> children;
    for (std::uint32_t i = 0; budget > 0 && i < 8 && r.enumKey(key, i, name) == 0; ++i, --budget)
        children.push_back(name);
    for (const auto& child : children) {
        RegHandle h;
        if (depth < 8 && r.openKey(key, child, kKeyAllAccess, h) == 0) {
            change(r, h, depth + 1, budget);
            r.closeKey(h);
        }
        r.deleteKey(key, child);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto hive = tree() / "Users/alice/NTUSER.DAT";
    {
        std::ofstream out(hive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    setenv("XDG_DATA_HOME", (tree() / "data").c_str(), 1);
    {
        HiveRegistry registry(tree().string(), "alice", nullptr);
        int budget = 64;
        change(registry, kHkeyCurrentUser, 0, budget);
    }
    std::filesystem::remove_all(tree() / "data");
    return 0;
}
