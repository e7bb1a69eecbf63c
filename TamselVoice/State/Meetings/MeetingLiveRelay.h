#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "Core/Model/MeetingLiveUpdate.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Log/Logger.h"
#include "TamselVoice/State/Awaiting.h"
#include "TamselVoice/State/Meetings/MeetingServices.h"

namespace tamsel::app {

class AppState;
class MeetingErrorText;
class MeetingStartWatch;
class MeetingSystemAudioAttach;

// Relays the recorder's live updates into the UI state: new transcript segments reload the pages that
// show them, the meeting's state moves the active meeting on, capture warnings and lost call audio set
// the meeting error, and whether system audio could be captured is shown and remembered for the next
// launch. A meeting that reached ready or failed goes to `finished` once the UI has let it go.
//
// Lives on the main queue. A loop on a thread of its own takes the next update only once the one before
// is handled, awaits included.
class MeetingLiveRelay {
public:
    using Finished = std::function<void(const platform::UUID& meetingID, bool ready)>;

    static constexpr std::string_view transcriptIncompletePrefix = "Audio saved. Transcript incomplete: ";

    // `defaults` keeps "systemAudioCaptured".
    MeetingLiveRelay(AppState& state, MeetingStartWatch& start, MeetingErrorText& errors,
                     MeetingSystemAudioAttach& systemAudio, platform::UserDefaults& defaults,
                     platform::MainQueue& queue, Finished finished);
    // Stops the loop.
    ~MeetingLiveRelay();
    MeetingLiveRelay(const MeetingLiveRelay&) = delete;
    MeetingLiveRelay& operator=(const MeetingLiveRelay&) = delete;

    // Starts the loop over the recorder's live updates.
    void start(RecorderService& recorder);
    void handle(const MeetingLiveUpdate& update, Completion completion = {});
    // The recording stopped but could not be closed for want of room: its page and rows say so until it
    // is closed; logged once.
    void markUnclosed(const platform::UUID& meetingID);

private:
    void handleMeetingState(const MeetingLiveUpdate::State& update, Completion completion);
    void endActiveMeetingView();
    void reloadPage(const platform::UUID& meetingID, Completion completion);
    bool isActive(const platform::UUID& meetingID) const;

    AppState& state_;
    MeetingStartWatch& start_;
    MeetingErrorText& errors_;
    MeetingSystemAudioAttach& systemAudio_;
    platform::UserDefaults& defaults_;
    platform::MainQueue& queue_;
    Finished finished_;
    std::shared_ptr<platform::Task> loop_;
    const platform::Logger logger_{"com.tamselvoice", "detector"};
    // Expires with the relay, so updates that come back later find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
