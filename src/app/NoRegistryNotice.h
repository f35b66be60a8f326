#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

class QBoxLayout;

namespace vk::app {

// The line a registry page shows when the target has no Windows registry,
// with the button that chooses another target. A page whose every control
// is about the registry has them hidden meanwhile, so none pretends to work.
class NoRegistryNotice : public QWidget {
    Q_OBJECT
public:
    enum class Others { Hidden, Kept };
    // Put at the top of the page's layout.
    NoRegistryNotice(QWidget* page, QBoxLayout* layout, Others others);

    // Shows or hides the line for the registry the process has now; true
    // when there is a registry.
    bool update();

signals:
    // The target button was pressed; below is the button.
    void targetRequested(QWidget* below);

private:
    QWidget* page_;
    Others others_;
    std::vector<QPointer<QWidget>> hidden_;
};

}  // namespace vk::app
