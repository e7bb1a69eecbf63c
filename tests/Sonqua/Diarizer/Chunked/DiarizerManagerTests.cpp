/*
 * Runs the chunked diarizer from raw samples to timed speaker segments, with scripted models in
 * place of real networks. A test writes what segmentation and embedding should answer, the fixture
 * loads both bundles into a manager, and after a run the test compares the returned segments with
 * the calls and inputs the models recorded. The speaker database belongs to the manager and
 * outlasts a run, so tests that preload voices or run twice depend on the order of their calls.
 * Times follow from frame numbers at 0.016875 s a frame.
 */
#include "Sonqua/Diarizer/Chunked/DiarizerManager.h"

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/DiarizerError.h"
#include "tests/Support/ScriptedChunkedDiarizerModels.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedChunkedDiarizerModels;
using Options = ScriptedChunkedDiarizerModels::Options;

// Two voices the speaker database tells apart (cosine distance 1).
std::vector<float> voiceA() {
    // The two voices fill opposite halves of the vector, so their dot product is 0. Each has the
    // norm sqrt(128 × 0.01) ≈ 1.13, which the quality check of the overlap test relies on.
    std::vector<float> voice(256, 0.0f);
    std::fill_n(voice.begin(), 128, 0.1f);
    return voice;
}
std::vector<float> voiceB() {
    std::vector<float> voice(256, 0.0f);
    std::fill_n(voice.begin() + 128, 128, 0.1f);
    return voice;
}

// Local speaker 0 alone in frames [0, frames) of every chunk, and nobody after.
ScriptedChunkedDiarizerModels::SegmentationScript firstSpeakerFor(std::size_t frames) {
    // The frame count is captured by value because the script runs later, when this call has
    // returned. The chunk index is ignored, so each chunk gets the same answer; class 1 is speaker
    // 0 alone and class 0 is nobody.
    return [frames](std::size_t) {
        return ScriptedChunkedDiarizerModels::powersetScores(
            [frames](std::size_t f) { return f < frames ? 1 : 0; });
    };
}

// An empty result means that nothing was thrown, so comparing with a message also fails when the
// run succeeds. Exceptions of other types pass through and fail the test by themselves.
std::string diarizerFailure(const std::function<void()>& run) {
    try {
        run();
    } catch (const DiarizerError& error) {
        return error.what();
    }
    return "";
}

class DiarizerManagerTest : public ::testing::Test {
protected:
    DiarizerManager manager(const ScriptedChunkedDiarizerModels& models, DiarizerConfig config = {}) {
        DiarizerManager diarizer(config);
        // Initialization has to come before the first run, because a manager without models
        // refuses to work.
        diarizer.initialize(DiarizerModels::load(
            models.segmentationBundle(), models.embeddingBundle(),
            platform::ModelConfiguration{.computeUnits = platform::ComputeUnits::cpuOnly}));
        return diarizer;
    }
    static std::vector<float> seconds(double duration) {
        std::vector<float> samples(static_cast<std::size_t>(duration * 16000));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // The ramp is nonzero nearly everywhere, which lets a chunk's audio be told from the
            // zeros that pad it.
            samples[i] = static_cast<float>(i % 1000) / 1000.0f;
        }
        return samples;
    }
};

TEST_F(DiarizerManagerTest, NoSamplesRunNoChunkAndReportDoneOnce) {
    ScriptedChunkedDiarizerModels models;
    DiarizerManager diarizer = manager(models);
    std::vector<double> progress;
    const DiarizationResult result =
        diarizer.performCompleteDiarization({}, 16000, 0, [&](double p) { progress.push_back(p); });
    EXPECT_TRUE(result.segments.empty());
    // With no chunk to report on, the closing 1.0 is the one progress call.
    EXPECT_EQ(progress, std::vector<double>{1.0});
    EXPECT_EQ(models.segmentationCalls(), 0u);
    // The database and timings are filled in for debug runs, and this configuration leaves
    // debugging off.
    EXPECT_FALSE(result.speakerDatabase);
    EXPECT_FALSE(result.timings);
}

