#pragma once

#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// The model set's logger, category "AsrModels", made once.
const AppLogger& asrModelsLogger();

} // namespace sonqua
