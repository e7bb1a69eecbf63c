/*
 * Runs the whole synthesis chain on scripted model stages and checks what each stage receives.
 * Token ids go to the text encoder and, padded, to bert; bert's outputs feed the sampler and the
 * duration predictor; the durations spread token features over frames for the pitch and decoder
 * stages, and the last waveform is trimmed. The backends record the inputs of each call, so most
 * tests synthesize once and then read those records. A changed bundle must be written before the
 * first synthesis loads the store, whereas a changed script takes effect on the next call.
 */
#include "Sonqua/TTS/StyleTTS2/StyleTTS2Synthesizer.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/FeatureValue.h"
#include "Sonqua/Shared/Numerics/StyleTTS2NoiseSource.h"
#include "Sonqua/TTS/StyleTTS2/StyleTTS2ModelStore.h"
#include "Sonqua/TTS/StyleTTS2Error.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScriptedStyleTTS2Models.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::FakeModelBackend;
using Stage = tamsel::testing::ScriptedStyleTTS2Models::Stage;
using platform::MultiArrayDataType;

// The scripted stages in a cache of the test's own, loaded by a store, and a mel of 2 frames.
class StyleTTS2SynthesizerTest : public tamsel::testing::HubTest {
protected:
    // Defaults and buckets are both on disk, so no test here needs a download for short or long
    // chunks.
    StyleTTS2SynthesizerTest() {
        environment_.set("HOME", (modelsRoot() / "home").string());
        fs::create_directories(engineFolder());
        models_.writeDefaults(engineFolder());
        models_.writeBuckets(engineFolder());
    }

    fs::path engineFolder() const { return modelsRoot() / "styletts2"; }
    std::vector<float> synthesize(const std::vector<std::int32_t>& ids, std::uint64_t seed = 0) {
        // The store is loaded only when it is created and is then shared by later calls. This lets
        // a test see models being reused, and after unload() the next call meets an empty store
        // instead of loading it again.
        if (!store_) {
            store_ = std::make_shared<StyleTTS2ModelStore>(modelsRoot(), platform::ComputeUnits::cpuOnly);
            store_->loadIfNeeded();
        }
        // The mel holds 160 values, 80 bands by 2 frames, and its size must agree with the frame
        // count passed after it.
        return StyleTTS2Synthesizer(store_).synthesize(ids, std::vector<float>(160, 0.5f), 2, 0.3f, 0.7f,
                                                       seed);
    }
    // Returns the error of a synthesis that is expected to fail. If none is thrown, the test is
    // marked as failed and the returned error is only a placeholder.
    StyleTTS2Error failure(const std::vector<std::int32_t>& ids) {
        try {
            synthesize(ids);
        } catch (const StyleTTS2Error& error) {
            return error;
        }
        ADD_FAILURE() << "no error";
        return StyleTTS2Error::notInitialized();
    }
    // Reads what a stage was given, with calls counted from 0 in the order they were made. The
    // at() lookups throw if the stage did not run that often or has no input of that name.
    std::vector<double> input(Stage stage, const std::string& name, std::size_t call = 0) {
        return models_.backend(stage).calls().at(call).inputs.at(name).values;
    }
    std::vector<std::size_t> inputShape(Stage stage, const std::string& name, std::size_t call = 0) {
        return models_.backend(stage).calls().at(call).inputs.at(name).shape;
    }
    // Replaces a stage's answer with fixed outputs, whatever the request. The lambda captures the
    // list by value, so the arrays stay alive for as long as the script is set.
    void script(Stage stage,
                std::vector<std::pair<std::string, std::shared_ptr<platform::MultiArray>>> outputs) {
        models_.backend(stage).setScript([outputs](const FakeModelBackend::Request&) {
            platform::DictionaryFeatureProvider provider;
            for (const auto& [name, array] : outputs) {
                provider.set(name, platform::FeatureValue(array));
            }
            return provider;
        });
    }
    static std::shared_ptr<platform::MultiArray> array(std::vector<std::size_t> shape,
                                                       std::vector<double> values) {
        return FakeModelBackend::array(MultiArrayDataType::float32, std::move(shape), values);
    }

