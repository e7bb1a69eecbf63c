/*
 * Feeds AudioStream blocks of samples and checks the length, start time and contents of the chunks
 * that come out. Samples enter through write; chunks leave through a bound callback during that
 * write, or are pulled by the caller when nothing is bound. The usual stream has chunks of 16000
 * samples that advance by 8000, so half of a chunk is still held after it has been taken. Sample
 * values often encode stream positions, which lets a lost, repeated or shifted sample show up as a
 * wrong number.
 */
#include "Sonqua/Audio/AudioStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Audio/AudioSource.h"

namespace {

using platform::AudioFormat;
using sonqua::AudioStream;
using sonqua::AudioStreamChunkingStrategy;
using sonqua::AudioStreamError;
using sonqua::AudioStreamStartupStrategy;
using Chunking = AudioStreamChunkingStrategy;
using Startup = AudioStreamStartupStrategy;

constexpr double streamRate = 16000;

// 16 kHz, chunks of 1.0 s every 0.5 s, from stream time 0.
AudioStream halfSecondHops(Startup startup, Chunking chunking = Chunking::useFixedSkip,
                           std::optional<double> capacity = std::nullopt) {
    // Passing no capacity leaves room for 24000 samples, one chunk plus one skip, so tests that
    // write 32000 at once ask for more.
    return AudioStream(1.0, 0.5, 0, chunking, startup, streamRate, capacity);
}

// Samples whose values are their positions in the stream counted from 1, so that silence (0) and
// every sample can be told apart.
std::vector<float> numbered(std::int64_t from, std::int64_t count) {
    // A float holds whole numbers exactly up to 2^24 = 16777216, far above the 320000 reached in
    // these tests, so the values can be compared with ==.
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        samples[static_cast<std::size_t>(i)] = static_cast<float>(from + i + 1);
    }
    return samples;
}

// One chunk as a callback saw it. The first and last value stand for the whole content, as
// numbered samples give away their position: 8001 to 24000 is the chunk that starts after 8000
// samples, at 0.5 s.
struct Delivered {
    std::int64_t writtenWhenEmitted;
    std::size_t length;
    double start;
    float firstValue;
    float lastValue;

    // Start times are compared exactly, which works because the expected ones are multiples of
    // 0.25 and so have exact binary forms.
    friend bool operator==(const Delivered&, const Delivered&) = default;
};

// GoogleTest finds this operator when a comparison fails and prints readable chunks instead of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Delivered& d) {
    return out << "(" << d.writtenWhenEmitted << ": " << d.length << ", " << d.start << ", " << d.firstValue
               << ".." << d.lastValue << ")";
}

TEST(AudioStreamTest, StartupStrategiesDecideWhenTheFirstChunksCome) {
    struct Case {
        Startup startup;
        std::vector<Delivered> chunks;
    };
    // With blocks of 4000, a full first chunk takes four writes. Ramping up hands out a short
    // chunk after 8000 samples and then a full one from the same start 0.0, so the first half is
    // delivered twice. Starting silent has a full chunk after 8000 samples too, but it starts at
    // -0.5 s. From 16000 samples on, all three strategies agree.
    const Case cases[] = {
        {Startup::waitForFullChunk,
         {{16000, 16000, 0.0, 1, 16000},
          {24000, 16000, 0.5, 8001, 24000},
          {32000, 16000, 1.0, 16001, 32000}}},
        {Startup::rampUpChunkSize,
         {{8000, 8000, 0.0, 1, 8000},
          {16000, 16000, 0.0, 1, 16000},
          {24000, 16000, 0.5, 8001, 24000},
          {32000, 16000, 1.0, 16001, 32000}}},
        // 8000 zeros, then samples 0 to 7999.
        {Startup::startSilent,
         {{8000, 16000, -0.5, 0, 8000},
          {16000, 16000, 0.0, 1, 16000},
          {24000, 16000, 0.5, 8001, 24000},
          {32000, 16000, 1.0, 16001, 32000}}},
    };
    for (const Case& item : cases) {
        auto stream = halfSecondHops(item.startup);
        std::vector<Delivered> delivered;
        std::int64_t written = 0;
        stream.bind([&](std::vector<float> chunk, double start) {
            delivered.push_back({written, chunk.size(), start, chunk.front(), chunk.back()});
        });
        for (; written < 32000;) {
            const auto block = numbered(written, 4000);
            // Raised before the write because the callback reads it during that call: a chunk
            // completed by the second block is then recorded at 8000, not at 4000.
            written += 4000;
            stream.write(block);
        }
        EXPECT_EQ(delivered, item.chunks) << static_cast<int>(item.startup);
    }
}

