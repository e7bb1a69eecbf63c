#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "Audio/Capture/AudioChunk.h"
#include "Platform/Concurrency/AsyncStream.h"

namespace tamsel {

// One element of a capture event stream: audio (or a loss record), or news about the capture.
struct AudioEvent {
    struct Chunk {
        AudioChunk chunk;
        bool operator==(const Chunk&) const = default;
    };
    // Frames of the source's own rate that were lost; follows the loss record of the same loss.
    struct Dropped {
        std::int64_t frames = 0;
        bool operator==(const Dropped&) const = default;
    };
    // The microphone input changed; the name of the input now in use.
    struct RouteChanged {
        std::string inputName;
        bool operator==(const RouteChanged&) const = default;
    };
    // Capture is paused.
    struct Interrupted {
        std::string reason;
        bool operator==(const Interrupted&) const = default;
    };
    // Capture runs again after an interruption.
    struct Resumed {
        bool operator==(const Resumed&) const = default;
    };

    using Value = std::variant<Chunk, Dropped, RouteChanged, Interrupted, Resumed>;
    Value value;

    static AudioEvent chunk(AudioChunk chunk) { return {Chunk{std::move(chunk)}}; }
    static AudioEvent dropped(std::int64_t frames) { return {Dropped{frames}}; }
    static AudioEvent routeChanged(std::string inputName) { return {RouteChanged{std::move(inputName)}}; }
    static AudioEvent interrupted(std::string reason) { return {Interrupted{std::move(reason)}}; }
    static AudioEvent resumed() { return {Resumed{}}; }

    // The chunk of a `chunk` event, or null.
    const AudioChunk* chunkIfAny() const {
        const auto* event = std::get_if<Chunk>(&value);
        return event ? &event->chunk : nullptr;
    }

    bool operator==(const AudioEvent&) const = default;
};

// What every capture source hands its consumer: one reader, ending normally or with an error.
using AudioEventStream = platform::AsyncThrowingStream<AudioEvent>;

} // namespace tamsel
