/*
 * Runs the diarizer from a recording to speaker turns, with a hub on this machine and a scripted
 * model in place of the real ones. The fixture points the registry at that hub and keeps the cache
 * in an isolated home. Each test then fills or damages the cache, or queues hub answers that fail
 * or stall, before it calls the diarizer. Results are judged by the turns, the hub's request log,
 * the count of model calls, the cache files and the notices of the labelling stream. Offline mode
 * and console mirroring are set process-wide, so the fixture sets them anew for each test.
 */
#include "Core/Transcription/Diarizer/Diarizer.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Speech/ModelStore.h"
#include "Platform/Foundation/Error.h"
#include "Sonqua/Audio/AudioWAV.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "tests/Support/LoopbackHubServer.h"
#include "tests/Support/ModelDownloadNoticeChecks.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScriptedNemotron3Models.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace tamsel {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackHubServer;
using testing::ScriptedNemotron3Models;

constexpr const char* diarizerHubRepo = "Ravensk/nemotron-3-diarization-coreml";
// The fixture publishes the model at this revision, and a finished download writes it, with a
// newline, into the cache's marker file.
const std::string diarizerPin(ModelStore::diarizerRevision);

// Scripts two stretches of speech, from 5 to 10 and from 20 to 30 seconds. The turns come out in
// milliseconds, and the scripted speakers 3 and 1 become 0 and 1, the order in which they speak
// here. With recordsCalls off, calls() still gives the number of calls.
ScriptedNemotron3Models::Options meetingScript() {
    ScriptedNemotron3Models::Options options;
    options.activity = {{3, 5, 10}, {1, 20, 30}};
    options.recordsCalls = false;
    return options;
}

// A hub on 127.0.0.1 publishing the scripted model at the pinned revision, an isolated home whose
// models root holds the cache, and a minute-long recording.
class DiarizerServiceTest : public ::testing::Test {
protected:
    DiarizerServiceTest() {
        // savedMirrors_ already holds the earlier setting, as member initializers run before this
        // body.
        sonqua::AppLogger::setMirrorsToConsole(false);
        home_.environment().set("REGISTRY_URL", hub_.baseURL());
        // Values from the machine running the tests could otherwise bring in another registry, a
        // token, or a proxy between the client and the loopback hub.
        for (const char* name : {"MODEL_REGISTRY_URL", "HF_TOKEN", "HUGGING_FACE_HUB_TOKEN",
                                 "HUGGINGFACEHUB_API_TOKEN", "https_proxy", "http_proxy"}) {
            home_.environment().unset(name);
        }
        // These cases publish the catalogue's Core ML layout; the Linux model set's export has its own.
        home_.environment().set(sonqua::LinuxModelSet::selectionVariable, "catalogue");
        // The mode outlives a fixture, and some tests switch it on, so each one starts by going
        // online.
        sonqua::HFClient::setOfflineMode(false);
        ModelStore::configure();
        // With the pins as overrides, downloads ask for the same revision that the folder is
        // published under below.
        sonqua::ModelRegistry::setRevisionOverrides(ModelStore::revisionPins());
        scripted_.writeRepository(published_.path());
        hub_.addFolder(diarizerHubRepo, "", published_.path(), diarizerPin);
        // 960,000 samples at 16,000 a second are 60 seconds, enough to hold the last scripted
        // turn, which ends at 30. The samples are all silent; the speech comes from the script
        // alone.
        const std::vector<float> minute(960000, 0.0f);
        const auto wav = sonqua::AudioWAV::data(minute, 16000, false);
        testing::writeFile(recording(), std::string(wav.begin(), wav.end()));
    }
    ~DiarizerServiceTest() override {
        // Answers still held are let go before the hub itself is destroyed.
        hub_.releaseStalls();
        sonqua::AppLogger::setMirrorsToConsole(savedMirrors_);
    }

    fs::path cacheFolder() const { return home_.dataHome() / "Sonqua" / "Models" / "nemotron-3-diarization"; }
    fs::path recording() const { return files_.path() / "others.wav"; }
    // The cache as a download at the pinned revision leaves it.
    void fillCache(const std::string& revision) const {
        scripted_.writeRepository(cacheFolder());
        // Written exactly as given: some tests pass the pin with the newline a download leaves,
        // another without it.
        testing::writeFile(cacheFolder() / ".sonqua-revision", revision);
    }
    // Waits in real time until one caller waits for the running preparation.
    static void waitForWaiter(const Diarizer& diarizer) {
        // A caller that waits sends no request the hub could show, so the diarizer's own count is
        // polled. The deadline turns a caller that does not come into a failed check instead of an
        // endless loop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (diarizer.waiters() < 1 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(diarizer.waiters(), 1u);
    }
    std::size_t fileRequests() const {
        std::size_t count = 0;
        for (const auto& request : hub_.requests()) {
            // Counts requests for files only; listings of the repository use another path.
            count += request.path.find("/resolve/") != std::string::npos ? 1 : 0;
        }
        return count;
    }

