// The microphone end to end on a real PulseAudio server that the test starts with a sine source as
// its default input.
#include "Audio/Capture/InputLevel.h"
#include "Audio/Microphone/Microphone.h"
#include "Platform/Audio/PulseAudio/PulseAudioDevices.h"
#include "tests/Audio/Support/MicrophoneRig.h"
#include "tests/Support/PulseAudioServer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using testing::nextEvent;
using testing::PulseAudioServer;

// Waits on real time rather than a manual clock: a server with a 440 Hz sine as its default source
// feeds a session, and events are read until one chunk is loud enough or two seconds have passed.
// Where no server can start, the test is skipped with the reason. The session is stopped by its
// own id at the end, which must leave the microphone idle.
TEST(MicrophoneServerTest, ARunDeliversLoud16kHzChunksWithinTwoSeconds) {
    std::string whyNot;
    const auto server =
        PulseAudioServer::start({"load-module module-sine-source source_name=sine rate=48000 frequency=440",
                                 "set-default-source sine"},
                                whyNot);
    if (!server)
        GTEST_SKIP() << "No PulseAudio server can start here: " << whyNot;

    Microphone microphone({platform::SystemClock::shared(), platform::PulseAudioDevices::make(),
                           platform::LidState::installed(), platform::Permissions::system()});
    // Taken before the session opens, so the time needed to connect counts towards the two
    // seconds.
    const auto started = std::chrono::steady_clock::now();
    auto session = microphone.startSession(false);
    std::optional<float> level;
    std::size_t samples = 0;
    while (!level && std::chrono::steady_clock::now() - started < 2s) {
        const auto event = nextEvent(session.events, 2s);
        ASSERT_TRUE(event) << "the stream ended";
        const AudioChunk* chunk = event->chunkIfAny();
        if (!chunk || chunk->samples.empty())
            continue;
        // 1600 samples are 100 ms at 16 kHz; a chunk may be shorter but not longer.
        EXPECT_LE(chunk->samples.size(), 1600u);
        samples += chunk->samples.size();
        const float chunkLevel = InputLevel::ofInterleaved(
            chunk->samples.data(), static_cast<std::int64_t>(chunk->samples.size()), 1);
        // -40 dB is an effective amplitude of 0.01, since 20 * log10(0.01) = -40.
        if (chunkLevel > -40.0f)
            level = chunkLevel;
    }
    // The loop looks at the time only before each wait, so a loud chunk that comes late still sets
    // the level; this check catches it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    ASSERT_TRUE(level) << "no chunk above -40 dB within 2 s (" << samples << " samples)";
    microphone.stop(session.id);
    EXPECT_EQ(microphone.state(), Microphone::State::idle());
}

} // namespace
} // namespace tamsel
