/*
 * Drives a SpeechEngine through the life of its keyword vocabulary: models are loaded, a booster
 * is built from the list, and a transcription is rescored with it. Most of the control comes from
 * a SpeechModelAccess whose load and build functions block on a condition variable, so a test can
 * look at the engine's readiness while a step is held and then let it go on. Where the real path
 * matters, a scripted hub serves the model files, or a wrapped model back end reports when
 * predictions start. Helpers that the engine calls back into must outlive it, so tests declare the
 * engine after them.
 */
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Speech/ModelStore.h"
#include "Core/Speech/SpeechEngine.h"
#include "Core/Speech/VocabularyBooster.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ML/ModelBackendRegistry.h"
#include "Platform/ML/ModelManifest.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/Vocabulary/CtcModels.h"
#include "tests/Core/Speech/EngineTestSupport.h"
#include "tests/Sonqua/Vocabulary/SampleTokenizer.h"
#include "tests/Support/ModelDownloadNoticeChecks.h"
#include "tests/Support/ScriptedCtcModelSet.h"
#include "tests/Support/ScriptedCtcModels.h"

namespace tamsel {
namespace {

using testing::eventually;

// Takes the terms by value so that they can be moved out. The entries keep the order of the terms,
// which matters here because the held builds tell lists apart by their first term.
std::vector<VocabularyEntry> vocabularyOf(std::vector<std::string> terms) {
    std::vector<VocabularyEntry> entries;
    for (std::string& term : terms) {
        entries.push_back(VocabularyEntry{.id = {}, .term = std::move(term), .spoken = std::nullopt});
    }
    return entries;
}

// Model loads and booster builds that wait for the test: each one blocks until released, the load
// also ends when it is cancelled. Booster builds record the first term of the list they were given.
class HeldVocabularyWork {
public:
    // Makes the models once, up front; the held loads and the boosters built here all share them.
    explicit HeldVocabularyWork(const testing::ScriptedCtcModels& models)
        : models_(testing::ctcModels(models)) {}

    // Starts from the standard access and replaces two functions, leaving the rest as the engine
    // normally has it. Both replacements capture this object, so it must live as long as an engine
    // that uses the access.
    SpeechModelAccess access() {
        SpeechModelAccess access = SpeechModelAccess::standard();
        access.loadVocabularyModels = [this](const sonqua::DownloadProgressHandler&,
                                             const sonqua::DownloadContext& context) {
            std::unique_lock lock(mutex_);
            // Counted and announced before the wait, so waitFor sees a load that has started but
            // not ended.
            ++loads_;
            changed_.notify_all();
            // Wakes on a release or on cancellation. With loads_ at 1 and loadsReleased_ at 0 the
            // load is held; releaseLoads makes it 1000 >= 1 and it goes on. The mutex is given up
            // during the wait, so the test can still call the other methods.
            changed_.wait(lock, context.stop, [&] { return loadsReleased_ >= loads_; });
            // The wait does not say why it ended, so the stop request is looked at first: a
            // cancelled load ends as cancelled even if failLoads was called as well.
            if (context.stop.stop_requested()) {
                throw std::runtime_error("load cancelled");
            }
            if (failLoads_) {
                throw platform::Error("no models here");
            }
            return models_;
        };
        // Builds have no stop token here, so only a release ends their wait. The list must have at
        // least one entry, since its first term is read.
        access.makeBooster = [this](const std::vector<VocabularyEntry>& entries, const sonqua::CtcModels&) {
            std::unique_lock lock(mutex_);
            builds_.push_back(entries.front().term);
            changed_.notify_all();
            // Compares with the number of builds started so far: after one releaseOneBuild the
            // first passes (1 >= 1) and a second is held (1 >= 2 is false).
            changed_.wait(lock, [&] { return buildsReleased_ >= builds_.size(); });
            // The term "broken" is the switch for a failing build; it is checked after the wait,
            // so this build is held and recorded like the others.
            if (entries.front().term == "broken") {
                throw platform::Error("no tokenizer");
            }
            // A real booster over the shared models, not a stub, so the engine ends up with
            // something it can rescore with.
            return std::make_shared<const VocabularyBooster>(entries, models_);
        };
        return access;
    }