    const std::vector<SpeakerTurn> expectedTurns{{0, 5000, 10000}, {1, 20000, 30000}};
    testing::IsolatedHome home_;
    LoopbackHubServer hub_;
    ScriptedNemotron3Models scripted_{meetingScript()};
    testing::TemporaryDirectory published_;
    testing::TemporaryDirectory files_;
    // Read while the fixture is being constructed, before the constructor's body turns mirroring
    // off; the destructor puts it back.
    bool savedMirrors_ = sonqua::AppLogger::mirrorsToConsole();
};

// Everything the labelling stream of a diarizer that `run` prepares says, the diarizer ended after it.
std::vector<ModelDownloadNotice> labellingOf(const std::function<void(Diarizer&)>& run) {
    // Declared outside the inner block so that the stream outlives the diarizer.
    std::optional<platform::AsyncStream<ModelDownloadNotice>> stream;
    {
        Diarizer diarizer;
        // Taken before `run`, so that the notices of the first preparation are in it from the
        // start.
        stream.emplace(diarizer.labelling());
        run(diarizer);
    }
    std::vector<ModelDownloadNotice> said;
    // The diarizer's end has closed the stream, so next() hands out what was said and then
    // nothing. With the diarizer still alive the loop would have no end to reach.
    while (std::optional<ModelDownloadNotice> next = stream->next()) {
        said.push_back(*next);
    }
    return said;
}

TEST_F(DiarizerServiceTest, ACurrentCacheIsUsedAsItIs) {
    fillCache(diarizerPin + "\n");
    Diarizer diarizer;
    EXPECT_EQ(diarizer.turns(recording()), expectedTurns);
    // A marker equal to the pin is enough: the hub is not even asked for a listing.
    EXPECT_TRUE(hub_.requests().empty());
    EXPECT_EQ(testing::readFile(cacheFolder() / ".sonqua-nemotron3-weights"), "ga-2026-09-23\n");
    // One run over this recording makes three model calls. The second run brings the count to 6,
    // so preparing adds none of its own.
    EXPECT_EQ(scripted_.calls(), 3u);

    // Prepared once: the next run only diarizes.
    EXPECT_EQ(diarizer.turns(recording()), expectedTurns);
    EXPECT_EQ(scripted_.calls(), 6u);
}

TEST_F(DiarizerServiceTest, ACacheOfAnotherRevisionIsDownloadedAgain) {
    for (const std::string marker : {"0000000000000000000000000000000000000000", ""}) {
        SCOPED_TRACE(marker);
        // The round before left a complete cache at the pinned revision, which would be used as it
        // is.
        fs::remove_all(cacheFolder());
        fillCache(marker);
        if (marker.empty()) {
            // fillCache writes a marker file every time, so the round without one has to delete
            // it.
            fs::remove(cacheFolder() / ".sonqua-revision");
        }
        // A file the hub does not publish: it disappears only if the old folder is cleared, not
        // merely downloaded over.
        testing::writeFile(cacheFolder() / "stray.bin", "old");
        Diarizer diarizer;
        EXPECT_EQ(diarizer.turns(recording()), expectedTurns);
        EXPECT_FALSE(fs::exists(cacheFolder() / "stray.bin"));
        EXPECT_EQ(testing::readFile(cacheFolder() / ".sonqua-revision"), diarizerPin + "\n");
        EXPECT_GT(fileRequests(), 0u);
    }
}

