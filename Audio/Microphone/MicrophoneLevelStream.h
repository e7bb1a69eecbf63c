#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Concurrency/AsyncStream.h"

namespace tamsel {

// The one reader of the microphone's input level: a new reader ends the previous reader's stream.
class MicrophoneLevelStream : public std::enable_shared_from_this<MicrophoneLevelStream> {
public:
    using Stream = platform::AsyncStream<float>;

    static std::shared_ptr<MicrophoneLevelStream> make();

    // A new stream (unbounded); the earlier one is finished.
    Stream open();
    // Offers `level` to the current reader, if there is one.
    void publish(float level);
    bool hasReader() const;

private:
    MicrophoneLevelStream() = default;

    mutable std::mutex mutex_;
    std::optional<Stream::Continuation> current_;
    std::uint64_t token_ = 0; // which open() the current reader came from
};

} // namespace tamsel
