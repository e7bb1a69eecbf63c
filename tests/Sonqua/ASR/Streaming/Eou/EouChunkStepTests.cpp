/*
 * Feeds scripted recognizer stages window by window and checks token times, features,
 * end-of-utterance confirmation and recovery from a failed window. A test calls load with its
 * scripted tokens, then feedWindows, which appends just enough audio and decodes it; results are
 * read from the manager, the scripted models and the callback lists. Times follow from 16 samples
 * per millisecond. The last test drives the debounce rule alone with sample totals.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Sonqua/ASR/Streaming/Eou/EouDebounce.h"
#include "Sonqua/ASR/Streaming/Eou/StreamingEouAsrManager.h"
#include "Sonqua/ASR/Streaming/RnntDecoder.h"
#include "Sonqua/Audio/AudioMelSpectrogram.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/ASR/Streaming/Eou/EouTestSupport.h"

namespace {

using sonqua::EouDebounce;
using sonqua::RnntDecoder;
using sonqua::StreamingChunkSize;
using sonqua::StreamingEouAsrManager;
using tamsel::testing::eouSamples;
using tamsel::testing::eouScript;
using tamsel::testing::ScriptedEouModels;

constexpr int eou = RnntDecoder::eouId;

// A recognizer loaded from scripted stages; windows are fed as whole shifts of a ramp.
class EouChunkStepTest : public ::testing::Test {
protected:
    // Replaces both the models and the manager, so the stream starts at window 0 again. The
    // callback lists are not cleared and gather entries over several loads in one test. Tokens are
    // keyed by window, then by frame.
    void load(StreamingChunkSize chunkSize, std::map<int, ScriptedEouModels::FrameTokens> tokens,
              std::int64_t debounceMs = 1280) {
        auto options = eouScript(chunkSize);
        options.tokens = std::move(tokens);
        models_ = std::make_unique<ScriptedEouModels>(options);
        manager_ =
            std::make_unique<StreamingEouAsrManager>(platform::ModelConfiguration{}, chunkSize, debounceMs);
        manager_->loadModelsFrom(models_->folder());
        manager_->setPartialCallback([this](const std::string& text) { partials_.push_back(text); });
        manager_->setEouCallback([this](const std::string& text) { eous_.push_back(text); });
    }
    // Buffers enough audio for `windows` more windows and decodes them.
    void feedWindows(std::size_t windows) {
        const auto& size = manager_->chunkSize();
        const auto shift = static_cast<std::size_t>(size.shiftSamples());
        std::size_t samples = windows * shift;
        // The first window needs a whole chunk, later ones only a shift, because the overlap stays
        // buffered. At 160 ms, two windows take 2 × 1280 + (2560 − 1280) = 3840 samples when
        // nothing has been decoded yet, and 2560 afterwards.
        if (manager_->processedChunks() == 0 && windows > 0) {
            samples += static_cast<std::size_t>(size.chunkSamples()) - shift;
        }
        appendSamples(samples);
        manager_->processBufferedAudio();
    }
    void appendSamples(std::size_t count) {
        const auto samples = eouSamples(count);
        auto buffer = *platform::AudioPCMBuffer::make(sonqua::AudioConverter().targetFormat(),
                                                      static_cast<std::uint32_t>(count));
        buffer.setFrameLength(static_cast<std::uint32_t>(count));
        std::copy(samples.begin(), samples.end(), buffer.floatChannelData(0));
        manager_->appendAudio(buffer);
    }

    std::unique_ptr<ScriptedEouModels> models_;
    std::unique_ptr<StreamingEouAsrManager> manager_;
    std::vector<std::string> partials_;
    std::vector<std::string> eous_;
};

TEST_F(EouChunkStepTest, TokensAreTimedFromTheWindowAndFrame) {
    struct Case {
        StreamingChunkSize size;
        std::vector<std::int64_t> times;
    };
    // Window 5, frames 0 and 1: 40 ms frames for 160 ms windows, 80 ms for the others.
    for (const Case& c :
         {Case{StreamingChunkSize::ms160, {400, 440}}, Case{StreamingChunkSize::ms320, {1600, 1680}},
          Case{StreamingChunkSize::ms1280, {6400, 6480}}}) {
        SCOPED_TRACE(c.size.durationMs());
        // Window 5 starts after five shifts: 5 × 80 = 400 ms, 5 × 320 = 1600 ms and 5 × 1280 =
        // 6400 ms; token 2 is one frame later.
        load(c.size, {{5, {{0, {1}}, {1, {2}}}}});
        feedWindows(6);
        EXPECT_EQ(manager_->processedChunks(), 6);
        EXPECT_EQ(manager_->getTokenTimestampsMs(), c.times);
        EXPECT_EQ(manager_->getRawTokenStrings(), (std::vector<std::string>{"\u2581hello", "\u2581world"}));
        EXPECT_EQ(manager_->getPartialTranscript(), "hello world");
    }
    // Only the window with tokens called back, once per size.
    EXPECT_EQ(partials_, std::vector<std::string>(3, "hello world"));
}

TEST_F(EouChunkStepTest, EachWindowGetsItsOwnFeaturesAndOnlyTheValidFramesAreDecoded) {
    // Frame 2 lies past the two valid frames of a 160 ms window.
    load(StreamingChunkSize::ms160, {{0, {{2, {3}}}}, {1, {{0, {1}}}}});
    feedWindows(2);
    EXPECT_EQ(manager_->getPartialTranscript(), "hello");
    EXPECT_EQ(models_->audioLengths(), (std::vector<std::int64_t>{17, 17}));
    sonqua::AudioMelSpectrogram mel(16000, 128, 512, 160, 400, 0.97f, 1, std::ldexp(1.0f, -24),
                                    sonqua::AudioMelSpectrogram::LogFloorMode::additive, false);
    const auto samples = eouSamples(3840);
    const auto mels = models_->melInputs();
    ASSERT_EQ(mels.size(), 2u);
    // Windows overlap by half: window 0 covers samples 0 to 2559 and window 1 covers 1280 to 3839.
    for (std::size_t window = 0; window < 2; ++window) {
        // Pre-emphasis starts afresh in every window.
        const auto expected = mel.computeFlat(std::span(samples).subspan(window * 1280, 2560), 0.0f);
        EXPECT_EQ(mels[window], std::vector<float>(expected.mel.begin(), expected.mel.end())) << window;
    }
}

TEST_F(EouChunkStepTest, AnEndOfUtteranceIsConfirmedAfterTheDebounceWithoutTokens) {
    tamsel::testing::RecognizerLog log("StreamingEOU");
    // Window 1 stops at the end of utterance; window 2 has no tokens: 2 × 20480 + 20480 samples.
    load(StreamingChunkSize::ms1280, {{0, {{0, {1}}}}, {1, {{0, {eou}}}}, {3, {{0, {eou}}}}});
    // The stop in window 1 is pending from 40960 samples, or 2560 ms. No time has passed yet, so
    // nothing is confirmed; window 2 ends at 61440 samples, 3840 ms, which is exactly 1280 ms
    // later.
    feedWindows(2);
    EXPECT_FALSE(manager_->eouDetected());
    EXPECT_TRUE(eous_.empty());
    feedWindows(1);
    EXPECT_TRUE(manager_->eouDetected());
    EXPECT_EQ(manager_->getEouTimestampsMs(), std::vector<std::int64_t>{3840});
    EXPECT_EQ(eous_, std::vector<std::string>{"hello"});
    const auto lines = log.messages();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "EOU confirmed at chunk 2 (3840ms)"), lines.end());
    // Confirmed once until a reset.
    feedWindows(3);
    // Window 3 stops again and two windows follow it, long enough for another debounce, yet the
    // list keeps its one entry.
    EXPECT_EQ(manager_->getEouTimestampsMs(), std::vector<std::int64_t>{3840});
    EXPECT_EQ(eous_.size(), 1u);
}

TEST_F(EouChunkStepTest, TokensAfterTheEndOfUtteranceCancelIt) {
    // Window 1's token comes before its stop, so the window counts as one with tokens.
    load(StreamingChunkSize::ms1280, {{0, {{0, {eou}}}}, {1, {{0, {2, eou}}}}, {3, {{0, {3}}}}});
    // Window 0's stop is dropped by token 2 in window 1, and window 1's own stop begins no new
    // wait.
    feedWindows(1);
    feedWindows(1);
    // Window 2 has no tokens, but nothing is pending any more.
    feedWindows(2);
    EXPECT_FALSE(manager_->eouDetected());
    EXPECT_TRUE(manager_->getEouTimestampsMs().empty());
    EXPECT_TRUE(eous_.empty());
}

TEST_F(EouChunkStepTest, ShortWindowsConfirmOnTheSixteenthShiftAndAResetAllowsAnother) {
    load(StreamingChunkSize::ms160, {{0, {{0, {eou}}}}, {40, {{0, {eou}}}}});
    feedWindows(16);
    // After 16 windows 15 shifts have passed since the stop, 15 × 80 = 1200 ms, short of the
    // default 1280 ms; the next window makes it 1280.
    EXPECT_FALSE(manager_->eouDetected());
    feedWindows(1);
    // Pending from 1280 samples after window 0, confirmed after window 16: 17 × 1280 samples.
    EXPECT_EQ(manager_->getEouTimestampsMs(), std::vector<std::int64_t>{1360});
    manager_->reset();
    EXPECT_FALSE(manager_->eouDetected());
    load(StreamingChunkSize::ms160, {{0, {{0, {eou}}}}}, 0);
    feedWindows(1);
    // A debounce of 0 confirms in the detecting window.
    EXPECT_TRUE(manager_->eouDetected());
    EXPECT_EQ(manager_->getEouTimestampsMs(), std::vector<std::int64_t>{80});
    // The second load built a new manager, while this list kept the first confirmation; with no
    // tokens scripted both texts are empty.
    EXPECT_EQ(eous_, (std::vector<std::string>{"", ""}));
}

TEST_F(EouChunkStepTest, AnIdTheVocabularyLacksIsNamedInTheRawPiecesOnly) {
    // Id 42 still takes a place in the raw pieces and in the times; only the joined text leaves it
    // out.
    load(StreamingChunkSize::ms160, {{0, {{0, {1, 42}}, {1, {2}}}}});
    feedWindows(1);
    EXPECT_EQ(manager_->getRawTokenStrings(),
              (std::vector<std::string>{"\u2581hello", "<id:42>", "\u2581world"}));
    EXPECT_EQ(manager_->getPartialTranscript(), "hello world");
    EXPECT_EQ(manager_->getTokenTimestampsMs(), (std::vector<std::int64_t>{0, 0, 40}));
}

TEST_F(EouChunkStepTest, AFailedWindowChangesNothingAndItsRetryDecodesOnTheSameState) {
    load(StreamingChunkSize::ms160, {{0, {{0, {1}}}}, {1, {{0, {2}}, {1, {3}}}}});
    feedWindows(1);
    // Window 1 emits 2, then fails on frame 1.
    models_->failNextTokenSteps(1, 2);
    // Appended without feedWindows, which would decode and throw outside the assertion.
    appendSamples(1280);
    EXPECT_THROW(manager_->processBufferedAudio(), platform::Error);
    EXPECT_EQ(manager_->processedChunks(), 1);
    EXPECT_EQ(manager_->getPartialTranscript(), "hello");
    EXPECT_EQ(manager_->getTokenTimestampsMs(), std::vector<std::int64_t>{0});
    // No audio is added: the failed window's samples must still be buffered for this call to
    // decode it.
    manager_->processBufferedAudio();
    // The retry is window 1 again: the encoder got the caches of before the failure.
    EXPECT_EQ(models_->windowsSeen(), (std::vector<std::int64_t>{0, 1, 1}));
    EXPECT_EQ(manager_->getPartialTranscript(), "hello worlds");
    EXPECT_EQ(manager_->getTokenTimestampsMs(), (std::vector<std::int64_t>{0, 80, 120}));
    // The retry's first step continued from "hello", not from the failed window's "world".
    const auto targets = models_->targets();
    // The retry takes four steps, a token and a blank on each of two frames, so its first target
    // is fourth from the end.
    EXPECT_EQ(targets[targets.size() - 4], 1);
    EXPECT_EQ(partials_, (std::vector<std::string>{"hello", "hello worlds"}));
}

TEST(EouDebounce, FollowsTheWindowsSinceTheFirstStop) {
    // One window's result: whether it had tokens, whether it stopped, the samples up to its end,
    // and the expected confirmation time in milliseconds.
    struct Step {
        bool tokens;
        bool stop;
        std::int64_t total;
        std::optional<std::int64_t> confirmed;
    };
    struct Case {
        const char* name;
        std::int64_t debounceMs;
        std::vector<Step> steps;
    };
    // Totals become milliseconds at 16 samples each: in the first case the stop waits from 80 ms,
    // 160 ms is only 80 later, and 240 ms reaches the 160 ms debounce.
    const Case cases[] = {
        {"confirmed after the debounce",
         160,
         {{false, true, 1280, {}}, {false, false, 2560, {}}, {false, false, 3840, 240}}},
        {"a stop with tokens starts nothing", 0, {{true, true, 1280, {}}, {false, false, 2560, {}}}},
        {"tokens cancel a pending stop",
         80,
         {{false, true, 1280, {}}, {true, false, 2560, {}}, {false, false, 3840, {}}}},
        {"once until reset", 0, {{false, true, 1280, 80}, {false, true, 2560, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EouDebounce debounce;
        for (const Step& step : c.steps) {
            EXPECT_EQ(debounce.update(step.tokens, step.stop, step.total, c.debounceMs), step.confirmed)
                << step.total;
        }
    }
    EouDebounce debounce;
    debounce.update(false, true, 1280, 0);
    // The reset drops both the confirmed state and the first stop, so the next stop confirms at
    // its own time, 2560 / 16 = 160 ms.
    debounce.reset();
    EXPECT_FALSE(debounce.eouDetected());
    EXPECT_EQ(debounce.firstDetectedAt(), std::nullopt);
    EXPECT_EQ(debounce.update(false, true, 2560, 0), 160);
}

} // namespace
