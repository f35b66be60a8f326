#include "script/DriveRemoval.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/TempDir.h"

namespace vk::script {
namespace {

namespace fs = std::filesystem;
using test::readFile;

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class DriveRemovalTest : public ::testing::Test {
protected:
    void SetUp() override {
        keeping.quarantine = std::make_shared<platform::Quarantine>((dir / "quarantine").string(), 1 << 20);
        keeping.detection = "Shortcut Worm Killer";
        dir.write("stick/RECYCLER/x.vbs", "the worm");
        dir.write("outside/RECYCLER/x.vbs", "not the stick's");
    }
    std::string stick() const { return (dir / "stick").string(); }

    test::TempDir dir;
    RemovalKeeping keeping;
};

TEST_F(DriveRemovalTest, AFolderSwappedForALinkBetweenCheckAndActChangesNothingOffTheStick) {
    auto swap = [&] {
        fs::rename(dir / "stick/RECYCLER", dir / "stick/moved");
        fs::create_directory_symlink(dir / "outside/RECYCLER", dir / "stick/RECYCLER");
    };
    DriveRemoval removal = removeInsideDrive(stick(), stick() + "/RECYCLER/x.vbs", keeping, swap);
    EXPECT_TRUE(removal.removed) << removal.outcome;
    EXPECT_EQ(readFile(dir / "outside/RECYCLER/x.vbs"), "not the stick's");
    // The file of the folder that was checked went, wherever that folder is now.
    EXPECT_FALSE(fs::exists(dir / "stick/moved/x.vbs"));
    // Found through a link, the path is refused outright.
    removal = removeInsideDrive(stick(), "RECYCLER\\x.vbs", keeping);
    EXPECT_FALSE(removal.removed);
    EXPECT_EQ(removal.outcome, "not deleted: a folder on the way is a link or no folder");
    EXPECT_EQ(readFile(dir / "outside/RECYCLER/x.vbs"), "not the stick's");
}

TEST_F(DriveRemovalTest, WhatIsRemovedIsKeptAndComesBack) {
    DriveRemoval removal = removeInsideDrive(stick(), "recycler/X.VBS", keeping);
    ASSERT_TRUE(removal.removed) << removal.outcome;
    auto items = keeping.quarantine->list();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(removal.outcome, "kept in the quarantine as " + items[0].id);
    EXPECT_EQ(items[0].detection, "Shortcut Worm Killer");
    EXPECT_EQ(items[0].path, stick() + "/RECYCLER/x.vbs");
    EXPECT_FALSE(fs::exists(dir / "stick/RECYCLER/x.vbs"));
    EXPECT_EQ(keeping.quarantine->restore(items[0].id), "");
    EXPECT_EQ(readFile(dir / "stick/RECYCLER/x.vbs"), "the worm");

    removal = removeInsideDrive(stick(), "RECYCLER/x.vbs", RemovalKeeping{});
    EXPECT_EQ(removal.outcome, "deleted for good: the quarantine is off");
    EXPECT_FALSE(fs::exists(dir / "stick/RECYCLER/x.vbs"));
}

TEST_F(DriveRemovalTest, LinksFifosAndSecondNamesOfFilesElsewhere) {
    fs::create_symlink(dir / "outside/RECYCLER/x.vbs", dir / "stick/link.vbs");
    ASSERT_EQ(::mkfifo((dir / "stick/fifo.vbs").c_str(), 0600), 0);
    fs::create_hard_link(dir / "outside/RECYCLER/x.vbs", dir / "stick/hard.vbs");
    ::chmod((dir / "outside/RECYCLER/x.vbs").c_str(), 0464);

    for (const char* name : {"link.vbs", "fifo.vbs"}) {
        DriveRemoval removal = removeInsideDrive(stick(), name, keeping);
        EXPECT_EQ(removal.outcome, "removed itself, nothing followed") << name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "stick" / name))) << name;
    }
    DriveRemoval removal = removeInsideDrive(stick(), "hard.vbs", keeping);
    EXPECT_TRUE(removal.removed) << removal.outcome;
    EXPECT_FALSE(fs::exists(dir / "stick/hard.vbs"));
    EXPECT_EQ(readFile(dir / "outside/RECYCLER/x.vbs"), "not the stick's");
    EXPECT_EQ(modeOf(dir / "outside/RECYCLER/x.vbs"), 0464u);

    for (const char* path : {"../outside/RECYCLER/x.vbs", "/etc/passwd", "RECYCLER"}) {
        removal = removeInsideDrive(stick(), path, keeping);
        EXPECT_FALSE(removal.removed) << path;
    }
    EXPECT_EQ(removeInsideDrive(stick(), "RECYCLER", keeping).outcome, "not deleted: a folder");
    ::chmod((dir / "outside/RECYCLER/x.vbs").c_str(), 0644);
}

TEST_F(DriveRemovalTest, OnlyANameMissingFromTheDriveIsNotFound) {
    struct Case {
        const char* path;
        bool notFound;
        const char* outcome;
    };
    const Case cases[] = {
        {"RECYCLER/missing.vbs", true, "not deleted: not found"},
        {"nowhere/x.vbs", true, "not deleted: not found"},
        {"../outside/RECYCLER/x.vbs", false, "not deleted: a path that climbs out of its folder"},
        {"/etc/passwd", false, "not deleted: not on the drive"},
        {"RECYCLER", false, "not deleted: a folder"},
    };
    for (const Case& c : cases) {
        DriveRemoval removal = removeInsideDrive(stick(), c.path, keeping);
        EXPECT_FALSE(removal.removed) << c.path;
        EXPECT_EQ(removal.notFound, c.notFound) << c.path;
        EXPECT_EQ(removal.outcome, c.outcome) << c.path;
    }
}

TEST_F(DriveRemovalTest, AFileTooLargeForTheQuarantineIsDeletedForGood) {
    keeping.quarantine = std::make_shared<platform::Quarantine>((dir / "quarantine").string(), 4);
    DriveRemoval removal = removeInsideDrive(stick(), "RECYCLER/x.vbs", keeping);
    EXPECT_TRUE(removal.removed);
    EXPECT_EQ(removal.outcome, "deleted for good: too large for the quarantine");
    EXPECT_FALSE(fs::exists(dir / "stick/RECYCLER/x.vbs"));
    EXPECT_TRUE(keeping.quarantine->list().empty());
}

}  // namespace
}  // namespace vk::script
