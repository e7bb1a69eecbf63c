#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "Core/Model/Segment.h"
#include "Core/Transcription/CallAudio.h"

namespace tamsel {

// A growing meeting's segments without the microphone's copy of the call audio, as Transcript::dedupe
// gives them, kept up to date as segments arrive: an update works on the segments added since the last one
// and on the stretch of the call they reach, so it costs the same an hour in as twelve. Segments are known
// by id (a stored segment never changes); a list that lost a segment or reordered those it had is taken
// afresh. Not shared between threads.
class DedupedSegments {
public:
    explicit DedupedSegments(std::int64_t windowMs);

    // Brings `kept()` up to `segments`; returns how many of its first segments are as they were.
    std::size_t update(const std::vector<Segment>& segments);
    // By start; equal starts in the order of the list given.
    const std::vector<Segment>& kept() const { return kept_; }

private:
    struct Entry {
        Segment segment;
        // Its place in the list last given: orders equal starts.
        std::size_t position = 0;
        // For the user's segments: the times the call audio must come near to change what is kept of it.
        std::int64_t reachStartMs = 0;
        std::int64_t reachEndMs = 0;
        bool kept = false;
    };

    // Whether `first` comes before `second` in the kept order.
    static bool before(const Entry& first, const Entry& second);
    Entry entryFor(const Segment& segment, std::size_t position) const;
    void reset();
    // The index of the first entry from which the added segments can change what is kept.
    std::size_t firstChanged(const std::vector<Entry>& added) const;

    std::int64_t windowMs_;
    std::vector<platform::UUID> ids_;
    std::unordered_set<platform::UUID> known_;
    // Every segment given, in the kept order.
    std::vector<Entry> entries_;
    // The furthest reach end of the user's segments up to each entry: grows with the index, so it can be
    // bisected.
    std::vector<std::int64_t> furthestReach_;
    CallAudio callAudio_;
    std::vector<Segment> kept_;
};

} // namespace tamsel
