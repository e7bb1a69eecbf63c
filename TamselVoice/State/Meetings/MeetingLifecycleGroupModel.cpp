/*
 * Turns the UI state into what the meeting status group displays, keeping nothing between calls. A
 * lifecycle is derived first, and the indicator, the compact press and the button identifier are
 * then read from it.
 */
#include "TamselVoice/State/Meetings/MeetingLifecycleGroupModel.h"

#include "TamselVoice/State/AppState.h"

namespace tamsel::app::MeetingLifecycleGroupModel {

MeetingLifecycle lifecycle(const AppState& state, const Meeting& meeting, const MeetingNotes& notes,
                           bool automatic) {
    return MeetingLifecycle::derive(meeting.id, MeetingLifecycleSnapshot::of(meeting, notes),
                                    state.enhancementOperation(meeting.id), state.activeMeeting.get(),
                                    automatic, state.unclosedMeeting.get());
}

bool visible(const AppState& state, bool compact) {
    return compact ? state.notepad().has_value() : state.windowVisible.get();
}

Indicator indicator(const MeetingLifecycle& lifecycle, bool visible, bool reduceMotion) {
    using Case = MeetingLifecycle::Case;
    switch (lifecycle.value()) {
    case Case::finishingTranscript:
    case Case::preparing:
    case Case::writing:
    case Case::updating:
    case Case::saving:
        // Work under way keeps an indicator even when motion is reduced or the surface is hidden;
        // it is then the still hourglass.
        return reduceMotion || !visible ? Indicator::hourglass : Indicator::spinner;
    default:
        return Indicator::none;
    }
}

std::optional<MeetingLifecycle::Action> compactPress(const MeetingLifecycle& lifecycle) {
    const auto action = lifecycle.action();
    // Viewing notes needs no action of its own, since a press without one opens the full meeting.
    if (!action || *action == MeetingLifecycle::Action::viewNotes) {
        return std::nullopt;
    }
    return action;
}

std::string_view compactButtonIdentifier(const MeetingLifecycle& lifecycle) {
    // Asking compactPress keeps the identifier in step with the press: viewNotes and no action
    // both give "meeting-expand-action".
    return compactPress(lifecycle) ? "meeting-enhancement-action" : "meeting-expand-action";
}

} // namespace tamsel::app::MeetingLifecycleGroupModel
