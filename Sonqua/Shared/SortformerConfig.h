#pragma once

#include <optional>

#include "Sonqua/Shared/SortformerModelPrecision.h"
#include "Sonqua/Shared/SortformerVariant.h"

namespace sonqua {

// The geometry of the streaming Sortformer model's inputs (the chunk with its contexts, the FIFO and
// the speaker cache, all counted in encoder frames), the mel front end's constants and the constants of
// the speaker-cache compression. One preset per model variant. The model's own dimensions (speaker
// slots, embedding width, subsampling, the mel constants, the empty-slot index) are fixed by the model
// family: they are fields so that the value carries everything, but nothing is meant to change them.
struct SortformerConfig {
    // Which variant the values were made for; absent means no bundle can be named.
    std::optional<ModelNames::Sortformer::Variant> modelVariant;
    ModelNames::Sortformer::ModelPrecision precision = ModelNames::Sortformer::ModelPrecision::fp16;
    int numSpeakers = 4;
    int preEncoderDims = 512;
    // Mel frames per encoder frame.
    int subsamplingFactor = 8;
    // Core frames per chunk: the frames whose predictions are confirmed.
    int chunkLen = 6;
    int chunkLeftContext = 1;
    int chunkRightContext = 7;
    int fifoLen = 40;
    int spkcacheLen = 188;
    // The fewest frames moved from the FIFO to the speaker cache at one overflow.
    int spkcacheUpdatePeriod = 31;
    // Silence frames every speaker keeps in a compressed cache.
    int spkcacheSilFramesPerSpk = 3;
    // One summary line on standard output after a whole recording.
    bool debugMode = false;
    int sampleRate = 16000;
    int melWindow = 400;
    int melStride = 160;
    int melFeatures = 128;
    // A frame is silence when its speaker probabilities sum to less than this.
    float silenceThreshold = 0.2f;
    // The probability floor inside the compression's log scores.
    float predScoreThreshold = 0.25f;
    // The score bonus of the frames that just entered the cache.
    float scoresBoostLatest = 0.05f;
    // Fractions of a speaker's cache share: frames that get the strong and the weak boost, and the
    // positive frames after which a speaker's weak frames drop out.
    float strongBoostRate = 0.75f;
    float weakBoostRate = 1.5f;
    float minPosScoresRate = 0.5f;
    // Marks an empty top-k slot.
    int maxIndex = 99999;

    // The declared defaults (the `fastV2_1` numbers without a variant).
    SortformerConfig() = default;
    // Stores the values given, with chunkLen at least 1, spkcacheLen at least one real frame besides
    // the silence frames of every speaker, and spkcacheUpdatePeriod between chunkLen and
    // fifoLen + chunkLen. Assigning a field later applies no clamp.
    SortformerConfig(std::optional<ModelNames::Sortformer::Variant> modelVariant,
                     ModelNames::Sortformer::ModelPrecision precision, int chunkLen, int chunkLeftContext,
                     int chunkRightContext, int fifoLen, int spkcacheLen, int spkcacheUpdatePeriod,
                     float silenceThreshold, int spkcacheSilFramesPerSpk, float predScoreThreshold,
                     float scoresBoostLatest, float strongBoostRate, float weakBoostRate,
                     float minPosScoresRate, bool debugMode);

    // Seconds per encoder frame: 0.08.
    float frameDurationSeconds() const {
        return static_cast<float>(subsamplingFactor) * static_cast<float>(melStride) /
               static_cast<float>(sampleRate);
    }
    // The chunk with both contexts, in mel frames.
    constexpr int chunkMelFrames() const {
        return (chunkLen + chunkLeftContext + chunkRightContext) * subsamplingFactor;
    }
    // The core, in mel frames.
    constexpr int coreFrames() const { return chunkLen * subsamplingFactor; }
    // Same chunk in mel frames, FIFO and speaker cache: a model exported for one runs with the other.
    bool isCompatible(const SortformerConfig& other) const {
        return chunkMelFrames() == other.chunkMelFrames() && fifoLen == other.fifoLen &&
               spkcacheLen == other.spkcacheLen;
    }

    // The presets, stored as listed (they already satisfy the clamps). `defaultConfig` is `fastV2_1`.
    static SortformerConfig defaultConfig();
    static SortformerConfig fastV2();
    static SortformerConfig fastV2_1();
    static SortformerConfig balancedV2();
    static SortformerConfig balancedV2_1();
    static SortformerConfig highContextV2();
    static SortformerConfig highContextV2_1();
    static SortformerConfig efficientV2_1();

    friend bool operator==(const SortformerConfig&, const SortformerConfig&) = default;
};

} // namespace sonqua
