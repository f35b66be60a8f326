// system.reg files from an infected prefix are hostile: any text is parsed,
// walked, changed and written back in bounded time and memory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/FileDescriptor.h"
#include "platform/linux/WineRegistryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder = [] {
        char base[] = "/tmp/vk-fuzz-wine-XXXXXX";
        return std::filesystem::path(::mkdtemp(base));
    }();
    const auto file = folder / "system.reg";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const auto prefix = vk::platform::FileDescriptor::openDirectory(folder.string());
    vk::platform::WineRegistryFile reg(prefix, "system.reg", "system.reg", false);
    // Walk the tree breadth-first, reading every value.
    std::vector<vk::platform::RegistryTree::Node> queue{reg.root()};
    for (std::size_t i = 0; i < queue.size() && i < 100000; ++i) {
        (void)reg.values(queue[i]);
        for (const auto& name : reg.childNames(queue[i]))
            if (auto c = reg.child(queue[i], name)) queue.push_back(*c);
    }
    // Changes and the text they would write must hold together too: a key
    // made, one deleted and made again under its other case, a value set.
    if (reg.loaded() && queue.size() > 1) {
        reg.setValue(queue[1], {"fuzz", 1, std::string("v\0", 2)});
        if (auto made = reg.addChild(queue[1], "Fuzz")) {
            reg.deleteChild(*made);
            (void)reg.addChild(queue[1], "FUZZ");
        }
        for (std::size_t i = queue.size(); i-- > 1 && i + 8 > queue.size();)
            if (reg.childNames(queue[i]).empty()) reg.deleteChild(queue[i]);
        std::string text = reg.text();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        vk::platform::WineRegistryFile again(prefix, "system.reg", "system.reg", true);
        (void)again.loaded();
    }
    return 0;
}
