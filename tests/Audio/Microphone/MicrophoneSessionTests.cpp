// Microphone sessions: opening and refusing them, consumers joining and leaving, the level, and how a
// session ends for its consumers.
#include "Audio/Capture/CaptureStreamError.h"
#include "Audio/Capture/InputLevel.h"
#include "Audio/Capture/PermissionRequired.h"
#include "Audio/Microphone/Microphone.h"
#include "Audio/Microphone/MicrophoneConsumers.h"
#include "tests/Audio/Support/MicrophoneRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <thread>

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using testing::collectGuarded;
using testing::errorOf;
using testing::isChunkOf;
using testing::MicrophoneRig;
using testing::nextEvent;

// Runs whole sessions of a Microphone on fake devices, permissions and a manual clock. Audio moves
// in two steps: speak puts samples into the fake stream, and advancing the clock then wakes the
// sleeping tasks that deliver chunks and levels. Tests that need a call held halfway run it on
// another thread and wait for a visible sign of progress before they act. The end of a session is
// read from its event streams, which finish normally after a clean stop and with an error after a
// failure or an interruption. The last two tests check the level arithmetic and the consumer
// buffers without a microphone.
class MicrophoneSessionTest : public testing::MicrophoneTest {
protected:
    Microphone::SessionStart openRunning() { return rig.openRunning(*microphone); }
};

TEST_F(MicrophoneSessionTest, ASecondUserAttachesToTheRunningSessionAndLeavesWithoutEndingIt) {
    EXPECT_EQ(microphone->state(), Microphone::State::idle());
    // With no session to join, attach throws; it does not open one itself.
    EXPECT_THROW(microphone->attach(), MicrophoneStartError);

    auto session = openRunning();
    EXPECT_EQ(microphone->state(), Microphone::State::running(false));
    try {
        microphone->startSession(false);
        FAIL() << "a second session opened";
    } catch (const MicrophoneStartError& error) {
        EXPECT_EQ(error.kind(), MicrophoneStartError::Kind::alreadyRunning);
        EXPECT_STREQ(error.what(), "Microphone capture is already running.");
    }

    auto late = microphone->attach();
    auto input = rig.devices->streams().back();
    ASSERT_TRUE(MicrophoneRig::speak(*input));
    rig.advance(2, 10ms);
    EXPECT_TRUE(isChunkOf(nextEvent(session.events), 1600));
    // Each consumer has a stream of its own, so reading the chunk from the first does not take it
    // from the second.
    EXPECT_TRUE(isChunkOf(nextEvent(late), 1600));

    late.cancel();
    ASSERT_TRUE(MicrophoneRig::speak(*input));
    rig.advance(2, 10ms);
    EXPECT_TRUE(isChunkOf(nextEvent(session.events), 1600));
    EXPECT_EQ(microphone->state(), Microphone::State::running(false));

    // Only the session's own id stops it.
    microphone->stop(platform::UUID::random());
    EXPECT_EQ(microphone->state(), Microphone::State::running(false));
    microphone->stop(session.id);
    EXPECT_EQ(microphone->state(), Microphone::State::idle());
    const auto rest = collectGuarded(session.events);
    EXPECT_TRUE(rest.endedNormally());
    // Both outcomes are accepted, because a clean finish may keep the stream connected for reuse.
    // It must not be connected and still running.
    EXPECT_TRUE(input->isDisconnected() || !input->isRunning());

    // A new session has a new id and does not carry the old consumers over.
    auto next = microphone->startSession(false);
    EXPECT_NE(next.id, session.id);
}

TEST_F(MicrophoneSessionTest, AStoppedSessionEndsItsStreamsAfterTheQueuedEventsAndKeepsTheStreamPrepared) {
    auto session = openRunning();
    auto input = rig.devices->streams().back();
    // 800 samples are half of the 1600 seen in a usual chunk, and the clock is not advanced, so
    // they are still undelivered when the stop comes. They must arrive as one short chunk.
    ASSERT_TRUE(MicrophoneRig::speak(*input, 800));
    microphone->stop();
    // The drain's last pass delivers what was in its ring before the stream ends.
    const auto rest = collectGuarded(session.events);
    EXPECT_TRUE(rest.endedNormally());
    ASSERT_EQ(rest.chunks().size(), 1u);
    EXPECT_EQ(rest.chunks()[0].samples.size(), 800u);
    EXPECT_FALSE(input->isDisconnected()); // a clean finish keeps it for the next session
    EXPECT_EQ(microphone->state(), Microphone::State::idle());
}

