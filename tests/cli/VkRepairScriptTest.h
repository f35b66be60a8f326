#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace vk::test {

// vkrepair run on an INI KastScript (fix.vki in dir) with a registry store,
// data folder and drive list of the test's own; skipped where the programs
// were not built.
class VkRepairScriptTest : public ::testing::Test {
protected:
    explicit VkRepairScriptTest(std::string scriptText) : scriptText_(std::move(scriptText)) {}
    void SetUp() override {
        program = builtProgram("vkrepair");
        if (program.empty()) GTEST_SKIP() << "VANDRELKAST_TEST_BIN is not set";
        script = dir.write("fix.vki", scriptText_).string();
    }
    // data: the data folder (backups), dir/data when empty.
    ProgramResult run(const std::vector<std::string>& args, const std::string& data = {}) {
        return runProgram(program, args,
                          {{"XDG_DATA_HOME", data.empty() ? (dir / "data").string() : data},
                           {"VANDRELKAST_REGISTRY", (dir / "store").string()},
                           {"VANDRELKAST_DRIVES", ""},
                           {"VANDRELKAST_TARGET", "local"}});
    }

    TempDir dir;
    std::string program, script;

private:
    std::string scriptText_;
};

}  // namespace vk::test
