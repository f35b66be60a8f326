// vkscan with ClamAV's databases, against the real clamscan on databases and
// archives the tests write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cctype>
#include <sstream>

#include "checksum/Md5.h"
#include "scan/DatabaseFile.h"
#include "scan/SignatureDatabase.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

using vk::test::ProgramResult;
using vk::test::TempDir;

namespace {

constexpr const char* kTimeout = "/usr/bin/timeout";

// The bytes each kind of signature below is written for.
const std::string kHashed = "VK-HASHED-SAMPLE\n" + std::string(1000, 'h');
const std::string kNdbAtOffset = "0123456789HELLO-WORLD-VKNDB tail";
const std::string kNdbAnywhere = std::string(5000, 'x') + "VKWILD-ab-cd-XYZ-END" + std::string(300, 'y');
const std::string kLogical = "first part ABCDVK then some words EFGHVK and the end";
const std::string kYara = "a file with YARA-VK-MARK inside";
const std::string kCud = "VK-CUD-SAMPLE ships in an unsigned container";
const std::string kOwnMark = "VKSCAN-OWN-MARK";

std::string hex(const std::string& text) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string hdbLine(const std::string& bytes, const std::string& name) {
    vk::checksum::Md5Hasher hasher;
    hasher.update(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::string md5 = hasher.finishHex();
    std::transform(md5.begin(), md5.end(), md5.begin(), [](unsigned char c) { return std::tolower(c); });
    return md5 + ":" + std::to_string(bytes.size()) + ":" + name + "\n";
}

// Sorted "PATH: NAME FOUND" lines of a report.
std::vector<std::string> foundLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 6 && line.compare(line.size() - 6, 6, " FOUND") == 0) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

class VkScanClamav : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = vk::test::builtProgram("vkscan");
        if (program_.empty()) GTEST_SKIP() << "VANDRELKAST_TEST_BIN is not set";
        if (::access("/usr/bin/clamscan", X_OK) != 0 || ::access("/usr/bin/sigtool", X_OK) != 0 ||
            ::access("/usr/bin/python3", X_OK) != 0)
            GTEST_SKIP() << "clamscan, sigtool or python3 is not installed (scripts/install-deps.sh)";
        std::vector<vk::scan::SignatureEntry> entries{{"Own.Marker", 0, "", true, kOwnMark}};
        vk::scan::DatabaseMain main{"1", "1.4.0", {2026, 1, 1}, 0};
        home.write("signatures.dat", vk::scan::buildDatabaseFile(vk::scan::formatPayload(main, entries)));
    }

    ProgramResult run(const std::vector<std::string>& args, const std::string& conf = "/nonexistent") {
        std::vector<std::string> all{"-k", "5", "120", program_};
        all.insert(all.end(), args.begin(), args.end());
        return vk::test::runProgram(kTimeout, all,
                                    {{"VANDRELKAST_HOME", home.str()},
                                     {"XDG_DATA_HOME", data.str()},
                                     {"VANDRELKAST_FRESHCLAM_CONF", conf}});
    }

    static ProgramResult limited(const std::string& program, std::vector<std::string> args,
                                 const std::string& input = {}) {
        args.insert(args.begin(), {"-k", "5", "120", program});
        return vk::test::runProgram(kTimeout, args, {}, input);
    }

    // Archives of every kind clamscan unpacks by default, around the samples.
    void writeTree() {
        const std::vector<std::pair<std::string, std::string>> samples{
            {"hashed.bin", kHashed}, {"offset.bin", kNdbAtOffset}, {"anywhere.bin", kNdbAnywhere},
            {"logical.txt", kLogical}, {"rule.txt", kYara},       {"cud.dat", kCud}};
        for (const auto& [name, bytes] : samples) {
            tree.write("plain/" + name, bytes);
            src.write(name, bytes);
        }
        tree.write("plain/clean.txt", "nothing to see here");
        tree.write("plain/almost.bin", kHashed + "!");  // same start, other size and digest
        const std::string script = R"(
import bz2, gzip, io, os, sys, tarfile, zipfile
src, out, hostile = sys.argv[1], sys.argv[2], sys.argv[3]
names = sorted(os.listdir(src))
def data(n): return open(os.path.join(src, n), 'rb').read()
def tgz(members):
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode='w:gz') as t:
        for n, b in members:
            info = tarfile.TarInfo(n); info.size = len(b); t.addfile(info, io.BytesIO(b))
    return buf.getvalue()
