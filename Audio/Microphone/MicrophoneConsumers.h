#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "Audio/Capture/AudioEvent.h"

namespace tamsel {

// The consumers of a microphone session: one event stream each, keeping the oldest 64 unread events.
// Offering an event never waits: a consumer that is 64 events behind is cut off with bufferOverflow
// rather than slowing the others. A consumer whose stream ends leaves the table by itself.
class MicrophoneConsumers : public std::enable_shared_from_this<MicrophoneConsumers> {
public:
    static constexpr std::size_t limit = 64;

    static std::shared_ptr<MicrophoneConsumers> make();

    // A new consumer; `first` (if any) is its first event, for it alone.
    AudioEventStream add(std::optional<AudioEvent> first = std::nullopt);
    // Offers `event` to every consumer present when the call starts.
    void yield(const AudioEvent& event);
    // Empties the table, then finishes every removed stream with `error` (normally when null).
    void finishAll(std::exception_ptr error);
    std::size_t count() const;

private:
    MicrophoneConsumers() = default;
    void remove(std::uint64_t id);

    mutable std::mutex mutex_;
    std::map<std::uint64_t, AudioEventStream::Continuation> consumers_;
    std::uint64_t nextID_ = 0;
};

} // namespace tamsel
