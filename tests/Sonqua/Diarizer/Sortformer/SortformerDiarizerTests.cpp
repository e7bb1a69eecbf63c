/*
 * Drives the streaming diarizer with scripted models whose speech is laid down per speaker slot in
 * seconds, so every expected frame can be computed by hand. Audio is buffered, turned into mel
 * frames and run in chunks of 6 model frames with 7 frames of look-ahead; the core frames become
 * final and the look-ahead stays tentative until later audio or the end of the session settles it.
 * The diarizer has to be given its models before audio is added. The tests follow this path
 * through streaming, finalizing, whole recordings, cancellation and speaker enrolment, counting
 * model calls and reading captured log lines to see what really ran.
 */
#include "Sonqua/Diarizer/Sortformer/SortformerDiarizer.h"

#include <cmath>
#include <numbers>
#include <stop_token>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/CancellationError.h"
#include "Platform/Testing/LogCapture.h"
#include "Sonqua/Audio/AudioWAV.h"
#include "Sonqua/Diarizer/Sortformer/SortformerError.h"
#include "tests/Support/ScriptedSortformerModels.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedSortformerModels;
using tamsel::testing::SortformerActivity;

// A tone, so that the mel frames are not all the floor.
std::vector<float> tone(std::size_t samples) {
    std::vector<float> audio(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        audio[i] = 0.2f * static_cast<float>(std::sin(2 * std::numbers::pi * 300 * double(i) / 16000));
    }
    return audio;
}

// Each activity is a slot, a start and an end in seconds. At 0.08 s a frame, {2, 2, 4} means that
// slot 2 speaks from frame 25 up to frame 50.
ScriptedSortformerModels::Options script(std::vector<SortformerActivity> activity) {
    ScriptedSortformerModels::Options options;
    options.activity = std::move(activity);
    return options;
}

class SortformerDiarizerTest : public ::testing::Test {
protected:
    // The models are loaded and handed over here, so each test starts with a ready diarizer. A
    // derived fixture passes other options to change what the models report.
    explicit SortformerDiarizerTest(ScriptedSortformerModels::Options options = script({{2, 2, 4}}))
        : scripted_(std::move(options)) {
        diarizer_.initialize(SortformerModels::load(SortformerConfig::defaultConfig(), scripted_.package(),
                                                    platform::ComputeUnits::cpuOnly));
    }

    // Keeps only the diarizer's own category and the wanted type, in the order logged, so lines
    // from other components can't upset the exact comparisons.
    std::vector<std::string> messages(platform::LogType type) const {
        std::vector<std::string> found;
        for (const auto& entry : capture_.entries()) {
            if (entry.category == "SortformerDiarizerPipeline" && entry.type == type) {
                found.push_back(entry.message);
            }
        }
        return found;
    }
    // What the tests call warnings are the entries logged with the type error.
    std::vector<std::string> warnings() const { return messages(platform::LogType::error); }

    // Declared first, and so constructed first: the capture is already running when the
    // constructor loads the models, and lines logged at that time can be checked too.
    platform::LogCapture capture_;
    ScriptedSortformerModels scripted_;
    SortformerDiarizer diarizer_;
};

TEST_F(SortformerDiarizerTest, TheFirstChunkNeedsOnePointZeroFourSeconds) {
    EXPECT_EQ(diarizer_.targetSampleRate(), 16000);
    EXPECT_NEAR(*diarizer_.modelFrameHz(), 12.5, 1e-5);
    EXPECT_EQ(diarizer_.numSpeakers(), 4);
    EXPECT_TRUE(diarizer_.isAvailable());

    // The first chunk needs 6 core and 7 look-ahead frames, 13 × 8 = 104 mel frames. 16680 samples
    // are the exact threshold: with 16679 no model call is made, and the one sample added next
    // completes the chunk.
    const std::vector<float> audio = tone(16680);
    diarizer_.addAudio(std::span(audio).first(16679));
    EXPECT_FALSE(diarizer_.process());
    EXPECT_EQ(scripted_.calls(), 0u);

    // This overload adds the samples and processes in one step. With no rate given they are taken
    // to be at 16 kHz already.
    const auto update = diarizer_.process(std::span(audio).last(1), std::nullopt);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->chunkResult.finalizedFrameCount, 6);
    EXPECT_EQ(update->chunkResult.startFrame, 0);
    EXPECT_EQ(update->chunkResult.tentativeFrameCount, 7);
    EXPECT_EQ(diarizer_.numFramesProcessed(), 6);
    ASSERT_EQ(scripted_.calls(), 1u);
    // The first chunk has no left context: 104 mel frames, an empty cache and FIFO.
    const auto call = scripted_.recordedCalls().front();
    EXPECT_EQ(call.chunkLength, 104);
    EXPECT_EQ(call.fifoLength, 0);
    // Only the 6 core frames enter the FIFO. The 7 look-ahead frames do not, as they come again in
    // later chunks.
    EXPECT_EQ(diarizer_.state().fifoLength, 6u);
}

