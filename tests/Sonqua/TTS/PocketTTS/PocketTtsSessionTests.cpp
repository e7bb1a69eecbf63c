/*
 * Runs speech sessions end to end on a scripted model pack and checks the frames, errors, log
 * lines and model calls that come out. A typical test loads a pack, makes a session from a voice,
 * enqueues texts, closes the queue with finish() and drains the frame stream, which also carries
 * an error raised while speaking. The session's loop works apart from the test's thread, so a step
 * hook must be in place before the first text is queued. The parameterised tests run for both the
 * gpu and the aneState placement; the creation tests cover voice conditioning, token budgets,
 * incomplete voices and seeds.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsSession.h"

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSessionCreation.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerChunking.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerText.h"
#include "tests/Sonqua/TTS/PocketTTS/PocketTtsLoadedPack.h"
#include "tests/Support/SafetensorsWriter.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"

namespace sonqua {
namespace {

namespace synthesizer = PocketTtsSynthesizer;
using sonqua::testing::clonedVoice;
using sonqua::testing::drain;
using sonqua::testing::DrainedFrames;
using sonqua::testing::PocketTtsLoadedPack;
using tamsel::testing::ScriptedPocketTtsPack;

// Counts as a longer sentence, so it gives three frames more than the index of its end-of-speech
// step: 3 frames for step 0, 13 for step 10. Frame counts in several tests depend on this wording.
const std::string sessionSentence = "One two three four five.";

// Passing nullopt for eosStep scripts no end of speech, which the cancellation test needs so that
// the chunk is still running when it cancels.
ScriptedPocketTtsPack::Options sessionPack(std::optional<int> eosStep, bool withBosBeforeVoice = true) {
    ScriptedPocketTtsPack::Options options;
    options.eosStep = eosStep;
    options.withBosBeforeVoice = withBosBeforeVoice;
    return options;
}

// The seed is fixed at 11 so that runs repeat. On the default placement this call can already
// throw for an incomplete cloned voice; on aneState such a voice fails later, through the frame
// stream.
std::shared_ptr<PocketTtsSession> session(const PocketTtsLoadedPack& loaded,
                                          const PocketTtsVoiceData& voice) {
    return synthesizer::makeSession(loaded.store(), voice, PocketTtsConstants::temperature, 11,
                                    PocketTtsLanguage::english);
}

// (utterance, chunk, frame) of each frame.
std::vector<std::tuple<int, int, int>> positions(const DrainedFrames& drained) {
    std::vector<std::tuple<int, int, int>> result;
    for (const synthesizer::AudioFrame& frame : drained.frames) {
        // A frame without an utterance index shows up as -1, which matches no expected position,
        // so a missing index fails the comparison instead of passing as utterance 0.
        result.emplace_back(frame.utteranceIndex.value_or(-1), frame.chunkIndex, frame.frameIndex);
    }
    return result;
}

std::size_t count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// Turns a thrown PocketTTSError into its text so that tests can compare whole messages. "no error"
// makes an unexpected success visible in the comparison; exceptions of another type pass through
// and fail the test.
std::string creationFailure(const std::function<void()>& create) {
    try {
        create();
    } catch (const PocketTTSError& error) {
        return error.description();
    }
    return "no error";
}

class PocketTtsSessionTest : public ::testing::TestWithParam<PocketTtsModelPlacement> {};

TEST_P(PocketTtsSessionTest, EachTextNotBlankIsAnUtteranceOfItsOwn) {
    PocketTtsLoadedPack loaded(sessionPack(0), GetParam());
    const std::shared_ptr<PocketTtsSession> speaking = session(loaded, *loaded.alba());
    speaking->enqueue(" \n ");
    speaking->enqueue("Hi.");
    speaking->enqueue(sessionSentence);
    speaking->finish();
    // The queue is closed by now: this text must add neither a third utterance to the frames nor a
    // third "enqueued" line to the log.
    speaking->enqueue("Too late.");
    const DrainedFrames drained = drain(speaking->frames());
    EXPECT_EQ(drained.error, "");
    // A short sentence keeps 3 frames after its end of speech, a longer one 1.
    EXPECT_EQ(positions(drained),
              (std::vector<std::tuple<int, int, int>>{
                  {0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}, {1, 0, 0}, {1, 0, 1}, {1, 0, 2}}));
    const std::vector<std::string> lines = loaded.lines("PocketTtsSession");
    // Two lines for four enqueue calls: the blank text and the late one are not logged. The blank
    // one takes no utterance index either, so "Hi." is utterance 0. The log shows a placeholder
    // where the text would be.
    EXPECT_EQ(count(lines, "Session enqueued '<private>', 1 chunk(s)"), 2U);
    const bool stateful = GetParam() == PocketTtsModelPlacement::aneState;
    EXPECT_EQ(
        count(lines, stateful ? "Session chunk 0 (state) EOS at step 0" : "Session chunk 0 EOS at step 0"),
        2U);
    // One line for two utterances: the stateful path prepares its voice snapshot once and reuses
    // it for the second chunk. The other placement does not log this line at all.
    EXPECT_EQ(count(lines, "Session state voice snapshot ready at position 10"), stateful ? 1U : 0U);
}

TEST_P(PocketTtsSessionTest, FinishingAtOnceEndsWithoutAFrame) {
    PocketTtsLoadedPack loaded(sessionPack(0), GetParam());
    const std::shared_ptr<PocketTtsSession> quiet = session(loaded, *loaded.alba());
    // With nothing queued, finish() alone has to end the stream; otherwise drain would wait for a
    // frame that cannot come.
    quiet->finish();
    const DrainedFrames drained = drain(quiet->frames());
    EXPECT_TRUE(drained.frames.empty());
    EXPECT_EQ(drained.error, "");
}

TEST_P(PocketTtsSessionTest, AnEndOfSpeechAtStepTenGivesThirteenFrames) {
    PocketTtsLoadedPack loaded(sessionPack(10), GetParam());
    const std::shared_ptr<PocketTtsSession> speaking = session(loaded, *loaded.alba());
    speaking->enqueue(sessionSentence);
    speaking->finish();
    const DrainedFrames drained = drain(speaking->frames());
    // Fatal on a mismatch, because back() on an empty vector is undefined. Frames 0 to 10 reach
    // the end of speech and two more follow it, so the last index is 12.
    ASSERT_EQ(drained.frames.size(), 13U);
    EXPECT_EQ(drained.frames.back().frameIndex, 12);
}

TEST_P(PocketTtsSessionTest, ConditioningToTheLastPositionEndsTheFramesWithTheExhaustion) {
    PocketTtsLoadedPack loaded(sessionPack(0), GetParam());
    // The prompt length below has to match the tokens the session will really feed, so the text is
    // normalized first and then counted with the pack's own tokenizer.
    const std::string normalized = synthesizer::normalizeText("Hi.", false, PocketTtsLanguage::english).first;
    const auto tokens = static_cast<int>(loaded.store()->constants()->tokenizer.encode(normalized).size());
    // Fills the cache exactly: the voice frames, one position for the token before the voice, and
    // the text tokens add up to (512 - tokens - 1) + 1 + tokens = 512. That leaves no position to
    // generate a frame in.
    const std::shared_ptr<PocketTtsSession> full = session(loaded, clonedVoice(512 - tokens - 1));
    full->enqueue("Hi.");
    full->enqueue(sessionSentence);
    // There is no finish() here: the exhaustion itself must end the stream, and the sentence
    // queued behind "Hi." must not be spoken after it.
    const DrainedFrames drained = drain(full->frames());
    EXPECT_TRUE(drained.frames.empty());
    EXPECT_EQ(drained.error,
              "Processing failed: PocketTTS generation exhausted the KV cache before completing the text: "
              "conditioning ended at position 512, capacity 512");
}

TEST_P(PocketTtsSessionTest, CancellingMidChunkDropsWhatIsQueuedAndEndsTheFrames) {
    PocketTtsLoadedPack loaded(sessionPack(std::nullopt), GetParam());
    // The hook is installed before the session exists, so it reaches the session through this
    // variable. A weak pointer keeps the hook, which the pack holds, from extending the session's
    // life.
    std::weak_ptr<PocketTtsSession> cancelling;
    // Cancelled from its own loop, as a handler running there would: the step in flight still completes.
    loaded.pack().setStepHook([&cancelling](std::size_t before) {
        // The argument counts the steps already made, so 2 means the third step. That step still
        // delivers its frame, which gives the 3 frames and 3 model calls expected below.
        if (before == 2) {
            cancelling.lock()->cancel();
        }
    });
    const std::shared_ptr<PocketTtsSession> speaking = session(loaded, *loaded.alba());
    // Must come before the first enqueue: once a text is queued the loop may step, and lock() in
    // the hook would give null if the pointer were still unset.
    cancelling = speaking;
    speaking->enqueue(sessionSentence);
    speaking->enqueue("Never spoken.");
    const DrainedFrames drained = drain(speaking->frames());
    EXPECT_EQ(drained.error, "");
    EXPECT_EQ(drained.frames.size(), 3U);
    // From another thread cancel returns once the loop has ended.
    speaking->cancel();
    const bool stateful = GetParam() == PocketTtsModelPlacement::aneState;
    // The placements run their step under different function names. Three calls show that no
    // further step was started after the cancel.
    EXPECT_EQ(loaded.pack().calls(stateful ? "generate" : "flowlm"), 3U);
    // The second text was still waiting when the session was cancelled, so it never got its own
    // log line.
    EXPECT_EQ(count(loaded.lines("PocketTtsSession"), "Session enqueued '<private>', 1 chunk(s)"), 1U);
    // A late enqueue on a cancelled session must simply return; nothing is drained after it.
    speaking->enqueue("Ignored.");
}

TEST_P(PocketTtsSessionTest, AnAbandonedReaderCancelsTheSession) {
    PocketTtsLoadedPack loaded(sessionPack(0), GetParam());
    std::shared_ptr<PocketTtsSession> speaking = session(loaded, *loaded.alba());
    // Watches the session without owning it. Once the stream is destroyed unread and the test's
    // own pointer is reset, the session can expire only when its loop lets go, although neither
    // finish() nor cancel() was called.
    const std::weak_ptr<PocketTtsSession> watched = speaking;
    { synthesizer::AudioFrameStream frames = std::move(speaking->frames()); }
    speaking.reset();
    // Its loop, which held it, has ended.
    EXPECT_TRUE(tamsel::testing::waitUntil([&] { return watched.expired(); }, std::chrono::seconds(30),
                                           std::chrono::milliseconds(1)));
}

// GoogleTest appends this to the test names, so it has to be unique for each parameter and made of
// letters, digits or underscores.
std::string placementName(const ::testing::TestParamInfo<PocketTtsModelPlacement>& info) {
    return info.param == PocketTtsModelPlacement::gpu ? "kv" : "stateful";
}

INSTANTIATE_TEST_SUITE_P(Placements, PocketTtsSessionTest,
                         ::testing::Values(PocketTtsModelPlacement::gpu, PocketTtsModelPlacement::aneState),
                         placementName);

TEST(PocketTtsSessionCreationTest, TheVoiceIsConditionedOnceWhereItIsNotASnapshot) {
    PocketTtsLoadedPack loaded(sessionPack(0));
    const std::shared_ptr<PocketTtsSession> snapshot = session(loaded, *loaded.alba());
    // The calls are counted before any text is queued, so on this placement the voice is
    // conditioned while the session is made. A snapshot voice already holds its cache and needs no
    // conditioner call.
    EXPECT_EQ(loaded.pack().calls("conditioner"), 0U);
    const std::shared_ptr<PocketTtsSession> cloned = session(loaded, clonedVoice(125));
    // 125 prompt frames plus the one token before the voice make 126 positions, fed in a single
    // call.
    EXPECT_EQ(loaded.pack().conditionedPositions(), std::vector<double>{126});
    // A voice with neither snapshot nor prompt starts at position 0, and the conditioner count
    // stays at 1.
    const std::shared_ptr<PocketTtsSession> silent = session(loaded, PocketTtsVoiceData{});
    EXPECT_EQ(loaded.pack().calls("conditioner"), 1U);
    const std::vector<std::string> lines = loaded.lines("PocketTtsSynthesizer");
    for (const char* position : {"10", "126", "0"}) {
        EXPECT_EQ(count(lines, "Session voice prefill at position " + std::string(position)), 1U) << position;
    }

    // The cloned voice leaves 385 tokens a chunk, the snapshot 501.
    std::string words;
    for (int word = 0; word < 300; ++word) {
        words += word == 0 ? "ab" : " ab";
    }
    const SentencePieceTokenizer& tokenizer = loaded.store()->constants()->tokenizer;
    // The budget is the capacity less the voice's position and one more: 512 - 10 - 1 = 501 here,
    // and 512 - 126 - 1 = 385 for the clone.
    const std::size_t afterSnapshot =
        synthesizer::chunkTextWithMetadata(words, tokenizer, 501, 50, 10, PocketTtsLanguage::english).size();
    const std::size_t afterClone =
        synthesizer::chunkTextWithMetadata(words, tokenizer, 385, 50, 126, PocketTtsLanguage::english).size();
    // If both budgets split the words into equally many chunks, the loop below could not tell
    // whether a session used the budget of its own voice.
    ASSERT_NE(afterSnapshot, afterClone);
    for (const auto& [speaking, chunks] :
         {std::pair{snapshot, afterSnapshot}, std::pair{cloned, afterClone}}) {
        speaking->enqueue(words);
        speaking->finish();
        const DrainedFrames drained = drain(speaking->frames());
        EXPECT_EQ(drained.error, "");
        ASSERT_FALSE(drained.frames.empty());
        EXPECT_EQ(drained.frames.back().chunkCount, static_cast<int>(chunks));
    }
    // This session got neither text nor finish(), so it is ended explicitly.
    silent->cancel();
}

TEST(PocketTtsSessionCreationTest, AClonedVoiceNeedsAWholeBosBeforeVoiceAndAWholePrompt) {
    const std::string missing =
        "Processing failed: PocketTTS v1 cloned-voice prefill requires bos_before_voice constant. "
        "Re-download the "
        "language pack to get constants_bin/bos_before_voice.bin (added in a later language-pack release).";
    {
        PocketTtsLoadedPack loaded(sessionPack(0, false));
        EXPECT_EQ(creationFailure([&] { session(loaded, clonedVoice(5)); }), missing);
        // The prompt is short as well, yet the message stays the same: the missing constant is
        // reported before the prompt length is looked at.
        PocketTtsVoiceData shortPrompt = clonedVoice(5);
        shortPrompt.audioPrompt.resize(4 * 1024);
        EXPECT_EQ(creationFailure([&] { session(loaded, shortPrompt); }), missing);
    }
    PocketTtsLoadedPack loaded(sessionPack(0, true));
    PocketTtsVoiceData shortPrompt = clonedVoice(5);
    // 4 * 1024 + 7 = 4103 values, below the 5 * 1024 = 5120 that five frames need. The extra 7
    // leave a partial frame, and the message gives the raw count of values.
    shortPrompt.audioPrompt.resize(4 * 1024 + 7);
    const std::string shortMessage =
        "Processing failed: PocketTTS voice prompt holds 4103 values, fewer than 5 frames of 1024";
    EXPECT_EQ(creationFailure([&] { session(loaded, shortPrompt); }), shortMessage);
}

// Unlike the path above, makeSession succeeds here even for an incomplete voice. The failure
// arrives as the error of the drained stream, before a single frame.
TEST(PocketTtsSessionCreationTest, TheStatefulPathChecksAClonedVoiceAtItsFirstChunk) {
    struct Case {
        bool withBosBeforeVoice;
        std::size_t promptValues;
        // Empty means the voice is accepted and the sentence gives its usual 3 frames.
        std::string error;
    };
    const std::vector<Case> cases{
        {false, 5 * 1024,
         "Processing failed: PocketTTS cloned-voice prefill requires bos_before_voice constant. Re-download "
         "the "
         "language pack (a later release has it)."},
        {true, 4 * 1024 + 7,
         "Processing failed: PocketTTS voice prompt holds 4103 values, fewer than 5 frames of 1024"},
        {true, 5 * 1024, ""},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.error);
        PocketTtsLoadedPack loaded(sessionPack(0, item.withBosBeforeVoice),
                                   PocketTtsModelPlacement::aneState);
        PocketTtsVoiceData voice = clonedVoice(5);
        voice.audioPrompt.resize(item.promptValues);
        const std::shared_ptr<PocketTtsModelStore>& store = loaded.store();
        const std::shared_ptr<PocketTtsSession> created =
            synthesizer::makeSession(store, voice, 0.7F, 5, PocketTtsLanguage::english);
        created->enqueue(sessionSentence);
        created->finish();
        const DrainedFrames drained = drain(created->frames());
        EXPECT_EQ(drained.error, item.error);
        EXPECT_EQ(drained.frames.size(), item.error.empty() ? 3U : 0U);
    }

    // The loader keeps bos_before_voice whole; constants that are not still fail cleanly.
    PocketTtsLoadedPack loaded(sessionPack(0), PocketTtsModelPlacement::aneState);
    // Works on a copy, so the store's own constants stay whole.
    PocketTtsConstantsBundle halfToken = *loaded.store()->constants();
    halfToken.bosBeforeVoice->resize(512);
    // The generator is called directly, without a session, so that the altered constants can be
    // handed in. Its error then reaches the caller as an exception instead of ending a stream.
    PocketTtsStateChunkGenerator generator(loaded.store()->stateModels(), clonedVoice(5),
                                           PocketTtsLanguage::english);
    SeededRNG rng(1);
    PocketTtsSynthesizer::MimiState mimiState;
    const AppLogger logger("PocketTtsSession");
    const PocketTtsStateChunkGenerator::Context context{
        halfToken, 0.7F, rng, mimiState, *loaded.store()->mimiDecoder(), loaded.store()->mimiDecoderKeys(),
        logger};
    EXPECT_EQ(creationFailure(
                  [&] { generator.generate("Hi.", false, 0, context, {}, [](std::vector<float>, int) {}); }),
              "Processing failed: bos_before_voice has 512 floats, expected 1024");
}

TEST(PocketTtsSessionCreationTest, TheSameSeedGivesTheSameFrames) {
    PocketTtsLoadedPack loaded(sessionPack(0));
    std::vector<DrainedFrames> runs;
    // Two runs share seed 3 and the third has none. Pack, voice, text and temperature are the same
    // for all three, so a difference in the frames comes from the seed alone.
    for (std::optional<std::uint64_t> seed :
         {std::optional<std::uint64_t>(3), std::optional<std::uint64_t>(3), std::optional<std::uint64_t>()}) {
        const std::shared_ptr<PocketTtsSession> speaking =
            synthesizer::makeSession(loaded.store(), *loaded.alba(), 0.7F, seed, PocketTtsLanguage::english);
        speaking->enqueue(sessionSentence);
        speaking->finish();
        runs.push_back(drain(speaking->frames()));
    }
    EXPECT_EQ(runs[0].frames, runs[1].frames);
    EXPECT_NE(runs[0].frames, runs[2].frames);
    EXPECT_EQ(creationFailure([] { synthesizer::makeSession(nullptr, PocketTtsVoiceData{}); }),
              "Processing failed: PocketTtsSynthesizer requires a model store context.");
}

} // namespace
} // namespace sonqua
