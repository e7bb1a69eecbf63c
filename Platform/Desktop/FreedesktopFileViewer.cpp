#include "Platform/Desktop/FreedesktopFileViewer.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

namespace platform {
namespace {

void openFolder(const std::filesystem::path& folder) {
    if (!folder.empty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    }
}

} // namespace

FreedesktopFileViewer::FreedesktopFileViewer(QDBusConnection bus) : bus_(std::move(bus)) {}

void FreedesktopFileViewer::showFiles(const std::vector<std::filesystem::path>& files,
                                      const std::filesystem::path& folder) {
    if (files.empty() || !bus_.isConnected()) {
        openFolder(folder);
        return;
    }
    QStringList uris;
    for (const std::filesystem::path& file : files) {
        uris.push_back(
            QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // Asked without waiting: a file manager that is slow to start must not hold up the window.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder](QDBusPendingCallWatcher* finished) {
                         if (QDBusPendingReply<>(*finished).isError()) {
                             openFolder(folder);
                         }
                         finished->deleteLater();
                     });
}

} // namespace platform
