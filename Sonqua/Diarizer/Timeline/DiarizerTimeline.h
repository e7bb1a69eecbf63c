#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Sonqua/Diarizer/Timeline/DiarizerChunkResult.h"
#include "Sonqua/Diarizer/Timeline/DiarizerSegment.h"
#include "Sonqua/Diarizer/Timeline/DiarizerSpeaker.h"
#include "Sonqua/Diarizer/Timeline/DiarizerTimelineConfig.h"
#include "Sonqua/Diarizer/Timeline/DiarizerTimelineError.h"
#include "Sonqua/Diarizer/Timeline/DiarizerTimelineUpdate.h"

namespace sonqua {

// The frame-level speaker timeline of the streaming diarizers. A diarizer hands it one activity
// value per speaker slot and frame, chunk by chunk (finalized frames plus a tentative look-ahead that
// the next chunk replaces); the timeline keeps them and turns them into segments by thresholding with
// hysteresis, padding, a minimum speech duration and a minimum gap, in one pass per chunk whose state
// per slot lives in a scratch. Per slot it keeps a speaker record that collects the slot's segments
// and may carry a name. Frames count from 0 at the start of a session, reset or rebuild.
//
// Every operation takes the timeline's lock for its whole duration (the configuration never changes
// and needs none) and takes a record's own lock, one at a time, while holding it. The lock is not
// recursive: composite operations call the *Locked bodies.
class DiarizerTimeline {
public:
    using Speakers = std::map<std::int64_t, std::shared_ptr<DiarizerSpeaker>>;

    // The extraction state of one slot.
    struct SegmentScratch {
        static constexpr std::int64_t noFrame = std::numeric_limits<std::int64_t>::min();

        // Inside an active run: past the onset, not yet below the offset.
        bool speaking = false;
        // A closed segment is pending: a later run may still merge into it.
        bool hasSegment = false;
        // Padded start of the current or pending segment.
        std::int64_t startFrame = noFrame;
        // Padded exclusive end of the pending segment.
        std::int64_t endFrame = noFrame;
        float activitySum = 0;
        std::int64_t activeFrameCount = 0;
        // The current run, before it joins the segment.
        std::int64_t unmergedStartFrame = noFrame;
        float unmergedActivitySum = 0;
        std::int64_t unmergedActiveFrameCount = 0;

        friend bool operator==(const SegmentScratch&, const SegmentScratch&) = default;
    };

    // Everything a timeline holds, as values.
    struct Snapshot {
        std::map<std::int64_t, DiarizerSpeaker::Snapshot> speakers;
        std::vector<float> finalizedPredictions;
        std::vector<float> tentativePredictions;
        std::int64_t numFinalizedFrames = 0;
        std::vector<SegmentScratch> scratches;

        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    struct ConfiguredSnapshot {
        DiarizerTimelineConfig config;
        Snapshot snapshot;
    };

    // Which speaker records a reset keeps; named for callers, the timeline's resets take a flag or
    // a predicate.
    enum class KeptOnReset {
        nothing,
        namedSpeakers,
        allSpeakers,
        speakersWithoutSegments,
        speakersWithSegments
    };

    // Empty: no speakers, no predictions, frame 0.
    explicit DiarizerTimeline(DiarizerTimelineConfig config);
    // Built from predictions as rebuild() builds them, without speakers. Throws DiarizerTimelineError.
    DiarizerTimeline(std::vector<float> finalizedPredictions, std::vector<float> tentativePredictions,
                     DiarizerTimelineConfig config, bool isComplete);
    // All predictions finalized.
    DiarizerTimeline(std::vector<float> allPredictions, DiarizerTimelineConfig config, bool isComplete);
    // Starts where the snapshot's timeline was, under `config`; its speakers come back as new records
    // (fresh identifiers) only when `config` stores segments.
    DiarizerTimeline(const Snapshot& snapshot, DiarizerTimelineConfig config);
    explicit DiarizerTimeline(const ConfiguredSnapshot& configured);

    DiarizerTimeline(const DiarizerTimeline&) = delete;
    DiarizerTimeline& operator=(const DiarizerTimeline&) = delete;

    const DiarizerTimelineConfig& config() const { return config_; }
    std::int64_t speakerCapacity() const { return config_.numSpeakers; }

    std::vector<float> finalizedPredictions() const;
    std::vector<float> tentativePredictions() const;
    // Finalized frames since the session began, trimmed ones included.
    std::int64_t numFinalizedFrames() const;
    std::int64_t numTentativeFrames() const;
    std::int64_t numFrames() const;
    float finalizedDuration() const;
    float tentativeDuration() const;
    float duration() const;
    // A copy of the map; the records are shared.
    Speakers speakers() const;
    // Whether any record holds a segment.
    bool hasSegments() const;

