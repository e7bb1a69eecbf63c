#pragma once

#include <filesystem>

namespace sonqua {

// Where a caller keeps the segmentation and embedding models together.
struct ModelPaths {
    std::filesystem::path segmentationPath;
    std::filesystem::path embeddingPath;

    friend bool operator==(const ModelPaths&, const ModelPaths&) = default;
};

} // namespace sonqua
