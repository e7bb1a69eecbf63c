#include "Platform/Desktop/FreedesktopFileViewer.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

namespace platform {

FreedesktopFileViewer::FreedesktopFileViewer(std::optional<QDBusConnection> bus, OpenFolder openFolder)
    : bus_(std::move(bus)), openFolder_(std::move(openFolder)) {
    if (!openFolder_) {
        openFolder_ = [](const QUrl& folder) { QDesktopServices::openUrl(folder); };
    }
}

QDBusConnection FreedesktopFileViewer::bus() const {
    return bus_ ? *bus_ : QDBusConnection::sessionBus();
}

void FreedesktopFileViewer::openFolder(const std::filesystem::path& folder) const {
    if (!folder.empty()) {
        openFolder_(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    }
}

void FreedesktopFileViewer::showFiles(const std::vector<std::filesystem::path>& files,
                                      const std::filesystem::path& folder) {
    const QDBusConnection bus = this->bus();
    if (files.empty() || !bus.isConnected()) {
        openFolder(folder);
        return;
    }
    // File managers open a window for each item they are asked to show (Thunar does, even for two files of
    // one folder), so only the first file is shown: the others lie beside it.
    const QStringList uris{
        QUrl::fromLocalFile(QString::fromStdString(files.front().string())).toString(QUrl::FullyEncoded)};
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // Asked without waiting: a file manager that is slow to start must not hold up the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder, open = openFolder_](QDBusPendingCallWatcher* finished) {
                         if (QDBusPendingReply<>(*finished).isError() && !folder.empty()) {
                             open(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
                         }
                         finished->deleteLater();
                     });
}

} // namespace platform
