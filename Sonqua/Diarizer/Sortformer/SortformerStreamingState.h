#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "Sonqua/Shared/SortformerConfig.h"

namespace sonqua {

// The rolling memory the streaming Sortformer model sees besides the current chunk: a speaker cache of
// frames chosen to represent every speaker, a FIFO of the latest frames (oldest first), and the running
// mean of the embeddings of every frame judged silent. Embeddings hold preEncoderDims values per frame,
// predictions numSpeakers per frame; the vectors hold exactly the valid frames.
struct SortformerStreamingState {
    std::vector<float> spkcache;
    std::size_t spkcacheLength = 0;
    // Absent until the cache first overflows.
    std::optional<std::vector<float>> spkcachePreds;
    std::vector<float> fifo;
    std::size_t fifoLength = 0;
    // Absent until the first chunk has been added.
    std::optional<std::vector<float>> fifoPreds;
    std::vector<float> meanSilenceEmbedding;
    std::size_t silenceFrameCount = 0;

    // Empty, with room reserved for the most either buffer holds in the middle of an update.
    explicit SortformerStreamingState(const SortformerConfig& config);

    // Empties everything, the silence mean included: a cleaned state is only good for being replaced.
    void cleanup();

    friend bool operator==(const SortformerStreamingState&, const SortformerStreamingState&) = default;
};

// What one state update hands back: the frame-major probabilities of the chunk's core (confirmed) and
// of its right context (tentative).
struct StreamingUpdateResult {
    std::vector<float> confirmed;
    std::vector<float> tentative;
    int numSpeakers = 4;

    std::size_t confirmedFrameCount() const { return confirmed.size() / frameValues(); }
    std::size_t tentativeFrameCount() const { return tentative.size() / frameValues(); }

    friend bool operator==(const StreamingUpdateResult&, const StreamingUpdateResult&) = default;

private:
    std::size_t frameValues() const { return numSpeakers > 0 ? static_cast<std::size_t>(numSpeakers) : 1; }
};

} // namespace sonqua
