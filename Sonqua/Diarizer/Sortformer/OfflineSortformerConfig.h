#pragma once

#include "Sonqua/Shared/Catalogue/ModelNames/Sortformer.h"

namespace sonqua {

// The window geometry and front-end constants of the offline Sortformer model: fixed windows of 384
// output frames (3072 mel frames, 30.72 s), consecutive windows sharing `overlapOutputFrames` frames.
// Only the precision and the overlap are meant to change.
struct OfflineSortformerConfig {
    ModelNames::Sortformer::ModelPrecision precision = ModelNames::Sortformer::ModelPrecision::fp16;
    int windowOutputFrames = 384;
    int subsamplingFactor = 8;
    int numSpeakers = 4;
    int melFeatures = 128;
    int sampleRate = 16000;
    int melWindow = 400;
    int melStride = 160;
    int overlapOutputFrames = 100;

    OfflineSortformerConfig(ModelNames::Sortformer::ModelPrecision weights, int overlap)
        : precision(weights), overlapOutputFrames(overlap) {}

    // fp16, 100 frames of overlap: windows 22.72 s apart.
    static OfflineSortformerConfig offlineV2_1() {
        return {ModelNames::Sortformer::ModelPrecision::fp16, 100};
    }

    // 0.08 s.
    float frameDurationSeconds() const {
        return static_cast<float>(subsamplingFactor) * static_cast<float>(melStride) /
               static_cast<float>(sampleRate);
    }
    int windowMelFrames() const { return windowOutputFrames * subsamplingFactor; }

    friend bool operator==(const OfflineSortformerConfig&, const OfflineSortformerConfig&) = default;
};

} // namespace sonqua