TEST(AudioStreamTest, CreationChecksDurationSkipAndCapacityInThatOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double duration;
        std::optional<double> skip;
        double sampleRate;
        std::optional<double> capacity;
        AudioStreamError::Case expected;
    };
    // Limits apply to whole samples, not just to seconds: a skip of 0.00001 s is 0.16 samples and
    // rounds to none, and 1e300 s is a finite number that no 64-bit sample count can hold. A bad
    // sample rate is reported as a bad duration, since that is the first size derived from it.
    const Case cases[] = {
        {1.0, 1.5, streamRate, std::nullopt, AudioStreamError::Case::invalidChunkSkip},
        {1.0, 0.5, streamRate, 0.5, AudioStreamError::Case::bufferTooSmall},
        {0, std::nullopt, streamRate, std::nullopt, AudioStreamError::Case::invalidChunkDuration},
        {1.0, 0.5, 0, std::nullopt, AudioStreamError::Case::invalidChunkDuration},
        // Two negatives make a positive product; the streamRate alone is wrong.
        {-1.0, -0.5, -streamRate, std::nullopt, AudioStreamError::Case::invalidChunkDuration},
        {nan, 0.5, streamRate, std::nullopt, AudioStreamError::Case::invalidChunkDuration},
        {1e300, 0.5, streamRate, std::nullopt, AudioStreamError::Case::invalidChunkDuration},
        {1.0, 0.5, infinity, std::nullopt, AudioStreamError::Case::invalidChunkDuration},
        {1.0, 0.00001, streamRate, std::nullopt, AudioStreamError::Case::invalidChunkSkip},
        {1.0, nan, streamRate, std::nullopt, AudioStreamError::Case::invalidChunkSkip},
        {1.0, 0.5, streamRate, nan, AudioStreamError::Case::bufferTooSmall},
        {1.0, 0.5, streamRate, infinity, AudioStreamError::Case::bufferTooSmall},
        // Skip checked before capacity.
        {1.0, 2.0, streamRate, 0.1, AudioStreamError::Case::invalidChunkSkip},
    };
    for (const Case& item : cases) {
        try {
            // The object is dropped at once; the test is about what the constructor throws.
            AudioStream(item.duration, item.skip, 0, Chunking::useFixedSkip, Startup::waitForFullChunk,
                        item.sampleRate, item.capacity);
            ADD_FAILURE() << "no error for " << item.duration << " s at " << item.sampleRate;
        } catch (const AudioStreamError& error) {
            EXPECT_EQ(error.errorCase(), item.expected) << item.duration << " s at " << item.sampleRate;
        }
    }
    EXPECT_EQ(AudioStreamError(AudioStreamError::Case::invalidChunkSkip),
              AudioStreamError(AudioStreamError::Case::invalidChunkSkip));
    EXPECT_EQ(std::string(AudioStreamError(AudioStreamError::Case::invalidChunkDuration).what()),
              "The operation couldn’t be completed. (Sonqua.AudioStreamError error 2.)");
}

