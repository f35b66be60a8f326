#pragma once

#include <QIcon>
#include <QString>
#include <string>

namespace vk::app {

// The icon a user knows the file by: a Windows program's own icon (its first
// icon group), else the desktop's icon for the file's type, else a plain
// file icon.
QIcon fileIcon(const QString& path);
// The same for a path as bytes (any name, valid UTF-8 or not).
QIcon fileIcon(const std::string& path);

// An icon from the bytes of an .ico file; null when none of its images loads.
QIcon iconFromIco(const QByteArray& ico);

}  // namespace vk::app
