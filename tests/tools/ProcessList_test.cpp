#include "tools/ProcessList.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace vk::tools {
namespace {

namespace fs = std::filesystem;

std::int64_t indexOf(const ProcessList& list, const std::string& path) {
    for (std::int32_t i = 0; i <= list.count(); ++i) {
        if (list.exePath(i) == path) return i;
    }
    return -1;
}

// A private copy of the stand-in, started and then listed.
struct ListedSleeper {
    test::TempDir dir;
    fs::path program = test::copyProgram(dir, "sleeper");
    test::ChildProcess child{program};
    ProcessList list;
    std::int64_t index = indexOf(list, program.string());
};

TEST(ProcessList, FindsAStartedProgramByPathAndEndsIt) {
    test::TempDir dir;
    fs::path program = test::copyProgram(dir, "with space/sleeper");
    test::ChildProcess child(program);
    ASSERT_TRUE(child.started());
    const pid_t pid = child.pid();

    ProcessList list;
    std::int64_t i = indexOf(list, program.string());
    ASSERT_GE(i, 0) << "started program not listed";
    EXPECT_EQ(list.processID(i), static_cast<std::uint32_t>(pid));

    EXPECT_TRUE(list.terminateProcessItem(i));
    // True means ended: the child is already a zombie, reaping must not block.
    EXPECT_TRUE(child.endedAlready());

    list.refresh();
    EXPECT_EQ(indexOf(list, program.string()), -1);
}

TEST(ProcessList, EntriesRunFromZeroToCountInclusive) {
    ProcessList list;
    ASSERT_GE(list.count(), 0);
    bool sawSelf = false;
    for (std::int32_t i = 0; i <= list.count(); ++i) {
        EXPECT_NE(list.processID(i), 0u) << i;
        EXPECT_FALSE(list.exePath(i).empty()) << i;
        if (list.processID(i) == static_cast<std::uint32_t>(getpid())) sawSelf = true;
    }
    EXPECT_TRUE(sawSelf);
    EXPECT_EQ(list.processID(list.count() + 1), 0u);
    EXPECT_EQ(list.exePath(list.count() + 1), "");
    EXPECT_EQ(list.processID(-1), 0u);
    EXPECT_EQ(list.exePath(-1), "");
    EXPECT_FALSE(list.terminateProcessItem(list.count() + 1));
}

TEST(ProcessList, ProcessesWeMayNotInspectAreMissing) {
    char buf[PATH_MAX];
    if (readlink("/proc/1/exe", buf, sizeof buf) >= 0) GTEST_SKIP() << "process 1 is inspectable here";
    ProcessList list;
    for (std::int32_t i = 0; i <= list.count(); ++i) EXPECT_NE(list.processID(i), 1u);
}

TEST(ProcessList, KillRefusesIdentifiersThatWouldHitOthersOrItself) {
    // 0 and anything above INT_MAX would become a process-group or
    // all-process signal; our own process would end the caller.
    EXPECT_FALSE(ProcessList::killProcess(0));
    EXPECT_FALSE(ProcessList::killProcess(UINT32_MAX));
    EXPECT_FALSE(ProcessList::killProcess(static_cast<std::uint32_t>(INT_MAX) + 1u));
    EXPECT_FALSE(ProcessList::killProcess(static_cast<std::uint32_t>(getpid())));
}

TEST(ProcessList, KillOfAProcessThatHasGoneIsFalse) {
    test::TempDir dir;
    test::ChildProcess child(test::copyProgram(dir, "quick"), {"0"});
    ASSERT_TRUE(child.started());
    const pid_t pid = child.pid();
    ASSERT_EQ(child.exitStatus(), 0);
    EXPECT_FALSE(ProcessList::killProcess(static_cast<std::uint32_t>(pid)));
}

TEST(ProcessList, KillByIdentifierEndsTheProcess) {
    test::TempDir dir;
    test::ChildProcess child(test::copyProgram(dir, "sleeper"));
    ASSERT_TRUE(child.started());
    EXPECT_TRUE(ProcessList::killProcess(static_cast<std::uint32_t>(child.pid())));
    EXPECT_TRUE(child.reapedByKill());
}

TEST(ProcessList, ItemWhoseProcessEndedMeanwhileIsNotReportedEnded) {
    ListedSleeper s;
    ASSERT_TRUE(s.child.started());
    ASSERT_GE(s.index, 0);
    kill(s.child.pid(), SIGKILL);
    ASSERT_TRUE(s.child.reapedByKill());
    EXPECT_FALSE(s.list.terminateProcessItem(s.index));
}

// A program's bytes are read from its file while it has one, through its
// process once the file was deleted, and from nowhere once the process ended.
TEST(ProcessList, ReadablePathFollowsTheProgramNotItsName) {
    ListedSleeper s;
    ASSERT_TRUE(s.child.started());
    ASSERT_GE(s.index, 0);
    EXPECT_EQ(s.list.readablePath(s.index), s.program.string());

    fs::remove(s.program);
    s.list.refresh();
    const std::int64_t deleted = indexOf(s.list, s.program.string() + " (deleted)");
    ASSERT_GE(deleted, 0);
    EXPECT_EQ(s.list.readablePath(deleted), "/proc/" + std::to_string(s.child.pid()) + "/exe");

    kill(s.child.pid(), SIGKILL);
    ASSERT_TRUE(s.child.reapedByKill());
    EXPECT_EQ(s.list.readablePath(deleted), "");
}

}  // namespace
}  // namespace vk::tools
