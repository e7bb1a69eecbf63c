/*
 * Covers how Supertonic3 files reach the disk and how the store loads them. The downloader looks
 * in the cache folder first and goes to the hub only for what is missing or does not load. The
 * store calls it from loadIfNeeded, reads the configuration, loads the models and then hands out
 * vector estimators by latent length. A loopback hub records the requests, so the tests can tell a
 * cached file from a fetched one. Until loading succeeds, and again after unload, asking the store
 * for a model throws notInitialized.
 */
#include "Sonqua/TTS/Supertonic/Supertonic3ModelStore.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/TTS/Supertonic/Supertonic3Error.h"
#include "Sonqua/TTS/Supertonic/Supertonic3ResourceDownloader.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScriptedSupertonicModels.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::ScriptedSupertonicModels;
using Quantization = Supertonic3Quantization;

constexpr const char* supertonicRepo = "Ravensk/supertonic-3-coreml";

// The whole model folder and two voice styles published on a loopback hub, a cache root of the test's own.
class Supertonic3ModelStoreTest : public tamsel::testing::HubTest {
protected:
    // The models are written to a folder that is only published, so the cache starts empty and a
    // test must download or call installLocally. Of the voices only M3 and F1 are published, and a
    // later test relies on M5 being absent.
    Supertonic3ModelStoreTest() {
        environment_.set("HOME", (modelsRoot() / "home").string());
        models_.write(published_.path());
        for (const auto& entry : fs::directory_iterator(published_.path())) {
            const std::string name = entry.path().filename().string();
            if (entry.is_directory()) {
                hub_.addFolder(supertonicRepo, name, entry.path());
            } else {
                std::ifstream in(entry.path());
                // Stream buffer iterators copy the file as it is, whitespace included, so the hub
                // serves the same content that was written.
                hub_.addFile(supertonicRepo, name, std::string(std::istreambuf_iterator<char>(in), {}));
            }
        }
        hub_.addFile(supertonicRepo, "voice_styles/M3.json", ScriptedSupertonicModels::voiceStyleJSON());
        hub_.addFile(supertonicRepo, "voice_styles/F1.json", ScriptedSupertonicModels::voiceStyleJSON());
    }

