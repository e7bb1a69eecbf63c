#pragma once

#include <vector>

namespace sonqua {

// Optional clean-up of synthesized mono speech, in place, in 32-bit float arithmetic. Short buffers
// come back unchanged; nothing fails.
class AudioPostProcessor {
public:
    // Rumble removal at 80 Hz; then de-essing at 6 kHz by `deEssAmount` dB when it is below zero (zero,
    // a boost and NaN skip it); then, when `smoothing` is on, high-frequency smoothing at 10 kHz.
    static void applyTtsPostProcessing(std::vector<float>& samples, float sampleRate, float deEssAmount,
                                       bool smoothing);

    // First-order RC high-pass; the first sample stays as it is.
    static void removeRumble(std::vector<float>& samples, float sampleRate, float cutoffHz);
    // A high shelf (the audio-EQ cookbook's, quality 0.707) of `reductionDb` above the cutoff, run once
    // over the buffer; buffers under three samples stay as they are.
    static void deEss(std::vector<float>& samples, float sampleRate, float cutoffHz, float reductionDb);
    // First-order RC low-pass; the first sample stays as it is.
    static void smoothHighFrequencies(std::vector<float>& samples, float sampleRate, float cutoffHz);
};

} // namespace sonqua