TEST_F(SortformerDiarizerTest, EveryReadyChunkRunsInOneProcessAsOneUpdate) {
    // Four chunks' worth: 1.04 s and three times 0.48 s more.
    diarizer_.addAudio(tone(16680 + 3 * 7680));
    // Adding audio runs no model; the work waits for process().
    EXPECT_EQ(scripted_.calls(), 0u);
    // A single call works through all that is ready and merges it: 4 chunks × 6 frames are 24
    // final frames, starting at frame 0.
    const auto update = diarizer_.process();
    ASSERT_TRUE(update);
    EXPECT_EQ(scripted_.calls(), 4u);
    EXPECT_EQ(update->chunkResult.startFrame, 0);
    EXPECT_EQ(update->chunkResult.finalizedFrameCount, 24);
    // Only the last chunk's look-ahead (frames 24 to 30) stands: slot 2 speaks from frame 25.
    ASSERT_EQ(update->chunkResult.tentativeFrameCount, 7);
    // Predictions lie frame by frame with 4 slots each, so row 0 is frame 24, still silent, and
    // row 1 is frame 25, where the speech starts.
    EXPECT_EQ(update->chunkResult.tentativePredictions[0 * 4 + 2], 0.05f);
    EXPECT_EQ(update->chunkResult.tentativePredictions[1 * 4 + 2], 0.9f);
    // Later chunks carry one frame of left context (112 mel frames).
    EXPECT_EQ(scripted_.recordedCalls().back().chunkLength, 112);

    // 7680 samples are 48 mel frames of 160 samples, one core of 6 frames, so each further chunk
    // needs just that much. The next update starts where the last one ended, at 24.
    const auto next = diarizer_.process(tone(7680), 16000.0);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->chunkResult.startFrame, 24);
    EXPECT_EQ(diarizer_.numFramesProcessed(), 30);
}

TEST_F(SortformerDiarizerTest, AudioIsResampledOnlyFromAnotherRate) {
    // 30000 samples are two chunks at 16 kHz and no chunk as 48 kHz audio.
    const std::vector<float> audio = tone(30000);
    // The second chunk is complete at 16680 + 7680 = 24360 samples and a third would need 32040,
    // so 30000 give 2 × 6 = 12 frames. Taken as 48 kHz they shrink to 10000, below the first
    // threshold.
    const std::vector<std::tuple<std::optional<double>, std::int64_t>> cases{
        {std::nullopt, 12}, {16000.0, 12}, {48000.0, 0}};
    for (const auto& [rate, frames] : cases) {
        // Without the reset, samples and frame counts of the previous rate would carry over into
        // this one.
        diarizer_.reset();
        diarizer_.addAudio(audio, rate);
        diarizer_.process();
        EXPECT_EQ(diarizer_.numFramesProcessed(), frames) << rate.value_or(0);
    }
}

TEST_F(SortformerDiarizerTest, AudioBeforeTheModelsArriveIsLost) {
    SortformerDiarizer diarizer;
    EXPECT_FALSE(diarizer.isAvailable());
    // These samples would be enough for a chunk, so the missing update after initialize() shows
    // that they were dropped and not kept for later. Callers must initialize before they add
    // audio.
    diarizer.addAudio(tone(20000));
    EXPECT_THROW(diarizer.process(), SortformerError);
    diarizer.initialize(SortformerModels::load(SortformerConfig::defaultConfig(), scripted_.package()));
    EXPECT_FALSE(diarizer.process());
    EXPECT_EQ(scripted_.calls(), 0u);
}

