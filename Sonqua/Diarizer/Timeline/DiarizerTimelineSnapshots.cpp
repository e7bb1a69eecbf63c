// Snapshots, rollback and the speaker-slot operations of DiarizerTimeline, which speaker enrolment
// uses to name a slot and to undo a failed attempt.
#include "Sonqua/Diarizer/Timeline/DiarizerTimeline.h"

namespace sonqua {

// The records are built anew from the snapshot, so this timeline shares no DiarizerSpeaker object
// with the one the snapshot was taken from.
DiarizerTimeline::DiarizerTimeline(const Snapshot& snapshot, DiarizerTimelineConfig config)
    : config_(config), finalizedPredictions_(snapshot.finalizedPredictions),
      tentativePredictions_(snapshot.tentativePredictions),
      finalizedCursorFrame_(snapshot.numFinalizedFrames), scratches_(snapshot.scratches) {
    // A snapshot of another speaker count still leaves one scratch per slot.
    scratches_.resize(scratchCount(config_));
    // With storeSegments off the map starts empty, even when the snapshot holds speakers.
    if (config_.storeSegments) {
        for (const auto& [slot, speaker] : snapshot.speakers) {
            speakers_[slot] = std::make_shared<DiarizerSpeaker>(speaker);
        }
    }
}

DiarizerTimeline::DiarizerTimeline(const ConfiguredSnapshot& configured)
    : DiarizerTimeline(configured.snapshot, configured.config) {}

DiarizerTimeline::Snapshot DiarizerTimeline::takeSnapshot() const {
    // One lock covers all the copies, so a rollback or a speaker change cannot fall between them
    // and leave predictions, cursor and scratches from different moments.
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

// Restores state but not configuration: config_ stays, and the scratches are resized to its
// speaker count again.
void DiarizerTimeline::rollback(const Snapshot& snapshot, bool keepingSpeakers) {
    std::lock_guard guard(mutex_);
    finalizedPredictions_ = snapshot.finalizedPredictions;
    tentativePredictions_ = snapshot.tentativePredictions;
    finalizedCursorFrame_ = snapshot.numFinalizedFrames;
    scratches_ = snapshot.scratches;
    scratches_.resize(scratchCount(config_));
    for (const auto& [slot, saved] : snapshot.speakers) {
        if (const auto current = speakers_.find(slot); current != speakers_.end()) {
            // The record is rolled back in place rather than replaced, so pointers handed out by
            // upsertSpeaker still refer to the record in the map.
            current->second->rollback(saved, keepingSpeakers);
        }
    }
    if (!keepingSpeakers) {
        // Records of slots the snapshot does not know were added after it was taken; they go
        // unless the caller keeps speakers.
        std::erase_if(speakers_,
                      [&snapshot](const auto& entry) { return !snapshot.speakers.contains(entry.first); });
    }
}

// The caller must already hold mutex_, which is not recursive. A requested slot is only
// range-checked and may be occupied. Without a request the lowest free slot is taken: with 4
// speakers and slots 0 and 2 in use, the answer is 1. Nothing is returned when all are in use.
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
    // For a new slot, operator[] inserts a null pointer, which the else branch fills before the
    // lock is released; other methods dereference map entries without a test.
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
    if (!chosen || !speaker) {
        return nullptr;
    }
    SegmentScratch& scratch = scratches_[static_cast<std::size_t>(*chosen)];
    const auto previous = speakers_.find(*chosen);
    if (!transferCurrentSegment) {
        // A fresh scratch drops the run in progress, so the new speaker's first segment needs a
        // new value above the onset threshold.
        scratch = SegmentScratch();
    } else if (scratch.speaking && previous != speakers_.end()) {
        // The segment of the run in progress, if the old record holds it.
        const std::int64_t runStart = scratch.startFrame;
        // startFrame reaches back to the pending segment if the run reopened one, so that segment
        // counts as current too. With a start of 120, a segment starting at 120 can move to the
        // new record, while one starting at 90 stays with the old.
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
    // This comes before the lookup, so the scratch is reset even when the slot has no record and
    // the result is null.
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

} // namespace sonqua
