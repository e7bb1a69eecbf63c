#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "Sonqua/Audio/FsmnVadModels.h"
#include "Sonqua/Audio/FsmnVadSegment.h"

namespace sonqua {

// The batch voice-activity detector on the FSMN model pair: scores a whole recording in chunks of
// 30.52 s that overlap by two frames, then turns the per-frame silence probabilities into speech
// segments with a 20-frame sliding window. Detections on one manager run one after another.
class FsmnVadManager {
public:
    static constexpr std::size_t frameSamples = 160;
    static constexpr std::size_t chunkSamples = 488320;
    static constexpr std::size_t overlapFrames = 2;
    static constexpr std::size_t featureWidth = 400;

    explicit FsmnVadManager(FsmnVadModels models);
    FsmnVadManager(const FsmnVadManager&) = delete;
    FsmnVadManager& operator=(const FsmnVadManager&) = delete;

    // Downloads the pair when it is missing, loads it and makes a manager of it.
    static std::unique_ptr<FsmnVadManager> load(const DownloadProgressHandler& progressHandler = {},
                                                const DownloadContext& context = {});

    const FsmnVadModels& models() const { return models_; }

    // The file read as 16 kHz mono; the converter's and the file reader's errors pass through.
    std::vector<FsmnVadSegment> detect(const std::filesystem::path& audioURL);
    // 16 kHz mono samples. A failing chunk ends the detection: ASRError::processingFailed for a
    // missing output, the runtime's errors unchanged.
    std::vector<FsmnVadSegment> detect(std::span<const float> audio);

    // The segments of per-frame silence probabilities, in order.
    static std::vector<FsmnVadSegment> decide(std::span<const float> silence);

private:
    std::vector<float> silenceProbabilities(std::span<const float> audio) const;
    std::vector<float> chunkSilence(std::span<const float> chunk) const;

    FsmnVadModels models_;
    std::mutex detectionLock_;
};

} // namespace sonqua
