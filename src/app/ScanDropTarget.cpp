#include "app/ScanDropTarget.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "app/TextFit.h"

namespace vk::app {

ScanDropTarget::ScanDropTarget(QWidget* widget) : QObject(widget) {
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

QStringList ScanDropTarget::localPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        // The path's bytes from its percent-encoded form: toLocalFile() turns
        // a name that is not UTF-8 into another name.
        const QString path = url.host().isEmpty()
                                 ? fromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString())
                                 : url.toLocalFile();
        if (!path.isEmpty()) paths << path;
    }
    return paths;
}

bool ScanDropTarget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (localPaths(drag->mimeData()).isEmpty()) return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = localPaths(drop->mimeData());
        if (paths.isEmpty()) return false;
        drop->acceptProposedAction();
        // After the drop has been answered: the scan runs dialogs, and the
        // dragging program waits for that answer.
        QTimer::singleShot(0, this, [this, paths] { emit pathsDropped(paths); });
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

}  // namespace vk::app
