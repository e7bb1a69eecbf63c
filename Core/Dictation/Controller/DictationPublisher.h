#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

#include "Core/Dictation/DictationState.h"
#include "Core/Dictation/IndicatorMarks.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Log/Logger.h"

namespace tamsel {

// What the dictation shows: the current state with its publication number, the indicator's marks of
// it, and every subscriber's stream of the states that follow.
//
// Thread-safe. Its lock is taken inside the controller's and never around a call out, so the
// controller publishes while it holds its own lock and the order of its publications stands.
class DictationPublisher {
public:
    struct Publication {
        std::uint64_t sequence = 0;
        DictationState state;
        friend bool operator==(const Publication&, const Publication&) = default;
    };

    struct Evidence {
        IndicatorMarks marks;
        std::size_t subscribers = 0;
    };

    // Marks are stamped on `clock`.
    explicit DictationPublisher(std::shared_ptr<platform::Clock> clock);

    // A new subscriber's stream: the current state with its number first, then every publication.
    platform::AsyncStream<Publication> subscribe();
    // Numbers, marks and sends `state` unless it is the current one already.
    void publish(DictationState state);
    DictationState current() const;
    Evidence evidence() const;
    // Ends every subscriber's stream.
    void finishAll();

private:
    const std::shared_ptr<platform::Clock> clock_;
    const platform::Logger logger_{"com.tamselvoice", "dictation"};

    mutable std::mutex mutex_;
    DictationState current_;
    std::uint64_t sequence_ = 0;
    IndicatorMarks marks_;
    std::map<platform::UUID, platform::AsyncStream<Publication>::Continuation> continuations_;
};

} // namespace tamsel