TEST_F(SortformerDiarizerTest, FinalizingPromotesTheLookAheadAndRefusesLaterAudioOnce) {
    diarizer_.process(tone(16680), std::nullopt);
    ASSERT_EQ(diarizer_.timeline()->numTentativeFrames(), 7);
    // The end padding completes no further chunk: the tentative frames become final.
    const auto update = diarizer_.finalizeSession();
    ASSERT_TRUE(update);
    EXPECT_EQ(scripted_.calls(), 1u);
    EXPECT_EQ(update->chunkResult.finalizedFrameCount, 7);
    // The 6 streamed frames and the 7 promoted ones make 13.
    EXPECT_EQ(diarizer_.numFramesProcessed(), 13);
    EXPECT_EQ(diarizer_.timeline()->numFinalizedFrames(), 13);
    EXPECT_EQ(diarizer_.timeline()->numTentativeFrames(), 0);

    // Three attempts to add audio after the end leave one warning in the log, and a second
    // finalize returns nothing. Only reset() opens the session again.
    diarizer_.addAudio(tone(20000));
    diarizer_.addAudio(tone(20000));
    EXPECT_FALSE(diarizer_.process(tone(20000), std::nullopt));
    EXPECT_FALSE(diarizer_.finalizeSession());
    EXPECT_EQ(warnings(),
              std::vector<std::string>{"Audio added after finalizeSession is ignored; call reset() to "
                                       "start a new session"});
    diarizer_.reset();
    EXPECT_TRUE(diarizer_.process(tone(16680), std::nullopt));
}

TEST_F(SortformerDiarizerTest, FinalizingRunsTheChunksThePaddingCompletes) {
    // One chunk streamed; the padding brings the second chunk's look-ahead.
    diarizer_.process(tone(24328), std::nullopt);
    ASSERT_EQ(scripted_.calls(), 1u);
    const auto update = diarizer_.finalizeSession();
    ASSERT_TRUE(update);
    EXPECT_EQ(scripted_.calls(), 2u);
    // The update holds the 6 core frames of the second chunk and its 7 look-ahead frames. The
    // first chunk's 6 were final before and count only in the total of 19.
    EXPECT_EQ(update->chunkResult.finalizedFrameCount, 13);
    EXPECT_EQ(diarizer_.numFramesProcessed(), 19);
}

TEST_F(SortformerDiarizerTest, AWholeRecordingIsDiarizedWithProgress) {
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> progress;
    const auto timeline =
        diarizer_.processComplete(tone(160000), std::nullopt, std::nullopt, true,
                                  [&](std::int64_t done, std::int64_t total, std::int64_t chunks) {
                                      progress.emplace_back(done, total, chunks);
                                  });
    // 1001 mel frames: 19 chunks of 6 frames and the last look-ahead of 7.
    EXPECT_EQ(scripted_.calls(), 19u);
    EXPECT_EQ(diarizer_.numFramesProcessed(), 121);
    EXPECT_EQ(timeline->numFinalizedFrames(), 121);
    ASSERT_EQ(progress.size(), 19u);
    // Progress counts the samples of finished cores: 7680 after the first chunk and 19 × 7680 =
    // 145920 after the last. The callback therefore ends below the total of 160000, since the
    // final look-ahead is promoted without a chunk of its own.
    EXPECT_EQ(progress.front(), std::make_tuple(7680, 160000, 1));
    EXPECT_EQ(progress.back(), std::make_tuple(145920, 160000, 19));
    const auto speakers = timeline->speakers();
    // Only the slot that spoke appears among the speakers, and they are looked up by slot number,
    // not by position.
    ASSERT_EQ(speakers.size(), 1u);
    const auto segments = speakers.at(2)->finalizedSegments();
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].startFrame, 25);
    EXPECT_EQ(segments[0].endFrame, 50);
}

