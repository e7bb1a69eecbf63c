#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Sonqua/Audio/AudioMelSpectrogram.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Config.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3FeatureChunk.h"

namespace sonqua {

// Turns appended 16 kHz audio into the same mel frames a whole recording gives, incrementally, and cuts
// them into chunks once their core and right context are computed. Each mel frame is computed once;
// between rounds it keeps fewer than one chunk's frames and only the audio from one sample before the
// next frame's window on, so memory stays bounded for streams of any length.
struct Nemotron3StreamingFrontend {
    Nemotron3Config config;
    // Pre-emphasis 0: the front end applies it itself, across append boundaries.
    AudioMelSpectrogram mel;
    float preemph = 0.97f;
    // The received samples still needed, from absolute index audioStart on.
    std::vector<float> audio;
    std::int64_t audioStart = 0;
    std::int64_t samplesReceived = 0;
    // Computed mel frames still needed, frame-major, from absolute frame melCacheStart on.
    std::vector<float> melCache;
    std::int64_t melCacheStart = 0;
    std::int64_t melFramesComputed = 0;
    // Where the next chunk's core starts.
    std::int64_t nextCoreMel = 0;

    explicit Nemotron3StreamingFrontend(Nemotron3Config config);

    void append(std::span<const float> samples);
    // Computes the mel frames the received audio allows and returns the next chunk: when not final only
    // one whose core and full right context are computed, when final any frames left (the audio padded
    // with zeros at the end).
    std::optional<Nemotron3FeatureChunk> nextChunk(bool final);
    void reset();

private:
    void computeMel(bool final);
};

// The mel spectrogram of the Nemotron 3 front end: 512-point frames every 160 samples with a symmetric
// Hann window of 400, 128 bands from 0 to 8000 Hz, ln(energy + 2^−24).
AudioMelSpectrogram makeNemotron3MelSpectrogram(float preemph);

} // namespace sonqua