TEST(AudioStreamTest, SizesFollowFromSecondsAndRate) {
    const auto overlapping = halfSecondHops(Startup::waitForFullChunk);
    EXPECT_EQ(overlapping.chunkSize(), 16000);
    EXPECT_EQ(overlapping.skipSize(), 8000);
    EXPECT_EQ(overlapping.overlapSize(), 8000);
    // The overlap in seconds is duration minus skip, 1.0 - 0.5, matching the 16000 - 8000 samples
    // above.
    EXPECT_EQ(overlapping.chunkOverlap(), 0.5);
    EXPECT_EQ(overlapping.chunkingStrategy(), Chunking::useFixedSkip);
    // Without a skip chunks do not overlap.
    const AudioStream adjacent(0.25, std::nullopt, 0, Chunking::useMostRecent, Startup::waitForFullChunk,
                               streamRate, std::nullopt);
    // The skip defaults to the whole chunk, 0.25 s × 16000 = 4000 samples, which leaves an overlap
    // of 0.
    EXPECT_EQ(adjacent.skipSize(), 4000);
    EXPECT_EQ(adjacent.overlapSize(), 0);
    EXPECT_EQ(adjacent.chunkSkip(), 0.25);
    // Half a sample rounds away from zero.
    EXPECT_EQ(
        AudioStream(0.5, std::nullopt, 0, Chunking::useFixedSkip, Startup::waitForFullChunk, 3, std::nullopt)
            .chunkSize(),
        2);
}

// The 8000 held samples plus 20000 new ones are 4000 too many. With a fixed skip the oldest 4000
// go, so the stream holds 12001 to 36000 from 0.75 s and yields two chunks 0.5 s apart. With the
// most recent strategy just the last 16000 stay, starting at 20000 / 16000 = 1.25 s.
TEST(AudioStreamTest, AnOverflowingWriteDropsTheOldestOrKeepsTheNewestChunk) {
    struct Case {
        Chunking chunking;
        std::vector<Delivered> chunks;
    };
    // After one chunk 8000 samples are held from 0.5 s; 20 000 more do not fit the 24 000.
    const Case cases[] = {
        {Chunking::useFixedSkip, {{0, 16000, 0.75, 12001, 28000}, {0, 16000, 1.25, 20001, 36000}}},
        {Chunking::useMostRecent, {{0, 16000, 1.25, 20001, 36000}}},
    };
    for (const Case& item : cases) {
        auto stream = halfSecondHops(Startup::waitForFullChunk, item.chunking);
        stream.write(numbered(0, 16000));
        const auto first = stream.readChunkIfAvailable();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->chunkStartTime, 0);
        EXPECT_FALSE(stream.hasNewChunk());
        std::vector<Delivered> delivered;
        // Bound after the first chunk was pulled, so the list holds just what the overflowing
        // write delivers. The first field is not tracked here and stays 0.
        stream.bind([&](std::vector<float> chunk, double start) {
            delivered.push_back({0, chunk.size(), start, chunk.front(), chunk.back()});
        });
        stream.write(numbered(16000, 20000));
        EXPECT_EQ(delivered, item.chunks) << static_cast<int>(item.chunking);
        // The 8000 samples kept as overlap are half a chunk, so nothing more can be read.
        EXPECT_FALSE(stream.hasNewChunk());
    }
}

TEST(AudioStreamTest, TimedWritesInsertSilenceOrOverwrite) {
    auto stream = halfSecondHops(Startup::waitForFullChunk);
    // The time given to write is that of the end of the block. 4000 samples last 0.25 s, so this
    // block starts at 0 and fits without any correction.
    stream.write(std::vector<float>(4000, 1.0f), 0.25);
    // Ends 0.25 s later than the samples held plus the block: 4000 zeros come first.
    stream.write(std::vector<float>(4000, 2.0f), 0.75);
    // Ends 0.25 s early: it overwrites the newest 4000 samples held (the twos).
    stream.write(std::vector<float>(4000, 3.0f), 0.75);
    // Nothing at all, whatever the time.
    stream.write(std::vector<float>{}, 99.0);
    // 12000 samples are held now: ones, zeros and threes. Had the third block been appended
    // instead of overwriting, there would be 16000 and a chunk would be ready.
    EXPECT_FALSE(stream.hasNewChunk());
    // Back to back with its end time: no change.
    stream.write(std::vector<float>(4000, 4.0f), 1.0);
    const auto chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->chunkStartTime, 0);
    std::vector<float> expected;
    for (float value : {1.0f, 0.0f, 3.0f, 4.0f}) {
        expected.insert(expected.end(), 4000, value);
    }
    EXPECT_EQ(chunk->chunk, expected);
    // The pull advanced the stream by one skip, which leaves 8000 samples, too few for a second
    // chunk.
    EXPECT_FALSE(stream.readChunkIfAvailable());
}

