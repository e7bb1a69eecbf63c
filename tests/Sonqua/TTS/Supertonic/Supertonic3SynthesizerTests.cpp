/*
 * Runs the synthesizer end to end on scripted models and checks both the audio it returns and the
 * tensors each stage was handed. A test scripts durations or outputs, builds the engine through
 * the fixture, calls infer, then reads the recorded calls of a stage. Data goes from text ids and
 * style through the duration, which fixes the latent's frame count, to the denoising steps and the
 * vocoder. The fixture holds the scripted models and the store, so an engine and the recorded
 * calls it is checked against belong to one test.
 */
#include "Sonqua/TTS/Supertonic/Supertonic3Synthesizer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/FeatureValue.h"
#include "Sonqua/TTS/Supertonic/Supertonic3Error.h"
#include "Sonqua/TTS/Supertonic/Supertonic3ModelStore.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScriptedSupertonicModels.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::FakeModelBackend;
using tamsel::testing::ScriptedSupertonicModels;
using Stage = ScriptedSupertonicModels::Stage;

// The value counts match the dims exactly, 50 * 256 = 12800 and 8 * 16 = 128, so a test that wants
// a style refused has to spoil one of them itself.
Supertonic3VoiceStyle zeroStyle() {
    return {"zero",
            std::vector<float>(50 * 256, 0.0f),
            {1, 50, 256},
            std::vector<float>(8 * 16, 0.0f),
            {1, 8, 16}};
}

// An identity table for the scalars below 0x400: the id of a character is its own value, which
// lets a test compare ids with character literals.
std::vector<std::int64_t> asciiIndexer() {
    std::vector<std::int64_t> indexer(0x400);
    std::iota(indexer.begin(), indexer.end(), 0);
    return indexer;
}

// The scripted models in a cache of the test's own, loaded by a store of the variant.
class Supertonic3SynthesizerTest : public tamsel::testing::HubTest {
protected:
    // HOME is moved under the test's own root before a store exists, so a path derived from it
    // stays inside that root.
    Supertonic3SynthesizerTest() { environment_.set("HOME", (modelsRoot() / "home").string()); }

    // Writes the models, loads a store of the variant and hands it to a new engine. A second call
    // in the same test replaces store_, while an earlier engine was built on the earlier store.
    // The default variant pads latents to fixed bucket widths.
    Supertonic3Synthesizer
    synthesizer(Supertonic3VectorEstimator variant =
                    Supertonic3VectorEstimator::aneBucketed(Supertonic3Quantization::int4)) {
        // The files have to be on disk before loadIfNeeded looks for them.
        models_.write(modelsRoot() / "supertonic-3");
        store_ = std::make_shared<Supertonic3ModelStore>(modelsRoot(), platform::ComputeUnits::all, variant);
        store_->loadIfNeeded();
        return {store_, Supertonic3UnicodeProcessor(asciiIndexer())};
    }
    // Returns the Supertonic3Error that the call throws. An exception of another type passes
    // through and fails the test by itself. When nothing is thrown the failure is recorded and a
    // placeholder error is returned, so the comparisons in the caller still run.
    static Supertonic3Error failure(const std::function<void()>& call) {
        try {
            call();
        } catch (const Supertonic3Error& error) {
            return error;
        }
        ADD_FAILURE() << "no error";
        return Supertonic3Error::emptyTextError();
    }
    // The list is returned by value: it is a snapshot, and an infer made afterwards needs a new
    // call to be seen.
    std::vector<FakeModelBackend::Call> calls(Stage stage) const { return models_.backend(stage).calls(); }

    ScriptedSupertonicModels models_;
    std::shared_ptr<Supertonic3ModelStore> store_;
};

