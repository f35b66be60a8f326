#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Options = std::set<std::string>;

// "-f", "--max-size" (of "--max-size=MB"), "/s": an option where a word starts.
Options optionsIn(const std::string& text) {
    static const std::regex option(R"((?:^|[\s,\[|])(--?[A-Za-z][A-Za-z0-9-]*|/s)(?=[\s,=\]|]|$))");
    Options found;
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) found.insert((*it)[1]);
    return found;
}

// troff source to the text it shows: "\-" is a hyphen, font changes vanish.
std::string plainTroff(std::string line) {
    line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    line = std::regex_replace(line, std::regex(R"(\\c)"), "");
    line = std::regex_replace(line, std::regex(R"(^\.(B|I|BR|BI|IR|RB|IB|RI)\s+)"), "");
    return std::regex_replace(line, std::regex("\""), " ");
}

// The options the man page's OPTIONS section describes: the tag line of each .TP.
Options manPageOptions(const fs::path& page) {
    std::ifstream in(page);
    std::string line;
    bool inOptions = false, tagNext = false;
    Options found;
    while (std::getline(in, line)) {
        if (line.starts_with(".SH")) {
            inOptions = line == ".SH OPTIONS";
            continue;
        }
        if (!inOptions) continue;
        if (line == ".TP") {
            tagNext = true;
            continue;
        }
        if (tagNext) {
            for (const auto& o : optionsIn(plainTroff(line))) found.insert(o);
            tagNext = false;
        }
    }
    return found;
}

std::string joined(const Options& options) {
    std::ostringstream out;
    for (const auto& o : options) out << o << ' ';
    return out.str();
}

class ManPage : public testing::TestWithParam<const char*> {};

// Each command's --help and its man page name the same options.
TEST_P(ManPage, ListsTheOptionsOfHelp) {
    const std::string command = GetParam();
    const std::string program = vk::test::builtProgram(command);
    if (program.empty()) GTEST_SKIP() << "VANDRELKAST_TEST_BIN is not set";
    if (!fs::exists(program)) GTEST_SKIP() << command << " is not built here";
    const auto help = vk::test::runProgram(program, {"--help"}, {{"QT_QPA_PLATFORM", "offscreen"}});
    ASSERT_EQ(help.status, 0) << help.err;
    const Options fromHelp = optionsIn(help.out);
    ASSERT_TRUE(fromHelp.contains("--help")) << help.out;

    const fs::path page = fs::path(VK_SOURCE_DIR) / "data" / "man" / (command + ".1");
    ASSERT_TRUE(fs::is_regular_file(page)) << page;
    const Options fromPage = manPageOptions(page);
    EXPECT_EQ(fromPage, fromHelp) << "man page: " << joined(fromPage) << "\n--help:   " << joined(fromHelp);
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, ManPage,
                         testing::Values("vandrelkast", "vkscan", "vksig", "vkrepair", "vkinfo", "vklog", "vksubmit"));

// The comparison itself notices an option missing on either side.
TEST(ManPageOptions, ReadsTagsOfTheOptionsSectionOnly) {
    vk::test::TempDir dir;
    dir.write("x.1", ".TH X 1\n.SH DESCRIPTION\n.TP\n.B \\-\\-not-an-option\n.SH OPTIONS\n.TP\n"
                           ".BI \\-\\-database \" FILE\"\ntext --ignored\n.TP\n.BR \\-i \", \" \\-\\-infected\n"
                           ".TP\n.B /s\n.SH EXIT STATUS\n.TP\n.B 0\n");
    EXPECT_EQ(manPageOptions(dir / "x.1"), (Options{"--database", "-i", "--infected", "/s"}));
    EXPECT_EQ(optionsIn("  --database=FILE  db\n  -f FILE, Ctrl-C e.g. exe;com [--user NAME] /s\n"),
              (Options{"--database", "-f", "--user", "/s"}));
}

}  // namespace
