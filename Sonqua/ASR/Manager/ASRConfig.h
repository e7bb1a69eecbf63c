#pragma once

#include <cstdint>
#include <optional>

#include "Sonqua/ASR/Decoding/TdtConfig.h"

namespace sonqua {

// The offline recognizer's configuration. Default-constructed it holds the default values.
struct ASRConfig {
    // Hz; file transcription estimates a file's sample count at this rate.
    std::int64_t sampleRate = 16000;
    TdtConfig tdtConfig;
    // Width of one encoder output frame.
    std::int64_t encoderHiddenSize = 1024;
    // Long-audio windows decoded at once; never below 1.
    std::int64_t parallelChunkConcurrency = 4;
    // Whether file transcription may stream a long file from disk.
    bool streamingEnabled = true;
    // Samples; a file longer than this (at sampleRate) is streamed from disk.
    std::int64_t streamingThreshold = 480000;
    // The caller's choice of mel-context handling for long-audio windows; absent: by model version.
    std::optional<bool> melChunkContextOverride;
    bool dualDecodeArbitration = false;
    bool seamGapRepair = true;
    // Seconds; the smallest seam gap the repair looks at; never below 0.5.
    double seamGapRepairMinGapSeconds = 1.5;
    // Samples; the longest pass of a front end whose time axis is dynamic, which takes every pass at its own
    // length. 15 s, as the fixed bundles' window: on the three-minute seam recording the int8 graphs, whose
    // activations are quantized over the whole pass, gave a word error of 0.014 in 15 s windows with no word
    // lost or doubled, 0.016 with one doubled in 20 s windows, 0.056 with 21 lost or doubled in 30 s windows
    // and 0.262 with 282 in 60 s windows.
    std::int64_t dynamicWindowSamples = 240000;

    ASRConfig() = default;
    // Stores all ten values (the dynamic window keeps its default), raising parallelChunkConcurrency to at
    // least 1 and seamGapRepairMinGapSeconds to at least 0.5 (not a number becomes 0.5).
    ASRConfig(std::int64_t rate, TdtConfig tdt, std::int64_t hiddenSize, std::int64_t concurrency,
              bool streaming, std::int64_t threshold, std::optional<bool> melChunkContext, bool dualDecode,
              bool repairSeams, double minimumSeamGap);

    // The override when present, else true.
    bool melChunkContext() const { return melChunkContextOverride.value_or(true); }

    // Built once; every reader gets a copy.
    static const ASRConfig& defaultConfig();

    friend bool operator==(const ASRConfig&, const ASRConfig&) = default;
};

} // namespace sonqua
