// The realtime side of the capture drain: clock brackets, runs and epochs, mixing and slicing, and
// refused buffers, observed through the chunks that reach the consumer.
#include "Audio/Capture/CaptureDrain.h"
#include "Platform/Testing/ManualClock.h"
#include "tests/Audio/Support/CaptureEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

namespace tamsel {
namespace {

using testing::collect;
using testing::ramp;
using Clock = CaptureDrain::CaptureClock;

constexpr std::uint64_t host0 = 50'000'000'000; // an arbitrary host time
constexpr std::uint64_t epoch = 7'000'000'000;  // continuous minus host clock

// A bracket of width 0 with the continuous clock `epoch` ahead.
Clock at(std::uint64_t hostTime) {
    return Clock(hostTime, hostTime + epoch);
}

// A drain whose thread makes no pass until the test advances its clock: stop() makes the one pass.
struct ManualDrain {
    explicit ManualDrain(double rate, double seconds = 2)
        : clock(std::make_shared<platform::ManualClock>()), drain(rate, seconds, clock),
          stream(drain.start()) {}
    // stop() has to come first: it flushes what is left in the ring and ends the stream, and
    // collect() reads up to that end.
    testing::CaptureEvents finish() {
        drain.stop();
        return collect(stream);
    }
    // Declared in the order they are built: the drain takes the clock and the stream comes from
    // drain.start(), so moving a member would use another before it exists.
    std::shared_ptr<platform::ManualClock> clock;
    CaptureDrain drain;
    AudioEventStream stream;
};

TEST(CaptureClockTest, ReadsANarrowValidBracketAndItsMidpoint) {
    const Clock now = Clock::now();
    EXPECT_LE(now.absoluteBefore, now.absoluteAfter);
    // The continuous clock also counts sleep, so it cannot read less than the host clock taken
    // just before it.
    EXPECT_LE(now.absoluteBefore, now.continuousTime);
    // The width is 11, so the midpoint is 100 + 5, rounded down. A second reading below the first,
    // as in the next line, leaves no midpoint and yields the first.
    EXPECT_EQ(Clock(100, 500, 111).absoluteTime(), 105u);
    EXPECT_EQ(Clock(100, 500, 90).absoluteTime(), 100u);
    EXPECT_EQ(Clock(100, 500), Clock(100, 500, 100));
}

TEST(CaptureDrainTest, ConstructionChecksTheCapacity) {
    // 60 s is accepted below and 60.5 s is not. NaN needs a case of its own because it fails every
    // ordered comparison, so a check written as "too small or too large" would let it through.
    for (const double seconds : {0.0, -1.0, 60.5, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_THROW(CaptureDrain(48000, seconds), std::invalid_argument) << seconds;
    CaptureDrain drain(48000, 60);
    EXPECT_EQ(drain.sourceSampleRate(), 48000);
    drain.stop(); // never started: returns at once
}

TEST(CaptureDrainTest, TheFirstRunStartsAtTheMidpointOfTheMeasuredEpoch) {
    ManualDrain drain(16000);
    const auto samples = ramp(1000);
    // lower bound 5000 − 1010, upper bound 5000 − 1000: the epoch is taken as 3995.
    drain.drain.ingestInterleaved(samples.data(), 1000, 1, 777, Clock(1000, 5000, 1010));
    const auto result = drain.finish();
    ASSERT_TRUE(result.endedNormally());
    const auto chunks = result.chunks();
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].samples, samples);
    EXPECT_EQ(chunks[0].hostTime, 777u);
    ASSERT_TRUE(chunks[0].captureRun);
    // The run's start is the audio's own host time plus the epoch, 777 + 3,995 = 4,772; the
    // bracket around 1,000 serves only to measure the epoch.
    EXPECT_EQ(chunks[0].captureRun->continuousHostTime, 777u + 3995);
    EXPECT_EQ(chunks[0].captureRun->frameOffset, 0);
    EXPECT_EQ(chunks[0].missingFrames, 0);
}

TEST(CaptureDrainTest, APauseOfCallbacksAndAudioStartsANewRunWithoutALoss) {
    ManualDrain drain(48000);
    const auto buffer = ramp(480);
    std::uint64_t host = host0;
    for (int i = 0; i < 10; ++i, host += 10'000'000)
        drain.drain.ingestInterleaved(buffer.data(), 480, 1, host, at(host));
    host += 1'000'000'000; // nothing for a second, and the audio's own time moved on too
    for (int i = 0; i < 10; ++i, host += 10'000'000)
        drain.drain.ingestInterleaved(buffer.data(), 480, 1, host, at(host));

    const auto result = drain.finish();
    ASSERT_TRUE(result.endedNormally());
    EXPECT_EQ(result.events.size(), 2u); // two chunks, no loss record, no dropped event
    const auto chunks = result.chunks();
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_NE(chunks[0].captureRun->id, chunks[1].captureRun->id);
    EXPECT_EQ(chunks[1].hostTime, host0 + 1'100'000'000);
    const std::uint64_t timeline = chunks[0].captureRun->continuousHostTime;
    EXPECT_EQ(chunks[0].captureRun->frame(timeline), 0);
    // The second run starts 1.1 s after the first: 1,600 samples of audio and 16,000 for the
    // pause, which shows only in the runs' positions.
    EXPECT_EQ(chunks[1].captureRun->frame(timeline), 1600 + 16000);
}

TEST(CaptureDrainTest, CallbacksThatKeepComingContinueTheRun) {
    ManualDrain drain(48000);
    const auto buffer = ramp(480);
    std::uint64_t host = host0;
    const auto feed = [&](std::uint64_t hostTime, std::uint64_t callbackTime) {
        drain.drain.ingestInterleaved(buffer.data(), 480, 1, hostTime, at(callbackTime));
    };
    // Neither kind of jump starts a run alone: the second call comes 600 ms late with audio that
    // follows on, and the third leaps 1 s in audio time only 10 ms after the callback before it.
    feed(host, host);
    feed(host + 10'000'000, host + 600'000'000);    // a late callback whose audio follows on
    feed(host + 1'020'000'000, host + 610'000'000); // audio time jumps while callbacks keep coming
    feed(host + 5'000'000, host + 620'000'000);     // audio time falls behind
    feed(host + 40'000'000, host + 630'000'000);
    const auto result = drain.finish();
    ASSERT_TRUE(result.endedNormally());
    std::set<std::uint64_t> runs;
    for (const auto& chunk : result.chunks())
        runs.insert(chunk.captureRun->id);
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(result.chunks().back().captureRun->frameOffset, 0);
    // Five buffers of 480 frames at 48 kHz are 2,400 frames, or 800 samples, so nothing was cut
    // out or padded where the times jumped.
    EXPECT_EQ(result.chunks().back().samples.size(), 800u);
}

TEST(CaptureDrainTest, ASleepStartsARunInTheNewEpoch) {
    ManualDrain drain(16000);
    // 160 frames are 10 ms, so the second buffer follows on by the host clock; only the epoch, an
    // hour larger, tells that time has passed.
    const auto buffer = ramp(160);
    drain.drain.ingestInterleaved(buffer.data(), 160, 1, host0, at(host0));
    // The continuous clock ran on for an hour while the host clock stood still.
    drain.drain.ingestInterleaved(buffer.data(), 160, 1, host0 + 10'000'000,
                                  Clock(host0 + 10'000'000, host0 + 10'000'000 + epoch + 3'600'000'000'000));
    const auto chunks = drain.finish().chunks();
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_NE(chunks[0].captureRun->id, chunks[1].captureRun->id);
    EXPECT_EQ(chunks[1].captureRun->continuousHostTime, host0 + 10'000'000 + epoch + 3'600'000'000'000);
    EXPECT_EQ(chunks[1].captureRun->frame(chunks[0].captureRun->continuousHostTime), 160 + 3600 * 16000);
}

TEST(CaptureDrainTest, StartsNewRunForcesARun) {
    ManualDrain drain(16000);
    const auto buffer = ramp(160);
    drain.drain.ingestInterleaved(buffer.data(), 160, 1, host0, at(host0));
    drain.drain.ingestInterleaved(buffer.data(), 160, 1, host0 + 10'000'000, at(host0 + 10'000'000), true);
    const auto chunks = drain.finish().chunks();
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_NE(chunks[0].captureRun->id, chunks[1].captureRun->id);
    // The forced run begins where the first ended, 160 frames in, so the flag splits the audio
    // without opening a gap.
    EXPECT_EQ(chunks[1].captureRun->frame(chunks[0].captureRun->continuousHostTime), 160);
}

TEST(CaptureDrainTest, MixesChannelsByAveraging) {
    ManualDrain drain(16000);
    const std::vector<float> stereo{0.5f, -0.5f, 0.25f, 0.75f};
    drain.drain.ingestInterleaved(stereo.data(), 2, 2, host0, at(host0));
    const std::vector<float> a{0.3f, 0.0f}, b{0.6f, 1.0f}, c{0.9f, 0.5f};
    const float* planes[] = {a.data(), b.data(), c.data()};
    // Planar input takes the channel count before the frame count, the reverse of the interleaved
    // call. 125,000 ns are the two frames just sent, so this audio stays in the same run and
    // chunk.
    drain.drain.ingestPlanar(planes, 3, 2, host0 + 125'000, at(host0 + 125'000));
    const auto chunks = drain.finish().chunks();
    ASSERT_EQ(chunks.size(), 1u);
    // The floats are compared exactly, so the third value is written as the same sum and division
    // instead of 0.6.
    EXPECT_EQ(chunks[0].samples, (std::vector<float>{0.0f, 0.5f, (0.3f + 0.6f + 0.9f) / 3.0f, 0.5f}));
}

TEST(CaptureDrainTest, ABufferLargerThanTheFreeRoomLosesTheSlicesThatDoNotFit) {
    ManualDrain drain(16000, 0.5); // 8,192 slots
    const auto samples = ramp(10000);
    // Mixed in slices of 4,096, 4,096 and 1,808 frames: the last one does not fit.
    drain.drain.ingestInterleaved(samples.data(), 10000, 1, host0, at(host0));
    const auto result = drain.finish();
    ASSERT_TRUE(result.endedNormally());
    ASSERT_EQ(result.events.size(), 8u);
    const auto chunks = result.chunks();
    ASSERT_EQ(chunks.size(), 7u); // five of 1,600, one of 192, the loss record
    EXPECT_EQ(chunks[5].samples, std::vector<float>(samples.begin() + 8000, samples.begin() + 8192));
    const AudioChunk& loss = chunks[6];
    EXPECT_TRUE(loss.samples.empty());
    // The source is already at 16 kHz, so missing samples and dropped source frames are the same
    // number; at 48 kHz they would differ.
    EXPECT_EQ(loss.missingFrames, 1808);
    EXPECT_EQ(loss.droppedSourceFrames, 1808);
    EXPECT_EQ(loss.captureRun->frameOffset, 8192);
    // The record is placed where the lost audio would have begun: 8,192 frames of 62,500 ns, or
    // 512 ms, after the first.
    EXPECT_EQ(loss.hostTime, host0 + 8192 * 62'500);
    EXPECT_EQ(result.events[7], AudioEvent::dropped(1808));
}

TEST(CaptureDrainTest, UnusableRatesRefuseAllAudio) {
    // A fractional rate, zero and 1 MHz. The constructor accepts them, unlike a bad capacity, and
    // the error reaches the consumer through the stream.
    for (const double rate : {44100.5, 0.0, 1'000'000.0}) {
        ManualDrain drain(rate);
        const auto samples = ramp(1000);
        drain.drain.ingestInterleaved(samples.data(), 1000, 1, host0, at(host0));
        const auto result = drain.finish();
        EXPECT_TRUE(result.events.empty()) << rate;
        EXPECT_EQ(result.errorKind(), CaptureStreamError::Kind::invalidClock) << rate;
    }
}

TEST(CaptureDrainTest, ABadBracketEndsTheStreamAfterTheAudioAcceptedBefore) {
    // In the first bracket the second host reading lies before the first; in the second the
    // continuous clock is behind the host clock.
    for (const Clock bad : {Clock(host0 + 20'000'000, host0 + epoch, host0 + 10'000'000),
                            Clock(host0 + 20'000'000, host0 + 10'000'000)}) {
        ManualDrain drain(16000);
        const auto samples = ramp(320);
        drain.drain.ingestInterleaved(samples.data(), 320, 1, host0, at(host0));
        drain.drain.ingestInterleaved(samples.data(), 320, 1, host0 + 20'000'000, bad);
        // A good bracket after a bad one does not revive the stream: only the first 320 samples
        // arrive.
        drain.drain.ingestInterleaved(samples.data(), 320, 1, host0 + 40'000'000, at(host0 + 40'000'000));
        const auto result = drain.finish();
        ASSERT_EQ(result.chunks().size(), 1u);
        EXPECT_EQ(result.chunks()[0].samples.size(), 320u);
        EXPECT_EQ(result.errorKind(), CaptureStreamError::Kind::invalidClock);
    }
}

TEST(CaptureDrainTest, ANewEpochNeedsANarrowBracket) {
    ManualDrain drain(16000);
    const auto samples = ramp(160);
    // Wider than one 16 kHz frame (62.5 µs): the epoch cannot be measured.
    drain.drain.ingestInterleaved(samples.data(), 160, 1, host0, Clock(host0, host0 + epoch, host0 + 62'501));
    const auto result = drain.finish();
    // There is no earlier epoch to go on with, so the first buffer is refused and nothing precedes
    // the error.
    EXPECT_TRUE(result.events.empty());
    EXPECT_EQ(result.errorKind(), CaptureStreamError::Kind::invalidClock);
}

TEST(CaptureDrainTest, IgnoresEmptyBuffers) {
    ManualDrain drain(16000);
    const float sample = 0.5f;
    drain.drain.ingestInterleaved(&sample, 0, 1, host0, at(host0));
    drain.drain.ingestInterleaved(&sample, 1, 0, host0, at(host0));
    drain.drain.ingestInterleaved(&sample, -1, 1, host0, at(host0));
    // With 2 channels the sample count would overflow a signed 64-bit integer. Such a buffer is
    // skipped like an empty one, without reading past the single float and without failing the
    // stream.
    drain.drain.ingestInterleaved(&sample, std::numeric_limits<std::int64_t>::max(), 2, host0, at(host0));
    const float* planes[] = {&sample};
    drain.drain.ingestPlanar(planes, 0, 1, host0, at(host0));
    const auto result = drain.finish();
    EXPECT_TRUE(result.events.empty());
    EXPECT_TRUE(result.endedNormally());
}

} // namespace
} // namespace tamsel