TEST_F(MicrophoneSessionTest, TheTeardownRefusesNewcomersAndSecondStoppersWaitForIt) {
    auto session = openRunning();
    // A stream that never finishes its graceful stop holds the teardown for half a second.
    platform::FakeRecordStream::Script lingering;
    lingering.keepsRunning = true;
    auto input = rig.devices->streams().back();
    // The script is set after the session has started, so the start goes normally and only the
    // stop is held up.
    input->setScript(lingering);

    auto first = std::async(std::launch::async, [&] { microphone->stop(); });
    // Once the graceful stop is under way the level task has ended: the sleepers are the drain and the
    // stop waiting for the stream.
    ASSERT_TRUE(rig.devices->waitUntil([&] { return !input->stops().empty(); }));
    ASSERT_TRUE(rig.clock->waitForSleepers(2));
    EXPECT_EQ(microphone->state(), Microphone::State::running(false));
    EXPECT_THROW(microphone->attach(), MicrophoneStartError);
    EXPECT_THROW(microphone->startSession(false), MicrophoneStartError);
    // This stop names the session that is already ending. It must neither fail nor begin a second
    // teardown, but return when the first one is done.
    auto second = std::async(std::launch::async, [&] { microphone->stop(session.id); });
    // Time may move only once the stop is asleep. If its wait began after this step, the half
    // second would count from the later time and both get calls below would block.
    rig.clock->advance(500ms);
    first.get();
    second.get();
    EXPECT_EQ(microphone->state(), Microphone::State::idle());
    // The lost tail is the run's failure, and so the end of every stream.
    const auto rest = collectGuarded(session.events);
    EXPECT_EQ(errorOf<QueuedMicrophoneFailure>(rest.error), QueuedMicrophoneFailure::nativeTailLost());
}

TEST_F(MicrophoneSessionTest, PermissionIsAskedOnceAndARefusalLeavesTheMicrophoneIdle) {
    rig.permissions->setMicrophoneAuthorization(platform::CaptureAuthorization::notDetermined);
    rig.permissions->setMicrophoneAnswer(false);
    try {
        microphone->startSession(false);
        FAIL() << "opened without permission";
    } catch (const PermissionRequired& error) {
        EXPECT_EQ(error.permission(), Permission::microphone);
    }
    // The one question was asked and answered with no. After the refusal no route listener may
    // stay registered either, or it would go on reacting without a session.
    EXPECT_EQ(rig.permissions->microphoneRequests(), 1);
    EXPECT_EQ(microphone->state(), Microphone::State::idle());
    EXPECT_EQ(rig.devices->listenerCount(), 0u);

    rig.permissions->setMicrophoneAuthorization(platform::CaptureAuthorization::denied);
    EXPECT_THROW(microphone->startSession(false), PermissionRequired);
    // A permission already denied is refused without a question, so the count stays at one.
    EXPECT_EQ(rig.permissions->microphoneRequests(), 1);
}

TEST_F(MicrophoneSessionTest, ASessionOpenedWhileThePermissionQuestionWasOpenWins) {
    rig.permissions->setMicrophoneAuthorization(platform::CaptureAuthorization::notDetermined);
    std::promise<void> asked;
    std::promise<void> answer;
    // The handler runs inside the first startSession call: it reports that the question is open,
    // then blocks until the test answers. This fixes the order of the two calls without any
    // sleeping.
    rig.permissions->setMicrophoneRequestHandler([&] {
        asked.set_value();
        answer.get_future().wait();
        return true;
    });
    auto waiting = std::async(std::launch::async, [&] { return microphone->startSession(false); });
    asked.get_future().wait();
    // If the second call entered the old handler, its set_value on the same promise would throw.
    rig.permissions->setMicrophoneRequestHandler(nullptr); // granted already by now
    rig.permissions->setMicrophoneAuthorization(platform::CaptureAuthorization::authorized);
    // This call has to return while the first is still waiting for its answer, so the question
    // must not be asked under a lock that a start needs.
    auto winner = microphone->startSession(false);
    answer.set_value();
    // The first call is told yes, but must look at the state again after the question. It finds
    // the winner's session and throws instead of replacing it.
    EXPECT_THROW(waiting.get(), MicrophoneStartError);
    EXPECT_EQ(microphone->state(), Microphone::State::running(false));
}

