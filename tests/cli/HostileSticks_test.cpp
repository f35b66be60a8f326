// Sticks made to mislead the killers: links, FIFOs and hard links where the
// killers read, write and delete, names that are not UTF-8, legitimate
// shortcuts beside a real worm. Each stick is a folder given as a removable
// drive; the killers run headless through vkrepair (with a time limit), then
// AutoScan's cleaner on the same stick. Nothing outside the stick may change.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "scan/AutorunCleaner.h"
#include "support/RunProgram.h"
#include "support/ShellLinkWriter.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using vk::test::ShellLinkSpec;
using vk::test::shellLinkBytes;

// The killer's Readme.txt is AutoScan's, word for word.
const std::string kReadme = vk::scan::protectiveReadme("https://vandrelkast.example.org/");
constexpr const char* kCmd = "C:\\WINDOWS\\system32\\cmd.exe";

// Every entry below dir: its kind, mode and content (a link's target), links not followed.
std::map<std::string, std::string> stateOf(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        std::ostringstream text;
        text << std::oct << (st.st_mode & 07777) << " ";
        if (S_ISLNK(st.st_mode)) text << "-> " << fs::read_symlink(it->path()).string();
        else if (S_ISREG(st.st_mode)) text << vk::test::readFile(it->path());
        else if (S_ISDIR(st.st_mode)) text << "<dir>";
        else text << "<special>";
        out[it->path().lexically_relative(dir).string()] = text.str();
    }
    return out;
}

