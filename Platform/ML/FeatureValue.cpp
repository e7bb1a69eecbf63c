/*
 * Refuses a null array at construction, so users of a feature value can dereference its array.
 */
#include "Platform/ML/FeatureValue.h"

#include <stdexcept>

namespace platform {

FeatureValue::FeatureValue(std::shared_ptr<MultiArray> array) : array_(std::move(array)) {
    if (!array_) {
        throw std::invalid_argument("A feature value needs an array");
    }
}

} // namespace platform