    // One chunk starting at the current frame; both arrays frame-major. Throws DiarizerTimelineError
    // (nothing changed) when an array is not a multiple of the speaker count.
    DiarizerTimelineUpdate addPredictions(std::vector<float> finalizedPredictions,
                                          std::vector<float> tentativePredictions);
    // Frames are numbered from the timeline's own cursor; the chunk's startFrame is only passed back.
    DiarizerTimelineUpdate addChunk(DiarizerChunkResult chunk);
    // Ends the session: the tentative frames and segments become finalized.
    void finalize();
    // Starts a new session at frame 0, keeping every speaker record (segments cleared) or none.
    void reset(bool keepingSpeakers);
    // The same, keeping exactly the records `keeps` accepts (it runs under the timeline's lock).
    void resetKeepingSpeakersWhere(const std::function<bool(const DiarizerSpeaker&)>& keeps);
    // Replaces every prediction and recomputes every segment from frame 0; with `isComplete` the
    // timeline ends finalized. Throws DiarizerTimelineError (nothing changed).
    DiarizerTimelineUpdate rebuild(std::vector<float> finalizedPredictions,
                                   std::vector<float> tentativePredictions, bool keepingSpeakers,
                                   bool isComplete);

    Snapshot takeSnapshot() const;
    // Predictions, frame and scratches from the snapshot; the records the snapshot knows get back
    // their slots and segments (and names unless `keepingSpeakers`). Without `keepingSpeakers` the
    // records added since are removed; slots that lost their record are not re-created.
    void rollback(const Snapshot& snapshot, bool keepingSpeakers);
    // Names the record of `slot` (nullopt clears the name), creating it when the slot is empty; with
    // no slot given, the lowest empty one. Null when the slot is out of range or none is free.
    std::shared_ptr<DiarizerSpeaker> upsertSpeaker(std::optional<std::string> name,
                                                   std::optional<std::int64_t> slot);
    // Puts `speaker` into the slot (chosen as above), replacing the record there. With
    // `transferCurrentSegment`, the segment of a run in progress moves from the old record to the new
    // one and the run continues into it; without, the slot starts again from silence.
    std::shared_ptr<DiarizerSpeaker> upsertSpeaker(std::shared_ptr<DiarizerSpeaker> speaker,
                                                   std::optional<std::int64_t> slot,
                                                   bool transferCurrentSegment);
    // Takes the slot's record out (null when empty or out of range); `clearCurrentSegment` also
    // forgets the slot's run in progress.
    std::shared_ptr<DiarizerSpeaker> removeSpeaker(std::int64_t slot, bool clearCurrentSegment);

    // The stored finalized value, or NaN for frames trimmed away, not yet finalized, or out of range.
    float probability(std::int64_t speaker, std::int64_t frame) const;
    // The tentative value, or NaN.
    float tentativeProbability(std::int64_t speaker, std::int64_t frame) const;

private:
    DiarizerTimelineUpdate addChunkLocked(DiarizerChunkResult chunk);
    void finalizeLocked();
    void resetLocked(bool keepingSpeakers);
    void resetPredictionsLocked();
    // One extraction pass over frames cursor… of `predictions`: thresholds with hysteresis, pads,
    // drops short runs and merges runs across short gaps, slot by slot, with no look-back.
    void updateSegments(std::span<const float> predictions, bool isFinalized, bool addTrailingTentative,
                        std::vector<DiarizerSegment>& finalizedOut,
                        std::vector<DiarizerSegment>& tentativeOut);
    void emitSegment(std::int64_t slot, const SegmentScratch& scratch, bool isFinalized,
                     std::vector<DiarizerSegment>& finalizedOut, std::vector<DiarizerSegment>& tentativeOut);
    void trimPredictions();
    void verifyPredictionCounts(std::span<const float> finalized, std::span<const float> tentative) const;
    std::optional<std::int64_t> chooseSlotLocked(std::optional<std::int64_t> slot) const;
    std::int64_t frameCount(std::size_t values) const;
    static std::size_t scratchCount(const DiarizerTimelineConfig& config);

    mutable std::mutex mutex_;
    const DiarizerTimelineConfig config_;
    Speakers speakers_;
    std::vector<float> finalizedPredictions_;
    std::vector<float> tentativePredictions_;
    std::int64_t finalizedCursorFrame_ = 0;
    std::vector<SegmentScratch> scratches_;
};

} // namespace sonqua
