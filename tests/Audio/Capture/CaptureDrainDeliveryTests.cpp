// The asynchronous side of the capture drain: chunking, exact sample counts, losses, and the ways a
// stream ends.
#include "Audio/Capture/AudioChunk.h"
#include "Audio/Capture/CaptureDrain.h"
#include "Platform/Testing/ManualClock.h"
#include "tests/Audio/Support/CaptureEvents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <stdexcept>
#include <thread>

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using testing::collect;
using testing::ramp;
using Clock = CaptureDrain::CaptureClock;

constexpr std::uint64_t deliveryHost0 = 80'000'000'000;
constexpr std::uint64_t deliveryEpoch = 3'000'000'000;

// A bracket of width 0: without a third argument the second host reading equals the first, so the
// epoch comes out as exactly deliveryEpoch.
Clock deliveryAt(std::uint64_t hostTime) {
    return Clock(hostTime, hostTime + deliveryEpoch);
}

std::int64_t samplesIn(const std::vector<AudioChunk>& chunks) {
    std::int64_t total = 0;
    for (const auto& chunk : chunks)
        total += static_cast<std::int64_t>(chunk.samples.size());
    return total;
}

// Runs on the real clock with a second thread, so passes may fall anywhere between the 25 buffers;
// the chunk boundaries must not depend on where. 4,000 samples give 1,600, 1,600 and, once stop()
// flushes the rest, 800.
TEST(CaptureDrainDeliveryTest, AProducerThreadsAudioArrivesInChunksOf1600) {
    CaptureDrain drain(16000, 2);
    auto stream = drain.start();
    const auto samples = ramp(4000);
    std::thread producer([&] {
        const std::uint64_t start = Clock::now().absoluteTime();
        // 160 frames last 10 ms, so the host times follow on without a gap and the audio stays in
        // one run.
        for (std::size_t done = 0; done < 4000; done += 160)
            drain.ingestInterleaved(samples.data() + done, 160, 1, start + done * 62'500);
    });
    producer.join();
    drain.stop();

    const auto result = collect(stream);
    ASSERT_TRUE(result.endedNormally());
    const auto chunks = result.chunks();
    ASSERT_EQ(chunks.size(), 3u);
    const std::int64_t sizes[] = {1600, 1600, 800};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(static_cast<std::int64_t>(chunks[i].samples.size()), sizes[i]);
        EXPECT_EQ(chunks[i].captureRun->frameOffset, static_cast<std::int64_t>(1600 * i));
        EXPECT_EQ(chunks[i].captureRun->id, chunks[0].captureRun->id);
        EXPECT_EQ(chunks[i].captureRun->continuousHostTime, chunks[0].captureRun->continuousHostTime);
        EXPECT_EQ(chunks[i].hostTime, chunks[0].hostTime + 1600 * i * 62'500);
        EXPECT_EQ(chunks[i].samples,
                  std::vector<float>(samples.begin() + 1600 * i, samples.begin() + 1600 * i + sizes[i]));
    }
}

// The sample count is rounded down once over the whole run, not per buffer: 4,799 frames are
// 1,599.67 samples and give 1,599, and 47 frames are 15.67 and give 15.
TEST(CaptureDrainDeliveryTest, A48kHzRunDeliversExactlyItsSpanIn16kHzSamples) {
    struct Case {
        std::int64_t frames;
        std::int64_t expected;
    };
    for (const Case c : {Case{48000, 16000}, Case{4799, 1599}, Case{47, 15}}) {
        CaptureDrain drain(48000, 2);
        auto stream = drain.start();
        std::vector<float> stereo(2 * 480, 0.25f);
        std::uint64_t host = deliveryHost0;
        for (std::int64_t done = 0; done < c.frames; done += 480, host += 10'000'000) {
            // The last buffer carries what is left: for 4,799 frames, nine full buffers and one of
            // 479.
            const std::int64_t frames = std::min<std::int64_t>(480, c.frames - done);
            drain.ingestInterleaved(stereo.data(), frames, 2, host);
        }
        drain.stop();
        const auto result = collect(stream);
        ASSERT_TRUE(result.endedNormally());
        const auto chunks = result.chunks();
        EXPECT_EQ(samplesIn(chunks), c.expected) << c.frames;
        for (std::size_t i = 0; i + 1 < chunks.size(); ++i)
            EXPECT_EQ(chunks[i].samples.size(), 1600u);
    }
}

// A drain thread parked on a manual clock: each pass happens only when the test advances time.
class StalledDrainTest : public ::testing::Test {
protected:
    void pass() {
        // The thread has to be asleep before time moves, so that the advance is what wakes it. A
        // failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(clock->waitForSleepers(1));
        clock->advance(10ms);
        ASSERT_TRUE(clock->waitForSleepers(1)); // the pass is over once the thread sleeps again
    }
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
};

// The drain stalls for 3 s while a 48 kHz source keeps delivering buffers of 480 frames into 2 s of ring
// (131,072 slots). The consumer reads nothing until the end, so every event must fit in the stream.
TEST_F(StalledDrainTest, AStalledDrainSendsTheAudioThatFitOneLossRecordAndTheRunThatFollows) {
    CaptureDrain drain(48000, 2, clock);
    auto stream = drain.start();
    const std::vector<float> buffer(480, 0.1f);
    std::uint64_t host = deliveryHost0;
    // 300 buffers of 480 are 144,000 frames, or 3 s. The clock stands still, so nothing leaves the
    // ring: 273 buffers and 32 frames of the next fill its 131,072 slots, and 12,928 frames are
    // lost.
    for (int i = 0; i < 300; ++i, host += 10'000'000)
        drain.ingestInterleaved(buffer.data(), 480, 1, host, deliveryAt(host));
    // This one pass empties the ring, so the ten buffers that follow have room again.
    pass();
    for (int i = 0; i < 10; ++i, host += 10'000'000)
        drain.ingestInterleaved(buffer.data(), 480, 1, host, deliveryAt(host));
    drain.stop();

    const auto result = collect(stream);
    ASSERT_TRUE(result.endedNormally());
    ASSERT_EQ(result.events.size(), 31u);
    std::vector<AudioChunk> chunks;
    for (int i = 0; i < 28; ++i)
        chunks.push_back(*result.events[i].chunkIfAny());
    // 131,072 source frames fit: 43,690 samples at 16 kHz, the last 490 of them completing the run.
    EXPECT_EQ(samplesIn(chunks), 43690);
    EXPECT_EQ(chunks.back().samples.size(), 490u);
    const std::uint64_t firstRun = chunks[0].captureRun->id;
    const std::uint64_t timeline = chunks[0].captureRun->continuousHostTime;
    EXPECT_EQ(timeline, deliveryHost0 + deliveryEpoch);

    // The rest of buffer 274 and the 26 buffers after it: one record and one dropped event.
    const AudioChunk* record = result.events[28].chunkIfAny();
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->samples.empty());
    EXPECT_EQ(record->captureRun->frame(timeline), 43690);
    // The gap is measured between positions on the timeline, from sample 43,690 to 48,000, which
    // is 4,310; a third of the 12,928 dropped frames would round down to 4,309 and leave the
    // timeline one short.
    EXPECT_EQ(record->missingFrames, 48000 - 43690);
    EXPECT_EQ(record->droppedSourceFrames, 300 * 480 - 131072);
    EXPECT_EQ(result.events[29], AudioEvent::dropped(300 * 480 - 131072));

    // Audio after the stall continues right after the loss record, in a run of its own.
    const AudioChunk* resumed = result.events[30].chunkIfAny();
    ASSERT_NE(resumed, nullptr);
    EXPECT_EQ(resumed->samples.size(), 1600u);
    // The new run keeps the first run's start time and carries its position in frameOffset, which
    // is why both values are 48,000.
    EXPECT_EQ(resumed->captureRun->frame(timeline), 48000);
    EXPECT_EQ(resumed->captureRun->frameOffset, 48000);
    EXPECT_EQ(record->captureRun->id, firstRun);
    EXPECT_NE(resumed->captureRun->id, firstRun);
    EXPECT_EQ(resumed->hostTime, deliveryHost0 + AudioChunk::hostTicks(144000, 48000));
}

