/*
 * Hands input and options to the model as they are and returns its result, adding no state or
 * error handling.
 */
#include "Sonqua/Shared/ML/ModelExtensions.h"

namespace sonqua {

platform::DictionaryFeatureProvider compatPrediction(const platform::Model& model,
                                                     const platform::FeatureProvider& input,
                                                     const platform::PredictionOptions& options) {
    return model.prediction(input, options);
}

} // namespace sonqua
