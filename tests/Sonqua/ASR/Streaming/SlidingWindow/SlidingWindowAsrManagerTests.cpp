#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowAsrManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Concurrency/Clock.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/ASR/Streaming/SpokenTermScene.h"
#include "tests/Support/ScriptedTdtAsrModels.h"
#include "tests/Support/ScriptedTdtModels.h"
#include "tests/Support/ScriptedTdtSignal.h"

namespace {

using sonqua::AsrModelVersion;
using sonqua::SlidingWindowAsrConfig;
using sonqua::SlidingWindowAsrError;
using sonqua::SlidingWindowAsrManager;
using sonqua::SlidingWindowTranscriptionUpdate;
using tamsel::testing::RecognizerLog;
using tamsel::testing::ScriptedTdtModels;
using tamsel::testing::ScriptedTdtSignal;
using tamsel::testing::SpokenTermScene;

// Words of two tokens each, as the recognizer's seams expect of real speech.
struct Word {
    int start;
    int end;
};
constexpr Word the{1, 4};
constexpr Word fine{2, 5};
constexpr Word zefira{3, 6};

// A marked signal of `samples` samples with each word's tokens on its global frame and the next: the
// scripted models find the frames wherever a window begins.
std::vector<float> spoken(std::size_t samples, const std::vector<std::pair<Word, std::int64_t>>& words) {
    ScriptedTdtSignal signal(samples, 1.0f, true);
    for (const auto& [word, frame] : words) {
        signal.token(frame, word.start).token(frame + 1, word.end);
    }
    return signal.samples();
}

platform::AudioPCMBuffer bufferOf(std::span<const float> samples) {
    auto buffer = *platform::AudioPCMBuffer::make(sonqua::AudioConverter().targetFormat(),
                                                  static_cast<std::uint32_t>(samples.size()));
    buffer.setFrameLength(static_cast<std::uint32_t>(samples.size()));
    std::copy(samples.begin(), samples.end(), buffer.floatChannelData(0));
    return buffer;
}

// The next update, or none when a minute passes first.
std::optional<SlidingWindowTranscriptionUpdate>
nextUpdate(sonqua::SlidingWindowUpdatePublisher::Stream& updates) {
    std::stop_source giveUp;
    const std::jthread deadline([&giveUp](std::stop_token answered) {
        if (platform::SystemClock::shared()->sleepFor(std::chrono::minutes(1), answered)) {
            giveUp.request_stop();
        }
    });
    return updates.next(giveUp.get_token());
}

// The v3 recognizer over the scripted models, fed in buffers of one second.
class SlidingWindowAsrManagerTest : public ::testing::Test {
protected:
    static ScriptedTdtModels::Options options() {
        ScriptedTdtModels::Options options;
        options.findsFrames = true;
        return tamsel::testing::scriptedTdtOptions(AsrModelVersion::v3, options);
    }

    std::unique_ptr<SlidingWindowAsrManager> loaded(SlidingWindowAsrConfig config) const {
        auto manager = std::make_unique<SlidingWindowAsrManager>(config);
        manager->loadModels(tamsel::testing::asrModels(*models_, AsrModelVersion::v3,
                                                       {{the.start, "\u2581th"},
                                                        {the.end, "e"},
                                                        {fine.start, "\u2581fi"},
                                                        {fine.end, "ne"},
                                                        {zefira.start, "\u2581zefi"},
                                                        {zefira.end, "ra"}}));
        return manager;
    }

    static void stream(SlidingWindowAsrManager& manager, const std::vector<float>& samples) {
        for (std::size_t start = 0; start < samples.size(); start += 16000) {
            const std::size_t count = std::min<std::size_t>(16000, samples.size() - start);
            manager.streamAudio(bufferOf(std::span(samples).subspan(start, count)));
        }
    }

    // Everything published until the stream ends.
    static std::vector<SlidingWindowTranscriptionUpdate>
    drain(SlidingWindowAsrManager& manager, sonqua::SlidingWindowUpdatePublisher::Stream& updates) {
        manager.cancel();
        std::vector<SlidingWindowTranscriptionUpdate> all;
        while (auto update = nextUpdate(updates)) {
            all.push_back(std::move(*update));
        }
        return all;
    }

