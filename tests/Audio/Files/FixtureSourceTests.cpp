/*
 * Plays WAV files through a source that imitates live capture, and checks the chunks, their timing
 * and how the stream ends. A chunk holds at most 1600 frames, which is 100 ms at 16 kHz. After
 * each chunk the source may first wait for an acknowledgement, if started with true, and then for
 * the clock, unless the environment turns pacing off. The tests drive both waits by hand, so they
 * wait for the source to go to sleep before moving the clock.
 */
#include "Audio/Capture/AudioChunk.h"
#include "Audio/Files/FixtureSource.h"
#include "Audio/Files/WavWriter.h"
#include "Platform/Testing/ManualClock.h"
#include "tests/Audio/Support/CaptureEvents.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <numbers>
#include <set>

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using testing::collect;
using testing::take;
namespace fs = std::filesystem;

// A 16-bit PCM WAV of any rate and channel count, every channel carrying the same tone.
void writeTone(const fs::path& path, int rate, int channels, int frames) {
    std::ofstream out(path, std::ios::binary);
    // Writes the bytes in host order, which matches the WAV format on a little-endian machine.
    const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * channels * 2);
    // The RIFF size leaves out its own first 8 bytes, so a 44-byte header contributes 36. The 16
    // is the length of the format block and the 1 means PCM.
    out.write("RIFF", 4), u32(36 + dataBytes), out.write("WAVEfmt ", 8), u32(16), u16(1);
    u16(static_cast<std::uint16_t>(channels)), u32(static_cast<std::uint32_t>(rate));
    // Bytes per second, bytes per frame and bits per sample: 44100 Hz stereo gives 176400, 4 and
    // 16.
    u32(static_cast<std::uint32_t>(rate * channels * 2)), u16(static_cast<std::uint16_t>(channels * 2)),
        u16(16);
    out.write("data", 4), u32(dataBytes);
    for (int i = 0; i < frames; ++i) {
        const auto v =
            static_cast<std::int16_t>(std::lround(8000 * std::sin(2 * std::numbers::pi * 440 * i / rate)));
        for (int c = 0; c < channels; ++c)
            u16(static_cast<std::uint16_t>(v));
    }
}

// Turns pacing off by default, so a test that does not care about timing never has to move a
// clock. Tests of pacing change the variable themselves before they start a source.
class FixtureSourceTest : public ::testing::Test {
protected:
    FixtureSourceTest() { environment.set("TAMSEL_FIXTURE_RATE", "0"); }

    // The samples form a sawtooth of whole multiples of 1/32768, from -1000 to 999, so 16-bit
    // storage keeps them exactly and tests can compare with equality.
    fs::path wav16k(const char* name, std::int64_t frames) {
        WavWriter writer(directory.path() / name);
        std::vector<float> samples(static_cast<std::size_t>(frames));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(static_cast<int>(i % 2000) - 1000) / 32768;
        writer.append(samples);
        writer.finish();
        return writer.url();
    }

    testing::TemporaryDirectory directory;
    testing::ScopedEnvironment environment;
    // Shared, so that the test can advance the same clock the source sleeps on.
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
};

TEST_F(FixtureSourceTest, A16kHzFilePlaysAsTenChunksOfOneRun) {
    const fs::path path = wav16k("mic.wav", 16000);
    FixtureSource source(path);
    auto stream = source.start(false);
    const auto result = collect(stream);
    ASSERT_TRUE(result.endedNormally());
    const auto chunks = result.chunks();
    ASSERT_EQ(chunks.size(), 10u);
    // Collects the values of all chunks; a final size of one proves that every chunk named the
    // same run and the same start.
    std::set<std::uint64_t> ids, starts;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const std::int64_t offset = static_cast<std::int64_t>(1600 * i);
        EXPECT_EQ(chunks[i].samples, WavWriter::readPCM16(path, offset, offset + 1600));
        EXPECT_EQ(chunks[i].captureRun->frameOffset, offset);
        // Times are derived from the frame offset and not from delivery: chunk 3 starts 4800
        // frames, or 300 ms, after chunk 0, even though nothing was paced.
        EXPECT_EQ(chunks[i].hostTime, chunks[0].hostTime + AudioChunk::hostTicks(1600 * i, 16000));
        EXPECT_EQ(chunks[i].missingFrames, 0);
        EXPECT_EQ(chunks[i].droppedSourceFrames, 0);
        ids.insert(chunks[i].captureRun->id);
        starts.insert(chunks[i].captureRun->continuousHostTime);
    }
    EXPECT_EQ(ids.size(), 1u);
    EXPECT_EQ(starts.size(), 1u);
}

