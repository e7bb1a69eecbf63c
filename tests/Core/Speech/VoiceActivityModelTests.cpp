// Where the voice-activity model of meetings stands: its cause in the app's words while it cannot be had,
// tried again on the next call, and nothing once it is loaded.
#include "Core/Speech/VoiceActivityModel.h"

#include <atomic>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Speech/ModelStore.h"
#include "Core/Transcription/Meeting/Segmenter.h"
#include "Platform/Net/HTTPSession.h"
#include "tests/Core/Speech/EngineTestSupport.h"
#include "tests/Support/ScriptedVadModels.h"

namespace tamsel {
namespace {

// The hub test serves the detector's bundle under this repository and folder name, together with
// the store's own revision. All three have to match what the loader asks for, or the second
// prepare would fail like the first.
constexpr const char* vadRepo = "Ravensk/silero-vad-coreml";
constexpr const char* vadBundle = "silero-vad-unified-256ms-v6.2.1.mlmodelc";

// The values of `stream` until one carries `until`'s standing, `until` included.
std::vector<ModelDownloadNotice> noticesUntil(platform::AsyncStream<ModelDownloadNotice>& stream,
                                              const ModelDownloadNotice& until) {
    std::vector<ModelDownloadNotice> values;
    // Ends when the stream does or right after the value equal to `until`, so values behind it
    // stay in the stream for the next call. An `until` of {} is a cleared notice, one with no
    // `unavailable` text.
    while (std::optional<ModelDownloadNotice> value = stream.next()) {
        values.push_back(*value);
        if (*value == until) {
            break;
        }
    }
    return values;
}

TEST(VoiceActivityModelTest, AFailedLoadIsSaidInTheAppsWordsAndTriedAgainUntilItLoads) {
    std::atomic<int> loads = 0;
    std::atomic<int> failing = 2;
    VoiceActivityModel model([&] {
        ++loads;
        // The counter is compared before it is lowered: 2 and 1 throw, 0 lets the third load
        // through.
        if (failing-- > 0) {
            throw platform::NetworkOfflineError();
        }
    });
    // The stream is taken before the first prepare, so the failures that follow are all found in
    // it later.
    auto stream = model.standing();
    const std::string offline =
        "This computer is offline: the model that finds speech in meetings downloads as "
        "soon as the network is back.";
    EXPECT_THROW(model.prepare(), platform::NetworkOfflineError);
    EXPECT_THROW(model.prepare(), platform::NetworkOfflineError);
    model.prepare();
    model.prepare();
    // Two failed loads and one that succeeded make three. The fourth prepare finds the model
    // loaded and runs no load.
    EXPECT_EQ(loads, 3);
    // A stream opens with the standing at the time it was taken. That is already clear here, so
    // the first call stops after one value and the second reads the failures up to the clearing.
    EXPECT_EQ(noticesUntil(stream, {}).size(), 1u);
    EXPECT_EQ(noticesUntil(stream, {}),
              (std::vector<ModelDownloadNotice>{
                  {.unavailable = offline}, {.unavailable = offline + " Tried 2 times."}, {}}));
}

TEST(VoiceActivityModelTest, CallersDuringALoadShareItsOutcome) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> loads = 0;
    VoiceActivityModel model([&] {
        ++loads;
        // Keeps the load open until the test releases it, so the second caller is sure to arrive
        // while it is running.
        released.wait();
        throw platform::NetworkOfflineError();
    });
    auto first = std::async(std::launch::async, [&] { model.prepare(); });
    // The first caller has to be inside the load before the second starts; otherwise either of
    // them could be the one that loads.
    ASSERT_TRUE(testing::eventually([&] { return loads == 1; }));
    auto second = std::async(std::launch::async, [&] { model.prepare(); });
    // The load is released only once the second caller is counted as waiting. Released sooner, the
    // first failure could be over before the second call came, which would then start a load of
    // its own.
    ASSERT_TRUE(testing::eventually([&] { return model.waitingCallers() == 1; }));
    release.set_value();
    EXPECT_THROW(first.get(), platform::NetworkOfflineError);
    EXPECT_THROW(second.get(), platform::NetworkOfflineError);
    // Both callers got the error from this single run, and the waiting count is back to zero
    // although the load failed.
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(model.waitingCallers(), 0);
}

// The detector the meetings use, from the hub: not served, its standing says why; served, it loads and the
// standing clears.
class VoiceActivityModelHubTest : public testing::EngineHubTest {};

TEST_F(VoiceActivityModelHubTest, TheMeetingsDetectorNotServedIsSaidAndLoadsOnceServed) {
    VoiceActivityModel model([] { Segmenter::make(Segmenter::Duration(0.7), Segmenter::Duration(30)); });
    auto stream = model.standing();
    // The hub does not serve the folder yet, so making a segmenter fails. The kind of error is
    // left open; what counts is the standing it leaves.
    EXPECT_ANY_THROW(model.prepare());
    // Takes the opening, clear value off the stream so that the next one is the failure.
    ASSERT_EQ(noticesUntil(stream, {}).size(), 1u);
    const std::optional<ModelDownloadNotice> failed = stream.next();
    ASSERT_TRUE(failed && failed->unavailable);
    // The exact wording depends on the error, so only its form as a finished sentence is checked.
    EXPECT_TRUE(failed->unavailable->ends_with('.')) << *failed->unavailable;

    testing::ScriptedSileroModel silero;
    hub_.addFolder(vadRepo, vadBundle, silero.bundle(), std::string(ModelStore::vadRevision));
    // The same model object is used again: an earlier failure must not keep it from loading.
    model.prepare();
    EXPECT_EQ(stream.next(), ModelDownloadNotice{});
}

} // namespace
} // namespace tamsel
