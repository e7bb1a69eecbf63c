/*
 * Checks the steps around the TDT decoder's model calls: bringing a decoder projection into one
 * layout, feeding the joint network, and refusing malformed replies from it or from the prediction
 * network. The projection and provider tests call their subject directly. The others copy a
 * scripted recognizer's model set, swap one model for a fake with a chosen interface and reply,
 * load the set back and run a whole decoding. Failures are compared by their full message, and "no
 * ASRError" stands for a decoding that threw no such error.
 */
#include "Sonqua/ASR/Decoding/TdtModelInference.h"

#include <gtest/gtest.h>

#include "Sonqua/ASR/Decoding/ReusableJointInputProvider.h"
#include "Sonqua/Shared/ML/ANEMemoryUtils.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Sonqua/ASR/ScriptedRecognizer.h"
#include "tests/Support/FakeModelBackend.h"
#include "tests/Support/FakeModelBundle.h"

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;
using sonqua::Language;
using sonqua::TdtModelInference;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::FakeModelBackend;
using tamsel::testing::FakeModelBundle;
using tamsel::testing::ScriptedRecognizer;
using tamsel::testing::ScriptedTdtSignal;
using tamsel::testing::TemporaryDirectory;
using Shape = std::vector<std::size_t>;

// Fills an array with its linear index modulo 640. With 640 elements every value is distinct, so a
// reordered, dropped or repeated element shows up in a comparison.
std::shared_ptr<MultiArray> counting(Shape shape, MultiArrayDataType type = MultiArrayDataType::float32) {
    auto array = MultiArray::make(std::move(shape), type);
    for (std::size_t i = 0; i < array->count(); ++i)
        array->setNumber(i, static_cast<double>(i % 640));
    return array;
}

TEST(TdtModelInferenceTest, ProjectionsOfEitherLayoutNormalizeToTheSameDecoderStep) {
    const auto expected = FakeModelBackend::values(*counting({1, 640, 1}));
    // Both shapes hold the same 640 values in the same linear order; only the place of the hidden
    // axis differs. The result must therefore be identical, with the hidden axis in the middle.
    for (const Shape& shape : {Shape{1, 1, 640}, Shape{1, 640, 1}}) {
        const auto step = TdtModelInference::normalizeDecoderProjection(*counting(shape));
        EXPECT_EQ(step->shape(), (Shape{1, 640, 1}));
        // Equal shape and values do not prove an equal memory layout, so the strides are compared
        // too.
        EXPECT_EQ(step->strides(), sonqua::ANEMemoryUtils::rowStrides(Shape{1, 640, 1}));
        EXPECT_EQ(FakeModelBackend::values(*step), expected);
    }

    struct Case {
        Shape shape;
        MultiArrayDataType type;
        std::string message;
    };
    const auto f32 = MultiArrayDataType::float32;
    // With {1, 640, 640} either trailing axis could be the hidden one, and the error is about the
    // other not being 1. {1, 512, 1} has no axis of 640 at all, so it is reported as a wrong
    // hidden size. The float16 case has a valid shape, which leaves the type as the only reason to
    // refuse it.
    const Case cases[] = {
        {{1, 640, 640}, f32, "Decoder projection time axis must be 1: [1, 640, 640]"},
        {{1, 2, 640}, f32, "Decoder projection time axis must be 1: [1, 2, 640]"},
        {{1, 512, 1}, f32, "Decoder projection hidden size mismatch: [1, 512, 1]"},
        {{1, 640, 1}, MultiArrayDataType::float16, "Unsupported decoder projection type: float16"},
        {{640, 1}, f32, "Invalid decoder projection rank: [640, 1]"},
        {{2, 640, 1}, f32, "Unsupported decoder batch dimension: 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(asrErrorMessage([&] {
                      TdtModelInference::normalizeDecoderProjection(*MultiArray::make(c.shape, c.type));
                  }),
                  "ASR processing failed: " + c.message);
    // The second argument is a destination supplied by the caller. The projection is valid here,
    // so the error comes from the destination's shape alone, and the message writes that shape
    // with x between the sizes.
    EXPECT_EQ(asrErrorMessage([&] {
                  TdtModelInference::normalizeDecoderProjection(*counting({1, 640, 1}),
                                                                MultiArray::make({1, 640, 2}, f32));
              }),
              "ASR processing failed: Prepared decoder step shape mismatch: 1x640x2");
}