    // Raises the limit far above the loads a test makes, so later loads pass without a further
    // release.
    void releaseLoads() {
        std::lock_guard lock(mutex_);
        loadsReleased_ = 1000;
        changed_.notify_all();
    }
    void releaseBuilds() {
        std::lock_guard lock(mutex_);
        buildsReleased_ = 1000;
        changed_.notify_all();
    }
    // Adds a single step to the limit, for tests that need the next build to be held again.
    void releaseOneBuild() {
        std::lock_guard lock(mutex_);
        ++buildsReleased_;
        changed_.notify_all();
    }
    // Wakes nobody: a load reads the flag after its wait, so set it before releasing the loads. It
    // is not cleared again, and later loads of this object fail too.
    void failLoads() {
        std::lock_guard lock(mutex_);
        failLoads_ = true;
    }
    // Waits until at least this many loads and builds have started, not finished; a zero asks
    // nothing of that kind. Returns false after ten seconds, which the tests turn into a failure.
    bool waitFor(std::size_t loads, std::size_t builds) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return loads_ >= loads && builds_.size() >= builds; });
    }
    std::size_t loads() {
        std::lock_guard lock(mutex_);
        return loads_;
    }
    std::vector<std::string> builds() {
        std::lock_guard lock(mutex_);
        return builds_;
    }

private:
    sonqua::CtcModels models_;
    std::mutex mutex_;
    // The _any variant, because the load's wait takes a stop token, which std::condition_variable
    // does not support.
    std::condition_variable_any changed_;
    std::size_t loads_ = 0;
    std::size_t loadsReleased_ = 0;
    std::vector<std::string> builds_;
    std::size_t buildsReleased_ = 0;
    bool failLoads_ = false;
};

// Runs `before` ahead of every prediction of the models loaded from bundles of the back end `name`
// while it is installed.
class BackendGate {
public:
    // The name must already be registered, as the factory found is dereferenced and copied before
    // it is removed. Only back ends created from here on are wrapped, so install the gate before
    // the models are loaded.
    BackendGate(std::string name, std::function<void()> before)
        : name_(std::move(name)), original_(*platform::ModelBackendRegistry::find(name_)) {
        platform::ModelBackendRegistry::remove(name_);
        platform::ModelBackendRegistry::add(name_,
                                            [this, before](const platform::ModelBackendContext& context) {
                                                return std::unique_ptr<platform::ModelBackend>(
                                                    std::make_unique<Gated>(original_(context), before));
                                            });
    }
    // Puts the copied factory back, so that models loaded later get the plain back end again.
    ~BackendGate() {
        platform::ModelBackendRegistry::remove(name_);
        platform::ModelBackendRegistry::add(name_, original_);
    }
    // The registered factory points at this object and the destructor changes the registry, so a
    // copy would restore it twice.
    BackendGate(const BackendGate&) = delete;
    BackendGate& operator=(const BackendGate&) = delete;

    // The back end a bundle names.
    static std::string of(const std::filesystem::path& bundle) {
        return platform::ModelManifest::readBundle(bundle).backend.value_or("");
    }

private:
    // Forwards to the real back end and adds only the call ahead of predict. It owns its own copy
    // of the callback, but what that callback captures by reference must still be alive when a
    // prediction runs.
    class Gated : public platform::ModelBackend {
    public:
        Gated(std::unique_ptr<platform::ModelBackend> inner, std::function<void()> before)
            : inner_(std::move(inner)), before_(std::move(before)) {}
        platform::DictionaryFeatureProvider predict(const platform::DictionaryFeatureProvider& inputs,
                                                    const platform::ModelState::Buffers* state) override {
            // Runs on the predicting thread, so a callback that blocks holds this prediction back
            // until it returns.
            before_();
            return inner_->predict(inputs, state);
        }
        // Passed on, so that callers treat the wrapped back end just as they would the real one.
        bool acceptsOutputBackings() const override { return inner_->acceptsOutputBackings(); }

    private:
        std::unique_ptr<platform::ModelBackend> inner_;
        std::function<void()> before_;
    };

    // Declared before original_, whose initializer looks the factory up by this member; the
    // constructor's parameter has been moved from by then.
    std::string name_;
    platform::ModelBackendFactory original_;
};