    tamsel::testing::ScriptedStyleTTS2Models models_;
    std::shared_ptr<StyleTTS2ModelStore> store_;
};

TEST_F(StyleTTS2SynthesizerTest, ShortChunksArePaddedForBertAndCroppedAfter) {
    const std::vector<float> samples = synthesize({1, 2, 3});
    std::vector<double> tokens{1, 2, 3};
    // Bert has a fixed length of 57, so zeros fill the rest and the mask marks the 3 real tokens.
    // The text encoder receives the ids unpadded, with their true length.
    tokens.resize(57, 0);
    EXPECT_EQ(input(Stage::bert, "tokens"), tokens);
    std::vector<double> mask(3, 1);
    mask.resize(57, 0);
    EXPECT_EQ(input(Stage::bert, "attention_mask"), mask);
    EXPECT_EQ(input(Stage::textEncoder, "tokens"), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(input(Stage::textEncoder, "input_lengths"), (std::vector<double>{3}));

    // d_en [1, 4, 57] of value 3 + (index mod 7) / 8 keeps the first 3 columns of each channel.
    std::vector<double> cropped;
    for (std::size_t c = 0; c < 4; ++c) {
        for (std::size_t j = 0; j < 3; ++j) {
            // The source index steps by the padded width of 57, not by 3. Channel 1 starts at
            // index 57, and 57 mod 7 = 1, so its first value is 3.125; cropping with a stride of 3
            // would give 3.375 instead. Steps of 0.125 are exact in binary, so the comparison
            // needs no tolerance.
            cropped.push_back(3 + static_cast<double>((c * 57 + j) % 7) * 0.125);
        }
    }
    EXPECT_EQ(inputShape(Stage::durationPredictor, "d_en"), (std::vector<std::size_t>{1, 4, 3}));
    EXPECT_EQ(input(Stage::durationPredictor, "d_en"), cropped);
    // Every token 2 frames: 6 frames of 300 samples, less the 50 of the tail.
    EXPECT_EQ(inputShape(Stage::decoderUpsample, "x_pre"), (std::vector<std::size_t>{1, 512, 12}));
    EXPECT_EQ(samples.size(), 6U * 300 - 50);
}

TEST_F(StyleTTS2SynthesizerTest, OutputsLandByNameWhateverOrderTheyAreDeclaredIn) {
    std::vector<std::string> reversed =
        tamsel::testing::ScriptedStyleTTS2Models::outputNames(Stage::f0nHarSource);
    std::reverse(reversed.begin(), reversed.end());
    // The names are declared in reverse while the values stay with their names, so reading outputs
    // by position would swap them. This has to come before synthesize, which loads the bundle.
    models_.writeBundle(engineFolder(), "fused_f0n_har_source.mlmodelc", Stage::f0nHarSource, reversed);
    synthesize({1, 2});
    // f0 of value 5 and n of 6, over 2 × 4 frames; the harmonic source of 7.
    EXPECT_EQ(input(Stage::decoderPre, "f0_pred")[0], 5);
    EXPECT_EQ(input(Stage::decoderPre, "n_pred")[0], 6);
    EXPECT_EQ(input(Stage::decoderUpsample, "har_source")[0], 7);
    // The embedding starts at 2 and d_en at 3, so bert's two outputs are told apart as well.
    EXPECT_EQ(input(Stage::sampler, "embedding")[0], 2);
}

TEST_F(StyleTTS2SynthesizerTest, DurationsAlignTheFramesAndTheRowsMoveOneFrameLater) {
    // Three classes: sums of about 2, 1 and 3.
    script(Stage::durationPredictor, {{"d", array({1, 3, 1}, {7, 8, 9})},
                                      {"logits", array({1, 3, 3}, {20, 20, -20, 20, -20, -20, 20, 20, 20})}});
    synthesize({1, 2, 3});
    // Spreading alone would give 7 7 8 9 9 9. Moving the row one frame later repeats the first
    // value and drops the last, which gives 7 7 7 8 9 9.
    EXPECT_EQ(input(Stage::f0nHarSource, "en"), (std::vector<double>{7, 7, 7, 8, 9, 9}));
    // The text encoder's channel rows [1, 1.125, 1.25] and [1.375, 1.5, 1.625] spread and shifted alike.
    EXPECT_EQ(input(Stage::decoderPre, "asr"),
              (std::vector<double>{1, 1, 1, 1.125, 1.25, 1.25, 1.375, 1.375, 1.375, 1.5, 1.625, 1.625}));
    const std::vector<std::string> lines = logLines("StyleTTS2Synthesizer");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "StyleTTS2 alignment: 3 tokens \u2192 6 frames"),
              lines.end());
}

