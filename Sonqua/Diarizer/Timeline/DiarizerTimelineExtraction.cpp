// The segment extraction pass of DiarizerTimeline: thresholds with hysteresis, pads, drops short runs
// and merges runs across short gaps, slot by slot, in one pass over a chunk with no look-back.
#include "Sonqua/Diarizer/Timeline/DiarizerTimeline.h"

namespace sonqua {

void DiarizerTimeline::updateSegments(std::span<const float> predictions, bool isFinalized,
                                      bool addTrailingTentative, std::vector<DiarizerSegment>& finalizedOut,
                                      std::vector<DiarizerSegment>& tentativeOut) {
    if (predictions.empty() && !addTrailingTentative) {
        return;
    }
    const std::int64_t speakers = config_.numSpeakers;
    const std::int64_t frames = frameCount(predictions.size());
    const std::int64_t cursor = finalizedCursorFrame_;
    const std::int64_t onPad = config_.onsetPadFrames;
    const std::int64_t offPad = config_.offsetPadFrames;
    const std::int64_t minimumSpan = onPad + offPad + config_.minFramesOn;
    // A pending segment ending before this can no longer be reached by a run in later frames.
    const std::int64_t horizon = cursor + frames - config_.minFramesOff - onPad - offPad;
    const std::int64_t batchEnd = cursor + frames + offPad;
    const auto evaluate = config_.activityType.evaluationFunction();

    for (std::int64_t slot = 0; slot < speakers; ++slot) {
        SegmentScratch scratch = scratches_[static_cast<std::size_t>(slot)];
        for (std::int64_t i = 0; i < frames; ++i) {
            const std::int64_t frame = cursor + i;
            const float value = predictions[static_cast<std::size_t>(i * speakers + slot)];
            if (!scratch.speaking) {
                // NaN never starts speech.
                if (!(value > config_.onsetThreshold)) {
                    continue;
                }
                scratch.unmergedStartFrame = frame - onPad;
                scratch.unmergedActivitySum = evaluate(value);
                scratch.unmergedActiveFrameCount = 1;
                scratch.speaking = true;
                if (!scratch.hasSegment) {
                    scratch.startFrame = scratch.unmergedStartFrame;
                } else if (scratch.endFrame + config_.minFramesOff < scratch.unmergedStartFrame) {
                    emitSegment(slot, scratch, isFinalized, finalizedOut, tentativeOut);
                    scratch.activitySum = 0;
                    scratch.activeFrameCount = 0;
                    scratch.hasSegment = false;
                    scratch.startFrame = scratch.unmergedStartFrame;
                } else {
                    // The run reopens the pending segment.
                    scratch.hasSegment = false;
                }
            } else if (value >= config_.offsetThreshold) {
                scratch.unmergedActivitySum += evaluate(value);
                scratch.unmergedActiveFrameCount += 1;
            } else {
                // Below the offset, or NaN: the run ends.
                scratch.speaking = false;
                const std::int64_t candidateEnd = frame + offPad;
                if (candidateEnd - scratch.unmergedStartFrame < minimumSpan) {
                    // Too short: a reopened segment comes back as it was; after a fresh onset nothing
                    // is pending (its end still lies before its start).
                    scratch.hasSegment = scratch.endFrame >= scratch.startFrame &&
                                         scratch.endFrame - scratch.startFrame >= minimumSpan;
                } else {
                    scratch.activeFrameCount += scratch.unmergedActiveFrameCount;
                    scratch.activitySum += scratch.unmergedActivitySum;
                    scratch.endFrame = candidateEnd;
                    scratch.hasSegment = true;
                }
            }
        }

        if (scratch.hasSegment) {
            if (!isFinalized) {
                emitSegment(slot, scratch, false, finalizedOut, tentativeOut);
            } else if (scratch.endFrame < horizon) {
                emitSegment(slot, scratch, true, finalizedOut, tentativeOut);
                scratch.activitySum = 0;
                scratch.activeFrameCount = 0;
                scratch.hasSegment = false;
            }
        }
        if (!isFinalized && addTrailingTentative && scratch.speaking &&
            batchEnd >= scratch.startFrame + minimumSpan) {
            if (batchEnd >= scratch.unmergedStartFrame + minimumSpan) {
                scratch.activeFrameCount += scratch.unmergedActiveFrameCount;
                scratch.activitySum += scratch.unmergedActivitySum;
                scratch.endFrame = batchEnd;
            }
            emitSegment(slot, scratch, false, finalizedOut, tentativeOut);
        }
        // Tentative frames never change the stored state: the next chunk starts from the last
        // finalized frame again.
        if (isFinalized) {
            scratches_[static_cast<std::size_t>(slot)] = scratch;
        }
    }
}

void DiarizerTimeline::emitSegment(std::int64_t slot, const SegmentScratch& scratch, bool isFinalized,
                                   std::vector<DiarizerSegment>& finalizedOut,
                                   std::vector<DiarizerSegment>& tentativeOut) {
    const float activity = scratch.activeFrameCount >= 1
                               ? scratch.activitySum / static_cast<float>(scratch.activeFrameCount)
                               : 0;
    DiarizerSegment segment(slot, scratch.startFrame, scratch.endFrame, isFinalized,
                            config_.frameDurationSeconds, activity);
    if (config_.storeSegments) {
        auto& speaker = speakers_[slot];
        if (!speaker) {
            speaker = std::make_shared<DiarizerSpeaker>(slot);
        }
        speaker->append(segment);
    }
    (isFinalized ? finalizedOut : tentativeOut).push_back(std::move(segment));
}

} // namespace sonqua