TEST_F(Supertonic3SynthesizerTest, NoStepsStillChoosesTheBucketAndVocodesTheNoiseTrimmedToTheDuration) {
    const Supertonic3Synthesizer engine = synthesizer();
    const Supertonic3Synthesizer::Result result = engine.infer("Hello", "en", zeroStyle(), 0, 1.0f);
    EXPECT_TRUE(calls(Stage::vectorEstimator).empty());
    // The choice of bucket shows only in the store's log here, because with zero steps the
    // estimator is loaded but never run. 15 frames fit the bucket of 128.
    const std::vector<std::string> lines = logLines("Supertonic3ModelStore");
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Loaded VectorEstimatorVariants/VectorEstimator_L128_int4.mlmodelc"),
              lines.end());
    const auto vocoded = calls(Stage::vocoder);
    ASSERT_EQ(vocoded.size(), 1u);
    // One second is 44100 samples, 15 frames of 3072; the vocoder's 46080 samples are cut to 44100.
    EXPECT_EQ(vocoded[0].inputs.at("latent").shape, (std::vector<std::size_t>{1, 144, 15}));
    EXPECT_EQ(result.samples.size(), 44100u);
    EXPECT_EQ(result.duration, 1.0f);

    // The inputs are copied, since calls returns a temporary and a reference into it would dangle
    // after this line.
    const auto predicted = calls(Stage::durationPredictor).at(0).inputs;
    EXPECT_EQ(predicted.at("text_ids").shape, (std::vector<std::size_t>{1, 128}));
    // Index 4 is the first character of the text, after the four of the tag "<en>".
    EXPECT_EQ(predicted.at("text_ids").values[4], 'H');
    EXPECT_EQ(predicted.at("text_mask").shape, (std::vector<std::size_t>{1, 1, 128}));
    EXPECT_EQ(predicted.at("style_dp").shape, (std::vector<std::size_t>{1, 8, 16}));
    EXPECT_EQ(calls(Stage::textEncoder).at(0).inputs.at("style_ttl").shape,
              (std::vector<std::size_t>{1, 50, 256}));
}

// Two floors are at work. Speeds of 0 and -1 count as 0.05, so 0.01 / 0.05 gives 0.2 in the first
// three cases. The last case divides 0.001 by 1 and is raised to a duration of 0.05.
TEST_F(Supertonic3SynthesizerTest, SpeedDividesTheDurationNeverBelowAFloor) {
    struct SpeedCase {
        double predicted;
        float speed;
        float duration;
    };
    const Supertonic3Synthesizer engine = synthesizer();
    for (const SpeedCase& item : std::vector<SpeedCase>{{0.01, 0.0f, 0.2f},
                                                        {0.01, -1.0f, 0.2f},
                                                        {0.01, 0.05f, 0.2f},
                                                        {1.0, 2.0f, 0.5f},
                                                        {0.001, 1.0f, 0.05f}}) {
        // The duration is changed on models that are already loaded, and the next infer picks it
        // up, so one engine serves all the cases.
        models_.setDuration(item.predicted);
        EXPECT_FLOAT_EQ(engine.infer("Hi", "en", zeroStyle(), 0, item.speed).duration, item.duration)
            << item.predicted << " at " << item.speed;
    }
}

// 128 frames hold 393216 samples, so the 156 left over need frame 129. That is one more than the
// bucket of 128 takes, and the latent is padded to 256.
TEST_F(Supertonic3SynthesizerTest, ALatentIsPaddedToItsBucketForEveryStepAndCroppedRowByRow) {
    // 393372 samples: 129 frames.
    models_.setDuration(8.92);
    const Supertonic3Synthesizer engine = synthesizer();
    engine.infer("Hi", "en", zeroStyle(), 2, 1.0f);
    const auto steps = calls(Stage::vectorEstimator);
    ASSERT_EQ(steps.size(), 2u);
    const auto& first = steps[0].inputs;
    EXPECT_EQ(first.at("noisy_latent").shape, (std::vector<std::size_t>{1, 144, 256}));
    const std::vector<double>& mask = first.at("latent_mask").values;
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 1.0), 129);
    // Indexes 0 to 128 are the 129 real frames; the first padded one is 129.
    EXPECT_EQ(mask[128], 1.0);
    EXPECT_EQ(mask[129], 0.0);
    EXPECT_EQ(first.at("current_step").values, std::vector<double>{0});
    EXPECT_EQ(steps[1].inputs.at("current_step").values, std::vector<double>{1});
    EXPECT_EQ(steps[1].inputs.at("total_step").values, std::vector<double>{2});
    // Column 200 of row 0 lies in the padding, which holds zeros and no noise.
    EXPECT_EQ(first.at("noisy_latent").values[200], 0.0);

    const auto latent = calls(Stage::vocoder).at(0).inputs.at("latent");
    EXPECT_EQ(latent.shape, (std::vector<std::size_t>{1, 144, 129}));
    // Row 1 starts at 129 in the cropped latent and at 256 in the padded one; two steps added 2.
    const std::vector<double>& noise = first.at("noisy_latent").values;
    EXPECT_FLOAT_EQ(latent.values[0], noise[0] + 2);
    EXPECT_FLOAT_EQ(latent.values[129], noise[256] + 2);
    // The last cropped value is row 143, column 128, found at 143 * 256 + 128 = 36736 in the
    // padded latent. Taking simply the first 129 * 144 values would pass the check on index 0 and
    // fail on the other two.
    EXPECT_FLOAT_EQ(latent.values[129 * 144 - 1], noise[143 * 256 + 128] + 2);
}

