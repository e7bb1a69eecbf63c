/*
 * Runs the manager from preparation to finished segments, against a loopback hub that publishes
 * scripted models. The audio holds each sample's own index, so a scripted model can tell from the
 * samples where in the recording it is and answer for one of two invented speakers. The fixture
 * publishes the models and redirects the temporary folder. Tests then either let the manager load
 * through the hub, which exercises skipping, forcing and the fallback, or hand it loaded models
 * with initialize() to look at processing alone. Failures are compared as text through
 * managerFailure.
 */
#include "Sonqua/Diarizer/Offline/OfflineDiarizerManager.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/CancellationError.h"
#include "Sonqua/Audio/AudioWAV.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizationError.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/Shared/Repo.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScriptedOfflineDiarizerModels.h"
#include "tests/Support/ScriptedOfflineModelSet.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::ScriptedOfflineDiarizerModels;

constexpr const char* managerHubRepo = "Ravensk/speaker-diarization-coreml";
// One segmentation frame lasts about 0.017 s. It also serves as the tolerance for segment edges,
// which can only fall on frames.
constexpr double managerFrameSeconds = 10.0 / 589;

// Speaker A talks from 0 to 5 s and speaker B from 4 to 10 s. The segmentation model reads its window's
// start from the first sample (the audio holds each sample's index) and makes A local speaker 0 and B local
// speaker 1; the embedding model reads where its mask lies from the samples under it and answers A's or
// B's voice print, far enough apart in the PLDA features for VBx to keep
// a handful of embeddings in two speakers.
ScriptedOfflineDiarizerModels::Options twoSpeakers() {
    ScriptedOfflineDiarizerModels::Options options;
    options.segmentation = [](std::int64_t windowStart) {
        return ScriptedOfflineDiarizerModels::powersetScores([windowStart](std::size_t f) {
            // Turns a frame of the window into time in the recording. A window starting at sample
            // 64000 begins at 4 s, and its frame 59 lies at about 5.002 s, where only B is
            // talking.
            const double t =
                static_cast<double>(windowStart) / 16000 + static_cast<double>(f) * managerFrameSeconds;
            const bool a = t < 5;
            const bool b = t >= 4 && t < 10;
            // The powerset classes for three speakers are silence, the three single speakers, then
            // the pairs. Both talking together is therefore 4, the first pair, and not 3.
            return a && b ? 4 : a ? 1 : b ? 2 : 0;
        });
    };
    options.embedding = [](const std::vector<float>& features, const std::vector<float>& weights) {
        double frames = 0;
        double sum = 0;
        for (std::size_t f = 0; f < weights.size(); ++f) {
            frames += weights[f];
            sum += weights[f] * static_cast<double>(f);
        }
        // sum / frames is the average frame under the mask, scaled from frames to the 160000
        // samples of a window: frame 294 of 589 becomes sample 79864. The maximum with 1.0 avoids
        // dividing by zero for an empty mask.
        const auto middle = static_cast<std::size_t>(sum / std::max(frames, 1.0) * 160000 / weights.size());
        // The sample's value is its index in the recording, so dividing by 16000 gives seconds.
        // The index is clamped to the last sample.
        const double seconds = features[std::min(middle, features.size() - 1)] / 16000;
        std::vector<float> print(256, 0.0f);
        // 4.5 s is the middle of the stretch where both talk. A mask over A's 0 to 5 s averages
        // 2.5 s and gives the first print, one over B's 4 to 10 s averages 7 s and gives the
        // second.
        print[seconds < 4.5 ? 0 : 1] = 30.0f;
        return print;
    };
    return options;
}

// A float holds whole numbers exactly up to 16777216, about 1048 s at this rate. Longer audio
// would give neighbouring samples equal values and blur the times read from them.
std::vector<float> numberedSamples(std::size_t count) {
    std::vector<float> samples(count);
    std::iota(samples.begin(), samples.end(), 0.0f);
    return samples;
}

