#pragma once

#include <memory>
#include <span>

#include "Platform/ML/MultiArray.h"

namespace sonqua {

class AudioMelSpectrogram;

// The mel front end of the Nemotron streaming encoders: log-mel features of one chunk of 16 kHz audio
// (512-point DFT, 400-sample symmetric Hann window, hop 160, pre-emphasis 0.97, additive floor 2^-24),
// centred framing, pre-emphasis restarting at every call. Copies share one spectrogram engine, which
// keeps work buffers: one extractor serves one caller at a time.
class NemotronMelExtractor {
public:
    // Throws std::invalid_argument when nMels is below 1.
    explicit NemotronMelExtractor(int nMels);

    int nMels() const { return nMels_; }
    int hopLength() const { return hopLength_; }

    // Float32 [1, nMels, T], T = (samples + 112) / 160 + 1 frames, bin-major; no samples give one
    // all-zero frame. Throws only when the array cannot be made.
    std::shared_ptr<platform::MultiArray> melSpectrogram(std::span<const float> samples);

private:
    std::shared_ptr<AudioMelSpectrogram> mel_;
    int nMels_;
    int hopLength_ = 160;
};

} // namespace sonqua
