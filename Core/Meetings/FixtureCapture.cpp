#include "Core/Meetings/FixtureCapture.h"

#include <utility>
#include <variant>

namespace tamsel {

FixtureCapture::FixtureCapture(std::filesystem::path url) : source_(std::move(url)) {}

FixtureCapture::~FixtureCapture() {
    stop();
}

AudioEventStream FixtureCapture::start() {
    auto played = std::make_shared<AudioEventStream>(source_.start(true));
    auto [events, continuation] = AudioEventStream::makeStream();
    // A consumer that goes away releases the relay from its wait for the file's next chunk.
    continuation.onTermination([played](platform::TerminationReason) { played->cancel(); });
    auto relay = platform::Task::start([this, played, continuation](std::stop_token stop) {
        try {
            while (auto event = played->next(stop)) {
                if (std::holds_alternative<platform::YieldTerminated>(
                        continuation.yield(std::move(*event)))) {
                    // The consumer is gone; giving up the file's stream ends the playback.
                    played->cancel();
                    return;
                }
                source_.acknowledge();
            }
            continuation.finish();
        } catch (...) {
            continuation.finish(std::current_exception());
        }
    });
    std::lock_guard lock(mutex_);
    relay_ = std::move(relay);
    return std::move(events);
}

void FixtureCapture::stop() {
    source_.stop();
    std::shared_ptr<platform::Task> relay;
    {
        std::lock_guard lock(mutex_);
        relay = relay_;
    }
    if (relay && !relay->isCurrent()) {
        relay->wait();
    }
}

} // namespace tamsel