// The dynamic variant runs at the real frame count, so the latent stays 15 wide with no bucket. A
// float16 output still reaches the vocoder as float32.
TEST_F(Supertonic3SynthesizerTest, DenoisedLatentsOfAnotherTypeAreCopiedAndOfAnotherCountRefused) {
    models_.setOutput(Stage::vectorEstimator, "denoised_latent", platform::MultiArrayDataType::float16);
    const Supertonic3Synthesizer engine =
        synthesizer(Supertonic3VectorEstimator::dynamic(Supertonic3Quantization::int8));
    engine.infer("Hi", "en", zeroStyle(), 2, 1.0f);
    const auto latent = calls(Stage::vocoder).at(0).inputs.at("latent");
    EXPECT_EQ(latent.dataType, platform::MultiArrayDataType::float32);
    EXPECT_EQ(latent.shape, (std::vector<std::size_t>{1, 144, 15}));

    // The new script takes over on the loaded estimator and answers with 10 values where 144 * 15
    // = 2160 are needed. The infer below asks for one step, because with none the estimator would
    // not be called.
    models_.backend(Stage::vectorEstimator).setScript([](const FakeModelBackend::Request& r) {
        platform::DictionaryFeatureProvider outputs;
        outputs.set("denoised_latent", platform::FeatureValue(r.output("denoised_latent", {1, 10},
                                                                       std::vector<double>(10, 0.0))));
        return outputs;
    });
    EXPECT_EQ(failure([&] { engine.infer("Hi", "en", zeroStyle(), 1, 1.0f); }).description(),
              "Supertonic3 vector_estimator tensor shape mismatch: expected [1, 144, 15], got count=10");
}

TEST_F(Supertonic3SynthesizerTest, MissingOutputsUnusableDurationsAndMisshapenStylesFailTheirStage) {
    // The vocoder's only scripted output is renamed, so an infer in this test that gets as far as
    // the vocoder fails there. The later cases expect other errors and so must stop earlier.
    models_.setOutput(Stage::vocoder, "audio", platform::MultiArrayDataType::float32);
    const Supertonic3Synthesizer engine = synthesizer();
    EXPECT_EQ(failure([&] { engine.infer("Hi", "en", zeroStyle(), 0, 1.0f); }).description(),
              "Supertonic3 vocoder inference failed: missing 'wav' output");

    Supertonic3VoiceStyle shortStyle = zeroStyle();
    // One value is left under dims that need 128.
    shortStyle.dpValues = {1.0f};
    EXPECT_EQ(
        failure([&] { engine.infer("Hi", "en", shortStyle, 0, 1.0f); }).description(),
        "Supertonic3 tensor tensor shape mismatch: expected [1, 8, 16], got len=1 (invalidTensorShape(stage: "
        "\"makeFloat32\", expected: \"128 (shape [1, 8, 16])\", got: \"1\"))");
    EXPECT_EQ(failure([&] { engine.infer("Hi", "zh", zeroStyle(), 0, 1.0f); }).errorCase(),
              Supertonic3Error::unsupportedLanguage);
    // A negative step count is a plain std::invalid_argument, which failure would not catch.
    EXPECT_THROW(engine.infer("Hi", "en", zeroStyle(), -1, 1.0f), std::invalid_argument);

    // Not finite, or 2^31 samples and more: refused before any latent or bucket.
    for (const auto& [predicted, speed] : std::vector<std::pair<double, float>>{
             {std::nan(""), 1.0f}, {1.0, std::nanf("")}, {1.0e6, 1.0f}, {48696.0, 1.0f}}) {
        // The last pair sits just over the limit: 48696 * 44100 = 2147493600, while 2^31 is
        // 2147483648. One second less would still fit.
        models_.setDuration(predicted);
        const Supertonic3Error error = failure([&] { engine.infer("Hi", "en", zeroStyle(), 0, speed); });
        EXPECT_EQ(error.errorCase(), Supertonic3Error::inferenceFailed) << predicted << " " << speed;
        EXPECT_TRUE(error.description().starts_with("Supertonic3 duration_predictor inference failed: "))
            << error.description();
    }
    // Only the first infer, the one that failed at the vocoder, got to the text encoder. The short
    // style, the unknown language, the negative steps and the bad durations were all refused
    // before it.
    EXPECT_EQ(calls(Stage::textEncoder).size(), 1u);
}

} // namespace
} // namespace sonqua