TEST_F(FixtureSourceTest, OtherFormatsAreConvertedTo16kHzMono) {
    const fs::path path = directory.path() / "stereo.wav";
    writeTone(path, 44100, 2, 44100);
    FixtureSource source(path);
    auto stream = source.start(false);
    const auto result = collect(stream);
    ASSERT_TRUE(result.endedNormally());
    // Offsets must follow on without gaps or overlaps, whatever length the converter gives each
    // chunk.
    std::int64_t expectedOffset = 0;
    for (const auto& chunk : result.chunks()) {
        EXPECT_LE(chunk.samples.size(), 1600u);
        EXPECT_EQ(chunk.captureRun->frameOffset, expectedOffset);
        expectedOffset += static_cast<std::int64_t>(chunk.samples.size());
    }
    // One second at 44100 Hz should become one second at 16 kHz, give or take a frame from
    // rounding.
    EXPECT_NEAR(expectedOffset, 16000, 1);
    // Both channels carry the tone, so their average is the tone itself.
    const auto chunks = result.chunks();
    // A chunk from the middle keeps clear of the converter's edges at both ends of the file.
    const auto& middle = chunks[chunks.size() / 2];
    for (std::size_t i = 0; i < middle.samples.size(); ++i) {
        // The phase comes from the chunk's own offset, so a wrong frameOffset or a shifted signal
        // also fails here.
        const double t = double(middle.captureRun->frameOffset + static_cast<std::int64_t>(i)) / 16000;
        ASSERT_NEAR(middle.samples[i], 8000.0 / 32768 * std::sin(2 * std::numbers::pi * 440 * t), 0.01);
    }
}

TEST_F(FixtureSourceTest, AnEmptyFileEndsAtOnce) {
    FixtureSource source(wav16k("empty.wav", 0));
    auto stream = source.start(false);
    const auto result = collect(stream);
    EXPECT_TRUE(result.events.empty());
    EXPECT_TRUE(result.endedNormally());
}

TEST_F(FixtureSourceTest, OnlyARateOfZeroTurnsPacingOff) {
    const fs::path path = wav16k("two.wav", 3200);
    // The text is compared as it stands: "0.0" is zero as a number but still paces, and so does an
    // empty value. The nullptr stands for an unset variable.
    for (const char* value : std::initializer_list<const char*>{"1", "0.0", "", nullptr}) {
        if (value)
            environment.set("TAMSEL_FIXTURE_RATE", value);
        else
            environment.unset("TAMSEL_FIXTURE_RATE");
        FixtureSource source(path, clock);
        auto stream = source.start(false);
        ASSERT_EQ(take(stream, 1).size(), 1u);
        // Paced: the next chunk waits a chunk's length on the clock.
        ASSERT_TRUE(clock->waitForSleepers(1)) << (value ? value : "unset");
        clock->advance(100ms);
        ASSERT_EQ(take(stream, 1).size(), 1u);
        // The last chunk is paced too, so the stream ends only after its 100 ms have passed.
        ASSERT_TRUE(clock->waitForSleepers(1));
        clock->advance(100ms);
        EXPECT_TRUE(collect(stream).endedNormally());
    }
    environment.set("TAMSEL_FIXTURE_RATE", "0");
    FixtureSource unpaced(path, clock);
    auto stream = unpaced.start(false);
    EXPECT_EQ(collect(stream).chunks().size(), 2u); // without the clock ever moving
}

// 4800 frames make three chunks, and the third also needs its acknowledgement before the stream
// can end.
TEST_F(FixtureSourceTest, AcknowledgementsReleaseOneChunkEach) {
    FixtureSource source(wav16k("three.wav", 4800));
    auto stream = source.start(true);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(take(stream, 1).size(), 1u) << i;
        source.acknowledge();
    }
    EXPECT_TRUE(collect(stream).endedNormally());
}