    fs::path folder() const { return modelsRoot() / "supertonic-3"; }
    // Writes the models straight into the cache folder, so that a load needs no hub.
    void installLocally() const { models_.write(folder()); }
    // Counts file downloads only. Requests without "/resolve/" in their path, such as listings,
    // are left out, so a test can ask how often one file was really fetched.
    std::size_t fetchesOf(std::string_view fragment) const {
        const auto requests = hub_.requests();
        return static_cast<std::size_t>(
            std::count_if(requests.begin(), requests.end(), [&](const auto& request) {
                return request.path.find("/resolve/") != std::string::npos &&
                       request.path.find(fragment) != std::string::npos;
            }));
    }
    static Supertonic3Error failure(const std::function<void()>& call) {
        try {
            call();
        } catch (const Supertonic3Error& error) {
            return error;
        }
        ADD_FAILURE() << "no error";
        return Supertonic3Error::emptyTextError();
    }
    // The whole line has to match, not just a part of it.
    bool logged(const std::string& category, const std::string& line) const {
        const std::vector<std::string> lines = logLines(category);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    tamsel::testing::TemporaryDirectory published_;
    ScriptedSupertonicModels models_;
};

TEST_F(Supertonic3ModelStoreTest, PresentFilesNeedNoRequestAndOneMissingFetchesTheSet) {
    installLocally();
    EXPECT_EQ(Supertonic3ResourceDownloader::ensureModels(modelsRoot(), "ane-int4"), folder());
    // A complete cache must not even trigger a listing request, otherwise a start without a
    // network would fail.
    EXPECT_TRUE(hub_.requests().empty());
    EXPECT_TRUE(logged("Supertonic3ResourceDownloader",
                       "Supertonic-3 assets found in cache at " + folder().string()));

    // With one bundle gone, the set no longer counts as present and the next call goes to the hub.
    fs::remove_all(folder() / "Vocoder.mlmodelc");
    EXPECT_EQ(Supertonic3ResourceDownloader::ensureModels(modelsRoot(), "ane-int4"), folder());
    EXPECT_TRUE(fs::exists(folder() / "Vocoder.mlmodelc" / "coremldata.bin"));
    EXPECT_TRUE(logged("Supertonic3ResourceDownloader",
                       "Downloading Supertonic-3 CoreML assets from HuggingFace\u2026"));
}

TEST_F(Supertonic3ModelStoreTest, SwitchingVariantFetchesOnlyTheNewVectorEstimator) {
    Supertonic3ResourceDownloader::ensureModels(modelsRoot(), "ane-int4");
    // Only files of the requested variant arrive, so the dynamic int8 estimator must still be
    // absent.
    EXPECT_TRUE(fs::exists(folder() / "VectorEstimatorVariants/VectorEstimator_L512_int4.mlmodelc"));
    EXPECT_FALSE(fs::exists(folder() / "VectorEstimatorVariants/VectorEstimator_int8.mlmodelc"));
    const std::size_t encoderFetches = fetchesOf("TextEncoder.mlmodelc");
    // Guards the comparison at the end: if the encoder had never been fetched, both counts would
    // be zero and would match for the wrong reason.
    EXPECT_GT(encoderFetches, 0u);

    Supertonic3ResourceDownloader::ensureModels(modelsRoot(), "dyn-int8");
    EXPECT_TRUE(
        fs::exists(folder() / "VectorEstimatorVariants/VectorEstimator_int8.mlmodelc/coremldata.bin"));
    EXPECT_FALSE(fs::exists(folder() / "VectorEstimatorVariants/VectorEstimator_int6.mlmodelc"));
    // The shared models are already on disk, so switching the variant must not download them
    // again.
    EXPECT_EQ(fetchesOf("TextEncoder.mlmodelc"), encoderFetches);
}

TEST_F(Supertonic3ModelStoreTest, AVoiceStyleIsFetchedAloneAndFoundAfterwards) {
    const fs::path file =
        Supertonic3ResourceDownloader::downloadVoiceStyle(Supertonic3Voice::m3, modelsRoot());
    EXPECT_EQ(file, folder() / "voice_styles/M3.json");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(folder() / "voice_styles/F1.json"));
    EXPECT_EQ(fetchesOf("voice_styles/F1.json"), 0u);
    // Fetching a voice must not pull in the models.
    EXPECT_FALSE(fs::exists(folder() / "TextEncoder.mlmodelc"));
    EXPECT_TRUE(
        logged("Supertonic3ResourceDownloader", "Downloading Supertonic-3 voice M3 from HuggingFace\u2026"));

    hub_.requests();
    // From here the voice is cached, so neither downloading nor loading it may raise this count.
    const std::size_t before = hub_.requests().size();
    EXPECT_EQ(Supertonic3ResourceDownloader::downloadVoiceStyle(Supertonic3Voice::m3, modelsRoot()), file);
    EXPECT_EQ(hub_.requests().size(), before);
    EXPECT_TRUE(logged("Supertonic3ResourceDownloader", "Supertonic-3 voice M3 found in cache"));

    EXPECT_EQ(Supertonic3ResourceDownloader::loadVoiceStyle(Supertonic3Voice::m3, modelsRoot()).name, "M3");
    EXPECT_EQ(hub_.requests().size(), before);
    // M5 is not on the hub. The download itself finds nothing to fetch, so the check for the file
    // afterwards is what turns this into an error.
    EXPECT_EQ(failure([&] {
                  Supertonic3ResourceDownloader::downloadVoiceStyle(Supertonic3Voice::m5, modelsRoot());
              }).description(),
              "Supertonic3 download failed: voice M5 missing after download");
}

TEST_F(Supertonic3ModelStoreTest, AVoiceStyleCutOnTheHubIsNeverKeptAndIsFetchedAgainWhenGood) {
    const std::string good = ScriptedSupertonicModels::voiceStyleJSON();
    // Keeps the first 124 characters, which leaves JSON that ends in the middle. The transfer
    // succeeds, so only loading the file can reveal the damage.
    hub_.replaceFile(supertonicRepo, "voice_styles/M3.json", good.substr(0, 124));
    const Supertonic3Error cut = failure(
        [&] { Supertonic3ResourceDownloader::downloadVoiceStyle(Supertonic3Voice::m3, modelsRoot()); });
    EXPECT_EQ(cut.errorCase(), Supertonic3Error::voiceStyleLoadFailed);
    EXPECT_NE(cut.description().find("/M3.json: decode: "), std::string::npos) << cut.description();
    // Nothing of the cut file stays, not even the folder it came in.
    EXPECT_TRUE(fs::is_empty(folder() / "voice_styles"));

    hub_.replaceFile(supertonicRepo, "voice_styles/M3.json", good);
    const std::size_t before = fetchesOf("voice_styles/M3.json");
    EXPECT_EQ(Supertonic3ResourceDownloader::loadVoiceStyle(Supertonic3Voice::m3, modelsRoot()).name, "M3");
    // Exactly one more fetch shows that the cut file was not taken for a cached one. Had it
    // stayed, this voice would have kept failing or needed a repair first.
    EXPECT_EQ(fetchesOf("voice_styles/M3.json"), before + 1);
}

