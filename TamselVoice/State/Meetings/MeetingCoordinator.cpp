// Construction, the loops, and the commands that start and stop recordings.
#include "TamselVoice/State/Meetings/MeetingCoordinator.h"

#include <stdexcept>
#include <utility>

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

} // namespace tamsel::app
