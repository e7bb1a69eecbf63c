#pragma once

#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QUrl>

#include "Platform/Foundation/FileViewer.h"

namespace platform {

// Shows files through the file manager's org.freedesktop.FileManager1 ShowItems on the session bus,
// with the first file's file:// URI (one window, the first file selected); with no files, or when no file
// manager answers, the folder is opened by its default application (QDesktopServices). No command line is
// ever run. Install it with FileViewer::install once the application exists; without a bus given, the
// session bus is taken when files are first shown, not at the app's start.
class FreedesktopFileViewer final : public FileViewer {
public:
    // Opens a folder with its default application; QDesktopServices unless a test hands in another.
    using OpenFolder = std::function<void(const QUrl& folder)>;

    explicit FreedesktopFileViewer(std::optional<QDBusConnection> bus = std::nullopt,
                                   OpenFolder openFolder = {});

    void showFiles(const std::vector<std::filesystem::path>& files,
                   const std::filesystem::path& folder) override;

private:
    void openFolder(const std::filesystem::path& folder) const;
    QDBusConnection bus() const;

    const std::optional<QDBusConnection> bus_;
    OpenFolder openFolder_;
};

} // namespace platform
