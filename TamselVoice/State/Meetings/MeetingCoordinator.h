#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Core/Cloud/AskRoundWire.h"
#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Core/Model/MeetingChat.h"
#include "Core/Model/MeetingLiveUpdate.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Foundation/ApplicationActivation.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Log/Logger.h"
#include "Platform/Notifications/UserNotificationCenter.h"
#include "TamselVoice/State/Awaiting.h"
#include "TamselVoice/State/Meetings/MeetingCalendarLink.h"
#include "TamselVoice/State/Meetings/MeetingCalendarWake.h"
#include "TamselVoice/State/Meetings/MeetingChatCoordinator.h"
#include "TamselVoice/State/Meetings/MeetingDeletion.h"
#include "TamselVoice/State/Meetings/MeetingEnhancementCoordinator.h"
#include "TamselVoice/State/Meetings/MeetingErrorText.h"
#include "TamselVoice/State/Meetings/MeetingHangup.h"
#include "TamselVoice/State/Meetings/MeetingLiveRelay.h"
#include "TamselVoice/State/Meetings/MeetingOfferBanner.h"
#include "TamselVoice/State/Meetings/MeetingServices.h"
#include "TamselVoice/State/Meetings/MeetingStartWatch.h"
#include "TamselVoice/State/Meetings/MeetingSystemAudioAttach.h"
#include "TamselVoice/State/Meetings/RecordingCompression.h"
#include "TamselVoice/State/Meetings/SpeakerTurnBackfill.h"
#include "TamselVoice/State/Offer.h"

namespace tamsel {
class Store;
class TamselAPI;
} // namespace tamsel

namespace tamsel::app {

class AppState;

// The one object between the UI state and the meeting services. It turns detector signals and calendar
// meetings into offers (in the UI state and as a desktop notification), starts and stops recordings,
// stops a call's recording a grace period after the call application let go of the microphone, relays
// the recorder's live updates into the UI state, deletes and retries meetings, compresses finished
// recordings, forwards ask and chat requests and starts the cloud notes of meetings recorded in this run.
// It keeps the order of a meeting's life; each piece of the work is done by a type it holds.
//
// Lives on the main queue: every operation is called there and its flags need no lock. Each call to a
// service is an await: a blocking step on the executor whose continuation comes back to the main queue,
// where other work may have run meanwhile, so the flags are read again after it. Two loops on threads of
// their own hand the detector's signals and the recorder's live updates to the main queue, one at a time
// and in order; timers sleep on the injected clock. Nothing that outlives an operation holds the
// coordinator: continuations, loops and timers do nothing once it is gone.
class MeetingCoordinator {
public:
    // Deleting a meeting was refused.
    using DeleteError = MeetingDeletion::Error;

    // The completion of an operation that may fail: null on success, else its error.
    using Failable = std::function<void(std::exception_ptr)>;
    // How a question over all meetings went: the rounds of search and every passage sent.
    using AskCompletion = MeetingChatCoordinator::AskCompletion;

    // Where the coordinator runs and what it uses beside its services.
    struct Environment {
        platform::MainQueue* queue = &platform::MainQueue::shared();
        // Where the blocking steps run; the shared worker pool unless given.
        platform::Executor* executor = nullptr;
        // Where the notification center's calls run, one after another: a queue of the coordinator's own
        // unless given.
        platform::Executor* notificationExecutor = nullptr;
        std::shared_ptr<platform::Clock> clock = platform::ContinuousClock::shared();
        std::function<platform::Date()> now = [] { return platform::Date::now(); };
        // Required.
        std::shared_ptr<platform::UserNotificationCenter> notifications;
        // Where "systemAudioCaptured" and the notes switch are kept.
        platform::UserDefaults* defaults = &platform::UserDefaults::standard();
        // Speaker labelling for backfillSpeakerTurns; without one it does nothing.
        std::shared_ptr<DiarizerService> diarizer;
        // The app becoming active again, the sign on Linux that the user came back from the desktop's
        // settings; without one the settings observer never fires.
        std::shared_ptr<platform::ApplicationActivation> activation;
        // Whether system audio may be captured now.
        std::function<bool()> systemAudioPermitted = [] { return true; };
        // One compression pass over the finished recordings.
        std::function<void(const Store&)> compress;
    };

    static constexpr std::string_view offerIdentifier = MeetingOfferBanner::identifier;
    static constexpr std::string_view recordActionIdentifier = MeetingOfferBanner::recordActionIdentifier;
    static constexpr std::string_view transcriptIncompletePrefix =
        MeetingLiveRelay::transcriptIncompletePrefix;
    static constexpr int meetingErrorSeconds = MeetingErrorText::failureSeconds;
    static constexpr int hangupRetrySeconds = MeetingHangup::retrySeconds;

    // Registers the offer category and the response handler, reads "systemAudioCaptured", starts both
    // loops and schedules the calendar wake. Throws std::invalid_argument when a service or the
    // notification center is missing.
    MeetingCoordinator(AppState& state, std::shared_ptr<RecorderService> recorder,
                       std::shared_ptr<DetectorService> detector, std::shared_ptr<Store> store,
                       std::shared_ptr<CalendarService> calendar, std::shared_ptr<TamselAPI> cloud,
                       Environment environment);
    // Stops the loops and timers and waits for a compression pass under way.
    ~MeetingCoordinator();
    MeetingCoordinator(const MeetingCoordinator&) = delete;
    MeetingCoordinator& operator=(const MeetingCoordinator&) = delete;

