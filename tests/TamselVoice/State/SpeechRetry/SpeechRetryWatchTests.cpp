// When the speech retry installs its watchers, which network changes and wakes start an attempt, and how
// the models' states count.
#include "TamselVoice/State/SpeechRetry/SpeechRetryWatch.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Speech/ModelDownloadNotice.h"
#include "Core/Speech/SpeechModelAccess.h"
#include "Core/Speech/VoiceActivityModel.h"
#include "Platform/Net/HTTPSession.h"
#include "Platform/Testing/FakePathMonitor.h"
#include "Platform/Testing/ManualClock.h"
#include "Platform/Testing/ManualExecutor.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Download/HTTPStatusError.h"
#include "Sonqua/Vocabulary/CtcModels.h"
#include "tests/Support/WaitUntil.h"
#include "tests/TamselVoice/State/SpeechRetry/ScriptedReadinessEngine.h"

namespace tamsel::app {
namespace {

using platform::PathStatus;
using Readiness = SpeechReadiness;
using Standing = SpeechRetryWatch::Subject::Standing;

class SpeechRetryWatchTest : public ::testing::Test {
protected:
    SpeechRetryWatchTest() {
        watch_ = std::make_unique<SpeechRetryWatch>(
            SpeechRetryWatch::Environment{SpeechRetryWatch::Subject::speechEngine(engine_), paths_,
                                          &workspace_, &queue_, &attempts_, &clock_});
        watch_->start();
    }

    template <class Value> void publish(Value value) {
        engine_.publish(std::move(value));
        ASSERT_TRUE(testing::runOneHandOver(queue_));
    }

    void wake() { workspace_.post(platform::workspaceDidWakeNotification); }

    // Runs the attempts started so far; how many there were.
    int attemptsStarted() {
        const int before = engine_.preparations;
        attempts_.runAll();
        return engine_.preparations - before;
    }