TEST_F(StyleTTS2SynthesizerTest, TheSeedFixesTheSamplerNoise) {
    synthesize({1, 2}, 0);
    // Seed 0 must behave like this constant, so the second call has to draw the same noise as the
    // first.
    synthesize({1, 2}, 0xDEADBEEFCAFEBABEULL);
    StyleTTS2NoiseSource noise(0);
    // One run of draws supplies both inputs: the first 256 are the initial noise and the other
    // 1024 fill the auxiliary array of 4 by 256. Drawing them in another order would change the
    // output for a given seed.
    const std::vector<float> draws = noise.nextGaussianArray(1280);
    EXPECT_EQ(input(Stage::sampler, "noise_init"), std::vector<double>(draws.begin(), draws.begin() + 256));
    EXPECT_EQ(input(Stage::sampler, "noises_aux"), std::vector<double>(draws.begin() + 256, draws.end()));
    EXPECT_EQ(inputShape(Stage::sampler, "noises_aux"), (std::vector<std::size_t>{4, 1, 1, 256}));
    EXPECT_EQ(input(Stage::sampler, "noise_init", 1), input(Stage::sampler, "noise_init", 0));
}

TEST_F(StyleTTS2SynthesizerTest, TheTailIsTrimmed) {
    // 50 samples are cut from the end, and the length stops at 0. With an empty waveform, an
    // unsigned 0 - 50 would wrap to a huge size.
    for (const auto& [produced, kept] :
         std::vector<std::pair<std::size_t, std::size_t>>{{1000, 950}, {50, 0}, {0, 0}}) {
        script(Stage::decoderUpsample,
               {{"waveform", array({1, produced}, std::vector<double>(produced, 0.25))}});
        EXPECT_EQ(synthesize({1}).size(), kept) << produced;
    }
}

TEST_F(StyleTTS2SynthesizerTest, LongChunksUseTheirBucketLoadedOnce) {
    // 58 is the first length that the default models of 57 cannot take, so it selects bucket 64.
    const std::vector<std::int32_t> ids(58, 5);
    synthesize(ids);
    synthesize(ids);
    EXPECT_EQ(inputShape(Stage::bert, "tokens", 1), (std::vector<std::size_t>{1, 64}));
    // The sampler gets the embedding at the full padded width of 64, not cropped to the 58 real
    // tokens.
    EXPECT_EQ(inputShape(Stage::sampler, "embedding", 1), (std::vector<std::size_t>{1, 64, 3}));
    const std::vector<std::string> lines = logLines("StyleTTS2ModelStore");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Loaded bert_fp16_t64.mlmodelc"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Loaded fused_diffusion_sampler_fp16_t64.mlmodelc"), 1);

    EXPECT_EQ(failure(std::vector<std::int32_t>(257, 5)).description(),
              "No StyleTTS2 token-axis bucket fits 257 tokens (max bucket = 256).");
    // Only the two successful calls reached the text encoder: a chunk of 257 tokens is refused
    // before that stage runs.
    EXPECT_EQ(models_.backend(Stage::textEncoder).calls().size(), 2U);
}

