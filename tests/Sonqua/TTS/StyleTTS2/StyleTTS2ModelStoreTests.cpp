/*
 * Tests how the store loads, picks, caches and drops the compiled models. The eight default stages
 * are loaded together by loadIfNeeded, while the larger token buckets are loaded one stage at a
 * time when a token count first asks for them. Loads are observed through the store's log lines,
 * and errors through the exception it throws. Bundles have to be on disk before the load that
 * reads them, so each test arranges the engine folder first.
 */
#include "Sonqua/TTS/StyleTTS2/StyleTTS2ModelStore.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/TTS/StyleTTS2Error.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScriptedStyleTTS2Models.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using platform::ComputeUnits;

// A cache root of the test's own holding the scripted bundles, no hub needed while all are present.
class StyleTTS2ModelStoreTest : public tamsel::testing::HubTest {
protected:
    // HOME points into the test's own folder as well, so a path derived from it cannot reach the
    // real cache. Only the default bundles are written here; tests that need buckets add them.
    StyleTTS2ModelStoreTest() {
        environment_.set("HOME", (modelsRoot() / "home").string());
        fs::create_directories(engineFolder());
        models_.writeDefaults(engineFolder());
    }

    fs::path engineFolder() const { return modelsRoot() / "styletts2"; }
    StyleTTS2ModelStore store(ComputeUnits units = ComputeUnits::all) const {
        return StyleTTS2ModelStore(modelsRoot(), units);
    }
    // Counts log lines that match exactly. The count covers the whole test, so repeated loads add
    // up, including those of an attempt that failed later on.
    std::size_t loads(const std::string& fileName) const {
        const std::vector<std::string> lines = logLines("StyleTTS2ModelStore");
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), "Loaded " + fileName));
    }
    // Returns the error of a load that is expected to fail. If the load succeeds, the test is
    // marked as failed and the returned error is only a placeholder.
    StyleTTS2Error failure(StyleTTS2ModelStore& target) const {
        try {
            target.loadIfNeeded();
        } catch (const StyleTTS2Error& error) {
            return error;
        }
        ADD_FAILURE() << "loaded";
        return StyleTTS2Error::notInitialized();
    }

    tamsel::testing::ScriptedStyleTTS2Models models_;
};

TEST_F(StyleTTS2ModelStoreTest, TokenCountsChooseTheDefaultModelsOrTheSmallestBucket) {
    models_.writeBuckets(engineFolder());
    StyleTTS2ModelStore target = store();
    target.loadIfNeeded();
    // The default models serve up to 57 tokens, so 57 gives the very same object as bert(). From
    // 58 on, the smallest bucket that is large enough is used: 65 does not fit 64 and goes to 128.
    EXPECT_EQ(target.bertModel(57), target.bert());
    EXPECT_EQ(target.samplerModel(57), target.fusedDiffusionSampler());
    for (const auto& [count, bucket] : std::vector<std::pair<std::int64_t, std::string>>{
             {58, "64"}, {64, "64"}, {65, "128"}, {256, "256"}}) {
        EXPECT_EQ(target.bertModel(count)->url().filename(), "bert_fp16_t" + bucket + ".mlmodelc") << count;
    }
    // resolveBucket looks at the buckets alone, without the default size of 57, so one token
    // resolves to 64.
    EXPECT_EQ(StyleTTS2ModelStore::resolveBucket(1), 64);
    EXPECT_EQ(StyleTTS2ModelStore::resolveBucket(129), 256);
    try {
        target.samplerModel(257);
        FAIL() << "no error";
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.description(), "No StyleTTS2 token-axis bucket fits 257 tokens (max bucket = 256).");
    }
}

TEST_F(StyleTTS2ModelStoreTest, ABucketLoadsOnceAndOnlyTheStageAskedFor) {
    models_.writeBuckets(engineFolder());
    StyleTTS2ModelStore target = store();
    target.loadIfNeeded();
    const auto first = target.bertModel(58);
    // 58 and 60 tokens both resolve to bucket 64, so the second request has to return the cached
    // model.
    EXPECT_EQ(target.bertModel(60), first);
    EXPECT_EQ(loads("bert_fp16_t64.mlmodelc"), 1U);
    EXPECT_EQ(loads("fused_diffusion_sampler_fp16_t64.mlmodelc"), 0U);
    // After unloading the folder is still known: buckets load again without the defaults.
    target.unload();
    EXPECT_THROW(target.bert(), StyleTTS2Error);
    EXPECT_NE(target.bertModel(58), nullptr);
    EXPECT_EQ(loads("bert_fp16_t64.mlmodelc"), 2U);
}

