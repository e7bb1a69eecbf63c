/*
 * Pins the analysis settings that the whole-recording loader and the stream share, so both give a
 * model the same kind of features, and takes only rate, band count, hop and window from the
 * caller.
 */
#include "Sonqua/Diarizer/Sortformer/SortformerMelSpectrogram.h"

namespace sonqua {

AudioMelSpectrogram makeSortformerMelSpectrogram(int sampleRate, int melFeatures, int melStride,
                                                 int melWindow) {
    // The floor is added to a band's energy before the logarithm, which keeps a silent band
    // finite.
    return AudioMelSpectrogram(sampleRate, melFeatures, 512, melStride, melWindow,
                               AudioMelSpectrogram::defaultPreemph, 1, 5.9604645e-8f,
                               AudioMelSpectrogram::LogFloorMode::additive, false);
}

AudioMelSpectrogram makeSortformerMelSpectrogram(const SortformerConfig& config) {
    return makeSortformerMelSpectrogram(config.sampleRate, config.melFeatures, config.melStride,
                                        config.melWindow);
}

} // namespace sonqua
