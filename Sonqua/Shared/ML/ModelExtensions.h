#pragma once

#include "Platform/ML/Model.h"

namespace sonqua {

// The one prediction call the package's model runners share; errors pass through unchanged.
platform::DictionaryFeatureProvider compatPrediction(const platform::Model& model,
                                                     const platform::FeatureProvider& input,
                                                     const platform::PredictionOptions& options = {});

} // namespace sonqua
