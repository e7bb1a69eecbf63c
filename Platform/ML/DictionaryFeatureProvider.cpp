/*
 * Answers feature lookups from a map of values, which can be given whole, built from bare arrays
 * or filled one by one with set().
 */
#include "Platform/ML/DictionaryFeatureProvider.h"

namespace platform {

DictionaryFeatureProvider::DictionaryFeatureProvider(std::map<std::string, FeatureValue> features)
    : features_(std::move(features)) {}

DictionaryFeatureProvider::DictionaryFeatureProvider(
    const std::map<std::string, std::shared_ptr<MultiArray>>& arrays) {
    for (const auto& [name, array] : arrays) {
        // FeatureValue throws std::invalid_argument for a null array, and then no provider is
        // constructed.
        features_.insert_or_assign(name, FeatureValue(array));
    }
}

std::set<std::string> DictionaryFeatureProvider::featureNames() const {
    std::set<std::string> names;
    for (const auto& entry : features_) {
        names.insert(entry.first);
    }
    return names;
}

std::optional<FeatureValue> DictionaryFeatureProvider::featureValue(const std::string& name) const {
    auto found = features_.find(name);
    if (found == features_.end()) {
        return std::nullopt;
    }
    // The copy shares its array with the table, so writes to the elements show in both.
    return found->second;
}

void DictionaryFeatureProvider::set(const std::string& name, FeatureValue value) {
    // operator[] would not compile here, because FeatureValue has no default constructor.
    features_.insert_or_assign(name, std::move(value));
}

} // namespace platform
