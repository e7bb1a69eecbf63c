#pragma once

#include <memory>
#include <span>
#include <vector>

#include "Platform/ML/Model.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// Runs the speaker-embedding model once per local-speaker mask of a chunk and returns one
// 256-value embedding per mask (not normalised). Keeps no state between calls.
class EmbeddingExtractor {
public:
    static constexpr std::size_t embeddingSize = 256;
    // The model's waveform rows: 10 s at 16 kHz; only row 0 carries what is read back.
    static constexpr std::size_t windowSamples = 160000;
    static constexpr std::size_t batchRows = 3;

    explicit EmbeddingExtractor(std::shared_ptr<platform::Model> embeddingModel);

    const std::shared_ptr<platform::Model>& wespeakerModel() const { return wespeakerModel_; }

    // Short audio is repeated to fill the 10 s window, and each mask's frames that cover real audio
    // are repeated over the mask. A mask summing below `minActivityThreshold` gets 256 zeros without
    // running the model, and so does a call whose output lacks "embedding". Every mask must hold as
    // many values as the first, and the output at least 256 (DiarizerError::processingFailed
    // otherwise); memoryAllocationFailed and the runtime's errors pass through.
    std::vector<std::vector<float>> getEmbeddings(std::span<const float> audio,
                                                  const std::vector<std::vector<float>>& masks,
                                                  float minActivityThreshold) const;

private:
    std::shared_ptr<platform::Model> wespeakerModel_;
    AppLogger logger_;
};

} // namespace sonqua
