/*
 * Exercises one synthesis pass, from token ids through the encoder, durations and latent noise to
 * the finished samples, with scripted models in place of real ones. The fixture writes the bundles
 * and loads the store before a test begins; a test may then replace a model's script or its
 * predicted durations. Results are judged both by the samples returned and by the inputs the
 * scripted models recorded. With the default script a token lasts 2 frames, and a frame is 256
 * samples.
 */
#include "Sonqua/TTS/Murrel/MurrelSynthesizer.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/FeatureValue.h"
#include "Sonqua/TTS/Murrel/MurrelError.h"
#include "Sonqua/TTS/Murrel/MurrelModelStore.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScriptedMurrelModels.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using platform::MultiArrayDataType;
using tamsel::testing::FakeModelBackend;

// The micro variant's scripted bundles in a cache root of the test's own, loaded.
class MurrelSynthesizerTest : public tamsel::testing::HubTest {
protected:
    MurrelSynthesizerTest() {
        environment_.set("HOME", (modelsRoot() / "home").string());
        fs::create_directories(modelsRoot() / "murrel-v2-coreml/micro");
        models_.write(modelsRoot() / "murrel-v2-coreml/micro");
        // The store is created by its member initializer, before this body runs, but reads the
        // bundles here, after they have been written to the cache folder.
        store_->loadIfNeeded();
    }

    // A new synthesizer is made per call over the shared store, so nothing but the arguments and
    // the scripts can make two calls differ. All tokens have the same id, since the tests depend
    // on their number.
    std::vector<float> synthesize(std::size_t tokens, float noiseScale = 0.667f, float speed = 1.0f,
                                  std::uint64_t seed = 0) const {
        return MurrelSynthesizer(store_, MurrelVariant::micro)
            .synthesize(std::vector<std::int32_t>(tokens, 43), noiseScale, speed, seed);
    }
    MurrelError failure(std::size_t tokens, float speed = 1.0f) const {
        try {
            synthesize(tokens, 0.667f, speed);
        } catch (const MurrelError& error) {
            return error;
        }
        ADD_FAILURE() << "no error";
        return MurrelError::notInitialized();
    }
    // The values are flat, channel after channel: with a bucket of 256 frames, frame f of channel
    // c is at c * 256 + f.
    std::vector<double> latent(std::size_t call) const {
        return models_.synthesizer().calls().at(call).inputs.at("z_p").values;
    }
    // The synthesizer answers these samples whatever it is fed.
    void answer(std::vector<double> samples) {
        models_.synthesizer().setScript([samples](const FakeModelBackend::Request&) {
            platform::DictionaryFeatureProvider outputs;
            outputs.set("audio", platform::FeatureValue(FakeModelBackend::array(
                                     MultiArrayDataType::float32, {1, samples.size()}, samples)));
            return outputs;
        });
    }

    tamsel::testing::ScriptedMurrelModels models_;
    std::shared_ptr<MurrelModelStore> store_ =
        std::make_shared<MurrelModelStore>(MurrelVariant::micro, modelsRoot(), platform::ComputeUnits::all);
};

TEST_F(MurrelSynthesizerTest, TokenCountsMustFitTheEncoder) {
    // Both limits are checked from outside, with 513 and 0 tokens, and the upper one also from
    // inside with 512.
    EXPECT_EQ(failure(513).description(),
              "Murrel input processing failed: token count 513 out of range (1...512)");
    EXPECT_EQ(failure(0).description(),
              "Murrel input processing failed: token count 0 out of range (1...512)");
    // 512 tokens of 2 frames fill 1024.
    EXPECT_EQ(synthesize(512).size(), 1024U * 256);
    const FakeModelBackend::Call call = models_.encoder().calls().back();
    EXPECT_EQ(call.inputs.at("tokens").shape, (std::vector<std::size_t>{1, 512}));
    EXPECT_EQ(call.inputs.at("x_mask").shape, (std::vector<std::size_t>{1, 1, 512}));
}

TEST_F(MurrelSynthesizerTest, TheSeedFixesTheLatentNoiseUnlessItIsScaledAway) {
    synthesize(3, 0.667f, 1.0f, 0);
    // Seed 0 is replaced by this constant, so the first two runs have the same noise, while seed 1
    // has its own.
    synthesize(3, 0.667f, 1.0f, 0x9E3779B97F4A7C15ULL);
    synthesize(3, 0.667f, 1.0f, 1);
    EXPECT_EQ(latent(0), latent(1));
    EXPECT_NE(latent(0), latent(2));
    // The first draw of the default seed is 1.2786335 (the cosine of the first pair, the sine next).
    EXPECT_NEAR(latent(0)[0], 0.25 + 0.667 * 1.2786335, 1e-5);
    // Index 256 is channel 1 of the first frame, and it holds the second draw: noise is drawn
    // across the channels of a frame before the next frame.
    EXPECT_NEAR(latent(0)[256], 0.25 + 0.667 * 0.2143410, 1e-5);
    // Frames past the 6 predicted ones stay zero, and their mask too.
    EXPECT_EQ(latent(0)[6], 0);
    const std::vector<double> mask = models_.synthesizer().calls().at(0).inputs.at("y_mask").values;
    EXPECT_EQ(mask[5], 1);
    EXPECT_EQ(mask[6], 0);

    synthesize(3, 0, 1.0f, 5);
    synthesize(3, 0, 1.0f, 6);
    EXPECT_EQ(latent(3), latent(4));
    // At noise scale 0 the latent is the bare mean, whatever the seed.
    EXPECT_EQ(latent(3)[0], 0.25);
}

