// The two back-end sessions of system capture on a scripted sound server: what a failing step leaves
// behind, when audio is let through, and what the fallback refuses.
#include "Audio/SystemAudio/SystemAudioSession.h"
#include "Audio/SystemAudio/SystemCaptureError.h"
#include "Platform/Testing/FakeAudioDevices.h"
#include "tests/Audio/Support/CaptureEvents.h"
#include "tests/Audio/Support/OutputSinks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tamsel {
namespace {

using platform::AudioSink;
using platform::FakeAudioDevices;
using platform::FakeRecordStream;
using platform::RecordStream;

using testing::headphones;
using testing::speakers;

// The given sink is the default, and headphones are always there as a second sink to switch to.
std::shared_ptr<FakeAudioDevices> server(AudioSink sink = speakers) {
    auto devices = FakeAudioDevices::make();
    devices->setSinks({sink, headphones});
    devices->setDefaultSink(sink.name);
    return devices;
}

// `frames` frames of `channels` samples that average to `value`, no two samples of a frame alike.
std::vector<float> frames(std::size_t frames, std::uint32_t channels, float value) {
    std::vector<float> samples(frames * channels);
    for (std::size_t index = 0; index < samples.size(); ++index) {
        const auto channel = static_cast<float>(index % channels);
        // The offsets are symmetric and cancel out in the average. Two channels get -0.03125 and
        // +0.03125; six channels range from -0.15625 to +0.15625. Reading a single channel instead
        // of averaging therefore gives a visibly wrong value.
        samples[index] = value + (channel - (static_cast<float>(channels) - 1) / 2) * 0.0625f;
    }
    return samples;
}

TEST(SystemAudioSessionTest, AFailingStepOfMakingATapIsNamedAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        std::function<void(FakeAudioDevices&)> arrange;
        SystemCaptureError::Kind kind;
        std::string stage;
        std::int32_t status;
    };
    using Kind = SystemCaptureError::Kind;
    AudioSink unmonitored = speakers;
    unmonitored.monitorSourceName.clear();
    AudioSink rateless = speakers;
    rateless.sampleRate = 0;
    AudioSink channelless = speakers;
    channelless.channels = 0;
    // The script is tied to the monitor of the speakers sink, which is the default that server()
    // sets up without an argument.
    const auto withScript = [](FakeRecordStream::Script script) {
        return [script](FakeAudioDevices& devices) { devices.setStreamScript("speakers.monitor", script); };
    };
    // This replaces the whole sink list. The altered sinks keep the name of speakers, so the
    // default chosen by server() still points to them.
    const auto withSink = [](AudioSink sink) {
        return [sink](FakeAudioDevices& devices) { devices.setSinks({sink}); };
    };
    // A scripted error code must come back unchanged as the status, for example 7 from the connect
    // step. A sink without a monitor fails in the same stage but with status 0, as no server call
    // failed. An unusable format has a kind of its own, with no stage and no status.
    const std::vector<Case> cases{
        {"connect", withScript({.connectError = 7}), Kind::coreAudio, "create process tap", 7},
        {"subscription", [](auto& devices) { devices.setSubscriptionsFail(true); }, Kind::coreAudio,
         "watch tap format", 6},
        {"format read", withScript({.formatError = 8}), Kind::coreAudio, "read tap format", 8},
        {"start", withScript({.startError = 9}), Kind::coreAudio, "start aggregate device", 9},
        {"no monitor", withSink(unmonitored), Kind::coreAudio, "create process tap", 0},
        {"integer samples", withScript({.reportedFormat = RecordStream::Format{44100, 2, false}}),
         Kind::invalidTapFormat, "", 0},
        {"sample rate 0", withSink(rateless), Kind::invalidTapFormat, "", 0},
        {"no channels", withSink(channelless), Kind::invalidTapFormat, "", 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets its own server, so scripts, streams and listeners of one case cannot
        // affect the counts of the next.
        const auto devices = server();
        test.arrange(*devices);
        try {
            SystemAudioSession::makeTap(devices);
            ADD_FAILURE() << "made a tap";
        } catch (const SystemCaptureError& error) {
            EXPECT_EQ(error.kind(), test.kind);
            EXPECT_EQ(error.stage(), test.stage);
            EXPECT_EQ(error.status(), test.status);
        }
        // A case that fails before opening a stream passes this loop trivially; the listener count
        // is checked for every case.
        for (const auto& stream : devices->streams())
            EXPECT_TRUE(stream->isDisconnected());
        EXPECT_EQ(devices->listenerCount(), 0u);
    }
}

TEST(SystemAudioSessionTest, AudioReachesTheDrainOnlyFromTheInstallAveragedToMono) {
    const AudioSink surround{3, "surround", "Surround", "surround.monitor", 48000, 6, true};
    const auto devices = server(surround);
    const auto session = SystemAudioSession::makeTap(devices);
    // The drain runs before the install, so audio let through too early would show up in these
    // events.
    auto events = session->drain().start();
    const auto stream = devices->streams().at(0);
    // The tap records with the channel count of the sink itself, unlike the fallback, which asks
    // for stereo.
    EXPECT_EQ(stream->options().channels, 6u);

    stream->deliver(frames(4800, 6, 0.75f));
    EXPECT_EQ(session->callbacks(), 0);
    session->install();
    // Three samples are half of a six-channel frame, so there is no whole frame to average.
    const float partialFrame[3] = {1, 1, 1};
    stream->deliverBytes(partialFrame, sizeof partialFrame, 1); // skipped, not a fault
    EXPECT_EQ(session->callbacks(), 0);
    EXPECT_FALSE(session->faulted());
    stream->deliver(frames(9600, 6, 0.25f));
    // Callbacks count deliveries and not frames: 9600 frames in one buffer make one callback, and
    // the two earlier deliveries left no trace.
    EXPECT_EQ(session->callbacks(), 1);

    const auto chunks = testing::take(events, 1);
    ASSERT_EQ(chunks.size(), 1u);
    const AudioChunk* chunk = chunks[0].chunkIfAny();
    ASSERT_TRUE(chunk);
    ASSERT_FALSE(chunk->samples.empty());
    // Nothing of the 0.75 delivered before the install reaches the drain; the resampler settles on the
    // average of the six channels.
    for (const float sample : chunk->samples)
        EXPECT_LT(sample, 0.3f);
    // The first channel alone would read 0.09375, so this tolerance tells the average of the six
    // from any single channel.
    EXPECT_NEAR(chunk->samples.back(), 0.25f, 0.01f);

    // The producer goes first: with the stream disconnected, nothing more is delivered while the
    // drain stops.
    session->stopProducer();
    session->stopProducer(); // once torn down, stays torn down
    EXPECT_TRUE(stream->isDisconnected());
    EXPECT_EQ(devices->listenerCount(), 0u);
    session->drain().stop();
}

TEST(SystemAudioSessionTest, ASinkChangeBeforeTheInstallKeepsTheTapRefused) {
    const auto devices = server();
    const auto session = SystemAudioSession::makeTap(devices);
    // The tap was made for the old default sink. The change alone marks the session as faulted,
    // before any audio has arrived.
    devices->setDefaultSink("headphones");
    EXPECT_TRUE(session->faulted());
    // Installing does not clear the fault, so the delivery below is not counted even though the
    // stream still exists.
    session->install();
    const auto stream = devices->streams().at(0);
    stream->deliver(frames(4410, 2, 0.5f));
    EXPECT_EQ(session->callbacks(), 0);
}

TEST(SystemAudioSessionTest, TheFallbackRecordsAt48kHzStereoAndFailsOnWhatItCannotUse) {
    AudioSink unmonitored = speakers;
    unmonitored.monitorSourceName.clear();
    const auto lonely = server(unmonitored);
    try {
        SystemAudioSession::makeScreen(lonely);
        ADD_FAILURE() << "made a screen session";
    } catch (const SystemCaptureError& error) {
        EXPECT_EQ(error.kind(), SystemCaptureError::Kind::missingDisplay);
    }
    // The missing monitor is noticed before any stream is opened. The tap reports the same sink as
    // a coreAudio failure instead.
    EXPECT_TRUE(lonely->streams().empty());

    const auto devices = server();
    const auto session = SystemAudioSession::makeScreen(devices);
    const auto stream = devices->streams().at(0);
    // The speakers sink runs at 44100 Hz, so this rate is the fallback's own request and not
    // copied from the sink.
    EXPECT_EQ(stream->options().sampleRate, 48000u);
    EXPECT_EQ(stream->options().channels, 2u);
    EXPECT_EQ(stream->connectedSource(), "speakers.monitor");
    const float partialFrame[1] = {1};
    stream->deliverBytes(partialFrame, sizeof partialFrame, 1); // before the install: ignored
    EXPECT_FALSE(session->faulted());
    session->install();
    // The same bytes as before, half of a stereo frame, now count as a fault. The tap skips such a
    // buffer, but the fallback gives up on it.
    stream->deliverBytes(partialFrame, sizeof partialFrame, 1);
    EXPECT_TRUE(session->faulted());
    EXPECT_EQ(session->callbacks(), 0);

    // A server that cannot give 48 kHz stereo floats yields a session already failed.
    const auto resampling = server();
    resampling->setStreamScript("speakers.monitor", {.reportedFormat = RecordStream::Format{44100, 2, true}});
    // makeScreen does not throw here, so a caller has to check faulted() on the session it gets.
    // The reported format differs from the request only in its rate, 44100 instead of 48000.
    EXPECT_TRUE(SystemAudioSession::makeScreen(resampling)->faulted());
}

} // namespace
} // namespace tamsel
