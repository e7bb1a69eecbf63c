/*
 * Checks how a speech engine publishes its state while it makes its model ready, and how that
 * state is written as JSON. The value tests turn each state into JSON and back without an engine.
 * The others open a readiness stream, drive the engine through ensureReady, joinPreparation or
 * close, and then read back the sequence the stream gathered. A loopback hub stands in for the
 * model server: it serves the speech model once publishSpeechModels has run, and its stalled
 * answers hold a preparation at a known point. Reading a stream uses up its values, so a second
 * read of the same stream continues after the first one's last value.
 */
#include <algorithm>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Core/Model/DecodingError.h"
#include "Core/Speech/ModelStore.h"
#include "Core/Speech/SpeechEngine.h"
#include "Platform/Foundation/CancellationError.h"
#include "tests/Core/Speech/EngineTestSupport.h"

namespace tamsel {
namespace {

using Readiness = SpeechReadiness;
using testing::EngineHubTest;
using testing::LoopbackHubServer;

// Reads the stream up to and including the first value of the case `Last`.
template <class Last> std::vector<Readiness> readinessUntil(platform::AsyncStream<Readiness>& stream) {
    std::vector<Readiness> values;
    // A stream that ends without the wanted case ends the loop too, so the result then holds
    // everything published. Tests that wait for a case that must not come rely on this and on the
    // engine having closed the stream.
    while (std::optional<Readiness> value = stream.next()) {
        values.push_back(*value);
        if (value->get<Last>()) {
            break;
        }
    }
    return values;
}

// Each value is followed by a space, the last one too, so an expected text compared with this one
// must end in a space.
std::string readinessText(const std::vector<Readiness>& values) {
    std::string text;
    for (const Readiness& value : values) {
        nlohmann::ordered_json json = value;
        text += json.dump() + " ";
    }
    return text;
}

// A recognizer handed to the engine in place of the model-backed one. It answers any samples with
// an empty transcription.
Transcription silence(const std::vector<float>&) {
    return {};
}

TEST(SpeechEngineReadinessValueTest, EncodesEachCaseUnderItsName) {
    struct ReadinessCase {
        Readiness value;
        const char* json;
    };
    // A case's single value travels under the key "_0", and a case without one is an empty object.
    // The case name is the sole outer key.
    const ReadinessCase cases[] = {
        {Readiness::Missing{}, R"({"missing":{}})"},
        {Readiness::Downloading{0.4}, R"({"downloading":{"_0":0.4}})"},
        {Readiness::Warming{}, R"({"warming":{}})"},
        {Readiness::Ready{}, R"({"ready":{}})"},
        {Readiness::Failed{"The network connection was lost."},
         R"({"failed":{"_0":"The network connection was lost."}})"},
    };
    for (const ReadinessCase& c : cases) {
        const nlohmann::ordered_json encoded = c.value;
        EXPECT_EQ(encoded.dump(), c.json);
        EXPECT_EQ(nlohmann::json::parse(c.json).get<Readiness>(), c.value) << c.json;
    }
    // Equality has to compare the carried value as well as the case; otherwise the round trip
    // above would pass with a lost fraction or message.
    EXPECT_NE(Readiness(Readiness::Downloading{0.4}), Readiness(Readiness::Downloading{0.6}));
    EXPECT_NE(Readiness(Readiness::Failed{"a"}), Readiness(Readiness::Failed{"b"}));
}

TEST(SpeechEngineReadinessValueTest, DecodingNeedsExactlyOneCaseName) {
    // Only known case names are counted: "note" is skipped, which leaves "ready" as the one name.
    EXPECT_EQ(nlohmann::json::parse(R"({"ready":{},"note":1})").get<Readiness>(),
              Readiness(Readiness::Ready{}));
    // Two known names, then none, then one unknown name, which counts as none. All three give the
    // same error.
    for (const char* json : {R"({"ready":{},"warming":{}})", R"({})", R"({"note":{}})"}) {
        try {
            (void)nlohmann::json::parse(json).get<Readiness>();
            ADD_FAILURE() << json;
        } catch (const DecodingError& error) {
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.") << json;
        }
    }
    // With the one name in place, a missing or wrongly typed "_0" must also surface as
    // DecodingError and not as the JSON library's own exception.
    EXPECT_THROW((void)nlohmann::json::parse(R"({"downloading":{}})").get<Readiness>(), DecodingError);
    EXPECT_THROW((void)nlohmann::json::parse(R"({"failed":{"_0":1}})").get<Readiness>(), DecodingError);
}

TEST(SpeechEngineReadinessValueTest, VocabularyReadinessTravelsAsItsRawValue) {
    for (const char* raw : {"disabled", "loadingModel", "loadingSession", "ready", "failed"}) {
        const auto value = VocabularyReadiness::fromRawValue(raw);
        ASSERT_TRUE(value) << raw;
        const nlohmann::ordered_json json = *value;
        EXPECT_EQ(json, raw);
        VocabularyReadiness decoded = VocabularyReadiness::disabled;
        from_json(nlohmann::json(raw), decoded);
        EXPECT_EQ(decoded, *value);
    }
    // Raw values are matched with their case, so "Ready" is not "ready".
    EXPECT_FALSE(VocabularyReadiness::fromRawValue("Ready"));
}

TEST(SpeechEngineInjectedReadinessTest, EnsureReadyOnlyPublishesReady) {
    testing::IsolatedHome home;
    // Held in an optional so that the engine can be destroyed while both streams live on.
    std::optional<SpeechEngine> engine(std::in_place, silence);
    auto early = engine->readiness();
    engine->ensureReady();
    engine->ensureReady();
    auto late = engine->readiness();
    // Destroying the engine ends the streams. No Failed value ever comes here, so the two reads
    // below finish only because of this.
    engine.reset();
    EXPECT_EQ(readinessText(readinessUntil<Readiness::Failed>(early)), R"({"missing":{}} {"ready":{}} )");
    // Opened while ready: ready, then nothing until the engine goes away.
    EXPECT_EQ(readinessText(readinessUntil<Readiness::Failed>(late)), R"({"ready":{}} )");
    // An engine with an injected recognizer prepares no model files, so not even the data folder
    // is created.
    EXPECT_FALSE(std::filesystem::exists(home.dataHome()));
}

class SpeechEnginePreparationTest : public EngineHubTest {};

TEST_F(SpeechEnginePreparationTest, AFailureIsPublishedAndTheNextCallStartsAgain) {
    SpeechEngine engine;
    auto first = engine.readiness();
    std::string message;
    try {
        engine.ensureReady();
        ADD_FAILURE() << "nothing is published";
    } catch (const std::exception& error) {
        message = error.what();
    }
    // A stream opened now begins with the current state, the failure, and not with the Missing
    // that the first one saw.
    auto second = engine.readiness();
    EXPECT_EQ(readinessUntil<Readiness::Failed>(first),
              (std::vector<Readiness>{Readiness::Missing{}, Readiness::Downloading{0.0},
                                      Readiness::Failed{message}}));

    publishSpeechModels();
    engine.ensureReady();
    // Both streams see every later change, in order.
    for (auto* stream : {&first, &second}) {
        // The first stream was already read up to its failure, so what remains starts at the
        // retry. The second still has that failure in front, which is removed so that both pass
        // the same checks.
        std::vector<Readiness> values = readinessUntil<Readiness::Ready>(*stream);
        if (stream == &second) {
            ASSERT_FALSE(values.empty());
            EXPECT_EQ(values.front(), Readiness(Readiness::Failed{message}));
            values.erase(values.begin());
        }
        ASSERT_GE(values.size(), 3u) << readinessText(values);
        EXPECT_EQ(values.front(), Readiness(Readiness::Downloading{0.0}));
        EXPECT_EQ(values[values.size() - 2], Readiness(Readiness::Warming{}));
        EXPECT_EQ(values.back(), Readiness(Readiness::Ready{}));
        double fraction = 0;
        // The last two values are Warming and Ready, so the loop stops before them. With four
        // values it checks indexes 0 and 1. Adding 2 to the index avoids an unsigned subtraction
        // that could wrap.
        for (std::size_t i = 0; i + 2 < values.size(); ++i) {
            const auto* downloading = values[i].get<Readiness::Downloading>();
            ASSERT_TRUE(downloading) << readinessText(values);
            EXPECT_GE(downloading->fraction, fraction);
            fraction = downloading->fraction;
        }
    }
    // The warm-up ran the recognizer once, on one second of silence.
    EXPECT_EQ(recognizer_.preprocessorCalls(), 1u);
}

// The launch's steps ask a moment apart; a preparation that fails at once (no runtime, a bad pins file, a
// hub without the model) is still one attempt for them all, and only a retry counts as another.
TEST_F(SpeechEnginePreparationTest, StepsJoiningAFailedPreparationShareItAndOnlyARetryCounts) {
    SpeechEngine engine;
    auto stream = engine.readiness();
    // Turns either outcome into a string, so that a success shows up as "ready" in a comparison of
    // messages.
    const auto failureOf = [](const auto& call) {
        try {
            call();
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
        return std::string("ready");
    };
    // Steps asking at once, during the attempt or just after its failure, all get its error.
    std::vector<std::string> failures(4);
    {
        // The vector has its full size before the threads start, so their references stay valid,
        // and each thread writes its own element. The jthreads join at the end of this block,
        // before any element is read.
        std::vector<std::jthread> steps;
        for (std::string& failure : failures) {
            steps.emplace_back([&] { failure = failureOf([&] { engine.joinPreparation(); }); });
        }
    }
    const std::string message = failures.front();
    EXPECT_EQ(failures, std::vector<std::string>(4, message));
    const std::size_t asked = hub_.requests().size();
    EXPECT_EQ(failureOf([&] { engine.joinPreparation(); }), message);
    // A late joiner gets the remembered failure without a single new request to the hub.
    EXPECT_EQ(hub_.requests().size(), asked);
    EXPECT_EQ(readinessUntil<Readiness::Failed>(stream),
              (std::vector<Readiness>{Readiness::Missing{}, Readiness::Downloading{0.0},
                                      Readiness::Failed{message}}));
    EXPECT_EQ(message.find("Tried"), std::string::npos) << message;

    // The thrown error keeps the bare cause; the count of tries is added only to the published
    // message.
    EXPECT_EQ(failureOf([&] { engine.ensureReady(); }), message);
    EXPECT_EQ(readinessUntil<Readiness::Failed>(stream),
              (std::vector<Readiness>{Readiness::Downloading{0.0},
                                      Readiness::Failed{message + " Tried 2 times."}}));
    // Once the model is there, a joining step after the retry's success finds it ready.
    publishSpeechModels();
    engine.ensureReady();
    EXPECT_EQ(failureOf([&] { engine.joinPreparation(); }), "ready");
}

TEST_F(SpeechEnginePreparationTest, ConcurrentCallersShareOnePreparation) {
    publishSpeechModels();
    // The listing waits until both callers are there.
    hub_.enqueue(LoopbackHubServer::treePath(testing::speechRepo, ModelStore::speechRevision),
                 [](const auto&, LoopbackHubServer::Response& response) { response.stallAfter = 0; });
    SpeechEngine engine;
    auto stream = engine.readiness();
    auto first = std::async(std::launch::async, [&] { engine.ensureReady(); });
    ASSERT_TRUE(hub_.waitForStalls(1));
    auto second = std::async(std::launch::async, [&] { engine.ensureReady(); });
    // The second caller gives no sign of having joined, so it gets a moment to do so before the
    // hub answers.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    hub_.releaseStalls();
    // get rethrows what its caller threw, so a failure in either thread fails the test here.
    first.get();
    second.get();
    const std::vector<Readiness> values = readinessUntil<Readiness::Ready>(stream);
    EXPECT_EQ(std::count(values.begin(), values.end(), Readiness(Readiness::Ready{})), 1);
    EXPECT_EQ(std::count(values.begin(), values.end(), Readiness(Readiness::Warming{})), 1);
    EXPECT_EQ(hub_.requestsFor(LoopbackHubServer::resolvePath(testing::speechRepo, "parakeet_vocab.json",
                                                              ModelStore::speechRevision))
                  .size(),
              1u);
    EXPECT_EQ(recognizer_.preprocessorCalls(), 1u);
}

// The process's end: a preparation under way is cancelled and waited for, its caller gets its error, and
// none starts after.
TEST_F(SpeechEnginePreparationTest, ClosingEndsAPreparationUnderWayAndRefusesLaterOnes) {
    publishSpeechModels();
    hub_.enqueue(LoopbackHubServer::treePath(testing::speechRepo, ModelStore::speechRevision),
                 [](const auto&, LoopbackHubServer::Response& response) { response.stallAfter = 0; });
    SpeechEngine engine;
    auto stream = engine.readiness();
    auto caller = std::async(std::launch::async, [&] { engine.ensureReady(); });
    ASSERT_TRUE(hub_.waitForStalls(1));
    // The hub is still stalled at this point, so it is close itself that must end the preparation,
    // not an answer from the hub.
    engine.close();
    ASSERT_EQ(caller.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_ANY_THROW(caller.get());
    EXPECT_THROW(engine.ensureReady(), platform::CancellationError);
    // The stream ends with the engine's work, never having said ready.
    const std::vector<Readiness> values = readinessUntil<Readiness::Ready>(stream);
    EXPECT_EQ(std::count(values.begin(), values.end(), Readiness(Readiness::Ready{})), 0)
        << readinessText(values);
    // Released only after the checks, so none of them can owe its result to the listing having
    // arrived.
    hub_.releaseStalls();
}

TEST_F(SpeechEnginePreparationTest, ProgressOnlyEverRises) {
    publishSpeechModels();
    SpeechModelAccess access = SpeechModelAccess::standard();
    access.prepareSpeechCache = [](const std::filesystem::path& root,
                                   const sonqua::DownloadProgressHandler& progress,
                                   const sonqua::DownloadContext& context) {
        // One step back and one repeat: neither 0.3 after 0.4 nor the second 0.6 may be published.
        for (double fraction : {0.4, 0.3, 0.6, 0.6}) {
            progress(sonqua::DownloadProgress(fraction, sonqua::DownloadPhase::listing()));
        }
        // The real preparation gets an empty progress handler, so the fractions above are the only
        // ones the engine hears of.
        return ModelStore::prepareSpeechCache(root, {}, context);
    };
    SpeechEngine engine(access);
    auto stream = engine.readiness();
    engine.ensureReady();
    // Reports closer together than the publishing interval are held back, the largest published as the
    // download ends; whatever is published never goes back.
    const std::vector<Readiness> values = readinessUntil<Readiness::Ready>(stream);
    ASSERT_GE(values.size(), 5u);
    EXPECT_EQ(values.front(), Readiness(Readiness::Missing{}));
    EXPECT_EQ(values[1], Readiness(Readiness::Downloading{0.0}));
    double fraction = 0;
    // Starts after Missing and the opening 0.0, so the comparison can be strict: a repeated
    // fraction fails as a falling one does.
    for (std::size_t index = 2; index + 2 < values.size(); ++index) {
        const auto* downloading = values[index].get<Readiness::Downloading>();
        ASSERT_NE(downloading, nullptr);
        EXPECT_GT(downloading->fraction, fraction);
        fraction = downloading->fraction;
    }
    EXPECT_EQ(fraction, 0.6);
    EXPECT_EQ(values[values.size() - 2], Readiness(Readiness::Warming{}));
    EXPECT_EQ(values.back(), Readiness(Readiness::Ready{}));
}

// A download reports every chunk; the readiness, which every window follows on the main thread, changes at
// most about ten times a second.
TEST_F(SpeechEnginePreparationTest, ProgressIsPublishedAtMostTenTimesASecond) {
    publishSpeechModels();
    SpeechModelAccess access = SpeechModelAccess::standard();
    access.prepareSpeechCache = [](const std::filesystem::path& root,
                                   const sonqua::DownloadProgressHandler& progress,
                                   const sonqua::DownloadContext& context) {
        for (int report = 1; report <= 20000; ++report) {
            // The fractions rise with every report, so holding some back is a matter of time
            // alone. The last is 20000 / 20000.0 * 0.99, exactly 0.99, which lets the final check
            // compare for equality.
            progress(sonqua::DownloadProgress(report / 20000.0 * 0.99, sonqua::DownloadPhase::listing()));
        }
        return ModelStore::prepareSpeechCache(root, {}, context);
    };
    SpeechEngine engine(access);
    auto stream = engine.readiness();
    const auto started = std::chrono::steady_clock::now();
    engine.ensureReady();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::vector<Readiness> values = readinessUntil<Readiness::Ready>(stream);
    const auto published = std::ranges::count_if(
        values, [](const Readiness& value) { return value.get<Readiness::Downloading>() != nullptr; });
    // The limit grows with the measured time: a run of 0.25 s allows 3 + 2 = 5 values. The fixed 3
    // leaves room for values outside the rhythm, such as the opening 0.0 and the one published as
    // the download ends.
    EXPECT_LE(published, 3 + static_cast<long>(seconds * 10)) << seconds << " s";
    // Third from the end, just before Warming and Ready: the largest fraction must not be lost to
    // the interval.
    EXPECT_EQ(values[values.size() - 3], Readiness(Readiness::Downloading{0.99}));
}

TEST_F(SpeechEnginePreparationTest, ACachedSetStillPassesDownloadingAndWarmingWithoutADownload) {
    publishSpeechModels();
    // Fills the cache without an engine, so the engine below finds a complete set on its first
    // start.
    ModelStore::prepareSpeechCache(modelsRoot(), {});
    const auto files = [&] {
        std::size_t count = 0;
        for (const auto& request : hub_.requests()) {
            // Counts file downloads only; a listing request to the hub would not be a fetched
            // file.
            count += request.path.find("/resolve/") != std::string::npos ? 1 : 0;
        }
        return count;
    };
    const std::size_t fetched = files();
    SpeechEngine engine;
    auto stream = engine.readiness();
    engine.ensureReady();
    EXPECT_EQ(readinessUntil<Readiness::Ready>(stream),
              (std::vector<Readiness>{Readiness::Missing{}, Readiness::Downloading{0.0}, Readiness::Warming{},
                                      Readiness::Ready{}}));
    EXPECT_EQ(files(), fetched);
}

} // namespace
} // namespace tamsel
