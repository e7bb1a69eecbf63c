// A meeting's life as the coordinator sees it: offers for calls and calendar meetings, the start, the
// stop by hand or at a hang-up, and the finish; work on stored meetings is handed to the types that do it.
#include "TamselVoice/State/Meetings/MeetingCoordinator.h"

#include <stdexcept>
#include <utility>

#include "Core/Cloud/CloudSwitches.h"
#include "Core/Meetings/RecordingFailureText.h"
#include "Core/Model/MeetingTitle.h"
#include "Core/Store/Store.h"
#include "Platform/Concurrency/WorkerPool.h"
#include "Platform/Foundation/CancellationError.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Meetings/MeetingCoordinatorSupport.h"

namespace tamsel::app {

// Owns the parts that handle a meeting's stages and connects them: detector signals and calendar
// wakes lead to offers, an accepted offer to a start, and a stop or hang-up to the recorder. The
// parts share one AppState and one queue, and call back through the lambdas given here when a
// hang-up needs a stop, a calendar moment comes or a meeting is finished. start_ tracks a start
// that has not returned yet, so that a stop or a call's end in that time is not lost.
// capturedHere_ links a start to its finish and decides whether notes are made. The signal loop,
// the live updates and the calendar wake begin last, when their targets exist.
MeetingCoordinator::MeetingCoordinator(AppState& state, std::shared_ptr<RecorderService> recorder,
                                       std::shared_ptr<DetectorService> detector,
                                       std::shared_ptr<Store> store,
                                       std::shared_ptr<CalendarService> calendar,
                                       std::shared_ptr<TamselAPI> cloud, Environment environment)
    : state_(state), recorder_(std::move(recorder)), detector_(std::move(detector)), store_(std::move(store)),
      cloud_(std::move(cloud)), calendar_(std::move(calendar)), queue_(*environment.queue),
      executor_(environment.executor ? environment.executor : &platform::WorkerPool::shared()),
      now_(std::move(environment.now)), defaults_(*environment.defaults),
      errors_(state_, environment.clock, queue_),
      hangup_(state_, environment.clock, queue_, now_,
              [this](Failable completion) { stopMeeting(std::move(completion)); }),
      calendarWake_(state_, environment.clock, queue_, now_,
                    [this](platform::Date moment, const std::optional<CalendarMeeting>& begun) {
                        calendarWake(moment, begun);
                    }),
      systemAudio_(state_, recorder_, std::move(environment.activation),
                   std::move(environment.systemAudioPermitted), queue_, *executor_),
      live_(state_, start_, errors_, systemAudio_, defaults_, queue_,
            [this](const platform::UUID& meetingID, bool ready) { meetingFinished(meetingID, ready); }),
      deletion_(state_, recorder_, store_, queue_, *executor_),
      speakerTurns_(std::move(environment.diarizer), store_, queue_, *executor_),
      compression_(state_, store_, queue_, std::move(environment.compress)) {
    // Checked before the chat, calendar and banner parts are built from these pointers and before
    // anything is started, so a missing service leaves no running task behind.
    if (!recorder_ || !detector_ || !store_ || !calendar_ || !cloud_ || !environment.notifications) {
        throw std::invalid_argument("MeetingCoordinator needs every service and a notification center");
    }
    chats_ = std::make_unique<MeetingChatCoordinator>(state_, store_, cloud_, queue_, *executor_);
    calendarLink_ = std::make_unique<MeetingCalendarLink>(state_, store_, calendar_, queue_, *executor_);
    // Tests whether a value is stored, not whether it is true: a stored false is applied too, and
    // an unset key leaves the state as it was.
    if (const std::optional<bool> captured = defaults_.boolean(systemAudioCapturedKey)) {
        state_.applySystemAudio(*captured);
    }
    banner_ = std::make_unique<MeetingOfferBanner>(state_, std::move(environment.notifications),
                                                   environment.notificationExecutor, queue_,
                                                   [this] { acceptOffer(); });
    // Must follow the creation of banner_, because a signal can raise an offer that is posted
    // through it.
    startSignalLoop();
    live_.start(*recorder_);
    calendarWake_.start();
}

MeetingCoordinator::~MeetingCoordinator() {
    if (signalTask_) {
        signalTask_->cancel();
    }
}

void MeetingCoordinator::startSignalLoop() {
    // The task holds the stream itself, so the loop runs without reading members of the
    // coordinator.
    auto signals = std::make_shared<platform::AsyncStream<MeetingDetector::Signal>>(detector_->signals());
    signalTask_ = platform::Task::start(
        [signals, &queue = queue_, alive = std::weak_ptr<int>(lifetime_), this](std::stop_token stop) {
            // The loop ends when next() gives no signal. Each signal is queued separately, in the
            // order it was received.
            while (std::optional<MeetingDetector::Signal> signal = signals->next(stop)) {
                queue.async([alive, this, signal = std::move(*signal)] {
                    // Signals can still be waiting in the queue when the coordinator is destroyed.
                    // They are dropped here, before this is used.
                    if (alive.expired()) {
                        return;
                    }
                    if (const auto* started = std::get_if<MeetingDetector::Started>(&signal)) {
                        meetingDetected(started->processName);
                    } else {
                        // Whatever is not a Started signal counts as the end of the call.
                        callEnded();
                    }
                });
            }
        });
}

bool MeetingCoordinator::isRecording() const {
    // The qualified name is needed: inside the class, the member without parameters hides the free
    // function.
    return tamsel::app::isRecording(state_.activeMeeting.get());
}

// ---- Offers ----

void MeetingCoordinator::meetingDetected(const std::string& processName) {
    // Both parts are told before the isRecording() return: a running grace belongs to an ongoing
    // recording, a deferred end to a start that has none yet.
    hangup_.callResumed();
    start_.callResumed();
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
            // Only the source changes. An offer first made by the calendar with an empty source
            // then counts as a call's offer, which callEnded withdraws and calendarWake leaves
            // alone.
            relabelled.source = processName;
            state_.applyOffer(std::move(relabelled));
        }
        return;
    }
    if (event) {
        // Entered here and in calendarWake, so an event offered by one path is not offered again
        // by the other.
        offeredEvents_.insert(event->id);
    }
    raise(Offer{processName, event});
}

