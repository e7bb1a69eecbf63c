#pragma once

#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "Sonqua/ASR/Paraformer/ParaformerModels.h"
#include "Sonqua/ASR/Paraformer/ParaformerTimestamps.h"
#include "Sonqua/ASR/Paraformer/TimestampedSegment.h"

namespace sonqua {

// Transcribes Chinese speech at 16 kHz in one non-autoregressive pass over at most 512 feature frames:
// encoder, per-frame firing weights, integrate-and-fire into token embeddings, and one decoder run
// that scores every token slot. Calls are blocking and run one at a time; the models are never changed.
class ParaformerManager {
public:
    explicit ParaformerManager(ParaformerModels models);

    static ParaformerManager load(ParaformerPrecision precision,
                                  const DownloadProgressHandler& progressHandler = {},
                                  const DownloadContext& context = {});

    // Files are converted to 16 kHz mono floats first; the converter's errors pass through. The others
    // throw ASRError.processingFailed for a missing or misshapen model output; the runtime's errors
    // pass through.
    std::string transcribe(const std::filesystem::path& audioFile);
    std::string transcribe(std::span<const float> audio);
    std::vector<TimestampedSegment> transcribeWithTimestamps(const std::filesystem::path& audioFile);
    std::vector<TimestampedSegment> transcribeWithTimestamps(std::span<const float> audio);

    static std::vector<std::size_t> cifWoHiddenFireIndices(std::span<const float> alphas, float threshold) {
        return ParaformerTimestamps::cifWoHiddenFireIndices(alphas, threshold);
    }
    static std::vector<float> energyEnvelope(std::span<const float> audio, int sampleRate, double hopSec) {
        return ParaformerTimestamps::energyEnvelope(audio, sampleRate, hopSec);
    }
    static std::vector<float> smooth(std::span<const float> values, std::size_t window) {
        return ParaformerTimestamps::smooth(values, window);
    }
    static float percentile(std::span<const float> values, float q) {
        return ParaformerTimestamps::percentile(values, q);
    }

    static const AppLogger& logger();

private:
    struct Recognition {
        // One id per decoded token slot; empty when no token fired.
        std::vector<int> slotIds;
        std::vector<float> alphas;
    };
    Recognition recognize(std::span<const float> audio) const;

    std::mutex mutex_;
    const ParaformerModels models_;
};

} // namespace sonqua