TEST_F(StyleTTS2ModelStoreTest, StagesGetTheirComputeUnits) {
    struct Case {
        ComputeUnits store;
        std::vector<ComputeUnits> stages;
    };
    // The expected units are in the order of the stages list below, and the two must stay aligned.
    // A cpuOnly store forces all eight stages to the CPU. With cpuAndGPU each stage has a setting
    // of its own, and only the ref encoder, third in the list, matches the store's.
    const std::vector<Case> cases{
        {ComputeUnits::cpuOnly, std::vector<ComputeUnits>(8, ComputeUnits::cpuOnly)},
        {ComputeUnits::cpuAndGPU,
         {ComputeUnits::cpuOnly, ComputeUnits::all, ComputeUnits::cpuAndGPU, ComputeUnits::all,
          ComputeUnits::cpuOnly, ComputeUnits::cpuOnly, ComputeUnits::cpuAndNeuralEngine,
          ComputeUnits::cpuOnly}},
    };
    models_.writeBuckets(engineFolder());
    for (const Case& item : cases) {
        StyleTTS2ModelStore target = store(item.store);
        target.loadIfNeeded();
        const std::vector<StyleTTS2ModelStore::ModelPointer> stages{
            target.textEncoder(),       target.bert(),
            target.refEncoder(),        target.fusedDiffusionSampler(),
            target.durationPredictor(), target.fusedF0nHarSource(),
            target.decoderPre(),        target.decoderUpsample()};
        for (std::size_t index = 0; index < stages.size(); ++index) {
            EXPECT_EQ(stages[index]->configuration().computeUnits, item.stages[index]) << index;
        }
        const ComputeUnits bucketUnits =
            item.store == ComputeUnits::cpuOnly ? ComputeUnits::cpuOnly : ComputeUnits::all;
        // 100 tokens load the 128 bucket on demand, after the defaults, and it must follow the
        // same rule as the default sampler.
        EXPECT_EQ(target.samplerModel(100)->configuration().computeUnits, bucketUnits);
    }
}

TEST_F(StyleTTS2ModelStoreTest, AFailedLoadKeepsNothingAndTheNextCallLoadsAgain) {
    fs::remove_all(engineFolder() / "decoder_upsample_fp16.mlmodelc");
    // The folder exists but is empty, so the bundle is found and the failure comes from reading
    // it.
    fs::create_directories(engineFolder() / "decoder_upsample_fp16.mlmodelc");
    StyleTTS2ModelStore target = store();
    const StyleTTS2Error error = failure(target);
    EXPECT_EQ(error.errorCase(), StyleTTS2Error::Case::corruptedModel);
    EXPECT_TRUE(error.description().starts_with(
        "StyleTTS2 model appears corrupted: decoder_upsample_fp16.mlmodelc ("))
        << error.description();
    // The text encoder did load before the decoder failed, as the count at the end shows, yet it
    // must not be served: a load keeps either the whole set or nothing.
    EXPECT_THROW(target.textEncoder(), StyleTTS2Error);
    // Still broken: the next call loads again and fails the same way.
    EXPECT_EQ(failure(target).errorCase(), StyleTTS2Error::Case::corruptedModel);

    fs::remove_all(engineFolder() / "decoder_upsample_fp16.mlmodelc");
    models_.writeDefaults(engineFolder());
    target.loadIfNeeded();
    EXPECT_NE(target.decoderUpsample(), nullptr);
    // Two failed attempts and the successful one each loaded the text encoder afresh.
    EXPECT_EQ(loads("text_encoder_fp16.mlmodelc"), 3U);
}

TEST_F(StyleTTS2ModelStoreTest, NothingIsServedBeforeLoading) {
    StyleTTS2ModelStore target = store();
    EXPECT_THROW(target.textEncoder(), StyleTTS2Error);
    EXPECT_THROW(target.repoDir(), StyleTTS2Error);
    try {
        // A bucket needs the folder that loadIfNeeded finds. Before the first load it is unknown,
        // unlike after unload, so the request fails as notInitialized.
        target.bertModel(100);
        FAIL() << "no error";
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.errorCase(), StyleTTS2Error::Case::notInitialized);
    }
}

} // namespace
} // namespace sonqua
