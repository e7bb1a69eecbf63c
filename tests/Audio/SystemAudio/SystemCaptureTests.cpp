// System capture on a scripted sound server and a manual clock: stall detection, fallback, recovery
// and teardown.
#include "Audio/Capture/PermissionRequired.h"
#include "Audio/SystemAudio/SystemCapture.h"
#include "Platform/Foundation/CancellationError.h"
#include "Platform/Testing/FakeAudioDevices.h"
#include "Platform/Testing/FakeAudioPermissions.h"
#include "Platform/Testing/LogCapture.h"
#include "Platform/Testing/ManualClock.h"
#include "tests/Audio/Support/CaptureEvents.h"
#include "tests/Audio/Support/OutputSinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using platform::AudioSink;
using testing::collect;
using testing::take;

using testing::headphones;
using testing::speakers;

// The fakes one test runs on. The pointers are shared, so `environment()` hands the capture the
// very clock, devices and permissions that the test goes on to steer. The tests build the rig
// before the capture, so it is also destroyed after it.
struct Rig {
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<platform::FakeAudioDevices> devices = platform::FakeAudioDevices::make();
    std::shared_ptr<platform::FakeAudioPermissions> permissions =
        std::make_shared<platform::FakeAudioPermissions>();

    // `headphones` is always there as a second sink, so a test can change the default to it
    // without listing new sinks; `sink` is the one capture begins on.
    explicit Rig(AudioSink sink = speakers) {
        devices->setSinks({sink, headphones});
        devices->setDefaultSink(sink.name);
    }
    SystemCapture::Environment environment() const { return {clock, devices, permissions}; }

    // Lets the watch make `passes` passes, one a second.
    void passSeconds(int passes) const {
        // Time moves only after the clock reports a sleeper due within the second. Advancing
        // earlier could slip past a watch that is not asleep yet, and that pass would be lost. A
        // failed ASSERT leaves this helper only; the test goes on.
        for (int pass = 0; pass < passes; ++pass) {
            ASSERT_TRUE(clock->waitForSleeperDue(1s));
            clock->advance(1s);
        }
    }
    // Drives recovery to its end. Pauses of 0.25 s and 0.5 s fall between the attempts, so time moves in
    // quarter seconds; the 3 s limit of a tap being made is never stepped over.
    void recoverUntilIdle(const SystemCapture& capture) const {
        // `running` turns empty when recovery ends, which stops the loop. The bound of 200 steps,
        // at most 50 s on the manual clock, keeps a recovery that never ends from hanging the
        // test. A step in which nobody falls due leaves the time as it is.
        for (int step = 0; step < 200 && capture.state().running; ++step)
            if (clock->waitForSleeperDue(1s, 200ms))
                clock->advance(250ms);
    }
    // Starts `capture` on a thread of its own and returns once the tap's stream is being started and the
    // limit on making it runs; invalid when either never happens.
    std::future<AudioEventStream> startWhileTheTapIsHeld(SystemCapture& capture) const {
        // The hold must be in place before the thread begins, or the tap could be started before
        // anyone holds it.
        devices->holdStarts(true);
        // `launch::async` is needed: a deferred call would first run inside `get()`, and the waits
        // below would see nothing happen. The lambda keeps a reference, so `capture` must outlive
        // the future.
        auto starting = std::async(std::launch::async, [&capture] { return capture.start(); });
        if (!clock->waitForSleepers(1) || !devices->waitUntil([&] { return devices->heldStarts() == 1; })) {
            // Released before returning, because the destructor of a future from `std::async`
            // blocks until its thread ends, and a start still held would never end.
            devices->holdStarts(false);
            return {};
        }
        return starting;
    }
    // Ordinals count from 0 in order of starting: 0 is the first tap, 1 the stream that replaces
    // it. The result is null when no such stream turns up, so callers assert on it first.
    std::shared_ptr<platform::FakeRecordStream> started(std::size_t ordinal) const {
        return devices->waitForStartedStream(ordinal);
    }
};

// `frames` stereo frames whose channels average to `value`.
std::vector<float> stereo(std::size_t frames, float value) {
    // Interleaved, so two samples a frame. With `value` 0.25 the left channel holds 0.125 and the
    // right 0.375: a mixdown that took one channel or added both would miss 0.25 by far more than
    // the 0.01 the first test allows.
    std::vector<float> samples(frames * 2);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        samples[2 * frame] = value - 0.125f;
        samples[2 * frame + 1] = value + 0.125f;
    }
    return samples;
}

