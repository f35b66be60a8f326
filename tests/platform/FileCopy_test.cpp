// What a copy does to what already lies at its destination: a link there never
// leads the bytes to a file elsewhere, nothing special makes it wait, and a copy
// that fails on the way leaves the old file as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "platform/FileCopy.h"
#include "support/BoundedChild.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

namespace vk::platform {
namespace {

namespace fs = std::filesystem;

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// A stick's folder with the file to copy, and a file elsewhere that no copy
// onto the stick may change.
struct CopyScene {
    test::TempDir dir;
    fs::path source = dir.write("stick/source.txt", "the new bytes");
    fs::path outside = dir.write("outside/target.txt", "outside bytes");
    fs::path destination = dir / "stick/dest.txt";
};

std::string entryKind(const fs::path& p) {
    auto st = fs::symlink_status(p);
    if (fs::is_symlink(st)) return "link";
    if (fs::is_regular_file(st)) return "file: " + test::readFile(p);
    if (fs::is_fifo(st)) return "fifo";
    if (fs::is_socket(st)) return "socket";
    return fs::exists(st) ? "other" : "missing";
}

TEST(FileCopy, ALinkAtTheDestinationIsReplacedAsAWholeNeverWrittenThrough) {
    struct Case {
        const char* what;
        bool hardLink;
        bool replace;
        int rc;
        const char* destination;
    } cases[] = {
        {"symbolic link, replace", false, true, 0, "file: the new bytes"},
        {"hard link, replace", true, true, 0, "file: the new bytes"},
        {"symbolic link, keep", false, false, EEXIST, "link"},
        {"hard link, keep", true, false, EEXIST, "file: outside bytes"},
    };
    for (const auto& c : cases) {
        CopyScene scene;
        if (c.hardLink) fs::create_hard_link(scene.outside, scene.destination);
        else fs::create_symlink(scene.outside, scene.destination);
        EXPECT_EQ(copyRegularFile(scene.source.string(), scene.destination.string(), c.replace), c.rc) << c.what;
        EXPECT_EQ(entryKind(scene.destination), c.destination) << c.what;
        EXPECT_EQ(test::readFile(scene.outside), "outside bytes") << c.what;
        EXPECT_EQ(namesIn(scene.dir / "stick"), (std::set<std::string>{"dest.txt", "source.txt"})) << c.what;
    }
}

TEST(FileCopy, AFifoOrSocketAtEitherEndIsRefusedWithoutWaiting) {
    struct Case {
        const char* what;
        const char* special;  // the name the FIFO or socket gets
        bool socket;
        bool linkAtDestination;  // the destination is a link to the special file
        bool fromSpecial;
        std::string result;  // copy's errno, then what the destination is
    } cases[] = {
        {"FIFO at the destination", "stick/dest.txt", false, false, false, "EINVAL fifo"},
        {"socket at the destination", "stick/dest.txt", true, false, false, "EINVAL socket"},
        {"FIFO as the source", "stick/pipe", false, false, true, "EINVAL missing"},
        {"socket as the source", "stick/sock", true, false, true, "EINVAL missing"},
        // The link goes as an entry; the FIFO it named is not opened.
        {"link to a FIFO at the destination", "outside/pipe", false, true, false, "0 file: the new bytes"},
    };
    for (const auto& c : cases) {
        CopyScene scene;
        const fs::path special = scene.dir / c.special;
        if (c.socket) {
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            ASSERT_LT(special.string().size(), sizeof address.sun_path);
            std::strcpy(address.sun_path, special.c_str());
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << c.what;
            ::close(fd);
        } else {
            ASSERT_EQ(::mkfifo(special.c_str(), 0600), 0) << c.what;
        }
        if (c.linkAtDestination) fs::create_symlink(special, scene.destination);
        const fs::path from = c.fromSpecial ? special : scene.source;
        std::string result = test::runInBoundedChild([&] {
            int rc = copyRegularFile(from.string(), scene.destination.string(), true);
            return std::string(rc == 0 ? "0" : rc == EINVAL ? "EINVAL" : std::strerror(rc));
        });
        EXPECT_EQ(result + " " + entryKind(scene.destination), c.result) << c.what;
        EXPECT_EQ(test::readFile(scene.outside), "outside bytes") << c.what;
        if (c.linkAtDestination) {
            EXPECT_EQ(entryKind(special), "fifo") << c.what;
        }
    }
}

TEST(FileCopy, ACopyThatFailsOnTheWayLeavesTheOldFileAndNoTemporaryFile) {
    // The process's own memory reads as a regular file that fails at its first
    // byte; the file-size limit stops a write after 64 KiB.
    if (::access("/proc/self/mem", R_OK) != 0) GTEST_SKIP() << "/proc/self/mem cannot be read here";
    struct Case {
        const char* what;
        bool failWrite;
    } cases[] = {{"the read fails", false}, {"the write fails", true}};
    for (const auto& c : cases) {
        CopyScene scene;
        fs::path big = scene.dir.write("big.bin", std::string(1 << 20, 'x'));
        scene.dir.write("stick/dest.txt", "old bytes");
        ASSERT_EQ(::chmod(scene.destination.c_str(), 0604), 0);
        const auto before = namesIn(scene.dir / "stick");
        std::string result = test::runInBoundedChild([&] {
            if (c.failWrite) {
                ::signal(SIGXFSZ, SIG_IGN);
                rlimit size{64 * 1024, 64 * 1024};
                ::setrlimit(RLIMIT_FSIZE, &size);
            }
            const fs::path from = c.failWrite ? big : fs::path("/proc/self/mem");
            int rc = copyRegularFile(from.string(), scene.destination.string(), true);
            return std::string(rc == 0 ? "copied" : "failed");
        });
        EXPECT_EQ(result, "failed") << c.what;
        EXPECT_TRUE(test::readFile(scene.destination) == "old bytes") << c.what;  // not printed: it may be 64 KiB
        EXPECT_EQ(fs::status(scene.destination).permissions(), fs::perms(0604)) << c.what;
        EXPECT_EQ(namesIn(scene.dir / "stick"), before) << c.what;
    }
}

TEST(FileCopy, ACopyHasTheSourcesBytesAndPermissionBits) {
    CopyScene scene;
    ASSERT_EQ(::chmod(scene.source.c_str(), 0640), 0);
    scene.dir.write("stick/dest.txt", "old bytes");
    ASSERT_EQ(::chmod(scene.destination.c_str(), 0600), 0);
    const fs::path fresh = scene.dir / "stick/fresh.txt";

    EXPECT_EQ(copyRegularFile(scene.source.string(), scene.destination.string(), false), EEXIST);
    EXPECT_EQ(test::readFile(scene.destination), "old bytes");
    EXPECT_EQ(copyRegularFile(scene.source.string(), scene.destination.string(), true), 0);
    EXPECT_EQ(copyRegularFile(scene.source.string(), fresh.string(), false), 0);
    for (const auto& copy : {scene.destination, fresh}) {
        EXPECT_EQ(test::readFile(copy), "the new bytes") << copy;
        EXPECT_EQ(fs::status(copy).permissions(), fs::perms(0640)) << copy;
    }
    EXPECT_EQ(copyRegularFile(scene.source.string(), scene.source.string(), true), EINVAL);
    EXPECT_EQ(copyRegularFile(scene.source.string(), (scene.dir / "stick").string(), true), EISDIR);
    EXPECT_EQ(copyRegularFile(scene.source.string(), (scene.dir / "no/such.txt").string(), true), ENOENT);
    EXPECT_EQ(test::readFile(scene.source), "the new bytes");
}

// Replacing by rename needs only the folder's permission; a file its user
// could not write is still not replaced.
TEST(FileCopy, AFileTheUserMayNotWriteIsNotReplaced) {
    CopyScene scene;
    test::openToEveryone(scene.dir.str());
    ASSERT_EQ(::chmod((scene.dir / "stick").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(scene.source.c_str(), 0644), 0);
    scene.dir.write("stick/dest.txt", "read-only bytes");
    ASSERT_EQ(::chmod(scene.destination.c_str(), 0444), 0);
    auto run = test::runUnprivileged([&] {
        return std::to_string(copyRegularFile(scene.source.string(), scene.destination.string(), true));
    });
    if (run.cannotDrop) GTEST_SKIP() << run.why;
    ASSERT_TRUE(run.ran) << run.why;
    EXPECT_EQ(run.output, std::to_string(EACCES));
    EXPECT_EQ(test::readFile(scene.destination), "read-only bytes");
}

}  // namespace
}  // namespace vk::platform
