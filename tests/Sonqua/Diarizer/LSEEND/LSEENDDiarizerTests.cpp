/*
 * Exercises the streaming diarizer from binding a model to cleanup, with a scripted model whose
 * speech depends on the frame and slot and not on the audio. Audio goes through the front end,
 * which releases a chunk once enough samples have arrived; the model scores it, and the timeline
 * turns the scores into segments. Frame counts follow from that path: the first chunk after a
 * reset gives 7 frames, since 3 are warm-up, and later ones give 10. Enrolment runs the same path
 * and then either rolls everything back or restarts the timeline.
 */
#include "Sonqua/Diarizer/LSEEND/LSEENDDiarizer.h"

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"
#include "Sonqua/Audio/AudioWAV.h"
#include "Sonqua/Diarizer/LSEEND/LSEENDError.h"
#include "tests/Sonqua/Diarizer/Timeline/TimelinePredictions.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScriptedLseendModels.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using sonqua::testing::segmentSpans;
using tamsel::testing::ScriptedLseendModel;
using DiarizerSpans = std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>>;

// The scripted model's sizes: 1600 samples per chunk of 10 frames. The first window needs two audio
// chunks plus the right context of the spectrogram and the mel queue.
constexpr std::size_t firstWindowSamples = 3248;
// At 8000 samples a second and 0.02 s per frame, 160 samples make a frame and 1600 make ten. After
// the first window, each further 1600 samples release one more chunk: at 3248, 4848, 6448 and so
// on.
constexpr std::size_t chunkSamples = 1600;

std::vector<float> diarizerAudio(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Repeatable values from 0 to 0.5. The pattern starts over with each call, so two calls in
        // a row do not make one continuous signal.
        samples[i] = static_cast<float>((i * 37) % 101) / 200;
    }
    return samples;
}

// FAIL() returns from the function it stands in, which therefore must return void; the calling
// test goes on with its next check. Errors of other types are not caught here.
void expectNotInitialized(const std::function<void()>& action) {
    try {
        action();
        FAIL() << "no error";
    } catch (const LSEENDError& error) {
        EXPECT_EQ(error.errorCase(), LSEENDError::notInitialized);
    }
}

// The scripted model speaks in one slot (speakingSlot_, none when negative) for the first six frames
// of every chunk and is silent in the other four.
class LSEENDDiarizerTest : public ::testing::Test {
protected:
    // `model_` loads the bundle of `scripted_`, so `scripted_` has to be declared, and so built,
    // before it.
    LSEENDDiarizerTest()
        : model_(std::make_shared<LSEENDModel>(scripted_.bundle(), platform::ComputeUnits::cpuOnly)) {}

    ScriptedLseendModel::Options options() {
        ScriptedLseendModel::Options options;
        // The lambda holds `this` and reads `speakingSlot_` at each prediction, so a test can move
        // the speech to another slot between calls without building a new model.
        options.probabilities = [this](std::size_t, std::size_t frame, std::size_t speaker) {
            return static_cast<std::int64_t>(speaker) == speakingSlot_ && frame < 6 ? 0.9f : 0.05f;
        };
        return options;
    }

    // The number the scripted model took from the state it was given: 0 means it ran on a fresh
    // state. Needs at least one earlier run, as `back()` on an empty list is undefined.
    std::size_t lastChunkNumber() const { return scripted_.chunkNumbers().back(); }

    std::int64_t speakingSlot_ = 0;
    ScriptedLseendModel scripted_{options()};
    std::shared_ptr<LSEENDModel> model_;
};