TEST_F(SortformerDiarizerTest, ARecordingFileAtAnotherRateIsDiarizedLikeItsSamples) {
    const tamsel::testing::TemporaryDirectory folder;
    const std::filesystem::path file = folder.path() / "call.wav";
    // 480000 samples at 48 kHz last 10 s, as long as 160000 at 16 kHz, so the frame count and the
    // segment must match those of the test above. If the file's rate were ignored, three times as
    // many frames would come out.
    const std::vector<std::uint8_t> bytes = AudioWAV::data(tone(480000), 48000, false);
    tamsel::testing::writeFile(file, std::string(bytes.begin(), bytes.end()));
    const auto timeline = diarizer_.processComplete(file, std::nullopt, true, {});
    EXPECT_EQ(timeline->numFinalizedFrames(), 121);
    const auto segments = timeline->speakers().at(2)->finalizedSegments();
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].startFrame, 25);
    EXPECT_EQ(segments[0].endFrame, 50);
}

TEST_F(SortformerDiarizerTest, AStopRequestEndsTheRecordingBeforeTheNextChunk) {
    std::stop_source stop;
    // The stop is requested before any work starts, so zero model calls at the end show that the
    // token is checked ahead of the first chunk.
    stop.request_stop();
    EXPECT_THROW(
        diarizer_.processComplete(tone(160000), std::nullopt, std::nullopt, true, {}, stop.get_token()),
        platform::CancellationError);
    // A full chunk is waiting here, so it is the stop and not a lack of audio that keeps the model
    // from running.
    diarizer_.addAudio(tone(16680));
    EXPECT_THROW(diarizer_.process(stop.get_token()), platform::CancellationError);
    EXPECT_EQ(scripted_.calls(), 0u);
}

TEST_F(SortformerDiarizerTest, DebugModePrintsOneSummaryLine) {
    SortformerConfig config = SortformerConfig::defaultConfig();
    config.debugMode = true;
    SortformerDiarizer diarizer(config);
    diarizer.initialize(SortformerModels::load(config, scripted_.package()));
    ::testing::internal::CaptureStdout();
    // Capturing starts only after loading, so the comparison covers just what the run itself
    // prints. The 484 probabilities are 121 frames × 4 slots.
    diarizer.processComplete(tone(160000), std::nullopt, std::nullopt, true, {});
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "[DEBUG] Phase 2 complete: diarizerChunks=19, totalProbs=484, totalFrames=121\n");
}

TEST_F(SortformerDiarizerTest, NothingRunsWithoutModels) {
    diarizer_.cleanup();
    EXPECT_FALSE(diarizer_.isAvailable());
    // Returns true only for this one error case. A call that returns normally gives false, and an
    // exception of another type leaves the helper and fails the test.
    const auto notInitialized = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const SortformerError& error) {
            return error.errorCase() == SortformerError::notInitialized;
        }
        return false;
    };
    EXPECT_TRUE(notInitialized([&] { diarizer_.process(); }));
    EXPECT_TRUE(notInitialized([&] { diarizer_.finalizeSession(); }));
    EXPECT_TRUE(
        notInitialized([&] { diarizer_.processComplete(tone(100), std::nullopt, std::nullopt, true, {}); }));
    EXPECT_TRUE(notInitialized([&] { diarizer_.enrollSpeaker(tone(100), std::nullopt, "Ada", false); }));
    // The cleanup line is still the last one of type info, so the four refused calls logged
    // nothing of that type after it.
    EXPECT_EQ(messages(platform::LogType::info).back(), "Sortformer resources cleaned up");
}

class SortformerMismatchTest : public SortformerDiarizerTest {
protected:
    // Static because its result is an argument to the base constructor, which runs before this
    // object's own part exists. Only the chunk length, 25 against the diarizer's 6, differs from
    // the default geometry.
    static ScriptedSortformerModels::Options mismatched() {
        ScriptedSortformerModels::Options options = script({});
        options.metadata = {{"chunk_len", "25"},
                            {"chunk_left_context", "1"},
                            {"chunk_right_context", "7"},
                            {"fifo_len", "40"},
                            {"spkcache_len", "188"}};
        return options;
    }
    SortformerMismatchTest() : SortformerDiarizerTest(mismatched()) {}
};