// Waits in real time for the capture's own threads to get somewhere.
bool eventually(const std::function<bool()>& condition) {
    // The steady clock is used since the manual one stands still while the capture's threads work.
    // The condition is tried before the deadline is looked at, so it gets at least one chance.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Compares the whole message, so a changed wording or a different generation number counts as not
// logged.
bool logged(const platform::LogCapture& log, const std::string& message) {
    const auto entries = log.entries();
    return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
        return entry.subsystem == "com.tamselvoice" && entry.message == message;
    });
}

TEST(SystemCaptureTest, ASilentTapIsInterruptedAndADeliveringFallbackResumes) {
    platform::LogCapture log;
    Rig rig;
    SystemCapture capture(rig.environment());
    auto events = capture.start();

    const auto tap = rig.started(0);
    ASSERT_TRUE(tap);
    // The tap takes over the sink's own format, here 44100 Hz in stereo. The fallback is opened at
    // 48000 Hz, and the tests below use that rate to tell the two back ends apart on the same
    // monitor.
    EXPECT_EQ(tap->options().sampleRate, 44100u);
    EXPECT_EQ(tap->options().channels, 2u);
    EXPECT_EQ(tap->connectedSource(), "speakers.monitor");
    EXPECT_EQ(capture.state().running, SystemCaptureBackend::processTap);

    // Nothing has been delivered, so two passes of a second each are enough for the watch to
    // declare the tap stalled.
    rig.passSeconds(2);
    const auto interrupted = take(events, 1);
    ASSERT_EQ(interrupted.size(), 1u);
    EXPECT_EQ(interrupted[0],
              AudioEvent::interrupted("System audio is unavailable; your mic is still recording."));
    // The flags run beside the events: true at the interruption, false at the resumption, then the
    // end of the stream once the capture stops.
    EXPECT_EQ(capture.callAudioLost().next(), true);
    EXPECT_TRUE(logged(log, "system audio stalled; rebuilding"));

    const auto screen = rig.started(1);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->options().sampleRate, 48000u);
    EXPECT_EQ(screen->options().channels, 2u);
    EXPECT_EQ(screen->connectedSource(), "speakers.monitor");
    // The old tap is already cut off when the replacement has started, so the two do not feed the
    // capture together.
    EXPECT_TRUE(tap->isDisconnected());

    // The stream starts before the session is installed; audio is let through only from the install.
    ASSERT_TRUE(eventually([&] { return capture.state().running == SystemCaptureBackend::screenCapture; }));
    // 9600 frames are 0.2 s at 48000 Hz.
    ASSERT_TRUE(screen->deliver(stereo(9600, 0.25f)));
    const auto resumed = take(events, 2);
    // The order matters: the first chunk of the new session comes ahead of the `resumed` event, so
    // resumption is announced on delivered audio and not merely on a stream that opened.
    ASSERT_EQ(resumed.size(), 2u);
    const AudioChunk* chunk = resumed[0].chunkIfAny();
    ASSERT_TRUE(chunk);
    ASSERT_FALSE(chunk->samples.empty());
    // The last sample is compared because the first ones may still carry the resampler settling.
    EXPECT_NEAR(chunk->samples.back(), 0.25f, 0.01f);
    EXPECT_EQ(resumed[1], AudioEvent::resumed());
    EXPECT_EQ(capture.callAudioLost().next(), false);
    EXPECT_EQ(capture.state().running, SystemCaptureBackend::screenCapture);

    capture.stop();
    // The line follows the resumption; the teardown waited for the forwarder that writes it.
    EXPECT_TRUE(logged(log, "system audio resumed on generation 2"));
    EXPECT_TRUE(collect(events).endedNormally());
    EXPECT_EQ(capture.state(), SystemCapture::State::idle());
    EXPECT_TRUE(screen->isDisconnected());
    EXPECT_EQ(capture.callAudioLost().next(), std::nullopt);
}

