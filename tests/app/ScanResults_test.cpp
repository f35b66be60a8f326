#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <map>

#include "AppTestSupport.h"
#include "app/ScanDialogs.h"
#include "app/ScanPage.h"
#include "app/ScanResultsWindow.h"
#include "platform/IniProfile.h"
#include "platform/Quarantine.h"
#include "scan/ScanEngine.h"

using namespace vk::app;
using namespace vk::apptest;

namespace {

class DecideAtEnd : public ::testing::Test {
protected:
    void SetUp() override { vk::platform::clearProfileCache(); }
    std::unique_ptr<MainWindow> start() {
        auto w = std::make_unique<MainWindow>(dialogs, StartupOptions{0, true});
        EXPECT_TRUE(w->startUp({}));
        w->cmdHeaderClick(MainWindow::kSearchNDestroy);
        return w;
    }
    void scan(MainWindow& w, const TempDir& tree) {
        w.scanPage()->scanDirBox()->setText(QString::fromStdString(tree.str()));
        clickChild(w.scanPage(), "cmdScanDir");
    }
    void expectStatistics(ModalDriver& driver) {
        driver.expect("frmStatistics", [this](QWidget* d) {
            for (const char* n : {"lblFilesInfected", "lblFilesHealed", "lblFilesDeleted", "lblFilesRenamed"})
                stats[n] = child<QLabel>(d, n)->text();
            if (auto* list = child<QListWidget>(d, "lstFailedActions"))
                for (int i = 0; i < list->count(); ++i) failed << list->item(i)->text();
            clickChild(d, "cmdOK");
        });
    }
    ScriptedDialogs dialogs;
    std::map<std::string, QString> stats;
    QStringList failed;
};

QTreeWidgetItem* rowOf(QTreeWidget* list, const fs::path& path) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->toolTip(0) == QString::fromStdString(path.string())) return list->topLevelItem(i);
    return nullptr;
}

}  // namespace

// No dialog during the scan; at its end one list, acted on by selection, with the
// engine's own actions: the counters and the quarantine show what was done.
TEST_F(DecideAtEnd, TheScanEndsWithAListActedOnBySelection) {
    ProgramHome home({stringSignature("Worm.Test", kWormMarker)}, kScanEveryFile + "PerformAction=6\n");
    TempDir tree;
    const fs::path a = tree.write("a.exe", "MZ" + kWormMarker), b = tree.write("sub/b.exe", "MZ.." + kWormMarker),
                   c = tree.write("sub/c.scr", kWormMarker + "tail"), d = tree.write("d.com", "MZ" + kWormMarker + "d");
    tree.write("clean.txt", "nothing");
    auto w = start();

    ModalDriver driver;
    int rows = 0;
    QString sizeOfA, nameOfA;
    std::map<std::string, QString> results;
    driver.expect("frmScanResults", [&](QWidget* dialog) {
        auto* window = static_cast<ScanResultsWindow*>(dialog);
        QTreeWidget* list = window->list();
        rows = list->topLevelItemCount();
        nameOfA = rowOf(list, a)->text(1);
        sizeOfA = rowOf(list, a)->text(2);
        clickChild(dialog, "cmdSelectNone");
        rowOf(list, a)->setCheckState(0, Qt::Checked);
        clickChild(dialog, "cmdDelete");
        rowOf(list, b)->setCheckState(0, Qt::Checked);
        clickChild(dialog, "cmdRename");
        rowOf(list, c)->setCheckState(0, Qt::Checked);
        clickChild(dialog, "cmdKeep");
        clickChild(dialog, "cmdSelectAll");  // only d is still to decide
        EXPECT_EQ(rowOf(list, a)->data(0, Qt::CheckStateRole), QVariant());
        clickChild(dialog, "cmdQuarantine");
        for (const auto& [name, path] : std::map<std::string, fs::path>{{"a", a}, {"b", b}, {"c", c}, {"d", d}})
            results[name] = rowOf(list, path)->text(3);
        clickChild(dialog, "cmdClose");
    });
    expectStatistics(driver);
    scan(*w, tree);

    EXPECT_TRUE(driver.allHandled());
    EXPECT_TRUE(driver.unexpected().empty()) << driver.unexpected().front();
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(nameOfA, QStringLiteral("Worm.Test"));
    EXPECT_FALSE(sizeOfA.isEmpty());
    EXPECT_EQ(results["a"], QStringLiteral("Deleted"));
    EXPECT_EQ(results["b"], QStringLiteral("Renamed"));
    EXPECT_EQ(results["c"], QStringLiteral("Kept"));
    EXPECT_EQ(results["d"], QStringLiteral("Quarantined"));
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b.string() + ".vir"));
    EXPECT_TRUE(fs::exists(c));
    EXPECT_FALSE(fs::exists(d));
    EXPECT_EQ(stats["lblFilesInfected"], QStringLiteral("4"));
    EXPECT_EQ(stats["lblFilesDeleted"], QStringLiteral("1"));
    EXPECT_EQ(stats["lblFilesRenamed"], QStringLiteral("1"));
    EXPECT_EQ(stats["lblFilesHealed"], QStringLiteral("1"));
    EXPECT_TRUE(failed.isEmpty());
    // The quarantined copy, and the deleted one (the quarantine keeps what delete removes).
    EXPECT_EQ(w->scanEngine().quarantine()->list().size(), 2u);
}