// Everything a keyword model stream says, read as it comes.
class KeywordModelLog {
public:
    // Reading starts at once on a thread of its own and goes on until the stream ends or the
    // thread is asked to stop.
    explicit KeywordModelLog(platform::AsyncStream<ModelDownloadNotice> stream)
        : stream_(std::move(stream)), reader_([this](std::stop_token stop) {
              while (std::optional<ModelDownloadNotice> next = stream_.next(stop)) {
                  std::lock_guard lock(mutex_);
                  said_.push_back(std::move(*next));
              }
          }) {}

    std::vector<ModelDownloadNotice> said() {
        std::lock_guard lock(mutex_);
        return said_;
    }
    // Gives a default notice while nothing has been said, so an equal result alone does not prove
    // that such a notice arrived.
    ModelDownloadNotice last() {
        std::lock_guard lock(mutex_);
        return said_.empty() ? ModelDownloadNotice{} : said_.back();
    }
    // Everything said once the stream has finished.
    std::vector<ModelDownloadNotice> whole() {
        // Joins without asking the reader to stop, so this returns only when the stream itself
        // ends; the tests close the engine first. After the join no other thread touches the list,
        // which is why no lock is taken. Call it once: a joined thread cannot be joined again.
        reader_.join();
        return said_;
    }

private:
    platform::AsyncStream<ModelDownloadNotice> stream_;
    std::mutex mutex_;
    std::vector<ModelDownloadNotice> said_;
    // Last, so that the thread starts after the members it uses exist, and is stopped and joined
    // before they are destroyed.
    std::jthread reader_;
};

// GoogleTest makes a new fixture for each test, so the scripted models and the held work start
// fresh, with nothing released.
class SpeechEngineVocabularyTest : public testing::EngineHubTest {
protected:
    SpeechEngineVocabularyTest() {
        testing::writeTokenizer(sonqua::CtcModels::defaultCacheDirectory(sonqua::CtcModelVariant::ctc110m),
                                testing::sampleTokenizerJSON());
    }

    // The scripted keyword model on the hub, at its pin.
    void publishKeywordModel() {
        const std::string revision(ModelStore::vocabularyRevision);
        for (const char* bundle : {"MelSpectrogram.mlmodelc", "AudioEncoder.mlmodelc"}) {
            hub_.addFolder(testing::vocabularyRepo, bundle, ctc_.folder() / bundle, revision);
        }
        nlohmann::json vocabulary = nlohmann::json::object();
        // JSON object keys are strings, so the piece at index 0 is stored under "0", the next
        // under "1", and so on.
        for (std::size_t id = 0; id < ctc_.options().pieces.size(); ++id) {
            vocabulary[std::to_string(id)] = ctc_.options().pieces[id];
        }
        hub_.addFile(testing::vocabularyRepo, "vocab.json", vocabulary.dump(), {}, revision);
        hub_.addFile(testing::vocabularyRepo, "tokenizer.json", testing::sampleTokenizerJSON().dump(), {},
                     revision);
    }

    testing::ScriptedCtcModels ctc_;
    // Declared after ctc_, from which it is built.
    HeldVocabularyWork work_{ctc_};
};

TEST_F(SpeechEngineVocabularyTest, AFirstListLoadsTheModelsThenBuildsTheBooster) {
    SpeechEngine engine(work_.access());
    EXPECT_EQ(engine.vocabularyReadiness(), VocabularyReadiness::disabled);
    engine.updateVocabulary(vocabularyOf({"Kubernetes"}));
    // The load has started and is held, so the readiness read next cannot have moved on already.
    ASSERT_TRUE(work_.waitFor(1, 0));
    EXPECT_EQ(engine.vocabularyReadiness(), VocabularyReadiness::loadingModel);
    work_.releaseLoads();
    ASSERT_TRUE(work_.waitFor(1, 1));
    EXPECT_EQ(engine.vocabularyReadiness(), VocabularyReadiness::loadingSession);
    work_.releaseBuilds();
    ASSERT_TRUE(eventually([&] { return engine.vocabularyReadiness() == VocabularyReadiness::ready; }));
    EXPECT_EQ(speechLog(), (std::vector<std::string>{"vocabulary boosting ready"}));

    // A later list keeps the models and only builds again.
    engine.updateVocabulary(vocabularyOf({"Sonqua"}));
    ASSERT_TRUE(eventually([&] { return engine.vocabularyReadiness() == VocabularyReadiness::ready; }));
    // Both lists were built from a single load.
    EXPECT_EQ(work_.loads(), 1u);
    EXPECT_EQ(work_.builds(), (std::vector<std::string>{"Kubernetes", "Sonqua"}));
}

