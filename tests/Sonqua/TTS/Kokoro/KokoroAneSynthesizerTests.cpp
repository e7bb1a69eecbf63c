/*
 * Drives the speech synthesis chain with scripted models and checks what the stages are fed, what
 * the result carries and how failures surface. A test first sets up durations, a stage script or a
 * bundle, then calls run() or failure(), which fill a temporary folder with bundles and pass a
 * table over that folder to the synthesizer. The scripted models record their calls, so the test
 * can afterwards compare stage order, input names, shapes, element types and values. Stage names,
 * duration rounding and array allocation are checked directly, without the fixture.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneSynthesizer.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stop_token>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/CancellationError.h"
#include "Platform/ML/MultiArrayLayout.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "Sonqua/TTS/Kokoro/KokoroAneArrays.h"
#include "Sonqua/TTS/Kokoro/KokoroAneStage.h"
#include "tests/Support/FakeModelBackend.h"
#include "tests/Support/ScriptedKokoroModels.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using platform::MultiArrayDataType;
using tamsel::testing::ScriptedKokoroModels;

class KokoroAneSynthesizerTest : public ::testing::Test {
protected:
    // The two vectors hold different values, so the later check for 0.25 on the noise stage would
    // notice if they were swapped. Both values are exact in half precision and survive conversion
    // unchanged.
    KokoroAneSynthesizerTest() : styleS(128, 0.5f), styleTimbre(128, 0.25f) {}

    // Writes the bundles that are not on disk yet, then synthesizes the four ids at speed 1.25.
    // Stages in `missing` are not written, but a bundle already in the folder is not deleted
    // either.
    KokoroAneSynthesisResult run(const std::set<KokoroAneStage>& missing = {}, std::stop_token stop = {}) {
        for (KokoroAneStage stage : KokoroAneStage::allCases()) {
            // A bundle that the test wrote itself beforehand is kept, which is how a stage with a
            // reduced output set gets into the chain. It also lets one test call run() several
            // times on the same folder.
            if (!missing.contains(stage) &&
                !std::filesystem::exists(folder_.path() / std::string(stage.bundleName()))) {
                models_.writeStage(folder_.path(), stage);
            }
        }
        const ScriptedKokoroModels::Table table(folder_.path());
        return KokoroAneSynthesizer::synthesize(ids, styleS, styleTimbre, 1.25f, table, stop);
    }
    // Turns the expected exception into a value, so a test can check several of its properties. An
    // exception of another type passes through and fails the test.
    KokoroAneError failure(const std::set<KokoroAneStage>& missing = {}) {
        try {
            run(missing);
        } catch (const KokoroAneError& error) {
            return error;
        }
        // ADD_FAILURE is non-fatal and lets the function go on, so a placeholder error has to be
        // returned after it.
        ADD_FAILURE() << "no KokoroAneError";
        return KokoroAneError::downloadFailed("");
    }
    // Finds the first recorded call of a stage. The reference points into `calls`, so the caller
    // keeps that vector in a local variable for as long as it uses the result.
    const ScriptedKokoroModels::Call& callOf(const std::vector<ScriptedKokoroModels::Call>& calls,
                                             KokoroAneStage stage) {
        for (const auto& call : calls) {
            if (call.stage == stage) {
                return call;
            }
        }
        ADD_FAILURE() << "no call of " << stage.rawValue();
        return calls.front();
    }

    // Four ids, with 0 at both ends. The scripted durations below have four entries to match, one
    // per id.
    std::vector<std::int32_t> ids{0, 5, 6, 0};
    std::vector<float> styleS;
    std::vector<float> styleTimbre;
    ScriptedKokoroModels models_;
    tamsel::testing::TemporaryDirectory folder_;
};

// The bundle name can't be derived from the raw value by a fixed pattern: noise and tail carry a
// "_v2" suffix while the others don't. A raw value with different casing gives nullopt.
TEST(KokoroAneStageTest, StagesRunInChainOrderWithTheirBundlesAndCaseSensitiveNames) {
    std::vector<std::string> names;
    for (KokoroAneStage stage : KokoroAneStage::allCases()) {
        names.push_back(std::string(stage.rawValue()) + " " + std::string(stage.bundleName()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{
                         "albert KokoroAlbert.mlmodelc", "postAlbert KokoroPostAlbert.mlmodelc",
                         "alignment KokoroAlignment.mlmodelc", "prosody KokoroProsody.mlmodelc",
                         "noise KokoroNoise_v2.mlmodelc", "vocoder KokoroVocoder.mlmodelc",
                         "tail KokoroTail_v2.mlmodelc"}));
    EXPECT_EQ(KokoroAneStage::fromRawValue("tail"), KokoroAneStage::tail);
    EXPECT_EQ(KokoroAneStage::fromRawValue("Tail"), std::nullopt);
}

TEST(KokoroAneSynthesizerDurationsTest, RoundHalvesAwayFromZeroAndClampToOneAndTwoThousand) {
    // Rounding comes before clamping: 0.4 rounds to 0 and is raised to 1, -0.7 rounds to -1 and is
    // raised to 1, and 3000 is cut to 2000. 2.5 becomes 3, which rounding half to even would make
    // 2.
    const std::vector<float> raw{0.4f, 1.5f, 2.5f, 3000.0f, -0.7f, 1.49f, 2000.4f};
    EXPECT_EQ(KokoroAneSynthesizer::predictedDurations(raw),
              (std::vector<std::int32_t>{1, 2, 3, 2000, 1, 1, 2000}));
    EXPECT_TRUE(KokoroAneSynthesizer::predictedDurations({}).empty());
    // Infinity is rejected like NaN instead of being clamped to 2000. The valid 1.0 in front shows
    // that one bad entry fails the whole vector.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        const std::vector<float> values{1.0f, bad};
        try {
            KokoroAneSynthesizer::predictedDurations(values);
            ADD_FAILURE() << bad;
        } catch (const KokoroAneError& error) {
            EXPECT_EQ(error.errorCase(), KokoroAneError::Case::nonFiniteModelOutput);
            EXPECT_EQ(error.message(), "postAlbert");
            EXPECT_EQ(error.details(), (std::vector<std::string>{"duration"}));
        }
    }
}

TEST(KokoroAneArraysTest, ArraysAreAlignedZeroFilledAndCarrySpareBytes) {
    const auto array = KokoroAneArrays::makeArray({2, 3, 5}, MultiArrayDataType::float16);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array->dataPointer()) % 64, 0u);
    // 30 elements of 2 bytes take 60 bytes, so the storage must hold at least 16444 bytes.
    EXPECT_GE(array->storageByteCount(), 30u * 2 + 16384);
    EXPECT_EQ(array->strides(), (std::vector<std::size_t>{15, 5, 1}));
    const auto* bytes = static_cast<const unsigned char*>(array->dataPointer());
    // The loop runs over the full storage, so the spare bytes behind the elements must be zero as
    // well.
    for (std::size_t index = 0; index < array->storageByteCount(); ++index) {
        ASSERT_EQ(bytes[index], 0) << index;
    }
    // Shape {1, 4} needs four values, so three are refused.
    const std::vector<std::int32_t> three{1, 2, 3};
    EXPECT_THROW(KokoroAneArrays::int32Array({1, 4}, three), std::invalid_argument);
    // 0.1 has no exact half and comes back as the nearest one, 0.0999755859375. 65504 is the
    // largest finite half and comes back unchanged.
    const std::vector<float> halves{0.1f, 65504.0f};
    EXPECT_EQ(KokoroAneArrays::readFloats(*KokoroAneArrays::float16Array({2}, halves)),
              (std::vector<float>{0.0999755859375f, 65504.0f}));
}

TEST_F(KokoroAneSynthesizerTest, EachStageGetsItsNamesAndElementTypesAndTheResultCarriesTheChainsFigures) {
    styleS.assign(128, 0.0f);
    // A value that half precision can't hold exactly, so the check on "style_s" below proves that
    // the conversion took place.
    styleS[0] = 0.1f;
    // These become 1, 2, 3 and 3 frames, 9 in total, which the frame and sample counts below rely
    // on.
    models_.setDurations({0.4, 1.5, 2.5, 3.2});
    const KokoroAneSynthesisResult result = run();

    EXPECT_EQ(models_.stagesRun(), (std::vector<KokoroAneStage>(KokoroAneStage::allCases().begin(),
                                                                KokoroAneStage::allCases().end())));
    const auto calls = models_.calls();
    // Reduces a call to its input names and element types. Comparing whole maps also catches an
    // input that is missing or superfluous.
    const auto types = [](const ScriptedKokoroModels::Call& call) {
        std::map<std::string, MultiArrayDataType> named;
        for (const auto& [name, array] : call.inputs) {
            named.emplace(name, array.dataType);
        }
        return named;
    };
    const MultiArrayDataType f16 = MultiArrayDataType::float16;
    const MultiArrayDataType f32 = MultiArrayDataType::float32;
    const MultiArrayDataType i32 = MultiArrayDataType::int32;
    using Types = std::map<std::string, MultiArrayDataType>;
    EXPECT_EQ(types(callOf(calls, KokoroAneStage::albert)),
              (Types{{"input_ids", i32}, {"attention_mask", i32}}));
    EXPECT_EQ(types(callOf(calls, KokoroAneStage::postAlbert)), (Types{{"bert_dur", f16},
                                                                       {"input_ids", i32},
                                                                       {"style_s", f16},
                                                                       {"speed", f16},
                                                                       {"attention_mask", i32}}));
    EXPECT_EQ(types(callOf(calls, KokoroAneStage::alignment)),
              (Types{{"pred_dur", i32}, {"d", f16}, {"t_en", f16}}));
    EXPECT_EQ(types(callOf(calls, KokoroAneStage::prosody)), (Types{{"en", f16}, {"style_s", f16}}));
    // The element type depends on the receiving stage, not on the input name: "F0_curve" and
    // "style_timbre" are float32 here but float16 for the vocoder.
    EXPECT_EQ(types(callOf(calls, KokoroAneStage::noise)), (Types{{"F0_curve", f32}, {"style_timbre", f32}}));
    EXPECT_EQ(types(callOf(calls, KokoroAneStage::vocoder)), (Types{{"asr", f16},
                                                                    {"F0_curve", f16},
                                                                    {"N_pred", f16},
                                                                    {"x_source_0", f16},
                                                                    {"x_source_1", f16},
                                                                    {"style_timbre", f16}}));
    EXPECT_EQ(types(callOf(calls, KokoroAneStage::tail)), (Types{{"x_pre", f32}}));

    const auto& albert = callOf(calls, KokoroAneStage::albert).inputs;
    EXPECT_EQ(albert.at("input_ids").values, (std::vector<double>{0, 5, 6, 0}));
    EXPECT_EQ(albert.at("input_ids").shape, (std::vector<std::size_t>{1, 4}));
    // The mask is 1 at all four positions, including the two ids that are 0.
    EXPECT_EQ(albert.at("attention_mask").values, (std::vector<double>{1, 1, 1, 1}));
    const auto& postAlbert = callOf(calls, KokoroAneStage::postAlbert).inputs;
    EXPECT_EQ(postAlbert.at("speed").values, (std::vector<double>{1.25}));
    EXPECT_EQ(postAlbert.at("style_s").shape, (std::vector<std::size_t>{1, 128}));
    EXPECT_EQ(postAlbert.at("style_s").values[0], 0.0999755859375);
    const auto& alignment = callOf(calls, KokoroAneStage::alignment).inputs;
    EXPECT_EQ(alignment.at("pred_dur").values, (std::vector<double>{1, 2, 3, 3}));
    EXPECT_EQ(alignment.at("pred_dur").shape, (std::vector<std::size_t>{1, 4}));
    EXPECT_EQ(callOf(calls, KokoroAneStage::noise).inputs.at("style_timbre").values,
              std::vector<double>(128, 0.25));

    EXPECT_EQ(result.sampleRate, 24000);
    EXPECT_EQ(result.encoderTokens, 4);
    EXPECT_EQ(result.acousticFrames, 9);
    EXPECT_EQ(result.inputIds, ids);
    EXPECT_EQ(result.predictedDurations, (std::vector<std::int32_t>{1, 2, 3, 3}));
    // The scripted tail gives one sample per column of "x_pre": 10 samples × 9 frames.
    EXPECT_EQ(result.samples, std::vector<float>(90, 0.125f));
    EXPECT_DOUBLE_EQ(result.durationSeconds(), 90.0 / 24000.0);
    EXPECT_EQ(result.normalizedText, std::nullopt);
    EXPECT_TRUE(result.phonemes.empty());
    // Real timings vary between runs, so the test checks a relation that holds for any of them:
    // the total is no smaller than one of its parts.
    EXPECT_GE(result.timings.totalMs(), result.timings.vocoder);
}

TEST_F(KokoroAneSynthesizerTest, TwoThousandFramesPassAndOneMoreFails) {
    // The last duration, 0, is raised to 1, so the sum is 998 + 1000 + 1 + 1 = 2000, exactly the
    // cap.
    models_.setDurations({998, 1000, 1, 0});
    EXPECT_EQ(run().acousticFrames, 2000);
    // 0.2 rounds to 0 and is raised to 1, giving 1000 + 1000 + 1 + 1 = 2002. The cap applies to
    // the sum of the clamped durations, not to the raw model output.
    models_.setDurations({1000, 1000, 1, 0.2});
    const KokoroAneError error = failure();
    EXPECT_EQ(error.errorDescription(),
              "KokoroAne PostAlbert produced T_a=2002 frames > MAX_FRAMES=2000. Chunk the input.");
    EXPECT_EQ(error.count(), 2002);
    EXPECT_EQ(error.cap(), 2000);
}

TEST_F(KokoroAneSynthesizerTest, AShortStyleFailsBeforeAnyModelAndStyleSIsNamedFirst) {
    // Both vectors are wrong at once, so the first message shows which check comes first. Once
    // style_s is back at 128, the same call reports style_timbre.
    styleS.resize(127);
    styleTimbre.resize(3);
    EXPECT_EQ(failure().errorDescription(),
              "KokoroAne voice pack is invalid: style_s must be length 128, got 127");
    styleS.resize(128);
    EXPECT_EQ(failure().errorDescription(),
              "KokoroAne voice pack is invalid: style_timbre must be length 128, got 3");
    EXPECT_TRUE(models_.calls().empty());
}

// A missing bundle is reported when the chain reaches its stage, not up front, so the five earlier
// stages have already run.
TEST_F(KokoroAneSynthesizerTest, AMissingVocoderFailsAfterTheFirstFiveStages) {
    const KokoroAneError error = failure({KokoroAneStage::vocoder});
    EXPECT_EQ(error.errorCase(), KokoroAneError::Case::modelNotLoaded);
    EXPECT_EQ(error.message(), "KokoroVocoder.mlmodelc");
    EXPECT_EQ(models_.stagesRun(),
              (std::vector<KokoroAneStage>{KokoroAneStage::albert, KokoroAneStage::postAlbert,
                                           KokoroAneStage::alignment, KokoroAneStage::prosody,
                                           KokoroAneStage::noise}));
}

TEST_F(KokoroAneSynthesizerTest, AMissingOutputAndAFailingModelNameTheirStage) {
    // Writes the prosody bundle without its "N" output. run() finds it on disk and leaves it as it
    // is.
    models_.writeStage(folder_.path(), KokoroAneStage::prosody, {"N"});
    EXPECT_EQ(
        failure().errorDescription(),
        "KokoroAne stage 'prosody' returned unexpected shape (expected MLMultiArray for 'N', got nil).");

    // With the reduced bundle gone, the next run() writes a regular one, and the alignment script
    // becomes the cause of the failure.
    std::filesystem::remove_all(folder_.path() / "KokoroProsody.mlmodelc");
    models_.setScript(KokoroAneStage::alignment,
                      [](const platform::DictionaryFeatureProvider&) -> ScriptedKokoroModels::Outputs {
                          throw std::runtime_error("alignment broke");
                      });
    // The model's own exception is wrapped: the error names the stage and keeps the original text
    // as its underlying description.
    const KokoroAneError failed = failure();
    EXPECT_EQ(failed.errorCase(), KokoroAneError::Case::predictionFailed);
    EXPECT_EQ(failed.message(), "alignment");
    EXPECT_EQ(failed.underlyingDescription(), "alignment broke");
}

TEST_F(KokoroAneSynthesizerTest, AStridedOutputIsCopiedByValue) {
    // "d" comes back as the transpose of a dense [1, 2, 4] block: element (0, t, c) lies at c·4 + t.
    models_.setScript(KokoroAneStage::postAlbert, [](const platform::DictionaryFeatureProvider&) {
        const auto block = tamsel::testing::FakeModelBackend::array(MultiArrayDataType::float32, {1, 2, 4},
                                                                    {0, 1, 2, 3, 10, 11, 12, 13});
        return ScriptedKokoroModels::Outputs{
            {"duration",
             tamsel::testing::FakeModelBackend::array(MultiArrayDataType::float32, {1, 4}, {1, 1, 1, 1})},
            {"d", platform::MultiArray::view(*block, 0, {1, 4, 2}, {8, 1, 4})},
            {"t_en", tamsel::testing::FakeModelBackend::array(MultiArrayDataType::float16, {1, 2, 4}, {})}};
    });
    run();
    const auto calls = models_.calls();
    const auto& d = callOf(calls, KokoroAneStage::alignment).inputs.at("d");
    EXPECT_EQ(d.shape, (std::vector<std::size_t>{1, 4, 2}));
    // Reading in logical order gives 0, 10, 1, 11 and so on. A plain copy of the memory block
    // would give 0, 1, 2, 3 instead.
    EXPECT_EQ(d.values, (std::vector<double>{0, 10, 1, 11, 2, 12, 3, 13}));
}

TEST_F(KokoroAneSynthesizerTest, CancellingDuringProsodyStopsBeforeNoise) {
    std::stop_source stop;
    models_.setScript(KokoroAneStage::prosody, [&](const platform::DictionaryFeatureProvider&) {
        // The stop is requested while prosody is predicting. That stage still counts as run, and
        // the chain ends with CancellationError, not a KokoroAneError, before noise starts.
        stop.request_stop();
        return ScriptedKokoroModels::Outputs{
            {"F0", tamsel::testing::FakeModelBackend::array(MultiArrayDataType::float32, {1, 4}, {})},
            {"N", tamsel::testing::FakeModelBackend::array(MultiArrayDataType::float16, {1, 4}, {})}};
    });
    EXPECT_THROW(run({}, stop.get_token()), platform::CancellationError);
    EXPECT_EQ(models_.stagesRun().back(), KokoroAneStage::prosody);
    EXPECT_EQ(models_.stagesRun().size(), 4u);
}

} // namespace
} // namespace sonqua