TEST(SystemCaptureTest, RecoveryGivesUpAfterThreeAttemptsOnAlternatingBackEnds) {
    Rig rig;
    SystemCapture capture(rig.environment());
    auto events = capture.start();
    // No audio is ever delivered, so this drives the stall, all three attempts and the pauses
    // between them.
    rig.recoverUntilIdle(capture);

    const auto result = collect(events);
    // One interruption covers the whole recovery; the failed attempts add no further events, and
    // the error that ends the stream arrives separately.
    ASSERT_EQ(result.events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<AudioEvent::Interrupted>(result.events[0].value));
    ASSERT_TRUE(result.error);
    try {
        std::rethrow_exception(result.error);
    } catch (const SystemCaptureError& error) {
        // An exception of another type would leave the `try` uncaught and fail the test as well.
        EXPECT_EQ(error.kind(), SystemCaptureError::Kind::callbacksStopped);
    }
    std::vector<std::uint32_t> rates;
    for (const auto& stream : rig.devices->streams()) {
        rates.push_back(stream->options().sampleRate);
        EXPECT_TRUE(stream->isDisconnected());
    }
    // The first 44100 is the original tap. The attempts follow as screen, tap, screen, beginning
    // with the back end that had not just failed.
    EXPECT_EQ(rates, (std::vector<std::uint32_t>{44100, 48000, 44100, 48000}));
}

TEST(SystemCaptureTest, AChangedSinkRebuildsTheTapOnTheNewFormat) {
    struct Case {
        const char* name;
        std::function<void(platform::FakeAudioDevices&)> change;
        std::uint32_t rebuiltRate;
        std::uint32_t rebuiltChannels;
    };
    // Keeps the name and monitor of `speakers`, so the format is the only thing that differs. The
    // second case captures it by reference, which holds because it lives as long as `cases`.
    AudioSink resampled = speakers;
    resampled.sampleRate = 96000;
    const std::vector<Case> cases{
        {"default sink", [](auto& devices) { devices.setDefaultSink("headphones"); }, 48000, 1},
        {"sink format",
         [&](auto& devices) {
             devices.setSinks({resampled, headphones});
         },
         96000, 2},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Rig rig;
        SystemCapture capture(rig.environment());
        auto events = capture.start();
        const auto tap = rig.started(0);
        ASSERT_TRUE(tap);
        // A tenth of a second at 44100 Hz, so the tap has proved itself before the sink changes
        // and the rebuild is not that of a silent tap.
        ASSERT_TRUE(tap->deliver(stereo(4410, 0.5f)));
        test.change(*rig.devices);
        // One pass is enough for a changed sink, where the stall in the first test takes two.
        rig.passSeconds(1);
        const auto rebuilt = rig.started(1);
        ASSERT_TRUE(rebuilt);
        EXPECT_EQ(rebuilt->options().sampleRate, test.rebuiltRate);
        EXPECT_EQ(rebuilt->options().channels, test.rebuiltChannels);
        // The rate alone would not settle it in the first case, since 48000 Hz is also the
        // fallback's rate. The running back end shows that the tap itself was rebuilt.
        EXPECT_EQ(capture.state().running, SystemCaptureBackend::processTap);
        capture.stop();
    }
}

TEST(SystemCaptureTest, AQuietOutputLeavesAStoppedTapAlone) {
    AudioSink idle = speakers;
    // With nothing playing into the sink, a tap that goes quiet is to be expected and is no stall.
    idle.running = false;
    Rig rig(idle);
    SystemCapture capture(rig.environment());
    auto events = capture.start();
    const auto tap = rig.started(0);
    ASSERT_TRUE(tap);
    ASSERT_TRUE(tap->deliver(stereo(441, 0.5f)));
    // Twice the two passes that get a silent tap replaced while the sink is running.
    rig.passSeconds(4);
    // Waits until the watch sleeps again, which means its fourth pass is over. Counting streams
    // earlier could miss a rebuild that this pass was about to make.
    ASSERT_TRUE(rig.clock->waitForSleepers(1));
    EXPECT_EQ(rig.devices->streams().size(), 1u);
    capture.stop();
    for (const auto& event : collect(events).events)
        EXPECT_FALSE(std::holds_alternative<AudioEvent::Interrupted>(event.value));
}

TEST(SystemCaptureTest, StartAndStopGuardTheCapture) {
    Rig rig;
    SystemCapture capture(rig.environment());
    capture.stop(); // never started: nothing happens, the flags stay open
    auto events = capture.start();
    // The refused second start does not disturb the first: its events still end normally at the
    // stop below.
    EXPECT_THROW(capture.start(), SystemCaptureError);
    capture.stop();
    EXPECT_TRUE(collect(events).endedNormally());

    // A later start runs again, but the flags ended with the first capture.
    auto again = capture.start();
    EXPECT_EQ(capture.state().running, SystemCaptureBackend::processTap);
    EXPECT_EQ(capture.callAudioLost().next(), std::nullopt);
    capture.stop();
}

