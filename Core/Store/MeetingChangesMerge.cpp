#include "Core/Store/MeetingChangesMerge.h"

#include <algorithm>
#include <utility>

namespace tamsel {

MeetingChangesMerge::Fit MeetingChangesMerge::fit(const Store::MeetingMark& held,
                                                  const Store::MeetingChanges& changes) {
    if (changes.since == held) {
        return Fit::follows;
    }
    // From before the first segment row, turns included: everything there is.
    if (changes.since.lastSegmentRow == 0 && changes.speakerTurns) {
        return Fit::whole;
    }
    return Fit::stale;
}

Store::WholeMeeting MeetingChangesMerge::whole(Store::MeetingChanges changes) {
    return Store::WholeMeeting{std::move(changes.meeting), std::move(changes.segments),
                               std::move(*changes.speakerTurns), std::move(changes.notes)};
}

bool MeetingChangesMerge::leavesAsIs(const Store::WholeMeeting& held, const Store::MeetingChanges& changes) {
    return changes.segments.empty() &&
           (!changes.speakerTurns || *changes.speakerTurns == held.speakerTurns) &&
           changes.meeting == held.meeting && changes.notes == held.notes;
}

std::size_t MeetingChangesMerge::apply(Store::WholeMeeting& held, Store::MeetingChanges changes) {
    held.meeting = std::move(changes.meeting);
    held.notes = std::move(changes.notes);
    if (changes.speakerTurns) {
        held.speakerTurns = std::move(*changes.speakerTurns);
    }
    std::vector<Segment>& segments = held.segments;
    std::size_t kept = segments.size();
    // The new rows come after every held one, so each goes after the held segments of its start; among
    // themselves they are in order already. Most start after all the others: they are appended.
    for (Segment& segment : changes.segments) {
        const auto place = std::upper_bound(
            segments.begin(), segments.end(), segment.startMs,
            [](std::int64_t startMs, const Segment& other) { return startMs < other.startMs; });
        kept = std::min(kept, std::size_t(place - segments.begin()));
        segments.insert(place, std::move(segment));
    }
    return kept;
}

} // namespace tamsel
