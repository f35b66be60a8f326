#include "app/NoRegistryNotice.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/Registry.h"

namespace vk::app {

NoRegistryNotice::NoRegistryNotice(QWidget* page, QBoxLayout* layout, Others others)
    : QWidget(page), page_(page), others_(others) {
    setObjectName(QStringLiteral("fraNoRegistry"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* line = new QLabel(QString::fromLatin1(platform::kNoRegistryText), this);
    line->setObjectName(QStringLiteral("lblNoRegistry"));
    line->setWordWrap(true);
    auto* button = new QPushButton(QStringLiteral("Target s&ystem..."), this);
    button->setObjectName(QStringLiteral("cmdNoRegistryTarget"));
    row->addWidget(line, 1);
    row->addWidget(button, 0, Qt::AlignTop);
    connect(button, &QPushButton::clicked, this, [this, button] { emit targetRequested(button); });
    layout->insertWidget(0, this);
    setVisible(false);
}

bool NoRegistryNotice::update() {
    const bool present = platform::systemRegistryExists();
    setVisible(!present);
    if (others_ == Others::Kept) return present;
    if (present) {
        for (auto& w : hidden_)
            if (w) w->setVisible(true);
        hidden_.clear();
        return present;
    }
    if (!hidden_.empty()) return present;
    for (QWidget* w : page_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == this || w->isWindow() || w->isHidden()) continue;
        w->setVisible(false);
        hidden_.emplace_back(w);
    }
    return present;
}

}  // namespace vk::app