TEST_F(SortformerMismatchTest, AModelOfAnotherGeometryIsLoggedAndStillRuns) {
    const std::vector<std::string> all = warnings();
    std::vector<std::string> mismatch;
    for (const auto& line : all) {
        if (line.starts_with("Sortformer config mismatch")) {
            mismatch.push_back(line);
        }
    }
    // The fixture's constructor already caused this line, so the test only has to read it. It must
    // appear exactly once.
    ASSERT_EQ(mismatch.size(), 1u);
    EXPECT_EQ(
        mismatch[0],
        "Sortformer config mismatch \u2014 diarizer config does not match the loaded model. This produces "
        "incorrect and much slower diarization. diarizer(chunkLen=6, leftCtx=1, rightCtx=7, fifoLen=40, "
        "spkcacheLen=188) vs model(chunkLen=25, leftCtx=1, rightCtx=7, fifoLen=40, spkcacheLen=188). "
        "Construct SortformerDiarizer with the SortformerConfig matching the model variant.");
    // The mismatch is reported but does not stop the diarizer: a chunk still gives an update.
    EXPECT_TRUE(diarizer_.process(tone(16680), std::nullopt));
}

TEST(SortformerDiarizerOutputsTest, AReportedLengthBeyondTheEmbeddingsKeepsThemAllAndShortPredictionsFail) {
    ScriptedSortformerModels::Options generous;
    // The model claims 1000 frames, far more than it returns, so the claimed length has to be
    // limited to the rows that exist.
    generous.reportedFrames = 1000;
    ScriptedSortformerModels scripted(generous);
    SortformerDiarizer diarizer;
    diarizer.initialize(SortformerModels::load(SortformerConfig::defaultConfig(), scripted.package()));
    ASSERT_TRUE(diarizer.process(tone(16680), std::nullopt));
    // All 14 embedding rows are kept: without left context the core takes 14 − 7 of them.
    EXPECT_EQ(diarizer.state().fifoLength, 7u);

    ScriptedSortformerModels::Options shortPredictions;
    // 20 values are 5 frames of 4 slots, while the first chunk's 6 core frames need 24. The run
    // must fail with an error and not read past the end.
    shortPredictions.predictionValues = 20;
    ScriptedSortformerModels cut(shortPredictions);
    SortformerDiarizer failing;
    failing.initialize(SortformerModels::load(SortformerConfig::defaultConfig(), cut.package()));
    try {
        failing.process(tone(16680), std::nullopt);
        ADD_FAILURE() << "no error";
    } catch (const SortformerError& error) {
        EXPECT_EQ(error.errorCase(), SortformerError::insufficientPredsLength);
        EXPECT_EQ(error.errorDescription(),
                  "Insufficient preds length: Not enough predictions for chunk in streaming update: 24 > 20");
    }
}

// Slot 1 speaks throughout the recording.
class SortformerEnrollmentTest : public SortformerDiarizerTest {
protected:
    SortformerEnrollmentTest() : SortformerDiarizerTest(script({{1, 0, 1000}})) {}
};

TEST_F(SortformerEnrollmentTest, TooLittleOrNoAudioEnrolsNobody) {
    // 8000 samples are half a second, too short for a first chunk. Empty audio is refused with a
    // different message, and both return null without a model call.
    EXPECT_EQ(diarizer_.enrollSpeaker(tone(8000), std::nullopt, "Ada", false), nullptr);
    EXPECT_EQ(diarizer_.enrollSpeaker({}, std::nullopt, std::nullopt, false), nullptr);
    EXPECT_EQ(warnings(),
              (std::vector<std::string>{
                  "Failed to enroll speaker named 'Ada': not enough audio was provided. Please provide at "
                  "least 1.04 seconds of speech.",
                  "Failed to enroll speaker (no name) because no speech detected"}));
    EXPECT_EQ(scripted_.calls(), 0u);
}