void MeetingCoordinator::calendarWake(platform::Date moment, const std::optional<CalendarMeeting>& begun) {
    const std::optional<Offer>& offer = state_.offer.get();
    // The end itself counts as over: for a meeting until 10:30, a wake at 10:30 removes the offer
    // and one at 10:29 does not.
    if (offer && offer->source.empty() && offer->event && offer->event->end <= moment) {
        // A calendar offer goes once its meeting is over; a detected call's offer stays.
        dismissOffer();
    }
    // The offer is read afresh, so one dismissed just above makes room for the next meeting in the
    // same wake. An event held back by a recording or another offer is not entered in
    // offeredEvents_, and a later call for it can still raise an offer.
    if (begun && !isRecording() && !state_.offer.get() && !offeredEvents_.contains(begun->id)) {
        offeredEvents_.insert(begun->id);
        // The empty source marks the offer as coming from the calendar, which the expiry check
        // above and callEnded rely on.
        raise(Offer{"", begun});
    }
}

void MeetingCoordinator::raise(const Offer& offer) {
    state_.applyOffer(offer);
    startTask(queue_, lifetime_, [this, offer] { banner_->post(offer); });
}

void MeetingCoordinator::acceptOffer(Completion completion) {
    // A copy, not a reference: startMeeting clears the state's offer while it still uses the
    // source and event passed to it from here.
    const std::optional<Offer> offer = state_.offer.get();
    if (!offer) {
        finishCompletion(completion);
        return;
    }
    // The error can be dropped because startMeeting shows a failure itself, unless it is a
    // cancellation.
    startMeeting(
        offer->source, std::nullopt, offer->event,
        [completion = std::move(completion)](const std::exception_ptr&) { finishCompletion(completion); });
}

void MeetingCoordinator::dismissOffer() {
    state_.applyOffer(std::nullopt);
    // An error still on show goes together with the offer, also when calendarWake dismisses an
    // expired one.
    errors_.dismiss();
    banner_->withdraw();
}

// ---- Start ----