// A download cut short (the app killed while it ran) leaves any file of the bundle out, its description
// too: the next preparation fetches what is missing, and only that folder.
TEST_F(DiarizerServiceTest, AnIncompleteModelFolderIsFetchedWithoutTheSilenceFile) {
    const fs::path bundle = "monolithic/v2/Nemotron3Diarizer_offline.mlmodelc";
    // Each round takes one file out of an otherwise complete bundle while the revision marker
    // still matches, so the marker alone must not count as a whole cache.
    for (const char* missing : {"analytics/coremldata.bin", "tamsel-model.json", "coremldata.bin", "model.mil",
                                "weights/weight.bin"}) {
        SCOPED_TRACE(missing);
        fs::remove_all(cacheFolder());
        fillCache(diarizerPin);
        ASSERT_TRUE(fs::remove(cacheFolder() / bundle / missing));
        // The request log grows over the rounds, so each compares with its own starting count.
        const std::size_t asked = hub_.requests().size();
        Diarizer diarizer;
        // Declared outside the macro, whose statement has a scope of its own, so that the turns
        // can be compared afterwards.
        std::vector<SpeakerTurn> turns;
        EXPECT_NO_THROW(turns = diarizer.turns(recording()));
        EXPECT_EQ(turns, expectedTurns);
        EXPECT_TRUE(fs::exists(cacheFolder() / bundle / missing));
        EXPECT_GT(hub_.requests().size(), asked);
    }
    // The silence file lies outside the bundle and was there in all five rounds, so none of them
    // may ask for it.
    EXPECT_TRUE(hub_.requestsFor(
                        LoopbackHubServer::resolvePath(diarizerHubRepo, "learnable_sil_emb.bin", diarizerPin))
                    .empty());
}

TEST_F(DiarizerServiceTest, TwoFirstCallsShareOnePreparation) {
    // The first call's silence-file download is held until the second call waits for it.
    const std::string silence =
        LoopbackHubServer::resolvePath(diarizerHubRepo, "learnable_sil_emb.bin", diarizerPin);
    hub_.enqueue(silence, [](const testing::LoopbackRequest&, LoopbackHubServer::Response& response) {
        response.stallAfter = 0;
    });
    Diarizer diarizer;
    auto first = std::async(std::launch::async, [&] { return diarizer.turns(recording()); });
    // The second call may start only once the first is known to be inside the download; otherwise
    // either of them could be the one that prepares.
    ASSERT_TRUE(hub_.waitForStalls(1));
    auto second = std::async(std::launch::async, [&] { return diarizer.turns(recording()); });
    waitForWaiter(diarizer);
    hub_.releaseStalls();
    EXPECT_EQ(first.get(), expectedTurns);
    EXPECT_EQ(second.get(), expectedTurns);
    // One request for the file shows a single preparation, while the 6 model calls show that both
    // callers still diarized for themselves, three calls each.
    EXPECT_EQ(hub_.requestsFor(silence).size(), 1u);
    EXPECT_EQ(scripted_.calls(), 6u);
}

TEST_F(DiarizerServiceTest, AFailedPreparationIsTriedAgainByTheNextCall) {
    const std::string listing = LoopbackHubServer::treePath(diarizerHubRepo, diarizerPin);
    // The queued answer serves one request; later listings come from the published folder again.
    hub_.enqueue(listing, [](const testing::LoopbackRequest&, LoopbackHubServer::Response& response) {
        response.setStatus(500);
        response.setBody("{}", "application/json");
    });
    Diarizer diarizer;
    EXPECT_THROW(diarizer.turns(recording()), std::exception);
    diarizer.warm();
    EXPECT_EQ(diarizer.turns(recording()), expectedTurns);
    // Three calls are one run's worth: neither the failed call nor warm() ran the model.
    EXPECT_EQ(scripted_.calls(), 3u);
}

// Once nothing needs the model, a failure it showed goes and its count starts over; a loaded model stays.
TEST_F(DiarizerServiceTest, AFailureNothingNeedsAnyMoreIsLetGo) {
    sonqua::HFClient::setOfflineMode(true);
    Diarizer diarizer;
    auto labelling = diarizer.labelling();
    // warm() reports a failed preparation by returning false, where turns() throws.
    EXPECT_FALSE(diarizer.warm());
    EXPECT_FALSE(diarizer.warm());
    // Withdraws the failure shown, which gives the empty notice in fourth place below, and resets
    // the count, so the next failure reads like a first one.
    diarizer.notNeeded();
    EXPECT_FALSE(diarizer.warm());
    sonqua::HFClient::setOfflineMode(false);
    const std::string offline =
        "This computer is offline: the model that labels speakers downloads as soon as the network is back.";
    std::vector<ModelDownloadNotice> said;
    // Reads exactly the five notices expected: the diarizer is still alive, so its stream has not
    // ended. The first is the empty one from before any try.
    for (int value = 0; value < 5; ++value) {
        said.push_back(*labelling.next());
    }
    EXPECT_EQ(said, (std::vector<ModelDownloadNotice>{{},
                                                      {.unavailable = offline},
                                                      {.unavailable = offline + " Tried 2 times."},
                                                      {},
                                                      {.unavailable = offline}}));
    EXPECT_EQ(diarizer.turns(recording()), expectedTurns);
    // Taken after the model has loaded. An unchanged count after notNeeded() shows that the loaded
    // model was kept and not fetched again.
    const std::size_t asked = hub_.requests().size();
    diarizer.notNeeded();
    EXPECT_EQ(diarizer.turns(recording()), expectedTurns);
    EXPECT_EQ(hub_.requests().size(), asked);
}