TEST_F(Supertonic3ModelStoreTest, ACachedVoiceStyleThatDoesNotLoadIsFetchedAgainOnce) {
    fs::create_directories(folder() / "voice_styles");
    // A web page saved under the voice's name, as a login portal might return it. The file exists,
    // so a check for presence alone would accept it.
    std::ofstream(folder() / "voice_styles/M3.json") << "<html>Sign in</html>";
    EXPECT_EQ(Supertonic3ResourceDownloader::downloadVoiceStyle(Supertonic3Voice::m3, modelsRoot()),
              folder() / "voice_styles/M3.json");
    // One replacement download is made and no more, so a bad file cannot start an endless loop.
    EXPECT_EQ(fetchesOf("voice_styles/M3.json"), 1u);
    const std::vector<std::string> lines = warnings("Supertonic3ResourceDownloader");
    ASSERT_EQ(lines.size(), 1u);
    // The warning wraps the load error's description, including the path. What follows "decode: "
    // comes from the parser and is not compared.
    EXPECT_TRUE(lines[0].starts_with("Cached Supertonic-3 voice M3 rejected (Supertonic3 voice style load "
                                     "failed at " +
                                     (folder() / "voice_styles/M3.json").string() + ": decode: "))
        << lines[0];
    EXPECT_TRUE(lines[0].ends_with("); fetching it again")) << lines[0];
    // Loading the file from disk proves that the good copy replaced the page: the style holds 50 *
    // 256 values.
    EXPECT_EQ(Supertonic3VoiceStyle::load(folder() / "voice_styles/M3.json").ttlValues.size(), 50u * 256u);
}

// A latent length goes to the smallest bucket that holds it. Length 128 fits the 128 bucket
// exactly, 129 moves up to 256, and 0 still gets the smallest. Above 512 there is no bucket, so
// the call fails instead of cutting the latent short.
TEST_F(Supertonic3ModelStoreTest, BucketsPadLatentLengthsAndLoadOnceOnTheNeuralEngine) {
    Supertonic3ModelStore store(modelsRoot(), platform::ComputeUnits::all,
                                Supertonic3VectorEstimator::aneBucketed(Quantization::int4));
    EXPECT_EQ(failure([&] { store.unicodeIndexerURL(); }).errorCase(), Supertonic3Error::notInitialized);
    const Supertonic3Config initial = store.config();
    EXPECT_EQ(initial, Supertonic3Config::defaults());
    store.loadIfNeeded();
    EXPECT_EQ(store.unicodeIndexerURL(), folder() / "unicode_indexer.json");
    for (const auto& [length, bucket] :
         std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 128}, {128, 128}, {129, 256}, {512, 512}}) {
        EXPECT_EQ(store.vectorEstimator(length).paddedLength, bucket) << length;
    }
    EXPECT_EQ(
        failure([&] { store.vectorEstimator(513); }).description(),
        "Supertonic3 vector_estimator inference failed: latent length 513 exceeds largest ANE bucket 512; "
        "use a dynamic VectorEstimator");
    // Lengths 200 and 256 share the 256 bucket, so both calls must return the same loaded model.
    const auto model = store.vectorEstimator(200).model;
    EXPECT_EQ(store.vectorEstimator(256).model, model);
    // The bucketed estimator picks its own compute units, although the store was built with all of
    // them. The other models keep what the store was given.
    EXPECT_EQ(model->configuration().computeUnits, platform::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(store.textEncoder()->configuration().computeUnits, platform::ComputeUnits::all);
    EXPECT_TRUE(
        logged("Supertonic3ModelStore", "Loaded VectorEstimatorVariants/VectorEstimator_L256_int4.mlmodelc"));

    // Unloading drops the models but not the folder's location, so repoDir still answers while the
    // model getters throw.
    store.unload();
    EXPECT_EQ(failure([&] { store.vocoder(); }).errorCase(), Supertonic3Error::notInitialized);
    EXPECT_EQ(store.repoDir(), folder());
    const std::size_t requests = hub_.requests().size();
    store.loadIfNeeded();
    // Loading again works from the files on disk without a request, and the line below shows that
    // the model is a new instance.
    EXPECT_EQ(hub_.requests().size(), requests);
    EXPECT_NE(store.vectorEstimator(200).model, model);
}

