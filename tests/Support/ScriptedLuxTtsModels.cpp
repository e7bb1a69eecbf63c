/*
 * Scripts three back ends, a text encoder, a flow decoder and a vocoder, so that each answer can
 * be computed by hand from the request, and writes the repository files that refer to them. The
 * scripts capture settings by value, so each setter stores its value and then installs the script
 * again. The bundles name the back ends by their registered names, so this object's back ends are
 * the ones that answer for them.
 */
#include "tests/Support/ScriptedLuxTtsModels.h"

#include <fstream>
#include <vector>

#include "Platform/ML/FeatureValue.h"
#include "tests/Support/FakeModelBundle.h"

namespace tamsel::testing {

namespace {

using platform::MultiArrayDataType;

// The named input must be present and hold an array; the scripts use the result without checking
// it.
std::shared_ptr<platform::MultiArray> input(const FakeModelBackend::Request& request,
                                            const std::string& name) {
    return request.inputs.featureValue(name)->multiArrayValue();
}

} // namespace

ScriptedLuxTtsModels::ScriptedLuxTtsModels() {
    textEncoder_.setScript([](const FakeModelBackend::Request& request) {
        const auto tokens = input(request, "tokens");
        constexpr std::size_t rows = 256;
        constexpr std::size_t width = 128;
        // Only columns 0 to 99 are overwritten below, so columns 100 to 127 keep 999 and show up
        // at once if they leak into later stages. A row with token id 5 holds 5.003 in column 3
        // and 999 in column 100.
        std::vector<double> values(rows * width, 999.0);
        for (std::size_t t = 0; t < rows; ++t) {
            for (std::size_t c = 0; c < 100; ++c) {
                values[t * width + c] = tokens->number(t) + static_cast<double>(c) / 1000.0;
            }
        }
        platform::DictionaryFeatureProvider outputs;
        outputs.set("token_embeds", platform::FeatureValue(FakeModelBackend::array(
                                        MultiArrayDataType::float32, {1, rows, width}, values)));
        return outputs;
    });
    scriptDecoder();
    scriptVocoder();
}

void ScriptedLuxTtsModels::scriptDecoder() {
    // Captured as a local copy, so the script does not refer back to this object, and a later
    // change of the member has no effect until this method runs again.
    const MultiArrayDataType type = velocityType_;
    fmDecoder_.setScript([type](const FakeModelBackend::Request& request) {
        const double t = input(request, "t")->number(0);
        const auto x = input(request, "x");
        std::vector<double> values(x->count());
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The time step is added to every element: x = 0.25 at t = 0.5 answers 0.75, so a test
            // can follow the sum over the decoder's steps.
            values[i] = x->number(i) + t;
        }
        platform::DictionaryFeatureProvider outputs;
        outputs.set("v", platform::FeatureValue(FakeModelBackend::array(type, x->shape(), values)));
        return outputs;
    });
}

void ScriptedLuxTtsModels::scriptVocoder() {
    const double value = audioValue_;
    const std::size_t length = audioLength_;
    vocoder_.setScript([value, length](const FakeModelBackend::Request& request) {
        // The bucket is the frame dimension of the mel actually passed in, not of the bundle's
        // name: 282 frames answer 282 * 512 = 144384 samples unless a fixed length is set.
        const std::size_t bucket = input(request, "mel")->shape().at(2);
        const std::size_t samples = length == 0 ? bucket * 512 : length;
        platform::DictionaryFeatureProvider outputs;
        outputs.set("audio",
                    platform::FeatureValue(FakeModelBackend::array(MultiArrayDataType::float32, {1, samples},
                                                                   std::vector<double>(samples, value))));
        return outputs;
    });
}

// Takes effect on the next answer, but a bundle already written keeps the type it declared, so set
// it before calling write if the two are to agree.
void ScriptedLuxTtsModels::setVelocityType(platform::MultiArrayDataType dataType) {
    velocityType_ = dataType;
    scriptDecoder();
}

void ScriptedLuxTtsModels::setAudioValue(double value) {
    audioValue_ = value;
    scriptVocoder();
}

// 0 is the marker for the bucket-derived length, so an empty answer cannot be asked for through
// this setter.
void ScriptedLuxTtsModels::setAudioLength(std::size_t samples) {
    audioLength_ = samples;
    scriptVocoder();
}

// One tab-separated pair per line; 'c' gets 'c' - 'a' + 1 = 3. Static, so a test can have the
// token table without any model.
void ScriptedLuxTtsModels::writeTokens(const std::filesystem::path& repoFolder) {
    std::filesystem::create_directories(repoFolder);
    std::ofstream tokens(repoFolder / "tokens.txt");
    tokens << "_\t0\n";
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        tokens << letter << '\t' << (letter - 'a' + 1) << '\n';
    }
    tokens << " \t27\n";
}

// Only the encoder and decoder go under the variant's folder. The vocoders, the token table and
// the configuration sit at the repository's root and are the same for every variant.
void ScriptedLuxTtsModels::write(const std::filesystem::path& repoFolder, const std::string& variant) const {
    const std::filesystem::path variantFolder = repoFolder / variant;
    std::filesystem::create_directories(variantFolder);
    FakeModelBundle()
        .backend(textEncoder_.name())
        .input("tokens", MultiArrayDataType::int32, {1, 256})
        .input("padding_mask", MultiArrayDataType::float32, {1, 256})
        .output("token_embeds", MultiArrayDataType::float32, {})
        .writeCompiled(variantFolder, "TextEncoder");
    FakeModelBundle()
        .backend(fmDecoder_.name())
        .input("t", MultiArrayDataType::float32, {1})
        .input("x", MultiArrayDataType::float32, {1, 1024, 100})
        .input("text_condition", MultiArrayDataType::float32, {1, 1024, 100})
        .input("speech_condition", MultiArrayDataType::float32, {1, 1024, 100})
        .input("guidance_scale", MultiArrayDataType::float32, {1})
        .input("padding_mask", MultiArrayDataType::float32, {1, 1024})
        .output("v", velocityType_, {})
        .writeCompiled(variantFolder, "FmDecoder");
    // Both buckets name the same back end, so one script serves them and tells them apart by the
    // mel's shape.
    for (std::size_t bucket : {282U, 555U}) {
        FakeModelBundle()
            .backend(vocoder_.name())
            .input("mel", MultiArrayDataType::float32, {1, 100, bucket})
            .output("audio", MultiArrayDataType::float32, {})
            .writeCompiled(repoFolder / "vocoder", "Vocoder" + std::to_string(bucket));
    }
    writeTokens(repoFolder);
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // method returns.
    std::ofstream(repoFolder / "config.json") << "{}\n";
}

} // namespace tamsel::testing
