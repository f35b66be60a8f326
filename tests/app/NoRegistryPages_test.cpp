#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <filesystem>
#include <map>

#include "AppTestSupport.h"
#include "app/AutorunManagerPage.h"
#include "app/LogAgentPage.h"
#include "app/RegistryTweaksPage.h"
#include "app/StartupEntryViewerPage.h"
#include "app/TargetChooser.h"
#include "platform/Registry.h"
#include "support/WinePrefix.h"

using namespace vk::app;
using namespace vk::apptest;

namespace {

std::map<std::string, std::string> filesBelow(const fs::path& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        out[it->path().string()] = it->is_regular_file(ec) ? vk::test::readFile(it->path()) : "";
    return out;
}

}  // namespace

// A Linux desktop without Wine: no page may pretend to change a registry.
TEST(NoRegistryPages, EachRegistryPageSaysSoAndWritesNothing) {
    ProgramAndUser user;
    const TempDir& dir = user.dir;
    ScopedEnv config("XDG_CONFIG_HOME", (dir / "home/.config").c_str());
    ScopedEnv configDirs("XDG_CONFIG_DIRS", (dir / "etc").c_str());
    ScopedEnv wine("WINEPREFIX", nullptr);
    ScopedEnv store("VANDRELKAST_REGISTRY", nullptr);
    ScopedEnv target("VANDRELKAST_TARGET", nullptr);
    fs::create_directories(dir / "home");
    dir.write("home/.config/autostart/clock.desktop", "[Desktop Entry]\nType=Application\nName=Clock\nExec=clock\n");
    vk::platform::setSystemRegistry(nullptr);

    ScriptedDialogs dialogs;
    MainWindow w(dialogs, StartupOptions{0, true});
    ASSERT_TRUE(w.startUp({}));
    EXPECT_FALSE(vk::platform::systemRegistryExists());
    EXPECT_EQ(child<QLabel>(&w, "lblTarget")->text(), QStringLiteral("Target: This computer"));
    const auto before = filesBelow(dir.path());
    const auto programBefore = filesBelow(user.program.dir.path());

    const QString line = QStringLiteral("This computer has no Windows registry. Choose a Wine prefix or a Windows disk.");
    struct Case {
        int page;
        bool controlsHidden;
    };
    for (const Case c : {Case{MainWindow::kRegistryTweaks, true}, Case{MainWindow::kAutorunManager, true},
                         Case{MainWindow::kStartupEntryViewer, false}, Case{MainWindow::kLogAgent, false}}) {
        SCOPED_TRACE(c.page);
        w.cmdHeaderClick(c.page);
        QWidget* page = c.page == MainWindow::kRegistryTweaks     ? static_cast<QWidget*>(w.registryTweaksPage())
                        : c.page == MainWindow::kAutorunManager   ? static_cast<QWidget*>(w.autorunManagerPage())
                        : c.page == MainWindow::kStartupEntryViewer ? static_cast<QWidget*>(w.startupEntryViewerPage())
                                                                    : static_cast<QWidget*>(w.logAgentPage());
        auto* label = child<QLabel>(page, "lblNoRegistry");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), line);
        EXPECT_TRUE(label->isVisibleTo(page));
        auto* button = child<QAbstractButton>(page, "cmdNoRegistryTarget");
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisibleTo(page));
        // No box or field is left to pretend it changes something.
        for (QWidget* control : page->findChildren<QWidget*>()) {
            if (!qobject_cast<QCheckBox*>(control) && !qobject_cast<QLineEdit*>(control)) continue;
            EXPECT_EQ(control->isVisibleTo(page), !c.controlsHidden) << control->objectName().toStdString();
        }
    }
    // The autostart entries are not the registry's: they are still listed.
    auto* list = child<QListWidget>(w.startupEntryViewerPage(), "lstStartup");
    ASSERT_EQ(list->count(), 1);
    EXPECT_NE(list->item(0)->text().indexOf(QStringLiteral("clock"), 0, Qt::CaseInsensitive), -1);

    // The button offers the targets to choose from.
    clickChild(w.logAgentPage(), "cmdNoRegistryTarget");
    QMenu* menu = w.targetChooser()->menu();
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("This computer"));
    menu->hide();

    EXPECT_EQ(filesBelow(dir.path()), before);
    EXPECT_EQ(filesBelow(user.program.dir.path()), programBefore);

    // With a registry chosen, the page's own controls come back.
    const fs::path prefix = vk::test::makeWinePrefix(dir / "prefix");
    ASSERT_TRUE(w.targetChooser()->choose(*vk::platform::parseTarget("wine:" + prefix.string())));
    w.cmdHeaderClick(MainWindow::kRegistryTweaks);
    QWidget* tweaks = w.registryTweaksPage();
    EXPECT_FALSE(child<QLabel>(tweaks, "lblNoRegistry")->isVisibleTo(tweaks));
    for (QCheckBox* box : tweaks->findChildren<QCheckBox*>())
        EXPECT_TRUE(box->isVisibleTo(tweaks)) << box->objectName().toStdString();
}
