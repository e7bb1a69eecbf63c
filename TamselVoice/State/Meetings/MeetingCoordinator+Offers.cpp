// Calls starting and ending: offers and their notification, and the hang-up grace.
#include <chrono>
#include <utility>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Meetings/MeetingCoordinator.h"
#include "TamselVoice/State/Meetings/MeetingCoordinatorSupport.h"

namespace tamsel::app {
namespace {

// Turns detected calls into offers and ended calls into a delayed stop. An offer goes into the
// state first and is then posted as a notification, if that is allowed and the offer still stands.
// A call's end starts a grace timer that a resumed call cancels; once it runs out the meeting is
// stopped, with one retry after a failure. An end that comes during a start is only marked in
// pendingEnded_, as there is no recording to stop yet.
constexpr std::string_view offerBodyAfterSource =
    " just started using your microphone. Let everyone know before you record.";

// The wording follows from what is known. For an event "Standup" and a source "Browser" the title
// is "Record Standup?" and the body begins with "Browser just started"; with an empty source the
// title is "Standup is starting"; without an event it is the general question.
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

} // namespace

void MeetingCoordinator::meetingDetected(const std::string& processName) {
    // Has to come before the isRecording() return below, since the grace runs during a recording
    // and would otherwise end it although the call is back.
    if (hangupTask_) {
        logger_.notice("hang-up: cancelled, call resumed");
        hangupTask_.reset();
    }
    // Forgets an end noted during a start, because the call goes on.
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
        // Only calls that match a calendar meeting are remembered; a call without one raises a new
        // offer each time it is detected.
        offeredEvents_.insert(event->id);
    }
    raise(Offer{processName, event});
}

void MeetingCoordinator::raise(const Offer& offer) {
    // The state is set first because notify later compares its own copy with it and posts nothing
    // if they differ.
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
                // Asked again after the request, so that the user's answer counts for this same
                // offer.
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
    // An empty source marks an offer made from the calendar alone, which does not depend on a call
    // and stays.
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
    // Integer division logs whole seconds: a grace of 2500 ms would read as 2.
    logger_.notice("hang-up: stopping in {}s", hangupGraceMs / 1000);
    hangupTask_ = MainQueueTimer::start(clock_, queue_, std::chrono::milliseconds(hangupGraceMs), lifetime_,
                                        [this] { hangupExpired(); });
}

void MeetingCoordinator::hangupExpired() {
    // The timer has fired; clearing the handle keeps a call detected from now on from being logged
    // as a cancelled hang-up.
    hangupTask_.reset();
    if (!isRecording()) {
        return;
    }
    logger_.notice("hang-up: stopped");
    // Relies on the isRecording() check above for a value, and is copied so that it outlasts
    // changes to the state.
    const ActiveMeeting active = *state_.activeMeeting.get();
    const std::optional<NotepadContent> notepad = state_.notepad();
    // Only a notepad showing this very recording is switched to the ended view, with the present
    // moment as its end.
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
    // The meeting may have been stopped by hand during the wait, which leaves nothing to retry.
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

} // namespace tamsel::app
