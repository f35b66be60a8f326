// The window with ClamAV's signatures beside its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "AppTestSupport.h"
#include "app/DatabaseInfoBox.h"
#include "app/ScanPage.h"
#include "checksum/Md5.h"
#include "platform/IniProfile.h"
#include "scan/ClamavEngine.h"
#include "scan/ScanEngine.h"
#include "support/RunProgram.h"

using namespace vk::app;
using namespace vk::apptest;

namespace {

const std::string kClamSample = "a sample only ClamAV's database knows";

std::string hdbLine(const std::string& bytes, const std::string& name) {
    vk::checksum::Md5Hasher hasher;
    hasher.update(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return hasher.finishHex() + ":" + std::to_string(bytes.size()) + ":" + name + "\n";
}

class ClamavWindow : public ::testing::Test {
protected:
    void SetUp() override {
        vk::platform::clearProfileCache();
        databases.write("clamav/test.hdb", hdbLine(kClamSample, "Vk.Test.Clam"));
        conf = databases.write("freshclam.conf", "DatabaseDirectory " + (databases / "clamav").string() + "\n");
        confEnv = std::make_unique<vk::test::ScopedEnv>("VANDRELKAST_FRESHCLAM_CONF", conf.c_str());
    }
    std::unique_ptr<MainWindow> start() {
        auto w = std::make_unique<MainWindow>(dialogs, StartupOptions{0, std::nullopt});
        started = w->startUp({});
        return w;
    }
    static QString text(QWidget* w, const char* name) { return child<QLabel>(w, name)->text(); }

    TempDir databases;
    fs::path conf;
    std::unique_ptr<vk::test::ScopedEnv> confEnv;
    ScriptedDialogs dialogs;
    bool started = false;
};

const std::string kConfig = kScanEveryFile + "PerformAction=3\n";

}  // namespace

TEST_F(ClamavWindow, TheSettingsSwitchLoadsClamavAndScansUseBothEngines) {
    ProgramHome home({stringSignature("Worm.Test", kWormMarker)}, kConfig);
    auto w = start();
    ASSERT_TRUE(started);
    auto* main = w->page(MainWindow::kMain);
    auto* settings = w->page(MainWindow::kSndSettings);
    auto* use = child<QCheckBox>(settings, "chkUseClamAV");
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(use->text(), QStringLiteral("Also use ClamAV's signatures"));
    EXPECT_FALSE(use->isChecked());
    // The folder defaults to freshclam's; it holds databases, so no hint.
    EXPECT_EQ(child<QLineEdit>(settings, "txtClamAVFolder")->text(),
              QString::fromStdString((databases / "clamav").string()));
    EXPECT_FALSE(child<QLabel>(settings, "lblClamAVHint")->isVisibleTo(settings));
    EXPECT_FALSE(w->scanEngine().clamav());
    EXPECT_FALSE(child<QLabel>(main, "lblClamAVCount")->isVisibleTo(main));

    w->cmdHeaderClick(MainWindow::kSndSettings);
    use->click();
    EXPECT_EQ(vk::platform::getProfileString(home.configIni(), "ScanningOptions", "UseClamAV", ""), "1");
    ASSERT_TRUE(w->scanEngine().clamav());
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_TRUE(child<QLabel>(main, "lblClamAVCount")->isVisibleTo(main));
    EXPECT_EQ(text(main, "lblClamAVCount"), QStringLiteral("1"));
    EXPECT_EQ(text(main, "lblClamAVVersion"), QStringLiteral("unversioned"));
    EXPECT_EQ(text(w->scanPage(), "lblClamAVCount"), QStringLiteral("1"));
    EXPECT_EQ(text(main, "lblDBCount"), QStringLiteral("1"));

    // Own signatures first; what they miss, ClamAV finds.
    TempDir tree;
    auto own = tree.write("own.exe", "x" + kWormMarker + " " + kClamSample);
    auto clam = tree.write("clam.bin", kClamSample);
    tree.write("clean.txt", "clean");
    ModalDriver driver;
    driver.expect("frmStatistics", [&](QWidget* d) { clickChild(d, "cmdOK"); });
    w->cmdHeaderClick(MainWindow::kSearchNDestroy);
    w->scanPage()->scanDirBox()->setText(QString::fromStdString(tree.str()));
    clickChild(w->scanPage(), "cmdScanDir");
    EXPECT_TRUE(driver.allHandled());
    EXPECT_TRUE(fs::exists(own.string() + ".vir"));
    EXPECT_TRUE(fs::exists(clam.string() + ".vir"));
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& d : w->scanEngine().farwatchLog()) found.emplace_back(d.path, d.virusName);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{{clam.string(), "Vk.Test.Clam.UNOFFICIAL"},
                                                                       {own.string(), "Worm.Test"}}));

    // Off again: the lines go, the engine is dropped.
    w->cmdHeaderClick(MainWindow::kSndSettings);
    use->click();
    EXPECT_FALSE(w->scanEngine().clamav());
    EXPECT_FALSE(child<QLabel>(main, "lblClamAVCount")->isVisibleTo(main));
}