    testing::ScriptedReadinessEngine engine_;
    // The network is up when watching begins.
    std::shared_ptr<platform::FakePathMonitor> paths_ = std::make_shared<platform::FakePathMonitor>();
    platform::NotificationCenter workspace_;
    platform::MainQueue queue_;
    platform::ManualExecutor attempts_;
    platform::ManualClock clock_;
    std::unique_ptr<SpeechRetryWatch> watch_;
};

// A hub that refused ends no network change: a timer tries again, backing off, until ready stops it.
TEST_F(SpeechRetryWatchTest, WhileFailedATimerTriesAgainBackingOffUntilReady) {
    publish(Readiness::Failed{"refused"});
    ASSERT_TRUE(clock_.waitForSleepers(1));
    for (const auto wait : {30, 60, 120, 240, 480, 600, 600}) {
        SCOPED_TRACE(wait);
        clock_.advance(std::chrono::seconds(wait - 1));
        EXPECT_EQ(attemptsStarted(), 0);
        clock_.advance(std::chrono::seconds(1));
        int started = 0;
        ASSERT_TRUE(tamsel::testing::waitUntil([&] { return (started += attemptsStarted()) >= 1; }));
        EXPECT_EQ(started, 1);
        ASSERT_TRUE(clock_.waitForSleepers(1));
    }
    publish(Readiness::Ready{});
    EXPECT_FALSE(watch_->isArmed());
    clock_.advance(std::chrono::seconds(600));
    EXPECT_EQ(attemptsStarted(), 0);
}

TEST_F(SpeechRetryWatchTest, AFailureArmsOnceAndOnlyAPathBecomingUsableAndWakesStartAttempts) {
    publish(Readiness::Missing{});
    publish(Readiness::Downloading{0.3});
    EXPECT_FALSE(watch_->isArmed());
    EXPECT_EQ(paths_->startCount(), 0);

    publish(Readiness::Failed{"The network connection was lost."});
    publish(Readiness::Failed{"The network connection was lost."});
    EXPECT_TRUE(watch_->isArmed());
    EXPECT_EQ(paths_->startCount(), 1);
    // The path as it stood when watching began starts nothing, usable as it is, and neither does the same
    // usable path told again (the network service's answer just after the failure).
    EXPECT_EQ(attemptsStarted(), 0);
    paths_->send(PathStatus::satisfied);
    EXPECT_EQ(attemptsStarted(), 0);

    paths_->send(PathStatus::unsatisfied);
    EXPECT_EQ(attemptsStarted(), 0);
    paths_->send(PathStatus::satisfied);
    EXPECT_EQ(attemptsStarted(), 1);
    wake();
    EXPECT_EQ(attemptsStarted(), 1);
    paths_->send(PathStatus::satisfied);
    wake();
    EXPECT_EQ(attemptsStarted(), 1);
    paths_->send(PathStatus::unsatisfied);
    paths_->send(PathStatus::satisfied);
    EXPECT_EQ(attemptsStarted(), 1);
}

TEST_F(SpeechRetryWatchTest, AfterReadyNothingStartsUntilTheNextFailureArmsAfresh) {
    publish(Readiness::Failed{"offline"});
    // A retry under way keeps the watchers: a change meanwhile joins the running preparation.
    publish(Readiness::Downloading{0});
    publish(Readiness::Warming{});
    EXPECT_TRUE(watch_->isArmed());
    publish(Readiness::Ready{});
    EXPECT_FALSE(watch_->isArmed());
    EXPECT_EQ(paths_->liveCount(), 0);
    paths_->send(PathStatus::satisfied);
    wake();
    EXPECT_EQ(attemptsStarted(), 0);

    publish(Readiness::Failed{"offline"});
    EXPECT_EQ(paths_->startCount(), 2);
    EXPECT_EQ(paths_->liveCount(), 1);
    paths_->send(PathStatus::unsatisfied);
    paths_->send(PathStatus::satisfied);
    EXPECT_EQ(attemptsStarted(), 1);
}

TEST_F(SpeechRetryWatchTest, StartingAgainKeepsTheOneWatchAndAReadyLaunchStillArmsOnALaterFailure) {
    watch_->start();
    EXPECT_EQ(engine_.streams, 1);
    publish(Readiness::Ready{});
    EXPECT_FALSE(watch_->isArmed());
    publish(Readiness::Failed{"model file damaged"});
    EXPECT_TRUE(watch_->isArmed());
    wake();
    EXPECT_EQ(attemptsStarted(), 1);
}

// The keyword model is watched apart from the recognizer: its failure fetches only it again, on the same
// signals, until it is loaded; a retried download that moves keeps the watch.
TEST_F(SpeechRetryWatchTest, AKeywordModelThatFailedIsFetchedAgainUntilItLoads) {
    SpeechRetryWatch keywordWatch(SpeechRetryWatch::Environment{
        SpeechRetryWatch::Subject::keywordModel(engine_), paths_, &workspace_, &queue_, &attempts_, &clock_});
    keywordWatch.start();
    publish(Readiness::Ready{});
    publish(ModelDownloadNotice{.unavailable = "offline"});
    EXPECT_TRUE(keywordWatch.isArmed());
    EXPECT_FALSE(watch_->isArmed());
    paths_->send(PathStatus::unsatisfied);
    paths_->send(PathStatus::satisfied);
    wake();
    attempts_.runAll();
    EXPECT_EQ(engine_.keywordRetries, 2);
    EXPECT_EQ(engine_.preparations, 0);

    publish(ModelDownloadNotice{.downloading = 0.4});
    EXPECT_TRUE(keywordWatch.isArmed());
    publish(ModelDownloadNotice{});
    EXPECT_FALSE(keywordWatch.isArmed());
    wake();
    attempts_.runAll();
    EXPECT_EQ(engine_.keywordRetries, 2);
}

// The voice-activity model of meetings is retried as the recognizer is: a failed load arms its watch,
// whose attempts load it again until it loads.
TEST_F(SpeechRetryWatchTest, AVoiceActivityModelThatFailedIsLoadedAgainUntilItLoads) {
    std::atomic<int> loads = 0;
    VoiceActivityModel model([&] {
        if (++loads < 3) {
            throw platform::NetworkOfflineError();
        }
    });
    SpeechRetryWatch vadWatch(
        SpeechRetryWatch::Environment{SpeechRetryWatch::Subject::voiceActivityModel(model), paths_,
                                      &workspace_, &queue_, &attempts_, &clock_});
    vadWatch.start();
    // The standings reach the main thread in their own time.
    const auto armedAfter = [&](int load, bool armed) {
        return tamsel::testing::waitUntil([&] {
            queue_.runUntilIdle();
            return loads == load && vadWatch.isArmed() == armed;
        });
    };
    EXPECT_TRUE(armedAfter(0, false));
    EXPECT_ANY_THROW(model.prepare());
    EXPECT_TRUE(armedAfter(1, true));
    wake();
    attempts_.runAll();
    EXPECT_TRUE(armedAfter(2, true));
    wake();
    attempts_.runAll();
    EXPECT_TRUE(armedAfter(3, false));
    wake();
    attempts_.runAll();
    EXPECT_EQ(loads, 3);
}

// A model the hub does not serve is asked for again only once the wait its failure names has passed: no
// network change or wake asks sooner, each later answer sets the wait afresh, and a passing fault after it
// arms the usual watchers.
TEST_F(SpeechRetryWatchTest, AModelTheHubDoesNotServeIsAskedForOnlyOnceItsWaitHasPassed) {
    using namespace std::chrono_literals;
    SpeechRetryWatch keywordWatch(SpeechRetryWatch::Environment{
        SpeechRetryWatch::Subject::keywordModel(engine_), paths_, &workspace_, &queue_, &attempts_, &clock_});
    keywordWatch.start();
    publish(Readiness::Ready{});
    const auto retriesAfter = [&](std::chrono::seconds wait) {
        clock_.advance(wait);
        tamsel::testing::waitUntil(
            [&] {
                attempts_.runAll();
                return engine_.keywordRetries > 0;
            },
            15000ms, 1ms);
        return engine_.keywordRetries.load();
    };

    publish(ModelDownloadNotice{.unavailable = "not served", .asksAgainIn = 30min});
    EXPECT_TRUE(keywordWatch.isArmed());
    EXPECT_EQ(paths_->liveCount(), 0);
    paths_->send(PathStatus::unsatisfied);
    paths_->send(PathStatus::satisfied);
    wake();
    ASSERT_TRUE(clock_.waitForSleepers(1));
    attempts_.runAll();
    EXPECT_EQ(engine_.keywordRetries, 0);
    clock_.advance(30min - 1s);
    attempts_.runAll();
    EXPECT_EQ(engine_.keywordRetries, 0);
    EXPECT_EQ(retriesAfter(1s), 1);

    engine_.keywordRetries = 0;
    publish(ModelDownloadNotice{.unavailable = "not served again", .asksAgainIn = 1h});
    ASSERT_TRUE(clock_.waitForSleepers(1));
    clock_.advance(59min);
    attempts_.runAll();
    EXPECT_EQ(engine_.keywordRetries, 0);
    EXPECT_EQ(retriesAfter(1min), 1);

    publish(ModelDownloadNotice{.unavailable = "offline"});
    EXPECT_EQ(paths_->liveCount(), 1);
    wake();
    attempts_.runAll();
    EXPECT_EQ(engine_.keywordRetries, 2);
}

// The recognizer, the keyword model and the voice-activity model, each loaded by the app's own code from a
// hub that answers every request with `status`; counts the requests.
struct HubAnsweringModels {
    explicit HubAnsweringModels(int answered) : status(answered) {}