TEST_F(MicrophoneSessionTest, StoppingWhileInterruptedEndsEveryStreamWithUnavailableInput) {
    auto session = openRunning();
    rig.devices->setDefaultSource("usb");
    auto event = nextEvent(session.events);
    ASSERT_TRUE(event);
    EXPECT_EQ(*event, AudioEvent::interrupted("Microphone input changed"));
    // Joining during the interruption: the reason in force comes first.
    auto late = microphone->attach();
    EXPECT_EQ(nextEvent(late), std::optional(AudioEvent::interrupted("Microphone input changed")));

    // The clock has not moved since the route change, so the rebuild is still pending. A stop at
    // this point gives the consumers an error, unlike a stop of a session that has its input.
    microphone->stop();
    for (auto* stream : {&session.events, &late}) {
        const auto rest = collectGuarded(*stream);
        const auto error = errorOf<MicrophoneStartError>(rest.error);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), MicrophoneStartError::Kind::unavailableInput);
        EXPECT_STREQ(error->what(), "Microphone input is unavailable.");
    }
    EXPECT_TRUE(rig.devices->streams().front()->isDisconnected()); // not kept after a failure
}

TEST_F(MicrophoneSessionTest, AFatalRunFailureEndsTheSessionAndNoOneCanJoinItAfterwards) {
    auto session = openRunning();
    auto input = rig.devices->streams().back();
    const std::vector<float> odd(319, 0.1f);
    EXPECT_FALSE(input->deliverBytes(odd.data(), 1278, 5'000'000'000));
    rig.advance(2, 33ms); // the level task's watchdog finds the failure
    const auto rest = collectGuarded(session.events);
    const auto error = errorOf<QueuedMicrophoneFailure>(rest.error);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, QueuedMicrophoneFailure::invalidBuffer());
    // The failure has closed the session by itself: attach is refused although nobody has called
    // stop yet.
    EXPECT_THROW(microphone->attach(), MicrophoneStartError);
    // The teardown under way is waited for; the failed stream was disposed.
    microphone->stop();
    EXPECT_EQ(microphone->state(), Microphone::State::idle());
    EXPECT_TRUE(input->isDisconnected());
}

TEST_F(MicrophoneSessionTest, ANewLevelReaderEndsThePreviousOneAndSilenceReadsTheFloor) {
    auto session = openRunning();
    auto first = microphone->level();
    auto second = microphone->level();
    // The second call to level has already ended this reader, so next returns at once, without the
    // clock moving.
    EXPECT_EQ(first.next(), std::nullopt);
    auto input = rig.devices->streams().back();
    ASSERT_TRUE(MicrophoneRig::speak(*input, 320, 0.5f));
    rig.advance(2, 33ms);
    const auto loud = second.next();
    ASSERT_TRUE(loud);
    // A constant 0.5 has an effective value of 0.5, which gives 20 * log10(0.5), about -6.02 dB.
    EXPECT_NEAR(*loud, 20 * std::log10(0.5f), 1e-3);
    ASSERT_TRUE(MicrophoneRig::speak(*input, 320, 0.0f));
    rig.advance(2, 33ms);
    // The reading follows the newest audio and does not hold the earlier peak. Silence gives
    // exactly the floor, so no tolerance is needed.
    EXPECT_EQ(second.next(), -160.0f);
}

TEST_F(MicrophoneSessionTest, PrepareReadiesThePreferredDeviceForTheNextSessionAndOtherwiseDoesNothing) {
    rig.permissions->setMicrophoneAuthorization(platform::CaptureAuthorization::denied);
    microphone->prepare();
    rig.permissions->setMicrophoneAuthorization(platform::CaptureAuthorization::authorized);
    rig.devices->setReachable(false);
    microphone->prepare();
    rig.devices->setReachable(true);
    // Covers both calls above: without permission, and with the devices out of reach, prepare
    // returns quietly and makes no stream.
    EXPECT_TRUE(rig.devices->streams().empty());
    EXPECT_EQ(rig.permissions->microphoneRequests(), 0); // never asks

    microphone->prepare();
    ASSERT_EQ(rig.devices->streams().size(), 1u);
    const auto prepared = rig.devices->streams().front();
    EXPECT_EQ(prepared->connectedSource(), "builtin");
    // Prepared means connected but not recording; the start is left to the session.
    EXPECT_FALSE(prepared->isRunning());

    // The session starts the prepared stream instead of making another; while it runs, prepare waits.
    auto session = openRunning();
    EXPECT_EQ(rig.devices->streams().size(), 1u);
    EXPECT_EQ(prepared->startCount(), 1);
    microphone->prepare();
    EXPECT_EQ(rig.devices->streams().size(), 1u);
}

TEST(InputLevelTest, LevelsAreOfTheMonoMixFlooredAtMinus160) {
    const std::vector<float> silent(64, 0.0f);
    EXPECT_EQ(InputLevel::ofInterleaved(silent.data(), 32, 2), -160.0f);
    std::vector<float> cancelling(64);
    for (std::size_t i = 0; i < 64; ++i)
        cancelling[i] = i % 2 == 0 ? 0.5f : -0.5f;
    // Each frame holds 0.5 and -0.5, whose mix is 0. Measured one by one, the channels would read
    // about -6 dB.
    EXPECT_EQ(InputLevel::ofInterleaved(cancelling.data(), 32, 2), -160.0f);
    std::vector<float> square(64);
    for (std::size_t i = 0; i < 64; ++i)
        square[i] = (i / 2) % 2 == 0 ? 1.0f : -1.0f; // both channels alike
    // The frames alternate between 1 and -1 in both channels, so the mix has an effective value of
    // 1, which is 0 dB. The mix is an average: a plain sum would reach 2 and read about +6 dB.
    EXPECT_FLOAT_EQ(InputLevel::ofInterleaved(square.data(), 32, 2), 0.0f);
    EXPECT_EQ(InputLevel::ofInterleaved(square.data(), 0, 2), -160.0f);
    EXPECT_EQ(InputLevel::ofInterleaved(nullptr, 32, 2), -160.0f);
    // No frames, a null pointer and a sum that is not a number all read as the floor, so callers
    // never get NaN or minus infinity from these inputs.
    EXPECT_EQ(InputLevel::fromSumOfSquares(std::nanf(""), 4), -160.0f);
}

TEST(MicrophoneConsumersTest, AConsumerThatFallsBehindIsCutOffAloneAfterItsBufferedEvents) {
    auto consumers = MicrophoneConsumers::make();
    auto slow = consumers->add();
    auto fast = consumers->add();
    // The slow consumer reads nothing and is full with events 0 to 63. Event 64 overflows it and
    // removes it, so 65 to 69 pass it by. The fast one reads after every yield and never holds
    // more than one event.
    for (std::int64_t i = 0; i < 70; ++i) {
        consumers->yield(AudioEvent::dropped(i));
        EXPECT_EQ(fast.next(), AudioEvent::dropped(i));
    }
    EXPECT_EQ(consumers->count(), 1u);
    const auto rest = testing::collect(slow);
    EXPECT_EQ(rest.events.size(), 64u);
    // The oldest events are kept and the new one is refused, so the last to be read is 63,
    // followed by the overflow error.
    EXPECT_EQ(rest.events.back(), AudioEvent::dropped(63));
    EXPECT_EQ(rest.errorKind(), CaptureStreamError::Kind::bufferOverflow);
}

} // namespace
} // namespace tamsel