template <class Work> std::string managerFailure(Work work) {
    try {
        work();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

// The loopback hub publishes the scripted set at the pinned revision; the home and the temporary folder are
// private to the test.
class OfflineDiarizerManagerTest : public tamsel::testing::HubTest {
protected:
    // Takes the options as a parameter so that a derived fixture can publish a set that behaves
    // differently.
    explicit OfflineDiarizerManagerTest(ScriptedOfflineDiarizerModels::Options options = twoSpeakers())
        : published_(std::move(options)) {
        // The files are published at the revision given by the Repo entry, which is the one a load
        // asks for.
        hub_.addFolder(managerHubRepo, "", published_.folder(), Repo(Repo::diarizer).revision());
        // The last test counts the files left under this folder, so it must not be shared with
        // other processes.
        environment_.set("TMPDIR", temporary_.path().string());
    }

    std::size_t fileRequests() const { return hub_.requests().size(); }

    ScriptedOfflineDiarizerModels published_;
    tamsel::testing::IsolatedHome home_;
    tamsel::testing::TemporaryDirectory temporary_;
};

TEST_F(OfflineDiarizerManagerTest, ASecondPreparationSkipsAndAForcedOneLoadsAfresh) {
    OfflineDiarizerManager manager;
    tamsel::testing::RecognizerLog log("OfflineDiarizer");
    manager.prepareModels(modelsRoot());
    const auto first = manager.models();
    ASSERT_TRUE(first);
    // Comparing with the first result shows that the same set was kept, not an equal one loaded
    // again.
    manager.prepareModels(modelsRoot());
    EXPECT_EQ(manager.models(), first);
    auto messages = log.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Offline diarizer models already prepared; skipping load"),
              messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Offline diarizer models loaded from " + modelsRoot().string()),
              messages.end());

    const fs::path marker = modelsRoot() / "speaker-diarization" / "stale";
    // A file that belongs to no model. It can only vanish if the cached folder is removed before
    // the forced load.
    std::ofstream(marker) << "old";
    manager.prepareModels(modelsRoot(), std::nullopt, true);
    EXPECT_FALSE(fs::exists(marker));
    const auto second = manager.models();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);

    // Offline, neither the forced load nor its fallback can fetch anything: the models stay.
    HFClient::setOfflineMode(true);
    // The forced load throws to the caller, yet the set prepared earlier must remain usable.
    const std::string failure =
        managerFailure([&] { manager.prepareModels(modelsRoot(), std::nullopt, true); });
    EXPECT_NE(failure, "no error");
    EXPECT_EQ(manager.models(), second);
    const auto errors = warnings("OfflineDiarizer");
    ASSERT_FALSE(errors.empty());
    // The logged warning has to carry the same text as the error the caller receives.
    EXPECT_EQ(errors.back(), "Fallback offline diarizer model load failed: " + failure);
}

TEST_F(OfflineDiarizerManagerTest, AFailedFirstLoadIsRepairedByTheFallback) {
    // A temporary manager fills the cache, so that the next line can damage a complete download.
    OfflineDiarizerManager().prepareModels(modelsRoot());
    // The file still exists and is valid JSON, so a check for missing files would not notice. The
    // load fails only when the parameters are decoded, and the fallback must then fetch the set
    // again.
    std::ofstream(modelsRoot() / "speaker-diarization" / "plda-parameters.json", std::ios::trunc) << "{}";
    OfflineDiarizerManager manager;
    manager.prepareModels(modelsRoot());
    EXPECT_TRUE(manager.models());
    const auto lines = logLines("OfflineDiarizer");
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  "Initial offline diarizer model load failed: Processing failed: Failed to decode PLDA psi "
                  "parameters"),
        lines.end());
    // The message contains the elapsed time, so only its beginning and end can be compared.
    const auto fallback = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("Fallback download + compile completed in ");
    });
    ASSERT_NE(fallback, lines.end());
    EXPECT_TRUE(fallback->ends_with("s at " + modelsRoot().string())) << *fallback;
    // Two preparations succeed in this test, but the plain load message appears once. The repaired
    // one is reported by the fallback line instead.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Offline diarizer models loaded from " + modelsRoot().string()),
              1);
}