TEST_F(SortformerEnrollmentTest, ANamedSlotKeepsItsNameUnlessOverwriting) {
    // 48000 samples hold 5 chunks: the fifth is complete at 16680 + 4 × 7680 = 47400. Their 5 × 6
    // = 30 frames fit in the FIFO of 40, which is why the log line shows an empty speaker cache.
    const auto ada = diarizer_.enrollSpeaker(tone(48000), std::nullopt, "Ada", false);
    ASSERT_TRUE(ada);
    EXPECT_EQ(ada->index(), 1);
    EXPECT_EQ(ada->name(), "Ada");
    // The timeline starts again at frame 0 with the speaker; the speech stays in the model's memory.
    EXPECT_EQ(diarizer_.numFramesProcessed(), 0);
    EXPECT_EQ(diarizer_.timeline()->numFrames(), 0);
    EXPECT_GT(diarizer_.state().fifoLength + diarizer_.state().spkcacheLength, 0u);
    EXPECT_EQ(messages(platform::LogType::info).back(),
              "Enrolled speaker named 'Ada' with 48000 samples (3.0s), spkcache=0, fifo=30");

    // The voice falls in slot 1 again, which already has a name. Without permission to overwrite,
    // the call returns null and Ada stays; with it, the same slot is renamed and no second speaker
    // appears.
    EXPECT_EQ(diarizer_.enrollSpeaker(tone(48000), std::nullopt, "Bob", false), nullptr);
    EXPECT_EQ(diarizer_.timeline()->speakers().at(1)->name(), "Ada");
    const auto bob = diarizer_.enrollSpeaker(tone(48000), std::nullopt, "Bob", true);
    ASSERT_TRUE(bob);
    EXPECT_EQ(diarizer_.timeline()->speakers().at(1)->name(), "Bob");
    EXPECT_EQ(diarizer_.timeline()->speakers().size(), 1u);
    EXPECT_EQ(warnings(),
              (std::vector<std::string>{
                  "Failed to enroll speaker named 'Bob': diarizer matched existing speaker 'Ada' at index "
                  "1 and overwritingAssignedSpeakerName=false",
                  "Newly-enrolled speaker named 'Bob' will overwrite the old one named Ada at index 1"}));
}

TEST(SortformerEnrollmentTieTest, SlotsWithEqualSpeechGoToTheLowerOne) {
    // Slot 2 is listed first on purpose: the choice between equal amounts of speech must depend on
    // the slot number and not on the order in the script.
    ScriptedSortformerModels scripted(script({{2, 0, 1000}, {0, 0, 1000}}));
    SortformerDiarizer diarizer;
    diarizer.initialize(SortformerModels::load(SortformerConfig::defaultConfig(), scripted.package()));
    const auto enrolled = diarizer.enrollSpeaker(tone(48000), std::nullopt, std::nullopt, false);
    ASSERT_TRUE(enrolled);
    EXPECT_EQ(enrolled->index(), 0);
    EXPECT_EQ(enrolled->name(), std::nullopt);
    // The slot that spoke only during the enrolment is dropped.
    EXPECT_EQ(diarizer.timeline()->speakers().size(), 1u);
}

TEST_F(SortformerEnrollmentTest, AWholeRecordingKeepsEnrolledSpeakersOnlyRightAfterEnrolment) {
    ASSERT_TRUE(diarizer_.enrollSpeaker(tone(48000), std::nullopt, "Ada", false));
    // The number of calls so far is also the index of the next one, which lets the test look at
    // the first chunk of the following run.
    const std::size_t enrolmentCalls = scripted_.calls();
    scripted_.restartRecording();
    auto timeline = diarizer_.processComplete(tone(160000), std::nullopt, std::nullopt, true, {});
    EXPECT_EQ(timeline->speakers().at(1)->name(), "Ada");
    // The primed memory is fed with the first chunk.
    EXPECT_GT(scripted_.recordedCalls()[enrolmentCalls].fifoLength, 0);

    // After streamed audio the run starts fresh: no names, an empty memory.
    diarizer_.addAudio(tone(16000));
    // The 16000 samples were only added and not processed, so this count still points at the first
    // call of the second run.
    const std::size_t before = scripted_.calls();
    timeline = diarizer_.processComplete(tone(160000), std::nullopt, std::nullopt, true, {});
    EXPECT_EQ(timeline->speakers().at(1)->name(), std::nullopt);
    // Both lengths have to be zero: speech left in either the FIFO or the cache would carry the
    // old speaker into the new recording.
    EXPECT_EQ(scripted_.recordedCalls()[before].fifoLength, 0);
    EXPECT_EQ(scripted_.recordedCalls()[before].spkcacheLength, 0);
}

} // namespace
} // namespace sonqua
