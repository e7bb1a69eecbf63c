// Rebuilds: what consumers see when the route changes, the input stalls or fails or is missing, how
// devices are chosen, and stale work from an ended session.
#include "Audio/Microphone/Microphone.h"
#include "tests/Audio/Support/MicrophoneRig.h"

#include <gtest/gtest.h>

#include <future>

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using testing::collectGuarded;
using testing::errorOf;
using testing::isChunkOf;
using testing::MicrophoneRig;
using testing::nextEvent;

class MicrophoneRebuildTest : public testing::MicrophoneTest {
protected:
    std::shared_ptr<platform::FakeRecordStream> stream(std::size_t index) {
        return rig.devices->waitForStartedStream(index);
    }
    static void expectUnavailableInput(AudioEventStream& events) {
        const auto rest = collectGuarded(events);
        const auto error = errorOf<MicrophoneStartError>(rest.error);
        ASSERT_TRUE(error) << "the stream did not end with a start error";
        EXPECT_EQ(error->kind(), MicrophoneStartError::Kind::unavailableInput);
        EXPECT_STREQ(error->what(), "Microphone input is unavailable.");
    }
};

TEST_F(MicrophoneRebuildTest, ARouteChangeInterruptsAnnouncesTheNewInputAndResumesWithItsAudio) {
    auto session = rig.openRunning(*microphone);
    rig.devices->setDefaultSource("usb");
    EXPECT_EQ(nextEvent(session.events), AudioEvent::interrupted("Microphone input changed"));

    // The new capture is built once the route has settled for half a second.
    rig.advance(3, 250ms);
    ASSERT_TRUE(rig.clock->waitForSleepers(3));
    EXPECT_EQ(rig.devices->streams().size(), 1u);
    rig.advance(3, 250ms);
    auto usb = stream(1);
    ASSERT_TRUE(usb);
    EXPECT_EQ(usb->connectedSource(), "usb");
    EXPECT_TRUE(stream(0)->isDisconnected());
    EXPECT_EQ(nextEvent(session.events), AudioEvent::routeChanged("USB Microphone"));

    ASSERT_TRUE(MicrophoneRig::speak(*usb));
    rig.advance(3, 10ms);
    EXPECT_TRUE(isChunkOf(nextEvent(session.events), 1600));
    EXPECT_EQ(nextEvent(session.events), AudioEvent::resumed());
}

TEST_F(MicrophoneRebuildTest, WithoutAnyInputTheSessionEndsWithUnavailableInputAfterFiveSeconds) {
    rig.devices->setSources({testing::monitorSource(5, "speakers.monitor", 0)});
    auto session = microphone->startSession(false);
    EXPECT_EQ(nextEvent(session.events), AudioEvent::interrupted("Microphone input unavailable"));
    // Retries every quarter of a second; the level task and the rebuild sleep in between.
    for (int step = 0; step < 20; ++step)
        rig.advance(2, 250ms);
    expectUnavailableInput(session.events); // after the one interruption, nothing but the end
    EXPECT_TRUE(rig.devices->streams().empty());
    microphone->stop();
    EXPECT_EQ(microphone->state(), Microphone::State::idle());
}

TEST_F(MicrophoneRebuildTest, ThePreferredDeviceGetsTwoAttemptsBeforeTheNextCandidate) {
    platform::FakeRecordStream::Script broken;
    broken.startError = 5;
    rig.devices->setStreamScript("builtin", broken);
    auto session = microphone->startSession(false);
    // After each failed start the rebuild waits a quarter of a second; meanwhile the level task, the
    // capture's drain, the start watchdog and the rebuild sleep.
    rig.advance(4, 250ms);
    rig.advance(4, 250ms);
    auto usb = stream(2);
    ASSERT_TRUE(usb);
    EXPECT_EQ(stream(0)->connectedSource(), "builtin");
    EXPECT_EQ(stream(1)->connectedSource(), "builtin");
    EXPECT_EQ(usb->connectedSource(), "usb");

    ASSERT_TRUE(MicrophoneRig::speak(*usb));
    rig.advance(3, 10ms);
    EXPECT_EQ(nextEvent(session.events), AudioEvent::interrupted("Microphone input unavailable"));
    // The failed starts were never admitted; the first capture that was is announced.
    EXPECT_EQ(nextEvent(session.events), AudioEvent::routeChanged("USB Microphone"));
    EXPECT_TRUE(isChunkOf(nextEvent(session.events), 1600));
    EXPECT_EQ(nextEvent(session.events), AudioEvent::resumed());
}

TEST_F(MicrophoneRebuildTest, CallbacksThatStopForASecondMakeANewCapture) {
    auto session = rig.openRunning(*microphone);
    auto first = stream(0);
    // 0.99 s without a callback is still fine: the next event is audio.
    ASSERT_TRUE(MicrophoneRig::speak(*first));
    rig.advance(2, 33ms); // the level task sees the new callbacks
    EXPECT_TRUE(isChunkOf(nextEvent(session.events), 1600));
    rig.advance(2, 990ms);
    ASSERT_TRUE(MicrophoneRig::speak(*first));
    rig.advance(2, 33ms);
    EXPECT_TRUE(isChunkOf(nextEvent(session.events), 1600));

    rig.advance(2, 990ms);
    rig.advance(2, 33ms);
    EXPECT_EQ(nextEvent(session.events), AudioEvent::interrupted("Microphone callbacks stopped"));
    auto second = stream(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->connectedSource(), "builtin");
    ASSERT_TRUE(MicrophoneRig::speak(*second));
    rig.advance(3, 10ms);
    EXPECT_EQ(nextEvent(session.events), AudioEvent::routeChanged("Built-in Microphone"));
    EXPECT_TRUE(isChunkOf(nextEvent(session.events), 1600));
    EXPECT_EQ(nextEvent(session.events), AudioEvent::resumed());
}

