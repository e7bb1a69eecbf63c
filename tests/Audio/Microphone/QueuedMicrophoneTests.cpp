// The stream input of the microphone: runs, the prepared stream, validation, the realtime callback's
// checks and the ways a stop ends.
#include "Audio/Microphone/QueuedMicrophone.h"
#include "Platform/Foundation/CancellationError.h"
#include "Platform/Testing/FakeAudioDevices.h"
#include "Platform/Testing/ManualClock.h"
#include "tests/Audio/Support/MicrophoneRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using Failure = QueuedMicrophoneFailure;
using Operation = QueuedMicrophone::Operation;
using QueueRun = QueuedMicrophoneRun;
using Status = QueuedMicrophone::Status;
using StopReason = QueuedMicrophone::StopReason;

// Takes single runs through a QueuedMicrophone on fake devices. A run is started, fed buffers
// directly through the fake stream, and stopped; the outcome is then read from the run, which
// carries its status, failure, callback count and level, and from the stream, which shows whether
// it was kept or disconnected. The list of streams also holds the disconnected ones, in the order
// they were made, so an index keeps its meaning through a test and the size of the list tells
// whether a stream was reused.
class QueuedMicrophoneTest : public ::testing::Test {
protected:
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<platform::FakeAudioDevices> devices = platform::FakeAudioDevices::make();
    std::unique_ptr<QueuedMicrophone> microphone = std::make_unique<QueuedMicrophone>(devices, clock);

    // Every call gives a new run with its own drain, since a run can be started only once. 16000
    // is the rate that the microphone accepts; another rate is passed to provoke a refusal.
    std::shared_ptr<QueueRun> makeRun(const std::string& uid = "mic", double rate = 16000) {
        return std::make_shared<QueueRun>(uid, std::make_shared<CaptureDrain>(rate, 2, clock));
    }
    std::shared_ptr<platform::FakeRecordStream> stream(std::size_t index) {
        const auto all = devices->streams();
        return index < all.size() ? all[index] : nullptr;
    }
    // Turns a thrown failure into a value to compare, with nullopt for a start that succeeded. A
    // CancellationError is not caught here and would fail the test.
    static std::optional<Failure> startFailure(QueuedMicrophone& microphone,
                                               const std::shared_ptr<QueueRun>& run) {
        try {
            microphone.start(run);
        } catch (const Failure& failure) {
            return failure;
        }
        return std::nullopt;
    }
};

TEST_F(QueuedMicrophoneTest, AStreamIsKeptPreparedOnlyAfterACleanFinish) {
    auto first = makeRun();
    microphone->start(first);
    ASSERT_EQ(devices->streams().size(), 1u);
    EXPECT_EQ(stream(0)->connectedSource(), "mic");
    // 1280 bytes are 320 mono float samples, 20 ms at 16 kHz.
    EXPECT_EQ(stream(0)->maximumBufferBytes(), 1280u);
    EXPECT_TRUE(stream(0)->isRunning());
    EXPECT_EQ(first->status(), Status::started);
    EXPECT_TRUE(first->validated);
    EXPECT_EQ(first->boundUID(), "mic");
    EXPECT_FALSE(first->reuse);

    microphone->stop(first, true, StopReason::finish);
    EXPECT_EQ(first->status(), Status::stopped);
    EXPECT_EQ(stream(0)->stops(), (std::vector<bool>{false, true})); // graceful, then at once
    EXPECT_FALSE(stream(0)->isDisconnected());

    auto second = makeRun();
    microphone->start(second);
    EXPECT_TRUE(second->reuse);
    EXPECT_EQ(devices->streams().size(), 1u);
    EXPECT_EQ(stream(0)->startCount(), 2);

    // A cancel never keeps the stream.
    microphone->stop(second, true, StopReason::cancel);
    EXPECT_TRUE(stream(0)->isDisconnected());

    auto third = makeRun();
    microphone->start(third);
    EXPECT_FALSE(third->reuse);
    microphone->stop(third, true, StopReason::finish);
    // Preparing another device replaces the prepared stream.
    microphone->prepare("other");
    // Stream 0 was lost to the cancel, stream 1 served the third run and was kept by its finish,
    // and stream 2 belongs to the other device.
    ASSERT_EQ(devices->streams().size(), 3u);
    EXPECT_TRUE(stream(1)->isDisconnected());
    EXPECT_EQ(stream(2)->connectedSource(), "other");
    EXPECT_FALSE(stream(2)->isRunning());
}

