#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/CancellationError.h"
#include "Platform/Concurrency/Clock.h"
#include "Sonqua/ASR/LongAudio/ChunkProcessor.h"
#include "tests/Sonqua/ASR/LongAudio/LongAudioScript.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"

namespace {

using sonqua::ASRConfig;
using sonqua::ASRResult;
using sonqua::DecodedToken;
using tamsel::testing::LongAudioRecognizer;
using tamsel::testing::LongAudioScript;
using tamsel::testing::processorFor;

ASRConfig withWorkers(std::int64_t workers) {
    ASRConfig config;
    config.parallelChunkConcurrency = workers;
    return config;
}

// Ids and frames of a result; token timings start one frame before the token's frame.
std::vector<std::pair<int, std::int64_t>> idsAndFrames(const ASRResult& result) {
    std::vector<std::pair<int, std::int64_t>> tokens;
    for (const auto& timing : *result.tokenTimings)
        tokens.emplace_back(static_cast<int>(timing.tokenId), std::llround(timing.startTime / 0.08) + 1);
    return tokens;
}

std::vector<std::pair<int, std::int64_t>> idsAndFrames(const std::vector<DecodedToken>& script) {
    std::vector<std::pair<int, std::int64_t>> tokens;
    for (const auto& token : script)
        tokens.emplace_back(token.token, token.timestamp);
    return tokens;
}

TEST(LongAudioDriverTest, ASixtySecondRecordingYieldsItsScriptOnceWithAnyNumberOfWorkers) {
    struct Case {
        const char* name;
        LongAudioScript script;
    };
    const std::vector<Case> cases{
        // Pauses after sentences: the windows start in them.
        {"sentences with pauses", LongAudioScript::sentences(60)},
        // A piece in every second frame and no pauses: seams fall inside words.
        {"no pauses", LongAudioScript::sentences(60, 2, 0)},
    };
    for (const Case& c : cases) {
        const auto processor = processorFor(c.script.signal());
        std::vector<ASRResult> results;
        for (std::int64_t workers : {1, 4}) {
            LongAudioRecognizer recognizer(withWorkers(workers));
            ASRResult result = processor.process(recognizer.manager, platform::SystemClock::shared()->now());
            ASSERT_TRUE(result.tokenTimings) << c.name;
            EXPECT_EQ(idsAndFrames(result), idsAndFrames(c.script.tokens))
                << c.name << ", " << workers << " workers";
            EXPECT_EQ(result.text.substr(0, 68),
                      "The quick brown fox jumps over the lazy dog. and then it ran away. T")
                << c.name;
            EXPECT_DOUBLE_EQ(result.duration, 60.0);
            // Five windows, so four seams.
            EXPECT_EQ(recognizer.models.preprocessorCalls(), 5u) << c.name;
            result.processingTime = 0;
            results.push_back(result);
        }
        EXPECT_EQ(results[0], results[1]) << c.name;
    }
}

TEST(LongAudioDriverTest, WindowsThatFinishOutOfOrderStillMergeInWindowOrder) {
    // The first window is dense and slow to decode, the other three nearly empty and quick, so with four
    // workers the windows finish in varying orders from run to run (clones share the loaded models,
    // whose predictions take turns, so no script can pin one order).
    LongAudioScript script;
    script.sampleCount = 50 * 16000;
    for (std::int64_t frame = 2; frame < 142; ++frame)
        script.tokens.push_back({static_cast<int>(frame % 9) + 1, frame, 0.9f, 1});
    for (std::int64_t frame = 200; frame < 600; frame += 40)
        script.tokens.push_back({11, frame, 0.9f, 1});
    const auto processor = processorFor(script.signal());

    LongAudioRecognizer sequential(withWorkers(1));
    ASRResult expected = processor.process(sequential.manager, platform::SystemClock::shared()->now());
    EXPECT_EQ(idsAndFrames(expected), idsAndFrames(script.tokens));
    expected.processingTime = 0;
    for (int run = 0; run < 5; ++run) {
        LongAudioRecognizer recognizer(withWorkers(4));
        ASRResult result = processor.process(recognizer.manager, platform::SystemClock::shared()->now());
        result.processingTime = 0;
        EXPECT_EQ(result, expected) << "run " << run;
    }
}

TEST(LongAudioDriverTest, JustOverOneWindowTheLastWindowReachesBackToSpanAWholeWindow) {
    // 240001 samples of v3 speech to the very end: a first window of 239360 samples, then one whose own
    // part begins at its silence-aligned start and which, read from sample 1280 on, holds the rest.
    LongAudioScript script;
    script.sampleCount = 240001;
    for (std::int64_t frame = 2; frame <= 184; frame += 4)
        script.tokens.push_back({static_cast<int>(frame % 9) + 1, frame, 0.9f, 1});
    auto signal = script.signal();
    std::vector<float> samples = signal.samples();
    samples.back() = 0.05f; // speech to the last block
    const sonqua::ChunkProcessor processor(std::make_shared<sonqua::ArrayAudioSampleSource>(samples));
    LongAudioRecognizer recognizer(ASRConfig{}, sonqua::AsrModelVersion::v3);
    const ASRResult result = processor.process(recognizer.manager, platform::SystemClock::shared()->now());
    // The two windows may be decoded in either order.
    std::vector<std::int64_t> lengths = recognizer.models.audioLengths();
    std::ranges::sort(lengths);
    EXPECT_EQ(lengths, (std::vector<std::int64_t>{240001 - 1280, 239360}));
    // Its tokens before its own start were held back: nothing is doubled.
    EXPECT_EQ(idsAndFrames(result), idsAndFrames(script.tokens));
}

TEST(LongAudioDriverTest, OneWorkerOrNoModelsMeansNoPool) {
    const LongAudioScript script = LongAudioScript::sentences(40);
    const auto processor = processorFor(script.signal());
    struct Case {
        std::int64_t workers;
        bool logsPool;
    };
    for (const Case c : {Case{1, false}, Case{4, true}}) {
        tamsel::testing::RecognizerLog log("ChunkProcessor");
        LongAudioRecognizer recognizer(withWorkers(c.workers));
        processor.process(recognizer.manager, platform::SystemClock::shared()->now());
        const auto lines = log.messages();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "ChunkProcessor using worker pool of size 4"),
                  c.logsPool ? 1 : 0)
            << c.workers;
    }
    // Without models no clone can be made: the manager alone decodes, and fails as it has nothing loaded.
    tamsel::testing::RecognizerLog log("ChunkProcessor");
    sonqua::AsrManager unloaded(withWorkers(4));
    EXPECT_ANY_THROW(processor.process(unloaded, platform::SystemClock::shared()->now()));
    EXPECT_TRUE(log.messages().empty());
}

