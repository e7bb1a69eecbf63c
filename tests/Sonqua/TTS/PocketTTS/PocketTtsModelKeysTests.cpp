/*
 * Checks how tensor names are found in the description of a PocketTTS model: which outputs are
 * caches, positions, transformer output and eos logit, and which Mimi decoder output answers which
 * state input. The tests build the descriptions by hand from lists of names and shapes, so no
 * model is loaded; gpuOutputs and mimiWith supply the usual starting lists, modelWith turns them
 * into a description, and discover or aneKeys is called on the result. Since a description is
 * keyed by name, the order of a list is lost, and the expected orders follow from names and shapes
 * alone.
 */
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/TTS/PocketTTS/PocketTtsLayerKeys.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsMimiKeys.h"

namespace sonqua {
namespace {

using Kind = PocketTtsLayerKeys::ModelKind;
using LayerError = PocketTtsLayerKeys::DiscoveryError;
using MimiError = PocketTtsMimiKeys::DiscoveryError;
using Shape = std::vector<std::size_t>;
using Features = std::vector<std::pair<std::string, std::optional<Shape>>>;

// Discovery is given names and shapes and nothing else, so these constants decide the role an
// output should get. cacheShape is the one with five dimensions. positionShape and eosShape both
// hold a single element and differ in rank alone.
const Shape cacheShape{2, 1, 512, 16, 64};
const Shape positionShape{1};
const Shape transformerShape{1, 1, 1024};
const Shape eosShape{1, 1, 1};
const Shape audioShape{1, 1, 1920};

// The map sorts by name as text, so new_cache_11 lands before new_cache_3 whatever the order of
// the list. Discovery has to restore the layer order itself.
std::map<std::string, platform::FeatureDescription> featuresOf(const Features& features) {
    std::map<std::string, platform::FeatureDescription> described;
    for (const auto& [name, shape] : features) {
        platform::FeatureDescription feature;
        feature.name = name;
        if (shape) {
            feature.multiArrayConstraint = platform::MultiArrayConstraint{*shape};
        } else {
            // A state feature: no multi-array constraint, so no shape.
            feature.type = platform::FeatureType::state;
        }
        // emplace leaves an existing entry alone, so of two features with the same name the first
        // would stay.
        described.emplace(name, feature);
    }
    return described;
}

// Either list may be empty; the layer-key tests pass no inputs, since their expectations concern
// outputs.
platform::ModelDescription modelWith(const Features& inputs, const Features& outputs) {
    platform::ModelDescription description;
    description.inputDescriptionsByName = featuresOf(inputs);
    description.outputDescriptionsByName = featuresOf(outputs);
    return description;
}

// Six layers of a GPU model: caches new_cache_1, 3, …, 11 and positions var_<n>.
Features gpuOutputs(int layers = 6) {
    Features outputs;
    // Layer 0 gives new_cache_1 and var_100, layer 5 gives new_cache_11 and var_135. Two-digit
    // cache numbers are needed to tell a numeric sort from a text sort.
    for (int layer = 0; layer < layers; ++layer) {
        outputs.emplace_back("new_cache_" + std::to_string(2 * layer + 1), cacheShape);
        outputs.emplace_back("var_" + std::to_string(100 + 7 * layer), positionShape);
    }
    return outputs;
}

// numbered("new_k_cache", 6) gives new_k_cache0 to new_k_cache5, and a count of 0 gives an empty
// list.
std::vector<std::string> numbered(const std::string& prefix, int count) {
    std::vector<std::string> names;
    for (int index = 0; index < count; ++index) {
        names.push_back(prefix + std::to_string(index));
    }
    return names;
}

TEST(PocketTtsLayerKeysTest, OrdersCachesByLayerAndPositionsByTheirTrailingNumber) {
    Features outputs = gpuOutputs();
    outputs.emplace_back("out", transformerShape);
    outputs.emplace_back("logit", eosShape);
    // This output and the next must be passed over: latent has three dimensions like the
    // transformer output but ends in 32 instead of 1024, and count has no shape at all.
    outputs.emplace_back("latent", Shape{1, 1, 32});
    outputs.emplace_back("count", std::nullopt);
    const PocketTtsLayerKeys keys =
        PocketTtsLayerKeys::discover(modelWith({}, outputs), Kind::flowLM, 6, "flowlm_step");
    EXPECT_EQ(keys.cacheKeys, (std::vector<std::string>{"new_cache_1", "new_cache_3", "new_cache_5",
                                                        "new_cache_7", "new_cache_9", "new_cache_11"}));
    EXPECT_EQ(keys.positionKeys,
              (std::vector<std::string>{"var_100", "var_107", "var_114", "var_121", "var_128", "var_135"}));
    // Stays unset for a discovered model, unlike the keys from aneKeys, which fill it.
    EXPECT_FALSE(keys.vCacheKeys);
    EXPECT_EQ(keys.transformerOut, "out");
    EXPECT_EQ(keys.eosLogit, "logit");
}

TEST(PocketTtsLayerKeysTest, NamesWithoutAnIndexSortLastAndEqualIndexesByName) {
    const Features outputs{
        {"cache_b", cacheShape},          {"new_cache_2", cacheShape},     {"cache_a", cacheShape},
        {"new_cache_1", cacheShape},      {"new_cache_5_out", cacheShape}, {"var_10", positionShape},
        {"var_9", positionShape},         {"position", positionShape},     {"x007", positionShape},
        {"new_position3", positionShape},
    };
    // The conditioner kind lets the list do without a transformer or eos output, and 5 matches its
    // five caches and five positions.
    const PocketTtsLayerKeys keys =
        PocketTtsLayerKeys::discover(modelWith({}, outputs), Kind::conditioner, 5, "cond");
    // new_cache_5_out is placed by its 5 although the name does not end in a digit. Were it
    // treated as having no index, it would tie with cache_a and cache_b and come after them by
    // name.
    EXPECT_EQ(keys.cacheKeys, (std::vector<std::string>{"new_cache_1", "new_cache_2", "new_cache_5_out",
                                                        "cache_a", "cache_b"}));
    // By trailing number this is 3, 7, 9, 10 and then position, which has none. Leading zeros do
    // not matter in x007, and text order would have put var_10 before var_9.
    EXPECT_EQ(keys.positionKeys,
              (std::vector<std::string>{"new_position3", "x007", "var_9", "var_10", "position"}));
}

TEST(PocketTtsLayerKeysTest, AConditionerDropsTheFlowLMOutputs) {
    Features outputs = gpuOutputs();
    // This shape would be taken as the transformer output of a flowLM model, so the unset result
    // below comes from the kind and not from a lack of candidates.
    outputs.emplace_back("out", transformerShape);
    const PocketTtsLayerKeys keys =
        PocketTtsLayerKeys::discover(modelWith({}, outputs), Kind::conditioner, 6, "cond_prefill");
    EXPECT_FALSE(keys.transformerOut);
    EXPECT_FALSE(keys.eosLogit);
}

TEST(PocketTtsLayerKeysTest, DiscoveryFailsOnTheFirstCheckThatFails) {
    Features fivePositions = gpuOutputs();
    // A layer appends its cache before its position, so the entry removed is var_135, which leaves
    // six caches and five positions.
    fivePositions.pop_back();
    Features eosOnly = gpuOutputs();
    eosOnly.emplace_back("is_eos", eosShape);
    // Breaks two checks at once: five layers where six are asked for, and neither flowLM output.
    // The expected shapeMismatch shows that the cache count is checked before the flowLM outputs.
    Features noneAndTooFew = gpuOutputs(5);

    // A faulty output list with the request made for it and the error it should give. The flowLM
    // cases also run under the name cond_prefill, so the name in the message has to come from the
    // argument and not from the kind.
    struct Failing {
        Features outputs;
        Kind kind;
        int layers;
        LayerError::Case expected;
        std::string message;
    };
    const std::vector<Failing> cases{
        {gpuOutputs(), Kind::conditioner, 24, LayerError::shapeMismatch,
         "PocketTTS layer-key discovery on cond_prefill: expected 24 cache outputs, found 6"},
        {fivePositions, Kind::conditioner, 6, LayerError::positionMismatch,
         "PocketTTS layer-key discovery on cond_prefill: 6 cache outputs but 5 position outputs"},
        {eosOnly, Kind::flowLM, 6, LayerError::missingFlowLMOutputs,
         "PocketTTS cond_prefill missing flowlm outputs (transformer=false, eos=true)"},
        {noneAndTooFew, Kind::flowLM, 6, LayerError::shapeMismatch,
         "PocketTTS layer-key discovery on cond_prefill: expected 6 cache outputs, found 5"},
    };
    for (const Failing& failing : cases) {
        try {
            PocketTtsLayerKeys::discover(modelWith({}, failing.outputs), failing.kind, failing.layers,
                                         "cond_prefill");
            // The checks sit in the handler, so without this line a discovery that throws nothing
            // would pass.
            ADD_FAILURE() << failing.message << ": accepted";
        } catch (const LayerError& error) {
            EXPECT_EQ(error.errorCase(), failing.expected);
            EXPECT_EQ(error.description(), failing.message);
            EXPECT_EQ(error.modelName(), "cond_prefill");
        }
    }
}

// aneKeys gets no model description: the names follow from the layer count and the kind alone.
TEST(PocketTtsLayerKeysTest, NeuralEngineKeysFollowTheFixedPattern) {
    const PocketTtsLayerKeys flowLM = PocketTtsLayerKeys::aneKeys(6, Kind::flowLM);
    EXPECT_EQ(flowLM.cacheKeys, numbered("new_k_cache", 6));
    EXPECT_EQ(flowLM.vCacheKeys, numbered("new_v_cache", 6));
    EXPECT_EQ(flowLM.positionKeys, numbered("new_position", 6));
    EXPECT_EQ(flowLM.transformerOut, "transformer_out");
    EXPECT_EQ(flowLM.eosLogit, "is_eos");

    const PocketTtsLayerKeys none = PocketTtsLayerKeys::aneKeys(0, Kind::conditioner);
    EXPECT_TRUE(none.cacheKeys.empty());
    // An ASSERT, because the next line dereferences the optional. With zero layers the list is
    // present but empty, which is not the same as unset.
    ASSERT_TRUE(none.vCacheKeys);
    EXPECT_TRUE(none.vCacheKeys->empty());
    EXPECT_FALSE(none.transformerOut);
}

TEST(PocketTtsLayerKeysTest, TrailingNumbersAreRunsOfNumericCharactersInAsciiDigits) {
    // The whole run of numeric characters at the end must be ASCII digits. In the sixth name a
    // superscript two joins the run before the 3 and spoils it, so the result is nothing and not
    // 3. 9223372036854775807 is the largest 64-bit signed value; one more gives no number instead
    // of wrapping round.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases{
        {"var_12", 12},
        {"new_position3", 3},
        {"x007", 7},
        {"logits", std::nullopt},
        {"a1b", std::nullopt},
        {"x\u00B23", std::nullopt},
        {"\u00BD", std::nullopt},
        {"n9223372036854775807", 9223372036854775807},
        {"n9223372036854775808", std::nullopt},
        {"42", 42},
        {"", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(PocketTtsLayerKeys::trailingNumber(name), expected) << name;
    }
}

// A Mimi decoder with these state inputs (and "latent") and outputs.
platform::ModelDescription mimiWith(const Features& states, Features outputs) {
    // The audio output is added here with the shape discovery looks for, so callers list just the
    // states and the outputs that may answer them.
    Features inputs = states;
    inputs.emplace_back("latent", Shape{1, 1, 32});
    outputs.emplace_back("audio", audioShape);
    return modelWith(inputs, outputs);
}

TEST(PocketTtsMimiKeysTest, PairsStatesByNameThenByShapeInCanonicalOrder) {
    const Shape conv{1, 512, 6};
    const Shape attention{2, 1, 8, 250, 64};
    // attn0_offset takes the output of its own name, which leaves var_1 unused although its shape
    // fits. The others go by shape: for [1, 512, 6] the candidates are var_7 and var_12 in numeric
    // order, and attn0_cache gets var_2 before var_30.
    const PocketTtsMimiKeys keys = PocketTtsMimiKeys::discover(mimiWith({{"conv0_prev", conv},
                                                                         {"conv0_first", conv},
                                                                         {"attn0_cache", attention},
                                                                         {"attn0_offset", positionShape},
                                                                         {"extra_state", Shape{3}}},
                                                                        {{"var_12", conv},
                                                                         {"var_7", conv},
                                                                         {"attn0_offset", positionShape},
                                                                         {"var_1", positionShape},
                                                                         {"var_30", attention},
                                                                         {"var_2", attention},
                                                                         {"untyped", std::nullopt}}));
    EXPECT_EQ(keys.audioOutput, "audio");
    // The order of the pairs is part of the result, since it decides who picks first among outputs
    // of one shape. Sorting by name would put conv0_first ahead of conv0_prev and swap var_7 and
    // var_12.
    EXPECT_EQ(keys.stateMapping, (std::vector<PocketTtsMimiKeys::StatePair>{{"attn0_cache", "var_2"},
                                                                            {"attn0_offset", "attn0_offset"},
                                                                            {"conv0_prev", "var_7"},
                                                                            {"conv0_first", "var_12"}}));
    // extra_state has no output of shape [3], yet it raises no error here and is just left out of
    // the mapping. Its shape is still recorded, which makes five shapes for four pairs.
    EXPECT_EQ(keys.stateShapes.size(), 5U);
    EXPECT_FALSE(keys.stateShapes.contains("latent"));
    EXPECT_EQ(keys.stateShapes.at("extra_state"), Shape{3});
}

TEST(PocketTtsMimiKeysTest, TheLatentInputIsNeverAState) {
    // latent has the shape of the state and also an output of its own name, so matching by name or
    // by shape would accept it. It is left out because of what it is called.
    const PocketTtsMimiKeys keys = PocketTtsMimiKeys::discover(
        modelWith({{"latent", Shape{1, 512, 6}}, {"conv0_prev", Shape{1, 512, 6}}},
                  {{"audio", audioShape}, {"latent", Shape{1, 512, 6}}, {"var_3", Shape{1, 512, 6}}}));
    EXPECT_EQ(keys.stateMapping, (std::vector<PocketTtsMimiKeys::StatePair>{{"conv0_prev", "var_3"}}));
}

TEST(PocketTtsMimiKeysTest, FailsWithoutAnAudioOutputOrAnOutputForEveryState) {
    try {
        // samples holds 1920 elements but has two dimensions, so the audio output is recognised by
        // its full shape and not by its size.
        PocketTtsMimiKeys::discover(modelWith({{"latent", Shape{1, 1, 32}}}, {{"samples", Shape{1, 1920}}}));
        ADD_FAILURE() << "accepted";
    } catch (const MimiError& error) {
        EXPECT_EQ(error.errorCase(), MimiError::missingAudioOutput);
        EXPECT_EQ(error.description(), "PocketTTS Mimi decoder is missing a [1, 1, 1920] audio output");
    }

    const Shape conv{1, 512, 6};
    try {
        // Three states of one shape compete for two outputs. conv0_prev and conv0_first are served
        // first, and the error names the state that is left over.
        PocketTtsMimiKeys::discover(
            mimiWith({{"conv0_first", conv}, {"conv0_prev", conv}, {"res0_conv0_prev", conv}},
                     {{"var_1", conv}, {"var_2", conv}}));
        ADD_FAILURE() << "accepted";
    } catch (const MimiError& error) {
        EXPECT_EQ(error.errorCase(), MimiError::unmatchedStateInput);
        EXPECT_EQ(error.name(), "res0_conv0_prev");
        EXPECT_EQ(error.description(),
                  "PocketTTS Mimi decoder: no output of shape [1, 512, 6] for state input 'res0_conv0_prev'");
    }
}

} // namespace
} // namespace sonqua
