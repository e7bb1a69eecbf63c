#pragma once

#include <optional>
#include <set>
#include <string>

#include "Platform/ML/FeatureValue.h"

namespace platform {

// A set of named feature values: a model's inputs, or what a prediction returns.
class FeatureProvider {
public:
    virtual ~FeatureProvider() = default;

    virtual std::set<std::string> featureNames() const = 0;
    // The value for the name, or nullopt when the provider has none.
    virtual std::optional<FeatureValue> featureValue(const std::string& name) const = 0;

    // The named value's array, or null.
    std::shared_ptr<MultiArray> multiArray(const std::string& name) const;
};

} // namespace platform