    std::unique_ptr<ScriptedTdtModels> models_ = std::make_unique<ScriptedTdtModels>(options());
};

TEST_F(SlidingWindowAsrManagerTest, AShortStreamIsFlushedAsOneWindowFromTheStart) {
    SlidingWindowAsrManager idle;
    EXPECT_EQ(idle.finish(), "");

    auto manager = loaded(SlidingWindowAsrConfig::defaultConfig());
    auto updates = manager->transcriptionUpdates();
    manager->startStreaming(sonqua::AudioSource::system);
    EXPECT_EQ(manager->source(), sonqua::AudioSource::system);
    stream(*manager, spoken(100000, {{the, 10}, {fine, 40}}));
    EXPECT_EQ(manager->finish(), "the fine");
    const auto published = drain(*manager, updates);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].text, "the fine");
    EXPECT_EQ(published[0].tokenIds, (std::vector<int>{the.start, the.end, fine.start, fine.end}));
    EXPECT_EQ(published[0].tokens(), (std::vector<std::string>{" th", "e", " fi", "ne"}));
    EXPECT_FALSE(published[0].isConfirmed);
    EXPECT_EQ(published[0].ctcDetectedTerms, std::nullopt);
    EXPECT_EQ(manager->volatileTranscript(), "the fine");
}

bool logged(const RecognizerLog& log, const std::string& line) {
    const auto lines = log.messages();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(SlidingWindowAsrManagerTest, AWindowIsConfirmedOnlyWithTenSecondsOfAudio) {
    // A chunk of 7 s cuts the first window at 9 s of audio, a chunk of 8 s at 10 s.
    struct Case {
        double chunk;
        bool confirmed;
        std::string line;
    };
    for (const Case& c :
         {Case{7, false, "VOLATILE (0.9): insufficient context (9.0s) - updated volatile 'the fine'"},
          Case{8, true,
               "CONFIRMED (0.9, 10.0s context): promoted to confirmed; new volatile "
               "'the fine'"}}) {
        const RecognizerLog log("SlidingWindowASR");
        auto manager = loaded(SlidingWindowAsrConfig::custom(c.chunk, 0.85));
        auto updates = manager->transcriptionUpdates();
        manager->startStreaming();
        stream(*manager, spoken(static_cast<std::size_t>((c.chunk + 2) * 16000), {{the, 10}, {fine, 40}}));
        const auto first = nextUpdate(updates);
        ASSERT_TRUE(first) << c.chunk;
        EXPECT_EQ(first->isConfirmed, c.confirmed) << c.chunk;
        EXPECT_FLOAT_EQ(first->confidence, 0.9f);
        EXPECT_TRUE(logged(log, c.line)) << c.line;
        manager->finish();
    }
}

TEST_F(SlidingWindowAsrManagerTest, FailedWindowsAreSkippedAndOnlyAllFailingFailsFinish) {
    // Windows of 1 s every second from 3 s on; the preprocessor fails every run or only its third.
    struct Failures {
        std::atomic<int> runs = 0;
        std::atomic<bool> all = false;
    };
    const auto failures = std::make_shared<Failures>();
    auto options = SlidingWindowAsrManagerTest::options();
    options.preprocessorHears = [failures](std::int64_t, std::int64_t) {
        if (const int run = failures->runs++; failures->all || run == 2) {
            throw std::runtime_error("scripted failure");
        }
        return true;
    };
    models_ = std::make_unique<ScriptedTdtModels>(options);
    const auto audio = spoken(12 * 16000, {{the, 10}, {fine, 60}});

    for (const bool all : {true, false}) {
        failures->all = all;
        failures->runs = 0;
        const RecognizerLog log("SlidingWindowASR");
        auto manager = loaded(SlidingWindowAsrConfig::custom(1, 0.85));
        manager->startStreaming();
        stream(*manager, audio);
        if (all) {
            try {
                manager->finish();
                ADD_FAILURE();
            } catch (const SlidingWindowAsrError& error) {
                EXPECT_EQ(error.errorCase(), SlidingWindowAsrError::Case::modelProcessingFailed);
            }
            EXPECT_TRUE(logged(log, "Recovering from model processing error - resetting decoder state"));
        } else {
            EXPECT_EQ(manager->finish(), "the fine");
            EXPECT_TRUE(
                logged(log, "1 window(s) failed during streaming; transcript may be missing segments"));
        }
    }
}

TEST_F(SlidingWindowAsrManagerTest, OnlyTheNewestUpdateStreamReceivesUpdates) {
    auto manager = loaded(SlidingWindowAsrConfig::defaultConfig());
    auto first = manager->transcriptionUpdates();
    auto second = manager->transcriptionUpdates();
    // The first is finished at once (it does not wait out the minute); its end leaves the second in
    // place.
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(nextUpdate(first), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(30));
    manager->startStreaming();
    stream(*manager, spoken(100000, {{the, 10}}));
    manager->finish();
    const auto published = drain(*manager, second);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].text, "the");
}