TEST_F(SpeechEngineVocabularyTest, ChangesDuringABuildLeadToOneBuildForTheLastList) {
    SpeechEngine engine(work_.access());
    work_.releaseLoads();
    engine.updateVocabulary(vocabularyOf({"first"}));
    ASSERT_TRUE(work_.waitFor(1, 1));
    // The build for "first" is still held here, so these three changes all fall within it.
    for (const char* term : {"second", "third", "fourth"}) {
        engine.updateVocabulary(vocabularyOf({term}));
    }
    work_.releaseOneBuild();
    // The one released step ended the first build; the second has started and is held. The
    // readiness below therefore shows that a finished build for an outdated list does not count as
    // ready.
    ASSERT_TRUE(work_.waitFor(1, 2));
    EXPECT_EQ(engine.vocabularyReadiness(), VocabularyReadiness::loadingSession);
    work_.releaseBuilds();
    ASSERT_TRUE(eventually([&] { return engine.vocabularyReadiness() == VocabularyReadiness::ready; }));
    EXPECT_EQ(work_.builds(), (std::vector<std::string>{"first", "fourth"}));
}

TEST_F(SpeechEngineVocabularyTest, EmptyingTheListWhileTheModelsLoadDisablesBoosting) {
    SpeechEngine engine(work_.access());
    engine.updateVocabulary(vocabularyOf({"Kubernetes"}));
    ASSERT_TRUE(work_.waitFor(1, 0));
    engine.updateVocabulary({});
    // Read without waiting: the change takes effect within updateVocabulary, while the load may
    // still be ending.
    EXPECT_EQ(engine.vocabularyReadiness(), VocabularyReadiness::disabled);
    work_.releaseLoads();
    // The cancelled load's end changes nothing and builds nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(engine.vocabularyReadiness(), VocabularyReadiness::disabled);
    EXPECT_TRUE(work_.builds().empty());
    EXPECT_EQ(speechLog(), (std::vector<std::string>{"vocabulary boosting off: no vocabulary terms"}));

    // A later list loads the models again.
    engine.updateVocabulary(vocabularyOf({"Sonqua"}));
    // Only builds need a release: the load limit is still 1000 from above, so the second load
    // passes at once.
    work_.releaseBuilds();
    ASSERT_TRUE(eventually([&] { return engine.vocabularyReadiness() == VocabularyReadiness::ready; }));
    EXPECT_EQ(work_.loads(), 2u);
}

TEST_F(SpeechEngineVocabularyTest, FailuresAreLoggedAndLastUntilTheListChanges) {
    SpeechEngine engine(work_.access());
    // Before the release, or the load could succeed first.
    work_.failLoads();
    work_.releaseLoads();
    engine.updateVocabulary(vocabularyOf({"Kubernetes"}));
    ASSERT_TRUE(eventually([&] { return engine.vocabularyReadiness() == VocabularyReadiness::failed; }));
    EXPECT_EQ(speechLog(), (std::vector<std::string>{"vocabulary boosting model failed: no models here"}));

    // work_ goes on failing its loads, so the build failure needs a second set whose loads
    // succeed.
    HeldVocabularyWork good(ctc_);
    SpeechEngine third(good.access());
    good.releaseLoads();
    good.releaseBuilds();
    third.updateVocabulary(vocabularyOf({"broken"}));
    ASSERT_TRUE(eventually([&] { return third.vocabularyReadiness() == VocabularyReadiness::failed; }));
    // The log already holds the failed load's line from the first engine, so only the newest line
    // is compared.
    EXPECT_EQ(speechLog().back(), "vocabulary boosting session failed: no tokenizer");
    third.updateVocabulary(vocabularyOf({"fine"}));
    ASSERT_TRUE(eventually([&] { return third.vocabularyReadiness() == VocabularyReadiness::ready; }));
}