TEST(AudioStreamTest, ATimedWriteReachingBackPastTheHeldSamplesMovesTheStartBack) {
    auto stream = halfSecondHops(Startup::waitForFullChunk);
    // A block of 0.25 s that ends at 0.1 s has to begin at 0.1 - 0.25 = -0.15 s. Nothing is held
    // that it could overwrite, so the start of the stream moves instead.
    stream.write(numbered(0, 4000), 0.1);
    // An untimed write follows directly on what is held and fills the chunk to 16000 samples.
    stream.write(numbered(4000, 12000));
    const auto chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    // Unlike the other start times, -0.15 has no exact binary form, hence the comparison with
    // tolerance.
    EXPECT_DOUBLE_EQ(chunk->chunkStartTime, -0.15);
    EXPECT_EQ(chunk->chunk.front(), 1);
}

TEST(AudioStreamTest, TimesBeyondSampleCountsAreRefusedWithoutChange) {
    auto stream = halfSecondHops(Startup::waitForFullChunk);
    stream.write(numbered(0, 8000));
    for (const double time :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
        EXPECT_THROW(stream.write(numbered(8000, 8000), time), std::invalid_argument) << time;
    }
    // A refused block that had been stored all the same would bring the 8000 samples held to a
    // full chunk.
    EXPECT_FALSE(stream.hasNewChunk());
    // The same block is accepted without a time, and the chunk must then run from 1 to 16000
    // without a gap or a repeat.
    stream.write(numbered(8000, 8000));
    const auto chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->chunk, numbered(0, 16000));
}

TEST(AudioStreamTest, UnbindingInsideTheCallbackLeavesTheRestForPulling) {
    // 3.0 s is room for 48000 samples, so a single write of 32000 loses nothing and holds three
    // chunks, at 0.0, 0.5 and 1.0 s.
    auto stream = halfSecondHops(Startup::waitForFullChunk, Chunking::useFixedSkip, 3.0);
    std::vector<double> delivered;
    stream.bind([&](std::vector<float>, double start) {
        delivered.push_back(start);
        // This re-enters the stream while write is still delivering. The write has to notice after
        // this chunk that no callback is left, and the nested call must not deadlock.
        stream.unbind();
    });
    stream.write(numbered(0, 32000));
    EXPECT_EQ(delivered, std::vector<double>{0.0});
    std::vector<double> pulled;
    while (stream.hasNewChunk()) {
        // The result can be dereferenced unchecked because no other thread pulls between the test
        // for a chunk and the read.
        pulled.push_back(stream.readChunkIfAvailable()->chunkStartTime);
    }
    EXPECT_EQ(pulled, (std::vector<double>{0.5, 1.0}));
    EXPECT_FALSE(stream.readChunkIfAvailable());
}

TEST(AudioStreamTest, ACallbacksErrorLeavesWriteWithTheLaterChunksBuffered) {
    auto stream = halfSecondHops(Startup::waitForFullChunk, Chunking::useFixedSkip, 3.0);
    int calls = 0;
    stream.bind([&](std::vector<float>, double) {
        ++calls;
        throw std::runtime_error("model failed");
    });
    EXPECT_THROW(stream.write(numbered(0, 32000)), std::runtime_error);
    EXPECT_EQ(calls, 1);
    stream.unbind();
    const auto next = stream.readChunkIfAvailable();
    ASSERT_TRUE(next);
    // The chunk whose callback threw counts as delivered, so the next one starts at 0.5 s and not
    // at 0.0 again.
    EXPECT_EQ(next->chunkStartTime, 0.5);
}

