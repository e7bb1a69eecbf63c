#pragma once

#include "Audio/Capture/AudioEvent.h"
#include "Audio/Microphone/Microphone.h"
#include "Platform/Testing/FakeAudioDevices.h"
#include "Platform/Testing/FakeAudioPermissions.h"
#include "Platform/Testing/FakeLidState.h"
#include "Platform/Testing/ManualClock.h"
#include "tests/Audio/Support/CaptureEvents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace tamsel {

// How a failed expectation shows an event.
void PrintTo(const AudioEvent& event, std::ostream* out);

} // namespace tamsel

namespace tamsel::testing {

// A source of the fake sound server.
platform::AudioSource inputSource(std::uint32_t index, const std::string& name,
                                  const std::string& description, const std::string& formFactor = "");
// A sink's monitor: never a microphone.
platform::AudioSource monitorSource(std::uint32_t index, const std::string& name, std::uint32_t sink);

// The next event; nullopt when the stream ended normally, and its error rethrown. A stream that stays
// silent for `guard` of real time fails the test instead of hanging it (a safety net, not a timing rule).
std::optional<AudioEvent> nextEvent(AudioEventStream& stream,
                                    std::chrono::milliseconds guard = std::chrono::seconds(10));
// Every remaining event and how the stream ended, with the same guard per event.
CaptureEvents collectGuarded(AudioEventStream& stream,
                             std::chrono::milliseconds guard = std::chrono::seconds(10));

// A microphone's world for tests: a manual clock, a fake sound server and lid, and permissions.
struct MicrophoneRig {
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<platform::FakeAudioDevices> devices = platform::FakeAudioDevices::make();
    std::shared_ptr<platform::FakeLidState> lid = platform::FakeLidState::make();
    std::shared_ptr<platform::FakeAudioPermissions> permissions =
        std::make_shared<platform::FakeAudioPermissions>();

    MicrophoneEnvironment environment() const { return {clock, devices, lid, permissions}; }

    // Hands `frames` frames of a steady tone to `stream`, in 20 ms buffers; false once it refuses them.
    static bool speak(platform::FakeRecordStream& stream, std::size_t frames = 1600, float amplitude = 0.25f);
    // Waits until `sleepers` threads are parked on the clock (every thread that sleeps on it has done its
    // pass), then moves the clock on by `duration`.
    void advance(std::size_t sleepers, platform::Clock::Duration duration);

    // Opens a session on `microphone` and brings its first capture to the point where audio flows: the
    // stream started, one chunk went through and the rebuild that made the capture is done. The
    // sleepers are then exactly the level task and the capture's drain.
    Microphone::SessionStart openRunning(Microphone& microphone, bool voiceProcessing = false);
};

// A microphone on a rig with two inputs, "builtin" (the default) and "usb". Tear-down releases held
// starts before the microphone goes, so a test that holds them cannot hang its own end.
class MicrophoneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    MicrophoneRig rig;
    std::unique_ptr<Microphone> microphone;
};

// The error a stream ended with, if it is an `Error`.
template <class Error> std::optional<Error> errorOf(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const Error& typed) {
        return typed;
    } catch (...) {
    }
    return std::nullopt;
}

// Whether `event` is a chunk of `frames` samples.
bool isChunkOf(const std::optional<AudioEvent>& event, std::size_t frames);

} // namespace tamsel::testing