TEST_F(OfflineDiarizerManagerTest, TwoSpeakersAreFoundWithProgressPerWindow) {
    OfflineDiarizerManager manager;
    std::mutex mutex;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    // A fresh manager loads from the default folder first.
    const DiarizationResult result =
        manager.process(numberedSamples(160000), [&](std::int64_t done, std::int64_t total) {
            // The callback may run on a worker thread, so the list is guarded.
            std::lock_guard guard(mutex);
            progress.emplace_back(done, total);
        });
    EXPECT_TRUE(fs::exists(OfflineDiarizerModels::defaultModelsDirectory() / "speaker-diarization"));
    // 10 s of audio with a window every 2 s give starts at 0, 2, 4, 6 and 8 s, hence five reports
    // in rising order.
    EXPECT_EQ(progress,
              (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
    // Both speakers talk from 4 to 5 s, but the segments do not overlap: that second goes to S1,
    // and S2 starts at 5 s instead of 4.
    ASSERT_EQ(result.segments.size(), 2u);
    EXPECT_EQ(result.segments[0].speakerId, "S1");
    EXPECT_NEAR(result.segments[0].startTimeSeconds, 0.0, managerFrameSeconds);
    EXPECT_NEAR(result.segments[0].endTimeSeconds, 5.0, managerFrameSeconds);
    EXPECT_EQ(result.segments[1].speakerId, "S2");
    EXPECT_NEAR(result.segments[1].startTimeSeconds, 5.0, managerFrameSeconds);
    EXPECT_NEAR(result.segments[1].endTimeSeconds, 10.0, managerFrameSeconds);
    ASSERT_TRUE(result.speakerDatabase);
    EXPECT_EQ(result.speakerDatabase->size(), 2u);
    ASSERT_TRUE(result.timings);
    EXPECT_GT(result.timings->totalProcessingSeconds, 0.0);
}

TEST_F(OfflineDiarizerManagerTest, NoSamplesOrABadConfigurationFailBeforeAnyWindow) {
    OfflineDiarizerManager manager;
    manager.initialize(tamsel::testing::loadedOfflineModels(published_));
    bool called = false;
    // Empty input gives the same message as audio without speech, and the progress callback must
    // not have run.
    EXPECT_EQ(managerFailure([&] {
                  manager.process(std::vector<float>{}, [&](std::int64_t, std::int64_t) { called = true; });
              }),
              "No speech detected in audio");
    EXPECT_FALSE(called);

    OfflineDiarizerConfig invalid;
    // A window of zero length fails validation. The checks below show that this comes before any
    // download, model load or inference.
    invalid.segmentation.windowDurationSeconds = 0;
    OfflineDiarizerManager unprepared(invalid);
    EXPECT_TRUE(managerFailure([&] {
                    unprepared.process(numberedSamples(1000));
                }).starts_with("Invalid configuration: "));
    EXPECT_FALSE(unprepared.models());
    EXPECT_EQ(fileRequests(), 0u);
    EXPECT_TRUE(published_.segmentationBatchSizes().empty());
}

TEST_F(OfflineDiarizerManagerTest, AStoppedPreparationEndsBothWorkersCancelled) {
    OfflineDiarizerManager manager;
    manager.initialize(tamsel::testing::loadedOfflineModels(published_));
    std::stop_source stop;
    // The stop is requested before preparation starts, so the segmentation model must not see a
    // single batch.
    stop.request_stop();
    // Both workers end early, and the caller must see a cancellation rather than a missing-speech
    // or processing error.
    EXPECT_THROW(manager.prepare(numberedSamples(160000), {}, stop.get_token()), platform::CancellationError);
    EXPECT_TRUE(published_.segmentationBatchSizes().empty());
}

class FailingEmbeddingManagerTest : public OfflineDiarizerManagerTest {
protected:
    // Static because it is called for the base class argument, before the fixture object exists.
    static ScriptedOfflineDiarizerModels::Options failingEmbedding() {
        auto options = twoSpeakers();
        // The return type is spelled out because a lambda that only throws would be deduced to
        // return void.
        options.embedding = [](const std::vector<float>&, const std::vector<float>&) -> std::vector<float> {
            throw std::runtime_error("scripted embedding failure");
        };
        return options;
    }
    FailingEmbeddingManagerTest() : OfflineDiarizerManagerTest(failingEmbedding()) {}
};

TEST_F(FailingEmbeddingManagerTest, TheEmbeddingWorkersErrorIsTheOneThrown) {
    OfflineDiarizerManager manager;
    manager.initialize(tamsel::testing::loadedOfflineModels(published_));
    // 60 s of audio make 30 windows, so segmentation can still be busy when embedding fails. The
    // text is searched for, not compared whole, since it may arrive with a prefix.
    const std::string failure = managerFailure([&] { manager.process(numberedSamples(160000 * 6)); });
    EXPECT_NE(failure.find("scripted embedding failure"), std::string::npos) << failure;
}

TEST_F(OfflineDiarizerManagerTest, TheFileFormLeavesNoTemporaryFileBehind) {
    OfflineDiarizerManager manager;
    manager.initialize(tamsel::testing::loadedOfflineModels(published_));
    const fs::path speech = temporary_.path() / "speech.wav";
    const fs::path silence = temporary_.path() / "silence.wav";
    // The samples' indices do not survive 16-bit WAV; the segmentation scripted here hears speech anywhere.
    const auto write = [](const fs::path& path, float level) {
        const auto bytes = AudioWAV::data(std::vector<float>(160000, level), 16000, false);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write(speech, 0.5f);
    write(silence, 0.0f);
    // The folder name ends in the effective user id and lies under the TMPDIR set by the fixture.
    const fs::path privateFolder = temporary_.path() / ("sonqua-" + std::to_string(::geteuid()));
    // A folder that was not created counts as zero files, because iterating over a missing
    // directory would throw.
    const auto leftovers = [&] {
        return fs::exists(privateFolder)
                   ? std::distance(fs::directory_iterator(privateFolder), fs::directory_iterator{})
                   : 0;
    };
    EXPECT_FALSE(manager.process(speech).segments.empty());
    EXPECT_EQ(leftovers(), 0);
    // Silence segments to nothing: clustering has no embedding.
    OfflineDiarizerManager quiet;
    ScriptedOfflineDiarizerModels silent;
    quiet.initialize(tamsel::testing::loadedOfflineModels(silent));
    EXPECT_EQ(managerFailure([&] { quiet.process(silence); }), "No speech detected in audio");
    // The failed run must clean up as well: the error is thrown after the file has been opened for
    // processing.
    EXPECT_EQ(leftovers(), 0);
}

} // namespace
} // namespace sonqua