TEST_F(ClamavWindow, ADamagedDatabaseIsShownAndTheOwnSignaturesGoOn) {
    databases.write("clamav/broken.ndb", "not a signature line\n");
    ProgramHome home({stringSignature("Worm.Test", kWormMarker)},
                     std::string(kConfig) + "UseClamAV=1\n");
    auto w = start();
    ASSERT_TRUE(started);
    EXPECT_FALSE(w->ended());
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].title, QStringLiteral("ClamAV"));
    EXPECT_EQ(dialogs.messages()[0].icon, MessageIcon::Critical);
    EXPECT_TRUE(dialogs.messages()[0].text.contains(QStringLiteral("goes on with its own")));
    EXPECT_TRUE(dialogs.messages()[0].text.contains(QStringLiteral("Malformed database")));
    EXPECT_FALSE(w->scanEngine().clamav());
    EXPECT_TRUE(w->scanEngine().vDatabaseLoaded());
    auto* main = w->page(MainWindow::kMain);
    EXPECT_EQ(text(main, "lblDBCount"), QStringLiteral("1"));
    EXPECT_FALSE(child<QLabel>(main, "lblClamAVCount")->isVisibleTo(main));
}

TEST_F(ClamavWindow, AnEmptyFolderSaysHowToGetTheDatabases) {
    fs::create_directories(databases / "none");
    ProgramHome home({stringSignature("Worm.Test", kWormMarker)},
                     std::string(kConfig) + "UseClamAV=1\nClamAVFolder=" + (databases / "none").string() + "\n");
    auto w = start();
    ASSERT_TRUE(started);
    auto* settings = w->page(MainWindow::kSndSettings);
    auto* hint = child<QLabel>(settings, "lblClamAVHint");
    EXPECT_TRUE(hint->isVisibleTo(settings));
    EXPECT_TRUE(hint->text().contains(QStringLiteral("clamav-freshclam")));
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_TRUE(dialogs.messages()[0].text.contains(QStringLiteral("clamav-freshclam")));
    EXPECT_FALSE(w->scanEngine().clamav());
    // A folder typed in is written and loaded.
    auto* folder = child<QLineEdit>(settings, "txtClamAVFolder");
    w->cmdHeaderClick(MainWindow::kSndSettings);
    folder->setText(QString::fromStdString((databases / "clamav").string()));
    emit folder->editingFinished();
    EXPECT_EQ(vk::platform::getProfileString(home.configIni(), "ScanningOptions", "ClamAVFolder", ""),
              (databases / "clamav").string());
    EXPECT_FALSE(hint->isVisibleTo(settings));
    EXPECT_TRUE(w->scanEngine().clamav());
}

TEST_F(ClamavWindow, AVersionedDatabaseShowsItsDateAndIsOutdatedAfterSevenDays) {
    if (::access("/usr/bin/sigtool", X_OK) != 0) GTEST_SKIP() << "sigtool is not installed (scripts/install-deps.sh)";
    TempDir build;
    build.write("daily.hdb", hdbLine(kClamSample, "Vk.Test.Daily"));
    build.write("COPYING", "test database\n");
    auto r = vk::test::runProgram("/usr/bin/timeout",
                                  {"-k", "5", "120", "/bin/sh", "-c",
                                   "cd \"$0\" && exec sigtool --unsigned --build=daily.cud --cvd-version=27480 "
                                   "--datadir=\"$0\"",
                                   build.str()},
                                  {}, "vktest\n");
    ASSERT_TRUE(fs::exists(build / "daily.cud")) << r.out << r.err;
    fs::remove_all(databases / "clamav");
    fs::create_directories(databases / "clamav");
    fs::copy_file(build / "daily.cud", databases / "clamav" / "daily.cud");
    ProgramHome home({stringSignature("Worm.Test", kWormMarker)}, std::string(kConfig) + "UseClamAV=1\n");
    auto w = start();
    ASSERT_TRUE(started);
    ASSERT_TRUE(w->scanEngine().clamav()) << (dialogs.messages().empty() ? QString() : dialogs.messages()[0].text).toStdString();
    auto* main = w->page(MainWindow::kMain);
    EXPECT_EQ(text(main, "lblClamAVVersion"), QStringLiteral("daily 27480"));
    EXPECT_FALSE(text(main, "lblClamAVDate").isEmpty());
    EXPECT_FALSE(text(main, "lblClamAVDate").contains(QStringLiteral("outdated")));
    // Eight days on, the same database is outdated.
    auto* box = main->findChild<DatabaseInfoBox*>();
    ASSERT_NE(box, nullptr);
    box->showDatabase(w->scanEngine(), w->scanEngine().clamav()->databaseTime() + 8 * 86400);
    EXPECT_TRUE(text(main, "lblClamAVDate").contains(QStringLiteral("outdated")));
    box->showDatabase(w->scanEngine(), w->scanEngine().clamav()->databaseTime() + 6 * 86400);
    EXPECT_FALSE(text(main, "lblClamAVDate").contains(QStringLiteral("outdated")));
}
