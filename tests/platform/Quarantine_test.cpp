#include "platform/Quarantine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/FileDescriptor.h"
#include "support/BoundedChild.h"
#include "support/TempDir.h"

namespace vk {
namespace {

using platform::FileDescriptor;
using platform::Quarantine;
using test::TempDir;
namespace fs = std::filesystem;

// The quarantine folder is planted with a FIFO or a link where a stored copy
// was: restoring must neither block nor put back anything but the copy.
TEST(Quarantine, ARestoreFromAPlantedDataEntryFailsWithoutBlockingOrFollowing) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& data, const fs::path& outside)> plant;
    };
    const Case cases[] = {
        {"a FIFO", [](const fs::path& data, const fs::path&) { ASSERT_EQ(::mkfifo(data.c_str(), 0600), 0); }},
        {"a link to a file elsewhere",
         [](const fs::path& data, const fs::path& outside) { fs::create_symlink(outside, data); }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path outside = dir.write("outside.txt", "not the quarantined file");
        const fs::path original = dir.write("stick/worm.exe", "worm bytes");
        Quarantine quarantine((dir / "q").string(), 1 << 20);
        FileDescriptor file = FileDescriptor::open(original.string(), O_RDONLY);
        ASSERT_TRUE(file) << c.what;
        const Quarantine::Stored stored = quarantine.store(file, original.string(), "Worm");
        ASSERT_FALSE(stored.id.empty()) << c.what << ": " << stored.error;
        file.reset();
        fs::remove(original);
        const fs::path data = dir / "q" / (stored.id + ".data");
        fs::remove(data);
        c.plant(data, outside);

        const std::string result = test::runInBoundedChild(
            [&] { return "restore: " + quarantine.restore(stored.id); }, std::chrono::seconds(10));
        EXPECT_NE(result.rfind("blocked: ", 0), 0u) << c.what << ": " << result;
        EXPECT_NE(result, "restore: ") << c.what;
        EXPECT_FALSE(fs::exists(fs::symlink_status(original))) << c.what;
        EXPECT_EQ(test::readFile(outside), "not the quarantined file") << c.what;
    }
}

// A stick's folder swapped for a link after the removal: the file is not put
// back wherever the link leads.
TEST(Quarantine, ARestoreToAStickFollowsNoLinkOnTheWay) {
    TempDir dir;
    const fs::path original = dir.write("stick/sub/worm.exe", "worm bytes");
    fs::create_directories(dir / "outside");
    const std::string drives = (dir / "stick").string() + "|1|1";
    test::ScopedEnv env("VANDRELKAST_DRIVES", drives.c_str());
    Quarantine quarantine((dir / "q").string(), 1 << 20);
    FileDescriptor file = FileDescriptor::open(original.string(), O_RDONLY);
    ASSERT_TRUE(file);
    const Quarantine::Stored stored = quarantine.store(file, original.string(), "Worm");
    ASSERT_FALSE(stored.id.empty()) << stored.error;
    file.reset();
    fs::remove(original);
    fs::rename(dir / "stick" / "sub", dir / "stick" / "sub.old");
    fs::create_directory_symlink(dir / "outside", dir / "stick" / "sub");

    EXPECT_NE(quarantine.restore(stored.id), "");
    EXPECT_FALSE(fs::exists(dir / "outside" / "worm.exe"));
    // Its own folder back, the file is restored there.
    fs::remove(dir / "stick" / "sub");
    fs::rename(dir / "stick" / "sub.old", dir / "stick" / "sub");
    EXPECT_EQ(quarantine.restore(stored.id), "");
    EXPECT_EQ(test::readFile(original), "worm bytes");
}

}  // namespace
}  // namespace vk
