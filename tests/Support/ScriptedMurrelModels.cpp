/*
 * Scripts an encoder with constant answers and a synthesizer whose audio length follows its input,
 * and writes the bundles that name these two back ends. Apart from the log duration, which can be
 * replaced at any time, the answers are fixed at construction. The synthesizer reads its bucket
 * from each request, which is why one script can stand behind every bucket's bundle.
 */
#include "tests/Support/ScriptedMurrelModels.h"

#include <cmath>
#include <vector>

#include "Platform/ML/FeatureValue.h"
#include "tests/Support/FakeModelBundle.h"

namespace tamsel::testing {

namespace {
using platform::MultiArrayDataType;
} // namespace

// channels_ is set in the initializer list because setLogDuration already reads it in the body.
ScriptedMurrelModels::ScriptedMurrelModels(std::size_t channels) : channels_(channels) {
    setLogDuration(std::log(2.0));
    synthesizer_.setScript([](const FakeModelBackend::Request& r) {
        // The third dimension of "z_p" is the frame count: 384 frames answer 384 * 256 = 98304
        // samples.
        const std::size_t bucket = r.inputs.featureValue("z_p")->multiArrayValue()->shape().at(2);
        platform::DictionaryFeatureProvider outputs;
        outputs.set("audio", platform::FeatureValue(
                                 FakeModelBackend::array(MultiArrayDataType::float32, {1, bucket * 256},
                                                         std::vector<double>(bucket * 256, 0.5))));
        return outputs;
    });
}

// Installs a whole new encoder script, with the channel count and the duration captured by value.
// All three outputs span 512 positions whatever the token count, so the caller has to mask the
// padding itself.
void ScriptedMurrelModels::setLogDuration(double logw) {
    const std::size_t channels = channels_;
    encoder_.setScript([channels, logw](const FakeModelBackend::Request&) {
        platform::DictionaryFeatureProvider outputs;
        outputs.set("m_p", platform::FeatureValue(
                               FakeModelBackend::array(MultiArrayDataType::float32, {1, channels, 512},
                                                       std::vector<double>(channels * 512, 0.25))));
        outputs.set("logs_p", platform::FeatureValue(
                                  FakeModelBackend::array(MultiArrayDataType::float32, {1, channels, 512},
                                                          std::vector<double>(channels * 512, 0))));
        outputs.set("logw", platform::FeatureValue(FakeModelBackend::array(
                                MultiArrayDataType::float32, {1, 1, 512}, std::vector<double>(512, logw))));
        return outputs;
    });
}

// The bucket appears only in the bundle's name; the declared shapes are empty, and the answer
// follows the "z_p" that arrives.
void ScriptedMurrelModels::writeSynthesizer(const std::filesystem::path& folder, int bucket) const {
    FakeModelBundle()
        .backend(synthesizer_.name())
        .input("z_p", MultiArrayDataType::float32, {})
        .input("y_mask", MultiArrayDataType::float32, {})
        .output("audio", MultiArrayDataType::float32, {})
        .writeCompiled(folder, "synthesizer_f" + std::to_string(bucket));
}

// The encoder plus the eight buckets below make the nine bundles.
void ScriptedMurrelModels::write(const std::filesystem::path& folder) const {
    FakeModelBundle()
        .backend(encoder_.name())
        .input("tokens", MultiArrayDataType::int32, {})
        .input("x_mask", MultiArrayDataType::float32, {})
        .output("m_p", MultiArrayDataType::float32, {})
        .output("logs_p", MultiArrayDataType::float32, {})
        .output("logw", MultiArrayDataType::float32, {})
        .writeCompiled(folder, "encoder");
    for (int bucket : {256, 384, 512, 640, 768, 896, 1024, 2048}) {
        writeSynthesizer(folder, bucket);
    }
}

} // namespace tamsel::testing
