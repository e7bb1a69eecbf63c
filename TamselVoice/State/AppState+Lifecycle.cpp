// The status a row of the meeting list shows.
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Meetings/MeetingLifecycle.h"

namespace tamsel::app {

MeetingLifecycle AppState::lifecycle(const MeetingRow& row) const {
    const auto& operations = enhancementOperations.get();
    const auto operation = operations.find(row.id);
    // The stored lifecycle does not tell what is going on now, so the row's enhancement operation,
    // if the table has one, and the active meeting go into the derivation with it.
    return MeetingLifecycle::derive(row.id, row.lifecycle,
                                    operation == operations.end() ? std::nullopt
                                                                  : std::optional(operation->second),
                                    activeMeeting.get(), false);
}

} // namespace tamsel::app
