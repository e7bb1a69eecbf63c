#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Core/Model/MeetingChat.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/UUID.h"
#include "TamselVoice/State/Awaiting.h"

namespace tamsel {
class CalendarFeed;
class MeetingDetector;
class MeetingRecorder;
class Store;
class TamselAPI;
} // namespace tamsel

namespace tamsel::app {

class AppState;

// Meeting offers, recordings and notes between the recorder, the detector, the calendar and the UI
// state. This one is inert: it starts and stops nothing, and only refuses to delete the meeting being
// recorded. Its operations complete on the main queue; a failing one hands its error to `completion`.
// Main thread only.
class MeetingCoordinator {
public:
    // Completes with the operation's error, or null.
    using Outcome = std::function<void(std::exception_ptr)>;

    class DeleteError : public platform::Error {
    public:
        enum class Case { recording };
        using enum Case;
        explicit DeleteError(Case value);
        Case value() const { return value_; }

    private:
        Case value_;
    };

    // Notes generation for meetings; nothing runs in this one.
    class Enhancements {
    public:
        void enhanceMeeting(const platform::UUID& meetingID, bool automatic);
    };

    MeetingCoordinator(AppState& state, std::shared_ptr<MeetingRecorder> recorder,
                       std::shared_ptr<MeetingDetector> detector, std::shared_ptr<Store> store,
                       std::shared_ptr<CalendarFeed> calendar, std::shared_ptr<const TamselAPI> cloud,
                       platform::MainQueue& queue = platform::MainQueue::shared());
    MeetingCoordinator(const MeetingCoordinator&) = delete;
    MeetingCoordinator& operator=(const MeetingCoordinator&) = delete;

    void startMeeting(const std::string& source, const std::optional<std::string>& title,
                      const std::optional<CalendarMeeting>& event, Outcome completion = {});
    void stopMeeting(Outcome completion = {});
    void toggleMeeting(Completion completion = {});
    void acceptOffer(Completion completion = {});
    void dismissOffer();
    void retryTranscript(const platform::UUID& meetingID, Completion completion = {});
    // Refuses the meeting being recorded with DeleteError::recording.
    void deleteMeeting(const platform::UUID& meetingID, Outcome completion = {});
    void ask(const std::string& question, Completion completion = {});
    void chat(const platform::UUID& meetingID, MeetingChat::Kind kind, const std::string& question,
              const std::optional<platform::UUID>& retryID, Completion onPending, Completion completion = {});
    void retrySavingChat(const platform::UUID& meetingID, Completion completion = {});
    void compressRecordings();
    void backfillSpeakerTurns(Completion completion = {});
    void armSettingsObserver();
    Enhancements& enhancements() { return enhancements_; }

private:
    void finish(Completion completion) const;
    void finish(Outcome completion, std::exception_ptr error) const;

    AppState& state_;
    std::shared_ptr<MeetingRecorder> recorder_;
    std::shared_ptr<MeetingDetector> detector_;
    std::shared_ptr<Store> store_;
    std::shared_ptr<CalendarFeed> calendar_;
    std::shared_ptr<const TamselAPI> cloud_;
    platform::MainQueue& queue_;
    Enhancements enhancements_;
};

} // namespace tamsel::app
