#pragma once

#include <optional>
#include <string_view>

#include "Core/Model/Meeting.h"
#include "Core/Model/MeetingNotes.h"
#include "TamselVoice/State/MeetingLifecycle.h"

namespace tamsel::app {

class AppState;

// What the meeting status group shows and what its buttons do, decided from the UI state each time it
// is read; the group's host carries the actions out.
namespace MeetingLifecycleGroupModel {

enum class Indicator { none, spinner, hourglass };

// The meeting's status for the group; `automatic` is the meeting-notes cloud switch.
MeetingLifecycle lifecycle(const AppState& state, const Meeting& meeting, const MeetingNotes& notes,
                           bool automatic);
// Whether the surface holding the group is on screen: the notepad shows something (compact), or the
// main window is visible.
bool visible(const AppState& state, bool compact);
// A spinner only while a step is under way and on screen; it stands still with reduced motion.
Indicator indicator(const MeetingLifecycle& lifecycle, bool visible, bool reduceMotion);
// The compact button's press: the action to perform, or none to open the full meeting.
std::optional<MeetingLifecycle::Action> compactPress(const MeetingLifecycle& lifecycle);
std::string_view compactButtonIdentifier(const MeetingLifecycle& lifecycle);

} // namespace MeetingLifecycleGroupModel

} // namespace tamsel::app