TEST_F(FixtureSourceTest, OneAcknowledgementAheadIsHeldAndASecondIsDropped) {
    environment.unset("TAMSEL_FIXTURE_RATE");
    FixtureSource source(wav16k("three.wav", 4800), clock);
    auto stream = source.start(true);
    ASSERT_EQ(take(stream, 1).size(), 1u);
    source.acknowledge();
    ASSERT_TRUE(clock->waitForSleepers(1)); // paced after the first chunk
    // Both arrive while the source sleeps and not while it waits for one, so there is room to hold
    // just a single acknowledgement.
    source.acknowledge();
    source.acknowledge();
    clock->advance(100ms);
    ASSERT_EQ(take(stream, 1).size(), 1u);
    ASSERT_TRUE(clock->waitForSleepers(1)); // the held acknowledgement let it go on at once
    clock->advance(100ms);
    ASSERT_EQ(take(stream, 1).size(), 1u);
    // Had both been kept, the source would now be sleeping after its third chunk. No sleeper
    // appears, so it is still waiting for an acknowledgement.
    EXPECT_FALSE(clock->waitForSleepers(1, 200ms)); // the second one was dropped: it waits
    source.stop();
    EXPECT_TRUE(collect(stream).endedNormally());
}

TEST_F(FixtureSourceTest, StopWhileWaitingForAnAcknowledgementEndsTheStreamNormally) {
    FixtureSource source(wav16k("three.wav", 4800));
    auto stream = source.start(true);
    ASSERT_EQ(take(stream, 1).size(), 1u);
    // Two chunks are still unplayed; stopping discards them and reports no error.
    source.stop();
    const auto result = collect(stream);
    EXPECT_TRUE(result.events.empty());
    EXPECT_TRUE(result.endedNormally());
    // Stopping again after the end has to be harmless.
    source.stop();

    FixtureSource idle(wav16k("idle.wav", 10));
    idle.stop(); // never started: returns at once
    idle.acknowledge();
}

TEST_F(FixtureSourceTest, AnAbandonedStreamEndsTheProduction) {
    FixtureSource source(wav16k("three.wav", 4800));
    {
        auto stream = source.start(true);
        // Leaving this scope destroys the stream while the source still waits for an
        // acknowledgement that will never come.
        ASSERT_EQ(take(stream, 1).size(), 1u);
    }
    source.stop(); // returns because the production has already ended
}

TEST_F(FixtureSourceTest, EachSourcePlaysOnceAndMissingFilesFailTheStart) {
    FixtureSource source(wav16k("one.wav", 100));
    auto stream = source.start(false);
    // The refused second start must not disturb the first stream, which still delivers its one
    // short chunk of 100 frames.
    EXPECT_THROW(source.start(false), std::logic_error);
    EXPECT_EQ(collect(stream).chunks().size(), 1u);

    FixtureSource missing(directory.path() / "missing.wav");
    // Constructing a source with a bad path succeeds; the file is only judged at the start.
    EXPECT_THROW(missing.start(false), platform::FileError);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // source opens it.
    std::ofstream(directory.path() / "text.wav") << "this is not audio";
    FixtureSource garbage(directory.path() / "text.wav");
    EXPECT_THROW(garbage.start(false), platform::Error);
}

TEST_F(FixtureSourceTest, EnvironmentLocationsAreTakenVerbatim) {
    environment.unset("TAMSEL_MIC_FIXTURE");
    // Set but empty differs from unset: it yields an empty path, while unset yields no path at
    // all.
    environment.set("TAMSEL_SYSTEM_FIXTURE", "");
    EXPECT_EQ(FixtureSource::environmentMicrophoneURL(), std::nullopt);
    EXPECT_EQ(FixtureSource::environmentSystemURL(), fs::path());
    environment.set("TAMSEL_MIC_FIXTURE", "/tmp/a b.wav");
    EXPECT_EQ(FixtureSource::environmentMicrophoneURL(), fs::path("/tmp/a b.wav"));
}

} // namespace
} // namespace tamsel
