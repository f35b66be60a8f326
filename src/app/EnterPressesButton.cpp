#include "app/EnterPressesButton.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace vk::app {

EnterPressesButton::EnterPressesButton(std::initializer_list<QLineEdit*> fields, QPushButton* button)
    : QObject(button), button_(button) {
    for (QLineEdit* field : fields) field->installEventFilter(this);
}

bool EnterPressesButton::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (button_->isEnabled()) button_->click();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vk::app