TEST(AudioStreamTest, CallbacksAndPullsTakeTheCollectionTheCallerChooses) {
    // The stream starts at 2.0 s and its chunks of 4000 samples do not overlap, so one block of
    // 4000 makes one chunk and leaves nothing behind.
    auto stream = AudioStream(0.25, std::nullopt, 2.0, Chunking::useFixedSkip, Startup::waitForFullChunk,
                              streamRate, std::nullopt);
    std::deque<float> received;
    stream.bind<std::deque<float>>([&](std::deque<float> chunk, double start) {
        EXPECT_EQ(start, 2.0);
        received = std::move(chunk);
    });
    // Any range of floats is written.
    const auto block = numbered(0, 4000);
    stream.write(std::deque<float>(block.begin(), block.end()));
    EXPECT_EQ(received, std::deque<float>(block.begin(), block.end()));

    stream.unbind();
    stream.write(block);
    // The chunk is built as the collection named in the template argument, and the result of the
    // body comes back in an optional. This second block starts at 2.0 + 0.25 = 2.25 s.
    const auto length = stream.withChunkIfAvailable<std::deque<float>>(
        [](const std::deque<float>& chunk, double start) { return std::pair(chunk.size(), start); });
    EXPECT_EQ(length, std::optional(std::pair<std::size_t, double>(4000, 2.25)));
    // With no chunk ready the body is not run and the optional is empty.
    EXPECT_FALSE(stream.withChunkIfAvailable([](std::vector<float>, double) { return 1; }));
    stream.write(block);
    // A body that returns nothing still yields a truth value, which tells whether there was a
    // chunk.
    EXPECT_TRUE(stream.withChunkIfAvailable([](std::vector<float>, double) {}));
    // An error of the body passes on; the chunk is gone all the same.
    stream.write(block);
    EXPECT_THROW(
        stream.withChunkIfAvailable([](std::vector<float>, double) -> int { throw std::runtime_error("x"); }),
        std::runtime_error);
    EXPECT_FALSE(stream.hasNewChunk());
}

