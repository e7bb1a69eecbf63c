#pragma once

#include <span>
#include <vector>

#include "Sonqua/Diarizer/Sortformer/SortformerStreamingState.h"
#include "Sonqua/Diarizer/SpeakerCacheCompressor.h"
#include "Sonqua/Shared/SortformerConfig.h"

namespace sonqua {

// Advances the streaming Sortformer memory after each model run: the chunk's core frames join the
// FIFO (whose frames always carry the model's newest predictions), frames overflowing the FIFO move to
// the speaker cache in batches of at least the update period (silent ones feeding the running silence
// mean), and a cache over capacity is compressed back to it, with silence slots of that mean. Also cuts
// out the chunk's confirmed and tentative predictions.
//
// Its work arrays are kept from chunk to chunk, which makes an updater, like the diarizer owning it,
// one caller at a time.
class SortformerStateUpdater {
public:
    explicit SortformerStateUpdater(const SortformerConfig& config);

    const SortformerConfig& config() const { return config_; }

    // `chunk` holds preEncoderDims values per chunk frame (left context, core, right context);
    // `preds` numSpeakers values per frame of the speaker cache, the FIFO and the chunk, as the model
    // was fed. Throws SortformerError: insufficientPredsLength or insufficientChunkLength when the
    // model's outputs fall short (nothing changed when the FIFO predictions are short; the FIFO
    // predictions refreshed otherwise), invalidState for a state that does not fit the configuration
    // or a negative context.
    StreamingUpdateResult streamingUpdate(SortformerStreamingState& state, std::span<const float> chunk,
                                          std::span<const float> preds, int leftContext, int rightContext);

    // 1 / (1 + e^−x) of every value, for callers holding logits.
    static std::vector<float> applySigmoid(std::span<const float> logits);

private:
    void updateSilenceProfile(SortformerStreamingState& state, std::span<const float> embs,
                              std::span<const float> preds, std::size_t frameCount) const;
    void compressSpkcache(SortformerStreamingState& state);
    void checkState(const SortformerStreamingState& state) const;

    SortformerConfig config_;
    std::size_t dims_;
    std::size_t speakers_;
    SpeakerCacheCompressor compressor_;
    SpeakerCacheCompressor::Compressed compressed_;
    std::vector<float> poppedPreds_;
};

} // namespace sonqua