TEST_F(SlidingWindowAsrManagerTest, StreamingNeedsModelsAWindowThatFitsAndOneTaskAtATime) {
    SlidingWindowAsrManager unloaded;
    EXPECT_THROW(unloaded.startStreaming(), sonqua::ASRError);

    SlidingWindowAsrConfig wide;
    wide.chunkSeconds = 12;
    try {
        loaded(wide)->startStreaming();
        ADD_FAILURE();
    } catch (const SlidingWindowAsrError& error) {
        EXPECT_EQ(error.errorCase(), SlidingWindowAsrError::Case::invalidConfiguration);
    }

    auto manager = loaded(SlidingWindowAsrConfig::defaultConfig());
    manager->startStreaming();
    try {
        manager->startStreaming(sonqua::AudioSource::system);
        ADD_FAILURE();
    } catch (const SlidingWindowAsrError& error) {
        EXPECT_STREQ(error.what(), "A stream already exists for source: system");
    }
    EXPECT_EQ(manager->source(), sonqua::AudioSource::microphone);
}

TEST_F(SlidingWindowAsrManagerTest, AfterResetWindowsCountFromTheAudioThatArrivesNext) {
    // Windows of 1 s from 3 s on.
    auto manager = loaded(SlidingWindowAsrConfig::custom(1, 0.85));
    auto updates = manager->transcriptionUpdates();
    manager->startStreaming();
    const auto audio = spoken(3 * 16000, {{the, 10}});
    stream(*manager, audio);
    const auto before = nextUpdate(updates);
    ASSERT_TRUE(before);
    EXPECT_NEAR(before->tokenTimings.at(0).startTime, 0.72, 1e-9);
    manager->reset();
    EXPECT_EQ(manager->volatileTranscript(), "");
    stream(*manager, spoken(3 * 16000, {{fine, 10}}));
    const auto after = nextUpdate(updates);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->text, "fine");
    EXPECT_NEAR(after->tokenTimings.at(0).startTime, 0.72, 1e-9);
    EXPECT_EQ(manager->finish(), "fine");
}

// The recognizer's signal moved to the middle of each frame, and the CTC models' letters, which they
// read from a frame's first sample, in front of it: one audio for both.
std::vector<float> withSpokenTerm(const std::vector<float>& recognized, const std::vector<float>& letters) {
    constexpr std::size_t frame = ScriptedTdtSignal::samplesPerFrame;
    std::vector<float> audio(recognized.size(), 0.0f);
    for (std::size_t start = 0; start + frame <= audio.size(); start += frame) {
        std::copy_n(recognized.begin() + static_cast<std::ptrdiff_t>(start), frame / 2,
                    audio.begin() + static_cast<std::ptrdiff_t>(start + frame / 2));
        if (start < letters.size()) {
            audio[start] = letters[start];
        }
    }
    return audio;
}

TEST_F(SlidingWindowAsrManagerTest, EachWindowIsRescoredOnItsOwnAudio) {
    // Windows of 4 s: the third covers 6 s to 14 s and hears "fine" at 10.3 s and "zefira" at 12.4 s,
    // where the CTC models hear "zephyra". Counted from the stream's start instead of the window's,
    // the timings would put both words past the term, "fine" nearer.
    const SpokenTermScene scene;
    const std::int64_t frame = 151 + static_cast<std::int64_t>(SpokenTermScene::tokenLag);
    const auto audio = withSpokenTerm(spoken(14 * 16000, {{fine, 129}, {zefira, frame}}),
                                      scene.audio({{"zephyra", 151}}, 14 * 16000));
    auto manager = loaded(SlidingWindowAsrConfig::custom(4, 0.85));
    manager->configureVocabularyBoosting(SpokenTermScene::vocabulary({"Zephyra"}), scene.ctcModels());
    auto updates = manager->transcriptionUpdates();
    manager->startStreaming();
    stream(*manager, audio);
    const auto first = nextUpdate(updates);
    ASSERT_TRUE(first);
    // Heard nothing: the lowest confidence, no terms detected, none applied.
    EXPECT_EQ(first->text, "");
    EXPECT_FLOAT_EQ(first->confidence, 0.1f);
    EXPECT_FALSE(first->isConfirmed);
    EXPECT_EQ(first->ctcDetectedTerms, std::vector<std::string>{});
    EXPECT_EQ(first->ctcAppliedTerms, std::nullopt);
    ASSERT_TRUE(nextUpdate(updates));
    const auto third = nextUpdate(updates);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->text, "fine Zephyra");
    EXPECT_EQ(third->ctcDetectedTerms, std::vector<std::string>{"Zephyra"});
    EXPECT_EQ(third->ctcAppliedTerms, std::vector<std::string>{"Zephyra"});
    // The published timings stay those of the stream.
    ASSERT_EQ(third->tokenTimings.size(), 4u);
    EXPECT_NEAR(third->tokenTimings[2].startTime, static_cast<double>(frame - 1) * 0.08, 1e-9);
    EXPECT_EQ(manager->finish(), "fine Zephyra");
}

} // namespace
