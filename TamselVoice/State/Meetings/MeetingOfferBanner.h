#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Log/Logger.h"
#include "Platform/Notifications/UserNotificationCenter.h"
#include "TamselVoice/State/Awaiting.h"
#include "TamselVoice/State/Offer.h"

namespace tamsel::app {

class AppState;

// The desktop notification that stands for a meeting offer. Registers the offer's category with its
// Record action, posts an offer once notifications are allowed and while the UI still shows it, and
// withdraws it. An answer to the notification, which may come on any thread, reaches `accept` on the
// main queue.
//
// Lives on the main queue. The notification center's calls run on `executor`, one after another, so a
// withdrawal never overtakes a later post: a queue of the banner's own when none is given.
class MeetingOfferBanner {
public:
    static constexpr std::string_view identifier = "meeting-offer";
    static constexpr std::string_view recordActionIdentifier = "record";

    MeetingOfferBanner(AppState& state, std::shared_ptr<platform::UserNotificationCenter> notifications,
                       platform::Executor* executor, platform::MainQueue& queue,
                       std::function<void()> accept);
    // Stops taking answers.
    ~MeetingOfferBanner();
    MeetingOfferBanner(const MeetingOfferBanner&) = delete;
    MeetingOfferBanner& operator=(const MeetingOfferBanner&) = delete;

    // Asks for permission first when it was never asked; posts nothing for an offer the UI no longer shows.
    void post(const Offer& offer);
    void withdraw();

private:
    class NotificationQueue;

    template <typename Step, typename Continuation> void await(Step step, Continuation continuation) {
        awaitStep(*executor_, queue_, lifetime_, std::move(step), std::move(continuation));
    }

    AppState& state_;
    std::shared_ptr<platform::UserNotificationCenter> notifications_;
    std::unique_ptr<NotificationQueue> ownQueue_;
    platform::Executor* executor_;
    platform::MainQueue& queue_;
    const platform::Logger logger_{"com.tamselvoice", "detector"};
    // Expires with the banner, so continuations and answers that come back later find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
