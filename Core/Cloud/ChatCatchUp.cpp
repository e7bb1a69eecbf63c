/*
 * Finds where a catch-up starts and whether others have spoken since, using nothing but the rows
 * and turns passed in.
 */
#include "Core/Cloud/ChatCatchUp.h"

#include <algorithm>

namespace tamsel {

std::int64_t Chat::since(const std::vector<MeetingChat>& thread) {
    for (auto row = thread.rbegin(); row != thread.rend(); ++row) {
        // Failed and pending catch-ups are passed over, so the stretch they would have covered is
        // reported by the next one.
        if (row->kind == MeetingChat::Kind::catchUp && row->state == MeetingChat::State::answered) {
            return row->throughMs;
        }
    }
    return 0;
}

bool Chat::nothingNew(const std::vector<TranscriptTurn>& turns, std::int64_t sinceMs) {
    return std::none_of(turns.begin(), turns.end(), [&](const TranscriptTurn& turn) {
        // A turn ending exactly at `sinceMs` was covered by the last catch-up and is not new.
        return turn.channel == Segment::Channel::others && turn.endMs > sinceMs;
    });
}

} // namespace tamsel