TEST_F(QueuedMicrophoneTest, ARunStartsOnceAndASecondRunWaitsItsTurn) {
    auto first = makeRun();
    microphone->start(first);
    EXPECT_EQ(startFailure(*microphone, first), Failure::reusedRun());
    // The refused second start is thrown to the caller but not recorded, because the same run is
    // still recording and must not be marked as failed.
    EXPECT_EQ(first->failure(), std::nullopt);

    auto second = makeRun("other");
    EXPECT_EQ(startFailure(*microphone, second), Failure::busy());
    // Here the refusal is recorded, as this run has no stream. The first run goes on undisturbed
    // and still counts its next buffer.
    EXPECT_EQ(second->failure(), Failure::busy());
    EXPECT_EQ(devices->streams().size(), 1u);
    EXPECT_TRUE(testing::MicrophoneRig::speak(*stream(0), 320));
    EXPECT_EQ(first->callbacks, 1u);
}

TEST_F(QueuedMicrophoneTest, TheStreamMustBindToTheRequestedDeviceInTheCaptureFormat) {
    EXPECT_EQ(startFailure(*microphone, makeRun("")), Failure::invalidUID());

    auto wide = makeRun("mic", 48000);
    EXPECT_EQ(startFailure(*microphone, wide), Failure::invalidDrainFormat());
    EXPECT_TRUE(devices->streams().empty()); // refused before any stream was made

    platform::FakeRecordStream::Script elsewhere;
    elsewhere.reportedSource = "somewhere-else";
    devices->setStreamScript("moved", elsewhere);
    // Connecting succeeded, but the stream reports another source than the one asked for. This
    // shows only after the stream exists, so it has to be disconnected again.
    EXPECT_EQ(startFailure(*microphone, makeRun("moved")), Failure::invalidUID());
    EXPECT_TRUE(stream(0)->isDisconnected());

    platform::FakeRecordStream::Script stereo;
    stereo.reportedFormat = platform::RecordStream::Format{16000, 2, true};
    devices->setStreamScript("stereo", stereo);
    EXPECT_EQ(startFailure(*microphone, makeRun("stereo")), Failure::invalidDrainFormat());

    platform::FakeRecordStream::Script refused;
    refused.connectError = 5;
    devices->setStreamScript("refused", refused);
    const auto binding = startFailure(*microphone, makeRun("refused"));
    ASSERT_TRUE(binding);
    EXPECT_EQ(*binding, Failure::native(Operation::bindDevice, 5));
    EXPECT_STREQ(binding->what(), "Microphone bindDevice failed (5).");
    EXPECT_TRUE(binding->isRecoverable());

    platform::FakeRecordStream::Script stuck;
    stuck.startError = 9;
    devices->setStreamScript("stuck", stuck);
    auto run = makeRun("stuck");
    EXPECT_EQ(startFailure(*microphone, run), Failure::native(Operation::start, 9));
    EXPECT_EQ(run->failure(), Failure::native(Operation::start, 9));
    // A stream that bound correctly but failed to start is not kept as the prepared one.
    EXPECT_TRUE(devices->streams().back()->isDisconnected());

    devices->setStreamCreationError(3);
    EXPECT_EQ(startFailure(*microphone, makeRun()), Failure::native(Operation::create, 3));
}

TEST_F(QueuedMicrophoneTest, AStopOrCancellationBeforeTheStartAbortsWithoutTouchingAStream) {
    auto stopped = makeRun();
    microphone->stop(stopped, false, StopReason::cancel);
    // A stop that comes before the start settles the run: the later start finds it aborted and
    // throws. Cancelling is not a failure, so none is recorded.
    EXPECT_EQ(stopped->status(), Status::aborted);
    EXPECT_THROW(microphone->start(stopped), platform::CancellationError);
    EXPECT_EQ(stopped->failure(), std::nullopt);

    std::stop_source cancelled;
    cancelled.request_stop();
    auto run = makeRun();
    EXPECT_THROW(microphone->start(run, cancelled.get_token()), platform::CancellationError);
    EXPECT_EQ(run->status(), Status::aborted);
    EXPECT_THROW(microphone->prepare("mic", cancelled.get_token()), platform::CancellationError);
    EXPECT_TRUE(devices->streams().empty());
}