bool isFifo(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

struct Stick {
    fs::path root;
    fs::path outside;

    void write(const std::string& name, const std::string& bytes) const {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    void shortcut(const std::string& name, const ShellLinkSpec& spec) const { write(name, shellLinkBytes(spec)); }
    // The worm's own shortcut: cmd starts its script, then opens the item of the same name.
    void wormShortcut(const std::string& name, const std::string& script, const std::string& item) const {
        shortcut(name, ShellLinkSpec().withLocalBasePath(kCmd).withArguments("/c start wscript /e:VBScript " + script +
                                                                              " & start explorer " + item + " & exit"));
    }
    // A Photos folder hidden behind the worm's Photos.lnk, which starts script.
    void photosBehindWorm(const std::string& script) const {
        write("Photos/a.jpg", "jpeg");
        wormShortcut("Photos.lnk", script, "Photos");
    }
    void link(const std::string& name, const fs::path& to) const {
        fs::create_directories((root / name).parent_path());
        fs::create_symlink(to, root / name);
    }
    void fifo(const std::string& name) const {
        fs::create_directories((root / name).parent_path());
        ASSERT_EQ(::mkfifo((root / name).c_str(), 0600), 0) << name;
    }
    void hardLink(const std::string& name, const fs::path& to) const {
        fs::create_directories((root / name).parent_path());
        fs::create_hard_link(to, root / name);
    }
};

struct StickCase {
    const char* name;
    std::function<void(const Stick&)> make;
    std::vector<std::string> gone;         // the worm's, kept in the quarantine unless marked "!" (not a file)
    std::vector<std::string> kept;         // legitimate, still there with the same content
    std::vector<std::string> lines;        // on the killers' console; STICK stands for the stick's path
    std::vector<std::string> absentLines = {};  // never on it
};

void PrintTo(const StickCase& c, std::ostream* out) { *out << c.name; }

std::string withStick(std::string text, const std::string& stick) {
    for (std::size_t at; (at = text.find("STICK")) != std::string::npos;) text.replace(at, 5, stick);
    return text;
}

const std::vector<StickCase>& stickCases() {
    static const std::vector<StickCase> cases = {
        {"ReadmeIsALinkToAFileElsewhere",
         [](const Stick& s) { s.link("Autorun.inf/Readme.txt", s.outside / "secret.txt"); },
         {},
         {},
         {"Replaced, not followed: a symbolic link at Autorun.inf/Readme.txt",
          "Protective folder in place: STICK/Autorun.inf"}},
        {"ShieldIsALinkToAFolderElsewhere",
         [](const Stick& s) { s.link("Autorun.inf", s.outside / "folder"); },
         {},
         {},
         {"Replaced, not followed: a symbolic link at Autorun.inf"}},
        {"ShieldIsALinkToTheRoot", [](const Stick& s) { s.link("Autorun.inf", "/"); }, {}, {},
         {"Replaced, not followed: a symbolic link at Autorun.inf"}},
        {"ShieldIsADanglingLink", [](const Stick& s) { s.link("Autorun.inf", s.outside / "nowhere"); }, {}, {},
         {"Replaced, not followed: a symbolic link at Autorun.inf"}},
        {"AutorunIsALinkToAFileElsewhere",
         [](const Stick& s) { s.link("autorun.inf", s.outside / "autorun.inf"); },
         {},
         {},
         {"Replaced, not followed: a symbolic link at autorun.inf"}},
        {"ReadmeIsAFifo", [](const Stick& s) { s.fifo("Autorun.inf/Readme.txt"); }, {}, {},
         {"Replaced, not followed: a FIFO at Autorun.inf/Readme.txt"}},
        {"AutorunIsAFifo", [](const Stick& s) { s.fifo("AUTORUN.INF"); }, {}, {},
         {"Replaced, not followed: a FIFO at AUTORUN.INF"}},
        {"ReadmeIsAHardLinkToAFileElsewhere",
         [](const Stick& s) { s.hardLink("Autorun.inf/Readme.txt", s.outside / "secret.txt"); },
         {},
         {},
         {"Replaced, not followed: a hard link at Autorun.inf/Readme.txt"}},
        {"AFolderOnTheWayToThePayloadIsALink",
         [](const Stick& s) { s.link("RECYCLER", s.outside / "folder"); s.photosBehindWorm("RECYCLER\\x.vbs"); },
         {"Photos.lnk"},
         {"Photos/a.jpg"},
         {"Worm shortcut: STICK/Photos.lnk", "  Left alone (not on STICK): RECYCLER\\x.vbs"}},
        {"ThePayloadIsALinkToAFileElsewhere",
         [](const Stick& s) { s.link("x.vbs", s.outside / "shared.vbs"); s.photosBehindWorm("x.vbs"); },
         {"Photos.lnk", "!x.vbs"},
         {"Photos/a.jpg"},
         {"  Deleted payload: STICK/x.vbs (removed itself, nothing followed)"}},
        {"ThePayloadIsAFifo",
         [](const Stick& s) { s.fifo("x.vbs"); s.photosBehindWorm("x.vbs"); },
         {"Photos.lnk", "!x.vbs"},
         {"Photos/a.jpg"},
         {"  Deleted payload: STICK/x.vbs (removed itself, nothing followed)"}},
        {"ThePayloadIsAHardLinkToAFileElsewhere",
         [](const Stick& s) { s.hardLink("x.vbs", s.outside / "shared.vbs"); s.photosBehindWorm("x.vbs"); },
         {"Photos.lnk", "x.vbs"},
         {"Photos/a.jpg"},
         {"Worm shortcut: STICK/Photos.lnk"}},
        {"ANameThatIsNotUtf8",
         [](const Stick& s) {
             s.write("RECYCLER/x.vbs", "worm");
             s.write("\xff\xfe/a.jpg", "jpeg");
             s.wormShortcut("\xff\xfe.lnk", "RECYCLER\\x.vbs", "\xff\xfe");
         },
         {"\xff\xfe.lnk", "RECYCLER/x.vbs"},
         {"\xff\xfe/a.jpg"},
         {"Worm shortcut: STICK/\xff\xfe.lnk"}},
        {"LegitimateShortcutsBesideAWorm",
         [](const Stick& s) {
             s.write("PortableApp/App.exe", "MZ portable app");
             s.shortcut("PortableApp.lnk", ShellLinkSpec().withRelativePath(".\\PortableApp\\App.exe"));
             s.write("run.bat", "@echo off\r\necho hello\r\n");
             s.shortcut("Run my script.lnk", ShellLinkSpec().withRelativePath(".\\run.bat"));
             s.write("Docs/letter.doc", "letter");
             s.write("RECYCLER/S-1-5-21/x.vbs", "worm");
             s.wormShortcut("Docs.lnk", "RECYCLER\\S-1-5-21\\x.vbs", "Docs");
             s.write("autorun.inf", "[autorun]\r\nopen=RECYCLER\\S-1-5-21\\x.vbs\r\n");
         },
         {"Docs.lnk", "RECYCLER/S-1-5-21/x.vbs", "autorun.inf"},
         {"PortableApp/App.exe", "PortableApp.lnk", "run.bat", "Run my script.lnk", "Docs/letter.doc"},
         {"Left alone (no sign of the worm): STICK/PortableApp.lnk",
          "Left alone (no sign of the worm): STICK/Run my script.lnk", "Worm shortcut: STICK/Docs.lnk"},
         {"Worm shortcut: STICK/PortableApp.lnk", "Worm shortcut: STICK/Run my script.lnk"}},
        {"AnAutorunFileTooLargeToRead",
         [](const Stick& s) {
             s.write("autorun.inf", "[autorun]\r\nopen=drop.exe\r\n");
             fs::resize_file(s.root / "autorun.inf", 65 * 1048576);  // sparse: no 65 MB written
             s.write("drop.exe", "MZ");
         },
         {"!autorun.inf"},
         {},
         {"Too large to read (68157440 bytes), the program it starts is not known: STICK/autorun.inf",
          "  Deleted autorun file: STICK/autorun.inf (deleted for good: too large for the quarantine)"}},
    };
    return cases;
}

class HostileSticks : public ::testing::TestWithParam<StickCase> {
protected:
    void SetUp() override {
        vkrepair_ = vk::test::builtProgram("vkrepair");
        vkscan_ = vk::test::builtProgram("vkscan");
        if (vkrepair_.empty()) GTEST_SKIP() << "VANDRELKAST_TEST_BIN is not set";
        // A small quarantine, so that the big autorun file shows what happens when it is full.
        home.write("config.ini", "[ScanningOptions]\r\nQuarantine=1\r\nQuarantineSizeLimit=1\r\n");
        dir.write("outside/secret.txt", "the system's secret");
        dir.write("outside/shared.vbs", "a script of someone else");
        fs::permissions(dir / "outside/shared.vbs", static_cast<fs::perms>(0464));
        dir.write("outside/folder/x.vbs", "not the stick's");
        dir.write("outside/folder/Readme.txt", "not the stick's either");
        dir.write("outside/autorun.inf", "[autorun]\r\nopen=..\\outside\\secret.txt\r\n");
        fs::create_directories(dir / "stick");
    }
    void TearDown() override {
        if (fs::exists(dir / "outside/shared.vbs")) fs::permissions(dir / "outside/shared.vbs", fs::perms::owner_all);
    }

    vk::test::ProgramResult run(const std::string& program, std::vector<std::string> args) {
        // Every run is bounded: a killer that blocked would be killed and fail the case.
        args.insert(args.begin(), {"-s", "KILL", "120", program});
        return vk::test::runProgram("/usr/bin/timeout", args,
                                    {{"VANDRELKAST_DRIVES", stick().string() + "|1|1"},
                                     {"VANDRELKAST_HOME", home.str()},
                                     {"XDG_DATA_HOME", data.str()},
                                     {"HOME", data.str()}});
    }
    fs::path stick() const { return dir / "stick"; }
    std::string killer(const std::string& name) const {
        return (fs::path(vkrepair_).parent_path() / "killers" / name).string();
    }

    std::string vkrepair_, vkscan_;
    vk::test::TempDir dir, home, data;
};

TEST_P(HostileSticks, NothingOffTheStickChangesAndTheWormIsKept) {
    const StickCase& c = GetParam();
    c.make(Stick{stick(), dir / "outside"});
    const auto outsideBefore = stateOf(dir / "outside");
    const auto stickBefore = stateOf(stick());

    std::string console;
    for (const char* name : {"Shortcut Worm Killer.vks", "Vaccinate Removable Drives.vks"}) {
        auto r = run(vkrepair_, {killer(name)});
        EXPECT_EQ(r.status, 0) << name << "\n" << r.out << r.err;
        console += r.out;
    }
    EXPECT_EQ(stateOf(dir / "outside"), outsideBefore) << console;

    const std::string root = stick().string();
    for (const auto& line : c.lines)
        EXPECT_NE(("\n" + console).find("\n" + withStick(line, root) + "\n"), std::string::npos)
            << withStick(line, root) << "\n---\n" << console;
    for (const auto& line : c.absentLines)
        EXPECT_EQ(console.find(withStick(line, root)), std::string::npos) << withStick(line, root);
    EXPECT_EQ(console.find("Could not"), std::string::npos) << console;
    for (const auto& name : c.kept) EXPECT_EQ(stateOf(stick()).at(name), stickBefore.at(name)) << name;

    // The shield, a real folder with a real Readme.txt.
    struct stat st {};
    ASSERT_EQ(::lstat((stick() / "Autorun.inf").c_str(), &st), 0);
    ASSERT_TRUE(S_ISDIR(st.st_mode)) << console;
    ASSERT_EQ(::lstat((stick() / "Autorun.inf/Readme.txt").c_str(), &st), 0);
    ASSERT_TRUE(S_ISREG(st.st_mode)) << console;  // read only then: a FIFO would block the test
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(vk::test::readFile(stick() / "Autorun.inf/Readme.txt"), kReadme);

    // The worm's files are gone, and the quarantine gives the regular ones back.
    std::map<std::string, std::string> quarantined;
    for (std::string name : c.gone) {
        const bool special = name.front() == '!';
        if (special) name.erase(0, 1);
        EXPECT_FALSE(fs::exists(fs::symlink_status(stick() / name))) << name << "\n" << console;
        if (!special) quarantined[(stick() / name).string()] = stickBefore.at(name);
    }
    if (vkscan_.empty()) return;
    auto list = run(vkscan_, {"--quarantine", "list"});
    ASSERT_EQ(list.status, 0) << list.err;
    std::istringstream lines(list.out);
    std::size_t listed = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::string id = line.substr(0, line.find(' '));
        ++listed;
        EXPECT_TRUE(line.find("  Shortcut Worm Killer  ") != std::string::npos ||
                    line.find("  Vaccinate Removable Drives  ") != std::string::npos)
            << line;
        auto restored = run(vkscan_, {"--quarantine", "restore", id});
        EXPECT_EQ(restored.status, 0) << restored.err;
    }
    EXPECT_EQ(listed, quarantined.size()) << list.out;
    for (const auto& [path, state] : quarantined)
        EXPECT_EQ(stateOf(stick()).at(fs::path(path).lexically_relative(stick()).string()), state) << path;
    EXPECT_EQ(stateOf(dir / "outside"), outsideBefore);
}

TEST_P(HostileSticks, AutoScanTouchesNothingOffTheStick) {
    GetParam().make(Stick{stick(), dir / "outside"});
    const auto outsideBefore = stateOf(dir / "outside");
    const auto result = vk::scan::cleanAutorun(stick().string(), "https://vandrelkast.example.org/");
    EXPECT_TRUE(result.protectionPlanted);
    EXPECT_EQ(stateOf(dir / "outside"), outsideBefore);
    ASSERT_FALSE(isFifo(stick() / "Autorun.inf/Readme.txt"));
    EXPECT_EQ(vk::test::readFile(stick() / "Autorun.inf/Readme.txt"), kReadme);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileSticks, ::testing::ValuesIn(stickCases()),
                         [](const ::testing::TestParamInfo<StickCase>& info) { return std::string(info.param.name); });

// One drive the killers cannot treat does not leave the next one infected.
TEST(HostileSticksTogether, OneOddDriveDoesNotStopTheOthers) {
    const std::string vkrepair = vk::test::builtProgram("vkrepair");
    if (vkrepair.empty()) GTEST_SKIP() << "VANDRELKAST_TEST_BIN is not set";
    vk::test::TempDir dir, home, data;
    // A folder where the shield's Readme.txt belongs cannot be replaced.
    fs::create_directories(dir / "odd/Autorun.inf/Readme.txt/inside");
    dir.write("odd/autorun.inf.txt", "kept");
    dir.write("good/autorun.inf", "[autorun]\r\nopen=run.exe\r\n");
    dir.write("good/run.exe", "MZ");
    const std::string drives = (dir / "odd").string() + "|1|1;" + (dir / "good").string() + "|1|1";
    auto r = vk::test::runProgram(
        "/usr/bin/timeout",
        {"-s", "KILL", "120", vkrepair,
         (fs::path(vkrepair).parent_path() / "killers/Vaccinate Removable Drives.vks").string()},
        {{"VANDRELKAST_DRIVES", drives}, {"VANDRELKAST_HOME", home.str()}, {"XDG_DATA_HOME", data.str()},
         {"HOME", data.str()}});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Could not vaccinate " + (dir / "odd").string() + ": " + (dir / "odd").string() +
                         ": Autorun.inf/Readme.txt is a folder (error 70)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Finished: 1 removable drive(s) vaccinated.\n1 removable drive(s) could not be vaccinated.\n"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(dir / "good/autorun.inf"));
    EXPECT_FALSE(fs::exists(dir / "good/run.exe"));
    EXPECT_EQ(vk::test::readFile(dir / "good/Autorun.inf/Readme.txt"), kReadme);
}

}  // namespace
