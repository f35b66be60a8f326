#include "platform/base/PathParts.h"

#include <gtest/gtest.h>

#include <string>

namespace vk::base {
namespace {

TEST(PathParts, FolderAndNameAtTheLastSlash) {
    struct Case {
        std::string path;
        const char* folder;
        const char* name;
    };
    const Case cases[] = {
        {"/media/stick/autorun.inf", "/media/stick", "autorun.inf"},
        {"/autorun.inf", "/", "autorun.inf"},
        {"autorun.inf", ".", "autorun.inf"},
        {"sub/x.vbs", "sub", "x.vbs"},
        {"/media/stick/", "/media/stick", ""},
        {"/", "/", ""},
        {"", ".", ""},
        {"a//b", "a/", "b"},
        {"C:\\x\\y.exe", ".", "C:\\x\\y.exe"},  // a backslash is part of a name here
        {std::string("/tmp/\xff\xfe name"), "/tmp", "\xff\xfe name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(folderOfPath(c.path), c.folder);
        EXPECT_EQ(nameOfPath(c.path), c.name);
    }
}

TEST(PathParts, TheNameIsAViewIntoThePath) {
    const std::string path = "/media/stick/x.vbs";
    const std::string_view name = nameOfPath(path);
    EXPECT_EQ(name.data(), path.data() + path.size() - 5);
}

}  // namespace
}  // namespace vk::base
