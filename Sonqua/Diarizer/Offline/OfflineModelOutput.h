#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Platform/ML/FeatureProvider.h"

namespace sonqua {

// Reading the offline diarizer's model outputs, which come from downloaded models and so are checked
// before use: the values are read by the array's own element type and strides.
struct OfflineModelOutput {
    OfflineModelOutput() = delete;

    // The first `count` values of `output`'s array `name`, in row-major order. No such array is
    // OfflineDiarizationError::processingFailed `missingMessage`; an array of another element type than
    // float32 or float16, or one holding fewer values, is processingFailed naming the model and output.
    static std::vector<float> leadingFloats(const platform::FeatureProvider& output, const std::string& model,
                                            const std::string& name, std::size_t count,
                                            const std::string& missingMessage);
};

} // namespace sonqua
