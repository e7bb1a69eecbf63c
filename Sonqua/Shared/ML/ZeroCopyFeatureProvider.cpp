/*
 * Wraps named values as model input, and chain renames one output of a provider so that it can
 * serve as the next model's input.
 */
#include "Sonqua/Shared/ML/ZeroCopyFeatureProvider.h"

namespace sonqua {

ZeroCopyFeatureProvider::ZeroCopyFeatureProvider(std::map<std::string, platform::FeatureValue> features)
    : features_(std::move(features)) {}

std::optional<ZeroCopyFeatureProvider> ZeroCopyFeatureProvider::chain(const platform::FeatureProvider& from,
                                                                      const std::string& outputName,
                                                                      const std::string& to) {
    auto value = from.featureValue(outputName);
    // A missing output is an ordinary result, not an exception, so callers must test the optional.
    if (!value) {
        return std::nullopt;
    }
    return ZeroCopyFeatureProvider({{to, *value}});
}

} // namespace sonqua