TEST_F(LSEENDDiarizerTest, AnUnboundDiarizerNeedsAModel) {
    LSEENDDiarizer diarizer;
    EXPECT_FALSE(diarizer.isAvailable());
    EXPECT_FALSE(diarizer.numSpeakers());
    EXPECT_EQ(diarizer.timeline()->config(), DiarizerTimelineConfig::defaultConfig(1, 0.1f));
    // An empty buffer is accepted even without a model, while the ten samples below are refused.
    EXPECT_NO_THROW(diarizer.addAudio({}));
    const auto samples = diarizerAudio(10);
    expectNotInitialized([&] { diarizer.addAudio(samples); });
    expectNotInitialized([&] { diarizer.process(); });
    expectNotInitialized([&] { diarizer.finalizeSession(); });
    expectNotInitialized([&] { diarizer.processComplete(samples, std::nullopt, std::nullopt, true, {}); });
    expectNotInitialized([&] { diarizer.enrollSpeaker(samples, std::nullopt, "Ada", false); });
    EXPECT_NO_THROW(diarizer.reset());
}

TEST_F(LSEENDDiarizerTest, BindingTakesTheModelsSpeakersAndFrames) {
    DiarizerTimelineConfig config = DiarizerTimelineConfig::defaultConfig(2, 0.5f);
    config.onsetThreshold = 0.7f;
    LSEENDDiarizer diarizer(model_, config);
    EXPECT_TRUE(diarizer.isAvailable());
    EXPECT_EQ(diarizer.numSpeakers(), 4);
    EXPECT_EQ(diarizer.targetSampleRate(), 8000);
    // The frame duration is a float, and widening it gives slightly less than 0.02, so the rate is
    // a little over 50. The exact comparison holds only when the expected value goes through the
    // same float.
    EXPECT_EQ(diarizer.modelFrameHz(), 1.0 / static_cast<double>(0.02f));
    const auto& bound = diarizer.timeline()->config();
    // The model overrides the speaker count (2 becomes 4) and the frame duration (0.5 becomes
    // 0.02), while the caller's onset threshold survives.
    EXPECT_EQ(bound.numSpeakers, 4);
    EXPECT_FLOAT_EQ(bound.frameDurationSeconds, 0.02f);
    EXPECT_FLOAT_EQ(bound.onsetThreshold, 0.7f);
}

TEST_F(LSEENDDiarizerTest, TheFirstChunksAfterAResetCarryWarmUpFrames) {
    LSEENDDiarizer diarizer(model_);
    // One sample short of the window, so there is no update yet; the single sample below completes
    // it.
    EXPECT_FALSE(diarizer.process(diarizerAudio(firstWindowSamples - 1)));
    EXPECT_EQ(diarizer.numFramesProcessed(), 0);

    const auto first = diarizer.process(diarizerAudio(1));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->chunkResult.finalizedFrameCount, 7);
    // Chunk frames 3–5 speak: timeline frames 0–2.
    EXPECT_EQ(segmentSpans(first->finalizedSegments), (DiarizerSpans{{0, 0, 3}}));
    EXPECT_EQ(scripted_.masks().back(), (std::vector<float>{0, 0, 0, 1, 1, 1, 1, 1, 1, 1}));
    // Counts the frames given to the model, warm-up included: 10 here, against the 7 that reached
    // the timeline.
    EXPECT_EQ(diarizer.framesFedToModel(), 10);

    const auto second = diarizer.process(diarizerAudio(chunkSamples));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->chunkResult.finalizedFrameCount, 10);
    // Frames 0 to 5 of the second chunk speak. The timeline already holds 7 frames, so they become
    // 7 to 12, and the end of a span is exclusive.
    EXPECT_EQ(segmentSpans(second->finalizedSegments), (DiarizerSpans{{0, 7, 13}}));
    EXPECT_EQ(diarizer.numFramesProcessed(), 17);

    diarizer.reset();
    EXPECT_TRUE(diarizer.timeline()->speakers().empty());
    EXPECT_EQ(diarizer.process(diarizerAudio(firstWindowSamples))->chunkResult.finalizedFrameCount, 7);
    EXPECT_EQ(lastChunkNumber(), 0u);
}

