/*
 * Adds up per-frame and per-batch figures during a segmentation run and formats them as debug
 * lines at the end. Frames are judged in two separate ways: by the decoded class, which feeds the
 * winning-probability figures, and by the probability left over from class 0, which feeds the mask
 * count. The log method only reads the totals, and leaves out a line whose divisor would be zero.
 */
#include "Sonqua/Diarizer/Offline/SegmentationStatistics.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Sonqua/Diarizer/Offline/OfflineProfileLog.h"

namespace sonqua {

// Class 0 is taken as the empty class. Wins of classes beyond the eight slots are not counted, so
// they are missing from the histogram's total too.
void SegmentationStatistics::addFrame(std::span<const float> probabilities, std::size_t best,
                                      std::size_t decodedClass, bool hasSpeaker) {
    for (std::size_t c = 0; c < std::min(classSlots, probabilities.size()); ++c) {
        probabilitySums_[c] += probabilities[c];
    }
    if (best < classSlots) {
        ++wins_[best];
    }
    const float empty = probabilities.empty() ? 0.0f : probabilities[0];
    if (hasSpeaker && decodedClass < probabilities.size()) {
        const float winning = probabilities[decodedClass];
        ++speechCount_;
        speechSum_ += winning;
        speechMin_ = std::min<double>(speechMin_, winning);
        speechMax_ = std::max<double>(speechMax_, winning);
        emptySum_ += empty;
        for (std::size_t t = 0; t < confidenceThresholds.size(); ++t) {
            // The counters are cumulative: a winning probability of 0.92 raises those for 0.5,
            // 0.7, 0.8 and 0.9.
            confidence_[t] += winning >= confidenceThresholds[t] ? 1 : 0;
        }
    }
    // Independent of the winning class: with probabilities 0.4, 0.2, 0.2, 0.2 and an onset of 0.5,
    // class 0 wins, yet 1 - 0.4 = 0.6 passes. The clamp absorbs rounding that puts the empty
    // probability slightly above 1.
    if (std::clamp(1.0f - empty, 0.0f, 1.0f) >= speechOnsetThreshold_) {
        ++maskFrames_;
    }
}

void SegmentationStatistics::log(const AppLogger& logger, std::int64_t numChunks, std::int64_t numFrames,
                                 double frameDuration) const {
    const std::int64_t total = std::accumulate(wins_.begin(), wins_.end(), std::int64_t{0});
    if (total > 0) {
        // Every counted win other than class 0 is speech: 1000 wins with 400 for class 0 give a
        // ratio of 0.6.
        const std::int64_t speech = total - wins_[0];
        logger.debug(fmt::format("Segmentation histogram: speechFrames={} totalFrames={} speechRatio={:.3f} "
                                 "avgNonSpeechProb={:.3f}",
                                 speech, total, static_cast<double>(speech) / static_cast<double>(total),
                                 probabilitySums_[0] / static_cast<double>(total)));
    }
    const std::int64_t frames = numChunks * numFrames;
    if (frames > 0) {
        // Frames are counted per window, so audio covered by overlapping windows counts several
        // times and the seconds can exceed the recording's length.
        logger.debug(
            fmt::format("Segmentation mask speech frames = {} / {} (ratio={:.3f}, speechSeconds≈{:.1f}s)",
                        maskFrames_, frames, static_cast<double>(maskFrames_) / static_cast<double>(frames),
                        static_cast<double>(maskFrames_) * frameDuration));
    }
    // Without a speech frame the minimum and maximum still hold their starting values 1 and 0,
    // which would mean nothing in the log.
    if (speechCount_ > 0) {
        const auto n = static_cast<double>(speechCount_);
        logger.debug(
            fmt::format("Winning speaker probability stats: count={}, avg={:.3f}, min={:.3f}, max={:.3f}",
                        speechCount_, speechSum_ / n, speechMin_, speechMax_));
        std::vector<std::string> entries;
        for (std::size_t t = 0; t < confidenceThresholds.size(); ++t) {
            entries.push_back(fmt::format("≥{:.3f}:{}", confidenceThresholds[t], confidence_[t]));
        }
        logger.debug("Winning probability distribution " + fmt::format("{}", fmt::join(entries, ", ")));
        logger.debug(fmt::format("Empty-class probability on speech frames: avg={:.3f}", emptySum_ / n));
    }
    // Seconds become milliseconds: 64 windows predicted in 1.6 seconds show as 1600 in total and
    // 25 per window.
    if (windowsSubmitted_ > 0) {
        const double prepare = prepareSeconds_ * 1000;
        const double prediction = predictionSeconds_ * 1000;
        const auto w = static_cast<double>(windowsSubmitted_);
        const std::string line =
            fmt::format("Segmentation timings: windows={} prepareTotal={:.2f}ms (perWindow={:.4f}ms) "
                        "predictionTotal={:.2f}ms (perWindow={:.4f}ms)",
                        windowsSubmitted_, prepare, prepare / w, prediction, prediction / w);
        logger.debug(line);
        emitOfflineProfileLog(line, logger.category());
    }
}

} // namespace sonqua
