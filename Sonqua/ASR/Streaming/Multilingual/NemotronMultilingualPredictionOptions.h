#pragma once

#include <optional>
#include <set>
#include <string>

#include "Platform/ML/Model.h"
#include "Platform/ML/PredictionOptions.h"

namespace sonqua::NemotronMultilingualPredictionOptions {

// Output backings for every fixed-shape multi-array output that is not a loop-back state; none for
// no model or no such output.
std::optional<platform::PredictionOptions> make(const platform::Model* model);
// Outputs that carry recurrent state back into the next prediction.
const std::set<std::string>& loopbackOutputNames();

} // namespace sonqua::NemotronMultilingualPredictionOptions