TEST_F(DiarizerServiceTest, ACallerWaitingForAFailingPreparationGetsItsError) {
    const std::string listing = LoopbackHubServer::treePath(diarizerHubRepo, diarizerPin);
    hub_.enqueue(listing, [](const testing::LoopbackRequest&, LoopbackHubServer::Response& response) {
        response.setStatus(500);
        response.setBody("{}", "application/json");
        // Holds the refusal back until the second caller is waiting, so that both are there when
        // the preparation fails.
        response.stallAfter = 0;
    });
    Diarizer diarizer;
    // Turns the outcome into text that two threads can hand back and compare; an empty string
    // means that nothing was thrown.
    const auto failure = [&] {
        try {
            diarizer.turns(recording());
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    auto first = std::async(std::launch::async, failure);
    ASSERT_TRUE(hub_.waitForStalls(1));
    auto second = std::async(std::launch::async, failure);
    waitForWaiter(diarizer);
    hub_.releaseStalls();
    const std::string error = first.get();
    // Needed before the comparison, since two calls that both succeeded would give equal empty
    // strings.
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(second.get(), error);
    // A single listing request: the waiting caller was given the first one's error and did not
    // start a preparation of its own.
    EXPECT_EQ(hub_.requestsFor(listing).size(), 1u);
    EXPECT_EQ(scripted_.calls(), 0u);
}

TEST_F(DiarizerServiceTest, TheFirstDownloadShowsItsProgressUntilTheModelIsLoaded) {
    // The notices are read after both runs, so anything the second run said would be in the list
    // too.
    const std::vector<ModelDownloadNotice> said = labellingOf([&](Diarizer& diarizer) {
        EXPECT_EQ(diarizer.turns(recording()), expectedTurns);
        // Prepared: the next run says nothing more.
        EXPECT_EQ(diarizer.turns(recording()), expectedTurns);
    });
    testing::expectAFirstDownloadFromNothingToWhole(said);
}

TEST_F(DiarizerServiceTest, AModelThatCannotBeHadSaysWhyAndACachedOneSaysNothing) {
    const std::string silence =
        LoopbackHubServer::resolvePath(diarizerHubRepo, "learnable_sil_emb.bin", diarizerPin);
    for (const int status : {404, 403}) {
        SCOPED_TRACE(status);
        // One answer per round, used up by that round's single try. Each round also has a new
        // diarizer, so no count of failed tries carries over into the text.
        hub_.enqueue(silence,
                     [status](const testing::LoopbackRequest&, LoopbackHubServer::Response& response) {
                         response.setStatus(status);
                     });
        const std::vector<ModelDownloadNotice> said = labellingOf(
            [&](Diarizer& diarizer) { EXPECT_THROW(diarizer.turns(recording()), std::exception); });
        ASSERT_FALSE(said.empty());
        ASSERT_TRUE(said.back().unavailable);
        // A hub without the file is no refusal that a later try may end: it is asked again after a wait,
        // which the text tells in the time of day.
        const std::string& shown = *said.back().unavailable;
        // The 404 text contains a time of day, so only its beginning and end can be compared; the
        // wait is checked as a number, 30 minutes after a first such answer. A 403 carries no such
        // wait.
        if (status == 404) {
            EXPECT_TRUE(shown.starts_with(
                "The model hub does not serve Ravensk/nemotron-3-diarization-coreml (HTTP 404), so the model "
                "that labels speakers cannot be downloaded from it. The app asks the hub again at "))
                << shown;
            EXPECT_TRUE(shown.ends_with(", or sooner when a meeting needs the model or you press Try again."))
                << shown;
            EXPECT_EQ(said.back().asksAgainIn, std::chrono::minutes(30));
        } else {
            EXPECT_EQ(shown, "The model hub refused the download of Ravensk/nemotron-3-diarization-coreml "
                             "(HTTP 403). A later try may work; the app tries again by itself within 10 "
                             "minutes.");
            EXPECT_EQ(said.back().asksAgainIn, std::nullopt);
        }
    }

    sonqua::HFClient::setOfflineMode(true);
    const std::vector<ModelDownloadNotice> offline =
        labellingOf([&](Diarizer& diarizer) { EXPECT_THROW(diarizer.turns(recording()), std::exception); });
    // Switched back at once, before any check can leave the test early.
    sonqua::HFClient::setOfflineMode(false);
    ASSERT_FALSE(offline.empty());
    EXPECT_EQ(offline.back().unavailable,
              "This computer is offline: the model that labels speakers downloads as soon as the network "
              "is back.");

    // Fills in whatever the failed downloads left out. Loading from the cache then adds nothing to
    // the one empty notice the stream opens with.
    fillCache(diarizerPin + "\n");
    EXPECT_EQ(labellingOf([&](Diarizer& diarizer) { EXPECT_EQ(diarizer.turns(recording()), expectedTurns); }),
              std::vector<ModelDownloadNotice>{ModelDownloadNotice{}});
}

// A try that fails again says how many tries failed in a row; once the hub serves the model, the next try
// loads it and the count starts over.
TEST_F(DiarizerServiceTest, ATryThatFailsAgainSaysSoAndALaterOneRecovers) {
    const std::string silence =
        LoopbackHubServer::resolvePath(diarizerHubRepo, "learnable_sil_emb.bin", diarizerPin);
    // Two refusals for the first two tries; the third finds the queue empty and gets the published
    // file.
    for (int refusal = 0; refusal < 2; ++refusal) {
        hub_.enqueue(silence, [](const testing::LoopbackRequest&, LoopbackHubServer::Response& response) {
            response.setStatus(403);
        });
    }
    const std::vector<ModelDownloadNotice> said = labellingOf([&](Diarizer& diarizer) {
        EXPECT_FALSE(diarizer.warm());
        // Asking directly does not wait for the time the notice names, so the tries can follow one
        // another at once.
        EXPECT_FALSE(diarizer.warm());
        EXPECT_TRUE(diarizer.warm());
        EXPECT_EQ(diarizer.turns(recording()), expectedTurns);
    });
    // Keeps only the notices with a cause, as progress notices may come between them.
    std::vector<std::string> causes;
    for (const ModelDownloadNotice& labelling : said) {
        if (labelling.unavailable) {
            causes.push_back(*labelling.unavailable);
        }
    }
    const std::string refused = "The model hub refused the download of Ravensk/nemotron-3-diarization-coreml "
                                "(HTTP 403). A later try may work; the app tries again by itself within 10 "
                                "minutes.";
    // The first failure is told without a count; from the second on the number of tries is added.
    EXPECT_EQ(causes, (std::vector<std::string>{refused, refused + " Tried 2 times."}));
    ASSERT_FALSE(said.empty());
    // Once the model is loaded the last word is an empty notice, so no old failure stays on show.
    EXPECT_EQ(said.back(), ModelDownloadNotice{});
}

// Each answer that the hub does not serve the model doubles the wait before it is asked again by itself.
TEST_F(DiarizerServiceTest, TheWaitAfterEachNotServedAnswerGrowsToHours) {
    const std::string silence =
        LoopbackHubServer::resolvePath(diarizerHubRepo, "learnable_sil_emb.bin", diarizerPin);
    // Five answers take the wait up to 8 hours; the sixth is there to show that it stops growing.
    constexpr int answers = 6;
    for (int answer = 0; answer < answers; ++answer) {
        hub_.enqueue(silence, [](const testing::LoopbackRequest&, LoopbackHubServer::Response& response) {
            response.setStatus(404);
        });
    }
    const std::vector<ModelDownloadNotice> said = labellingOf([&](Diarizer& diarizer) {
        for (int answer = 0; answer < answers; ++answer) {
            // Each call asks the hub right away, whatever wait the answer before it set.
            EXPECT_FALSE(diarizer.warm());
        }
    });
    std::vector<std::chrono::seconds> waits;
    for (const ModelDownloadNotice& labelling : said) {
        if (labelling.asksAgainIn) {
            waits.push_back(*labelling.asksAgainIn);
        }
    }
    using std::chrono::hours;
    using std::chrono::minutes;
    // Doubling from 30 minutes gives 1, 2, 4 and 8 hours. The sixth answer would make it 16, but
    // the wait stays at 8.
    EXPECT_EQ(waits, (std::vector<std::chrono::seconds>{minutes(30), hours(1), hours(2), hours(4), hours(8),
                                                        hours(8)}));
}

TEST_F(DiarizerServiceTest, AFileThatCannotBeConvertedLeavesTheCacheAlone) {
    testing::writeFile(files_.path() / "broken.wav", "not audio at all");
    Diarizer diarizer;
    // The recording is found unreadable before the model is prepared, so a broken file costs no
    // download and creates no cache folder.
    EXPECT_THROW(diarizer.turns(files_.path() / "broken.wav"), platform::Error);
    EXPECT_FALSE(fs::exists(cacheFolder()));
    EXPECT_TRUE(hub_.requests().empty());
}

} // namespace
} // namespace tamsel
