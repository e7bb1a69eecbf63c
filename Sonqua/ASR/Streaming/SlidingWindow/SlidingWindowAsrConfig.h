#pragma once

#include <cstdint>
#include <optional>

#include "Sonqua/ASR/Decoding/ASRConfig.h"
#include "Sonqua/ASR/Decoding/TdtConfig.h"
#include "Sonqua/Shared/Language.h"

namespace sonqua {

// How the sliding-window recognizer cuts its windows and when it confirms them. Durations are in
// seconds, finite and not negative.
struct SlidingWindowAsrConfig {
    // New audio per window (its centre), also the stride between windows.
    double chunkSeconds = 11.0;
    // Carried and settable; no processing step reads it.
    double hypothesisChunkSeconds = 2.0;
    double leftContextSeconds = 2.0;
    double rightContextSeconds = 2.0;
    // Audio received before any window may be confirmed.
    double minContextForConfirmation = 10.0;
    // The least window confidence a confirmation needs.
    double confirmationThreshold = 0.85;
    // The decoder settings of the underlying recognizer; absent: its defaults.
    std::optional<TdtConfig> tdtConfig;
    // Passed to every window's decode.
    std::optional<Language> language;

    static constexpr std::int64_t sampleRate = 16000;
    // 15 s at 16 kHz, the largest input of the model.
    static constexpr std::int64_t maxWindowSamples = 240000;

    static SlidingWindowAsrConfig defaultConfig();
    // A 1 s hypothesis chunk and a confirmation threshold of 0.8.
    static SlidingWindowAsrConfig streaming();
    // The chunk and threshold given, the hypothesis chunk half the chunk but at most 1 s, the rest
    // as in defaultConfig().
    static SlidingWindowAsrConfig custom(double chunkDuration, double confirmationThreshold);

    SlidingWindowAsrConfig applying(TdtConfig config) const;
    SlidingWindowAsrConfig applying(std::optional<Language> language) const;

    // Each duration in samples, truncated.
    std::int64_t chunkSamples() const;
    std::int64_t leftContextSamples() const;
    std::int64_t rightContextSamples() const;
    // The three added up: 240000 with the presets.
    std::int64_t windowSamples() const;
    // Throws SlidingWindowAsrError::invalidConfiguration when a window exceeds the model's input, a
    // context or chunk duration is not finite or negative, or the chunk holds no sample.
    void validate() const;
    // The underlying recognizer's configuration: its defaults with this decoder configuration.
    ASRConfig asrConfig() const;

    friend bool operator==(const SlidingWindowAsrConfig&, const SlidingWindowAsrConfig&) = default;
};

} // namespace sonqua