os.makedirs(out + '/zip'); os.makedirs(out + '/tgz'); os.makedirs(out + '/gz')
os.makedirs(out + '/bz2'); os.makedirs(out + '/nested')
for n in names:
    with zipfile.ZipFile(out + '/zip/' + n + '.zip', 'w', zipfile.ZIP_DEFLATED) as z: z.writestr('in/' + n, data(n))
    open(out + '/tgz/' + n + '.tar.gz', 'wb').write(tgz([('in/' + n, data(n))]))
    open(out + '/gz/' + n + '.gz', 'wb').write(gzip.compress(data(n)))
    open(out + '/bz2/' + n + '.bz2', 'wb').write(bz2.compress(data(n)))
    inner = tgz([(n, data(n))])
    with zipfile.ZipFile(out + '/nested/' + n + '.zip', 'w') as z: z.writestr('inner.tar.gz', inner)
with zipfile.ZipFile(out + '/zip/clean.zip', 'w', zipfile.ZIP_DEFLATED) as z: z.writestr('a.txt', b'clean')
# Hostile: nested deeper than libclamav descends, and a bomb past its size limits.
blob = data('hashed.bin')
for level in range(25):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, 'w') as z: z.writestr('level%d' % level, blob)
    blob = buf.getvalue()
open(hostile + '/deep.zip', 'wb').write(blob)
with zipfile.ZipFile(hostile + '/bomb.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('zeros', bytes(150 << 20))
    z.writestr('sample', data('hashed.bin'))
)";
        auto py = src.write("../make_archives.py", script);
        auto r = limited("/usr/bin/python3", {py.string(), src.str(), (tree / "archives").string(), hostile.str()});
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // A .cud built by sigtool from an .hdb and an .ndb, version 27480.
    std::filesystem::path buildCud(const TempDir& dir) {
        dir.write("build/daily.hdb", hdbLine(kCud, "Vk.Cud.Hash"));
        dir.write("build/daily.ndb", "Vk.Cud.Body:0:*:" + hex("unsigned container") + "\n");
        dir.write("build/COPYING", "test database\n");
        auto b = (dir / "build").string();
        auto r = limited("/bin/sh", {"-c", "cd \"$0\" && exec sigtool --unsigned --build=daily.cud "
                                           "--cvd-version=27480 --datadir=\"$0\"",
                                     b},
                         "vktest\n");
        auto cud = dir / "build" / "daily.cud";
        if (!std::filesystem::exists(cud)) ADD_FAILURE() << r.out << r.err;
        return cud;
    }

    std::string program_;
    TempDir home;
    TempDir data;
    TempDir tree;
    TempDir src;
    TempDir dbs;
    TempDir hostile;
};

