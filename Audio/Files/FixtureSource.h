#pragma once

#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <variant>

#include "Audio/Capture/AudioEvent.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Concurrency/Clock.h"

namespace tamsel {

// Plays an audio file as if it were live capture: 16 kHz mono chunks of at most 1,600 frames in one
// capture run of its own, paced in real time unless TAMSEL_FIXTURE_RATE is "0", and optionally held
// back until the consumer acknowledges each chunk, which makes a run reproducible step by step.
// No live capture path starts one.
class FixtureSource {
public:
    // Touches no file. Pacing sleeps on `clock`.
    explicit FixtureSource(std::filesystem::path url,
                           std::shared_ptr<platform::Clock> clock = platform::SystemClock::shared());
    // Ends a production that still runs: its stream ends normally.
    ~FixtureSource();
    FixtureSource(const FixtureSource&) = delete;
    FixtureSource& operator=(const FixtureSource&) = delete;

    const std::filesystem::path& url() const { return url_; }

    // The file TAMSEL_MIC_FIXTURE names (verbatim, even when empty), or nullopt when it is unset.
    static std::optional<std::filesystem::path> environmentMicrophoneURL();
    // The same for TAMSEL_SYSTEM_FIXTURE.
    static std::optional<std::filesystem::path> environmentSystemURL();

    // Opens the file and starts the production; the stream ends normally at the end of the file, on
    // stop() or when its consumer goes away, and with an error when the file cannot be read or
    // converted or the consumer falls 64 events behind. Throws when the file cannot be opened, and
    // std::logic_error on a second start: each source plays its file once.
    AudioEventStream start(bool requiresAcknowledgement);
    // Lets a production that waits for acknowledgements deliver its next chunk. One acknowledgement
    // sent ahead is held; more are dropped. Any thread.
    void acknowledge();
    // Ends the production and returns once it has finished. Any thread.
    void stop();

private:
    using Acknowledgements = platform::AsyncStream<std::monostate>;

    struct Production {
        std::stop_source cancel;
        Acknowledgements::Continuation acknowledgements;
        std::shared_future<void> finished;
    };

    std::filesystem::path url_;
    std::shared_ptr<platform::Clock> clock_;
    std::mutex mutex_;
    std::optional<Production> producer_;
    std::jthread thread_;
};

} // namespace tamsel