TEST_F(MurrelSynthesizerTest, AudioIsTrimmedFadedAndClamped) {
    // 3 tokens of 2 frames: at most 1536 samples are kept.
    answer(std::vector<double>(2000, 0.5));
    // The limit is 3 * 2 * 256 = 1536, so the last 464 of the 2000 samples are cut.
    EXPECT_EQ(synthesize(3).size(), 1536U);

    answer(std::vector<double>(200, 0.5));
    std::vector<float> faded = synthesize(3);
    ASSERT_EQ(faded.size(), 200U);
    EXPECT_EQ(faded[0], 0);
    EXPECT_EQ(faded[199], 0);
    // 200 samples are too short for two full fades of 120, so each takes half the length, 100:
    // sample 50 is 0.5 * 50 / 100, and samples 99 and 100 mirror each other.
    EXPECT_FLOAT_EQ(faded[50], 0.25f);
    EXPECT_FLOAT_EQ(faded[99], 0.495f);
    EXPECT_FLOAT_EQ(faded[100], 0.495f);

    answer(std::vector<double>(1000, 0.5));
    faded = synthesize(3);
    // With room for the full fade, sample 119 is the last one scaled and sample 120 has its full
    // value.
    EXPECT_FLOAT_EQ(faded[119], 0.5f * 119 / 120);
    EXPECT_EQ(faded[120], 0.5f);

    std::vector<double> loud(600, 3.0);
    // The samples looked at lie well inside the 600, where no fade reaches. NaN comes out as -1,
    // like the value far below the range, and 3 as 1.
    loud[300] = std::numeric_limits<double>::quiet_NaN();
    loud[301] = -7;
    answer(loud);
    const std::vector<float> clamped = synthesize(3);
    EXPECT_EQ(clamped[299], 1.0f);
    EXPECT_EQ(clamped[300], -1.0f);
    EXPECT_EQ(clamped[301], -1.0f);
}

TEST_F(MurrelSynthesizerTest, DurationsAreCheckedBeforeTheyBecomeFrames) {
    // Speed 2 halves each duration: one frame per token.
    EXPECT_EQ(synthesize(3, 0.667f, 2.0f).size(), 3U * 256);
    // A duration of about 2e30 frames does not fit an integer, so it must be recognized as too
    // long before it is converted.
    EXPECT_EQ(failure(3, 1e-30f).errorCase(), MurrelError::Case::durationOverflow);
    EXPECT_EQ(failure(3, 0.0f).errorCase(), MurrelError::Case::inputProcessingFailed);
    EXPECT_EQ(failure(3, std::numeric_limits<float>::infinity()).errorCase(),
              MurrelError::Case::inputProcessingFailed);
    // A negative speed makes the durations negative; they count as no frames and not as an
    // overflow.
    EXPECT_EQ(failure(3, -1.0f).description(),
              "Murrel input processing failed: predicted zero total duration");
    models_.setLogDuration(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(failure(3).errorCase(), MurrelError::Case::inputProcessingFailed);
    // 3 tokens of 700 frames overflow before any bucket is asked for.
    models_.setLogDuration(std::log(700.0));
    EXPECT_EQ(failure(3).description(),
              "Predicted duration 2100 frames exceeds the largest bucket (2048); shorten the input chunk.");
    // The one call is from the run at speed 2; none of the failures got as far as the waveform
    // model.
    EXPECT_EQ(models_.synthesizer().calls().size(), 1U);
}

TEST_F(MurrelSynthesizerTest, EncoderOutputsMustBeThereAndLargeEnough) {
    models_.encoder().setScript([](const FakeModelBackend::Request&) {
        platform::DictionaryFeatureProvider outputs;
        // Ten values are far fewer than the 192 * 512 = 98304 needed. The other two outputs have
        // their full size, so the error has to name this one.
        outputs.set("m_p", platform::FeatureValue(FakeModelBackend::array(
                               MultiArrayDataType::float32, {1, 10}, std::vector<double>(10, 0))));
        outputs.set("logs_p",
                    platform::FeatureValue(FakeModelBackend::array(MultiArrayDataType::float32, {1, 192, 512},
                                                                   std::vector<double>(192 * 512, 0))));
        outputs.set("logw", platform::FeatureValue(FakeModelBackend::array(
                                MultiArrayDataType::float32, {1, 1, 512}, std::vector<double>(512, 0))));
        return outputs;
    });
    const MurrelError small = failure(3);
    EXPECT_EQ(small.errorCase(), MurrelError::Case::predictionFailed);
    EXPECT_NE(small.description().find("'m_p'"), std::string::npos) << small.description();
}

} // namespace
} // namespace sonqua