TEST_F(MicrophoneRebuildTest, AStartStillUnderWayAtTheDeadlineIsCancelledAndTheSessionGivesUp) {
    rig.devices->holdStarts(true);
    auto session = microphone->startSession(false);
    ASSERT_TRUE(rig.devices->waitUntil([&] { return rig.devices->heldStarts() == 1; }));
    // The level task, the capture's drain and the start watchdog sleep; the rebuild waits for the start.
    rig.advance(3, 5s);
    rig.devices->holdStarts(false);
    // Whether the watchdog's cancellation or the start's end comes first, the run is never admitted
    // and the session gives up; a cancelled start is announced as unavailable input first.
    const auto rest = collectGuarded(session.events);
    EXPECT_LE(rest.events.size(), 1u);
    if (!rest.events.empty()) {
        EXPECT_EQ(rest.events[0], AudioEvent::interrupted("Microphone input unavailable"));
    }
    const auto error = errorOf<MicrophoneStartError>(rest.error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), MicrophoneStartError::Kind::unavailableInput);
    microphone->stop(); // waits for the teardown under way
    EXPECT_TRUE(stream(0)->isDisconnected());
}

TEST_F(MicrophoneRebuildTest, AStopDuringAStartLeavesNothingBehindForTheNextSession) {
    rig.devices->holdStarts(true);
    auto first = microphone->startSession(false);
    ASSERT_TRUE(rig.devices->waitUntil([&] { return rig.devices->heldStarts() == 1; }));
    auto stopping = std::async(std::launch::async, [&] { microphone->stop(first.id); });
    // The end stops the route monitor before it waits for the held start.
    ASSERT_TRUE(rig.devices->waitUntil([&] { return rig.devices->listenerCount() == 0; }));
    // Ending: still running, but closed to newcomers and to new sessions.
    EXPECT_EQ(microphone->state(), Microphone::State::running(false));
    EXPECT_THROW(microphone->attach(), MicrophoneStartError);
    EXPECT_THROW(microphone->startSession(false), MicrophoneStartError);
    rig.devices->holdStarts(false);
    stopping.get();
    EXPECT_EQ(microphone->state(), Microphone::State::idle());
    const auto rest = collectGuarded(first.events);
    EXPECT_TRUE(rest.endedNormally());
    EXPECT_TRUE(rest.events.empty());
    EXPECT_TRUE(stream(0)->isDisconnected());

    // The next session makes its own capture, and only it hears that capture's audio.
    auto second = rig.openRunning(*microphone);
    EXPECT_NE(second.id, first.id);
    EXPECT_EQ(rig.devices->streams().size(), 2u);
    // Long past the first session's deadline, the second goes on undisturbed.
    for (int step = 0; step < 7; ++step) {
        ASSERT_TRUE(MicrophoneRig::speak(*stream(1)));
        rig.advance(2, 900ms);
        EXPECT_TRUE(isChunkOf(nextEvent(second.events), 1600));
    }
}

TEST_F(MicrophoneRebuildTest, AStoppedSessionsPendingRebuildDoesNotTouchTheNextSession) {
    auto first = rig.openRunning(*microphone);
    rig.devices->setDefaultSource("usb");
    EXPECT_EQ(nextEvent(first.events), AudioEvent::interrupted("Microphone input changed"));
    microphone->stop();
    expectUnavailableInput(first.events); // stopped while interrupted

    auto second = rig.openRunning(*microphone);
    EXPECT_EQ(rig.devices->streams().back()->connectedSource(), "usb");
    const std::size_t streams = rig.devices->streams().size();
    for (int step = 0; step < 7; ++step) {
        ASSERT_TRUE(MicrophoneRig::speak(*rig.devices->streams().back()));
        rig.advance(2, 900ms);
        EXPECT_TRUE(isChunkOf(nextEvent(second.events), 1600));
    }
    EXPECT_EQ(rig.devices->streams().size(), streams);
}

TEST_F(MicrophoneRebuildTest, AnEngineCaptureFollowsTheDefaultAndIsRebuiltWhenItsStreamFails) {
    auto session = rig.openRunning(*microphone, true);
    auto engine = stream(0);
    EXPECT_EQ(engine->connectedSource(), ""); // the default input is followed, not bound
    EXPECT_TRUE(engine->options().echoCancellation);
    EXPECT_EQ(engine->options().sampleRate, 48000u);
    EXPECT_EQ(engine->options().channels, 2u);

    engine->notify(platform::RecordStream::Notice::failed);
    EXPECT_EQ(nextEvent(session.events), AudioEvent::interrupted("Microphone configuration changed"));
    rig.advance(3, 250ms);
    rig.advance(3, 250ms);
    auto next = stream(1);
    ASSERT_TRUE(next);
    EXPECT_TRUE(engine->isDisconnected());
    ASSERT_TRUE(MicrophoneRig::speak(*next, 9600));
    rig.advance(3, 10ms);
    // The old engine's last resampled samples end its generation.
    const auto tail = nextEvent(session.events);
    ASSERT_TRUE(tail && tail->chunkIfAny());
    EXPECT_EQ(nextEvent(session.events), AudioEvent::routeChanged("Built-in Microphone"));
    EXPECT_TRUE(isChunkOf(nextEvent(session.events), 1600));
    EXPECT_EQ(nextEvent(session.events), AudioEvent::resumed());
}

} // namespace
} // namespace tamsel
