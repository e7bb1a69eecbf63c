/*
 * Keeps the files and folder of each call as one request, in call order, and opens nothing.
 */
#pragma once

#include <filesystem>
#include <vector>

#include "Platform/Foundation/FileViewer.h"

namespace platform {

// Records what it was asked to show.
class FakeFileViewer final : public FileViewer {
public:
    struct Request {
        std::vector<std::filesystem::path> files;
        std::filesystem::path folder;
        // Lets a test compare whole requests; the order of the files counts, and paths compare by
        // their elements without touching the disk.
        friend bool operator==(const Request&, const Request&) = default;
    };

    void showFiles(const std::vector<std::filesystem::path>& files,
                   const std::filesystem::path& folder) override {
        requests_.push_back({files, folder});
    }
    const std::vector<Request>& requests() const { return requests_; }

private:
    std::vector<Request> requests_;
};

} // namespace platform