void MeetingCoordinator::startMeeting(const std::string& source, const std::optional<std::string>& title,
                                      const std::optional<CalendarMeeting>& event, Failable completion) {
    // A second request during a start finishes without an error and changes nothing; the offer and
    // banner are left alone as well.
    if (start_.underWay()) {
        finishFailable(completion, nullptr);
        return;
    }
    state_.applyOffer(std::nullopt);
    banner_->withdraw();
    // Taken before the recorder is asked, so the meeting carries the time of the request and not
    // the time the recorder was ready. The calendar lookup uses the same moment.
    const platform::Date startedAt = now_();
    // Marks the start as under way before the wait begins, which is what turns away a second
    // request and lets callEnded defer itself.
    start_.begin();

    std::optional<CalendarMeeting> link;
    std::string chosenTitle;
    // Title and link are chosen together. A title "Plan" with an event "Standup" records as
    // "Plan", linked to Standup; a title alone gives no link; with neither, a calendar meeting
    // containing the start time supplies both, or else the untitled name is used without a link.
    if (event) {
        link = event;
        chosenTitle = title ? *title : event->title;
    } else if (title) {
        chosenTitle = *title;
    } else {
        link = CalendarMeeting::containing(startedAt, state_.calendarMeetings.get());
        chosenTitle = link ? link->title : std::string(MeetingTitle::untitled);
    }
    using Started = std::pair<platform::UUID, std::optional<MeetingCaptureStatus>>;
    await(
        [recorder = recorder_, chosenTitle, source] {
            const platform::UUID id = recorder->start(chosenTitle, source);
            // Read in the same step as the start, so the status reaches finishStart together with
            // the id it belongs to.
            return Started(id, recorder->captureStatus());
        },
        [this, chosenTitle, startedAt, link, titleGiven = title.has_value(),
         completion = std::move(completion)](Awaited<Started>& result) mutable {
            Started started;
            try {
                started = result.get();
            } catch (...) {
                // Told before the completion runs, so that a caller reacting to the failure does
                // not find this start still under way.
                start_.failed();
                const std::exception_ptr error = std::current_exception();
                // A cancelled start shows no error, but the completion still receives the
                // exception.
                if (!platform::isCancellation(error)) {
                    errors_.show(describeError(error), meetingErrorSeconds);
                }
                finishFailable(completion, error);
                return;
            }
            finishStart(started.first, started.second, chosenTitle, startedAt, link, titleGiven,
                        std::move(completion));
        });
}

void MeetingCoordinator::finishStart(const platform::UUID& meetingID,
                                     const std::optional<MeetingCaptureStatus>& status,
                                     const std::string& title, platform::Date startedAt,
                                     const std::optional<CalendarMeeting>& link, bool titleGiven,
                                     Failable completion) {
    if (!start_.stands(meetingID)) {
        // The stop already reached the recorder, or the capture has ended: nothing to show.
        finishFailable(completion, nullptr);
        return;
    }
    errors_.hold(status);
    // Remembered for meetingFinished, which makes notes by itself only for ids entered here.
    capturedHere_.insert(meetingID);
    // Must come before the deferred call end is taken up: callEnded starts the grace only if
    // isRecording() is already true.
    state_.applyActiveMeeting(ActiveMeeting{meetingID, title, startedAt, Meeting::State::recording});
    if (start_.takeCallEnded()) {
        // The call ended during the start: its grace begins now.
        callEnded();
    }
    if (link) {
        // With a matched calendar meeting the start is reported as done only when the attaching
        // has finished.
        attach(meetingID, *link,
               [completion = std::move(completion)] { finishFailable(completion, nullptr); });
        return;
    }
    // While calendar access is undecided, the lookup at the start may have found nothing for that
    // reason alone, so attaching is tried again separately. A title given by the caller rules this
    // out, and the completion does not wait for it.
    if (!titleGiven && state_.calendarAccess.get() == CalendarFeed::Access::notDetermined) {
        startTask(queue_, lifetime_,
                  [this, meetingID, startedAt, title] { attachOnceAllowed(meetingID, startedAt, title); });
    }
    finishFailable(completion, nullptr);
}

// ---- Stop ----

void MeetingCoordinator::stopMeeting(Failable completion) {
    // Both come before the recorder is asked. A start under way is called off so that its result
    // is not shown as a recording, and a running grace is ended so that it does not ask for a
    // second stop. hangup_ itself stops through this method, so its cancel() is also called while
    // it handles its own expiry.
    start_.cancel();
    hangup_.cancel();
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
                const std::string description = describeError(error);
                errors_.show(description, meetingErrorSeconds);
                // Said for as long as it lasts, not only while the passing error shows.
                const std::optional<ActiveMeeting>& active = state_.activeMeeting.get();
                // The case is recognised by its text alone, so describeError has to return exactly
                // this constant for the meeting to be marked as unclosed.
                if (description == RecordingFailureText::endNotStored && active) {
                    live_.markUnclosed(active->id);
                }
                finishFailable(completion, error);
                return;
            }
            // Cleared only after a stop that went through; a failed one leaves an earlier mark in
            // place.
            state_.unclosedMeeting.set(std::nullopt);
            finishFailable(completion, nullptr);
        });
}

