#pragma once

#include <QFontMetrics>
#include <QString>
#include <string>
#include <string_view>

#include "platform/base/ByteNames.h"

namespace vk::app {

// Text unchanged when narrower than maxWidth; else the longest prefix that
// with "..." appended is narrower (the one-character prefix when none is).
QString compactText(const QFontMetrics& metrics, const QString& text, int maxWidth);

// A file name on one line: control characters shown as their Unicode
// pictures (a newline as U+240A), everything else as it is.
QString singleLine(const QString& text);

// The parts of a scanned path after and before its last "/".
QString fileNamePart(const QString& path);
QString folderPart(const QString& path);

// Bytes (file names, INI values, UTF-8 text) and back, byte for byte: a name
// that is not valid UTF-8 keeps its bytes through the window (see ByteNames.h).
inline QString fromBytes(std::string_view s) {
    const std::u16string text = base::utf16FromBytes(s);
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}
inline std::string toBytes(const QString& s) {
    return base::bytesFromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()),
                                                    static_cast<std::size_t>(s.size())));
}

}  // namespace vk::app
