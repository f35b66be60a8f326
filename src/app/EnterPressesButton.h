#pragma once

#include <QObject>
#include <initializer_list>

class QLineEdit;
class QPushButton;

namespace vk::app {

// Enter in one of a page's input fields presses that page's button (its "Add"),
// instead of the dialog's default button, which would drop what was typed.
class EnterPressesButton : public QObject {
    Q_OBJECT
public:
    EnterPressesButton(std::initializer_list<QLineEdit*> fields, QPushButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* button_;
};

}  // namespace vk::app
