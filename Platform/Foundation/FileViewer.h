#pragma once

#include <filesystem>
#include <memory>
#include <vector>

namespace platform {

// The desktop's file manager, shown with some of our own files selected. Main thread.
class FileViewer {
public:
    virtual ~FileViewer() = default;

    // Shows `files` selected in the file manager; with none, or when the file manager cannot select,
    // opens `folder` in it instead.
    virtual void showFiles(const std::vector<std::filesystem::path>& files,
                           const std::filesystem::path& folder) = 0;

    // The viewer the process uses: until the app installs one, a viewer that shows nothing.
    static std::shared_ptr<FileViewer> installed();
    // Replaces the process-wide one; nullptr restores the one that shows nothing.
    static void install(std::shared_ptr<FileViewer> viewer);
};

} // namespace platform
