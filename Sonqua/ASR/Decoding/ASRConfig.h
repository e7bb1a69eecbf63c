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
    // Samples; the longest recording a front end whose time axis is dynamic takes in one pass at its own
    // length. 30 s, chosen by words and by memory: on espeak-ng speech of 20 to 60 s (12 recordings per
    // length, two voices) one pass gave a word error of 0.020, 0.012, 0.019, 0.019 and 0.018 at 20, 25, 30,
    // 40 and 60 s, where 15 s windows gave 0.020, 0.017, 0.019, 0.022 and 0.022 and onnx-asr's one pass on
    // the same graphs 0.022, 0.012, 0.020, 0.019 and 0.018 (a pass longer than 15 s may record as many
    // tokens per frame as a window; with the window's fixed cap of 150 one pass lost its last words from
    // about 25 s on, 0.096 at 30 s); but a pass's peak resident memory grows with its length, 1.44 times the
    // graphs' 637.5 MiB at 25 s, 1.51 at 30 s, 1.86 at 40 s and 1.94 at 60 s, where 15 s windows peak at
    // 1.32 to 1.37 from 26 s to three minutes with words as onnx-asr's one pass writes them (at most 0.006
    // apart; bench/RealAsr/PeakMemoryBench). Up to 30 s one pass keeps a dictation within 1.5 times the
    // graphs (1.51 at 30 s is within the measurement's noise) and hears no worse than windows, and it takes
    // every utterance of a meeting whole, which the segmenter cuts at 29.952 s at most, so that no meeting
    // utterance meets a window seam; longer recordings go in windows, which bound a pass's memory and run in
    // parallel.
    std::int64_t dynamicSinglePassSamples = 480000;
    // Samples; the window of longer recordings on such a front end: 15 s, as the fixed bundles' window, which
    // the seam merging and its repair are tuned for.
    std::int64_t dynamicWindowSamples = 240000;

    ASRConfig() = default;
    // Stores all ten values (the dynamic pass and window keep their defaults), raising
    // parallelChunkConcurrency to at least 1 and seamGapRepairMinGapSeconds to at least 0.5 (not a number
    // becomes 0.5).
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
