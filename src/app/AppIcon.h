#pragma once

#include <QIcon>
#include <QPixmap>

namespace vk::app {

// The sizes drawn for the window and installed as hicolor icons.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The program's logo (the same drawing as data/icons/vandrelkast.svg).
QPixmap logoPixmap(int size);
QIcon appIcon();
// One frame (0..3) of the scanning animation.
QPixmap scanningFrame(int frame, int size);

}  // namespace vk::app