TEST_F(StyleTTS2SynthesizerTest, ModelSetsThatDoNotFitFailBeforeTheirValuesAreUsed) {
    struct Case {
        Stage stage;
        std::vector<std::pair<std::string, std::shared_ptr<platform::MultiArray>>> outputs;
        std::string description;
    };
    // With 58 ids, bert works on its padded length of 64 and the other token stages on 58, which
    // is why the expected sizes differ. The 232 for decoder_pre comes from 58 tokens × 2 frames ×
    // 2 steps per frame.
    const std::vector<Case> cases{
        {Stage::bert,
         {{"bert_dur", array({1, 64, 3}, std::vector<double>(192, 0))},
          {"d_en", array({1, 768, 63}, std::vector<double>(768 * 63, 0))}},
         "StyleTTS2 bert.d_en tensor shape mismatch: expected [1, C, 64], got [1, 768, 63]"},
        {Stage::textEncoder,
         {{"features", array({1, 7}, std::vector<double>(7, 0))}},
         "StyleTTS2 text_encoder tensor shape mismatch: expected [1, C, 58], got [1, 7]"},
        {Stage::refEncoder,
         {{"ref_s", array({1, 255}, std::vector<double>(255, 0))}},
         "StyleTTS2 ref_encoder tensor shape mismatch: expected [1, 256], got [1, 255]"},
        {Stage::durationPredictor,
         {{"d", array({1, 58, 1}, std::vector<double>(58, 0))},
          {"logits", array({1, 57, 1}, std::vector<double>(57, 0))}},
         "StyleTTS2 duration_logits tensor shape mismatch: expected [1, 58, C], got [1, 57, 1]"},
        {Stage::decoderPre,
         {{"x_pre", array({1, 512, 3}, std::vector<double>(1536, 0))}},
         "StyleTTS2 decoder_pre tensor shape mismatch: expected [1, 512, 232], got [1, 512, 3]"},
    };
    for (const Case& item : cases) {
        script(item.stage, item.outputs);
        EXPECT_EQ(failure(std::vector<std::int32_t>(58, 5)).description(), item.description);
        // Without this, the stage just tested would go on giving the wrong shape, and a later case
        // could fail there instead of at its own stage.
        models_.restoreScript(item.stage);
    }
}

TEST_F(StyleTTS2SynthesizerTest, StagesAndIdsThatAreMissingFailByName) {
    // The bundle declares three outputs where two are expected, and the script must answer with
    // the same names. It is written before the first synthesis, because the store keeps the model
    // it has loaded.
    models_.writeBundle(engineFolder(), "bert_fp16.mlmodelc", Stage::bert, {"a", "b", "c"});
    script(Stage::bert, {{"a", array({1, 57, 1}, std::vector<double>(57, 0))},
                         {"b", array({1, 1, 57}, std::vector<double>(57, 0))},
                         {"c", array({1}, {0})}});
    EXPECT_EQ(failure({1, 2}).description(), "StyleTTS2 bert inference failed: expected 2 outputs, got 3");

    const std::size_t encoderCalls = models_.backend(Stage::textEncoder).calls().size();
    // Bert is still scripted with the wrong outputs, yet the error names text_encoder, so empty
    // ids are caught earlier. The unchanged call count shows that the encoder itself was not run.
    const StyleTTS2Error empty = failure({});
    EXPECT_EQ(empty.errorCase(), StyleTTS2Error::Case::inferenceFailed);
    EXPECT_EQ(empty.text(), "text_encoder");
    EXPECT_EQ(models_.backend(Stage::textEncoder).calls().size(), encoderCalls);

    store_->unload();
    // The fixture still holds the unloaded store and does not load it again, so the synthesizer
    // must pass on the store's notInitialized error.
    EXPECT_EQ(failure({1}).errorCase(), StyleTTS2Error::Case::notInitialized);
}

} // namespace
} // namespace sonqua