TEST(SystemCaptureTest, AFailingTapFallsBackAndARefusedScreenFailsTheStart) {
    platform::LogCapture log;
    Rig rig;
    // The script belongs to the monitor, which the fallback would read too. That
    // `PermissionRequired` comes out shows that the refusal ended the start before another
    // connection error could.
    rig.devices->setStreamScript("speakers.monitor", {.connectError = 5});
    rig.permissions->setScreenCaptureAccess(false);
    rig.permissions->setScreenCaptureAnswer(false);
    SystemCapture capture(rig.environment());
    EXPECT_THROW(capture.start(), PermissionRequired);
    EXPECT_TRUE(logged(log, "process tap failed; falling back to ScreenCaptureKit"));
    // Access was missing, so the user was asked once; the refusal is not followed by a second
    // request.
    EXPECT_EQ(rig.permissions->screenCaptureRequests(), 1);
    EXPECT_EQ(capture.state(), SystemCapture::State::idle());
}

TEST(SystemCaptureTest, ATapMadeTooLateIsTornDownAndTheFallbackTakesOver) {
    platform::LogCapture log;
    Rig rig;
    SystemCapture capture(rig.environment());
    auto starting = rig.startWhileTheTapIsHeld(capture);
    ASSERT_TRUE(starting.valid());

    // Reaches the limit on making a tap while its start is still held.
    rig.clock->advance(3s);
    // The caller hears of the time-out only once the attempt has ended.
    EXPECT_EQ(starting.wait_for(50ms), std::future_status::timeout);
    // Lifts the hold for the late tap and for the fallback, whose own start would otherwise be
    // held as well.
    rig.devices->holdStarts(false);
    auto events = starting.get();

    const auto streams = rig.devices->streams();
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_TRUE(streams[0]->isDisconnected());
    EXPECT_EQ(streams[1]->options().sampleRate, 48000u);
    EXPECT_EQ(capture.state().running, SystemCaptureBackend::screenCapture);
    EXPECT_TRUE(logged(log, "process tap failed; falling back to ScreenCaptureKit"));
    capture.stop();
    EXPECT_TRUE(collect(events).endedNormally());
}

TEST(SystemCaptureTest, StopWhileTheFirstTapIsMadeCancelsTheStart) {
    Rig rig;
    SystemCapture capture(rig.environment());
    auto starting = rig.startWhileTheTapIsHeld(capture);
    ASSERT_TRUE(starting.valid());

    // Runs on its own thread because the stop does not return while the tap is held; called here,
    // it would keep the test from releasing the hold.
    auto stopping = std::async(std::launch::async, [&] { capture.stop(); });
    // The stop gives up waiting for the tap, but the tap, once made, must still be torn down.
    ASSERT_TRUE(eventually([&] { return rig.clock->sleeperCount() == 0; }));
    rig.devices->holdStarts(false);
    EXPECT_THROW(starting.get(), platform::CancellationError);
    // Joins the stop, so the teardown is complete before the streams and the state are examined.
    stopping.get();

    const auto streams = rig.devices->streams();
    ASSERT_EQ(streams.size(), 1u); // no fallback after a stop
    EXPECT_TRUE(streams[0]->isDisconnected());
    EXPECT_EQ(capture.state(), SystemCapture::State::idle());
    EXPECT_EQ(capture.callAudioLost().next(), std::nullopt);
}

TEST(SystemCaptureTest, AConsumerThatFallsBehindEndsTheCaptureWithOverflow) {
    Rig rig;
    SystemCapture capture(rig.environment());
    auto events = capture.start();
    const auto tap = rig.started(0);
    ASSERT_TRUE(tap);
    // Ten seconds of audio, a hundred chunks, handed over in halves of a second so the drain keeps up.
    for (int block = 0; block < 20; ++block) {
        // 22050 frames are 0.5 s at 44100 Hz, or five chunks of 1600 samples at 16 kHz. The result
        // is not asserted, since the capture may end before the last block.
        tap->deliver(stereo(22050, 0.5f));
        std::this_thread::sleep_for(20ms);
    }
    const auto result = collect(events);
    // Nobody has read so far, so the events are still queued. The stream hands over the full queue
    // first and reports the overflow after it.
    EXPECT_EQ(result.events.size(), CaptureDrain::streamLimit);
    EXPECT_EQ(result.errorKind(), CaptureStreamError::Kind::bufferOverflow);
    EXPECT_EQ(capture.state(), SystemCapture::State::idle());
    EXPECT_TRUE(tap->isDisconnected());
}

