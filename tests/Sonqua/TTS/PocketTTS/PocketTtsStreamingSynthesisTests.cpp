/*
 * Runs streaming and whole-text speech synthesis over a scripted model pack and checks which
 * frames come out, how a chunk ends and which error is reported. The pack's `eosStep` option sets
 * the step at which the model signals the end of speech, or that it never does, so each expected
 * frame count can be worked out by hand. `stream` starts a synthesis and drains it into frames
 * plus an error text; the cancellation test pulls frames itself because it has to stop in the
 * middle of a step. The pack also counts model calls and keeps log lines, which shows work that
 * the frames alone don't reveal.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsStreamingSynthesis.h"

#include <algorithm>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerText.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsWholeTextSynthesis.h"
#include "Sonqua/TTS/Shared/AudioPostProcessor.h"
#include "tests/Sonqua/TTS/PocketTTS/PocketTtsLoadedPack.h"
#include "tests/Support/WaitUntil.h"

namespace sonqua {
namespace {

namespace synthesizer = PocketTtsSynthesizer;
using sonqua::testing::clonedVoice;
using sonqua::testing::drain;
using sonqua::testing::DrainedFrames;
using sonqua::testing::PocketTtsLoadedPack;
using tamsel::testing::ScriptedPocketTtsPack;
using Indexes = std::vector<std::pair<int, int>>;

const std::string fiveWords = "One two three four five.";
const std::string twoSentences =
    "One two three four five six seven eight. Nine ten eleven twelve thirteen fourteen.";

// Without a value the model never signals the end of speech, so a chunk runs until its frame
// estimate or the cache stops it.
ScriptedPocketTtsPack::Options endingAt(std::optional<int> eosStep) {
    ScriptedPocketTtsPack::Options options;
    options.eosStep = eosStep;
    return options;
}

// Reads the stream to its end. A failure during generation comes back in the `error` text of the
// result, which is empty after a normal end, so tests can check the frames that preceded a
// failure.
DrainedFrames stream(PocketTtsLoadedPack& loaded, const std::string& text, const PocketTtsVoiceData& voice,
                     std::uint64_t seed = 7) {
    synthesizer::AudioFrameStream frames =
        synthesizer::synthesizeStreaming(loaded.store(), text, voice, PocketTtsConstants::temperature, seed);
    return drain(frames);
}

// The cloned voice whose conditioning, with the normalized text after it, ends at `position`.
PocketTtsVoiceData voiceEndingAt(const PocketTtsLoadedPack& loaded, const std::string& text, int position) {
    // The text has to be normalized as the start of a sentence, just as synthesis does it, because
    // capitals, padding and the final period change what the tokenizer counts.
    const std::string normalized = synthesizer::normalizeText(text, false, PocketTtsLanguage::english).first;
    const auto tokens = static_cast<int>(loaded.store()->constants()->tokenizer.encode(normalized).size());
    // A cloned prompt of n frames takes n + 1 cache positions and the text tokens follow it, so n
    // = position - tokens - 1.
    return clonedVoice(position - tokens - 1);
}

// Five words get a tail of 1 from `normalizeText`. With the end of speech at step 0 the chunk
// gives 0 + 1 + 2 = 3 frames; the padded "Hi." further down has a tail of 3 and gives 5 by the
// same sum.
TEST(PocketTtsStreamingSynthesisTest, AChunkEndsItsTailAfterTheEndOfSpeechAndIndexesRestartPerChunk) {
    PocketTtsLoadedPack loaded(endingAt(0));
    const DrainedFrames single = stream(loaded, fiveWords, *loaded.alba());
    EXPECT_EQ(single.error, "");
    EXPECT_EQ(single.chunkAndFrameIndexes(), (Indexes{{0, 0}, {0, 1}, {0, 2}}));
    EXPECT_EQ(single.frames[0].chunkCount, 1);
    // Only the stateful placement numbers its utterances; here the field stays empty.
    EXPECT_EQ(single.frames[0].utteranceIndex, std::nullopt);
    EXPECT_EQ(single.frames[0].samples.size(), 1920U);

    const DrainedFrames chunked = stream(loaded, twoSentences, *loaded.alba());
    EXPECT_EQ(chunked.chunkAndFrameIndexes(), (Indexes{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}));
    for (const synthesizer::AudioFrame& frame : chunked.frames) {
        EXPECT_EQ(frame.chunkCount, 2);
    }
    // The log counts chunks from 1 while `chunkIndex` counts from 0, so "chunk 2" is the chunk
    // with index 1.
    const std::vector<std::string> lines = loaded.lines("PocketTtsSynthesizer");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Stream chunk 2 EOS at step 0"), lines.end());
}

// Running out of estimated frames is a normal end as long as the cache still has room, so the
// error stays empty although no end of speech was ever signalled.
TEST(PocketTtsStreamingSynthesisTest, AChunkBoundByItsEstimateEndsQuietlyAndTheMimiStateCarriesOver) {
    PocketTtsLoadedPack loaded(endingAt(std::nullopt));
    const DrainedFrames frames = stream(loaded, twoSentences, *loaded.alba());
    EXPECT_EQ(frames.error, "");
    // (8 + 2) × 12.5 and (6 + 2) × 12.5 frames.
    ASSERT_EQ(frames.frames.size(), 225U);
    // The first chunk has 125 frames, so index 124 is its last frame and 125 opens the second
    // chunk, where `frameIndex` starts over.
    EXPECT_EQ(frames.frames[124].chunkIndex, 0);
    EXPECT_EQ(frames.frames[125].chunkIndex, 1);
    EXPECT_EQ(frames.frames[125].frameIndex, 0);
    // The decoder counts every frame of the call in its state.
    EXPECT_EQ(frames.frames.back().samples[0], 224.0F);
}

// At position 475 the cache has 512 - 475 = 37 places left, as many as the estimate, so the cache
// is the limit. An end of speech at step 32 needs 32 + 3 + 2 = 37 frames and just fits; step 33
// needs 38 and fails after 37 frames were already delivered. At 474 there are 38 places, the
// estimate is reached first, and the chunk ends without an error.
TEST(PocketTtsStreamingSynthesisTest, ACacheBoundChunkFailsWhenTheEndOfSpeechAndItsTailDoNotFit) {
    struct Case {
        std::optional<int> eosStep;
        int position;
        std::size_t frames;
        std::string error;
    };
    const std::string exhausted = "Processing failed: PocketTTS generation exhausted the KV cache before "
                                  "completing the text: conditioning "
                                  "ended at position ";
    // "Hi." is estimated at 37 frames; a short sentence keeps 3 frames after its end of speech.
    const std::vector<Case> cases{
        {0, 512, 0, exhausted + "512, capacity 512"},
        {std::nullopt, 475, 37, exhausted + "475, capacity 512"},
        {33, 475, 37, exhausted + "475, capacity 512"},
        {32, 475, 37, ""},
        {0, 475, 5, ""},
        {std::nullopt, 474, 37, ""},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::to_string(item.position) + " " + std::to_string(item.eosStep.value_or(-1)));
        // Each case loads its own pack, since the end-of-speech step is fixed when the pack is
        // built.
        PocketTtsLoadedPack loaded(endingAt(item.eosStep));
        const DrainedFrames frames = stream(loaded, "Hi.", voiceEndingAt(loaded, "Hi.", item.position));
        EXPECT_EQ(frames.frames.size(), item.frames);
        EXPECT_EQ(frames.error, item.error);
    }
}

// Holds generation inside its second step, cancels, then lets the step finish. Two model calls in
// total prove that the cancel was seen before a third began.
TEST(PocketTtsStreamingSynthesisTest, CancellingTheReaderStartsNoFurtherStep) {
    PocketTtsLoadedPack loaded(endingAt(std::nullopt));
    std::promise<void> reached;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The hook receives the number of steps already made, so 1 means the second step. The future
    // is shared because the hook is copied into a callable, and a plain future can't be copied.
    loaded.pack().setStepHook([&reached, released](std::size_t before) {
        if (before == 1) {
            reached.set_value();
            released.wait();
        }
    });
    // Must be read before synthesis starts: a running generation holds its own references to the
    // model, and the count returning to this value is the sign that it has ended.
    const long idle = loaded.store()->flowlmStep().use_count();
    synthesizer::AudioFrameStream frames =
        synthesizer::synthesizeStreaming(loaded.store(), fiveWords, *loaded.alba());
    ASSERT_TRUE(frames.next().has_value());
    // Waiting here puts the cancel inside the second step. Without it the cancel could arrive
    // before that step began, and the call count would vary from run to run.
    reached.get_future().wait();
    frames.cancel();
    release.set_value();
    // The generation lets go of its models when it has ended.
    EXPECT_TRUE(tamsel::testing::waitUntil([&] { return loaded.store()->flowlmStep().use_count() == idle; },
                                           std::chrono::seconds(30), std::chrono::milliseconds(1)));
    // Only meaningful after the wait above; while generation is still running the count could yet
    // grow.
    EXPECT_EQ(loaded.pack().calls("flowlm"), 2U);
    EXPECT_EQ(frames.next(), std::nullopt);
}

// The order of the checks is fixed by passing inputs that are wrong in two ways: a null store is
// reported before a bad token limit, and a bad token limit before missing constants.
TEST(PocketTtsStreamingSynthesisTest, SetupFailsInOrderBeforeAnyStream) {
    PocketTtsLoadedPack loaded;
    // Points at the same folder as the loaded pack but is never loaded itself, so its constants
    // are absent.
    const auto unloaded = std::make_shared<PocketTtsModelStore>(
        PocketTtsLanguage::english, loaded.root(), PocketTtsPrecision::fp16, PocketTtsModelPlacement::gpu,
        PocketTtsComputeUnits{});
    const PocketTtsVoiceData voice = *loaded.alba();
    const auto failure = [&](const std::shared_ptr<PocketTtsModelStore>& store,
                             int maxTokens) -> std::string {
        try {
            // The error has to be thrown by this call itself; one that surfaced only while reading
            // the stream would give "no error" here.
            synthesizer::synthesizeStreaming(store, "Hi.", voice, 0.7F, 1, maxTokens);
        } catch (const PocketTTSError& error) {
            return error.description();
        }
        return "no error";
    };
    EXPECT_EQ(failure(nullptr, 0), "Processing failed: PocketTtsSynthesizer requires a model store context.");
    EXPECT_EQ(failure(unloaded, 0).substr(0, 18), "Processing failed:");
    // The doubled wording is expected: the not-found error wraps its argument as "Model x not
    // found".
    EXPECT_EQ(failure(unloaded, 512), "Model PocketTTS constants not loaded not found");
    EXPECT_EQ(loaded.pack().calls("conditioner"), 0U);
}

// In this placement the session's `generate` model does the work and the stateless `flowlm` step
// is never called. It takes four calls for three frames, one more than the frames delivered.
TEST(PocketTtsStreamingSynthesisTest, TheStatefulPlacementHandsTheTextToASession) {
    PocketTtsLoadedPack loaded(endingAt(0), PocketTtsModelPlacement::aneState);
    const DrainedFrames frames = stream(loaded, fiveWords, *loaded.alba());
    EXPECT_EQ(frames.error, "");
    ASSERT_EQ(frames.frames.size(), 3U);
    EXPECT_EQ(frames.frames[0].utteranceIndex, 0);
    EXPECT_EQ(loaded.pack().calls("flowlm"), 0U);
    EXPECT_EQ(loaded.pack().calls("generate"), 4U);
}

// Estimates allow (words + 2) × 12.5 frames, so no words still give 25. At 1920 samples each that
// is 48000 samples, or 2.00 s at 24 kHz, the duration the log must show.
TEST(PocketTtsWholeTextSynthesisTest, TheFramesAreJoinedDeEssedOnRequestAndEncoded) {
    PocketTtsLoadedPack loaded(endingAt(std::nullopt));
    // An empty text is one chunk estimated at 25 frames.
    const synthesizer::SynthesisResult empty = synthesizer::synthesize(loaded.store(), "", "alba", 0.7F, 3);
    EXPECT_EQ(empty.frameCount, 25);
    EXPECT_EQ(empty.samples.size(), 25U * 1920U);
    // The encoded audio is 44 bytes of header followed by two bytes per sample.
    EXPECT_EQ(empty.audio.size(), 44U + 2U * empty.samples.size());
    EXPECT_EQ(empty.eosStep, std::nullopt);

    // The same seed must repeat the samples exactly, and another seed must change them.
    const synthesizer::SynthesisResult again = synthesizer::synthesize(loaded.store(), "", "alba", 0.7F, 3);
    EXPECT_EQ(again.samples, empty.samples);
    EXPECT_NE(synthesizer::synthesize(loaded.store(), "", "alba", 0.7F, 4).samples, empty.samples);

    const synthesizer::SynthesisResult deEssed =
        synthesizer::synthesize(loaded.store(), "", "alba", 0.7F, 3, true);
    // The expected result applies the post-processing to the earlier samples of the same seed, so
    // the comparison is exact and isolates the effect of the flag.
    std::vector<float> expected = empty.samples;
    AudioPostProcessor::applyTtsPostProcessing(expected, 24000, -3, false);
    EXPECT_EQ(deEssed.samples, expected);

    const std::vector<std::string> lines = loaded.lines("PocketTtsSynthesizer");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PocketTTS synthesizing with custom voice: '<private>'"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Audio duration: 2.00s"), lines.end());
}

TEST(PocketTtsWholeTextSynthesisTest, LogLinesNeverCarryTheText) {
    PocketTtsLoadedPack loaded(endingAt(0));
    synthesizer::synthesize(loaded.store(), "Secret " + twoSentences, "alba", 0.7F, 3);
    const std::vector<std::string> lines = loaded.lines("PocketTtsSynthesizer");
    // Shows that a line about the text was logged at all; otherwise the loop below could pass on
    // an empty log.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Stream chunk 1/2: '<private>'"), lines.end());
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("Secret"), std::string::npos) << line;
    }
}

} // namespace
} // namespace sonqua
