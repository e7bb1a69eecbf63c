#pragma once

#include <map>
#include <memory>
#include <string>

#include "Platform/ML/MultiArray.h"

namespace platform {

// Options of one prediction.
struct PredictionOptions {
    // Arrays the named outputs are written into instead of fresh ones. An array may be one
    // of the same prediction's inputs: the inputs are read completely before any backing is
    // written. Each backing must have the element type the output declares and the shape the
    // output has; its strides may differ (padded rows are fine).
    std::map<std::string, std::shared_ptr<MultiArray>> outputBackings;
};

} // namespace platform
