/*
 * Assembles a list row from its parts, supplying a default lifecycle when the caller has none.
 */
#include "Core/Model/MeetingRow.h"

#include <utility>

namespace tamsel {

MeetingRow MeetingRow::make(platform::UUID id, std::string title, std::string source,
                            platform::Date startedAt, std::optional<std::string> preview,
                            std::optional<std::string> calendarEventID, std::optional<platform::Date> endedAt,
                            std::vector<std::string> attendees,
                            std::optional<MeetingLifecycleSnapshot> lifecycle) {
    // The default carries the row's own id, so row and lifecycle name the same meeting. A
    // lifecycle that was passed in is kept unchanged.
    if (!lifecycle) {
        lifecycle = MeetingLifecycleSnapshot{id, Meeting::State::ready, std::nullopt,
                                             MeetingLifecycleSnapshot::None{}, false};
    }
    // The dereference below relies on the default above having filled an absent lifecycle.
    return MeetingRow{id,
                      std::move(title),
                      std::move(source),
                      startedAt,
                      std::move(endedAt),
                      std::move(attendees),
                      std::move(preview),
                      std::move(calendarEventID),
                      std::move(*lifecycle)};
}

} // namespace tamsel