TEST_F(SpeechEngineVocabularyTest, TheKeywordModelsFirstDownloadShowsItsProgressUntilItLoads) {
    publishKeywordModel();
    std::vector<ModelDownloadNotice> said;
    {
        SpeechEngine engine;
        // Taken before the list is set, so the log follows the download from its beginning.
        KeywordModelLog log(engine.keywordModelDownload());
        engine.updateVocabulary(vocabularyOf({"hello"}));
        ASSERT_TRUE(eventually([&] { return engine.vocabularyReadiness() == VocabularyReadiness::ready; }));
        // Ends the stream, without which whole would not return.
        engine.close();
        said = log.whole();
    }
    testing::expectAFirstDownloadFromNothingToWhole(said);

    // The next start loads it from the cache, showing nothing.
    SpeechEngine next;
    KeywordModelLog log(next.keywordModelDownload());
    next.updateVocabulary(vocabularyOf({"hello"}));
    ASSERT_TRUE(eventually([&] { return next.vocabularyReadiness() == VocabularyReadiness::ready; }));
    next.close();
    // Exactly one notice, the empty one: a load from the cache adds nothing to it.
    EXPECT_EQ(log.whole(), std::vector<ModelDownloadNotice>{ModelDownloadNotice{}});
}

// The cause stays shown until a retry's download moves or the list has no terms; a retry, or the next list
// with terms, fetches the model again.
TEST_F(SpeechEngineVocabularyTest, AKeywordModelThatCannotBeHadSaysWhyAndIsFetchedAgainByARetryOrAnEdit) {
    publishKeywordModel();
    // Answers a request for vocab.json with 404 although the file is published, so a later fetch
    // can succeed.
    hub_.enqueue(
        testing::LoopbackHubServer::resolvePath(testing::vocabularyRepo, "vocab.json",
                                                ModelStore::vocabularyRevision),
        [](const auto&, testing::LoopbackHubServer::Response& response) { response.setStatus(404); });
    SpeechEngine engine;
    KeywordModelLog log(engine.keywordModelDownload());
    engine.updateVocabulary(vocabularyOf({"hello"}));
    ASSERT_TRUE(eventually([&] { return log.last().unavailable.has_value(); }));
    // No passing fault: asked again by itself after half an hour, at a time the text says.
    const std::string shown = log.last().unavailable.value_or("");
    EXPECT_TRUE(shown.starts_with("The model hub does not serve " + std::string(testing::vocabularyRepo) +
                                  " (HTTP 404), so the model that spells your words cannot be downloaded "
                                  "from it. The app asks the hub again at "))
        << shown;
    // The time in the middle depends on the clock, so the text is checked by its beginning and its
    // end.
    EXPECT_TRUE(shown.ends_with(", or sooner when your vocabulary changes.")) << shown;
    EXPECT_EQ(log.last().asksAgainIn, std::chrono::minutes(30));
    EXPECT_EQ(engine.vocabularyReadiness(), VocabularyReadiness::failed);

    // A setting of the whole process, not of this engine, so it is switched back below before the
    // model is to be fetched again.
    sonqua::HFClient::setOfflineMode(true);
    engine.retryKeywordModel();
    ASSERT_TRUE(eventually([&] {
        return log.last().unavailable ==
               "This computer is offline: the model that spells your words downloads as soon as the network "
               "is back.";
    }));
    sonqua::HFClient::setOfflineMode(false);
    // With no terms, nothing is wrong.
    engine.updateVocabulary({});
    EXPECT_TRUE(eventually([&] { return log.last() == ModelDownloadNotice{}; }));
    // No retry is called here: the edit alone brings the model in.
    engine.updateVocabulary(vocabularyOf({"hello", "world"}));
    ASSERT_TRUE(eventually([&] { return engine.vocabularyReadiness() == VocabularyReadiness::ready; }));
    // Waited for separately, since notices reach the log through its reader thread and may lag
    // behind the readiness.
    EXPECT_TRUE(eventually([&] { return log.last() == ModelDownloadNotice{}; }));
    // Loaded: a retry fetches nothing.
    const std::size_t requests = hub_.requests().size();
    engine.retryKeywordModel();
    EXPECT_EQ(engine.vocabularyReadiness(), VocabularyReadiness::ready);
    EXPECT_EQ(hub_.requests().size(), requests);
}

