#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Platform/ML/FeatureProvider.h"

namespace platform {

// The inputs of one batch prediction, in order.
class ArrayBatchProvider {
public:
    // Every provider must be non-null.
    explicit ArrayBatchProvider(std::vector<std::shared_ptr<const FeatureProvider>> providers);

    std::size_t count() const { return providers_.size(); }
    const FeatureProvider& features(std::size_t index) const;

private:
    std::vector<std::shared_ptr<const FeatureProvider>> providers_;
};

} // namespace platform
