/*
 * Builds prediction options that hand a model preallocated arrays for its outputs, so that
 * repeated predictions can reuse memory. The model's own description decides which outputs
 * qualify, and the set of state names takes the recurrent ones out.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualPredictionOptions.h"

#include <algorithm>

#include "Platform/ML/MultiArrayError.h"

namespace sonqua::NemotronMultilingualPredictionOptions {

std::optional<platform::PredictionOptions> make(const platform::Model* model) {
    if (!model) {
        return std::nullopt;
    }
    platform::PredictionOptions options;
    for (const auto& [name, description] : model->modelDescription().outputDescriptionsByName) {
        // A state output comes back as the next prediction's input. With one fixed backing, the
        // model would read and write the same array in a single call.
        if (loopbackOutputNames().contains(name) || !description.multiArrayConstraint) {
            continue;
        }
        const auto& shape = description.multiArrayConstraint->shape;
        // An empty shape or a size of 0 is not fixed.
        if (shape.empty() || std::find(shape.begin(), shape.end(), 0) != shape.end()) {
            continue;
        }
        try {
            options.outputBackings.emplace(
                name, platform::MultiArray::make(shape, description.multiArrayConstraint->dataType));
        } catch (const platform::MultiArrayError&) {
            // An output too large to back is left to the model to allocate.
        }
    }
    // No options at all, rather than options with an empty map, tells the caller that nothing was
    // backed.
    if (options.outputBackings.empty()) {
        return std::nullopt;
    }
    return options;
}

const std::set<std::string>& loopbackOutputNames() {
    static const std::set<std::string> names{"h_out",          "c_out",         "cache_channel_out",
                                             "cache_time_out", "cache_len_out", "mel_cache_out"};
    return names;
}

} // namespace sonqua::NemotronMultilingualPredictionOptions
