#include "scan/ClamavEngine.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "checksum/Md5.h"
#include "platform/FileDescriptor.h"
#include "scan/ClamavDatabaseFolder.h"
#include "scan/DatabaseFile.h"
#include "scan/SignatureDatabase.h"
#include "support/TempDir.h"

using vk::scan::ClamavEngine;
using vk::test::TempDir;

namespace {

std::string hdbLine(const std::string& bytes, const std::string& name) {
    vk::checksum::Md5Hasher hasher;
    hasher.update(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return hasher.finishHex() + ":" + std::to_string(bytes.size()) + ":" + name + "\n";
}

ClamavEngine::Verdict scanFile(const ClamavEngine& engine, const std::filesystem::path& file) {
    auto fd = vk::platform::FileDescriptor::open(file.string(), O_RDONLY | O_NOFOLLOW);
    return engine.scan(fd.get(), file.string());
}

TEST(ClamavEngine, LoadsWithProgressAndScansFromSeveralThreadsAtOnce) {
    TempDir dir;
    auto hdb = dir.write("db/a.hdb", hdbLine("first sample", "Vk.First") + hdbLine("second sample", "Vk.Second"));
    auto ndb = dir.write("db/b.ndb", "Vk.Body:0:*:424f4459{1-3}4d41524b\n");  // BODY .. MARK
    std::vector<int> percents;
    auto loaded = ClamavEngine::load({hdb.string(), ndb.string()},
                                     [&](int percent, const std::string&) { percents.push_back(percent); });
    ASSERT_TRUE(loaded.engine) << loaded.path << ": " << loaded.reason;
    EXPECT_EQ(loaded.engine->signatureCount(), 3u);
    EXPECT_EQ(loaded.engine->version(), 0u);
    EXPECT_EQ(loaded.engine->description(), "ClamAV");
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);

    struct Case {
        std::string bytes;
        ClamavEngine::Verdict::Status status;
        std::string name;
    };
    const std::vector<Case> cases{{"first sample", ClamavEngine::Verdict::Status::Found, "Vk.First.UNOFFICIAL"},
                                  {"second sample", ClamavEngine::Verdict::Status::Found, "Vk.Second.UNOFFICIAL"},
                                  {"xx BODY12MARK yy", ClamavEngine::Verdict::Status::Found, "Vk.Body.UNOFFICIAL"},
                                  {"xx BODY1234MARK yy", ClamavEngine::Verdict::Status::Clean, ""},
                                  {"first sample!", ClamavEngine::Verdict::Status::Clean, ""}};
    std::vector<std::filesystem::path> files;
    for (std::size_t i = 0; i < cases.size(); ++i) files.push_back(dir.write("f" + std::to_string(i), cases[i].bytes));

    // One compiled engine, shared by workers.
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t)
        workers.emplace_back([&] {
            for (int round = 0; round < 20; ++round)
                for (std::size_t i = 0; i < cases.size(); ++i) {
                    auto v = scanFile(*loaded.engine, files[i]);
                    if (v.status != cases[i].status || v.name != cases[i].name) ++wrong;
                }
        });
    for (auto& w : workers) w.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ClamavEngine, AFailedLoadNamesThePathAndLibclamavsReason) {
    TempDir dir;
    auto good = dir.write("good.hdb", hdbLine("x", "Vk.X"));
    auto bad = dir.write("bad.ndb", "not a signature line\n");
    auto loaded = ClamavEngine::load({good.string(), bad.string()});
    EXPECT_FALSE(loaded.engine);
    EXPECT_EQ(loaded.path, bad.string());
    EXPECT_NE(loaded.reason.find("Malformed database"), std::string::npos) << loaded.reason;
    EXPECT_NE(loaded.reason.find(bad.string()), std::string::npos) << loaded.reason;
    // The next load is not troubled by the last one's messages.
    auto again = ClamavEngine::load({good.string()});
    ASSERT_TRUE(again.engine) << again.reason;
    EXPECT_EQ(again.engine->signatureCount(), 1u);
}

TEST(ClamavDatabaseFolder, DatabaseDirectoryOfFreshclamsConfiguration) {
    TempDir dir;
    struct Case {
        const char* text;  // nullptr: no file
        const char* folder;
    };
    for (const Case& c : {Case{nullptr, "/var/lib/clamav"}, Case{"# DatabaseDirectory /x\n", "/var/lib/clamav"},
                          Case{"DatabaseOwner clamav\nDatabaseDirectory /srv/clam\n", "/srv/clam"},
                          Case{"DatabaseDirectory /a\n  DatabaseDirectory\t\"/b c\"  \n", "/b c"},
                          Case{"DatabaseDirectoryX /a\n", "/var/lib/clamav"}}) {
        SCOPED_TRACE(c.text ? c.text : "(none)");
        auto conf = dir / "freshclam.conf";
        std::filesystem::remove(conf);
        if (c.text) dir.write("freshclam.conf", c.text);
        EXPECT_EQ(vk::scan::systemClamavFolder(conf.string()), c.folder);
    }
}

TEST(ClamavDatabaseFolder, DatabasesAreKnownByTheirNamesAndOursByItsHeader) {
    TempDir dir;
    std::filesystem::create_directories(dir / "empty");
    dir.write("docs/README.txt", "no databases");
    dir.write("clam/main.CVD", "anything");
    EXPECT_FALSE(vk::scan::holdsClamavDatabases((dir / "empty").string()));
    EXPECT_FALSE(vk::scan::holdsClamavDatabases((dir / "docs").string()));
    EXPECT_FALSE(vk::scan::holdsClamavDatabases((dir / "missing").string()));
    EXPECT_TRUE(vk::scan::holdsClamavDatabases((dir / "clam").string()));

    vk::scan::DatabaseMain main{"1", "1.4.0", {2026, 1, 1}, 0};
    auto own = dir.write("signatures.dat", vk::scan::buildDatabaseFile(vk::scan::formatPayload(main, {})));
    auto lower = dir.write("lower.dat", "vandrelkast_virus_database and more");
    EXPECT_TRUE(vk::scan::isOwnDatabaseFile(own.string()));
    EXPECT_FALSE(vk::scan::isOwnDatabaseFile(lower.string()));
    EXPECT_FALSE(vk::scan::isOwnDatabaseFile((dir / "docs").string()));
    EXPECT_FALSE(vk::scan::isOwnDatabaseFile((dir / "none.dat").string()));
}

TEST(ClamavEngine, OutdatedAfterSevenDaysAndCountsWithCommas) {
    const std::int64_t now = 2'000'000'000;
    EXPECT_FALSE(vk::scan::clamavDatabaseOutdated(now - 7 * 86400, now));
    EXPECT_TRUE(vk::scan::clamavDatabaseOutdated(now - 7 * 86400 - 1, now));
    EXPECT_FALSE(vk::scan::clamavDatabaseOutdated(0, now));  // no date known
    EXPECT_EQ(vk::scan::groupedCount(0), "0");
    EXPECT_EQ(vk::scan::groupedCount(999), "999");
    EXPECT_EQ(vk::scan::groupedCount(1000), "1,000");
    EXPECT_EQ(vk::scan::groupedCount(8712345), "8,712,345");
}

}  // namespace
