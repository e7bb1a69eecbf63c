#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Platform/ML/FeatureProvider.h"

namespace platform {

// A feature provider over a table of values. Copies share the arrays.
class DictionaryFeatureProvider : public FeatureProvider {
public:
    DictionaryFeatureProvider() = default;
    explicit DictionaryFeatureProvider(std::map<std::string, FeatureValue> features);
    // Each array wrapped as a feature value; every array must be non-null.
    explicit DictionaryFeatureProvider(const std::map<std::string, std::shared_ptr<MultiArray>>& arrays);

    std::set<std::string> featureNames() const override;
    std::optional<FeatureValue> featureValue(const std::string& name) const override;

    const std::map<std::string, FeatureValue>& dictionary() const { return features_; }
    // Adds or replaces one value.
    void set(const std::string& name, FeatureValue value);

private:
    std::map<std::string, FeatureValue> features_;
};

} // namespace platform
