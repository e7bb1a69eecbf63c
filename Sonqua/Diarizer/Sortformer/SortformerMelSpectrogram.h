#pragma once

#include "Sonqua/Audio/AudioMelSpectrogram.h"
#include "Sonqua/Shared/SortformerConfig.h"

namespace sonqua {

// The log-mel front end every Sortformer model is fed with: 128 bands from 0 to 8 kHz of a 512-point
// DFT every 160 samples over a 400-sample symmetric Hann window, pre-emphasis 0.97, log(m + 2^−24).
// The rate, band count, hop and window come from the configuration.
AudioMelSpectrogram makeSortformerMelSpectrogram(int sampleRate, int melFeatures, int melStride,
                                                 int melWindow);
AudioMelSpectrogram makeSortformerMelSpectrogram(const SortformerConfig& config);

} // namespace sonqua
