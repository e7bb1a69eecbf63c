#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "Sonqua/Diarizer/Chunked/CampPlusModels.h"

namespace sonqua {

// A stand-alone speaker embedder over CAM++: a stretch of 16 kHz mono speech to one unit-length voice
// embedding. Calls on one embedder run one at a time.
class CampPlusEmbedder {
public:
    // What the model produces; nothing checks an output against it.
    static constexpr std::size_t embeddingDim = 192;

    explicit CampPlusEmbedder(CampPlusModels models);
    CampPlusEmbedder(const CampPlusEmbedder&) = delete;
    CampPlusEmbedder& operator=(const CampPlusEmbedder&) = delete;

    // CampPlusModels::downloadAndLoad() in a new embedder.
    static std::unique_ptr<CampPlusEmbedder> load(const DownloadProgressHandler& progressHandler = {},
                                                  const DownloadContext& context = {});

    const CampPlusModels& models() const { return models_; }

    // The file converted to 16 kHz mono first; the converter's errors pass through.
    std::vector<float> embed(const std::filesystem::path& audioURL);
    // Samples in ±1 reach the preprocessor scaled to the 16-bit range. Throws ASRError::processingFailed
    // when an output is missing; the runtime's errors pass through.
    std::vector<float> embed(std::span<const float> audio);

    // The dot product over the shorter length; 0 for an empty first vector. The cosine similarity of
    // unit-length inputs such as the embeddings here.
    static float cosine(std::span<const float> a, std::span<const float> b);

private:
    CampPlusModels models_;
    std::mutex mutex_;
};

} // namespace sonqua