TEST_F(SpeechEngineVocabularyTest, ARescoringErrorLeavesTheRecognitionAsItWas) {
    // A booster over CTC models whose head gives only post-softmax values fails every rescore.
    testing::ScriptedCtcModels::Options options;
    options.head = testing::ScriptedCtcModels::Head::postSoftmax;
    const testing::ScriptedCtcModels postSoftmax(options);
    // Only the load is replaced; the standard builder makes the booster, which succeeds, so the
    // failure shows up first when a transcription is rescored.
    SpeechModelAccess access = SpeechModelAccess::standard();
    access.loadVocabularyModels = [&](const sonqua::DownloadProgressHandler&,
                                      const sonqua::DownloadContext&) {
        return testing::ctcModels(postSoftmax);
    };
    publishSpeechModels();
    SpeechEngine engine(access);
    engine.ensureReady();
    // The result with no vocabulary set, kept to compare with the one whose rescoring fails.
    const Transcription plain = engine.transcribe(helloWorld(), SpeechPriority::interactive);

    engine.updateVocabulary(vocabularyOf({"hello"}));
    ASSERT_TRUE(eventually([&] { return engine.vocabularyReadiness() == VocabularyReadiness::ready; }));
    EXPECT_EQ(engine.transcribe(helloWorld(), SpeechPriority::interactive), plain);
    EXPECT_EQ(speechLog().back(), "vocabulary rescoring failed: " +
                                      std::string(VocabularyBoosterError::unexpectedModel().what()));
}

// The CTC pass runs while the recognizer decodes, not after it: the recognizer's encoder waits (at most
// 10 s) for the keyword model's front end to have started, which it would never see before decoding ended
// were the pass run after it.
TEST_F(SpeechEngineVocabularyTest, TheCtcPassRunsWhileTheRecognizerDecodes) {
    std::mutex mutex;
    std::condition_variable changed;
    // Keeps the recognizer's gate open during ensureReady, whose warm-up runs before there is any
    // keyword model to wait for.
    bool armed = false;
    bool ctcStarted = false;
    bool ctcStartedFirst = false;
    const BackendGate ctcGate(BackendGate::of(ctc_.folder() / "MelSpectrogram.mlmodelc"), [&] {
        std::lock_guard lock(mutex);
        ctcStarted = true;
        changed.notify_all();
    });
    const BackendGate recognizerGate(BackendGate::of(recognizer_.folder() / "Encoder.mlmodelc"), [&] {
        std::unique_lock lock(mutex);
        if (armed) {
            // The wait gives up the mutex, so the other gate can set the flag. It returns the
            // predicate's last value: true if the CTC pass has started, even before this point,
            // and false on a timeout.
            ctcStartedFirst = changed.wait_for(lock, std::chrono::seconds(10), [&] { return ctcStarted; });
        }
    });
    SpeechModelAccess access = SpeechModelAccess::standard();
    access.loadVocabularyModels = [&](const sonqua::DownloadProgressHandler&,
                                      const sonqua::DownloadContext&) {
        // Loads from the folder now, with the gates installed; models loaded earlier would not be
        // wrapped.
        return sonqua::CtcModels::loadDirect(ctc_.folder(), sonqua::CtcModelVariant::ctc110m);
    };
    publishSpeechModels();
    SpeechEngine engine(access);
    engine.ensureReady();
    engine.updateVocabulary(vocabularyOf({"hello"}));
    ASSERT_TRUE(eventually([&] { return engine.vocabularyReadiness() == VocabularyReadiness::ready; }));
    {
        // Released again before transcribing, as both gates take this mutex while the call runs.
        std::lock_guard lock(mutex);
        armed = true;
    }
    EXPECT_EQ(engine.transcribe(helloWorld(), SpeechPriority::interactive).text, "hello world");
    std::lock_guard lock(mutex);
    EXPECT_TRUE(ctcStartedFirst);
}

} // namespace
} // namespace tamsel