TEST_F(QueuedMicrophoneTest, TheCallbackCountsAndMetersOnlyValidNonEmptyBuffers) {
    auto run = makeRun();
    microphone->start(run);
    auto& input = *stream(0);
    const std::vector<float> silence(320, 0.0f);
    EXPECT_TRUE(input.deliverBytes(silence.data(), 0, 1'000'000)); // given back, not counted
    EXPECT_EQ(run->callbacks, 0u);
    EXPECT_EQ(run->levelValue(), -160.0f);
    EXPECT_TRUE(input.deliverBytes(silence.data(), 1280, 1'000'000));
    EXPECT_EQ(run->callbacks, 1u);
    // Silence and no buffer both read -160, so only the callback count tells them apart.
    EXPECT_EQ(run->levelValue(), -160.0f);
    const std::vector<float> loud(320, 1.0f);
    EXPECT_TRUE(input.deliverBytes(loud.data(), 1280, 1'020'000'000));
    // Full scale is 0 dB. The reading is of this buffer alone; averaged with the silent one before
    // it, it would be about -3 dB.
    EXPECT_FLOAT_EQ(run->levelValue(), 0.0f);
}

TEST_F(QueuedMicrophoneTest, ABadBufferFailsTheRunAndTheStreamRunsDry) {
    std::vector<float> samples(400, 0.5f);
    struct Case {
        std::size_t bytes;
        std::uint64_t hostTime;
        bool poison;
        Failure expected;
    };
    // In order: 1278 bytes are 319.5 samples, not a whole number; 1284 bytes are 321 samples, one
    // more than the buffer limit of 320; the third has a valid size but contains NaN; the fourth
    // has good samples but a host time of zero.
    const Case cases[] = {{1278, 1'000'000, false, Failure::invalidBuffer()},
                          {1284, 1'000'000, false, Failure::invalidBuffer()},
                          {1280, 1'000'000, true, Failure::invalidBuffer()},
                          {1280, 0, false, Failure::invalidTiming()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Written on every pass, so the NaN of the third case does not remain for the fourth.
        samples[7] = c.poison ? std::numeric_limits<float>::quiet_NaN() : 0.5f;
        auto run = makeRun();
        microphone->start(run);
        auto input = devices->streams().back();
        EXPECT_FALSE(input->deliverBytes(samples.data(), c.bytes, c.hostTime));
        EXPECT_EQ(run->failure(), c.expected);
        // The first failure is final. In the last case this buffer even has a valid size, samples
        // and time, 20'000'000 instead of 0, and is still refused.
        EXPECT_FALSE(input->deliverBytes(samples.data(), 1280, c.hostTime + 20'000'000)); // dry
        EXPECT_EQ(run->callbacks, 0u);
        microphone->stop(run, true, StopReason::finish);
        EXPECT_TRUE(input->isDisconnected()); // a failed run never keeps its stream
    }
}

TEST_F(QueuedMicrophoneTest, AStreamMovedOffItsDeviceFailsTheRunRecoverably) {
    auto run = makeRun();
    microphone->start(run);
    stream(0)->notify(platform::RecordStream::Notice::moved);
    // The notice is enough to refuse the next buffer, although its size is valid: its audio may
    // already come from another device.
    EXPECT_FALSE(testing::MicrophoneRig::speak(*stream(0), 320));
    EXPECT_EQ(run->failure(), Failure::invalidUID());
}

TEST_F(QueuedMicrophoneTest, AGracefulStopThatNeverEndsLosesTheTailAfterHalfASecond) {
    platform::FakeRecordStream::Script lingering;
    lingering.keepsRunning = true;
    devices->setStreamScript("", lingering);
    auto run = makeRun();
    microphone->start(run);
    // The stop sleeps on the manual clock, so it needs a thread of its own while the test moves
    // the time.
    std::thread stopper([&] { microphone->stop(run, true, StopReason::finish); });
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(499ms);
    // After 499 ms the stop must still be waiting; the last millisecond completes the half second
    // and lets it return.
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(1ms);
    stopper.join();
    EXPECT_EQ(run->failure(), Failure::nativeTailLost());
    // The reason was finish, but the lost tail makes the run a failed one, so its stream is not
    // kept.
    EXPECT_TRUE(stream(0)->isDisconnected());
    EXPECT_EQ(run->status(), Status::stopped);
}

TEST_F(QueuedMicrophoneTest, FailureWordsRoundTrip) {
    for (const Failure& failure :
         {Failure::native(Operation::dispose, -50), Failure::invalidTiming(), Failure::nativeTailLost()})
        EXPECT_EQ(Failure::decode(failure.word()), failure);
    // The operation, 8 for dispose, is in the upper 32 bits and the code in the lower 32 as two's
    // complement: -50 becomes 0xFFFFFFCE. The code must be cut to 32 bits first, or the sign bits
    // of a negative one would overwrite the operation.
    EXPECT_EQ(Failure::native(Operation::dispose, -50).word(), (std::uint64_t{8} << 32) | 0xFFFFFFCEu);
    // A zero word means no failure, so no real failure may encode to zero. An unknown operation
    // such as 99 also decodes to nothing.
    EXPECT_EQ(Failure::decode(0), std::nullopt);
    EXPECT_EQ(Failure::decode(std::uint64_t{99} << 32), std::nullopt);
    // Being native does not make a failure recoverable: the bindDevice failure above is, this one
    // is not.
    EXPECT_FALSE(Failure::native(Operation::allocateBuffer, 1).isRecoverable());
    EXPECT_FALSE(Failure::busy().isRecoverable());
}

} // namespace
} // namespace tamsel