TEST(AudioStreamTest, AnAsynchronousCallbackGetsEachChunkOnAThreadOfItsOwn) {
    auto stream = halfSecondHops(Startup::waitForFullChunk, Chunking::useFixedSkip, 3.0);
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<double> starts;
    std::vector<std::thread::id> threads;
    stream.bind<std::vector<float>>(platform::TaskPriority::userInitiated,
                                    [&](std::vector<float> chunk, double start) {
                                        // Callbacks may run at the same time on several threads,
                                        // so the lock guards both lists.
                                        std::lock_guard lock(mutex);
                                        EXPECT_EQ(chunk.size(), 16000u);
                                        starts.push_back(start);
                                        threads.push_back(std::this_thread::get_id());
                                        arrived.notify_all();
                                    });
    stream.write(numbered(0, 32000));
    std::unique_lock lock(mutex);
    // The predicate is tested before waiting too, so callbacks that finished before this line are
    // not missed.
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(10), [&] { return starts.size() == 3; }));
    // The threads may finish in any order, so the start times are sorted before they are compared.
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<double>{0.0, 0.5, 1.0}));
    for (const auto& id : threads) {
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

TEST(AudioStreamTest, SeveralPullersShareTheChunksOfAWriter) {
    // Room for the whole stream, so nothing is dropped however the threads interleave.
    auto stream = halfSecondHops(Startup::waitForFullChunk, Chunking::useFixedSkip, 30.0);
    std::atomic<bool> writing = true;
    std::mutex mutex;
    std::vector<double> starts;
    std::vector<std::jthread> pullers;
    for (int i = 0; i < 3; ++i) {
        pullers.emplace_back([&] {
            while (true) {
                // Read before the pull, not after it. If the flag was already false and the pull
                // then finds nothing, no chunk can follow. Read afterwards, the writer could add
                // its last chunk between the empty pull and the flag, and that chunk would be left
                // behind.
                const bool more = writing;
                if (auto chunk = stream.readChunkIfAvailable()) {
                    ASSERT_EQ(chunk->chunk.size(), 16000u);
                    // Ties the content to the time: a chunk at 0.5 s has to begin with 0.5 × 16000
                    // + 1 = 8001, even while other threads pull and write.
                    ASSERT_EQ(chunk->chunk.front(),
                              static_cast<float>(chunk->chunkStartTime * streamRate + 1));
                    std::lock_guard lock(mutex);
                    starts.push_back(chunk->chunkStartTime);
                } else if (!more) {
                    return;
                }
            }
        });
    }
    for (std::int64_t written = 0; written < 20 * 16000; written += 4000) {
        stream.write(numbered(written, 4000));
    }
    writing = false;
    // Destroying a jthread joins it, so the list can be read without the lock from here on. The
    // flag has to be cleared first, or the pullers would not return.
    pullers.clear();
    std::sort(starts.begin(), starts.end());
    std::vector<double> expected;
    // 320000 samples give (320000 - 16000) / 8000 + 1 = 39 chunks, the last at 19.0 s. Equality
    // also shows that no chunk was handed to two pullers.
    for (int i = 0; i < 39; ++i) {
        expected.push_back(0.5 * i);
    }
    EXPECT_EQ(starts, expected);
}

TEST(AudioStreamTest, PlatformBuffersAreConvertedToTheStreamsRateFirst) {
    auto stream = AudioStream(0.1, std::nullopt, 0, Chunking::useFixedSkip, Startup::waitForFullChunk,
                              streamRate, std::nullopt);
    // 48 kHz stereo 16-bit: 4800 frames are 0.1 s, about one chunk at 16 kHz.
    std::vector<std::int16_t> interleaved(2 * 4800 + 2 * 30, 8192);
    const platform::AudioSampleBuffer::StreamDescription stereo16{48000, 2,
                                                                  AudioFormat::CommonFormat::pcmInt16, true};
    stream.write(
        platform::AudioSampleBuffer::copying(interleaved.data(), interleaved.size() * 2, 4830, stereo16));
    const auto fromSampleBuffer = stream.readChunkIfAvailable();
    ASSERT_TRUE(fromSampleBuffer);
    EXPECT_EQ(fromSampleBuffer->chunk.size(), 1600u);
    // 8192 / 32768 is 0.25 of full scale. The sample in the middle is checked, away from the ends
    // of the converted block.
    EXPECT_NEAR(fromSampleBuffer->chunk[800], 0.25f, 1e-3);

    // A buffer already in the stream's format is taken as it is.
    auto pcm = *platform::AudioPCMBuffer::make(
        *AudioFormat::make(AudioFormat::CommonFormat::pcmFloat32, streamRate, 1, false), 1600);
    pcm.setFrameLength(1600);
    // The temporary vector lives until the end of the whole expression, so its iterator stays
    // valid during the copy.
    std::copy_n(numbered(0, 1600).begin(), 1600, pcm.floatChannelData(0));
    // A new stream, as the first one may still hold converted samples past its chunk.
    auto fresh = AudioStream(0.1, std::nullopt, 0, Chunking::useFixedSkip, Startup::waitForFullChunk,
                             streamRate, std::nullopt);
    fresh.write(pcm);
    EXPECT_EQ(fresh.readChunkIfAvailable()->chunk, numbered(0, 1600));

    // A conversion error leaves before anything is written.
    fresh.write(numbered(0, 1000));
    EXPECT_THROW(fresh.write(platform::AudioSampleBuffer({}, 1600, std::nullopt)),
                 sonqua::AudioConverterError);
    // 1000 + 600 samples fill the chunk exactly, so anything stored by the failed write would show
    // up in the comparison.
    fresh.write(numbered(1000, 600));
    EXPECT_EQ(fresh.readChunkIfAvailable()->chunk, numbered(0, 1600));
}

TEST(AudioSourceTest, KeysTables) {
    // The map compiles just because AudioSource has a hash and an equality.
    std::unordered_map<sonqua::AudioSource, int> sessions{{sonqua::AudioSource::microphone, 1},
                                                          {sonqua::AudioSource::system, 2}};
    EXPECT_EQ(sessions.at(sonqua::AudioSource::system), 2);
    EXPECT_NE(sonqua::AudioSource::microphone, sonqua::AudioSource::system);
}

} // namespace