TEST_F(VkScanClamav, FindsWhatClamscanFindsArchivesIncluded) {
    writeTree();
    ASSERT_FALSE(HasFailure());
    struct Case {
        const char* file;
        std::string text;
        std::size_t atLeast;  // FOUND lines, so that an empty agreement cannot pass
    };
    const std::vector<Case> cases{
        {"sizes.hdb", hdbLine(kHashed, "Vk.Test.Hashed") + hdbLine("not in the tree", "Vk.Test.Absent"), 6},
        {"wild.ndb",
         "Vk.Test.Offset:0:10:" + hex("HELLO-") + "??" + hex("ORLD") + "{0-3}" + hex("VKNDB") + "\n" +
             "Vk.Test.Anywhere:0:*:" + hex("VKWILD-") + "*" + hex("-XYZ") + "(2d|2e)" + hex("END") + "\n" +
             "Vk.Test.WrongOffset:0:0:" + hex("HELLO-WORLD") + "\n",
         12},
        {"logic.ldb", "Vk.Test.Logical;Target:0;(0&1);" + hex("ABCDVK") + ";" + hex("EFGHVK") + "\n", 6},
        {"rules.yar", "rule vk_rule\n{\n  strings:\n    $a = \"YARA-VK-MARK\"\n  condition:\n    $a\n}\n", 6},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases) paths.push_back(dbs.write(c.file, c.text).string());
    std::vector<Case> all = cases;
    auto cud = buildCud(dbs);
    ASSERT_TRUE(std::filesystem::exists(cud));
    all.push_back({"daily.cud", "", 6});
    paths.push_back(cud.string());

    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].file);
        auto clam = limited("/usr/bin/clamscan", {"--no-summary", "-r", "-d", paths[i], tree.str()});
        auto ours = run({"--no-summary", "--database", paths[i], tree.str()});
        EXPECT_EQ(clam.status, 1) << clam.err;
        EXPECT_EQ(ours.status, 1) << ours.err;
        auto expected = foundLines(clam.out);
        EXPECT_GE(expected.size(), all[i].atLeast) << clam.out;
        EXPECT_EQ(foundLines(ours.out), expected);
    }
    // All of them at once, given as a folder, and the hostile archives too:
    // they end within libclamav's limits, whatever those let it see.
    std::filesystem::copy_file(cud, dbs / "daily.cud");
    auto clam = limited("/usr/bin/clamscan", {"--no-summary", "-r", "-d", dbs.str(), tree.str(), hostile.str()});
    auto ours = run({"--database", dbs.str(), tree.str(), hostile.str()});
    EXPECT_EQ(foundLines(ours.out), foundLines(clam.out));
    EXPECT_GE(foundLines(ours.out).size(), 30u);
    // The bomb's small member is still found; the sample below the deepest
    // level libclamav descends to is not, for either.
    auto lines = foundLines(ours.out);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), (hostile / "bomb.zip").string() + ": Vk.Test.Hashed.UNOFFICIAL FOUND"), 1);
    EXPECT_EQ(ours.out.find((hostile / "deep.zip").string()), std::string::npos);
    EXPECT_NE(ours.out.find("\nSignatures:     1 + 9 (ClamAV daily 27480)\n"), std::string::npos) << ours.out;
}

TEST_F(VkScanClamav, OwnSignaturesComeFirstAndClamavNamesTheArchive) {
    auto db = dbs.write("both.ndb", "Vk.Test.Both:0:*:" + hex("BOTH-ENGINES") + "\n");
    auto both = tree.write("both.exe", kOwnMark + " BOTH-ENGINES");
    auto clamOnly = tree.write("clam.exe", "only BOTH-ENGINES");
    auto ownOnly = tree.write("own.exe", kOwnMark);
    std::vector<std::string> expected{both.string() + ": Own.Marker FOUND",
                                      clamOnly.string() + ": Vk.Test.Both.UNOFFICIAL FOUND"};
    // Files for either engine, alternating, so that workers finish out of order.
    for (int i = 0; i < 12; ++i) {
        const bool own = i % 2 == 0;
        auto mixed = tree.write("mix" + std::to_string(10 + i) + ".exe",
                                own ? kOwnMark + std::string(100000, 'x') : "BOTH-ENGINES");
        expected.push_back(mixed.string() + (own ? ": Own.Marker FOUND" : ": Vk.Test.Both.UNOFFICIAL FOUND"));
    }
    expected.push_back(ownOnly.string() + ": Own.Marker FOUND");
    std::sort(expected.begin(), expected.end());
    // ClamAV scans on the worker threads too: the same lines in the same order
    // for any number of them.
    std::string oneThread;
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        auto r = run({"--no-summary", "--threads", threads, "--database", db.string(), "--database",
                      (home / "signatures.dat").string(), tree.str()});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(foundLines(r.out), expected);
        if (oneThread.empty()) oneThread = r.out;
        EXPECT_EQ(r.out, oneThread);
    }
    // Without a ClamAV database, the own signatures alone, as before.
    auto r = run({"--no-summary", tree.str()});
    EXPECT_EQ(foundLines(r.out).size(), 8u) << r.out;
    // Two own databases cannot be told apart: refused.
    r = run({"-d", (home / "signatures.dat").string(), "-d", (home / "signatures.dat").string(), tree.str()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("a second own database"), std::string::npos) << r.err;
}

