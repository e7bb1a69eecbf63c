#pragma once

#include <memory>

#include "Platform/ML/MultiArray.h"

namespace platform {

// What a feature description declares: a multi-array input or output, or a state buffer.
enum class FeatureType { multiArray, state };

// One named value a model reads or writes. Models here exchange multi-arrays only; the
// value shares the array, it never copies it.
class FeatureValue {
public:
    // `array` must not be null.
    explicit FeatureValue(std::shared_ptr<MultiArray> array);

    FeatureType type() const { return FeatureType::multiArray; }
    const std::shared_ptr<MultiArray>& multiArrayValue() const { return array_; }

private:
    std::shared_ptr<MultiArray> array_;
};

} // namespace platform