// A file changed since the scan is left alone; a failed action keeps its row
// open and reaches the statistics with its reason.
TEST_F(DecideAtEnd, ChangedFilesAreLeftAndFailuresKeepTheirReason) {
    ProgramHome home({stringSignature("Worm.Test", kWormMarker)},
                     kScanEveryFile + "PerformAction=6\nQuarantineSizeLimit=0\n");
    TempDir tree;
    const fs::path changed = tree.write("changed.exe", "MZ" + kWormMarker),
                   stuck = tree.write("stuck.exe", "MZ" + kWormMarker);
    auto w = start();
    ModalDriver driver;
    QString changedResult, stuckResult;
    bool stuckStillOpen = false;
    driver.expect("frmScanResults", [&](QWidget* dialog) {
        QTreeWidget* list = static_cast<ScanResultsWindow*>(dialog)->list();
        tree.write("changed.exe", "MZ clean now");
        clickChild(dialog, "cmdDelete");  // both selected
        changedResult = rowOf(list, changed)->text(3);
        stuckResult = rowOf(list, stuck)->text(3);
        stuckStillOpen = rowOf(list, stuck)->checkState(0) == Qt::Checked;
        clickChild(dialog, "cmdClose");
    });
    expectStatistics(driver);
    scan(*w, tree);
    EXPECT_TRUE(driver.allHandled());
    EXPECT_EQ(changedResult, QStringLiteral("Could not delete: it no longer holds Worm.Test"));
    EXPECT_TRUE(stuckResult.startsWith(QStringLiteral("Could not delete: no copy could be kept in the quarantine")))
        << stuckResult.toStdString();
    EXPECT_TRUE(stuckStillOpen);
    EXPECT_TRUE(fs::exists(changed));
    EXPECT_TRUE(fs::exists(stuck));
    EXPECT_EQ(stats["lblFilesDeleted"], QStringLiteral("n/a"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].startsWith(QString::fromStdString(stuck.string()) + QStringLiteral(": no copy")));
}

// "Do this for all remaining detections of this scan": one question per scan.
TEST_F(DecideAtEnd, OneAnswerForAllRemainingDetectionsOfTheScan) {
    ProgramHome home({stringSignature("Worm.Test", kWormMarker)}, kScanEveryFile + "PerformAction=4\n");
    TempDir tree;
    for (const char* name : {"1.exe", "2.exe", "3.exe"}) tree.write(name, "MZ" + kWormMarker);
    auto w = start();
    {
        ModalDriver driver;
        driver.expect("frmDetection", [](QWidget* d) {
            child<QWidget>(d, "optAction1")->setProperty("checked", true);  // delete
            child<QCheckBox>(d, "chkForAll")->setChecked(true);
            clickChild(d, "cmdOK");
        });
        expectStatistics(driver);
        scan(*w, tree);
        EXPECT_TRUE(driver.allHandled());
        EXPECT_TRUE(driver.unexpected().empty());
        EXPECT_EQ(stats["lblFilesDeleted"], QStringLiteral("3"));
    }

    // The next scan asks again; "decide at the end" for all leaves them to the list.
    for (const char* name : {"4.exe", "5.exe"}) tree.write(name, "MZ" + kWormMarker);
    ModalDriver again;
    int listed = 0;
    again.expect("frmDetection", [](QWidget* d) {
        child<QWidget>(d, "optAction4")->setProperty("checked", true);
        child<QCheckBox>(d, "chkForAll")->setChecked(true);
        clickChild(d, "cmdOK");
    });
    again.expect("frmScanResults", [&](QWidget* dialog) {
        listed = static_cast<ScanResultsWindow*>(dialog)->list()->topLevelItemCount();
        clickChild(dialog, "cmdClose");
    });
    expectStatistics(again);
    scan(*w, tree);
    EXPECT_TRUE(again.allHandled());
    EXPECT_TRUE(again.unexpected().empty());
    EXPECT_EQ(listed, 2);
    EXPECT_TRUE(fs::exists(tree / "4.exe"));
}

// Nobody looking at the window: the tray says how the scan ended.
TEST_F(DecideAtEnd, AScanEndingWhileHiddenRaisesANotification) {
    ProgramHome home({stringSignature("Worm.Test", kWormMarker)}, kScanEveryFile);
    TempDir tree;
    tree.write("a.txt", "clean");
    tree.write("b.txt", "clean");
    MainWindow w(dialogs, StartupOptions{0, true});
    ASSERT_TRUE(w.startUp({QStringLiteral("/s")}));
    ASSERT_FALSE(w.isVisible());
    {
        ModalDriver driver;
        expectStatistics(driver);
        w.scanPaths({QString::fromStdString(tree.str())});
        EXPECT_TRUE(driver.allHandled());
    }
    EXPECT_EQ(w.taskIcon().lastNotification().title, QStringLiteral("VandrelKast Search 'n Destroy"));
    EXPECT_EQ(w.taskIcon().lastNotification().text, QStringLiteral("Scan finished: 2 file(s) scanned, 0 threat(s) found."));

    // In sight, the statistics are enough.
    w.startedAgain({});
    const auto before = w.taskIcon().lastNotification().text;
    tree.write("c.txt", "clean");
    ModalDriver seen;
    expectStatistics(seen);
    w.scanPaths({QString::fromStdString(tree.str())});
    EXPECT_TRUE(seen.allHandled());
    EXPECT_EQ(w.taskIcon().lastNotification().text, before);
    EXPECT_EQ(scanEndedNotice(40, 2, 3, true), QStringLiteral("Scan stopped: 40 file(s) scanned, 2 threat(s) found, 3 not scanned."));
}