// Losses are merged only where nothing lies between them: a new run in between keeps them apart.
TEST_F(StalledDrainTest, LossesOfDifferentRunsStayApart) {
    CaptureDrain drain(48000, 0.5, clock); // 32,768 slots
    auto stream = drain.start();
    const std::vector<float> buffer(480, 0.1f);
    std::uint64_t host = deliveryHost0;
    // No pass runs in this test before stop(), so the ring stays full from buffer 69 on: 68
    // buffers and 128 frames fit, and 352 frames of buffer 69 are lost.
    for (int i = 0; i < 72; ++i, host += 10'000'000)
        drain.ingestInterleaved(buffer.data(), 480, 1, host, deliveryAt(host));
    for (int i = 0; i < 3; ++i, host += 10'000'000)
        drain.ingestInterleaved(buffer.data(), 480, 1, host, deliveryAt(host), i == 0);
    drain.stop();

    const auto result = collect(stream);
    ASSERT_TRUE(result.endedNormally());
    std::vector<std::int64_t> dropped;
    for (const AudioEvent& event : result.events) {
        if (const AudioChunk* chunk = event.chunkIfAny(); chunk && chunk->samples.empty())
            dropped.push_back(chunk->droppedSourceFrames);
    }
    // The rest of buffer 69 with buffers 70 to 72, then the three buffers of the forced new run.
    EXPECT_EQ(dropped, (std::vector<std::int64_t>{352 + 3 * 480, 3 * 480}));
}

