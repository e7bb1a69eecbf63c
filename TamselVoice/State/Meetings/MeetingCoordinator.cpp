// Construction, the loops, the commands that start and stop recordings, offers for calls and calendar
// meetings, the recorder's live updates, and work on stored meetings.
#include "TamselVoice/State/Meetings/MeetingCoordinator.h"

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "Core/Cloud/CloudSwitches.h"
#include "Core/Meetings/Compression/Compression.h"
#include "Core/Model/MeetingTitle.h"
#include "Core/Store/ControlSocket.h"
#include "Core/Store/Store.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/OneShot.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Concurrency/WorkerPool.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Meetings/MeetingCoordinatorSupport.h"

namespace tamsel::app {
namespace {

constexpr std::string_view offerBodyAfterSource =
    " just started using your microphone. Let everyone know before you record.";

platform::NotificationRequest offerNotification(const Offer& offer) {
    platform::NotificationRequest request;
    request.identifier = std::string(MeetingCoordinator::offerIdentifier);
    request.categoryIdentifier = std::string(MeetingCoordinator::offerIdentifier);
    if (!offer.event) {
        request.title = "Record this call?";
        request.body = offer.source + std::string(offerBodyAfterSource);
    } else if (!offer.source.empty()) {
        request.title = "Record " + offer.event->title + "?";
        request.body = offer.source + std::string(offerBodyAfterSource);
    } else {
        request.title = offer.event->title + " is starting";
        request.body = "Record it? Let everyone know first.";
    }
    return request;
}

bool isCaptureStatusText(const std::string& text) {
    for (const auto status : {MeetingCaptureStatus::micOnly, MeetingCaptureStatus::callAudioOnly,
                              MeetingCaptureStatus::noAudio}) {
        if (MeetingCaptureStatus(status).rawValue() == text) {
            return true;
        }
    }
    return false;
}

const std::string& micOnlyText() {
    static const std::string text(MeetingCaptureStatus(MeetingCaptureStatus::micOnly).rawValue());
    return text;
}

// Remembers whether the last recording started with system audio; a default that cannot be written
// only costs the next launch its first guess.
void rememberSystemAudio(platform::UserDefaults& defaults, bool captured) {
    try {
        defaults.set(systemAudioCapturedKey, captured);
    } catch (...) {
    }
}

} // namespace

// The notification center's calls one after another, so a withdrawal never overtakes a later post.
class MeetingCoordinator::NotificationQueue final : public platform::Executor {
public:
    void execute(Job job) override { queue_.async(std::move(job)); }

private:
    platform::SerialQueue queue_;
};

MeetingCoordinator::DeleteError::DeleteError(Case value)
    : platform::Error("The meeting is still recording."), value_(value) {}

MeetingCoordinator::MeetingCoordinator(AppState& state, std::shared_ptr<RecorderService> recorder,
                                       std::shared_ptr<DetectorService> detector,
                                       std::shared_ptr<Store> store,
                                       std::shared_ptr<CalendarService> calendar,
                                       std::shared_ptr<TamselAPI> cloud, Environment environment)
    : state_(state), recorder_(std::move(recorder)), detector_(std::move(detector)), store_(std::move(store)),
      cloud_(std::move(cloud)), calendar_(std::move(calendar)), lastCalendarWake_(environment.now()),
      queue_(*environment.queue),
      executor_(environment.executor ? environment.executor : &platform::WorkerPool::shared()),
      notificationExecutor_(environment.notificationExecutor), clock_(std::move(environment.clock)),
      now_(std::move(environment.now)), notifications_(std::move(environment.notifications)),
      defaults_(*environment.defaults), diarizer_(std::move(environment.diarizer)),
      activation_(std::move(environment.activation)),
      systemAudioPermitted_(std::move(environment.systemAudioPermitted)),
      compress_(environment.compress ? std::move(environment.compress)
                                     : std::function<void(const Store&)>([](const Store& store) {
                                           Compression::run(store, ControlSocket::supportDirectoryPath());
                                       })) {
    if (!recorder_ || !detector_ || !store_ || !calendar_ || !cloud_ || !notifications_) {
        throw std::invalid_argument("MeetingCoordinator needs every service and a notification center");
    }
    if (!notificationExecutor_) {
        ownNotificationQueue_ = std::make_unique<NotificationQueue>();
        notificationExecutor_ = ownNotificationQueue_.get();
    }
    chats_ = std::make_unique<MeetingChatCoordinator>(state_, store_, cloud_, queue_, *executor_);
    calendarLink_ = std::make_unique<MeetingCalendarLink>(state_, store_, calendar_, queue_, *executor_);
    if (const std::optional<bool> captured = defaults_.boolean(systemAudioCapturedKey)) {
        state_.applySystemAudio(*captured);
    }
    hangupGraceMs = 60000;
    // Answers may come on any thread: they only hand the acceptance to the main queue.
    notifications_->setResponseHandler([&queue = queue_, alive = std::weak_ptr<int>(lifetime_),
                                        this](const platform::NotificationResponse& response) {
        if (response.actionIdentifier != recordActionIdentifier &&
            response.actionIdentifier != platform::UserNotificationCenter::defaultActionIdentifier) {
            return;
        }
        queue.async([alive, this] {
            if (!alive.expired()) {
                acceptOffer();
            }
        });
    });
    notifications_->setCategories({platform::NotificationCategory{
        std::string(offerIdentifier),
        {platform::NotificationAction{std::string(recordActionIdentifier), "Record"}}}});
    startLoops();
    observeUpcoming();
}

MeetingCoordinator::~MeetingCoordinator() {
    notifications_->setResponseHandler({});
    for (const auto& loop : {signalTask_, liveTask_}) {
        if (loop) {
            loop->cancel();
        }
    }
    settingsObserver_.reset();
}

void MeetingCoordinator::startLoops() {
    const std::weak_ptr<int> alive = lifetime_;
    auto signals = std::make_shared<platform::AsyncStream<MeetingDetector::Signal>>(detector_->signals());
    signalTask_ = platform::Task::start([signals, &queue = queue_, alive, this](std::stop_token stop) {
        while (std::optional<MeetingDetector::Signal> signal = signals->next(stop)) {
            queue.async([alive, this, signal = std::move(*signal)] {
                if (alive.expired()) {
                    return;
                }
                if (const auto* started = std::get_if<MeetingDetector::Started>(&signal)) {
                    meetingDetected(started->processName);
                } else {
                    callEnded();
                }
            });
        }
    });
    auto live = std::make_shared<MeetingRecorder::LiveStream>(recorder_->live());
    liveTask_ = platform::Task::start([live, &queue = queue_, alive, this](std::stop_token stop) {
        while (std::optional<MeetingLiveUpdate> update = live->next(stop)) {
            // The next update is taken only once this one is handled, awaits included.
            auto handled = std::make_shared<platform::OneShot<bool>>();
            queue.async([alive, this, handled, update = std::move(*update)] {
                if (alive.expired()) {
                    handled->deliver(true);
                    return;
                }
                handle(update, [handled] { handled->deliver(true); });
            });
            if (!handled->wait(stop)) {
                return;
            }
        }
    });
}

void MeetingCoordinator::startTask(std::function<void()> body) {
    queue_.async([alive = std::weak_ptr<int>(lifetime_), body = std::move(body)] {
        if (!alive.expired()) {
            body();
        }
    });
}

void MeetingCoordinator::attach(const platform::UUID& meetingID, const CalendarMeeting& event,
                                Completion completion) {
    calendarLink_->attach(meetingID, event, std::move(completion));
}

void MeetingCoordinator::attachOnceAllowed(const platform::UUID& meetingID, platform::Date startedAt,
                                           std::string fallbackTitle, Completion completion) {
    calendarLink_->attachOnceAllowed(meetingID, startedAt, std::move(fallbackTitle), std::move(completion));
}

void MeetingCoordinator::ask(const std::string& question, AskCompletion completion) {
    chats_->ask(question, std::move(completion));
}

void MeetingCoordinator::chat(const platform::UUID& meetingID, MeetingChat::Kind kind,
                              const std::string& question, const std::optional<platform::UUID>& retryID,
                              Completion onPending, Completion completion) {
    chats_->chat(meetingID, kind, question, retryID, std::move(onPending), std::move(completion));
}

void MeetingCoordinator::retrySavingChat(const platform::UUID& meetingID, Completion completion) {
    chats_->retrySavingChat(meetingID, std::move(completion));
}

MeetingEnhancementCoordinator& MeetingCoordinator::enhancements() {
    if (!enhancements_) {
        enhancements_ =
            std::make_unique<MeetingEnhancementCoordinator>(state_, store_, cloud_, queue_, *executor_);
    }
    return *enhancements_;
}

bool MeetingCoordinator::isActive(const platform::UUID& meetingID) const {
    const auto& active = state_.activeMeeting.get();
    return active && active->id == meetingID;
}

bool MeetingCoordinator::isRecording() const {
    const auto& active = state_.activeMeeting.get();
    return active && active->state == Meeting::State::recording;
}

void MeetingCoordinator::startMeeting(const std::string& source, const std::optional<std::string>& title,
                                      const std::optional<CalendarMeeting>& event, Failable completion) {
    if (starting_) {
        finishFailable(completion, nullptr);
        return;
    }
    state_.applyOffer(std::nullopt);
    retireBanner();
    const platform::Date startedAt = now_();
    starting_ = true;
    startCancelled_ = false;
    endedDuringStart_.clear();

    std::optional<CalendarMeeting> link;
    std::string chosenTitle;
    if (event) {
        link = event;
        chosenTitle = title ? *title : event->title;
    } else if (title) {
        chosenTitle = *title;
    } else {
        link = CalendarMeeting::containing(startedAt, state_.calendarMeetings.get());
        chosenTitle = link ? link->title : std::string(MeetingTitle::untitled);
    }
    using Started = std::pair<platform::UUID, std::optional<MeetingRecorder::CaptureStatus>>;
    await(
        [recorder = recorder_, chosenTitle, source] {
            const platform::UUID id = recorder->start(chosenTitle, source);
            return Started(id, recorder->captureStatus());
        },
        [this, chosenTitle, startedAt, link, titleGiven = title.has_value(),
         completion = std::move(completion)](Awaited<Started>& result) mutable {
            Started started;
            try {
                started = result.get();
            } catch (...) {
                starting_ = false;
                pendingEnded_ = false;
                const std::exception_ptr error = std::current_exception();
                if (!platform::isCancellation(error)) {
                    applyMeetingError(describeError(error), meetingErrorSeconds);
                }
                finishFailable(completion, error);
                return;
            }
            finishStart(started.first, started.second, chosenTitle, startedAt, link, titleGiven,
                        std::move(completion));
        });
}

void MeetingCoordinator::finishStart(const platform::UUID& meetingID,
                                     const std::optional<MeetingRecorder::CaptureStatus>& status,
                                     const std::string& title, platform::Date startedAt,
                                     const std::optional<CalendarMeeting>& link, bool titleGiven,
                                     Failable completion) {
    if (startCancelled_ || endedDuringStart_.contains(meetingID)) {
        // The stop already reached the recorder, or the capture has ended: nothing to show.
        starting_ = false;
        pendingEnded_ = false;
        finishFailable(completion, nullptr);
        return;
    }
    errorTask_.reset();
    state_.meetingError.set(status ? std::optional(std::string(status->rawValue())) : std::nullopt);
    starting_ = false;
    capturedHere_.insert(meetingID);
    state_.applyActiveMeeting(ActiveMeeting{meetingID, title, startedAt, Meeting::State::recording});
    if (pendingEnded_) {
        // The call ended during the start: its grace begins now.
        pendingEnded_ = false;
        callEnded();
    }
    if (link) {
        attach(meetingID, *link,
               [completion = std::move(completion)] { finishFailable(completion, nullptr); });
        return;
    }
    if (!titleGiven && state_.calendarAccess.get() == CalendarFeed::Access::notDetermined) {
        startTask([this, meetingID, startedAt, title] { attachOnceAllowed(meetingID, startedAt, title); });
    }
    finishFailable(completion, nullptr);
}

void MeetingCoordinator::stopMeeting(Failable completion) {
    if (starting_) {
        startCancelled_ = true;
    }
    hangupTask_.reset();
    await(
        [recorder = recorder_] {
            recorder->stop();
            return true;
        },
        [this, completion = std::move(completion)](Awaited<bool>& result) mutable {
            try {
                result.get();
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                applyMeetingError(describeError(error), meetingErrorSeconds);
                finishFailable(completion, error);
                return;
            }
            finishFailable(completion, nullptr);
        });
}

void MeetingCoordinator::toggleMeeting(Completion completion) {
    Failable dropError = [completion = std::move(completion)](const std::exception_ptr&) {
        if (completion) {
            completion();
        }
    };
    if (isRecording()) {
        stopMeeting(std::move(dropError));
    } else {
        startMeeting("", std::nullopt, std::nullopt, std::move(dropError));
    }
}

void MeetingCoordinator::acceptOffer(Completion completion) {
    const std::optional<Offer> offer = state_.offer.get();
    if (!offer) {
        if (completion) {
            completion();
        }
        return;
    }
    startMeeting(offer->source, std::nullopt, offer->event,
                 [completion = std::move(completion)](const std::exception_ptr&) {
                     if (completion) {
                         completion();
                     }
                 });
}

void MeetingCoordinator::dismissOffer() {
    state_.applyOffer(std::nullopt);
    if (state_.meetingError.get()) {
        state_.meetingError.set(std::nullopt);
    }
    errorTask_.reset();
    retireBanner();
}

void MeetingCoordinator::retireBanner() {
    awaitNotifications(
        [center = notifications_] {
            center->removeDelivered({std::string(offerIdentifier)});
            center->removePending({std::string(offerIdentifier)});
            return true;
        },
        [](Awaited<bool>& result) {
            try {
                result.get();
            } catch (...) {
                // A notification that cannot be withdrawn stays; accepting it then does nothing new.
            }
        });
}

void MeetingCoordinator::meetingDetected(const std::string& processName) {
    if (hangupTask_) {
        logger_.notice("hang-up: cancelled, call resumed");
        hangupTask_.reset();
    }
    pendingEnded_ = false;
    if (isRecording()) {
        return;
    }
    const std::optional<CalendarMeeting> event =
        CalendarMeeting::containing(now_(), state_.calendarMeetings.get());
    if (event && offeredEvents_.contains(event->id)) {
        // The event was offered once: a call for it only relabels an offer still shown.
        const std::optional<Offer>& offer = state_.offer.get();
        if (offer && offer->event && offer->event->id == event->id) {
            Offer relabelled = *offer;
            relabelled.source = processName;
            state_.applyOffer(std::move(relabelled));
        }
        return;
    }
    if (event) {
        offeredEvents_.insert(event->id);
    }
    raise(Offer{processName, event});
}

void MeetingCoordinator::raise(const Offer& offer) {
    state_.applyOffer(offer);
    startTask([this, offer] { notify(offer); });
}

void MeetingCoordinator::notify(const Offer& offer) {
    awaitNotifications(
        [center = notifications_] {
            platform::NotificationAuthorization status = center->authorizationStatus();
            if (status == platform::NotificationAuthorization::notDetermined) {
                try {
                    center->requestAuthorization();
                } catch (...) {
                    // A failed request leaves the status as it is; the offer stays in the UI.
                }
                status = center->authorizationStatus();
            }
            return status;
        },
        [this, offer](Awaited<platform::NotificationAuthorization>& result) {
            platform::NotificationAuthorization status = platform::NotificationAuthorization::notDetermined;
            try {
                status = result.get();
            } catch (...) {
                // A center that cannot tell counts as not allowing notifications.
            }
            if (!status.allowsPosting()) {
                logger_.notice("offer suppressed: notifications {}",
                               platform::log::pub(status.description()));
                return;
            }
            // Accepted, dismissed or replaced meanwhile: nothing to post for it.
            if (state_.offer.get() != offer) {
                return;
            }
            awaitNotifications(
                [center = notifications_, request = offerNotification(offer)] {
                    center->add(request);
                    return true;
                },
                [](Awaited<bool>& added) {
                    try {
                        added.get();
                    } catch (...) {
                        // The offer is still shown in the UI.
                    }
                });
        });
}

void MeetingCoordinator::callEnded() {
    const std::optional<Offer>& offer = state_.offer.get();
    if (offer && !offer->source.empty()) {
        state_.applyOffer(std::nullopt);
    }
    if (starting_) {
        pendingEnded_ = true;
        return;
    }
    if (!isRecording()) {
        return;
    }
    logger_.notice("hang-up: stopping in {}s", hangupGraceMs / 1000);
    hangupTask_ = MainQueueTimer::start(clock_, queue_, std::chrono::milliseconds(hangupGraceMs), lifetime_,
                                        [this] { hangupExpired(); });
}

void MeetingCoordinator::hangupExpired() {
    hangupTask_.reset();
    if (!isRecording()) {
        return;
    }
    logger_.notice("hang-up: stopped");
    const ActiveMeeting active = *state_.activeMeeting.get();
    const std::optional<NotepadContent> notepad = state_.notepad();
    if (notepad && notepad->recordingCase() && notepad->recordingCase()->meeting == active) {
        state_.applyNotepadEnded(EndedMeeting{active.id, active.title, active.startedAt, now_()});
    }
    startTask([this] {
        stopMeeting([this](const std::exception_ptr& error) {
            if (!error) {
                return;
            }
            logger_.error("hang-up stop failed: {} \u2014 retrying in 5 s",
                          platform::log::pub(describeError(error)));
            hangupRetryTask_ = MainQueueTimer::start(clock_, queue_, std::chrono::seconds(hangupRetrySeconds),
                                                     lifetime_, [this] { retryHangupStop(); });
        });
    });
}

void MeetingCoordinator::retryHangupStop() {
    if (!isRecording()) {
        return;
    }
    // There is no third attempt: the user can still stop the meeting.
    stopMeeting([this](const std::exception_ptr& error) {
        if (error) {
            logger_.error("hang-up stop failed again: {}", platform::log::pub(describeError(error)));
        }
    });
}

void MeetingCoordinator::observeUpcoming() {
    const std::uint64_t generation = ++upcomingGeneration_;
    withObservationTracking([this] { scheduleCalendarWake(); },
                            [&queue = queue_, alive = std::weak_ptr<int>(lifetime_), this, generation] {
                                queue.async([alive, this, generation] {
                                    if (!alive.expired() && generation == upcomingGeneration_) {
                                        observeUpcoming();
                                    }
                                });
                            });
}

void MeetingCoordinator::scheduleCalendarWake() {
    calendarWakeTask_.reset();
    const platform::Date now = now_();
    std::optional<platform::Date> next;
    for (const CalendarMeeting& meeting : state_.upcoming.get()) {
        // A meeting under way wakes at its end, one still to come at its start.
        const platform::Date time = meeting.start > now ? meeting.start : meeting.end;
        if (!next || time < *next) {
            next = time;
        }
    }
    if (!next) {
        return;
    }
    const double seconds = std::max(0.0, next->secondsSince(now));
    const auto delay =
        std::chrono::duration_cast<platform::Clock::Duration>(std::chrono::duration<double>(seconds));
    calendarWakeTask_ = MainQueueTimer::start(clock_, queue_, delay, lifetime_,
                                              [this, wakeTime = *next] { calendarWake(wakeTime); });
}

void MeetingCoordinator::calendarWake(platform::Date wakeTime) {
    const platform::Date moment = std::max(wakeTime, now_());
    state_.recomputeUpcoming(moment);
    const std::optional<Offer>& offer = state_.offer.get();
    if (offer && offer->source.empty() && offer->event && offer->event->end <= moment) {
        // A calendar offer goes once its meeting is over; a detected call's offer stays.
        dismissOffer();
    }
    std::optional<CalendarMeeting> chosen;
    for (const CalendarMeeting& meeting : state_.upcoming.get()) {
        if (meeting.start > lastCalendarWake_ && meeting.start <= moment &&
            (!chosen || meeting.start > chosen->start)) {
            chosen = meeting;
        }
    }
    lastCalendarWake_ = moment;
    if (chosen && !isRecording() && !state_.offer.get() && !offeredEvents_.contains(chosen->id)) {
        offeredEvents_.insert(chosen->id);
        raise(Offer{"", chosen});
    }
    scheduleCalendarWake();
}

void MeetingCoordinator::applyMeetingError(const std::string& message, int seconds) {
    state_.meetingError.set(message);
    errorTask_ =
        MainQueueTimer::start(clock_, queue_, std::chrono::seconds(seconds), lifetime_, [this, message] {
            if (state_.meetingError.get() == message) {
                state_.meetingError.set(std::nullopt);
            }
        });
}

void MeetingCoordinator::clearCaptureStatus() {
    const std::optional<std::string>& error = state_.meetingError.get();
    if (error && isCaptureStatusText(*error)) {
        state_.meetingError.set(std::nullopt);
    }
}

void MeetingCoordinator::reloadPage(const platform::UUID& meetingID, Completion completion) {
    const auto& selected = state_.selectedMeeting.get();
    if (selected && selected->meeting.id == meetingID) {
        state_.reloadSelectedMeeting(std::move(completion));
        return;
    }
    finishCompletion(completion);
}

void MeetingCoordinator::endActiveMeetingView() {
    clearCaptureStatus();
    disarmSettingsObserver();
    state_.meetingMicOnly.set(std::nullopt);
}

void MeetingCoordinator::handle(const MeetingLiveUpdate& update, Completion completion) {
    using Update = MeetingLiveUpdate;
    const auto reloadNotepad = [this](const platform::UUID& meetingID, Completion then) {
        state_.reloadNotepadMeeting(meetingID, std::move(then));
    };
    if (const auto* segment = std::get_if<Update::Segment>(&update.value)) {
        const platform::UUID meetingID = segment->segment.meetingID;
        state_.speechCache.erase(meetingID);
        state_.refreshHomeSpeech();
        reloadPage(meetingID, [reloadNotepad, meetingID, completion = std::move(completion)]() mutable {
            reloadNotepad(meetingID, std::move(completion));
        });
    } else if (const auto* changed = std::get_if<Update::State>(&update.value)) {
        handleMeetingState(*changed, std::move(completion));
    } else if (const auto* ended = std::get_if<Update::CaptureEnded>(&update.value)) {
        if (starting_) {
            endedDuringStart_.insert(ended->meetingID);
        }
        if (!isActive(ended->meetingID)) {
            finishCompletion(completion);
            return;
        }
        endActiveMeetingView();
        state_.applyActiveMeeting(std::nullopt);
        reloadNotepad(ended->meetingID, std::move(completion));
    } else if (const auto* warning = std::get_if<Update::CaptureWarning>(&update.value)) {
        if (isActive(warning->meetingID)) {
            // A capture status stays until replaced: a pending timed clearing must not remove it.
            errorTask_.reset();
            state_.meetingError.set(warning->status ? std::optional(std::string(warning->status->rawValue()))
                                                    : std::nullopt);
        }
        finishCompletion(completion);
    } else if (const auto* failed = std::get_if<Update::TranscriptionFailed>(&update.value)) {
        const platform::UUID meetingID = failed->meetingID;
        reloadNotepad(meetingID, [this, meetingID, message = failed->message,
                                  completion = std::move(completion)]() mutable {
            reloadPage(meetingID, [this, meetingID, message, completion = std::move(completion)] {
                const auto& selected = state_.selectedMeeting.get();
                if (isActive(meetingID) || (selected && selected->meeting.id == meetingID)) {
                    applyMeetingError(std::string(transcriptIncompletePrefix) + message, meetingErrorSeconds);
                }
                finishCompletion(completion);
            });
        });
    } else if (const auto* lost = std::get_if<Update::CallAudioLost>(&update.value)) {
        if (lost->lost && isRecording()) {
            errorTask_.reset();
            state_.meetingError.set(micOnlyText());
        } else if (!lost->lost && state_.meetingError.get() == micOnlyText()) {
            state_.meetingError.set(std::nullopt);
        }
        finishCompletion(completion);
    } else if (const auto* level = std::get_if<Update::Level>(&update.value)) {
        state_.meetingLevel = level->decibels;
        finishCompletion(completion);
    } else {
        rememberSystemAudio(defaults_, false);
        state_.applySystemAudio(false);
        state_.meetingMicOnly.set(AppState::MicOnly::attachable);
        finishCompletion(completion);
    }
}

void MeetingCoordinator::handleMeetingState(const MeetingLiveUpdate::State& update, Completion completion) {
    const platform::UUID meetingID = update.meetingID;
    switch (update.state.value()) {
    case Meeting::State::recording:
        rememberSystemAudio(defaults_, true);
        state_.applySystemAudio(true);
        state_.meetingMicOnly.set(std::nullopt);
        state_.reloadNotepadMeeting(meetingID, std::move(completion));
        return;
    case Meeting::State::processing:
        if (!isActive(meetingID)) {
            finishCompletion(completion);
            return;
        }
        endActiveMeetingView();
        state_.applyActiveMeetingState(Meeting::State::processing);
        state_.reloadNotepadMeeting(meetingID, std::move(completion));
        return;
    case Meeting::State::ready:
    case Meeting::State::failed:
        break;
    }
    const bool ready = update.state == Meeting::State::ready;
    reloadPage(meetingID, [this, meetingID, ready, completion = std::move(completion)]() mutable {
        const bool active = isActive(meetingID);
        if (active) {
            endActiveMeetingView();
        }
        const bool recordedHere = capturedHere_.erase(meetingID) > 0;
        if (active) {
            state_.applyActiveMeeting(std::nullopt);
        }
        compressRecordings();
        // Only meetings recorded in this run get notes by themselves: not those resumed or retried.
        if (ready && recordedHere && CloudSwitches::isEnabled(CloudSwitches::notesKey, defaults_)) {
            enhancements().enhanceMeeting(meetingID, true);
        }
        state_.reloadNotepadMeeting(meetingID, std::move(completion));
    });
}

void MeetingCoordinator::armSettingsObserver() {
    disarmSettingsObserver();
    if (!activation_) {
        return;
    }
    settingsObserver_ = activation_->observe([this, alive = std::weak_ptr<int>(lifetime_)] {
        if (!alive.expired()) {
            startTask([this] { leftSystemSettings(); });
        }
    });
}

void MeetingCoordinator::disarmSettingsObserver() {
    settingsObserver_.reset();
}

void MeetingCoordinator::leftSystemSettings(Completion completion) {
    // One return from the settings is handled once.
    disarmSettingsObserver();
    const auto& active = state_.activeMeeting.get();
    if (state_.meetingMicOnly.get() != AppState::MicOnly::attachable || !active) {
        finishCompletion(completion);
        return;
    }
    const platform::UUID meetingID = active->id;
    await([recorder = recorder_] { return recorder->attachSystemAudio(); },
          [this, meetingID, completion = std::move(completion)](Awaited<bool>& result) {
              bool attached = false;
              try {
                  attached = result.get();
              } catch (...) {
                  // Not attached: the recording stays mic-only.
              }
              const auto& now = state_.activeMeeting.get();
              if (!now || now->id != meetingID || now->state != Meeting::State::recording) {
                  finishCompletion(completion);
                  return;
              }
              if (attached) {
                  state_.meetingMicOnly.set(std::nullopt);
              } else if (systemAudioPermitted_()) {
                  state_.meetingMicOnly.set(AppState::MicOnly::untilNextCall);
              }
              finishCompletion(completion);
          });
}

void MeetingCoordinator::retryTranscript(const platform::UUID& meetingID, Completion completion) {
    await(
        [recorder = recorder_, meetingID] {
            recorder->retryTranscription(meetingID);
            return true;
        },
        [this, meetingID, completion = std::move(completion)](Awaited<bool>& result) mutable {
            try {
                result.get();
            } catch (...) {
                applyMeetingError(describeError(std::current_exception()), meetingErrorSeconds);
                finishCompletion(completion);
                return;
            }
            state_.reloadSelectedMeeting(
                [&state = state_, meetingID, completion = std::move(completion)]() mutable {
                    state.reloadNotepadMeeting(meetingID, std::move(completion));
                });
        });
}

void MeetingCoordinator::deleteMeeting(const platform::UUID& meetingID, Failable completion) {
    await([recorder = recorder_] { return recorder->activeMeetingID(); },
          [this, meetingID,
           completion = std::move(completion)](Awaited<std::optional<platform::UUID>>& active) mutable {
              try {
                  if (active.get() == meetingID) {
                      finishFailable(completion,
                                     std::make_exception_ptr(DeleteError(DeleteError::recording)));
                      return;
                  }
              } catch (...) {
                  finishFailable(completion, std::current_exception());
                  return;
              }
              await([store = store_, meetingID] { return store->deleteMeeting(meetingID); },
                    [this, meetingID, completion = std::move(completion)](
                        Awaited<std::optional<MeetingAudioFiles>>& deleted) mutable {
                        std::optional<MeetingAudioFiles> files;
                        try {
                            files = deleted.get();
                        } catch (...) {
                            finishFailable(completion, std::current_exception());
                            return;
                        }
                        if (!files) {
                            finishFailable(completion, nullptr);
                            return;
                        }
                        state_.didDelete(WindowSelection::meeting(meetingID));
                        await(
                            [logger = logger_, files = *files] {
                                removeAudioFiles(files, logger);
                                return true;
                            },
                            [completion = std::move(completion)](Awaited<bool>&) {
                                finishFailable(completion, nullptr);
                            });
                    });
          });
}

void MeetingCoordinator::removeAudioFiles(const MeetingAudioFiles& files, const platform::Logger& logger) {
    std::set<std::filesystem::path> paths;
    for (const std::filesystem::path& location : {files.you, files.others}) {
        for (const std::filesystem::path& path : Compression::audioFiles(location)) {
            paths.insert(path);
        }
    }
    for (const std::filesystem::path& path : paths) {
        std::error_code error;
        if (!std::filesystem::exists(path, error)) {
            continue;
        }
        if (!std::filesystem::remove(path, error) && error) {
            logger.error("audio delete failed {}: {}", platform::log::pub(path.filename().string()),
                         platform::log::pub(error.message()));
        }
    }
}

void MeetingCoordinator::backfillSpeakerTurns(Completion completion) {
    if (!diarizer_) {
        finishCompletion(completion);
        return;
    }
    await(
        [diarizer = diarizer_, store = store_] {
            diarizer->warm();
            std::vector<Meeting> lacking;
            try {
                lacking = store->meetingsLackingSpeakerTurns();
            } catch (...) {
                return false;
            }
            for (const Meeting& meeting : lacking) {
                std::error_code missing;
                if (!std::filesystem::exists(meeting.others.audioURL, missing)) {
                    continue;
                }
                try {
                    store->replaceSpeakerTurns(diarizer->turns(meeting.others.audioURL), meeting.id);
                } catch (...) {
                    // This meeting only: it is listed again at the next backfill.
                }
            }
            return true;
        },
        [completion = std::move(completion)](Awaited<bool>&) { finishCompletion(completion); });
}

void MeetingCoordinator::compressRecordings() {
    std::shared_ptr<platform::Task> previous = compression_;
    compression_ = platform::Task::start(
        [previous = std::move(previous), store = store_, compress = compress_, &queue = queue_,
         alive = std::weak_ptr<int>(lifetime_), this](std::stop_token) mutable {
            // Passes run strictly one after another, in the order asked for.
            if (previous) {
                previous->wait();
                previous.reset();
            }
            compress(*store);
            queue.async([alive, this] {
                if (alive.expired()) {
                    return;
                }
                state_.reloadSelectedMeeting([&state = state_] { state.reloadNotepadMeeting(std::nullopt); });
            });
        });
}

} // namespace tamsel::app
