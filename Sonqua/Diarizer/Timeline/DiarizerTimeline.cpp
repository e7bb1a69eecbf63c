/*
 * Turns per-frame speaker probabilities into speech segments for each slot and keeps the recent
 * predictions for lookup. A chunk is checked, stored and then passed through updateSegments twice:
 * the finalized frames first, which advance the per-slot scratch, then the tentative frames, which
 * start from that scratch and leave it unchanged. The finalized cursor has to move between the two
 * passes, because each pass numbers its frames from it. Closed segments go through emitSegment,
 * which fills the returned update and, if the configuration stores segments, the speaker records.
 * Public methods take the mutex and the private helpers assume that it is held.
 */
#include "Sonqua/Diarizer/Timeline/DiarizerTimeline.h"

#include <cmath>
#include <limits>

namespace sonqua {

namespace {

// NaN is unequal to every value, itself included, so callers have to test for it with std::isnan
// and not with ==.
constexpr float missingProbability = std::numeric_limits<float>::quiet_NaN();

} // namespace

// One scratch per slot is created here, since updateSegments indexes scratches_ by slot without a
// bounds check.
DiarizerTimeline::DiarizerTimeline(DiarizerTimelineConfig config)
    : config_(config), scratches_(scratchCount(config)) {}

// Delegates first so that the configuration and scratches exist when rebuild runs. An error thrown
// by rebuild for misaligned arrays leaves the constructor, and the update it returns is dropped.
DiarizerTimeline::DiarizerTimeline(std::vector<float> finalizedPredictions,
                                   std::vector<float> tentativePredictions, DiarizerTimelineConfig config,
                                   bool isComplete)
    : DiarizerTimeline(config) {
    rebuild(std::move(finalizedPredictions), std::move(tentativePredictions), false, isComplete);
}

DiarizerTimeline::DiarizerTimeline(std::vector<float> allPredictions, DiarizerTimelineConfig config,
                                   bool isComplete)
    : DiarizerTimeline(std::move(allPredictions), {}, config, isComplete) {}

// A zero or negative speaker count gives 0. Without the test, a negative count would turn into a
// huge size in the cast.
std::size_t DiarizerTimeline::scratchCount(const DiarizerTimelineConfig& config) {
    return config.numSpeakers > 0 ? static_cast<std::size_t>(config.numSpeakers) : 0;
}

// Counts whole frames and avoids dividing by zero when there are no slots. With 4 speakers, 8
// values are 2 frames, and 9 values are also 2, so code that needs exact arrays calls
// verifyPredictionCounts.
std::int64_t DiarizerTimeline::frameCount(std::size_t values) const {
    return config_.numSpeakers > 0 ? static_cast<std::int64_t>(values) / config_.numSpeakers : 0;
}

std::vector<float> DiarizerTimeline::finalizedPredictions() const {
    std::lock_guard guard(mutex_);
    return finalizedPredictions_;
}

std::vector<float> DiarizerTimeline::tentativePredictions() const {
    std::lock_guard guard(mutex_);
    return tentativePredictions_;
}

std::int64_t DiarizerTimeline::numFinalizedFrames() const {
    std::lock_guard guard(mutex_);
    // The cursor is returned, not the size of the stored array, because trimming shortens the
    // array but never moves the cursor back.
    return finalizedCursorFrame_;
}

std::int64_t DiarizerTimeline::numTentativeFrames() const {
    std::lock_guard guard(mutex_);
    return frameCount(tentativePredictions_.size());
}

std::int64_t DiarizerTimeline::numFrames() const {
    std::lock_guard guard(mutex_);
    // Both parts are read under one lock, so the sum belongs to a single state. Calling
    // numFinalizedFrames and numTentativeFrames here would lock the mutex a second time.
    return finalizedCursorFrame_ + frameCount(tentativePredictions_.size());
}

// The three duration methods lock through the frame counters they call, so they must not be called
// while the mutex is already held.
float DiarizerTimeline::finalizedDuration() const {
    return static_cast<float>(numFinalizedFrames()) * config_.frameDurationSeconds;
}

float DiarizerTimeline::tentativeDuration() const {
    return static_cast<float>(numTentativeFrames()) * config_.frameDurationSeconds;
}

float DiarizerTimeline::duration() const {
    return static_cast<float>(numFrames()) * config_.frameDurationSeconds;
}

DiarizerTimeline::Speakers DiarizerTimeline::speakers() const {
    std::lock_guard guard(mutex_);
    return speakers_;
}

bool DiarizerTimeline::hasSegments() const {
    std::lock_guard guard(mutex_);
    for (const auto& [slot, speaker] : speakers_) {
        if (speaker->hasSegments()) {
            return true;
        }
    }
    return false;
}

DiarizerTimelineUpdate DiarizerTimeline::addPredictions(std::vector<float> finalizedPredictions,
                                                        std::vector<float> tentativePredictions) {
    std::lock_guard guard(mutex_);
    DiarizerChunkResult chunk;
    chunk.startFrame = finalizedCursorFrame_;
    // The counts are taken before the arrays are moved into the chunk, as the moved-from vectors
    // no longer have a reliable size. A misaligned array is rounded down here and then rejected in
    // addChunkLocked.
    chunk.finalizedFrameCount = frameCount(finalizedPredictions.size());
    chunk.tentativeFrameCount = frameCount(tentativePredictions.size());
    chunk.finalizedPredictions = std::move(finalizedPredictions);
    chunk.tentativePredictions = std::move(tentativePredictions);
    return addChunkLocked(std::move(chunk));
}

DiarizerTimelineUpdate DiarizerTimeline::addChunk(DiarizerChunkResult chunk) {
    std::lock_guard guard(mutex_);
    return addChunkLocked(std::move(chunk));
}

DiarizerTimelineUpdate DiarizerTimeline::addChunkLocked(DiarizerChunkResult chunk) {
    // Has to come before any member is changed, so that a throw leaves the timeline as it was.
    verifyPredictionCounts(chunk.finalizedPredictions, chunk.tentativePredictions);
    // maxStoredFrames is optional: an empty value compares unequal to 0, so unlimited storage also
    // takes this branch. Only an explicit 0 skips the copy.
    if (config_.maxStoredFrames != 0) {
        finalizedPredictions_.insert(finalizedPredictions_.end(), chunk.finalizedPredictions.begin(),
                                     chunk.finalizedPredictions.end());
        trimPredictions();
    }
    // Copied, not moved, because the second pass below still reads the chunk's array and the chunk
    // is handed back in the update.
    tentativePredictions_ = chunk.tentativePredictions;
    // The previous look-ahead is dropped from the records before the passes run, since they append
    // this chunk's own segments to the same records.
    for (const auto& [slot, speaker] : speakers_) {
        speaker->clearTentative(true);
    }
    DiarizerTimelineUpdate update;
    updateSegments(chunk.finalizedPredictions, true, false, update.finalizedSegments,
                   update.tentativeSegments);
    // The first pass numbered its frames from the old cursor and the second needs the new one.
    // With the cursor at 100 and 10 finalized frames, the first pass covers 100 to 109 and the
    // tentative pass starts at 110. The chunk's finalizedFrameCount has to match its array for
    // stored values and frame numbers to stay in step.
    finalizedCursorFrame_ += chunk.finalizedFrameCount;
    updateSegments(chunk.tentativePredictions, false, true, update.finalizedSegments,
                   update.tentativeSegments);
    update.chunkResult = std::move(chunk);
    return update;
}

void DiarizerTimeline::finalize() {
    std::lock_guard guard(mutex_);
    finalizeLocked();
}

void DiarizerTimeline::finalizeLocked() {
    // Appended whatever the storage limit is; the trim at the end of this method applies the
    // limit. A second call finds no tentative values and so adds no frames.
    finalizedPredictions_.insert(finalizedPredictions_.end(), tentativePredictions_.begin(),
                                 tentativePredictions_.end());
    // The frame count has to be read before the tentative array is cleared on the next line.
    finalizedCursorFrame_ += frameCount(tentativePredictions_.size());
    tentativePredictions_.clear();
    for (const auto& [slot, speaker] : speakers_) {
        speaker->finalize();
    }
    trimPredictions();
}

void DiarizerTimeline::reset(bool keepingSpeakers) {
    std::lock_guard guard(mutex_);
    resetLocked(keepingSpeakers);
}

void DiarizerTimeline::resetKeepingSpeakersWhere(const std::function<bool(const DiarizerSpeaker&)>& keeps) {
    std::lock_guard guard(mutex_);
    resetPredictionsLocked();
    // The predicate runs before the remaining records are reset, so it can still decide by the
    // segments they hold. It must not call a locking method of this timeline, because the mutex is
    // already held.
    std::erase_if(speakers_, [&keeps](const auto& entry) { return !keeps(*entry.second); });
    for (const auto& [slot, speaker] : speakers_) {
        speaker->reset();
    }
}

void DiarizerTimeline::resetLocked(bool keepingSpeakers) {
    resetPredictionsLocked();
    if (!keepingSpeakers) {
        speakers_.clear();
        return;
    }
    for (const auto& [slot, speaker] : speakers_) {
        speaker->reset();
    }
}

// The scratches are reset together with the cursor: they hold absolute frame numbers, which would
// be compared with frames counted from 0 again.
void DiarizerTimeline::resetPredictionsLocked() {
    finalizedPredictions_.clear();
    tentativePredictions_.clear();
    finalizedCursorFrame_ = 0;
    scratches_.assign(scratchCount(config_), SegmentScratch());
}

DiarizerTimelineUpdate DiarizerTimeline::rebuild(std::vector<float> finalizedPredictions,
                                                 std::vector<float> tentativePredictions,
                                                 bool keepingSpeakers, bool isComplete) {
    std::lock_guard guard(mutex_);
    verifyPredictionCounts(finalizedPredictions, tentativePredictions);
    // Runs after the check, so that bad input changes nothing, and sets the cursor to 0, from
    // which the first pass below numbers its frames.
    resetLocked(keepingSpeakers);
    finalizedPredictions_ = finalizedPredictions;
    tentativePredictions_ = tentativePredictions;
    DiarizerTimelineUpdate update;
    updateSegments(finalizedPredictions, true, false, update.finalizedSegments, update.tentativeSegments);
    finalizedCursorFrame_ = frameCount(finalizedPredictions.size());
    updateSegments(tentativePredictions, false, true, update.finalizedSegments, update.tentativeSegments);
    // Finalizing happens after both passes have filled the update, so even with isComplete the
    // update still lists the look-ahead segments as tentative, and its counts below keep the split
    // of the input.
    if (isComplete) {
        finalizeLocked();
    } else {
        trimPredictions();
    }
    update.chunkResult.startFrame = 0;
    update.chunkResult.finalizedFrameCount = frameCount(finalizedPredictions.size());
    update.chunkResult.tentativeFrameCount = frameCount(tentativePredictions.size());
    update.chunkResult.finalizedPredictions = std::move(finalizedPredictions);
    update.chunkResult.tentativePredictions = std::move(tentativePredictions);
    return update;
}

float DiarizerTimeline::probability(std::int64_t speaker, std::int64_t frame) const {
    std::lock_guard guard(mutex_);
    const std::int64_t storedFrames = frameCount(finalizedPredictions_.size());
    // Frame number of the oldest value still stored. With the cursor at 110 and 100 stored frames
    // it is 10, so frame 12 of speaker 1 among 4 speakers is found at (12 - 10) * 4 + 1 = 9.
    const std::int64_t firstStored = finalizedCursorFrame_ - storedFrames;
    if (speaker < 0 || speaker >= config_.numSpeakers || frame < firstStored ||
        frame >= finalizedCursorFrame_) {
        return missingProbability;
    }
    return finalizedPredictions_[static_cast<std::size_t>((frame - firstStored) * config_.numSpeakers +
                                                          speaker)];
}

// The frame is an absolute number, not an offset into the look-ahead. With the cursor at 110 and 4
// speakers, frame 111 of speaker 2 is at index 1 * 4 + 2 = 6.
float DiarizerTimeline::tentativeProbability(std::int64_t speaker, std::int64_t frame) const {
    std::lock_guard guard(mutex_);
    const std::int64_t frames = frameCount(tentativePredictions_.size());
    if (speaker < 0 || speaker >= config_.numSpeakers || frame < finalizedCursorFrame_ ||
        frame - finalizedCursorFrame_ >= frames) {
        return missingProbability;
    }
    return tentativePredictions_[static_cast<std::size_t>(
        (frame - finalizedCursorFrame_) * config_.numSpeakers + speaker)];
}

void DiarizerTimeline::trimPredictions() {
    // An empty limit means that everything is kept.
    if (!config_.maxStoredFrames) {
        return;
    }
    // The limit is in frames and is converted to values here; a negative limit counts as 0. With 4
    // speakers and a limit of 100 frames, 400 values are kept, so 440 stored values lose the first
    // 40, the 10 oldest frames. Removing whole frames keeps the index arithmetic in probability
    // valid.
    const std::int64_t kept = std::max<std::int64_t>(*config_.maxStoredFrames, 0) * config_.numSpeakers;
    const auto stored = static_cast<std::int64_t>(finalizedPredictions_.size());
    if (stored > kept) {
        finalizedPredictions_.erase(finalizedPredictions_.begin(),
                                    finalizedPredictions_.begin() +
                                        static_cast<std::ptrdiff_t>(stored - kept));
    }
}

// With 4 speakers, 8 values pass and 10 are rejected. If both arrays are misaligned, the finalized
// one is reported.
void DiarizerTimeline::verifyPredictionCounts(std::span<const float> finalized,
                                              std::span<const float> tentative) const {
    // Without a slot only an empty array lines up.
    const auto aligned = [this](std::size_t count) {
        return config_.numSpeakers > 0 ? count % static_cast<std::size_t>(config_.numSpeakers) == 0
                                       : count == 0;
    };
    if (!aligned(finalized.size())) {
        throw DiarizerTimelineError::misalignedFinalized(static_cast<std::int64_t>(finalized.size()),
                                                         config_.numSpeakers);
    }
    if (!aligned(tentative.size())) {
        throw DiarizerTimelineError::misalignedTentative(static_cast<std::int64_t>(tentative.size()),
                                                         config_.numSpeakers);
    }
}

DiarizerTimeline::DiarizerTimeline(const Snapshot& snapshot, DiarizerTimelineConfig config)
    : config_(config), finalizedPredictions_(snapshot.finalizedPredictions),
      tentativePredictions_(snapshot.tentativePredictions),
      finalizedCursorFrame_(snapshot.numFinalizedFrames), scratches_(snapshot.scratches) {
    // A snapshot of another speaker count still leaves one scratch per slot.
    scratches_.resize(scratchCount(config_));
    // Without stored segments the map starts empty, while predictions, cursor and scratches are
    // still restored.
    if (config_.storeSegments) {
        for (const auto& [slot, speaker] : snapshot.speakers) {
            speakers_[slot] = std::make_shared<DiarizerSpeaker>(speaker);
        }
    }
}

DiarizerTimeline::DiarizerTimeline(const ConfiguredSnapshot& configured)
    : DiarizerTimeline(configured.snapshot, configured.config) {}

DiarizerTimeline::Snapshot DiarizerTimeline::takeSnapshot() const {
    // Held for the whole copy, so that records, predictions, cursor and scratches describe the
    // same moment.
    std::lock_guard guard(mutex_);
    Snapshot snapshot;
    for (const auto& [slot, speaker] : speakers_) {
        snapshot.speakers[slot] = speaker->takeSnapshot();
    }
    snapshot.finalizedPredictions = finalizedPredictions_;
    snapshot.tentativePredictions = tentativePredictions_;
    snapshot.numFinalizedFrames = finalizedCursorFrame_;
    snapshot.scratches = scratches_;
    return snapshot;
}

void DiarizerTimeline::rollback(const Snapshot& snapshot, bool keepingSpeakers) {
    std::lock_guard guard(mutex_);
    finalizedPredictions_ = snapshot.finalizedPredictions;
    tentativePredictions_ = snapshot.tentativePredictions;
    finalizedCursorFrame_ = snapshot.numFinalizedFrames;
    scratches_ = snapshot.scratches;
    scratches_.resize(scratchCount(config_));
    for (const auto& [slot, saved] : snapshot.speakers) {
        // Existing records are rolled back in place, so callers that share a record see it change
        // and do not end up with a detached one.
        if (const auto current = speakers_.find(slot); current != speakers_.end()) {
            current->second->rollback(saved, keepingSpeakers);
        }
    }
    if (!keepingSpeakers) {
        std::erase_if(speakers_,
                      [&snapshot](const auto& entry) { return !snapshot.speakers.contains(entry.first); });
    }
}

// An explicit slot is accepted even when it is occupied, which lets callers rename or replace its
// record. Without one, slots are tried upwards: with 0 and 2 taken, 1 is chosen.
std::optional<std::int64_t> DiarizerTimeline::chooseSlotLocked(std::optional<std::int64_t> slot) const {
    if (slot) {
        return *slot >= 0 && *slot < config_.numSpeakers ? slot : std::nullopt;
    }
    for (std::int64_t candidate = 0; candidate < config_.numSpeakers; ++candidate) {
        if (!speakers_.contains(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::upsertSpeaker(std::optional<std::string> name,
                                                                 std::optional<std::int64_t> slot) {
    std::lock_guard guard(mutex_);
    const auto chosen = chooseSlotLocked(slot);
    if (!chosen) {
        return nullptr;
    }
    // For an empty slot the lookup inserts a null pointer, which the else branch fills at once.
    // Other methods dereference the records without a test, so no null may stay in the map.
    auto& speaker = speakers_[*chosen];
    if (speaker) {
        speaker->rename(std::move(name));
    } else {
        speaker = std::make_shared<DiarizerSpeaker>(*chosen, std::move(name));
    }
    return speaker;
}

std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::upsertSpeaker(std::shared_ptr<DiarizerSpeaker> speaker,
                                                                 std::optional<std::int64_t> slot,
                                                                 bool transferCurrentSegment) {
    std::lock_guard guard(mutex_);
    const auto chosen = chooseSlotLocked(slot);
    // Tested before the scratch or the map is touched, so a refused call changes nothing.
    if (!chosen || !speaker) {
        return nullptr;
    }
    // The scratch belongs to the slot and not to the record, which is why a run can go on under a
    // new speaker when it is left alone.
    SegmentScratch& scratch = scratches_[static_cast<std::size_t>(*chosen)];
    const auto previous = speakers_.find(*chosen);
    if (!transferCurrentSegment) {
        scratch = SegmentScratch();
    } else if (scratch.speaking && previous != speakers_.end()) {
        // The segment of the run in progress, if the old record holds it.
        const std::int64_t runStart = scratch.startFrame;
        // Only the last segment can belong to the open run, and it does so only if it starts no
        // earlier than the run's segment. An older, finished segment stays with the old record.
        const auto current = previous->second->popLastIf(
            [runStart](const DiarizerSegment& segment) { return segment.startFrame >= runStart; });
        if (current) {
            speaker->append(*current);
        }
    }
    speakers_[*chosen] = speaker;
    speaker->reassign(*chosen);
    return speaker;
}

std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::removeSpeaker(std::int64_t slot,
                                                                 bool clearCurrentSegment) {
    std::lock_guard guard(mutex_);
    if (slot < 0 || slot >= config_.numSpeakers) {
        return nullptr;
    }
    // Done before the record lookup, so the run is forgotten even when the slot has no record. If
    // the run is kept and segments are stored, the next segment emitted for this slot creates a
    // new record.
    if (clearCurrentSegment) {
        scratches_[static_cast<std::size_t>(slot)] = SegmentScratch();
    }
    const auto found = speakers_.find(slot);
    if (found == speakers_.end()) {
        return nullptr;
    }
    auto removed = found->second;
    speakers_.erase(found);
    return removed;
}

void DiarizerTimeline::updateSegments(std::span<const float> predictions, bool isFinalized,
                                      bool addTrailingTentative, std::vector<DiarizerSegment>& finalizedOut,
                                      std::vector<DiarizerSegment>& tentativeOut) {
    // An empty finalized pass has nothing to do, but an empty tentative pass must go on: it
    // reports the pending segment or open run that the finalized pass left in the scratch.
    if (predictions.empty() && !addTrailingTentative) {
        return;
    }
    const std::int64_t speakers = config_.numSpeakers;
    const std::int64_t frames = frameCount(predictions.size());
    const std::int64_t cursor = finalizedCursorFrame_;
    const std::int64_t onPad = config_.onsetPadFrames;
    const std::int64_t offPad = config_.offsetPadFrames;
    // Runs are measured with their padding, so the pads are added to the minimum. With pads 2 and
    // 3 and a minimum of 5 the span is 10: an onset at 100 starts at 98, so a drop at 104 ends at
    // 107 and is too short (9), while a drop at 105 ends at 108 and is kept.
    const std::int64_t minimumSpan = onPad + offPad + config_.minFramesOn;
    // A pending segment ending before this can no longer be reached by a run in later frames.
    const std::int64_t horizon = cursor + frames - config_.minFramesOff - onPad - offPad;
    // The padded end that a run still open after the last frame would get if it stopped there.
    const std::int64_t batchEnd = cursor + frames + offPad;
    // Shapes only the activity average; the thresholds are compared with the raw value.
    const auto evaluate = config_.activityType.evaluationFunction();

    for (std::int64_t slot = 0; slot < speakers; ++slot) {
        // A working copy, so that a tentative pass can simply discard its changes.
        SegmentScratch scratch = scratches_[static_cast<std::size_t>(slot)];
        for (std::int64_t i = 0; i < frames; ++i) {
            const std::int64_t frame = cursor + i;
            const float value = predictions[static_cast<std::size_t>(i * speakers + slot)];
            // Two thresholds give hysteresis. With an onset of 0.5 and an offset of 0.4, a value
            // of 0.45 does not start a run but keeps an open one going.
            if (!scratch.speaking) {
                // NaN never starts speech.
                if (!(value > config_.onsetThreshold)) {
                    continue;
                }
                scratch.unmergedStartFrame = frame - onPad;
                scratch.unmergedActivitySum = evaluate(value);
                scratch.unmergedActiveFrameCount = 1;
                scratch.speaking = true;
                // The gap is measured between padded edges. With a pending end of 108 and a
                // minimum gap of 4, a start at 112 joins the pending segment and a start at 113
                // emits it first. When joining, its start, end and sums stay in the scratch, so it
                // can be restored if the new run proves too short.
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
                // The run's sums stay apart from the segment's until the run is long enough, so a
                // dropped run leaves no trace in the average.
                scratch.unmergedActivitySum += evaluate(value);
                scratch.unmergedActiveFrameCount += 1;
            } else {
                // Below the offset, or NaN: the run ends.
                scratch.speaking = false;
                // This frame is the first one outside the run, so it serves as the exclusive end
                // before padding.
                const std::int64_t candidateEnd = frame + offPad;
                if (candidateEnd - scratch.unmergedStartFrame < minimumSpan) {
                    // Too short: a reopened segment comes back as it was; after a fresh onset nothing
                    // is pending (its end still lies before its start).
                    scratch.hasSegment = scratch.endFrame >= scratch.startFrame &&
                                         scratch.endFrame - scratch.startFrame >= minimumSpan;
                } else {
                    // Only frames inside runs are counted, so the gap bridged by a merge does not
                    // lower the average activity.
                    scratch.activeFrameCount += scratch.unmergedActiveFrameCount;
                    scratch.activitySum += scratch.unmergedActivitySum;
                    scratch.endFrame = candidateEnd;
                    scratch.hasSegment = true;
                }
            }
        }

        // An onset clears hasSegment, so a pending segment and an open run never occur together,
        // and at most one of the two blocks below emits. A segment not yet past the horizon stays
        // in the scratch, and the tentative pass reports it for now.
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
            // For a fresh run both tests are the same. They differ for a reopened segment: with a
            // span of 10, a segment from 0 to 20 and a run from 22 with the batch ending at 27,
            // the outer test passes and this one fails, so the segment is reported with its old
            // end of 20.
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
    // The mean over the active frames, with 0 in place of a division by zero.
    const float activity = scratch.activeFrameCount >= 1
                               ? scratch.activitySum / static_cast<float>(scratch.activeFrameCount)
                               : 0;
    DiarizerSegment segment(slot, scratch.startFrame, scratch.endFrame, isFinalized,
                            config_.frameDurationSeconds, activity);
    if (config_.storeSegments) {
        // The record is created with the slot's first segment, so a slot that has never emitted
        // one may have no entry in the map.
        auto& speaker = speakers_[slot];
        if (!speaker) {
            speaker = std::make_shared<DiarizerSpeaker>(slot);
        }
        // Has to come before the segment is moved into the output list below.
        speaker->append(segment);
    }
    (isFinalized ? finalizedOut : tentativeOut).push_back(std::move(segment));
}

} // namespace sonqua
