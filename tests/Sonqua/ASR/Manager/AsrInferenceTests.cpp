/*
 * Tests one inference pass and the arithmetic around it. The decode tests script which declared
 * lengths let a model hear the tokens, run the recognizer, and compare the lengths the
 * preprocessor was told, run by run, with the order in which the length policies are tried. The
 * remaining tests call AsrManager directly for the recovery thresholds, frame padding, confidence
 * and token times. Retries happen inside a single decode call, so the recorded lengths, the log
 * and the decoder state are what tell them apart.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/ASR/Manager/AsrManager.h"
#include "Sonqua/ASR/Manager/InferenceLengthPolicy.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/ASR/ScriptedRecognizer.h"
#include "tests/Support/ScopedEnvironment.h"

namespace {

using sonqua::AsrManager;
using sonqua::AsrModelVersion;
using sonqua::InferenceLengthPolicy;
using sonqua::TdtHypothesis;
using sonqua::TokenTiming;
using tamsel::testing::RecognizerLog;
using tamsel::testing::ScopedEnvironment;
using tamsel::testing::ScriptedRecognizer;
using tamsel::testing::ScriptedTdtModels;
using tamsel::testing::ScriptedTdtSignal;
using Lengths = std::vector<std::int64_t>;

constexpr std::int64_t window = ScriptedRecognizer::windowSamples;

TEST(InferenceLengthPolicyTest, DescribesItsOptionsInOrder) {
    EXPECT_EQ(InferenceLengthPolicy().description(), "actual");
    // The options are joined in reverse here to show that the description has its own fixed order.
    // Three separate bits are set, hence the raw value 7.
    const auto all = InferenceLengthPolicy::trimmedTail | InferenceLengthPolicy::encoderFull |
                     InferenceLengthPolicy::preprocessorFull;
    EXPECT_EQ(all.description(), "encoderFull+preprocessorFull+trimmedTail");
    EXPECT_EQ(all.rawValue(), 7);
    EXPECT_TRUE(InferenceLengthPolicy::trimmedTail.isSubset(all));
    EXPECT_EQ(all & InferenceLengthPolicy::preprocessorFull, InferenceLengthPolicy::preprocessorFull);
    std::vector<std::string> order;
    // The order matters to the retries: they stop at the first credible result, so a policy placed
    // earlier wins over a later one that would also work.
    for (const auto policy : sonqua::emptyDecodeRecoveryPolicies)
        order.push_back(policy.description());
    EXPECT_EQ(order, (std::vector<std::string>{"encoderFull", "preprocessorFull", "trimmedTail",
                                               "encoderFull+trimmedTail", "preprocessorFull+trimmedTail"}));
}

TEST(AsrInferenceTest, RecoveryIsTriedOnlyForAtLeastTwoSecondsOfAudibleAudio) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::int64_t actualLength;
        bool recovers;
    };
    // The loud half starts at sample 32,000, so an actual length of 32,000 covers nothing but
    // silence and 64,000 takes in the speech.
    std::vector<float> silentThenLoud(64000, 0.0f);
    std::fill(silentThenLoud.begin() + 32000, silentThenLoud.end(), 1.0f);
    // Both limits are inclusive: 32,000 samples, two seconds at 16 kHz, and a level of 0.003 are
    // enough. The count that matters is the actual length, not the buffer size: 40,000 loud
    // samples declared as 31,999 are too short.
    const Case cases[] = {
        {"31,999 loud samples", std::vector<float>(31999, 0.5f), 31999, false},
        {"32,000 samples of silence", std::vector<float>(32000, 0.0f), 32000, false},
        {"32,000 samples at the floor", std::vector<float>(32000, 0.003f), 32000, true},
        {"a shorter actual length", std::vector<float>(40000, 0.5f), 31999, false},
        {"silence within the actual length", silentThenLoud, 32000, false},
        {"speech within the actual length", silentThenLoud, 64000, true},
        {"just below the floor", std::vector<float>(32000, 0.00299f), 32000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AsrManager::shouldRecoverEmptyDecode(c.samples, c.actualLength), c.recovers) << c.name;

    // A credible retry needs two things. One token fails even at 0.9, and two tokens need a high
    // enough mean: 0.69 fails, while 0.6 and 0.8 average 0.7 and pass although one of them is
    // below 0.69.
    TdtHypothesis hypothesis;
    hypothesis.ySequence = {1};
    hypothesis.tokenConfidences = {0.9f};
    EXPECT_FALSE(AsrManager::recoveryIsCredible(hypothesis));
    hypothesis.ySequence = {1, 2};
    hypothesis.tokenConfidences = {0.69f, 0.69f};
    EXPECT_FALSE(AsrManager::recoveryIsCredible(hypothesis));
    hypothesis.tokenConfidences = {0.6f, 0.8f};
    EXPECT_TRUE(AsrManager::recoveryIsCredible(hypothesis));
}

// Three seconds of speech whose tokens only a model that is told another length hears.
struct Recovery {
    const char* name;
    // Both predicates get the length the model was told and the full length it could have been
    // told, and return whether the tokens are heard. An empty function puts no condition on that
    // model.
    std::function<bool(std::int64_t, std::int64_t)> preprocessorHears;
    std::function<bool(std::int64_t, std::int64_t)> encoderHears;
    std::size_t samples;
    const char* policy; // null: nothing credible
    // What the preprocessor was told on each run, starting with the first, empty pass.
    Lengths audioLengths;
};

TEST(AsrInferenceTest, AnEmptyDecodeOfSpeechIsRetriedUntilOneLengthPolicyIsCredible) {
    const auto full = [](std::int64_t length, std::int64_t frames) { return length == frames; };
    // The first entry is the ordinary pass. encoderFull leaves the preprocessor's length at
    // 48,000, preprocessorFull declares the whole window, and trimmedTail takes off 3,200 samples
    // and rounds down to whole frames: 44,800 = 35 × 1,280. The last case goes through all five
    // policies, ending with the two combinations, whose lengths are 44,800 and the window.
    const Recovery cases[] = {
        {"encoder told the full mel", {}, full, 48000, "encoderFull", {48000, 48000}},
        {"preprocessor told the full buffer", full, {}, 48000, "preprocessorFull", {48000, 48000, window}},
        {"a trimmed tail",
         [](std::int64_t length, std::int64_t) { return length == 44800; },
         {},
         48000,
         "trimmedTail",
         {48000, 48000, window, 44800}},
        {"nothing credible",
         [](std::int64_t, std::int64_t) { return false; },
         {},
         48000,
         nullptr,
         {48000, 48000, window, 44800, 44800, window}},
    };
    for (const Recovery& c : cases) {
        ScriptedTdtModels::Options options;
        options.preprocessorHears = c.preprocessorHears;
        options.encoderHears = c.encoderHears;
        ScriptedRecognizer recognizer(AsrModelVersion::ultra, options);
        ScriptedTdtSignal signal(c.samples);
        // The arguments are frame, id, duration and confidence. The mean of 0.9 and 0.8 is 0.85,
        // so a retry that hears both tokens is credible.
        signal.token(5, 5, 1, 0.9f).token(8, 6, 1, 0.8f);

        // Opened after the recognizer is set up, so that the exact comparison below covers the
        // messages of the decode alone.
        RecognizerLog log("ASR");
        const auto pass = recognizer.decode(signal, {});
        EXPECT_EQ(recognizer.models.audioLengths(), c.audioLengths) << c.name;
        if (c.policy) {
            EXPECT_EQ(pass.hypothesis.ySequence, (std::vector<int>{5, 6})) << c.name;
            EXPECT_EQ(
                log.messages(),
                std::vector<std::string>{std::string("Empty decode of 3.0 s of speech recovered with the ") +
                                         c.policy + " length policy: 2 tokens"})
                << c.name;
            // The winning retry's state is the caller's now.
            EXPECT_EQ(recognizer.state.lastToken, 6) << c.name;
        } else {
            EXPECT_TRUE(pass.hypothesis.ySequence.empty()) << c.name;
            // Failed retries are silent: a message appears when a policy succeeds, not for each
            // attempt.
            EXPECT_TRUE(log.messages().empty()) << c.name;
            // As the first pass left it.
            EXPECT_FALSE(recognizer.state.lastToken) << c.name;
            EXPECT_EQ(recognizer.state.timeJump, 0) << c.name;
        }
    }
}

TEST(AsrInferenceTest, ATrimmedTailSilencesTheSamplesItCutsOff) {
    // A = 33,000: the tail cut keeps 32,000 samples (25 frames) and zeroes samples 32,000-32,999,
    // where a weak third token sits that makes the full-buffer retry incredible. The last
    // window's flush would still find it at frame 25 if it were not silenced.
    ScriptedTdtModels::Options options;
    // Nothing is heard unless the preprocessor is told the full buffer, which leaves
    // preprocessorFull and its combination with trimmedTail as the two policies that can find
    // tokens.
    options.preprocessorHears = [](std::int64_t length, std::int64_t buffer) { return length == buffer; };
    ScriptedRecognizer recognizer(AsrModelVersion::ultra, options);
    ScriptedTdtSignal signal(33000);
    // With the weak token the mean is (0.9 + 0.9 + 0.1) / 3, about 0.63, and the retry is
    // rejected; without it the mean is 0.9.
    signal.token(2, 5, 1, 0.9f).token(3, 6, 1, 0.9f).token(25, 2, 0, 0.1f);

    RecognizerLog log("ASR");
    const auto pass = recognizer.decode(signal);
    // The third and sixth runs are told the same length. What separates them is the zeroed tail,
    // so the sixth is accepted where the third was not.
    EXPECT_EQ(recognizer.models.audioLengths(), (Lengths{33000, 33000, window, 32000, 32000, window}));
    EXPECT_EQ(pass.hypothesis.ySequence, (std::vector<int>{5, 6}));
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"Empty decode of 2.1 s of speech recovered with the "
                                       "preprocessorFull+trimmedTail length policy: 2 tokens"});
    // K = floor(96,800 / 1280) × 1280 for A = 100,000.
    ScriptedRecognizer longer(AsrModelVersion::ultra, options);
    // One token can never be credible, so the preprocessorFull retry does not end the search and
    // the trimmedTail run is reached. It is the fourth run, hence index 3 below.
    longer.decode(ScriptedTdtSignal(100000).token(3, 5, 1, 0.9f), {});
    EXPECT_EQ(longer.models.audioLengths()[3], 96000);
}

TEST(AsrInferenceTest, NoRecoveryWhenThePassHeldSomethingOrTheVersionIsNotV3) {
    const auto deaf = [](std::int64_t, std::int64_t) { return false; };
    struct Case {
        const char* name;
        AsrModelVersion version;
        bool deafPreprocessor;
        std::optional<std::int64_t> emitTokensAfterGlobalFrame;
    };
    // In the first case the models do hear the tokens, but frames 5 and 8 lie before global frame
    // 1000 and are held back. That empty result is not an empty decode and must not start a retry.
    // In the other two the decode really is empty, and the version rules the retry out.
    const Case cases[] = {
        {"only suppressed tokens", AsrModelVersion::ultra, false, 1000},
        {"v2", AsrModelVersion::v2, true, std::nullopt},
        {"tdtJa", AsrModelVersion::tdtJa, true, std::nullopt},
    };
    for (const Case& c : cases) {
        ScriptedTdtModels::Options options;
        if (c.deafPreprocessor)
            options.preprocessorHears = deaf;
        ScriptedRecognizer recognizer(c.version, options);
        ScriptedTdtSignal signal(48000);
        signal.token(5, 5).token(8, 6);
        const auto pass =
            recognizer.decode(signal, {.emitTokensAfterGlobalFrame = c.emitTokensAfterGlobalFrame});
        EXPECT_TRUE(pass.hypothesis.ySequence.empty()) << c.name;
        // A single preprocessor call proves that no retry ran; the empty sequence alone would look
        // the same after failed retries.
        EXPECT_EQ(recognizer.models.preprocessorCalls(), 1u) << c.name;
    }
}

TEST(AsrInferenceTest, FrameAlignmentPadsToWholeFramesWithinOneWindow) {
    struct Case {
        std::size_t samples;
        bool allow;
        std::int64_t length;
    };
    // Lengths round up to a multiple of 1,280: 1,281 becomes 2,560, and 239,359 becomes 239,360 =
    // 187 × 1,280. One sample more would need 240,640, which no longer fits the window, so 239,361
    // is left as it is.
    const Case cases[] = {
        {1281, true, 2560},     {1280, true, 1280},     {239360, true, 239360},
        {239359, true, 239360}, {239361, true, 239361}, {1281, false, 1281},
    };
    for (const Case& c : cases) {
        const auto aligned = AsrManager::frameAlignedAudio(std::vector<float>(c.samples, 0.5f), c.allow);
        EXPECT_EQ(aligned.frameAlignedLength, c.length) << c.samples;
        // An assertion rather than an expectation, because the lines below index into the buffer.
        ASSERT_EQ(aligned.samples.size(), static_cast<std::size_t>(c.length)) << c.samples;
        EXPECT_EQ(aligned.samples[c.samples - 1], 0.5f);
        if (c.length > static_cast<std::int64_t>(c.samples)) {
            EXPECT_EQ(aligned.samples.back(), 0.0f);
        }
    }
}

TEST(AsrInferenceTest, ConfidenceIsTheMeanTokenConfidenceWithinItsLimits) {
    ScriptedRecognizer recognizer;
    const auto& manager = recognizer.manager;
    EXPECT_FLOAT_EQ(manager.calculateConfidence(3, false, std::vector<float>{0.9f, 0.8f, 0.7f}), 0.8f);
    // With the flag set the confidences are ignored and the result is the lower limit, 0.1. The
    // next line reaches the same limit from a mean of 0.05.
    EXPECT_FLOAT_EQ(manager.calculateConfidence(3, true, std::vector<float>{0.9f, 0.8f, 0.7f}), 0.1f);
    EXPECT_FLOAT_EQ(manager.calculateConfidence(2, false, std::vector<float>{0.05f, 0.05f}), 0.1f);

    RecognizerLog log("ASR");
    // A list whose size differs from the token count is not averaged, even when it holds values:
    // three tokens with two confidences give the neutral 0.5 and the same message as an empty
    // list.
    EXPECT_FLOAT_EQ(manager.calculateConfidence(3, false, std::vector<float>{0.9f, 0.8f}), 0.5f);
    EXPECT_FLOAT_EQ(manager.calculateConfidence(1, false, std::vector<float>{}), 0.5f);
    EXPECT_EQ(log.messages(),
              std::vector<std::string>(2, "Expected token confidences but got none - this should "
                                          "not happen"));
}

TEST(AsrInferenceTest, TokenTimingsStartOneFrameEarlyAndEndAtTheirDurationOrTheNextToken) {
    ScriptedRecognizer recognizer;
    const auto& manager = recognizer.manager;
    const std::vector<float> confidences{0.9f, 0.8f};
    ScopedEnvironment environment;
    // Cleared first, since a value inherited from the surrounding environment would shift the
    // expected times below.
    environment.unset("TDT_EMISSION_DELAY_FRAMES");

    const auto plain = manager.createTokenTimings(std::vector<int>{1, 2}, std::vector<std::int64_t>{10, 12},
                                                  confidences, std::vector<std::int64_t>{});
    ASSERT_EQ(plain.size(), 2u);
    // Frames last 0.08 s and the default delay is one frame, so frame 10 starts at 9 × 0.08 =
    // 0.72. Without durations a token ends where the next one starts, here 0.88, and the last
    // token gets one frame.
    EXPECT_EQ(plain[0], (TokenTiming{" hel", 1, 9 * 0.08, 11 * 0.08, 0.9f}));
    EXPECT_EQ(plain[1], (TokenTiming{"lo", 2, 11 * 0.08, 11 * 0.08 + 0.08, 0.8f}));

    const auto timed = manager.createTokenTimings(std::vector<int>{1, 2}, std::vector<std::int64_t>{10, 12},
                                                  confidences, std::vector<std::int64_t>{2, 0});
    // A duration of 2 frames gives 0.72 + 0.16 = 0.88. A duration of 0 still gives one frame, so
    // that no token has zero length.
    EXPECT_DOUBLE_EQ(timed[0].endTime, 9 * 0.08 + 2 * 0.08);
    EXPECT_DOUBLE_EQ(timed[1].endTime, 11 * 0.08 + 0.08);

    // Sorted by frame, a token at frame 0 starts at 0, and an unknown id names itself.
    const auto sorted = manager.createTokenTimings(std::vector<int>{777, 3}, std::vector<std::int64_t>{4, 0},
                                                   confidences, std::vector<std::int64_t>{1, 1});
    // Id 3 was passed second but sits at frame 0. Subtracting the delay would make its start
    // -0.08, which is held at 0.
    EXPECT_EQ(sorted[0].token, " world");
    EXPECT_EQ(sorted[0].startTime, 0.0);
    EXPECT_EQ(sorted[1].token, "token_777");

    // Mismatched lists give nothing.
    EXPECT_TRUE(
        manager.createTokenTimings(std::vector<int>{1, 2}, std::vector<std::int64_t>{10}, confidences, {})
            .empty());

    // The delay is read on every call; a value that is not an integer is the default.
    for (const auto& [value, start] : {std::pair<const char*, double>{"3", 7 * 0.08},
                                       {"+0", 10 * 0.08},
                                       {"-2", 12 * 0.08},
                                       {"2.5", 9 * 0.08},
                                       {" 3", 9 * 0.08}}) {
        // The start is (10 - delay) × 0.08. A sign is accepted, and a negative delay moves the
        // start later: "-2" gives 12 × 0.08 = 0.96. A leading space makes the value invalid, so "
        // 3" falls back to one frame.
        environment.set("TDT_EMISSION_DELAY_FRAMES", value);
        EXPECT_DOUBLE_EQ(manager
                             .createTokenTimings(std::vector<int>{1}, std::vector<std::int64_t>{10},
                                                 std::vector<float>{0.9f}, {})[0]
                             .startTime,
                         start)
            << value;
    }
}

} // namespace
