#include "app/DesktopShell.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>

#include "app/Dialogs.h"
#include "platform/base/PathParts.h"

namespace vk::app {
namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
// A file manager that does not answer in this time is taken as absent.
constexpr int kTimeoutMs = 5000;

std::function<bool(const QUrl&)>& desktopOpener() {
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

}  // namespace

bool openOnDesktop(const QUrl& url) {
    if (desktopOpener()) return desktopOpener()(url);
    return QDesktopServices::openUrl(url);
}

void setDesktopOpener(std::function<bool(const QUrl&)> opener) { desktopOpener() = std::move(opener); }

QString nothingCanOpenText(const QUrl& url) {
    const QString what = url.isLocalFile() ? url.toLocalFile() : url.toString();
    return QStringLiteral("Nothing on this system can open \"%1\".\n\n"
                          "Install a file manager or web browser (xdg-open starts them), or open it yourself.")
        .arg(what);
}

void sayNothingCanOpen(Dialogs& dialogs, QWidget* owner, const QUrl& url) {
    dialogs.message(owner, nothingCanOpenText(url), MessageIcon::Exclamation, MessageButtons::Ok, applicationTitle());
}

bool openOrSay(Dialogs& dialogs, QWidget* owner, const QUrl& url) {
    if (openOnDesktop(url)) return true;
    sayNothingCanOpen(dialogs, owner, url);
    return false;
}

QString localFileUri(const std::string& path) {
    return QStringLiteral("file://") + QString::fromLatin1(QByteArray::fromStdString(path).toPercentEncoding("/"));
}

DesktopShell::DesktopShell(QObject* parent, QDBusConnection bus) : QObject(parent), bus_(bus) {}

void DesktopShell::showFileLocation(const std::string& file) {
    callFileManager(QStringLiteral("ShowItems"), file, &DesktopShell::openFolder);
}

void DesktopShell::showFileProperties(const std::string& file) {
    callFileManager(QStringLiteral("ShowItemProperties"), file, &DesktopShell::showFileLocation);
}

void DesktopShell::openWebAddress(const QUrl& address) {
    if (!openOnDesktop(address)) emit openFailed(address);
    emit requestDone();
}

void DesktopShell::openFolder(const std::string& file) {
    // The desktop's opener takes a QUrl, which keeps UTF-8 names only.
    const QUrl folder(localFileUri(base::folderOfPath(file)));
    if (!openOnDesktop(folder)) emit openFailed(folder);
    emit requestDone();
}

void DesktopShell::callFileManager(const QString& method, const std::string& file,
                                   void (DesktopShell::*fallback)(const std::string&)) {
    if (!bus_.isConnected()) {
        (this->*fallback)(file);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    call << QStringList{localFileUri(file)} << QString();
    // Asynchronous: the window goes on while the file manager starts up.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, file, fallback] {
        watcher->deleteLater();
        if (watcher->isError()) (this->*fallback)(file);
        else emit requestDone();
    });
}

}  // namespace vk::app
