/*
 * Drives the model store against a loopback hub, a temporary home folder and a clock moved by
 * hand, so loads, downloads and retry waits run without the real network or real time. A test puts
 * files in the repository folder or on the hub, calls the store, then compares what it returned or
 * threw with the number of requests the hub saw. That number is how a test tells a cached answer
 * from a new fetch. The front ends differ in what they need first: Mandarin is refused before
 * loadIfNeeded has run, while Japanese, French and the Spanish lexicon work on a fresh store.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneModelStore.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"

#include "Platform/Testing/ManualClock.h"
#include "Sonqua/G2P/French/FrenchG2P.h"
#include "Sonqua/G2P/Japanese/JapaneseG2P.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "Sonqua/TTS/Kokoro/KokoroAneResourceDownloader.h"
#include "tests/Sonqua/G2P/Mandarin/LittleEndianBytes.h"
#include "tests/Support/JapaneseDictionaryFixture.h"
#include "tests/Support/LoopbackHubServer.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScriptedKokoroModels.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedKokoroModels;

// Console mirroring, the environment and the operating system version are state of the whole
// process, so the fixture sets them up for each test and the destructor puts back the mirroring
// and clears the version.
class KokoroAneModelStoreTest : public ::testing::Test {
protected:
    KokoroAneModelStoreTest() {
        AppLogger::setMirrorsToConsole(false);
        // Both variables must be set before a store is used: the first sends downloads to the
        // loopback hub, the second moves the default cache, .cache/sonqua/Models, into the
        // temporary folder.
        environment_.set("REGISTRY_URL", hub_.baseURL());
        environment_.set("HOME", home_.path().string());
        environment_.unset("MODEL_REGISTRY_URL");
        // The hub serves the catalogue's stage repository.
        environment_.set(LinuxModelSet::selectionVariable, "catalogue");
    }
    ~KokoroAneModelStoreTest() override {
        AppLogger::setMirrorsToConsole(savedMirrors_);
        // One test sets a version, and the first expectation of that same test holds only while
        // none is set. Without this reset the value would leak into whatever runs next in the
        // process.
        KokoroAneComputeUnits::setOperatingSystemVersion({});
    }

    std::filesystem::path models() const { return home_.path() / "models"; }
    std::filesystem::path repo(KokoroAneVariant variant) const {
        return KokoroAneResourceDownloader::repositoryDirectory(variant, models());
    }
    // The returned store shares clock_ with the fixture, so advancing clock_ in a test moves the
    // time the store sees.
    std::shared_ptr<KokoroAneModelStore> store(KokoroAneVariant variant) {
        return std::make_shared<KokoroAneModelStore>(models(), KokoroAneComputeUnits::cpuOnly(), variant,
                                                     clock_);
    }
    // Runs the call and hands back the KokoroAneError it threw, so that a test can check its case
    // and text. An exception of another type is not caught and fails the test through the
    // framework.
    template <class Call> KokoroAneError failure(Call call) {
        try {
            call();
        } catch (const KokoroAneError& error) {
            return error;
        }
        ADD_FAILURE() << "no KokoroAneError";
        // ADD_FAILURE does not end the function, so a value is still needed; the test is already
        // marked as failed and the caller compares against this filler.
        return KokoroAneError::downloadFailed("");
    }

    tamsel::testing::LoopbackHubServer hub_;
    tamsel::testing::TemporaryDirectory home_;
    // Declared after hub_ and home_ and so destroyed before them: the server and the folder
    // outlast the settings that name them.
    tamsel::testing::ScopedEnvironment environment_;
    std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
    ScriptedKokoroModels stages_;
    // The initializer runs before the constructor body switches mirroring off, so it holds the
    // value to restore.
    bool savedMirrors_ = AppLogger::mirrorsToConsole();
};

// With no version set and with 26.0 the tail goes to the GPU, with 27.0 to the CPU. The default
// preset follows that choice, whereas a preset that names its units keeps them on either release.
TEST_F(KokoroAneModelStoreTest, TheDefaultUnitsFollowTheOperatingSystemRelease) {
    EXPECT_EQ(KokoroAneComputeUnits::defaultUnits(), KokoroAneComputeUnits::aneTailGpu());
    KokoroAneComputeUnits::setOperatingSystemVersion({27, 0});
    EXPECT_EQ(KokoroAneComputeUnits::defaultUnits(), KokoroAneComputeUnits::aneTailCpu());
    EXPECT_EQ(KokoroAneComputeUnits::fromPreset(TtsComputeUnitPreset::defaultPreset),
              KokoroAneComputeUnits::aneTailCpu());
    EXPECT_EQ(KokoroAneComputeUnits::fromPreset(TtsComputeUnitPreset::aneTailGpu),
              KokoroAneComputeUnits::aneTailGpu());
    KokoroAneComputeUnits::setOperatingSystemVersion({26, 0});
    EXPECT_EQ(KokoroAneComputeUnits::fromPreset(TtsComputeUnitPreset::defaultPreset),
              KokoroAneComputeUnits::aneTailGpu());
    const KokoroAneComputeUnits tailCpu = KokoroAneComputeUnits::aneTailCpu();
    EXPECT_EQ(tailCpu.noise, platform::ComputeUnits::cpuOnly);
    EXPECT_EQ(tailCpu.tail, platform::ComputeUnits::cpuOnly);
    EXPECT_EQ(tailCpu.vocoder, platform::ComputeUnits::cpuAndNeuralEngine);
}

TEST_F(KokoroAneModelStoreTest, ALoadCommitsOnlyWhenEveryStageLoadedAndTakesEachStagesUnits) {
    // The last argument names the stage left out, so the noise stage alone is absent from disk.
    stages_.writeRepository(repo(KokoroAneVariant::english), KokoroAneVariant::english,
                            {KokoroAneStage::noise});
    // A missing stage sets off the repository download, which finds nothing on the hub.
    const auto model = store(KokoroAneVariant::english);
    EXPECT_THROW(model->loadIfNeeded(), DownloadError);
    EXPECT_FALSE(model->isLoaded());
    // The albert stage is asked for although it was not the one left out: a load that fails part
    // way must not leave the stages it could read available.
    EXPECT_EQ(failure([&] { model->model(KokoroAneStage::albert); }).message(), "KokoroAlbert.mlmodelc");

    stages_.writeStage(repo(KokoroAneVariant::english), KokoroAneStage::noise);
    // The same store is used again, which shows that a failed load is not remembered and the next
    // call starts over.
    model->loadIfNeeded();
    EXPECT_TRUE(model->isLoaded());

    KokoroAneComputeUnits units = KokoroAneComputeUnits::allAne();
    // Tail alone departs from the preset, so a store that applied one setting to every stage would
    // fail either the tail check or the albert check below.
    units.tail = platform::ComputeUnits::cpuOnly;
    KokoroAneModelStore mixed(models(), units, KokoroAneVariant::english, clock_);
    mixed.loadIfNeeded();
    EXPECT_TRUE(mixed.isLoaded());
    EXPECT_EQ(mixed.model(KokoroAneStage::tail)->configuration().computeUnits,
              platform::ComputeUnits::cpuOnly);
    EXPECT_EQ(mixed.model(KokoroAneStage::albert)->configuration().computeUnits,
              platform::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(mixed.model(KokoroAneStage::albert)->configuration().allowLowPrecisionAccumulationOnGPU);
    EXPECT_EQ(mixed.vocabulary()->map().size(), 64u);
}

TEST_F(KokoroAneModelStoreTest, AFailingDefaultVoiceThrowsOnceAndLeavesTheModelsLoaded) {
    const std::filesystem::path spanish = repo(KokoroAneVariant::spanish);
    stages_.writeRepository(spanish, KokoroAneVariant::spanish);
    // The stages stay complete and just the Spanish default voice is gone, so the error comes
    // after the models have been loaded.
    std::filesystem::remove(spanish / "ef_dora.bin");
    const auto model = store(KokoroAneVariant::spanish);
    EXPECT_EQ(failure([&] { model->loadIfNeeded(); }).errorCase(), KokoroAneError::Case::voiceNotFound);
    // The exception reports the voice alone. A caller that catches it still holds a loaded store
    // and must not take the throw to mean that nothing was loaded.
    EXPECT_TRUE(model->isLoaded());
    // The failed call may itself have asked the hub for the voice, so the count is taken after it
    // and compared with the count after the second call, which neither throws nor asks again.
    const std::size_t requests = hub_.requests().size();
    model->loadIfNeeded();
    EXPECT_EQ(hub_.requests().size(), requests);

    model->cleanup();
    EXPECT_FALSE(model->isLoaded());
    // Cleanup forgets the repository folder along with the models, so a voice is refused until the
    // next load, even one whose file could be on disk.
    EXPECT_EQ(failure([&] { model->voicePack("af_heart"); }).errorDescription(),
              "KokoroAne model 'voice pack (repo not initialized)' not loaded. Call initialize() first.");
}

TEST_F(KokoroAneModelStoreTest, FrontEndsOfAnotherLanguageOrBeforeALoadAreRefused) {
    const auto english = store(KokoroAneVariant::english);
    // The full description puts a fixed prefix before the message; the checks that follow compare
    // the message alone.
    EXPECT_EQ(failure([&] { english->mandarinG2PPipeline(); }).errorDescription(),
              "KokoroAne input processing failed: Mandarin G2P requested on a non-mandarin store");
    EXPECT_EQ(failure([&] { english->japaneseG2PPipeline(); }).message(),
              "Japanese G2P requested on a non-japanese store");
    EXPECT_EQ(failure([&] { english->frenchG2PPipeline(); }).message(),
              "French G2P requested on a non-french store");
    // Here the language matches, so the call gets past the language check and stops at the next
    // one, the repository folder that a load would have set.
    EXPECT_EQ(failure([&] { store(KokoroAneVariant::mandarin)->mandarinG2PPipeline(); }).message(),
              "Mandarin G2P (repo not initialized)");
    // Even with the voice file on disk.
    stages_.writeRepository(repo(KokoroAneVariant::english), KokoroAneVariant::english);
    EXPECT_EQ(failure([&] { english->voicePack("af_heart"); }).message(),
              "voice pack (repo not initialized)");
}

TEST_F(KokoroAneModelStoreTest, AFreshJapaneseStoreBuildsItsConverterWithoutLoadingStages) {
    // The dictionary goes where the downloader looks for it, the g2p folder inside the Japanese
    // repository folder, so all its files are found and no request is made.
    testing::JapaneseDictionaryFixture::tiny().write(models() / "kokoro-82m-coreml/ANE-ja/g2p");
    const auto japanese = store(KokoroAneVariant::japanese);
    const std::shared_ptr<JapaneseG2P> converter = japanese->japaneseG2PPipeline();
    // Compares the shared pointers, so the second call must return the very same converter and not
    // an equal one built again.
    EXPECT_EQ(japanese->japaneseG2PPipeline(), converter);
    EXPECT_FALSE(japanese->isLoaded());
    EXPECT_TRUE(hub_.requests().empty());
}

TEST_F(KokoroAneModelStoreTest, AFailedSpanishLexiconIsRetriedOnlyAfterFiveMinutes) {
    const std::string lexiconPath =
        tamsel::testing::LoopbackHubServer::resolvePath("Ravensk/kokoro-82m-coreml", "es_lexicon_cache.json");
    const auto spanish = store(KokoroAneVariant::spanish);
    // A lexicon that cannot be fetched gives an empty one and no exception, so Spanish goes on
    // without it.
    EXPECT_TRUE(spanish->spanishLexicon().lower().empty());
    EXPECT_EQ(hub_.requestsFor(lexiconPath).size(), 1u);
    clock_->advance(std::chrono::seconds(10));
    EXPECT_TRUE(spanish->spanishLexicon().lower().empty());
    EXPECT_EQ(hub_.requestsFor(lexiconPath).size(), 1u);

    hub_.addFile("Ravensk/kokoro-82m-coreml", "es_lexicon_cache.json", R"({"lower":{"hola":["o","l","a"]}})");
    // The failure was at 0 seconds and the call in between at 10, so this is 301 seconds after the
    // failure but 291 after that call. A new request is due only if the wait runs from the failure
    // and the call in between did not start it over.
    clock_->advance(std::chrono::seconds(291));
    EXPECT_EQ(spanish->spanishLexicon().lookup("hola"), "ola");
    EXPECT_EQ(hub_.requestsFor(lexiconPath).size(), 2u);
    // Once loaded, the lexicon is kept, so this lookup adds no request to the two already made.
    EXPECT_EQ(spanish->spanishLexicon().lookup("hola"), "ola");
    EXPECT_EQ(hub_.requestsFor(lexiconPath).size(), 2u);
}

// A lexicon cut on the hub fails to load and is never kept; once the hub has the whole file the next
// call loads it with one request, where before it stayed and failed every call.
TEST_F(KokoroAneModelStoreTest, ALexiconCutOnTheHubIsNeverKeptAndTheWholeOneTakesOneRequest) {
    const std::string kokoro = "Ravensk/kokoro-82m-coreml";
    // Lexicons go to the cache under HOME and not under models(), although the store was given
    // models() as its folder.
    const std::filesystem::path shared = home_.path() / ".cache/sonqua/Models/kokoro";
    // In a raw string the escapes stay as typed, so it is the JSON parser that turns them into
    // phonemes.
    const std::string french = R"({"lower":{"bonjour":["b","\u0254\u0303","\u0292","u","\u0281"]}})";
    const std::string frenchPath =
        tamsel::testing::LoopbackHubServer::resolvePath(kokoro, "fr_lexicon_cache.json");
    // Cuts the two closing braces, which leaves JSON that ends too early.
    hub_.addFile(kokoro, "fr_lexicon_cache.json", french.substr(0, french.size() - 2));
    // The qualified call is needed because the variable has the same name as the method and
    // already hides it in its own initializer.
    const auto store = this->store(KokoroAneVariant::french);
    const KokoroAneError cut = failure([&] { store->frenchG2PPipeline(); });
    EXPECT_EQ(cut.errorCase(), KokoroAneError::Case::inputProcessingFailed);
    EXPECT_TRUE(cut.message().starts_with("Failed to load lexicon cache fr_lexicon_cache.json: "))
        << cut.message();
    EXPECT_FALSE(std::filesystem::exists(shared / "fr_lexicon_cache.json"));
    hub_.replaceFile(kokoro, "fr_lexicon_cache.json", french);
    // No clock advance comes before this call: French has no wait after a failure, unlike Spanish,
    // and reports it by throwing instead of returning an empty lexicon.
    EXPECT_FALSE(store->frenchG2PPipeline()->phonemize("bonjour").empty());
    EXPECT_EQ(hub_.requestsFor(frenchPath).size(), 2u);
    EXPECT_EQ(hub_.requests().size(), 2u);

    // Spanish falls back to its spelling rules meanwhile, and takes the whole file at its next try.
    const std::string spanish = R"({"lower":{"hola":["o","l","a"]}})";
    // The first ten characters end just after the brace that opens the inner object.
    hub_.addFile(kokoro, "es_lexicon_cache.json", spanish.substr(0, 10));
    const auto spanishStore = this->store(KokoroAneVariant::spanish);
    EXPECT_TRUE(spanishStore->spanishLexicon().lower().empty());
    EXPECT_FALSE(std::filesystem::exists(shared / "es_lexicon_cache.json"));
    hub_.replaceFile(kokoro, "es_lexicon_cache.json", spanish);
    // Moves past the five minutes that the failed try set off; without it the store would answer
    // with the empty lexicon and make no request.
    clock_->advance(std::chrono::seconds(301));
    const std::size_t before = hub_.requests().size();
    EXPECT_EQ(spanishStore->spanishLexicon().lookup("hola"), "ola");
    EXPECT_EQ(hub_.requests().size(), before + 1);
}

TEST_F(KokoroAneModelStoreTest, ACachedLexiconThatDoesNotLoadIsFetchedAgainOnce) {
    const std::filesystem::path shared = home_.path() / ".cache/sonqua/Models/kokoro";
    std::filesystem::create_directories(shared);
    tamsel::testing::writeFile(shared / "fr_lexicon_cache.json", R"({"lower":{"bonjour":)");
    // The hub's file holds a different word from the cached one, so a result for it can only come
    // from the new download.
    hub_.addFile("Ravensk/kokoro-82m-coreml", "fr_lexicon_cache.json", R"({"lower":{"oui":["w","i"]}})");
    // Must exist before the call, since the rejection is logged while the converter is being
    // built.
    const platform::LogCapture log;
    EXPECT_FALSE(store(KokoroAneVariant::french)->frenchG2PPipeline()->phonemize("oui").empty());
    EXPECT_EQ(hub_.requests().size(), 1u);
    EXPECT_EQ(tamsel::testing::readFile(shared / "fr_lexicon_cache.json"), R"({"lower":{"oui":["w","i"]}})");
    const std::vector<platform::LogEntry> entries = log.entries();
    // The text between the two ends comes from the JSON parser, so just the fixed parts are
    // compared.
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const platform::LogEntry& entry) {
        return entry.message.starts_with("Cached lexicon cache fr_lexicon_cache.json rejected (KokoroAne "
                                         "input processing failed: Failed to load lexicon cache "
                                         "fr_lexicon_cache.json: ") &&
               entry.message.ends_with("); re-downloading");
    }));
}

using testing::pinyinPhraseRecord;
using testing::pinyinSingleRecord;

TEST_F(KokoroAneModelStoreTest, TheMandarinConverterIsBuiltOnceWithTheTablesItCanHave) {
    const std::filesystem::path mandarin = repo(KokoroAneVariant::mandarin);
    stages_.writeRepository(mandarin, KokoroAneVariant::mandarin);
    tamsel::testing::writeFile(mandarin / "g2p/pinyin_single.bin",
                               pinyinSingleRecord(U'\u4f60', {"n\u01d0"}) +
                                   pinyinSingleRecord(U'\u597d', {"h\u01ceo"}));
    tamsel::testing::writeFile(mandarin / "g2p/pinyin_phrases.bin",
                               pinyinPhraseRecord("\u4f60\u597d", {"n\u01d0", "h\u01ceo"}));
    // Tables of the wrong sizes, which the hub does not have either: the converter goes on without the
    // HMM.
    for (const char* table : {"jieba_hmm_start.bin", "jieba_hmm_trans.bin", "jieba_hmm_emit.bin"}) {
        tamsel::testing::writeFile(mandarin / "g2p" / table, "x");
    }
    // Started before the load so that messages from both the load and the building of the
    // converter are caught.
    const platform::LogCapture log;
    const auto model = store(KokoroAneVariant::mandarin);
    model->loadIfNeeded();
    const MandarinG2P converter = model->mandarinG2PPipeline();
    EXPECT_FALSE(converter.phonemize("\u4f60\u597d").empty());
    std::vector<std::string> messages;
    for (const platform::LogEntry& entry : log.entries()) {
        messages.push_back(entry.message);
    }
    // The counts match the files written above: one phrase record and two single records. The
    // refused tables show as jieba=false and do not stop the converter from being built.
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Loaded Mandarin G2P (phrases=1, singles=2, jieba=false, g2pw=off)"),
              messages.end());
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& message) {
        return message.starts_with("Jieba HMM asset 'jieba_hmm_start.bin' unavailable (") &&
               message.ends_with("); HMM segmentation disabled.");
    }));
    // The one-byte file is gone as well: a table that fails its check is deleted before the fetch,
    // and the failed fetch puts nothing in its place.
    EXPECT_FALSE(std::filesystem::exists(mandarin / "g2p/jieba_hmm_start.bin"));

    // A custom lexicon set now reaches the converter already made.
    const std::size_t requests = hub_.requests().size();
    // The converter above is a local value, so the pipeline is asked for again to see the new
    // lexicon. The unchanged request count shows that setting it does not fetch the tables again.
    model->setMandarinCustomLexicon(MandarinCustomLexicon::parse("\u4f60\u597d ni3 hao3\n"));
    EXPECT_FALSE(model->mandarinG2PPipeline().customLexicon().entries().empty());
    EXPECT_EQ(hub_.requests().size(), requests);
}

} // namespace
} // namespace sonqua
