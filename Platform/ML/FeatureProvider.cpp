/*
 * Fetches a named array through featureValue(), turning a missing value into null.
 */
#include "Platform/ML/FeatureProvider.h"

namespace platform {

std::shared_ptr<MultiArray> FeatureProvider::multiArray(const std::string& name) const {
    auto value = featureValue(name);
    return value ? value->multiArrayValue() : nullptr;
}

} // namespace platform