// How the units are chosen: cpuOnly overrides the estimator's own preference. Otherwise a bucketed
// one runs on the neural engine, a quantized dynamic one on the GPU, and the half-precision one
// keeps the store's units.
TEST_F(Supertonic3ModelStoreTest, CpuOnlyRunsEveryModelOnTheCpuAndDynamicLengthsArePassedThrough) {
    installLocally();
    Supertonic3ModelStore cpu(modelsRoot(), platform::ComputeUnits::cpuOnly,
                              Supertonic3VectorEstimator::aneBucketed(Quantization::int8));
    cpu.loadIfNeeded();
    EXPECT_EQ(cpu.vectorEstimator(1).model->configuration().computeUnits, platform::ComputeUnits::cpuOnly);
    EXPECT_EQ(cpu.vocoder()->configuration().computeUnits, platform::ComputeUnits::cpuOnly);

    for (const auto& [option, units] :
         std::vector<std::pair<Supertonic3VectorEstimator, platform::ComputeUnits>>{
             {Supertonic3VectorEstimator::dynamic(Quantization::int6), platform::ComputeUnits::cpuOnly},
             {Supertonic3VectorEstimator::fp16Dynamic(), platform::ComputeUnits::cpuOnly}}) {
        Supertonic3ModelStore store(modelsRoot(), platform::ComputeUnits::cpuOnly, option);
        store.loadIfNeeded();
        const auto choice = store.vectorEstimator(777);
        // Dynamic estimators take any length, so 777 comes back without padding, though it exceeds
        // the largest bucket.
        EXPECT_EQ(choice.paddedLength, 777);
        EXPECT_EQ(choice.model->configuration().computeUnits, units);
    }
    // Named after the result: the store asks for the neural engine, yet the int6 dynamic estimator
    // is moved to the GPU.
    Supertonic3ModelStore gpu(modelsRoot(), platform::ComputeUnits::cpuAndNeuralEngine,
                              Supertonic3VectorEstimator::dynamic(Quantization::int6));
    gpu.loadIfNeeded();
    EXPECT_EQ(gpu.vectorEstimator(3).model->configuration().computeUnits, platform::ComputeUnits::cpuAndGPU);
    EXPECT_EQ(gpu.vectorEstimator(3).model->url().filename(), "VectorEstimator_int6.mlmodelc");
    Supertonic3ModelStore fp16(modelsRoot(), platform::ComputeUnits::cpuAndNeuralEngine,
                               Supertonic3VectorEstimator::fp16Dynamic());
    fp16.loadIfNeeded();
    EXPECT_EQ(fp16.vectorEstimator(3).model->configuration().computeUnits,
              platform::ComputeUnits::cpuAndNeuralEngine);
    // The local install holds every variant used above, so five stores load without touching the
    // hub.
    EXPECT_TRUE(hub_.requests().empty());
}

// A configuration that cannot be used is not fatal. Loading goes on with the built-in values and
// leaves a warning that gives the reason.
TEST_F(Supertonic3ModelStoreTest, ABadConfigurationWarnsAndKeepsTheDefaults) {
    installLocally();
    std::ofstream(folder() / "tts.json") << R"({"ae":{"sample_rate":"fast"}})";
    Supertonic3ModelStore store(modelsRoot(), platform::ComputeUnits::all,
                                Supertonic3VectorEstimator::aneBucketed(Quantization::int4));
    store.loadIfNeeded();
    EXPECT_EQ(store.config(), Supertonic3Config::defaults());
    const std::vector<std::string> lines = warnings("Supertonic3ModelStore");
    // Exactly one warning, so a single bad file is not reported twice.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Failed to decode tts.json (")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("); using compile-time defaults")) << lines[0];

    std::ofstream(folder() / "tts.json")
        << R"({"ae":{"sample_rate":24000,"base_chunk_size":256},"ttl":{"chunk_compress_factor":4,"latent_dim":8}})";
    Supertonic3ModelStore other(modelsRoot(), platform::ComputeUnits::all,
                                Supertonic3VectorEstimator::aneBucketed(Quantization::int4));
    other.loadIfNeeded();
    // A valid file does override the defaults, which shows that the fallback above came from the
    // content and not from the file being ignored.
    EXPECT_EQ(other.config().ae.sampleRate, 24000);

    // A file far larger than any configuration is not read at all.
    fs::resize_file(folder() / "tts.json", std::uintmax_t{2} << 20);
    Supertonic3ModelStore huge(modelsRoot(), platform::ComputeUnits::all,
                               Supertonic3VectorEstimator::aneBucketed(Quantization::int4));
    huge.loadIfNeeded();
    EXPECT_EQ(huge.config(), Supertonic3Config::defaults());
    // The warning from the first store is still in the log, so the newest one is taken.
    EXPECT_EQ(warnings("Supertonic3ModelStore").back(),
              "Failed to decode tts.json (cannot read " + (folder() / "tts.json").string() +
                  ": the file is larger than 1048576 bytes); using compile-time defaults");
}