TEST_F(StalledDrainTest, TooManyUnreadMarkersEndTheStreamWithMetadataOverflow) {
    // The ring has ample room for the 4,800 + 300 frames, so it is the number of markers and not
    // the audio that becomes too much.
    CaptureDrain drain(48000, 2, clock);
    auto stream = drain.start();
    const std::vector<float> buffer(4800, 0.1f);
    drain.ingestInterleaved(buffer.data(), 4800, 1, deliveryHost0, deliveryAt(deliveryHost0));
    // Runs of one frame carry no 16 kHz sample, so only the markers pile up.
    std::uint64_t host = deliveryHost0 + 100'000'000;
    for (int i = 0; i < 300; ++i, host += 1'000'000)
        drain.ingestInterleaved(buffer.data(), 1, 1, host, deliveryAt(host), true);
    drain.stop();
    const auto result = collect(stream);
    ASSERT_EQ(result.events.size(), 1u);
    EXPECT_EQ(result.chunks()[0].samples.size(), 1600u);
    EXPECT_EQ(result.errorKind(), CaptureStreamError::Kind::metadataOverflow);
}

TEST_F(StalledDrainTest, AConsumerThatReadsNothingGetsTheFirst64EventsThenBufferOverflow) {
    // 60 s of ring hold the 104,000 frames easily, so the limit met here is that of the stream's
    // unread events: chunk 65 finds 64 waiting.
    CaptureDrain drain(16000, 60, clock);
    auto stream = drain.start();
    const auto samples = ramp(65 * 1600);
    drain.ingestInterleaved(samples.data(), 65 * 1600, 1, deliveryHost0, deliveryAt(deliveryHost0));
    drain.stop();
    const auto result = collect(stream);
    ASSERT_EQ(result.events.size(), 64u);
    EXPECT_EQ(result.chunks()[63].captureRun->frameOffset, 63 * 1600);
    EXPECT_EQ(result.errorKind(), CaptureStreamError::Kind::bufferOverflow);
}

TEST_F(StalledDrainTest, FailDeliversTheRemainingAudioThenTheFirstError) {
    CaptureDrain drain(16000, 2, clock);
    auto stream = drain.start();
    const auto samples = ramp(2000);
    drain.ingestInterleaved(samples.data(), 2000, 1, deliveryHost0, deliveryAt(deliveryHost0));
    // Neither call discards the 2,000 samples still in the ring: they are delivered before the
    // error ends the stream, and the second error is dropped.
    drain.fail(std::make_exception_ptr(std::runtime_error("first")));
    drain.fail(std::make_exception_ptr(std::runtime_error("second")));
    drain.stop();
    const auto result = collect(stream);
    EXPECT_EQ(samplesIn(result.chunks()), 2000);
    ASSERT_TRUE(result.error);
    try {
        std::rethrow_exception(result.error);
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "first");
    }
}

TEST_F(StalledDrainTest, AudioIngestedBeforeStartWaitsInTheRing) {
    CaptureDrain drain(16000, 2, clock);
    const auto samples = ramp(1000);
    drain.ingestInterleaved(samples.data(), 1000, 1, deliveryHost0, deliveryAt(deliveryHost0));
    auto stream = drain.start();
    // 1,000 samples are less than a chunk, so the pass and stop() together must yield a single
    // short one.
    pass();
    drain.stop();
    const auto chunks = collect(stream).chunks();
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].samples, samples);
    EXPECT_THROW(drain.start(), std::logic_error);
}

TEST_F(StalledDrainTest, AnAbandonedStreamEndsTheDrainThread) {
    CaptureDrain drain(16000, 2, clock);
    { auto stream = drain.start(); }
    // The stream is already destroyed here. A full 1,600 samples give the next pass a chunk to
    // yield, which is how the thread finds out that nobody reads.
    const auto samples = ramp(1600);
    drain.ingestInterleaved(samples.data(), 1600, 1, deliveryHost0, deliveryAt(deliveryHost0));
    // pass() would not do here: its second wait is for a thread that sleeps again, and this one
    // ends instead.
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(10ms);
    drain.stop(); // the thread ended at its first yield; stop() only collects it
}

TEST(CaptureDrainRunIDTest, IdsIncreaseAndAWrappedCounterFails) {
    const std::uint64_t first = CaptureDrain::takeRunID();
    EXPECT_EQ(CaptureDrain::takeRunID(), first + 1);
    // The counter is shared by all drains of the process, so it is put back below; the checks
    // between are EXPECT ones, which go on after a failure and let the restore run.
    const std::uint64_t saved = CaptureDrain::runIDs.load();
    CaptureDrain::runIDs.store(std::numeric_limits<std::uint64_t>::max());
    // A failed take must not let the next one start over with ids that earlier runs already carry.
    EXPECT_THROW(CaptureDrain::takeRunID(), CaptureStreamError);
    EXPECT_THROW(CaptureDrain::takeRunID(), CaptureStreamError); // the id would be 0
    CaptureDrain::runIDs.store(saved);
}

} // namespace
} // namespace tamsel
