#include "Platform/Foundation/FileViewer.h"

#include "Platform/Foundation/ProviderSlot.h"

namespace platform {
namespace {

// A process without a desktop has no file manager to show.
class NoFileViewer final : public FileViewer {
public:
    void showFiles(const std::vector<std::filesystem::path>&, const std::filesystem::path&) override {}
};

ProviderSlot<FileViewer>& fileViewerSlot() {
    static ProviderSlot<FileViewer> slot(std::make_shared<NoFileViewer>());
    return slot;
}

} // namespace

std::shared_ptr<FileViewer> FileViewer::installed() {
    return fileViewerSlot().current();
}

void FileViewer::install(std::shared_ptr<FileViewer> viewer) {
    fileViewerSlot().install(std::move(viewer));
}

} // namespace platform
