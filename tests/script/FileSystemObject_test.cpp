#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "script/Console.h"
#include "script/host/ScriptHost.h"
#include "support/BoundedChild.h"
#include "support/TempDir.h"

namespace vk::script {
namespace {

namespace fs = std::filesystem;

// Runs a snippet with D set to the temp folder (with a trailing '\' style path) and
// returns what it printed, or the error number and text.
class FsoTest : public ::testing::Test {
protected:
    test::TempDir dir;
    Console console;
    ScriptHost host{console};

    std::string run(const std::string& body) {
        console.setText("");
        std::string script = "Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\nD = \"" + dir.str() +
                             "\"\r\n" + body;
        auto r = host.runScript(script);
        if (!r.ok) return "ERR " + std::to_string(r.number) + " " + r.description;
        return console.text();
    }
};

TEST_F(FsoTest, QueriesAndNameHelpers) {
    dir.write("a/b.txt", "hello");
    dir.write("a/c.log", "x");
    fs::create_directories(dir / "a/sub");
    struct Case {
        const char* code;
        const char* out;
    } cases[] = {
        {"IOMessage fso.FileExists(D & \"\\a\\b.txt\")", "True"},
        {"IOMessage fso.FileExists(D & \"/a\")", "False"},
        {"IOMessage fso.FolderExists(D & \"\\a\\\")", "True"},
        {"IOMessage fso.FolderExists(D & \"\\a\\b.txt\")", "False"},
        {"IOMessage fso.GetFile(D & \"\\a\\b.txt\").Size", "5"},
        {"IOMessage fso.GetFile(D & \"\\a\\b.txt\").Name", "b.txt"},
        {"IOMessage fso.GetFile(D & \"\\a\\b.txt\").ParentFolder.Name", "a"},
        {"IOMessage TypeName(fso.GetFile(D & \"\\a\\b.txt\").DateLastModified)", "Date"},
        {"IOMessage Year(fso.GetFile(D & \"\\a\\b.txt\").DateLastModified) >= 2020", "True"},
        {"IOMessage fso.GetFile(D & \"\\a\\b.txt\").Attributes And 16", "0"},
        {"IOMessage fso.GetFolder(D & \"\\a\").Files.Count & \" \" & fso.GetFolder(D & \"\\a\").SubFolders.Count", "2 1"},
        {"IOMessage fso.GetFolder(D & \"\\a\").Files.Item(\"C.LOG\").Size", "1"},
        {"n = \"\"\r\nFor Each f In fso.GetFolder(D & \"\\a\").SubFolders\r\nn = n & f.Name\r\nNext\r\nIOMessage n", "sub"},
        {"IOMessage fso.GetExtensionName(\"C:\\x\\y.tar.GZ\")", "GZ"},
        {"IOMessage fso.GetBaseName(\"C:\\x\\y.tar.gz\")", "y.tar"},
        {"IOMessage fso.GetFileName(\"C:\\x\\y.txt\")", "y.txt"},
        {"IOMessage fso.GetParentFolderName(\"C:\\x\\y.txt\")", "C:\\x"},
        {"IOMessage fso.GetParentFolderName(\"C:\\x\")", "C:\\"},
        {"IOMessage fso.GetParentFolderName(\"/x/y/\")", "/x"},
        {"IOMessage \"[\" & fso.GetParentFolderName(\"y.txt\") & \"]\"", "[]"},
        {"IOMessage fso.BuildPath(\"C:\\x\", \"y.txt\")", "C:\\x\\y.txt"},
        {"IOMessage fso.BuildPath(\"C:\\x\\\", \"\\y.txt\")", "C:\\x\\y.txt"},
        {"IOMessage fso.BuildPath(\"/x\", \"y\")", "/x/y"},
        {"IOMessage Left(fso.GetTempName, 3) & Right(fso.GetTempName, 4) & Len(fso.GetTempName)", "rad.tmp12"},
        {"IOMessage fso.GetSpecialFolder(2).Path = fso.GetFolder(fso.GetSpecialFolder(2)).Path", "True"},
        {"Set f = fso.GetFile(D & \"\\missing.txt\")", "ERR 53 File not found"},
        {"Set f = fso.GetFolder(D & \"\\missing\")", "ERR 76 Path not found"},
        {"Set f = CreateObject(\"Scripting.NoSuchThing\")", "ERR 429 ActiveX component can't create object"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.code), c.out) << c.code;
}

TEST_F(FsoTest, FileAndFolderChanges) {
    dir.write("src/one.tmp", "1");
    dir.write("src/two.tmp", "22");
    dir.write("src/keep.txt", "k");
    EXPECT_EQ(run("fso.CreateFolder D & \"\\dst\"\r\nIOMessage fso.FolderExists(D & \"\\dst\")"), "True");
    EXPECT_EQ(run("fso.CreateFolder D & \"\\dst\""), "ERR 58 File already exists");
    EXPECT_EQ(run("fso.CreateFolder D & \"\\no\\such\""), "ERR 76 Path not found");
    EXPECT_EQ(run("fso.CopyFile D & \"\\src\\keep.txt\", D & \"\\dst\\\"\r\nIOMessage fso.FileExists(D & \"\\dst\\keep.txt\")"), "True");
    EXPECT_EQ(run("fso.CopyFile D & \"\\src\\keep.txt\", D & \"\\dst\\keep.txt\", False"), "ERR 58 File already exists");
    EXPECT_EQ(run("fso.CopyFile D & \"\\src\\nope.txt\", D & \"\\dst\\\""), "ERR 53 File not found");
    EXPECT_EQ(run("fso.MoveFile D & \"\\src\\*.TMP\", D & \"\\dst\"\r\nIOMessage fso.GetFolder(D & \"\\dst\").Files.Count"), "3");
    EXPECT_FALSE(fs::exists(dir / "src/one.tmp"));
    EXPECT_EQ(test::readFile(dir / "dst/two.tmp"), "22");
    EXPECT_EQ(run("fso.MoveFile D & \"\\dst\\one.tmp\", D & \"\\dst\\two.tmp\""), "ERR 58 File already exists");
    EXPECT_EQ(run("Set f = fso.GetFile(D & \"\\dst\\one.tmp\")\r\nf.Move D & \"\\src\\\"\r\nIOMessage f.Path"),
              (dir / "src/one.tmp").string());
    EXPECT_EQ(run("fso.GetFile(D & \"\\src\\one.tmp\").Copy D & \"\\src\\copy.tmp\"\r\nIOMessage fso.FileExists(D & \"\\src\\copy.tmp\")"), "True");
    EXPECT_EQ(run("fso.DeleteFile D & \"\\dst\\*.tmp\"\r\nIOMessage fso.GetFolder(D & \"\\dst\").Files.Count"), "1");
    EXPECT_EQ(run("fso.DeleteFile D & \"\\dst\\*.tmp\""), "ERR 53 File not found");
    EXPECT_EQ(run("fso.GetFile(D & \"\\dst\\keep.txt\").Delete\r\nIOMessage fso.FileExists(D & \"\\dst\\keep.txt\")"), "False");
    dir.write("dst/deep/x/y.txt", "y");
    EXPECT_EQ(run("fso.DeleteFolder D & \"\\dst\"\r\nIOMessage fso.FolderExists(D & \"\\dst\")"), "False");
    EXPECT_EQ(run("fso.DeleteFolder D & \"\\dst\""), "ERR 76 Path not found");
    fs::create_directories(dir / "victim");
    dir.write("victim/precious", "p");
    fs::create_directory_symlink(dir / "victim", dir / "src/link");
    EXPECT_EQ(run("fso.GetFolder(D & \"\\src\").Delete\r\nIOMessage fso.FolderExists(D & \"\\src\")"), "False");
    EXPECT_EQ(test::readFile(dir / "victim/precious"), "p");
}

TEST_F(FsoTest, TextStreams) {
    struct Case {
        const char* code;
        const char* out;
    } cases[] = {
        {"Set t = fso.CreateTextFile(D & \"\\t.txt\")\r\nt.WriteLine \"caf\" & Chr(233)\r\nt.Write \"end\"\r\nt.Close\r\n"
         "Set t = fso.OpenTextFile(D & \"\\t.txt\")\r\nIOMessage t.ReadLine & \"|\" & t.AtEndOfStream & \"|\" & t.ReadLine & \"|\" & t.AtEndOfStream",
         "caf\xC3\xA9|False|end|True"},
        {"Set t = fso.OpenTextFile(D & \"\\t.txt\", 8)\r\nt.Write \"!\"\r\nt.Close\r\nIOMessage fso.OpenTextFile(D & \"\\t.txt\", 1).ReadAll = \"caf\" & Chr(233) & vbCrLf & \"end!\"", "True"},
        {"Set t = fso.OpenTextFile(D & \"\\t.txt\")\r\nIOMessage t.Read(2) & \"-\" & t.Read(3)", "ca-f\xC3\xA9\r"},
        {"Set t = fso.OpenTextFile(D & \"\\t.txt\")\r\nx = t.ReadAll\r\nx = t.ReadLine", "ERR 62 Input past end of file"},
        {"Set t = fso.OpenTextFile(D & \"\\t.txt\", 2)\r\nt.Close\r\nIOMessage fso.GetFile(D & \"\\t.txt\").Size", "0"},
        {"Set t = fso.OpenTextFile(D & \"\\t.txt\")\r\nx = t.ReadLine", "ERR 62 Input past end of file"},
        {"Set t = fso.OpenTextFile(D & \"\\t.txt\")\r\nt.Write \"x\"", "ERR 54 Bad file mode"},
        {"Set t = fso.OpenTextFile(D & \"\\new.txt\")", "ERR 53 File not found"},
        {"Set t = fso.OpenTextFile(D & \"\\new.txt\", 2, True)\r\nt.Write \"n\"\r\nt.Close\r\nIOMessage fso.FileExists(D & \"\\new.txt\")", "True"},
        {"Set t = fso.CreateTextFile(D & \"\\new.txt\", False)", "ERR 58 File already exists"},
        {"Set t = fso.CreateTextFile(D & \"\\no\\new.txt\")", "ERR 76 Path not found"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.code), c.out) << c.code;
    EXPECT_EQ(test::readFile(dir / "new.txt"), "n");
}

// A stick's author may leave a link where a script copies or moves to: the
// link goes as a whole or the call is refused; what it names stays as it was.
TEST_F(FsoTest, ALinkAtTheDestinationIsNeverWrittenThrough) {
    struct Case {
        const char* code;  // L is the link, pointing at outside/target.txt or at outside/
        bool toFolder;
        const char* out;
        const char* link;  // what L is afterwards
    } cases[] = {
        {"fso.CopyFile D & \"\\src.txt\", L", false, "", "file"},
        {"FileIO.CopyFile D & \"\\src.txt\", L", false, "", "file"},
        {"fso.GetFile(D & \"\\src.txt\").Copy L", false, "", "file"},
        {"fso.CopyFile D & \"\\src.txt\", L, False", false, "ERR 58 File already exists", "link"},
        {"fso.CopyFile D & \"\\src.txt\", L", true, "", "file"},
        {"fso.MoveFile D & \"\\src.txt\", L", true, "ERR 58 File already exists", "link"},
        {"fso.GetFile(D & \"\\src.txt\").Move L", true, "ERR 58 File already exists", "link"},
    };
    for (const auto& c : cases) {
        test::TempDir scene;
        scene.write("src.txt", "stick bytes");
        scene.write("outside/target.txt", "outside bytes");
        fs::create_symlink(c.toFolder ? scene / "outside" : scene / "outside/target.txt", scene / "L");
        std::string code = c.code;
        console.setText("");
        auto r = host.runScript("Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\nD = \"" + scene.str() +
                                "\"\r\nL = D & \"\\L\"\r\n" + code);
        EXPECT_EQ(r.ok ? console.text() : "ERR " + std::to_string(r.number) + " " + r.description, c.out) << code;
        EXPECT_EQ(fs::is_symlink(scene / "L") ? "link" : test::readFile(scene / "L") == "stick bytes" ? "file" : "?",
                  std::string(c.link))
            << code;
        EXPECT_EQ(test::readFile(scene / "outside/target.txt"), "outside bytes") << code;
        EXPECT_EQ(std::distance(fs::directory_iterator(scene / "outside"), fs::directory_iterator()), 1) << code;
        EXPECT_EQ(test::readFile(scene / "src.txt"), "stick bytes") << code;
    }
}

// Whoever wrote the worm wrote the stick: a link there, on the way or as the
// file itself, leads no file action off the stick.
TEST_F(FsoTest, LinksOnAStickLeadNoActionOffIt) {
    dir.write("outside/target.txt", "outside bytes");
    dir.write("outside/sub/keep.txt", "mine");
    dir.write("stick/own/a.txt", "stick bytes");
    dir.write("stick/system.ini", "[boot]\r\n");
    fs::create_directory_symlink(dir / "outside", dir / "stick" / "Folder");
    fs::create_symlink(dir / "outside" / "target.txt", dir / "stick" / "file.txt");
    std::string spec = (dir / "stick").string() + "|1|1";
    test::ScopedEnv env("VANDRELKAST_DRIVES", spec.c_str());
    auto snapshot = [&] {
        std::string out;
        for (const auto& e : fs::recursive_directory_iterator(dir / "outside"))
            out += e.path().string() + (e.is_regular_file() ? ":" + test::readFile(e.path()) : "") + "\n";
        return out;
    };
    const std::string before = snapshot();
    struct Case {
        const char* code;
        const char* out;
    } cases[] = {
        {"fso.DeleteFolder D & \"\\stick\\Folder\\sub\"", "ERR 76 Path not found"},
        {"fso.CreateTextFile(D & \"\\stick\\Folder\\new.txt\").Write \"x\"", "ERR 76 Path not found"},
        {"fso.CreateTextFile(D & \"\\stick\\file.txt\", True).Write \"x\"", "ERR 70 Permission denied"},
        {"fso.OpenTextFile(D & \"\\stick\\file.txt\", 8).Write \"x\"", "ERR 70 Permission denied"},
        {"IOMessage fso.OpenTextFile(D & \"\\stick\\file.txt\").ReadAll", "ERR 70 Permission denied"},
        {"fso.CopyFile D & \"\\stick\\own\\a.txt\", D & \"\\stick\\Folder\\copied.txt\"", "ERR 76 Path not found"},
        {"fso.MoveFile D & \"\\stick\\Folder\\target.txt\", D & \"\\stick\\own\\moved.txt\"", "ERR 76 Path not found"},
        {"fso.CreateFolder D & \"\\stick\\Folder\\made\"", "ERR 76 Path not found"},
        {"FileIO.CopyFile D & \"\\stick\\own\\a.txt\", D & \"\\stick\\Folder\\c2.txt\"", ""},
        {"FileIO.MoveFile D & \"\\stick\\Folder\\target.txt\", D & \"\\stick\\own\\m2.txt\"", ""},
        {"FileIO.WriteINI D & \"\\stick\\Folder\\target.txt\", \"a\", \"b\", \"c\"", ""},
        {"FileIO.WriteINI D & \"\\stick\\file.txt\", \"a\", \"b\", \"c\"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.code), c.out) << c.code;
        EXPECT_EQ(snapshot(), before) << c.code;
    }
    EXPECT_FALSE(fs::exists(dir / "stick" / "own" / "moved.txt"));
    EXPECT_FALSE(fs::exists(dir / "stick" / "own" / "m2.txt"));
    // The stick's own files are treated as before.
    EXPECT_EQ(run("FileIO.WriteINI D & \"\\stick\\SYSTEM.INI\", \"boot\", \"shell\", \"Explorer.exe\"\r\n"
                  "fso.CopyFile D & \"\\stick\\own\\a.txt\", D & \"\\stick\\own\\b.txt\"\r\n"
                  "fso.DeleteFolder D & \"\\stick\\own\""),
              "");
    EXPECT_FALSE(fs::exists(dir / "stick" / "own"));
    EXPECT_NE(test::readFile(dir / "stick" / "system.ini").find("shell=Explorer.exe"), std::string::npos);
}

TEST_F(FsoTest, FifosAndDevicesAreRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo((dir / "p").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", dir / "z");
    dir.write("t.txt", "text");
    struct Case {
        const char* code;
        const char* out;
    } cases[] = {
        {"Set t = fso.OpenTextFile(D & \"\\p\")", "ERR 52 Bad file name or number"},
        {"Set t = fso.OpenTextFile(D & \"\\p\", 2)", "ERR 52 Bad file name or number"},
        {"Set t = fso.OpenTextFile(D & \"\\p\", 8)", "ERR 52 Bad file name or number"},
        {"Set t = fso.CreateTextFile(D & \"\\p\", True)", "ERR 52 Bad file name or number"},
        {"Set t = fso.CreateTextFile(D & \"\\z\", True)", "ERR 52 Bad file name or number"},
        {"Set t = fso.OpenTextFile(D & \"\\z\")", "ERR 52 Bad file name or number"},
        {"fso.CopyFile D & \"\\p\", D & \"\\c\"", "ERR 52 Bad file name or number"},
        {"fso.CopyFile D & \"\\t.txt\", D & \"\\p\"", "ERR 52 Bad file name or number"},
        {"FileIO.CopyFile D & \"\\p\", D & \"\\c\"\r\nFileIO.CopyFile D & \"\\t.txt\", D & \"\\p\"\r\n"
         "IOMessage fso.FileExists(D & \"\\c\") & FileIO.GetINI(D & \"\\p\", \"a\", \"b\", \"none\")",
         "Falsenone"},
    };
    for (const auto& c : cases) EXPECT_EQ(test::runInBoundedChild([&] { return run(c.code); }), c.out) << c.code;
    EXPECT_EQ(test::readFile(dir / "t.txt"), "text");
}

// Names written by other systems are bytes, not UTF-8: a script sees each one
// and hands it back unchanged.
TEST_F(FsoTest, ANameThatIsNotUtf8CrossesTheScriptUnchanged) {
    dir.write("\xff\xfe.lnk", "worm");
    dir.write("caf\xe9.txt", "latin-1 name");
    EXPECT_EQ(run("For Each f In fso.GetFolder(D).Files\r\n"
                  "  If fso.FileExists(f.Path) Then IOMessage Len(f.Name) & \" \" & fso.GetExtensionName(f.Name)\r\n"
                  "  If Left(f.Name, 3) <> \"caf\" Then fso.DeleteFile f.Path\r\n"
                  "Next"),
              "8 txt\r\n6 lnk");
    EXPECT_FALSE(fs::exists(dir / "\xff\xfe.lnk"));
    EXPECT_EQ(test::readFile(dir / "caf\xe9.txt"), "latin-1 name");

    // A valid name holding a character that carries a raw byte (U+EF80) names
    // itself, not the file of that raw byte.
    dir.write("pu/w\xee\xbe\x80.vbs", "private");
    dir.write("pu/w\x80.vbs", "raw");
    EXPECT_EQ(run("For Each f In fso.GetFolder(D & \"/pu\").Files\r\n"
                  "  If fso.OpenTextFile(f.Path).ReadAll = \"private\" Then fso.DeleteFile f.Path\r\n"
                  "Next\r\nIOMessage fso.GetFolder(D & \"/pu\").Files.Count"),
              "1");
    EXPECT_FALSE(fs::exists(dir / "pu/w\xee\xbe\x80.vbs"));
    EXPECT_EQ(test::readFile(dir / "pu/w\x80.vbs"), "raw");
}

TEST_F(FsoTest, DrivesFromEnvironment) {
    fs::create_directories(dir / "d1");
    std::string spec = (dir / "d1").string() + "|2|1;" + (dir / "gone").string() + "|1|0";
    test::ScopedEnv env("VANDRELKAST_DRIVES", spec.c_str());
    EXPECT_EQ(run("For Each d In fso.Drives\r\nIOMessage d.DriveType & \" \" & d.IsReady & \" \" & (d.DriveLetter = d.Path)\r\nNext\r\nIOMessage fso.Drives.Count"),
              "2 True True\r\n1 False True\r\n2");
    EXPECT_EQ(run("IOMessage fso.Drives.Item(D & \"/d1\").Path = D & \"/d1\""), "True");
}

// Every way a script deletes a file of a removable drive keeps it first; a
// fixed drive's files go as before.
TEST_F(FsoTest, DeletionsOnARemovableDriveAreKept) {
    for (const char* name : {"stick/a.vbs", "stick/sub/b.vbs", "stick/c.vbs", "disk/d.vbs"}) dir.write(name, name);
    std::string spec = (dir / "stick").string() + "|1|1;" + (dir / "disk").string() + "|2|1";
    test::ScopedEnv env("VANDRELKAST_DRIVES", spec.c_str());
    auto quarantine = std::make_shared<platform::Quarantine>((dir / "quarantine").string(), 1 << 20);
    host.keepRemovals({quarantine, "Cleaner"});
    std::string out = run("fso.DeleteFile D & \"/stick/a.vbs\"\r\nfso.GetFile(D & \"/stick/sub/b.vbs\").Delete\r\n"
                          "FileIO.DeleteFile D & \"/stick/c.vbs\"\r\nfso.DeleteFile D & \"/disk/d.vbs\"");
    auto items = quarantine->list();
    ASSERT_EQ(items.size(), 3u) << out;
    for (const auto& item : items) {
        EXPECT_EQ(item.detection, "Cleaner");
        EXPECT_NE(out.find(item.path + ": kept in the quarantine as " + item.id), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(item.path));
        EXPECT_EQ(quarantine->restore(item.id), "");
        EXPECT_EQ(test::readFile(item.path), fs::path(item.path).lexically_relative(dir.path()).string());
    }
    EXPECT_FALSE(fs::exists(dir / "disk/d.vbs"));
    EXPECT_EQ(out.find("d.vbs"), std::string::npos) << out;
}

// The drives are looked at again for every deletion call, so a stick plugged
// in while the script runs is kept from then on.
TEST_F(FsoTest, AStickPluggedInWhileTheScriptRunsIsSeenByTheNextDeletion) {
    for (const char* name : {"stick/a.vbs", "stick/b.vbs", "stick/c.vbs"}) dir.write(name, name);
    dir.write("drives.txt", "");
    const std::string list = "@" + (dir / "drives.txt").string();
    test::ScopedEnv env("VANDRELKAST_DRIVES", list.c_str());
    auto quarantine = std::make_shared<platform::Quarantine>((dir / "quarantine").string(), 1 << 20);
    host.keepRemovals({quarantine, "Cleaner"});
    std::string out = run("fso.DeleteFile D & \"/stick/a.vbs\"\r\n"
                          "Set f = fso.CreateTextFile(D & \"/drives.txt\", True)\r\n"
                          "f.Write D & \"/stick|1|1\"\r\nf.Close\r\n"
                          "fso.DeleteFile D & \"/stick/*.vbs\"");
    std::vector<std::string> kept;
    for (const auto& item : quarantine->list()) kept.push_back(fs::path(item.path).filename().string());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"b.vbs", "c.vbs"})) << out;
    for (const char* name : {"a.vbs", "b.vbs", "c.vbs"}) EXPECT_FALSE(fs::exists(dir / "stick" / name)) << name;
}

}  // namespace
}  // namespace vk::script