TEST_F(LSEENDDiarizerTest, FinalizingDrainsTheStreamOnce) {
    LSEENDDiarizer diarizer(model_);
    diarizer.process(diarizerAudio(firstWindowSamples));
    const auto update = diarizer.finalizeSession();
    ASSERT_TRUE(update);
    EXPECT_EQ(update->chunkResult.finalizedFrameCount, 10);
    EXPECT_EQ(diarizer.numFramesProcessed(), 17);
    const auto snapshot = diarizer.timeline()->takeSnapshot();
    const std::size_t calls = scripted_.calls();

    // With nothing left to drain, a second call must return no update, leave the timeline as it is
    // and not run the model again.
    EXPECT_FALSE(diarizer.finalizeSession());
    EXPECT_EQ(diarizer.timeline()->takeSnapshot(), snapshot);
    EXPECT_EQ(scripted_.calls(), calls);
    // Still accepted after finalizing.
    EXPECT_NO_THROW(diarizer.process(diarizerAudio(chunkSamples)));
}

TEST_F(LSEENDDiarizerTest, WholeRecordingsKeepOnlyEnrolledSpeakers) {
    LSEENDDiarizer diarizer(model_);
    // A speaker listed without segments is what the run counts as enrolled. It sits in slot 3,
    // away from slot 0 where the scripted speech lands, so both can be told apart afterwards.
    diarizer.timeline()->upsertSpeaker("Ada", 3);
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> progress;
    const auto timeline =
        diarizer.processComplete(diarizerAudio(5 * chunkSamples), std::nullopt, std::nullopt, true,
                                 [&progress](std::int64_t done, std::int64_t total, std::int64_t chunks) {
                                     progress.emplace_back(done, total, chunks);
                                 });
    EXPECT_EQ(timeline, diarizer.timeline());
    EXPECT_EQ(timeline->speakers().at(3)->name(), "Ada");
    EXPECT_TRUE(timeline->speakers().at(0)->hasSegments());
    EXPECT_TRUE(timeline->tentativePredictions().empty());
    // The run has already finalized the stream, so nothing is left to drain.
    EXPECT_FALSE(diarizer.finalizeSession());
    ASSERT_EQ(progress.size(), 5u);
    // One report per chunk of audio, from (1600, 8000, 1) to (8000, 8000, 5).
    for (std::size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i], std::make_tuple(static_cast<std::int64_t>((i + 1) * chunkSamples),
                                               std::int64_t{8000}, static_cast<std::int64_t>(i + 1)));
    }

    // Now the timeline holds the run's segments: the next run starts without speakers.
    diarizer.processComplete(diarizerAudio(5 * chunkSamples), std::nullopt, std::nullopt, true, {});
    EXPECT_FALSE(diarizer.timeline()->speakers().contains(3));
    // 8000 samples are five chunks of 10 frames less 3 of warm-up. A count of 47 and not 94 shows
    // that the second run started from zero.
    EXPECT_EQ(diarizer.numFramesProcessed(), 47);
}

TEST_F(LSEENDDiarizerTest, AFileIsReadAtTheModelRate) {
    const auto samples = diarizerAudio(5 * chunkSamples);
    LSEENDDiarizer fromSamples(model_);
    fromSamples.processComplete(samples, 8000.0, false, true, {});

    tamsel::testing::TemporaryDirectory directory;
    const auto file = directory.path() / "voice.wav";
    const auto bytes = AudioWAV::data(samples, 8000, false);
    tamsel::testing::writeFile(file, std::string(bytes.begin(), bytes.end()));
    LSEENDDiarizer fromFile(model_);
    // The second `false` leaves the stream open, unlike the run from samples above.
    fromFile.processComplete(file, false, false, {});
    // Windows complete at 3248, 4848 and 6448 samples; the fourth would need 8048, and the file
    // has 8000. Three chunks give 7 + 10 + 10 frames, and finalizing below supplies the rest.
    EXPECT_EQ(fromFile.numFramesProcessed(), 27);
    EXPECT_LT(fromFile.numFramesProcessed(), fromSamples.numFramesProcessed());
    EXPECT_TRUE(fromFile.finalizeSession());
    EXPECT_EQ(fromFile.numFramesProcessed(), fromSamples.numFramesProcessed());
}

