/*
 * Presents a table of named values as model input and builds such tables in two ways: chain passes
 * one provider's output on under a new name, and batchProvider pairs waveforms with masks by
 * index. Lookups go to the wrapped dictionary provider.
 */
#include "Sonqua/Shared/ML/ZeroCopyDiarizerFeatureProvider.h"

#include <algorithm>

namespace sonqua {

using platform::FeatureValue;

ZeroCopyDiarizerFeatureProvider::ZeroCopyDiarizerFeatureProvider(std::map<std::string, FeatureValue> features)
    : features_(std::move(features)) {}

std::optional<ZeroCopyDiarizerFeatureProvider>
ZeroCopyDiarizerFeatureProvider::chain(const platform::FeatureProvider& from, const std::string& outputName,
                                       const std::string& to,
                                       std::map<std::string, FeatureValue> additionalFeatures) {
    auto value = from.featureValue(outputName);
    if (!value) {
        return std::nullopt;
    }
    // The map was taken by value, so this edit does not reach the caller's copy, and the result
    // can be moved into the provider.
    additionalFeatures.insert_or_assign(to, *value);
    return ZeroCopyDiarizerFeatureProvider(std::move(additionalFeatures));
}

std::vector<ZeroCopyDiarizerFeatureProvider> ZeroCopyDiarizerFeatureProvider::batchProvider(
    const std::vector<std::shared_ptr<platform::MultiArray>>& waveforms,
    const std::vector<std::shared_ptr<platform::MultiArray>>& masks) {
    std::vector<ZeroCopyDiarizerFeatureProvider> providers;
    // With 3 waveforms and 2 masks this gives 2 providers; the third waveform is left out without
    // an error.
    const std::size_t count = std::min(waveforms.size(), masks.size());
    providers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        providers.emplace_back(std::map<std::string, FeatureValue>{{"waveform", FeatureValue(waveforms[i])},
                                                                   {"mask", FeatureValue(masks[i])}});
    }
    return providers;
}

} // namespace sonqua