TEST(TdtModelInferenceTest, TheJointInputProviderHasItsTwoInputsOnly) {
    const auto encoder = MultiArray::make({1, 1024, 1}, MultiArrayDataType::float32);
    const auto decoder = MultiArray::make({1, 640, 1}, MultiArrayDataType::float32);
    const sonqua::ReusableJointInputProvider provider(encoder, decoder);
    EXPECT_EQ(provider.featureNames(), (std::set<std::string>{"decoder_step", "encoder_step"}));
    // These compare pointers, so the provider must hand back the very arrays it was given and not
    // copies with equal contents.
    EXPECT_EQ(provider.multiArray("encoder_step"), encoder);
    EXPECT_EQ(provider.multiArray("decoder_step"), decoder);
    // A name that is merely close to an input's name gives an empty value, not an error.
    EXPECT_FALSE(provider.featureValue("encoder"));
}

// The scripted set with its joint replaced by one whose outputs are given.
struct FakeJoint {
    using Output = std::tuple<std::string, MultiArrayDataType, Shape, std::vector<double>>;

    // Builds a joint that declares exactly the given outputs and replies with their values, then
    // puts it into the recognizer's set. One list drives both the declaration and the reply, so
    // leaving an output out removes it from both.
    explicit FakeJoint(std::vector<Output> outputs) {
        FakeModelBundle bundle;
        bundle.backend(backend.name())
            .input("encoder_step", MultiArrayDataType::float32, {1, 1024, 1})
            .input("decoder_step", MultiArrayDataType::float32, {1, 640, 1});
        FakeModelBackend::Outputs values;
        for (const auto& [name, type, shape, given] : outputs) {
            bundle.output(name, type, shape);
            values[name] = given;
        }
        // The values are captured by copy because the script runs during a later decode, when this
        // constructor's locals are gone.
        backend.setScript([values](const FakeModelBackend::Request& request) {
            platform::DictionaryFeatureProvider result;
            for (const auto& [name, given] : values)
                result.set(name, platform::FeatureValue(request.output(name, given)));
            return result;
        });
        // This is a copy of the loaded set. Only the joint is replaced, so the other scripted
        // models stay in use once the set is loaded again.
        auto models = *recognizer.manager.asrModels();
        models.joint = platform::Model::load(bundle.writeCompiled(directory.path(), "JointDecisionv3"));
        recognizer.manager.loadModels(models);
    }

    // Runs one decoding over 16000 samples and returns the error's message, or "no ASRError".
    // Without an argument no language hint is passed, which decides whether the top-K outputs are
    // looked at.
    std::string decodeError(std::optional<Language> language = std::nullopt) {
        return asrErrorMessage([&] { recognizer.decode(ScriptedTdtSignal(16000), {.language = language}); });
    }

    ScriptedRecognizer recognizer;
    FakeModelBackend backend;
    TemporaryDirectory directory;
};

