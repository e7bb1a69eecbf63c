/*
 * Drives a microphone on fake devices and a manual clock, so that tests decide when audio arrives
 * and when time passes. Work goes in steps: deliver audio to the fake stream, wait until the
 * expected threads sleep on the clock, then advance it. Reads from event streams are guarded by
 * real time instead, because a silent stream would otherwise block the test thread.
 */
#include "tests/Audio/Support/MicrophoneRig.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace tamsel {

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of AudioEvent and not move to tamsel::testing.
void PrintTo(const AudioEvent& event, std::ostream* out) {
    std::visit(
        [&](const auto& value) {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, AudioEvent::Chunk>)
                *out << "chunk(" << value.chunk.samples.size() << " samples, " << value.chunk.missingFrames
                     << " missing)";
            else if constexpr (std::is_same_v<Value, AudioEvent::Dropped>)
                *out << "dropped(" << value.frames << ")";
            else if constexpr (std::is_same_v<Value, AudioEvent::RouteChanged>)
                *out << "routeChanged(\"" << value.inputName << "\")";
            else if constexpr (std::is_same_v<Value, AudioEvent::Interrupted>)
                *out << "interrupted(\"" << value.reason << "\")";
            else
                *out << "resumed";
        },
        event.value);
}

} // namespace tamsel

namespace tamsel::testing {

// In the route tests the index comes back as the device id, the name is what setDefaultSource
// selects by, and the description is the name shown. An empty form factor stands for a source that
// reports none.
platform::AudioSource inputSource(std::uint32_t index, const std::string& name,
                                  const std::string& description, const std::string& formFactor) {
    platform::AudioSource source;
    source.index = index;
    source.name = name;
    source.description = description;
    source.formFactor = formFactor;
    source.sampleRate = 48000;
    source.channels = 2;
    return source;
}

platform::AudioSource monitorSource(std::uint32_t index, const std::string& name, std::uint32_t sink) {
    platform::AudioSource source = inputSource(index, name, "Monitor of " + name);
    source.monitorOfSink = sink;
    return source;
}

std::optional<AudioEvent> nextEvent(AudioEventStream& stream, std::chrono::milliseconds guard) {
    std::stop_source expired;
    std::mutex mutex;
    std::condition_variable_any done;
    bool finished = false;
    std::jthread watch([&](std::stop_token) {
        std::unique_lock lock(mutex);
        // The predicate is checked before waiting, so an event that arrives before this thread
        // gets here still ends the watch at once.
        if (!done.wait_for(lock, guard, [&] { return finished; }))
            expired.request_stop();
    });
    const auto release = [&] {
        std::lock_guard lock(mutex);
        finished = true;
        done.notify_all();
    };
    try {
        auto event = stream.next(expired.get_token());
        release();
        // After the join the watch can no longer request a stop, so the check that follows sees
        // the final answer.
        watch.join();
        if (expired.stop_requested())
            ADD_FAILURE() << "no event within " << guard.count() << " ms";
        return event;
    } catch (...) {
        // The watch ignores its own stop token. Without this release the jthread destructor would
        // sit out the whole guard time before the error got through.
        release();
        throw;
    }
}

CaptureEvents collectGuarded(AudioEventStream& stream, std::chrono::milliseconds guard) {
    CaptureEvents result;
    try {
        while (auto event = nextEvent(stream, guard))
            result.events.push_back(std::move(*event));
    } catch (...) {
        result.error = std::current_exception();
    }
    return result;
}

bool MicrophoneRig::speak(platform::FakeRecordStream& stream, std::size_t frames, float amplitude) {
    const std::uint32_t channels = std::max<std::uint32_t>(1, stream.options().channels);
    // A fiftieth of a second per buffer. At 48000 Hz that is 960 frames, so 1600 stereo frames go
    // out as 960 and then 640 frames, or 1920 and 1280 interleaved samples.
    const std::size_t perBuffer = stream.options().sampleRate / 50;
    for (std::size_t done = 0; done < frames; done += perBuffer) {
        const std::size_t count = std::min(perBuffer, frames - done);
        const std::vector<float> samples(count * channels, amplitude);
        if (!stream.deliver(samples))
            return false;
    }
    return true;
}

void MicrophoneRig::advance(std::size_t sleepers, platform::Clock::Duration duration) {
    // A failed ASSERT returns from this function only: the clock stays where it was and the caller
    // carries on. The macro also requires the void return type.
    ASSERT_TRUE(clock->waitForSleepers(sleepers))
        << "expected " << sleepers << " sleepers, found " << clock->sleeperCount();
    clock->advance(duration);
}

Microphone::SessionStart MicrophoneRig::openRunning(Microphone& microphone, bool voiceProcessing) {
    // Without the clock moving, the rebuild publishes the level before building, once a stream input
    // has started, and before verifying, and then sleeps: after those values the sleepers are exactly
    // the level task, the drain and the rebuild.
    auto levels = microphone.level();
    auto session = microphone.startSession(voiceProcessing);
    for (int i = 0; i < (voiceProcessing ? 2 : 3); ++i)
        EXPECT_TRUE(levels.next());
    // The last stream is the one opened most recently, so earlier captures on the same rig do not
    // get in the way.
    auto input = devices->streams().back();
    // One chunk's worth of the input's own rate, and for a resampled input a little more for the
    // resampler's delay.
    const std::uint32_t rate = input->options().sampleRate;
    // A 16000 Hz input gets exactly the 1600 frames of one chunk, which is 100 ms. A 48000 Hz
    // input gets 9600 frames, or 200 ms, which leaves room for the resampler's delay.
    EXPECT_TRUE(speak(*input, rate == 16000 ? 1600 : rate / 5));
    advance(3, std::chrono::milliseconds(10)); // the drain delivers
    EXPECT_TRUE(isChunkOf(nextEvent(session.events), 1600));
    // The rebuild sees the delivery and ends; it and the level task publish once more each.
    advance(3, std::chrono::milliseconds(250));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(levels.next());
    EXPECT_TRUE(clock->waitForSleepers(2));
    return session;
}

void MicrophoneTest::SetUp() {
    rig.devices->setSources({inputSource(1, "builtin", "Built-in Microphone", "internal"),
                             inputSource(2, "usb", "USB Microphone")});
    rig.devices->setDefaultSource("builtin");
    // The environment holds copies of the rig's shared pointers, so changes made through the rig
    // reach this microphone.
    microphone = std::make_unique<Microphone>(rig.environment());
}

void MicrophoneTest::TearDown() {
    rig.devices->holdStarts(false);
    microphone.reset();
}

bool isChunkOf(const std::optional<AudioEvent>& event, std::size_t frames) {
    // A stream that ended and an event of another kind both give a null chunk, so the answer is
    // false and nothing is dereferenced.
    const AudioChunk* chunk = event ? event->chunkIfAny() : nullptr;
    return chunk && chunk->samples.size() == frames;
}

} // namespace tamsel::testing
