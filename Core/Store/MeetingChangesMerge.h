#pragma once

#include <cstddef>

#include "Core/Store/Store.h"

namespace tamsel {

// What a copy of a meeting, read at a mark, does with the changes read since: a live meeting's copy
// takes its new segments, turns and progress instead of being read again whole, and so ends as a whole
// read at the changes' mark would give it.
struct MeetingChangesMerge {
    MeetingChangesMerge() = delete;

    enum class Fit {
        // Read from the copy's mark: they bring it up to date.
        follows,
        // Read from no mark: they hold the whole meeting, to replace the copy with.
        whole,
        // Read from another mark (a read that overlapped this one was taken first): read again from the
        // copy's.
        stale,
    };

    static Fit fit(const Store::MeetingMark& held, const Store::MeetingChanges& changes);
    // The whole meeting the changes hold; only for those that fit as `whole`.
    static Store::WholeMeeting whole(Store::MeetingChanges changes);
    // Whether changes that follow the copy leave it as it is.
    static bool leavesAsIs(const Store::WholeMeeting& held, const Store::MeetingChanges& changes);
    // Takes changes that follow the copy into it; returns how many of its first segments stayed.
    static std::size_t apply(Store::WholeMeeting& held, Store::MeetingChanges changes);
};

} // namespace tamsel