TEST(LongAudioDriverTest, ProgressTellsHowFarTheDispatchedWindowsReach) {
    const LongAudioScript script = LongAudioScript::sentences(60);
    const auto processor = processorFor(script.signal());
    LongAudioRecognizer recognizer;
    std::vector<double> reports;
    processor.process(recognizer.manager, platform::SystemClock::shared()->now(),
                      [&](double fraction) { reports.push_back(fraction); });
    // Five windows, none of which reaches the end of the recording (the last ends with the speech); the
    // first ends in a pause before a full window's reach.
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_GT(reports.front(), 11.0 * 16000 / 960000.0);
    EXPECT_LE(reports.front(), 239360.0 / 960000.0);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_LT(reports.back(), 1.0);
}

TEST(LongAudioDriverTest, NoWindowDecodesTheSilenceAfterTheSpeech) {
    // Speech in the first 20 s of 60: two windows, the second ending with the speech.
    LongAudioScript script = LongAudioScript::sentences(21);
    script.sampleCount = 60 * 16000;
    const auto processor = processorFor(script.signal());
    LongAudioRecognizer recognizer;
    const ASRResult result = processor.process(recognizer.manager, platform::SystemClock::shared()->now());
    EXPECT_EQ(recognizer.models.preprocessorCalls(), 2u);
    EXPECT_EQ(idsAndFrames(result), idsAndFrames(script.tokens));
    EXPECT_DOUBLE_EQ(result.duration, 60.0);
}

TEST(LongAudioDriverTest, SeamGapsAreRepairedOnlyWhenTheConfigurationAsksForIt) {
    // A piece in every other frame, but each window decodes at most 40 tokens: windows leave long gaps
    // with speech in them.
    const LongAudioScript script = LongAudioScript::sentences(30, 2, 0);
    const auto processor = processorFor(script.signal());
    std::vector<std::size_t> counts;
    for (const bool repair : {false, true}) {
        ASRConfig config;
        config.seamGapRepair = repair;
        config.tdtConfig.maxTokensPerChunk = 40;
        LongAudioRecognizer recognizer(config);
        tamsel::testing::RecognizerLog log("ChunkProcessor");
        const ASRResult result =
            processor.process(recognizer.manager, platform::SystemClock::shared()->now());
        counts.push_back(result.tokenTimings->size());
        const auto lines = log.messages();
        const bool repaired = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("Seam-gap repair: ");
        });
        EXPECT_EQ(repaired, repair);
    }
    EXPECT_GT(counts[1], counts[0]);
}

TEST(LongAudioDriverTest, AFailingWindowOrACancellationEndsTheCallWithNoResult) {
    const LongAudioScript script = LongAudioScript::sentences(60);
    const auto processor = processorFor(script.signal());
    // The third window's preprocessor run fails while others are in flight.
    std::atomic<int> runs{0};
    tamsel::testing::ScriptedTdtModels::Options options;
    options.preprocessorHears = [&runs](std::int64_t, std::int64_t) {
        if (++runs == 3)
            throw std::runtime_error("window failed");
        return true;
    };
    LongAudioRecognizer failing(withWorkers(4), sonqua::AsrModelVersion::ultra, options);
    EXPECT_THROW(processor.process(failing.manager, platform::SystemClock::shared()->now()),
                 std::runtime_error);

    LongAudioRecognizer recognizer;
    std::stop_source cancelled;
    cancelled.request_stop();
    EXPECT_THROW(processor.process(recognizer.manager, platform::SystemClock::shared()->now(), {},
                                   std::nullopt, cancelled.get_token()),
                 platform::CancellationError);
    EXPECT_EQ(recognizer.models.preprocessorCalls(), 0u);
}

} // namespace
