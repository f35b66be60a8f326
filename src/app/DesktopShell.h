#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <string>

class QWidget;

namespace vk::app {

class Dialogs;

// Hands url to the desktop's handler (xdg-open and the like); false when nothing took it.
bool openOnDesktop(const QUrl& url);
// Replaces the hand-over of openOnDesktop (tests); an empty function restores it.
void setDesktopOpener(std::function<bool(const QUrl&)> opener);
// The message naming the folder, program or web address nothing here can open.
QString nothingCanOpenText(const QUrl& url);
// That message in a box.
void sayNothingCanOpen(Dialogs& dialogs, QWidget* owner, const QUrl& url);
// Opens url; when nothing can, says so in a message box. False then.
bool openOrSay(Dialogs& dialogs, QWidget* owner, const QUrl& url);
// The file: URI of a path given as bytes, every byte kept (percent-encoded
// ASCII): a QUrl holds only UTF-8 and would turn other bytes into U+FFFD.
QString localFileUri(const std::string& path);

// What the program asks of the desktop: a file shown in the file manager, a
// file's properties window, a web page in the browser. The file manager is
// asked over D-Bus (org.freedesktop.FileManager1); where none answers, the
// folder is opened as a document instead.
class DesktopShell : public QObject {
    Q_OBJECT
public:
    explicit DesktopShell(QObject* parent = nullptr, QDBusConnection bus = QDBusConnection::sessionBus());

    // The folder of file in the file manager with file selected; without a
    // file manager on the bus, the folder opened by the desktop. Paths are
    // bytes: a name that is no valid UTF-8 reaches the desktop unchanged.
    void showFileLocation(const std::string& file);
    // The file manager's properties window of file; else showFileLocation.
    void showFileProperties(const std::string& file);
    void openWebAddress(const QUrl& address);

    void setBus(QDBusConnection bus) { bus_ = bus; }

signals:
    // After a request has been handed on (to the file manager or the fallback).
    void requestDone();
    // Nothing on the desktop could open url (the user is to be told).
    void openFailed(const QUrl& url);

private:
    void callFileManager(const QString& method, const std::string& file,
                         void (DesktopShell::*fallback)(const std::string&));
    void openFolder(const std::string& file);

    QDBusConnection bus_;
};

}  // namespace vk::app