TEST_F(DiarizerManagerTest, ChunksFollowTheRoundedDurationAndOverlap) {
    struct Case {
        float duration;
        float overlap;
        std::size_t chunks;
        std::vector<double> progress;
    };
    // Both sizes are rounded to whole seconds first, so 9.5 s with 0.4 s behaves as 10 s with 0 s.
    // Progress is the end of the step over the 25 s of input, capped at 1: 10 / 25 = 0.4, 20 / 25
    // = 0.8, then 30 / 25 becomes 1.0, and a closing 1.0 follows. A 5 s overlap steps by 5 s and
    // starts five chunks. An overlap longer than the chunk runs none and raises no error.
    const std::vector<Case> cases{
        {10, 0, 3, {0.4, 0.8, 1.0, 1.0}},
        {9.5f, 0.4f, 3, {0.4, 0.8, 1.0, 1.0}},
        {10, 5, 5, {0.2, 0.4, 0.6, 0.8, 1.0, 1.0}},
        {10, 15, 0, {1.0}},
    };
    const std::vector<float> samples = seconds(25);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration + c.overlap);
        ScriptedChunkedDiarizerModels models;
        DiarizerManager diarizer =
            manager(models, DiarizerConfig{.chunkDuration = c.duration, .chunkOverlap = c.overlap});
        std::vector<double> progress;
        diarizer.performCompleteDiarization(samples, 16000, 0, [&](double p) { progress.push_back(p); });
        EXPECT_EQ(progress, c.progress);
        const auto audio = models.audioInputs();
        // This must stop the test on a mismatch, since the third input is indexed below.
        ASSERT_EQ(audio.size(), c.chunks);
        // A count of 3 picks the cases without overlap, whose third chunk starts at sample 320000.
        // With a 5 s overlap the third chunk starts at 160000 and is full.
        if (c.chunks == 3) {
            // The last chunk holds 5 s of audio and 5 s of zeros.
            std::vector<float> expected(samples.begin() + 320000, samples.end());
            expected.resize(160000, 0.0f);
            EXPECT_EQ(audio[2], expected);
        }
    }
}

TEST_F(DiarizerManagerTest, ChunkSizesWithoutAStepOrLengthAreRefusedBeforeAnyChunk) {
    // The messages quote the sizes as configured, but the checks use the rounded ones: 0.4 s
    // becomes 0, and 9.6 s becomes 10, which leaves a step of 0 that would never advance. 6e14 s
    // fits 64 bits as seconds but not as samples: 6e14 × 16000 = 9.6e18, above the signed limit of
    // about 9.22e18. NaN is refused with the same message.
    const std::vector<std::pair<DiarizerConfig, std::string>> cases{
        {DiarizerConfig{.chunkDuration = 0.4f},
         "Processing failed: Chunk length of 0.4 s at 16000 Hz holds no samples"},
        {DiarizerConfig{.chunkDuration = 10, .chunkOverlap = 9.6f},
         "Processing failed: Chunk overlap of 9.6 s leaves no step within 10 s chunks"},
        {DiarizerConfig{.chunkDuration = 1e30f},
         "Processing failed: Chunk sizes of 1e+30 s with 0 s overlap at 16000 Hz do not fit 64 bits"},
        {DiarizerConfig{.chunkDuration = 6e14f}, "Processing failed: Chunk sizes of 600000000000000 s with 0 "
                                                 "s overlap at 16000 Hz do not fit 64 bits"},
        {DiarizerConfig{.chunkDuration = NAN},
         "Processing failed: Chunk sizes of nan s with 0 s overlap at 16000 Hz do not fit 64 bits"},
    };
    for (const auto& [config, message] : cases) {
        SCOPED_TRACE(message);
        ScriptedChunkedDiarizerModels models;
        DiarizerManager diarizer = manager(models, config);
        EXPECT_EQ(diarizerFailure([&] { diarizer.performCompleteDiarization(seconds(1)); }), message);
        // No segmentation call shows that the refusal came before the first chunk and not partway
        // through.
        EXPECT_EQ(models.segmentationCalls(), 0u);
    }
    DiarizerManager uninitialized;
    EXPECT_EQ(diarizerFailure([&] { uninitialized.performCompleteDiarization(seconds(1)); }),
              "Diarization system not initialized. Call initialize() first.");
}

TEST_F(DiarizerManagerTest, ActivityMustExceedTheMinimumFrameCount) {
    // Ten frames last 0.16875 s, already longer than the 0.1 s set here, so it is the activity
    // count that turns them away. The comparison is strict: 10 is dropped and 11 is kept.
    const DiarizerConfig config{.minSpeechDuration = 0.1f};
    for (const std::size_t frames : {10u, 11u}) {
        SCOPED_TRACE(frames);
        ScriptedChunkedDiarizerModels models(Options{.segmentation = firstSpeakerFor(frames)});
        DiarizerManager diarizer = manager(models, config);
        const DiarizationResult result = diarizer.performCompleteDiarization(seconds(10));
        if (frames == 10) {
            EXPECT_TRUE(result.segments.empty());
            EXPECT_EQ(diarizer.speakerManager().speakerCount(), 0u);
        } else {
            ASSERT_EQ(result.segments.size(), 1u);
            EXPECT_EQ(result.segments[0].speakerId, "1");
            // A segment ends where its last active frame ends, so frames 0 to 10 give 11 ×
            // 0.016875 = 0.185625 s.
            EXPECT_FLOAT_EQ(result.segments[0].endTimeSeconds, static_cast<float>(11 * 0.016875));
            EXPECT_EQ(diarizer.speakerManager().speakerCount(), 1u);
        }
    }
}