TEST_F(LSEENDDiarizerTest, ARefusedEnrolmentChangesNothing) {
    LSEENDDiarizer enrolling(model_);
    LSEENDDiarizer plain(model_);
    for (LSEENDDiarizer* diarizer : {&enrolling, &plain}) {
        // 4248 samples release the first chunk and leave the second 600 short of 4848. The front
        // end is thus caught with pending audio, which the rollback has to bring back too.
        diarizer->process(diarizerAudio(firstWindowSamples + 1000));
        diarizer->timeline()->upsertSpeaker("Ada", 2);
    }
    const auto framesFed = enrolling.framesFedToModel();
    // Speech now lands in Ada's slot. The slot has a name and overwriting is off, so the enrolment
    // as "Bo" is refused.
    speakingSlot_ = 2;
    EXPECT_EQ(enrolling.enrollSpeaker(diarizerAudio(4 * chunkSamples), std::nullopt, "Bo", false), nullptr);
    EXPECT_EQ(enrolling.framesFedToModel(), framesFed);
    EXPECT_EQ(enrolling.timeline()->takeSnapshot(), plain.timeline()->takeSnapshot());

    // The front end and the model state are back where they were: both go on alike.
    speakingSlot_ = 0;
    enrolling.process(diarizerAudio(2 * chunkSamples));
    // Both diarizers share one scripted model and its log, so the number has to be read before
    // `plain` runs and adds its own.
    const auto enrolledChunks = scripted_.chunkNumbers().back();
    plain.process(diarizerAudio(2 * chunkSamples));
    EXPECT_EQ(enrolledChunks, lastChunkNumber());
    EXPECT_EQ(enrolling.timeline()->takeSnapshot(), plain.timeline()->takeSnapshot());
}

TEST_F(LSEENDDiarizerTest, EnrolmentWithoutSpeechFindsNoSlot) {
    LSEENDDiarizer diarizer(model_);
    speakingSlot_ = -1;
    EXPECT_EQ(diarizer.enrollSpeaker(diarizerAudio(4 * chunkSamples), std::nullopt, "Bo", false), nullptr);
    speakingSlot_ = 0;
    diarizer.process(diarizerAudio(firstWindowSamples));
    // Chunk number 0 shows that the failed attempt, which did run the model, left no trace in its
    // state.
    EXPECT_EQ(lastChunkNumber(), 0u);
}

TEST_F(LSEENDDiarizerTest, AMidSessionEnrolmentRestartsTheTimeline) {
    // Must exist before the enrolment below, whose warning it records.
    platform::LogCapture capture;
    LSEENDDiarizer diarizer(model_);
    diarizer.process(diarizerAudio(firstWindowSamples + chunkSamples));
    ASSERT_TRUE(diarizer.timeline()->hasSegments());

    speakingSlot_ = 1;
    const auto speaker = diarizer.enrollSpeaker(diarizerAudio(4 * chunkSamples), 8000.0, "Bo", false);
    ASSERT_NE(speaker, nullptr);
    EXPECT_EQ(speaker->name(), "Bo");
    EXPECT_EQ(speaker->index(), 1);
    std::vector<std::string> warnings;
    // Entries of other categories are skipped, so the check covers the diarizer's own messages
    // alone.
    for (const auto& entry : capture.entries()) {
        if (entry.category == "LSEENDDiarizer") {
            warnings.push_back(entry.message);
        }
    }
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "Enrolling speaker mid session. The timeline will be reset if successful."}));
    EXPECT_EQ(diarizer.numFramesProcessed(), 0);
    EXPECT_EQ(diarizer.framesFedToModel(), 0);
    EXPECT_FALSE(diarizer.timeline()->hasSegments());
    // The restart removes segments and frame counts, but speaker 0 from before the enrolment stays
    // listed.
    EXPECT_TRUE(diarizer.timeline()->speakers().contains(0));

    // These 3200 samples would not be enough for a freshly reset stream, which needs 3248, so an
    // update here shows that the front end does not start out empty after an enrolment.
    const auto next = diarizer.process(diarizerAudio(2 * chunkSamples));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->chunkResult.startFrame, 0);
    // Slot 1, frames 0 to 2: again chunk frames 3 to 5, so the first three frames were dropped as
    // warm-up.
    EXPECT_EQ(segmentSpans(next->finalizedSegments).front(),
              std::make_tuple(std::int64_t{1}, std::int64_t{0}, std::int64_t{3}));
    EXPECT_EQ(diarizer.timeline()->speakers().at(1), speaker);
}

