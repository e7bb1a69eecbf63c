/*
 * Holds the shared steps for running a model and picking tokens from its output. Ids packed by
 * int32Row can serve as an input to predictedArray, and greedyToken reads one step of a logits
 * array. A failed prediction or an unusable shape comes back as null or an empty optional, so
 * callers must test before use.
 */
#include "Sonqua/G2P/G2PDecoding.h"

#include <array>
#include <limits>

#include "Platform/Foundation/Environment.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Sonqua/Shared/ML/ModelExtensions.h"
#include "Sonqua/Shared/Speech/TtsCacheDirectory.h"

namespace sonqua::G2PDecoding {

std::filesystem::path modelsFolder() {
    return TtsCacheDirectory::ensure() / "Models" / "kokoro";
}

std::shared_ptr<platform::Model> loadOnCpu(const std::filesystem::path& bundle) {
    platform::ModelConfiguration configuration;
    configuration.computeUnits = platform::ComputeUnits::cpuOnly;
    return platform::Model::load(bundle, configuration);
}

std::shared_ptr<platform::MultiArray>
predictedArray(const platform::Model& model,
               const std::map<std::string, std::shared_ptr<platform::MultiArray>>& inputs,
               const std::string& output) {
    // A standard exception and a missing output both end in the null return, leaving callers one
    // failure case to handle.
    try {
        const platform::DictionaryFeatureProvider outputs =
            compatPrediction(model, platform::DictionaryFeatureProvider(inputs));
        if (const std::optional<platform::FeatureValue> value = outputs.featureValue(output)) {
            return value->multiArrayValue();
        }
    } catch (const std::exception&) {
    }
    return nullptr;
}

std::shared_ptr<platform::MultiArray> int32Row(const std::vector<std::int32_t>& values) {
    auto array = platform::MultiArray::make({1, values.size()}, platform::MultiArrayDataType::int32);
    std::int32_t* data = array->data<std::int32_t>();
    for (std::size_t index = 0; index < values.size(); ++index) {
        data[index] = values[index];
    }
    return array;
}

std::optional<std::int64_t> greedyToken(const platform::MultiArray& logits, std::size_t step) {
    const std::vector<std::size_t>& shape = logits.shape();
    // The layout is batch, step, token; only the first batch row is read.
    if (shape.size() != 3 || shape[0] < 1 || shape[1] <= step) {
        return std::nullopt;
    }
    std::int64_t best = 0;
    // The strict comparison gives ties to the lowest id: 0.2, 0.9, 0.9 yields 1. NaN never wins,
    // and if no value beats negative infinity the result is 0.
    double bestValue = -std::numeric_limits<double>::infinity();
    std::array<std::size_t, 3> index{0, step, 0};
    for (std::size_t token = 0; token < shape[2]; ++token) {
        index[2] = token;
        const double value = logits.number(index);
        if (value > bestValue) {
            bestValue = value;
            best = static_cast<std::int64_t>(token);
        }
    }
    return best;
}

bool runsInCI() {
    // Only the variable's presence counts, so CI=false also returns true.
    return platform::Environment::get("CI").has_value();
}

} // namespace sonqua::G2PDecoding
