#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <span>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelState.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/ML/PredictionOptions.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualManagerSnapshot.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualStreamingConfig.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronNextChunkEncoder.h"
#include "Sonqua/ASR/Streaming/NemotronMelExtractor.h"

namespace sonqua {

// The encoder side of a stream: the encoder with its options, the mel front ends of the current and
// the next chunk, and what the stream carries from chunk to chunk. A chunk's encoding leaves the
// carried caches alone until the caller commits it, once the chunk has decoded.
struct NemotronMultilingualChunkEncoder {
    using Encoding = NemotronNextChunkEncoder::Encoding;
    // The caches, encoder state and mel context after the last committed chunk, and the next chunk's
    // encoding (or mel) prepared ahead. A copy is taken whole and put back around a second pass.
    struct Carried {
        std::shared_ptr<platform::MultiArray> cacheChannel;
        std::shared_ptr<platform::MultiArray> cacheTime;
        std::shared_ptr<platform::MultiArray> cacheLen;
        std::shared_ptr<platform::ModelState> encoderState;
        std::shared_ptr<platform::MultiArray> melCache;
        std::shared_ptr<platform::MultiArray> prefetchedMel;
        std::shared_ptr<platform::MultiArray> prefetchedEncoded;
        std::shared_ptr<platform::MultiArray> prefetchedEncoderProj;
        std::shared_ptr<platform::MultiArray> prefetchedCacheChannel;
        std::shared_ptr<platform::MultiArray> prefetchedCacheTime;
        std::shared_ptr<platform::MultiArray> prefetchedCacheLen;
    };
    // Nanoseconds spent preparing chunks (mel, prepared encodings) and running the encoder.
    struct Timing {
        std::uint64_t preparation = 0;
        std::uint64_t encoding = 0;
    };

    std::shared_ptr<platform::Model> encoder;
    std::optional<platform::PredictionOptions> options;
    std::shared_ptr<NemotronMelExtractor> melExtractor;
    std::shared_ptr<NemotronMelExtractor> prefetchMelExtractor;
    Carried carried;

    // A new encoder with fresh front ends of `melFeatures` bands and no encoder state.
    void adopt(std::shared_ptr<platform::Model> newEncoder, std::int64_t melFeatures);
    // Drops the encoder, the front ends, the caches and the mel cache.
    void release();
    // Zero caches (length 1), a fresh encoder state when the encoder declares state, no mel cache and
    // nothing prepared. Throws when an array cannot be made.
    void resetCarried(const NemotronMultilingualStreamingConfig& config);
    bool ready() const;

    // The chunk's encoding: the one prepared ahead, else the encoder run on the chunk's mel (or the mel
    // prepared ahead) behind the mel cache, with the caches in (a stateful encoder keeps its own) and
    // the prompt id. Consumes what was prepared. Throws ASRError.processingFailed without "encoded",
    // and the front end's and the encoder's errors.
    Encoding encode(std::span<const float> chunk, const NemotronMultilingualStreamingConfig& config,
                    std::int32_t promptId, Timing& timing);
    // The next chunk's encoding from the state after `current`, on a worker thread; nothing for a
    // stateful encoder, without the second front end, or with SONQUA_DISABLE_TRIPLE_STAGE set.
    std::future<std::optional<Encoding>> startNext(std::span<const float> samples, const Encoding& current,
                                                   const NemotronMultilingualStreamingConfig& config,
                                                   std::int32_t promptId) const;
    // The caches and mel cache after a decoded chunk.
    void commit(const Encoding& encoding);
    // A prepared next encoding, and the caches and mel cache after it.
    void adoptPrepared(const Encoding& next);
    // The encoder, its options, front ends, caches and what is prepared, into a recognizer's snapshot.
    void describe(NemotronMultilingualManagerSnapshot& snapshot) const;
};

} // namespace sonqua