void MeetingCoordinator::toggleMeeting(Completion completion) {
    // Adapts a completion without an error to one with it. Nothing is lost, since starting and
    // stopping show their errors themselves.
    Failable dropError = [completion = std::move(completion)](const std::exception_ptr&) {
        finishCompletion(completion);
    };
    if (isRecording()) {
        stopMeeting(std::move(dropError));
    } else {
        // An empty source and no title leave the choice to startMeeting, which looks for a
        // calendar meeting at this moment.
        startMeeting("", std::nullopt, std::nullopt, std::move(dropError));
    }
}

void MeetingCoordinator::callEnded() {
    const std::optional<Offer>& offer = state_.offer.get();
    // Only a detected call's offer ends with the call; one from the calendar has an empty source
    // and stays until its meeting is over.
    if (offer && !offer->source.empty()) {
        state_.applyOffer(std::nullopt);
    }
    // During a start the end is only noted; finishStart collects it with takeCallEnded() and calls
    // this method again once the meeting is active.
    if (start_.deferCallEnd()) {
        return;
    }
    if (!isRecording()) {
        return;
    }
    hangup_.begin(hangupGraceMs);
}

// ---- Live updates and the finish ----

void MeetingCoordinator::handle(const MeetingLiveUpdate& update, Completion completion) {
    live_.handle(update, std::move(completion));
}

void MeetingCoordinator::meetingFinished(const platform::UUID& meetingID, bool ready) {
    // Removes the id while testing for it, so a repeated finish of the same meeting, for example
    // after a retried transcript, counts as not recorded here.
    const bool recordedHere = capturedHere_.erase(meetingID) > 0;
    // Requested whether or not the meeting is ready, so a failed one gets its compression pass
    // too.
    compressRecordings();
    // Only meetings recorded in this run get notes by themselves: not those resumed or retried.
    if (ready && recordedHere && CloudSwitches::isEnabled(CloudSwitches::notesKey, defaults_)) {
        enhancements().enhanceMeeting(meetingID, true);
    }
}

void MeetingCoordinator::applyMeetingError(const std::string& message, int seconds) {
    errors_.show(message, seconds);
}

void MeetingCoordinator::clearCaptureStatus() {
    errors_.clearCaptureStatus();
}

void MeetingCoordinator::armSettingsObserver() {
    systemAudio_.arm();
}

void MeetingCoordinator::disarmSettingsObserver() {
    systemAudio_.disarm();
}

void MeetingCoordinator::leftSystemSettings(Completion completion) {
    systemAudio_.leftSystemSettings(std::move(completion));
}

// ---- Stored meetings ----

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
                // A failed retry shows its error and skips both reloads.
                errors_.show(describeError(std::current_exception()), meetingErrorSeconds);
                finishCompletion(completion);
                return;
            }
            // The selected page comes first and the notepad second; the completion goes to the
            // notepad reload, so it is not run in between.
            state_.reloadSelectedMeeting(
                [&state = state_, meetingID, completion = std::move(completion)]() mutable {
                    state.reloadNotepadMeeting(meetingID, std::move(completion));
                });
        });
}

void MeetingCoordinator::deleteMeeting(const platform::UUID& meetingID, Failable completion) {
    deletion_.deleteMeeting(meetingID, std::move(completion));
}

void MeetingCoordinator::backfillSpeakerTurns(Completion completion) {
    speakerTurns_.backfill(std::move(completion));
}

void MeetingCoordinator::compressRecordings() {
    compression_.compress();
}

MeetingEnhancementCoordinator& MeetingCoordinator::enhancements() {
    // Created at the first use and then kept, so later calls share one instance and whatever it
    // tracks.
    if (!enhancements_) {
        enhancements_ =
            std::make_unique<MeetingEnhancementCoordinator>(state_, store_, cloud_, queue_, *executor_);
    }
    return *enhancements_;
}

// ---- Calendar, ask and chat ----

void MeetingCoordinator::attach(const platform::UUID& meetingID, const CalendarMeeting& event,
                                Completion completion) {
    calendarLink_->attach(meetingID, event, std::move(completion));
}

void MeetingCoordinator::attachOnceAllowed(const platform::UUID& meetingID, platform::Date startedAt,
                                           std::string fallbackTitle, Completion completion) {
    calendarLink_->attachOnceAllowed(meetingID, startedAt, std::move(fallbackTitle), std::move(completion));
}

void MeetingCoordinator::ask(const std::string& question, AskCompletion completion) {
    // chats_ is built in the constructor and not replaced afterwards, so the calls forwarded to it
    // need no check for null.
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

} // namespace tamsel::app