    // The hang-up grace: this long after a call ended its recording stops.
    int hangupGraceMs = 60000;

    // ---- Recording ----

    // Starts recording (source: the calling application, empty when started by hand), unless a start is
    // under way. A failure other than a cancellation is shown for 5 s; every failure reaches the
    // completion.
    void startMeeting(const std::string& source, const std::optional<std::string>& title,
                      const std::optional<CalendarMeeting>& event, Failable completion = {});
    // Stops the recording, or cancels a start under way. A failure is shown for 5 s and passed on.
    void stopMeeting(Failable completion = {});
    // Stops a recording meeting, else starts one; errors were shown already.
    void toggleMeeting(Completion completion = {});
    // Records the call the current offer stands for; nothing without an offer.
    void acceptOffer(Completion completion = {});
    // Withdraws the offer, its notification and any meeting error.
    void dismissOffer();
    MeetingEnhancementCoordinator& enhancements();

    // ---- Calls ----

    // A call application started using the microphone.
    void meetingDetected(const std::string& processName);
    // No call application uses the microphone any more.
    void callEnded();

    // ---- Stored meetings ----

    void retryTranscript(const platform::UUID& meetingID, Completion completion = {});
    // Fails with DeleteError::recording for the meeting being recorded, or with the store's error.
    void deleteMeeting(const platform::UUID& meetingID, Failable completion = {});
    void backfillSpeakerTurns(Completion completion = {});
    // Queues one more compression pass after the ones queued before; returns at once.
    void compressRecordings();

    // ---- Live updates and the meeting error ----

    void handle(const MeetingLiveUpdate& update, Completion completion = {});
    // Shows `message` as the meeting error and clears it after `seconds` unless it was replaced.
    void applyMeetingError(const std::string& message, int seconds);
    // Clears a capture-status text ("Mic only", "Call audio only", "No audio"), no other.
    void clearCaptureStatus();
    // Watches for the user coming back from the settings while a mic-only recording could take system
    // audio; disarm stops watching.
    void armSettingsObserver();
    void disarmSettingsObserver();
    void leftSystemSettings(Completion completion = {});

    // ---- Calendar ----

    // Links the stored meeting to the calendar meeting.
    void attach(const platform::UUID& meetingID, const CalendarMeeting& event, Completion completion = {});
    // Asks for calendar access, then links the meeting to the calendar meeting under way at its start.
    void attachOnceAllowed(const platform::UUID& meetingID, platform::Date startedAt,
                           std::string fallbackTitle, Completion completion = {});

    // ---- Ask and chat ----

    void ask(const std::string& question, AskCompletion completion = {});
    // One chat turn about a meeting: `onPending` runs on the main queue once the pending row exists.
    void chat(const platform::UUID& meetingID, MeetingChat::Kind kind, const std::string& question,
              const std::optional<platform::UUID>& retryID, Completion onPending, Completion completion = {});
    void retrySavingChat(const platform::UUID& meetingID, Completion completion = {});

    static constexpr std::size_t chatQuestionLimit = MeetingChatCoordinator::chatQuestionLimit;

private:
    void finishStart(const platform::UUID& meetingID, const std::optional<MeetingCaptureStatus>& status,
                     const std::string& title, platform::Date startedAt,
                     const std::optional<CalendarMeeting>& link, bool titleGiven, Failable completion);
    // The meeting reached ready or failed and the UI has let it go.
    void meetingFinished(const platform::UUID& meetingID, bool ready);
    // Offers to record the calendar meeting that just began, and withdraws a calendar offer whose meeting
    // is over.
    void calendarWake(platform::Date moment, const std::optional<CalendarMeeting>& begun);
    // Shows the offer in the UI state and as a desktop notification.
    void raise(const Offer& offer);
    bool isRecording() const;
    void startSignalLoop();
    template <typename Step, typename Continuation> void await(Step step, Continuation continuation) {
        awaitStep(*executor_, queue_, lifetime_, std::move(step), std::move(continuation));
    }

    AppState& state_;
    std::shared_ptr<RecorderService> recorder_;
    std::shared_ptr<DetectorService> detector_;
    std::shared_ptr<Store> store_;
    std::shared_ptr<TamselAPI> cloud_;
    std::shared_ptr<CalendarService> calendar_;
    platform::MainQueue& queue_;
    platform::Executor* executor_;
    std::function<platform::Date()> now_;
    platform::UserDefaults& defaults_;
    // The meetings recorded in this run, until they finish: only they get notes by themselves.
    std::unordered_set<platform::UUID> capturedHere_;
    // The calendar meetings offered once: they are not offered again.
    std::unordered_set<std::string> offeredEvents_;

    MeetingStartWatch start_;
    MeetingErrorText errors_;
    std::unique_ptr<MeetingOfferBanner> banner_;
    MeetingHangup hangup_;
    MeetingCalendarWake calendarWake_;
    MeetingSystemAudioAttach systemAudio_;
    MeetingLiveRelay live_;
    MeetingDeletion deletion_;
    SpeakerTurnBackfill speakerTurns_;
    RecordingCompression compression_;
    std::unique_ptr<MeetingEnhancementCoordinator> enhancements_;
    std::unique_ptr<MeetingChatCoordinator> chats_;
    std::unique_ptr<MeetingCalendarLink> calendarLink_;
    std::shared_ptr<platform::Task> signalTask_;
    const platform::Logger logger_{"com.tamselvoice", "detector"};
    // Expires with the coordinator, so continuations and loops that come back later find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
