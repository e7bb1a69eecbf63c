/*
 * Stands in for a Supertonic model set: four scripted back ends, the bundles that name them, and
 * the JSON files that go with them. The outputs_ table links the two sides, since writeBundle
 * declares an output from it and the scripts look up the same entry at each call. An output is
 * therefore changed with setOutput before the bundles are written, while a new duration can be set
 * at any time between predictions. The vocoder script and the written configuration also agree on
 * the number of samples per latent frame.
 */
#include "tests/Support/ScriptedSupertonicModels.h"

#include <fstream>
#include <vector>

#include "Platform/ML/FeatureValue.h"
#include "tests/Support/FakeModelBundle.h"

namespace tamsel::testing {

namespace {

using platform::MultiArrayDataType;

const std::map<ScriptedSupertonicModels::Stage, std::vector<std::string>> supertonicStageInputs{
    {ScriptedSupertonicModels::Stage::durationPredictor, {"text_ids", "text_mask", "style_dp"}},
    {ScriptedSupertonicModels::Stage::textEncoder, {"text_ids", "text_mask", "style_ttl"}},
    {ScriptedSupertonicModels::Stage::vectorEstimator,
     {"noisy_latent", "text_emb", "style_ttl", "latent_mask", "text_mask", "current_step", "total_step"}},
    {ScriptedSupertonicModels::Stage::vocoder, {"latent"}},
};

} // namespace

// The back ends are created first because backend() is used to attach the scripts below. The
// scripts capture this and read its members when a prediction runs, so the object must stay alive
// and in place for as long as its back ends can be called.
ScriptedSupertonicModels::ScriptedSupertonicModels() {
    for (ScriptedSupertonicModels::Stage stage :
         {ScriptedSupertonicModels::Stage::durationPredictor, ScriptedSupertonicModels::Stage::textEncoder,
          ScriptedSupertonicModels::Stage::vectorEstimator, ScriptedSupertonicModels::Stage::vocoder}) {
        backends_.try_emplace(stage);
    }
    outputs_ = {
        {ScriptedSupertonicModels::Stage::durationPredictor, {"duration", MultiArrayDataType::float32}},
        {ScriptedSupertonicModels::Stage::textEncoder, {"text_emb", MultiArrayDataType::float32}},
        {ScriptedSupertonicModels::Stage::vectorEstimator, {"denoised_latent", MultiArrayDataType::float32}},
        {ScriptedSupertonicModels::Stage::vocoder, {"wav", MultiArrayDataType::float32}}};
    backend(ScriptedSupertonicModels::Stage::durationPredictor)
        .setScript([this](const FakeModelBackend::Request& r) {
            platform::DictionaryFeatureProvider outputs;
            outputs.set(
                outputs_.at(ScriptedSupertonicModels::Stage::durationPredictor).name,
                platform::FeatureValue(r.output(
                    outputs_.at(ScriptedSupertonicModels::Stage::durationPredictor).name, {1}, {duration_})));
            return outputs;
        });
    backend(ScriptedSupertonicModels::Stage::textEncoder)
        .setScript([this](const FakeModelBackend::Request& r) {
            platform::DictionaryFeatureProvider outputs;
            const std::string& name = outputs_.at(ScriptedSupertonicModels::Stage::textEncoder).name;
            // The size is fixed at 2 × 128 = 256 zeros, whatever the length of "text_ids".
            outputs.set(name,
                        platform::FeatureValue(r.output(name, {1, 2, 128}, std::vector<double>(256, 0.0))));
            return outputs;
        });
    backend(ScriptedSupertonicModels::Stage::vectorEstimator)
        .setScript([this](const FakeModelBackend::Request& r) {
            const platform::MultiArray& latent = *r.inputs.featureValue("noisy_latent")->multiArrayValue();
            std::vector<double> values = FakeModelBackend::values(latent);
            // Adding 1 per call makes the number of denoising steps visible in the result: a
            // latent value of 0.5 comes out as 5.5 after five steps. The step inputs themselves
            // are not read.
            for (double& value : values) {
                value += 1.0;
            }
            platform::DictionaryFeatureProvider outputs;
            const std::string& name = outputs_.at(ScriptedSupertonicModels::Stage::vectorEstimator).name;
            outputs.set(name, platform::FeatureValue(r.output(name, latent.shape(), values)));
            return outputs;
        });
    backend(ScriptedSupertonicModels::Stage::vocoder).setScript([this](const FakeModelBackend::Request& r) {
        // Axis 2 of the latent counts frames, and 3072 is base_chunk_size × chunk_compress_factor
        // from the tts.json below (512 × 6). Ten frames give 30720 samples, about 0.7 s at 44100
        // Hz.
        const std::size_t frames = r.inputs.featureValue("latent")->multiArrayValue()->shape().at(2);
        platform::DictionaryFeatureProvider outputs;
        const std::string& name = outputs_.at(ScriptedSupertonicModels::Stage::vocoder).name;
        outputs.set(name, platform::FeatureValue(
                              r.output(name, {1, frames * 3072}, std::vector<double>(frames * 3072, 0.25))));
        return outputs;
    });
}

void ScriptedSupertonicModels::setDuration(double seconds) {
    duration_ = seconds;
}

// Replaces name and type together. Bundles written earlier keep the old declaration, while the
// script answers under the new name from the next call on.
void ScriptedSupertonicModels::setOutput(ScriptedSupertonicModels::Stage stage, std::string name,
                                         platform::MultiArrayDataType dataType) {
    outputs_.at(stage) = {std::move(name), dataType};
}

void ScriptedSupertonicModels::writeBundle(ScriptedSupertonicModels::Stage stage,
                                           const std::filesystem::path& folder,
                                           const std::string& name) const {
    FakeModelBundle bundle;
    bundle.backend(backend(stage).name());
    for (const std::string& input : supertonicStageInputs.at(stage)) {
        // Token ids are the one integer input; "current_step" and "total_step" are declared as
        // float32 too.
        const MultiArrayDataType type =
            input == "text_ids" ? MultiArrayDataType::int32 : MultiArrayDataType::float32;
        bundle.input(input, type, {});
    }
    bundle.output(outputs_.at(stage).name, outputs_.at(stage).dataType, {});
    // The name may contain a subfolder, as in "VectorEstimatorVariants/VectorEstimator_int8", so
    // the parent of the full path is created rather than just the folder.
    std::filesystem::create_directories((folder / name).parent_path());
    bundle.writeCompiled(folder, name);
}

std::string ScriptedSupertonicModels::voiceStyleJSON() {
    // The dims text is not derived from rows and width, so the three arguments must be kept in
    // step by hand.
    const auto component = [](int rows, int width, std::string_view dims) {
        std::string row = "[";
        for (int column = 0; column < width; ++column) {
            row += column == 0 ? "0" : ",0";
        }
        row += "]";
        std::string plane = "[";
        for (int index = 0; index < rows; ++index) {
            plane += (index == 0 ? "" : ",") + row;
        }
        // The plane still has its opening bracket unclosed, hence the double bracket after it: 2
        // rows of width 3 give [[[0,0,0],[0,0,0]]], matching dims of [1,2,3].
        return "{\"data\":[" + plane + "]],\"dims\":" + std::string(dims) + ",\"type\":\"float32\"}";
    };
    return "{\"style_ttl\":" + component(50, 256, "[1,50,256]") +
           ",\"style_dp\":" + component(8, 16, "[1,8,16]") + "}";
}

void ScriptedSupertonicModels::write(const std::filesystem::path& folder) const {
    std::filesystem::create_directories(folder);
    writeBundle(ScriptedSupertonicModels::Stage::textEncoder, folder, "TextEncoder");
    writeBundle(ScriptedSupertonicModels::Stage::durationPredictor, folder, "DurationPredictor");
    writeBundle(ScriptedSupertonicModels::Stage::vocoder, folder, "Vocoder");
    writeBundle(ScriptedSupertonicModels::Stage::vectorEstimator, folder, "VectorEstimator");
    // Each suffix yields one plain variant and three bucketed ones, 12 in all. They share the
    // vector estimator's back end and declared output, so they differ in name alone.
    for (const char* suffix : {"int8", "int6", "int4"}) {
        writeBundle(ScriptedSupertonicModels::Stage::vectorEstimator, folder,
                    std::string("VectorEstimatorVariants/VectorEstimator_") + suffix);
        for (int bucket : {128, 256, 512}) {
            writeBundle(ScriptedSupertonicModels::Stage::vectorEstimator, folder,
                        "VectorEstimatorVariants/VectorEstimator_L" + std::to_string(bucket) + "_" + suffix);
        }
    }
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // next one is opened.
    std::ofstream(folder / "tts.json")
        << R"({"ae":{"sample_rate":44100,"base_chunk_size":512},"ttl":{"chunk_compress_factor":6,"latent_dim":24}})";
    std::ofstream indexer(folder / "unicode_indexer.json");
    indexer << "[";
    // Writes an identity table of 1024 entries, where the position is the code point and the value
    // its id: "A" (65) maps to 65. Characters from U+0400 on, such as Cyrillic letters, lie past
    // its end.
    for (int scalar = 0; scalar < 0x400; ++scalar) {
        indexer << (scalar == 0 ? "" : ",") << scalar;
    }
    indexer << "]";
}

} // namespace tamsel::testing