TEST_F(LSEENDDiarizerTest, EnrolmentWithoutANameMayTakeAListedSpeaker) {
    LSEENDDiarizer diarizer(model_);
    const auto ada = diarizer.timeline()->upsertSpeaker("Ada", 1);
    speakingSlot_ = 1;
    const auto speaker =
        diarizer.enrollSpeaker(diarizerAudio(4 * chunkSamples), std::nullopt, std::nullopt, false);
    EXPECT_EQ(speaker, ada);
    // Taking the slot without giving a name also clears the name it had, although overwriting was
    // not allowed.
    EXPECT_EQ(speaker->name(), std::nullopt);

    // With a name and overwriting allowed, a named slot may be taken over.
    ada->rename("Ada");
    const auto renamed = diarizer.enrollSpeaker(diarizerAudio(4 * chunkSamples), std::nullopt, "Cy", true);
    EXPECT_EQ(renamed, ada);
    EXPECT_EQ(renamed->name(), "Cy");
}

TEST_F(LSEENDDiarizerTest, CleanupUnbindsButKeepsTheTimeline) {
    LSEENDDiarizer diarizer(model_);
    diarizer.process(diarizerAudio(firstWindowSamples));
    const auto timeline = diarizer.timeline();
    diarizer.cleanup();
    EXPECT_FALSE(diarizer.isAvailable());
    EXPECT_FALSE(diarizer.numSpeakers());
    EXPECT_FALSE(diarizer.targetSampleRate());
    // Cleanup drops the model but not the results: the same timeline object and its 7 frames stay
    // readable until a model is bound again, which puts a new timeline in place.
    EXPECT_EQ(diarizer.timeline(), timeline);
    EXPECT_EQ(diarizer.numFramesProcessed(), 7);
    expectNotInitialized([&] { diarizer.process(); });

    diarizer.initialize(model_);
    EXPECT_NE(diarizer.timeline(), timeline);
    EXPECT_EQ(diarizer.process(diarizerAudio(firstWindowSamples))->chunkResult.finalizedFrameCount, 7);
}

class LSEENDDiarizerDownloadTest : public tamsel::testing::HubTest {};

TEST_F(LSEENDDiarizerDownloadTest, InitializingLoadsTheVariantFromTheHub) {
    ScriptedLseendModel scripted;
    // The bundle sits at the path that the variant and step size below must resolve to; any other
    // path would find nothing on the hub.
    hub_.addFolder("Ravensk/ls-eend-coreml", "optimized/dih3/300ms/ls_eend_dih3_300ms.mlmodelc",
                   scripted.bundle());
    LSEENDDiarizer diarizer;
    diarizer.initialize(ModelNames::LSEEND::Variant::dihard3, ModelNames::LSEEND::StepSize::step300ms,
                        modelsRoot(), platform::ComputeUnits::cpuOnly);
    EXPECT_TRUE(diarizer.isAvailable());
    // The repository path is kept whole beneath a folder per variant, which is why `dih3` appears
    // twice.
    EXPECT_TRUE(std::filesystem::exists(modelsRoot() /
                                        "ls-eend/dih3/optimized/dih3/300ms/ls_eend_dih3_300ms.mlmodelc"));
    EXPECT_EQ(diarizer.process(diarizerAudio(firstWindowSamples))->chunkResult.finalizedFrameCount, 7);
}

} // namespace
} // namespace sonqua
