// Writes the program's logo as hicolor PNGs (FOLDER/NxN/apps/vandrelkast.png), drawn
// by the same code as the window's icon, so the installed icons never drift from it.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "app/AppIcon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: vk_icon_export FOLDER\n", stderr);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (int size : vk::app::kIconSizes) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        if (!QDir().mkpath(folder) || !vk::app::logoPixmap(size).save(folder + QStringLiteral("/vandrelkast.png"))) {
            std::fprintf(stderr, "vk_icon_export: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