TEST(TdtModelInferenceTest, MalformedJointOutputsEndTheDecoding) {
    const auto i32 = MultiArrayDataType::int32;
    const auto f32 = MultiArrayDataType::float32;
    // These parts make a well-formed reply, and each case below drops or replaces something. The
    // ids and logits differ in length, 5 against 4, so using both as they stand gives the length
    // mismatch.
    const FakeJoint::Output tokenId{"token_id", i32, {1, 1, 1}, {8192}};
    const FakeJoint::Output tokenProb{"token_prob", f32, {1, 1, 1}, {1}};
    const FakeJoint::Output duration{"duration", i32, {1, 1, 1}, {1}};
    const FakeJoint::Output ids{"top_k_ids", i32, {1, 1, 5}, {8192, 1, 2, 3, 4}};
    const FakeJoint::Output logits{"top_k_logits", f32, {1, 1, 4}, {1, 2, 3, 4}};
    struct Case {
        std::vector<FakeJoint::Output> outputs;
        std::optional<Language> language;
        std::string message;
    };
    // Cases about top-K outputs pass a language, since those outputs are ignored without one. The
    // two type cases keep the lengths equal, 4 with 4 and 5 with 5, so that only the type is
    // wrong. Their messages end in the raw number of the type received: 65568 for float32 and
    // 131104 for int32.
    const Case cases[] = {
        {{tokenProb, duration}, {}, "Joint decision output missing token_id"},
        {{tokenId, duration}, {}, "Joint decision output missing token_prob"},
        {{tokenId, tokenProb}, {}, "Joint decision output missing duration"},
        {{tokenId, {"token_prob", f32, {2}, {1, 1}}, duration},
         {},
         "Joint decision returned unexpected tensor shapes"},
        {{tokenId, tokenProb, duration, ids},
         Language::english,
         "Joint decision top-K outputs must be present as a pair (top_k_ids + top_k_logits)"},
        {{tokenId, tokenProb, duration, ids, logits},
         Language::english,
         "Joint decision top-K length mismatch: 5 vs 4"},
        {{tokenId, tokenProb, duration, {"top_k_ids", f32, {1, 1, 4}, {}}, logits},
         Language::english,
         "Expected Int32 for top_k_ids, got 65568"},
        {{tokenId, tokenProb, duration, ids, {"top_k_logits", i32, {1, 1, 5}, {}}},
         Language::english,
         "Expected Float32 for top_k_logits, got 131104"},
        {{tokenId, tokenProb, {"duration", i32, {1, 1, 1}, {5}}}, {}, "Duration bin index out of range: 5"},
    };
    for (const Case& c : cases) {
        // A new recognizer and joint for each case keep decoder state from one failed decoding out
        // of the next.
        FakeJoint joint(c.outputs);
        EXPECT_EQ(joint.decodeError(c.language), "ASR processing failed: " + c.message);
    }
}

TEST(TdtModelInferenceTest, TopKOutputsAreReadOnlyWhenALanguageAsksForThem) {
    const auto i32 = MultiArrayDataType::int32;
    const auto f32 = MultiArrayDataType::float32;
    // Mismatched top-K outputs do not matter without a language hint, and a joint without any
    // top-K outputs decodes with one.
    FakeJoint mismatched({{"token_id", i32, {1, 1, 1}, {8192}},
                          {"token_prob", f32, {1, 1, 1}, {1}},
                          {"duration", i32, {1, 1, 1}, {1}},
                          {"top_k_ids", i32, {1, 1, 5}, {}},
                          {"top_k_logits", f32, {1, 1, 4}, {}}});
    // The same lengths, 5 and 4, fail in the test above when a language is given.
    EXPECT_EQ(mismatched.decodeError(), "no ASRError");
    FakeJoint plain({{"token_id", i32, {1, 1, 1}, {8192}},
                     {"token_prob", f32, {1, 1, 1}, {1}},
                     {"duration", i32, {1, 1, 1}, {1}}});
    // Leaving out both top-K outputs is allowed even with a hint; only one without the other is an
    // error.
    EXPECT_EQ(plain.decodeError(Language::french), "no ASRError");
}

TEST(TdtModelInferenceTest, APredictionNetworkWithoutProjectionFails) {
    ScriptedRecognizer recognizer;
    FakeModelBackend backend;
    TemporaryDirectory directory;
    const auto f32 = MultiArrayDataType::float32;
    // The reply holds the hidden state alone, matching the interface declared below, which has no
    // projection output.
    backend.setScript([](const FakeModelBackend::Request& request) {
        platform::DictionaryFeatureProvider outputs;
        outputs.set("h_out", platform::FeatureValue(request.output("h_out", {})));
        return outputs;
    });
    auto models = *recognizer.manager.asrModels();
    models.decoder = platform::Model::load(FakeModelBundle()
                                               .backend(backend.name())
                                               .input("targets", MultiArrayDataType::int32, {1, 1})
                                               .input("h_in", f32, {2, 1, 640})
                                               .output("h_out", f32, {2, 1, 640})
                                               .writeCompiled(directory.path(), "Decoder"));
    // Loading is expected to accept this decoder. The missing projection is reported only once a
    // decoding runs it.
    recognizer.manager.loadModels(models);
    EXPECT_EQ(asrErrorMessage([&] { recognizer.decode(ScriptedTdtSignal(16000)); }),
              "ASR processing failed: Invalid decoder output");
    // The state took the network's new hidden values through the output backing.
    ASSERT_EQ(backend.calls().size(), 1u);
    // The single call shows that decoding stopped at the first prediction without a retry. That
    // call was fed 8192, the id put in before any token has been decoded.
    EXPECT_EQ(backend.calls()[0].inputs.at("targets").values, std::vector<double>{8192});
}

} // namespace
