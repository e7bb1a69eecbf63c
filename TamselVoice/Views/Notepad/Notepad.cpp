/*
 * Moves the four callbacks into const members, so they stay fixed for the notepad's life; the app
 * state is held by reference and must outlive it.
 */
#include "TamselVoice/Views/Notepad/Notepad.h"

#include <utility>

namespace tamsel::app {

Notepad::Notepad(AppState& state, MeetingAction expand, MeetingAction stopMeeting,
                 std::function<void()> turnOnCallAudio, MeetingAction openEnhanced)
    : expand(std::move(expand)), stopMeeting(std::move(stopMeeting)),
      turnOnCallAudio(std::move(turnOnCallAudio)), openEnhanced(std::move(openEnhanced)), state_(state) {}

} // namespace tamsel::app
