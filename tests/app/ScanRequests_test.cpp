#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <filesystem>

#include "AppTestSupport.h"
#include "app/ScanDropTarget.h"
#include "app/ScanPage.h"
#include "app/TextFit.h"
#include "platform/IniProfile.h"
#include "scan/ScanEngine.h"

using namespace vk::app;
using namespace vk::apptest;

namespace {

// Serves the event loop until the driver has answered every dialog, 20 s at most.
bool serveUntilHandled(const ModalDriver& driver) {
    QElapsedTimer timer;
    timer.start();
    while (!driver.allHandled() && timer.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return driver.allHandled();
}

// A tree with one infected file among clean ones, and a lone infected file beside it.
struct Samples {
    Samples() {
        tree.write("clean.txt", "nothing to see");
        inTree = tree.write("deep/holiday.jpg.exe", "MZ..." + kWormMarker + "...");
        lone = other.write("lone.exe", "MZ" + kWormMarker);
        other.write("not-named.exe", "MZ" + kWormMarker);
    }
    QStringList paths() const {
        return {QString::fromStdString(tree.str()), QString::fromStdString(lone.string())};
    }
    TempDir tree, other;
    fs::path inTree, lone;
};

class ScanRequest : public ::testing::Test {
protected:
    void SetUp() override { vk::platform::clearProfileCache(); }
    // Deletes each detection and records the statistics' counters.
    void answerScan(ModalDriver& driver, int detections) {
        for (int i = 0; i < detections; ++i)
            driver.expect("frmDetection", [](QWidget* d) {
                child<QWidget>(d, "optAction1")->setProperty("checked", true);
                clickChild(d, "cmdOK");
            });
        driver.expect("frmStatistics", [this](QWidget* d) {
            scanned = child<QLabel>(d, "lblFileScanned")->text();
            infected = child<QLabel>(d, "lblFilesInfected")->text();
            clickChild(d, "cmdOK");
        });
    }
    ScriptedDialogs dialogs;
    QString scanned, infected;
};

}  // namespace

TEST_F(ScanRequest, PathsOfTheCommandLineAreScannedOnceTheWindowRuns) {
    ProgramHome home({stringSignature("Worm.Test", kWormMarker)}, kScanEveryFile);
    Samples samples;
    MainWindow w(dialogs, StartupOptions{0, true});
    ModalDriver driver;
    answerScan(driver, 2);
    QStringList arguments = samples.paths();
    ASSERT_TRUE(w.startUp(arguments));
    ASSERT_TRUE(serveUntilHandled(driver)) << driver.seen().size();
    EXPECT_TRUE(driver.unexpected().empty());
    EXPECT_EQ(w.currentPage(), MainWindow::kSearchNDestroy);
    EXPECT_EQ(scanned, QStringLiteral("3"));  // the tree's two files and the lone one, nothing else
    EXPECT_EQ(infected, QStringLiteral("2"));
    EXPECT_FALSE(fs::exists(samples.inTree));
    EXPECT_FALSE(fs::exists(samples.lone));
    EXPECT_TRUE(fs::exists(samples.other / "not-named.exe"));
}

TEST_F(ScanRequest, ARunningWindowScansWhatASecondStartHandsOver) {
    ProgramHome home({stringSignature("Worm.Test", kWormMarker)}, kScanEveryFile);
    Samples samples;
    MainWindow w(dialogs, StartupOptions{0, true});
    ASSERT_TRUE(w.startUp({QStringLiteral("/s")}));
    ASSERT_FALSE(w.isVisible());
    ModalDriver driver;
    answerScan(driver, 1);
    w.startedAgain({QStringLiteral("/s"), QString::fromStdString(samples.lone.string())});
    ASSERT_TRUE(serveUntilHandled(driver));
    EXPECT_FALSE(w.isVisible());  // "/s" still leaves the window in the tray
    EXPECT_EQ(scanned, QStringLiteral("1"));
    EXPECT_FALSE(fs::exists(samples.lone));
    EXPECT_TRUE(fs::exists(samples.inTree));
}

TEST_F(ScanRequest, FilesAndFoldersDroppedOnTheWindowAreScanned) {
    ProgramHome home({stringSignature("Worm.Test", kWormMarker)}, kScanEveryFile);
    Samples samples;
    MainWindow w(dialogs, StartupOptions{0, true});
    ASSERT_TRUE(w.startUp({}));
    EXPECT_TRUE(w.acceptDrops());

    // A drag of web addresses only is refused.
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/x.exe"))});
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &refused);
    EXPECT_FALSE(refused.isAccepted());

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(samples.tree.str())),
                   QUrl::fromLocalFile(QString::fromStdString(samples.lone.string())),
                   QUrl(QStringLiteral("https://example.org/y.exe"))});
    EXPECT_EQ(ScanDropTarget::localPaths(&files), samples.paths());
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());

    ModalDriver driver;
    answerScan(driver, 2);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    ASSERT_TRUE(serveUntilHandled(driver));
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(infected, QStringLiteral("2"));
    EXPECT_FALSE(fs::exists(samples.lone));
}

// Names another system wrote (not UTF-8) reach the scan with their own bytes,
// from the command line as from a drop.
TEST_F(ScanRequest, NamesThatAreNotUtf8AreScannedByteForByte) {
    ProgramHome home({stringSignature("Worm.Test", kWormMarker)}, kScanEveryFile);
    TempDir dir;
    const fs::path named = dir.write("caf\xe9 named.exe", "MZ" + kWormMarker);
    const fs::path dropped = dir.write("\xff\xfe dropped.lnk", "MZ" + kWormMarker);
    MainWindow w(dialogs, StartupOptions{0, true});
    ModalDriver driver;
    answerScan(driver, 1);
    ASSERT_TRUE(w.startUp({fromBytes(named.string())}));  // as main() turns argv into text
    ASSERT_TRUE(serveUntilHandled(driver));
    EXPECT_EQ(infected, QStringLiteral("1"));
    EXPECT_FALSE(fs::exists(named));
    EXPECT_TRUE(fs::exists(dropped));

    QMimeData files;
    files.setUrls({QUrl::fromEncoded("file://" + QByteArray::fromStdString(dropped.string()).toPercentEncoding("/"))});
    ASSERT_EQ(ScanDropTarget::localPaths(&files).size(), 1);
    EXPECT_EQ(toBytes(ScanDropTarget::localPaths(&files).front()), dropped.string());
    answerScan(driver, 1);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    ASSERT_TRUE(serveUntilHandled(driver));
    EXPECT_EQ(infected, QStringLiteral("1"));
    EXPECT_FALSE(fs::exists(dropped));
}