TEST_F(VkScanClamav, AnArchiveFoundByClamavGoesToTheQuarantineAndComesBack) {
    auto db = dbs.write("zip.hdb", hdbLine(kHashed, "Vk.Test.Zipped"));
    writeTree();
    ASSERT_FALSE(HasFailure());
    auto zip = tree / "archives" / "zip" / "hashed.bin.zip";
    const std::string bytes = vk::test::readFile(zip);
    auto r = run({"--move", "--database", db.string(), (tree / "archives" / "zip").string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find(zip.string() + ": Vk.Test.Zipped.UNOFFICIAL FOUND\n  moved to the quarantine as "),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(std::filesystem::exists(zip));
    EXPECT_TRUE(std::filesystem::exists(tree / "archives" / "zip" / "clean.zip"));
    auto list = run({"--quarantine", "list"});
    ASSERT_NE(list.out.find("Vk.Test.Zipped.UNOFFICIAL  " + zip.string()), std::string::npos) << list.out;
    std::string id = list.out.substr(0, list.out.find(' '));
    auto restored = run({"--quarantine", "restore", id});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(vk::test::readFile(zip), bytes);
    // Renamed in place as well: the archive, not a member.
    r = run({"--action", "rename", "--quiet", "--database", db.string(), zip.string()});
    EXPECT_EQ(r.out, zip.string() + ": Vk.Test.Zipped.UNOFFICIAL FOUND\n  renamed to " + zip.string() + ".vir\n");
}

TEST_F(VkScanClamav, ADamagedDatabaseIsNamedWithLibclamavsReason) {
    auto cud = buildCud(dbs);
    ASSERT_TRUE(std::filesystem::exists(cud));
    std::string whole = vk::test::readFile(cud);
    TempDir broken;
    auto cvd = broken.write("daily.cvd", whole.substr(0, whole.size() / 2));
    tree.write("a.txt", "anything");
    struct Case {
        std::string database;
        std::string named;
    };
    auto badNdb = broken.write("single/bad.ndb", "this is not a signature\n");
    for (const Case& c : {Case{cvd.string(), cvd.string()}, Case{broken.str(), cvd.string()},
                          Case{badNdb.string(), badNdb.string()}}) {
        SCOPED_TRACE(c.database);
        auto r = run({"--database", c.database, tree.str()});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("vkscan: " + c.database + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_TRUE(r.err.find("Malformed database") != std::string::npos ||
                    r.err.find("Broken or not a CVD file") != std::string::npos)
            << r.err;
    }
    auto r = run({"--database", (broken / "missing.hdb").string(), tree.str()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("missing.hdb"), std::string::npos) << r.err;
}

// libclamav would open a FIFO among the databases and wait for a writer for ever.
TEST_F(VkScanClamav, AFifoInADatabaseFolderIsNamedNotWaitedFor) {
    TempDir folder;
    folder.write("good.ndb", "Vk.Anywhere:0:*:" + hex("VKWILD-ab-cd") + "\n");
    ASSERT_EQ(::mkfifo((folder / "late.ndb").c_str(), 0600), 0);
    tree.write("a.txt", "anything");
    auto r = run({"--database", folder.str(), tree.str()});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("vkscan: " + folder.str() + ": late.ndb: not a regular file", 0), 0u) << r.err;
}

TEST_F(VkScanClamav, TheSystemFolderComesFromFreshclamsConfiguration) {
    dbs.write("clamav/test.hdb", hdbLine("system database sample", "Vk.Test.System"));
    auto sample = tree.write("s.bin", "system database sample");
    auto conf = home.write("freshclam.conf", "# comment\nDatabaseDirectory /nowhere\nDatabaseOwner clamav\n"
                                             "DatabaseDirectory " +
                                                 (dbs / "clamav").string() + "\n");
    auto r = run({"--clamav", tree.str()}, conf.string());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(foundLines(r.out), std::vector<std::string>{sample.string() + ": Vk.Test.System.UNOFFICIAL FOUND"});
    EXPECT_NE(r.out.find("Signatures:     1 + 1 (ClamAV)\n"), std::string::npos) << r.out;
    // A folder without databases says how to get them.
    auto empty = home.write("empty.conf", "DatabaseDirectory " + (dbs / "none").string() + "\n");
    r = run({"--clamav", tree.str()}, empty.string());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("clamav-freshclam"), std::string::npos) << r.err;
}

}  // namespace