TEST(SystemCaptureTest, AConsumerThatStopsListeningEndsTheCapture) {
    Rig rig;
    SystemCapture capture(rig.environment());
    auto events = capture.start();
    const auto tap = rig.started(0);
    ASSERT_TRUE(tap);
    events.cancel();
    tap->deliver(stereo(22050, 0.5f));
    // The capture notices the cancelled stream on its own threads, so the state is polled and not
    // read once.
    ASSERT_TRUE(eventually([&] { return capture.state() == SystemCapture::State::idle(); }));
    EXPECT_TRUE(tap->isDisconnected());
    EXPECT_EQ(capture.callAudioLost().next(), std::nullopt);
}

TEST(SystemCaptureTest, RecoveryAsksForScreenAccessOnlyBeforeAnyAudioAndOnlyOnce) {
    struct Case {
        const char* name;
        bool audioBeforeTheFault;
        int expectedRequests;
        bool endsRefused; // else with the tap's own failure
    };
    const std::vector<Case> cases{
        // A silent tap: screen, tap, screen; the first screen attempt asks, the last does not.
        {"silent tap", false, 1, true},
        // Audio came, then the sink changed: tap, screen, tap; nobody is asked mid-recording.
        {"after audio", true, 0, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Rig rig;
        rig.permissions->setScreenCaptureAccess(false);
        rig.permissions->setScreenCaptureAnswer(false);
        SystemCapture capture(rig.environment());
        auto events = capture.start();
        const auto tap = rig.started(0);
        ASSERT_TRUE(tap);
        // Set after the first tap has connected, so that one works and later connections to this
        // monitor fail.
        rig.devices->setStreamScript("speakers.monitor", {.connectError = 5});
        if (test.audioBeforeTheFault) {
            ASSERT_TRUE(tap->deliver(stereo(22050, 0.5f)));
            // Taking a chunk proves that audio got through before the sink changes; without it,
            // recovery might still count as having had none and ask for access.
            ASSERT_EQ(take(events, 1).size(), 1u);
            AudioSink resampled = speakers;
            resampled.sampleRate = 96000;
            rig.devices->setSinks({resampled, headphones});
        }
        // Covers detection as well as the attempts: the stall in the silent case, the changed
        // format in the other.
        rig.recoverUntilIdle(capture);

        const auto result = collect(events);
        ASSERT_TRUE(result.error);
        bool refused = false;
        try {
            std::rethrow_exception(result.error);
        } catch (const PermissionRequired&) {
            refused = true;
        } catch (const SystemCaptureError& error) {
            EXPECT_EQ(error.kind(), SystemCaptureError::Kind::coreAudio);
        }
        // The last attempt decides the error. In the silent case that is the screen, refused for
        // want of access; after audio it is the tap with its connection error, although the screen
        // was refused in between.
        EXPECT_EQ(refused, test.endsRefused);
        EXPECT_EQ(rig.permissions->screenCaptureRequests(), test.expectedRequests);
    }
}

TEST(SystemCaptureTest, BackEndsRoundTripThroughTheirRawValues) {
    using Backend = SystemCaptureBackend;
    for (const Backend backend : {Backend::processTap, Backend::screenCapture, Backend::fixture})
        EXPECT_EQ(Backend::fromRawValue(backend.rawValue()), backend);
    EXPECT_EQ(Backend(Backend::screenCapture).rawValue(), "screenCapture");
    // Raw values are matched with their case: `processTap` is known, `ProcessTap` is not, and an
    // unknown name gives no value instead of an error.
    EXPECT_EQ(Backend::fromRawValue("ProcessTap"), std::nullopt);
    EXPECT_EQ(Backend::fromRawValue(""), std::nullopt);
}

TEST(SystemCaptureTest, PermissionFollowsTheDefaultSinksMonitor) {
    Rig rig;
    EXPECT_TRUE(SystemCapture::isPermitted(*rig.devices));
    AudioSink unmonitored = speakers;
    unmonitored.monitorSourceName.clear();
    // The sink keeps its name and so stays the default; what it lacks is a monitor to record from.
    rig.devices->setSinks({unmonitored});
    EXPECT_FALSE(SystemCapture::isPermitted(*rig.devices));
    rig.devices->setReachable(false);
    EXPECT_FALSE(SystemCapture::isPermitted(*rig.devices));
    // The question is answered from the list of sinks alone, without opening a recording stream.
    EXPECT_TRUE(rig.devices->streams().empty());
}

} // namespace
} // namespace tamsel
