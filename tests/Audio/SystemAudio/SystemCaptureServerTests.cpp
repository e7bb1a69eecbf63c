// System capture end to end on a real PulseAudio server that the test starts with a null sink as the
// default output and a 440 Hz tone playing into it.
#include "Audio/Capture/InputLevel.h"
#include "Audio/SystemAudio/SystemCapture.h"
#include "Platform/Audio/PulseAudio/PulseAudioDevices.h"
#include "tests/Support/PulseAudioServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using testing::PulseAudioServer;

// Sign changes per second of a 16 kHz signal, twice its frequency for a pure tone.
double crossingsPerSecond(const std::vector<float>& samples) {
    int crossings = 0;
    for (std::size_t index = 1; index < samples.size(); ++index)
        if ((samples[index - 1] < 0.0f) != (samples[index] < 0.0f))
            ++crossings;
    return crossings * 16000.0 / static_cast<double>(samples.size());
}

TEST(SystemCaptureServerTest, TheTapDelivers16kHzChunksCarryingTheTone) {
    std::string whyNot;
    const auto server =
        PulseAudioServer::start({"load-module module-null-sink sink_name=out rate=48000",
                                 "set-default-sink out", "load-module module-sine sink=out frequency=440"},
                                whyNot);
    if (!server)
        GTEST_SKIP() << "No PulseAudio server can start here: " << whyNot;

    SystemCapture capture({platform::SystemClock::shared(), platform::PulseAudioDevices::make(),
                           platform::Permissions::system()});
    auto events = capture.start();
    EXPECT_EQ(capture.state().running, SystemCaptureBackend::processTap);

    std::vector<float> samples;
    const auto started = std::chrono::steady_clock::now();
    while (samples.size() < 16000 && std::chrono::steady_clock::now() - started < 5s) {
        const auto event = events.next();
        ASSERT_TRUE(event) << "the stream ended";
        const AudioChunk* chunk = event->chunkIfAny();
        if (!chunk || chunk->samples.empty())
            continue;
        EXPECT_LE(chunk->samples.size(), 1600u);
        samples.insert(samples.end(), chunk->samples.begin(), chunk->samples.end());
    }
    capture.stop();
    ASSERT_GE(samples.size(), 16000u) << server->log();
    // Skip the first tenth of a second, where the resampler settles.
    const std::vector<float> settled(samples.begin() + 1600, samples.end());
    EXPECT_GT(InputLevel::ofInterleaved(settled.data(), static_cast<std::int64_t>(settled.size()), 1),
              -30.0f);
    EXPECT_NEAR(crossingsPerSecond(settled), 880.0, 40.0);
}

} // namespace
} // namespace tamsel