TEST_F(DiarizerManagerTest, AKnownVoiceGetsTimedSegmentsAtTheOffset) {
    ScriptedChunkedDiarizerModels models(Options{.segmentation = firstSpeakerFor(100)});
    DiarizerManager diarizer = manager(models);
    // The scripted embedding is 256 values of 0.1 unless a test sets another, the same vector as
    // this speaker's, so the voice matches and keeps the id "7" instead of getting a new number.
    diarizer.initializeKnownSpeakers({Speaker("7", "Ada", std::vector<float>(256, 0.1f))});
    // The offset is added to both ends: 5 + 0 and 5 + 100 × 0.016875 = 6.6875 s.
    const DiarizationResult result = diarizer.performCompleteDiarization(seconds(10), 16000, 5.0);
    ASSERT_EQ(result.segments.size(), 1u);
    const TimedSpeakerSegment& segment = result.segments[0];
    EXPECT_EQ(segment.speakerId, "7");
    EXPECT_FLOAT_EQ(segment.startTimeSeconds, 5.0f);
    EXPECT_FLOAT_EQ(segment.endTimeSeconds, 6.6875f);
    // Activity 100 over 100 frames, times min(‖e‖ / 10, 1) with ‖e‖ = 1.6.
    EXPECT_FLOAT_EQ(segment.qualityScore, 0.16f);
    EXPECT_EQ(segment.embedding, std::vector<float>(256, 0.1f));
}

TEST_F(DiarizerManagerTest, AShortNewVoiceFoundsNoSpeaker) {
    // Fifty frames, about 0.84 s, are active enough to be embedded, hence the one embedding call.
    // The voice is dropped afterwards, when it matches nobody in the empty database and is too
    // short to found a speaker.
    ScriptedChunkedDiarizerModels models(Options{.segmentation = firstSpeakerFor(50)});
    DiarizerManager diarizer = manager(models);
    EXPECT_TRUE(diarizer.performCompleteDiarization(seconds(10)).segments.empty());
    EXPECT_EQ(diarizer.speakerManager().speakerCount(), 0u);
    EXPECT_EQ(models.embeddingCalls(), 1u);
}