    [[noreturn]] void answer() {
        ++requests;
        throw sonqua::DownloadError::downloadFailed("Ravensk/model/model.bin",
                                                    std::make_exception_ptr(sonqua::HTTPStatusError(status)));
    }

    const int status;
    std::atomic<int> requests = 0;
    SpeechEngine engine{SpeechModelAccess{
        .prepareSpeechCache = [this](const std::filesystem::path&, const sonqua::DownloadProgressHandler&,
                                     const sonqua::DownloadContext&) -> SpeechCache { answer(); },
        .loadVocabularyModels = [this](const sonqua::DownloadProgressHandler&,
                                       const sonqua::DownloadContext&) -> sonqua::CtcModels { answer(); },
    }};
    VoiceActivityModel voiceActivity{[this] { answer(); }};
};

// A 404 is the hub's answer for every model the app fetches: asked again by itself only after half an hour
// (no network change or wake asks sooner), and the text says when. A passing fault keeps the usual
// schedule: the network coming back and a wake each ask at once, and the timer after 30 seconds.
TEST_F(SpeechRetryWatchTest, EveryModelTheHubDoesNotServeWaitsForItsTimeAndAPassingFaultDoesNot) {
    using namespace std::chrono_literals;
    enum class Model { recognizer, vocabulary, voiceActivity };
    struct Case {
        const char* name;
        Model model;
        int status;
        std::chrono::seconds firstWait;
    };
    for (const Case& test : std::vector<Case>{
             {"recognizer not served", Model::recognizer, 404, 30min},
             {"vocabulary model not served", Model::vocabulary, 404, 30min},
             {"voice-activity model not served", Model::voiceActivity, 404, 30min},
             {"recognizer on a server fault", Model::recognizer, 503, 30s},
             {"voice-activity model refused", Model::voiceActivity, 403, 30s},
         }) {
        SCOPED_TRACE(test.name);
        // Outlives the models: an attempt left queued at the end of a case never runs.
        platform::ManualExecutor attempts;
        HubAnsweringModels models(test.status);
        const SpeechRetryWatch::Subject subject =
            test.model == Model::recognizer ? SpeechRetryWatch::Subject::speechEngine(models.engine)
            : test.model == Model::vocabulary
                ? SpeechRetryWatch::Subject::keywordModel(models.engine)
                : SpeechRetryWatch::Subject::voiceActivityModel(models.voiceActivity);
        // What the model says now, as the app shows it, and the wait it names.
        const auto said = [&]() -> std::pair<std::string, std::optional<std::chrono::seconds>> {
            if (test.model == Model::recognizer) {
                const std::optional<Readiness> readiness = models.engine.readiness().next(std::stop_token());
                const auto* failed = readiness ? readiness->get<Readiness::Failed>() : nullptr;
                return failed ? std::pair(failed->message, failed->asksAgainIn) : std::pair("", std::nullopt);
            }
            const std::optional<ModelDownloadNotice> notice =
                (test.model == Model::vocabulary ? models.engine.keywordModelDownload()
                                                 : models.voiceActivity.standing())
                    .next(std::stop_token());
            return notice ? std::pair(notice->unavailable.value_or(""), notice->asksAgainIn)
                          : std::pair("", std::nullopt);
        };
        SpeechRetryWatch watch(
            SpeechRetryWatch::Environment{subject, paths_, &workspace_, &queue_, &attempts, &clock_});
        watch.start();
        const auto settle = [&](auto done) {
            return tamsel::testing::waitUntil([&] {
                queue_.runUntilIdle();
                attempts.runAll();
                return done();
            });
        };
        switch (test.model) {
        case Model::recognizer:
            EXPECT_THROW(models.engine.ensureReady(), std::exception);
            break;
        case Model::vocabulary:
            models.engine.updateVocabulary({VocabularyEntry{.term = "Kubernetes"}});
            break;
        case Model::voiceActivity:
            EXPECT_THROW(models.voiceActivity.prepare(), std::exception);
            break;
        }
        ASSERT_TRUE(settle([&] { return models.requests == 1 && watch.isArmed(); }));
        ASSERT_TRUE(clock_.waitForSleepers(1));
        const auto [text, asksAgainIn] = said();
        EXPECT_EQ(asksAgainIn, test.status == 404 ? std::optional(test.firstWait) : std::nullopt);
        EXPECT_EQ(text.find("The app asks the hub again at ") != std::string::npos, test.status == 404)
            << text;

        const int asked = test.status == 404 ? 0 : 1;
        paths_->send(PathStatus::unsatisfied);
        paths_->send(PathStatus::satisfied);
        ASSERT_TRUE(settle([&] { return models.requests == 1 + asked; }));
        wake();
        const int afterWake = 1 + 2 * asked;
        ASSERT_TRUE(settle([&] { return models.requests == afterWake; }));
        clock_.advance(test.firstWait - 1s);
        queue_.runUntilIdle();
        attempts.runAll();
        EXPECT_EQ(models.requests, afterWake);
        clock_.advance(1s);
        EXPECT_TRUE(settle([&] { return models.requests == afterWake + 1; }));
        models.engine.close();
    }
}

TEST_F(SpeechRetryWatchTest, EndingTheWatchRemovesTheWatchers) {
    publish(Readiness::Failed{"offline"});
    watch_.reset();
    EXPECT_EQ(paths_->liveCount(), 0);
    wake();
    EXPECT_EQ(attemptsStarted(), 0);
}

// The keyword model and the model that labels speakers are watched as the recognizer is: a failure arms
// the watch, a load ends it.
TEST(SpeechRetrySubject, ModelStatesCountAsFailedReadyOrUnderWay) {
    struct Case {
        const char* name;
        Standing standing;
        Standing expected;
    };
    for (const Case& test : std::vector<Case>{
             {"recognizer failed", SpeechRetryWatch::Subject::standingOf(Readiness::Failed{"offline"}),
              Standing::failed},
             {"recognizer ready", SpeechRetryWatch::Subject::standingOf(Readiness::Ready{}), Standing::ready},
             {"recognizer missing", SpeechRetryWatch::Subject::standingOf(Readiness::Missing{}),
              Standing::underWay},
             {"recognizer downloading", SpeechRetryWatch::Subject::standingOf(Readiness::Downloading{0.5}),
              Standing::underWay},
             {"model unavailable",
              SpeechRetryWatch::Subject::standingOf(ModelDownloadNotice{.unavailable = "offline"}),
              Standing::failed},
             {"model downloading",
              SpeechRetryWatch::Subject::standingOf(ModelDownloadNotice{.downloading = 0.1}),
              Standing::underWay},
             {"model loaded or not needed", SpeechRetryWatch::Subject::standingOf(ModelDownloadNotice{}),
              Standing::ready},
         }) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.standing, test.expected);
    }
}

} // namespace
} // namespace tamsel::app
