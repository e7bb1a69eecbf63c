// The desktop notification of a meeting offer.
#include "TamselVoice/State/Meetings/MeetingOfferBanner.h"

#include <string>

#include "Platform/Concurrency/SerialQueue.h"
#include "TamselVoice/State/AppState.h"

namespace tamsel::app {
namespace {

// Begins with a space because the source's name is put directly in front of it.
constexpr std::string_view offerBodyAfterSource =
    " just started using your microphone. Let everyone know before you record.";

// Words the request by what the offer knows: no event asks about "this call", an event with a
// source names both, and an event alone, say "Standup" with an empty source, reads "Standup is
// starting". The wording is the only difference between offers; the identifier is fixed, which is
// how withdraw finds the notification without keeping anything from post.
platform::NotificationRequest offerNotification(const Offer& offer) {
    platform::NotificationRequest request;
    request.identifier = std::string(MeetingOfferBanner::identifier);
    request.categoryIdentifier = std::string(MeetingOfferBanner::identifier);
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

// Gives a serial queue the Executor interface, so await works the same with the banner's own queue
// as with one handed in.
class MeetingOfferBanner::NotificationQueue final : public platform::Executor {
public:
    void execute(Job job) override { queue_.async(std::move(job)); }

private:
    platform::SerialQueue queue_;
};

MeetingOfferBanner::MeetingOfferBanner(AppState& state,
                                       std::shared_ptr<platform::UserNotificationCenter> notifications,
                                       platform::Executor* executor, platform::MainQueue& queue,
                                       std::function<void()> accept)
    : state_(state), notifications_(std::move(notifications)), executor_(executor), queue_(queue) {
    // The pointer does not own a given executor, which has to outlive the banner; the fallback
    // queue is owned by ownQueue_ and goes with it.
    if (!executor_) {
        ownQueue_ = std::make_unique<NotificationQueue>();
        executor_ = ownQueue_.get();
    }
    // Answers may come on any thread: they only hand the acceptance to the main queue.
    notifications_->setResponseHandler(
        [&queue = queue_, alive = std::weak_ptr<int>(lifetime_),
         accept = std::move(accept)](const platform::NotificationResponse& response) {
            // The Record button and the default action both accept the offer; every other answer
            // is dropped here, before anything reaches the main queue.
            if (response.actionIdentifier != recordActionIdentifier &&
                response.actionIdentifier != platform::UserNotificationCenter::defaultActionIdentifier) {
                return;
            }
            // The lifetime is checked inside the queued job and not before queuing it: the banner
            // may be destroyed on the main queue while the job still waits there, and accept must
            // not run after that.
            queue.async([alive, accept] {
                if (!alive.expired()) {
                    accept();
                }
            });
        });
    // The category carries the same identifier that offerNotification puts in its requests; if the
    // two differed, a posted offer would not be tied to the Record action.
    notifications_->setCategories({platform::NotificationCategory{
        std::string(identifier),
        {platform::NotificationAction{std::string(recordActionIdentifier), "Record"}}}});
}

MeetingOfferBanner::~MeetingOfferBanner() {
    // The center is shared and may outlive the banner, so the handler and the accept callback it
    // holds are taken out of it.
    notifications_->setResponseHandler({});
}

void MeetingOfferBanner::post(const Offer& offer) {
    // Works in two steps off the main queue with a check on it in between: first the permission is
    // settled, then the offer is compared with the one in the UI, and only then is the request
    // added.
    await(
        [center = notifications_] {
            platform::NotificationAuthorization status = center->authorizationStatus();
            if (status == platform::NotificationAuthorization::notDetermined) {
                try {
                    center->requestAuthorization();
                } catch (...) {
                    // A failed request leaves the status as it is; the offer stays in the UI.
                }
                // Read again because the user's answer to the request may have changed it; the
                // earlier value would suppress the very offer that led to the question.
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
            // The request is built here, on the main queue, and the step captures just the center
            // and that request, so it needs nothing of the banner. A withdrawal asked for from now
            // on queues behind this add and removes what it posted.
            await(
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

void MeetingOfferBanner::withdraw() {
    await(
        [center = notifications_] {
            // The notification may already be on show or still be waiting to appear, so both
            // places are cleared.
            center->removeDelivered({std::string(identifier)});
            center->removePending({std::string(identifier)});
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

} // namespace tamsel::app
