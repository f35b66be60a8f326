#pragma once

#include <QObject>
#include <QStringList>

class QMimeData;

namespace vk::app {

// Files and folders dropped on a widget (from a file manager) become a scan request.
class ScanDropTarget : public QObject {
    Q_OBJECT
public:
    // Makes widget accept drops and watches it.
    explicit ScanDropTarget(QWidget* widget);

    // The local files and folders a drag carries; empty when it carries none.
    static QStringList localPaths(const QMimeData* data);

signals:
    void pathsDropped(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vk::app
