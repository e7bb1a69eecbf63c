/*
 * Stands in for a StyleTTS2 model set by writing compiled bundles and answering their predictions
 * with computed arrays. The constructor gives a stage its own back end and default script;
 * writeBundle then puts that back end's name in the bundle, which ties the files to the script.
 * Scripts size their outputs from the inputs they receive, so one stage's result can feed the next
 * at the length the test uses. The input table, output names and scripts share the same strings
 * and must change together.
 */
#include "tests/Support/ScriptedStyleTTS2Models.h"

#include <cstddef>

#include "Platform/ML/FeatureValue.h"
#include "tests/Support/FakeModelBundle.h"

namespace tamsel::testing {

namespace {

using platform::MultiArrayDataType;
using Stage = ScriptedStyleTTS2Models::Stage;

const std::map<Stage, std::vector<std::string>>& stageInputs() {
    static const std::map<Stage, std::vector<std::string>> inputs{
        {Stage::textEncoder, {"tokens", "input_lengths", "text_mask"}},
        {Stage::bert, {"tokens", "attention_mask"}},
        {Stage::refEncoder, {"mel"}},
        {Stage::sampler, {"noise_init", "noises_aux", "embedding", "features"}},
        {Stage::durationPredictor, {"d_en", "s", "text_mask"}},
        {Stage::f0nHarSource, {"en", "s"}},
        {Stage::decoderPre, {"asr", "f0_pred", "n_pred", "ref"}},
        {Stage::decoderUpsample, {"x_pre", "ref", "har_source"}},
    };
    return inputs;
}

// The type depends on the stage as well as the name; "text_mask" stays float32 in both stages that
// take it.
bool isIntegerInput(Stage stage, const std::string& name) {
    return (stage == Stage::textEncoder && (name == "tokens" || name == "input_lengths")) ||
           (stage == Stage::bert && (name == "tokens" || name == "attention_mask"));
}

// The input must be present and hold a multi-array, since both results are dereferenced directly;
// an axis beyond the shape throws from at().
std::size_t dimension(const platform::DictionaryFeatureProvider& inputs, const std::string& name,
                      std::size_t axis) {
    return inputs.featureValue(name)->multiArrayValue()->shape().at(axis);
}

platform::DictionaryFeatureProvider
outputsOf(const std::vector<std::pair<std::string, std::shared_ptr<platform::MultiArray>>>& arrays) {
    platform::DictionaryFeatureProvider outputs;
    for (const auto& [name, array] : arrays) {
        outputs.set(name, platform::FeatureValue(array));
    }
    return outputs;
}

// Values repeat every seven elements in steps of 0.125, which float32 holds exactly: base 5 gives
// 5, 5.125 and so on to 5.75, then 5 again at index 7. The default scripts pass a different base
// for each output, so an array's first element tells which output it is. A zero in the shape gives
// an empty array.
std::shared_ptr<platform::MultiArray> filled(std::vector<std::size_t> shape, double base) {
    std::size_t count = 1;
    for (std::size_t size : shape) {
        count *= size;
    }
    std::vector<double> values(count);
    for (std::size_t index = 0; index < count; ++index) {
        values[index] = base + static_cast<double>(index % 7) * 0.125;
    }
    return FakeModelBackend::array(MultiArrayDataType::float32, std::move(shape), values);
}

// Scripts of a consistent model set; sizes follow the inputs.
FakeModelBackend::Script defaultScript(Stage stage) {
    switch (stage) {
    case Stage::textEncoder:
        return [](const FakeModelBackend::Request& r) {
            return outputsOf({{"features", filled({1, 2, dimension(r.inputs, "tokens", 1)}, 1)}});
        };
    case Stage::bert:
        return [](const FakeModelBackend::Request& r) {
            // The padded token count lands on axis 1 of "bert_dur" but on axis 2 of "d_en"; the
            // duration script reads it back from axis 2.
            const std::size_t padded = dimension(r.inputs, "tokens", 1);
            return outputsOf({{"bert_dur", filled({1, padded, 3}, 2)}, {"d_en", filled({1, 4, padded}, 3)}});
        };
    case Stage::refEncoder:
        return [](const FakeModelBackend::Request&) { return outputsOf({{"ref_s", filled({1, 256}, 0.5)}}); };
    case Stage::sampler:
        return [](const FakeModelBackend::Request&) {
            return outputsOf({{"s_pred", filled({1, 256}, -0.5)}});
        };
    case Stage::durationPredictor:
        return [](const FakeModelBackend::Request& r) {
            const std::size_t tokens = dimension(r.inputs, "d_en", 2);
            // Through a sigmoid a logit of 10 becomes about 0.99995, so a token's two classes sum
            // to almost exactly 2, which rounds to 2 frames.
            std::vector<double> logits(tokens * 2, 10.0);
            return outputsOf(
                {{"d", filled({1, tokens, 3}, 4)},
                 {"logits", FakeModelBackend::array(MultiArrayDataType::float32, {1, tokens, 2}, logits)}});
        };
    case Stage::f0nHarSource:
        return [](const FakeModelBackend::Request& r) {
            const std::size_t frames = dimension(r.inputs, "en", 2);
            return outputsOf({{"a_f0", filled({1, 2 * frames}, 5)},
                              {"b_n", filled({1, 2 * frames}, 6)},
                              {"c_har", filled({1, 1, 4 * frames}, 7)}});
        };
    case Stage::decoderPre:
        return [](const FakeModelBackend::Request& r) {
            const std::size_t frames = dimension(r.inputs, "asr", 2);
            return outputsOf({{"x_pre", filled({1, 512, 2 * frames}, 8)}});
        };
    case Stage::decoderUpsample:
        return [](const FakeModelBackend::Request& r) {
            // Undoes the doubling of the decoderPre script: 5 frames make an "x_pre" of length 10,
            // halved to 5 again here, and a waveform of 1500 samples.
            const std::size_t frames = dimension(r.inputs, "x_pre", 2) / 2;
            return outputsOf({{"waveform", filled({1, 300 * frames}, 0)}});
        };
    }
    // Reached only by a value outside the enumerators, as every case above returns.
    return {};
}

} // namespace

ScriptedStyleTTS2Models::ScriptedStyleTTS2Models() {
    for (Stage stage :
         {Stage::textEncoder, Stage::bert, Stage::refEncoder, Stage::sampler, Stage::durationPredictor,
          Stage::f0nHarSource, Stage::decoderPre, Stage::decoderUpsample}) {
        // Stages missing from this list would make backend(), restoreScript() and writeBundle()
        // throw, because they look the back end up with at().
        auto backend = std::make_unique<FakeModelBackend>();
        backend->setScript(defaultScript(stage));
        backends_.emplace(stage, std::move(backend));
    }
}

// Swaps the script inside the existing back end, so bundles already written for the stage keep
// their link to it.
void ScriptedStyleTTS2Models::restoreScript(Stage stage) {
    backends_.at(stage)->setScript(defaultScript(stage));
}

std::vector<std::string> ScriptedStyleTTS2Models::outputNames(Stage stage) {
    switch (stage) {
    case Stage::textEncoder:
        return {"features"};
    case Stage::bert:
        return {"bert_dur", "d_en"};
    case Stage::refEncoder:
        return {"ref_s"};
    case Stage::sampler:
        return {"s_pred"};
    case Stage::durationPredictor:
        return {"d", "logits"};
    case Stage::f0nHarSource:
        return {"a_f0", "b_n", "c_har"};
    case Stage::decoderPre:
        return {"x_pre"};
    case Stage::decoderUpsample:
        return {"waveform"};
    }
    return {};
}

// The order must match the stage list in writeDefaults, which pairs the two by index.
std::vector<std::string> ScriptedStyleTTS2Models::defaultFileNames() {
    return {"text_encoder_fp16.mlmodelc",       "bert_fp16.mlmodelc",
            "ref_encoder_fp16.mlmodelc",        "fused_diffusion_sampler_fp16.mlmodelc",
            "duration_predictor_fp16.mlmodelc", "fused_f0n_har_source.mlmodelc",
            "decoder_pre_fp16.mlmodelc",        "decoder_upsample_fp16.mlmodelc"};
}

// Declares the outputs in the order given, while the script still returns them by name, so a
// reordered list changes the bundle and not the values.
void ScriptedStyleTTS2Models::writeBundle(const std::filesystem::path& folder, const std::string& fileName,
                                          Stage stage, const std::vector<std::string>& outputs) const {
    FakeModelBundle bundle;
    bundle.backend(backends_.at(stage)->name());
    for (const std::string& input : stageInputs().at(stage)) {
        bundle.input(input,
                     isIntegerInput(stage, input) ? MultiArrayDataType::int32 : MultiArrayDataType::float32,
                     {});
    }
    for (const std::string& output : outputs) {
        bundle.output(output, MultiArrayDataType::float32, {});
    }
    // The suffix is cut by its length without being compared, so the file name must end in it:
    // "bert_fp16.mlmodelc" becomes "bert_fp16".
    const std::string name = fileName.substr(0, fileName.size() - std::string(".mlmodelc").size());
    bundle.writeCompiled(folder, name);
}

void ScriptedStyleTTS2Models::writeDefaults(const std::filesystem::path& folder) const {
    const std::vector<std::string> names = defaultFileNames();
    const std::vector<Stage> stages{
        Stage::textEncoder,       Stage::bert,         Stage::refEncoder, Stage::sampler,
        Stage::durationPredictor, Stage::f0nHarSource, Stage::decoderPre, Stage::decoderUpsample};
    for (std::size_t index = 0; index < names.size(); ++index) {
        writeBundle(folder, names[index], stages[index], outputNames(stages[index]));
    }
}

void ScriptedStyleTTS2Models::writeBuckets(const std::filesystem::path& folder) const {
    // Each bucket size gives one BERT and one sampler bundle, such as "bert_fp16_t64.mlmodelc".
    // The size appears in the name alone: the declared shapes stay free and the scripts are the
    // same for all three.
    for (int bucket : {64, 128, 256}) {
        writeBundle(folder, "bert_fp16_t" + std::to_string(bucket) + ".mlmodelc", Stage::bert,
                    outputNames(Stage::bert));
        writeBundle(folder, "fused_diffusion_sampler_fp16_t" + std::to_string(bucket) + ".mlmodelc",
                    Stage::sampler, outputNames(Stage::sampler));
    }
}

} // namespace tamsel::testing
