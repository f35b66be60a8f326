#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "tools/RegistryTweaks.h"

class QCheckBox;
class QLineEdit;

namespace vk::app {

class Dialogs;

// Page 3: each control is bound to one registry value; a user's change writes
// it at once.
class RegistryTweaksPage : public QWidget {
    Q_OBJECT
public:
    RegistryTweaksPage(QWidget* parent, Dialogs& dialogs);

    // Sets every control from the registry; writes nothing.
    void loadRegistryTweaks();
    // Apply Changes: restarts the shell, and says so when it could not be
    // started again.
    void cmdAppyChanges_Click();
    // Starts the restarted shell (tests watch it); detached by default.
    void setShellStarter(std::function<bool(const tools::ShellCommand&)> start) { startShell_ = std::move(start); }
    // Detached, with WINEPREFIX for a program under Wine; true when it started.
    static bool startDetached(const tools::ShellCommand& command);

private:
    Dialogs& dialogs_;
    std::array<QCheckBox*, tools::kTweakCheckCount> checks_{};
    std::array<QLineEdit*, tools::kTweakTextCount> texts_{};
    std::function<bool(const tools::ShellCommand&)> startShell_;
};

}  // namespace vk::app
