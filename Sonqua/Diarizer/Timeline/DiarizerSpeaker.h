#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/UUID.h"
#include "Sonqua/Diarizer/Timeline/DiarizerSegment.h"

namespace sonqua {

// The record of one speaker slot: its finalized and tentative segments, in time order, and the name
// a user may have given it. Shared between a timeline and its callers (as std::shared_ptr) and safe
// to use from several threads: every operation takes the record's own lock and no other. A timeline
// takes record locks while it holds its own, never the other way round.
class DiarizerSpeaker {
public:
    // Name, slot and both lists, without the identifier.
    struct Snapshot {
        std::optional<std::string> name;
        std::int64_t index = 0;
        std::vector<DiarizerSegment> finalizedSegments;
        std::vector<DiarizerSegment> tentativeSegments;

        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    explicit DiarizerSpeaker(std::int64_t index, std::optional<std::string> name = std::nullopt,
                             platform::UUID id = platform::UUID::random());
    // A fresh identifier; everything else from the snapshot.
    explicit DiarizerSpeaker(const Snapshot& snapshot);

    DiarizerSpeaker(const DiarizerSpeaker&) = delete;
    DiarizerSpeaker& operator=(const DiarizerSpeaker&) = delete;

    const platform::UUID& id() const { return id_; }
    std::optional<std::string> name() const;
    // The slot the record occupies now.
    std::int64_t index() const;
    // Copies of the lists; the setters replace them.
    std::vector<DiarizerSegment> finalizedSegments() const;
    std::vector<DiarizerSegment> tentativeSegments() const;
    void setFinalizedSegments(std::vector<DiarizerSegment> segments);
    void setTentativeSegments(std::vector<DiarizerSegment> segments);

    // The name, or "Speaker " and the slot.
    std::string description() const;
    bool hasSegments() const;
    std::size_t segmentCount() const;
    std::size_t finalizedSegmentCount() const;
    std::size_t tentativeSegmentCount() const;
    // The last tentative segment, else the last finalized one.
    std::optional<DiarizerSegment> lastSegment() const;
    // Seconds, summed per list in list order.
    float speechDuration() const;
    float finalizedSpeechDuration() const;
    float tentativeSpeechDuration() const;
    std::int64_t numSpeechFrames() const;
    std::int64_t numFinalizedSpeechFrames() const;
    std::int64_t numTentativeSpeechFrames() const;

    // nullopt clears the name.
    void rename(std::optional<std::string> name);
    void reassign(std::int64_t slot);
    // Moves the tentative segments, unchanged, behind the finalized ones.
    void finalize();
    // Empties both lists; name and slot stay.
    void reset();
    Snapshot takeSnapshot() const;
    // Slot and lists from the snapshot, and the name unless `keepingName`.
    void rollback(const Snapshot& snapshot, bool keepingName);
    void clearTentative(bool keepingCapacity);
    void appendTentative(const DiarizerSegment& segment);
    void appendFinalized(const DiarizerSegment& segment);
    // To the list its isFinalized flag names.
    void append(const DiarizerSegment& segment);
    std::optional<DiarizerSegment> popLastTentative();
    std::optional<DiarizerSegment> popLastFinalized();
    std::optional<DiarizerSegment> popLast(bool fromFinalized);
    // The last tentative segment, else the last finalized one.
    std::optional<DiarizerSegment> popLast();
    // Removes what popLast() would only when the predicate accepts it. The predicate runs under the
    // record's lock (it must not use the record); a failure of it passes on and removes nothing.
    std::optional<DiarizerSegment> popLastIf(const std::function<bool(const DiarizerSegment&)>& accepts);

private:
    std::vector<DiarizerSegment>* lastListLocked();

    mutable std::mutex mutex_;
    platform::UUID id_;
    std::optional<std::string> name_;
    std::int64_t index_;
    std::vector<DiarizerSegment> finalized_;
    std::vector<DiarizerSegment> tentative_;
};

} // namespace sonqua