TEST_F(DiarizerManagerTest, OverlappedFramesLeaveEveryMaskButStillMakeSegments) {
    // Frames 0-99 speakers 0 and 1 together, 100-199 speaker 0 alone, 200-299 speaker 1 alone.
    ScriptedChunkedDiarizerModels models(
        Options{.segmentation =
                    [](std::size_t) {
                        return ScriptedChunkedDiarizerModels::powersetScores([](std::size_t f) {
                            // Class 4 is speakers 0 and 1 together, while 1 and 2 are each of them
                            // alone.
                            return f < 100 ? 4 : f < 200 ? 1 : f < 300 ? 2 : 0;
                        });
                    },
                .embedding = [](std::size_t call,
                                const std::vector<float>&) { return call == 0 ? voiceA() : voiceB(); }});
    DiarizerManager diarizer = manager(models);
    const DiarizationResult result = diarizer.performCompleteDiarization(seconds(10));
    const auto masks = models.maskInputs();
    // The third local speaker is silent throughout and gets no embedding call. The calls come in
    // speaker order, which is why the first one answers with voice A.
    ASSERT_EQ(masks.size(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
        for (std::size_t f = 0; f < 300; ++f) {
            // The shared frames are zero in both masks, so each embedding is drawn from frames
            // where one voice speaks alone.
            const bool alone = (s == 0 && f >= 100 && f < 200) || (s == 1 && f >= 200);
            ASSERT_EQ(masks[s][f], alone ? 1.0f : 0.0f) << s << " " << f;
        }
    }
    // Speaker 0 talks in frames 0-199, speaker 1 in 0-99 and 200-299; equal starts keep speaker order.
    ASSERT_EQ(result.segments.size(), 3u);
    // End frames are exclusive, and segments are sorted by start. The shared frames count for both
    // speakers here, although neither mask holds them.
    const std::vector<std::tuple<std::string, int, int>> expected{
        {"1", 0, 200}, {"2", 0, 100}, {"2", 200, 300}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& [id, first, end] = expected[i];
        EXPECT_EQ(result.segments[i].speakerId, id);
        EXPECT_FLOAT_EQ(result.segments[i].startTimeSeconds, static_cast<float>(first * 0.016875));
        EXPECT_FLOAT_EQ(result.segments[i].endTimeSeconds, static_cast<float>(end * 0.016875));
    }
    // Speaker 1's 200 active frames of the chunk over a 100-frame segment.
    EXPECT_NEAR(result.segments[2].qualityScore, 2.0f * std::sqrt(128 * 0.01f) / 10, 1e-6);
}

TEST_F(DiarizerManagerTest, DebugRunsCarryTheDatabaseAndTimingsAndNumberingContinues) {
    // The call number keeps counting across runs of the same models, so the first run hears voice
    // A and the second voice B.
    ScriptedChunkedDiarizerModels models(Options{
        .segmentation = firstSpeakerFor(589), .embedding = [](std::size_t call, const std::vector<float>&) {
            return call == 0 ? voiceA() : voiceB();
        }});
    DiarizerManager diarizer = manager(models, DiarizerConfig{.debugMode = true});
    // Numbering goes on from the preloaded id, so the next new voice becomes "6".
    diarizer.initializeKnownSpeakers({Speaker("5", "Known", voiceB())});
    DiarizationResult first = diarizer.performCompleteDiarization(seconds(10));
    ASSERT_EQ(first.segments.size(), 1u);
    EXPECT_EQ(first.segments[0].speakerId, "6");
    // The full 589 frames end at about 9.94 s, a little short of the 10 s chunk.
    EXPECT_FLOAT_EQ(first.segments[0].endTimeSeconds, static_cast<float>(589 * 0.016875));
    ASSERT_TRUE(first.speakerDatabase);
    // The two entries are the preloaded speaker and the one this run founded.
    EXPECT_EQ(first.speakerDatabase->size(), 2u);
    EXPECT_TRUE(first.speakerDatabase->contains("5"));
    ASSERT_TRUE(first.timings);
    EXPECT_EQ(first.timings->audioLoadingSeconds, 0.0);
    EXPECT_GE(first.timings->segmentationSeconds, 0.0);
    EXPECT_FALSE(first.chunkEmbeddings);

    // The second run hears the preloaded voice.
    DiarizationResult second = diarizer.performCompleteDiarization(seconds(10));
    ASSERT_EQ(second.segments.size(), 1u);
    EXPECT_EQ(second.segments[0].speakerId, "5");
}

TEST_F(DiarizerManagerTest, ASecondRunContinuesTheNumbering) {
    ScriptedChunkedDiarizerModels models(Options{
        .segmentation = firstSpeakerFor(589), .embedding = [](std::size_t call, const std::vector<float>&) {
            return call == 0 ? voiceA() : voiceB();
        }});
    // Without known speakers the numbers start at "1". The second run gets "2" because the manager
    // keeps its database and numbering; a reset between runs would give "1" again.
    DiarizerManager diarizer = manager(models);
    EXPECT_EQ(diarizer.performCompleteDiarization(seconds(10)).segments.at(0).speakerId, "1");
    EXPECT_EQ(diarizer.performCompleteDiarization(seconds(10)).segments.at(0).speakerId, "2");
    EXPECT_EQ(diarizer.speakerManager().speakerIds(), (std::vector<std::string>{"1", "2"}));
}

TEST_F(DiarizerManagerTest, OneEmbeddingOfTheWholeInputNeedsTheModelsFrameCount) {
    ScriptedChunkedDiarizerModels models;
    DiarizerManager diarizer = manager(models);
    EXPECT_EQ(diarizer.extractSpeakerEmbedding(seconds(3)), std::vector<float>(256, 0.1f));
    // The mask input has three rows of 589 frames, and the 589 is read from the shape of the
    // segmentation output.
    EXPECT_EQ(models.maskInputs().at(0).size(), 3u * 589);

    // Neither shape gives a usable frame count: the first is flat, with 589 × 7 = 4123 values and
    // no frame axis, and the second has a frame axis of length 0.
    for (const std::vector<std::size_t>& shape : {std::vector<std::size_t>{4123}, {1, 0, 7}}) {
        ScriptedChunkedDiarizerModels flat(Options{.segmentsShape = shape});
        DiarizerManager flatDiarizer = manager(flat);
        EXPECT_EQ(diarizerFailure([&] { flatDiarizer.extractSpeakerEmbedding(seconds(3)); }),
                  "Processing failed: Cannot determine segmentation frame count from model output shape");
    }
    // Cleanup puts the manager back in its uninitialized state, so later calls fail with the same
    // message as on a manager that was never initialized.
    diarizer.cleanup();
    EXPECT_FALSE(diarizer.isAvailable());
    EXPECT_EQ(diarizerFailure([&] { diarizer.extractSpeakerEmbedding(seconds(3)); }),
              "Diarization system not initialized. Call initialize() first.");
}

} // namespace
} // namespace sonqua
