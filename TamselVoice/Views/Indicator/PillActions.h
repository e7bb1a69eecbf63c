#pragma once

#include <functional>

#include "Core/Dictation/DictationState.h"

namespace tamsel::app {

// What the indicator's buttons do, bound by the app shell; the content only calls them. `reopenNotepad`
// defaults to the UI state's own; `fit`, which asks the window to size itself to the content again, is
// the indicator's.
struct PillActions {
    std::function<void()> stopMeeting;
    std::function<void()> recordOffer;
    std::function<void()> dismissOffer;
    std::function<void()> turnOnCallAudio;
    std::function<void(HandsFreeAction)> pressHandsFree;
    std::function<void()> undoCancel;
    std::function<void()> reopenNotepad;
    std::function<void()> fit;
};

} // namespace tamsel::app
