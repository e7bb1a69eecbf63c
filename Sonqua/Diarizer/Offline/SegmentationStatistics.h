#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// What one segmentation run saw, for its closing debug lines: class wins and probabilities, how sure the
// model was on speech frames, how many frames pass the onset threshold, and where the time went.
class SegmentationStatistics {
public:
    static constexpr std::size_t classSlots = 8;
    static constexpr std::array<float, 9> confidenceThresholds{0.5f,  0.7f,  0.8f,   0.9f,  0.95f,
                                                               0.98f, 0.99f, 0.995f, 0.999f};

    explicit SegmentationStatistics(float speechOnsetThreshold)
        : speechOnsetThreshold_(speechOnsetThreshold) {}

    // One decoded frame: its class probabilities, the winning class and the class its weights come from.
    void addFrame(std::span<const float> probabilities, std::size_t best, std::size_t decodedClass,
                  bool hasSpeaker);
    void addPreparation(double seconds) { prepareSeconds_ += seconds; }
    void addPrediction(double seconds) { predictionSeconds_ += seconds; }
    void addWindows(std::int64_t count) { windowsSubmitted_ += count; }

    // The statistics lines, each when it has something to say; the timing line also goes to the profile.
    void log(const AppLogger& logger, std::int64_t numChunks, std::int64_t numFrames,
             double frameDuration) const;

private:
    float speechOnsetThreshold_;
    std::array<double, classSlots> probabilitySums_{};
    std::array<std::int64_t, classSlots> wins_{};
    std::array<std::int64_t, confidenceThresholds.size()> confidence_{};
    std::int64_t speechCount_ = 0;
    double speechSum_ = 0;
    double speechMin_ = 1.0;
    double speechMax_ = 0.0;
    double emptySum_ = 0;
    std::int64_t maskFrames_ = 0;
    double prepareSeconds_ = 0;
    double predictionSeconds_ = 0;
    std::int64_t windowsSubmitted_ = 0;
};

} // namespace sonqua