TEST_F(Supertonic3ModelStoreTest, AFailedLoadLeavesTheStoreUnloadedAndTheNextCallLoadsAgain) {
    installLocally();
    // Present for the cache check, but no bundle: the text encoder loads, then this one fails.
    fs::remove_all(folder() / "DurationPredictor.mlmodelc");
    fs::create_directories(folder() / "DurationPredictor.mlmodelc");
    Supertonic3ModelStore store(modelsRoot(), platform::ComputeUnits::all,
                                Supertonic3VectorEstimator::aneBucketed(Quantization::int4));
    // The error names the bundle that failed, not just the load as a whole.
    const Supertonic3Error corrupt = failure([&] { store.loadIfNeeded(); });
    EXPECT_EQ(corrupt.errorCase(), Supertonic3Error::corruptedModel);
    EXPECT_TRUE(corrupt.description().starts_with(
        "Supertonic3 model appears corrupted: DurationPredictor.mlmodelc ("))
        << corrupt.description();
    // The text encoder had loaded before the failure, yet it is not available: a load either
    // completes or leaves nothing behind. The same goes for the folder below.
    EXPECT_EQ(failure([&] { store.textEncoder(); }).errorCase(), Supertonic3Error::notInitialized);
    EXPECT_EQ(failure([&] { store.repoDir(); }).errorCase(), Supertonic3Error::notInitialized);
    // A failed attempt must not count as loaded. The second call tries again and meets the same
    // broken bundle instead of returning quietly.
    EXPECT_EQ(failure([&] { store.loadIfNeeded(); }).errorCase(), Supertonic3Error::corruptedModel);

    // Once the files are repaired, the same store object recovers without being rebuilt.
    models_.write(folder());
    store.loadIfNeeded();
    EXPECT_NE(store.durationPredictor(), nullptr);
}

TEST_F(Supertonic3ModelStoreTest, AModelTheRepositoryLacksIsNamedAndADownloadFailurePassesThrough) {
    Supertonic3ModelStore store(modelsRoot(), platform::ComputeUnits::all,
                                Supertonic3VectorEstimator::aneBucketed(Quantization::int4));
    // Offline mode is set for the hub as a whole and not for this store, so it has to be turned
    // off again before other tests run.
    ModelHub::setOfflineMode(true);
    const Supertonic3Error download = failure([&] { store.loadIfNeeded(); });
    ModelHub::setOfflineMode(false);
    // The downloader's error reaches the caller with its own case, not wrapped as a missing or
    // corrupted model.
    EXPECT_EQ(download.errorCase(), Supertonic3Error::downloadFailed);
    EXPECT_EQ(failure([&] { store.repoDir(); }).errorCase(), Supertonic3Error::notInitialized);

    installLocally();
    store.loadIfNeeded();
    // Removed after loading, so this shows that buckets are read on first use: length 200 needs
    // the 256 bundle, which is gone. The store names the file and does not go back to the hub for
    // it.
    fs::remove_all(folder() / "VectorEstimatorVariants/VectorEstimator_L256_int4.mlmodelc");
    EXPECT_EQ(failure([&] { store.vectorEstimator(200); }).description(),
              "Supertonic3 model file not found: VectorEstimatorVariants/VectorEstimator_L256_int4.mlmodelc");
    // One missing bucket does not spoil the others: length 100 still gets the 128 model.
    EXPECT_EQ(store.vectorEstimator(100).paddedLength, 128);
}

} // namespace
} // namespace sonqua
