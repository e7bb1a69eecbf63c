#pragma once

#include <filesystem>

#include "Sonqua/Shared/PocketTtsPrecision.h"

namespace sonqua::PocketTtsFlowlmVariantCleanup {

// Deletes the flow-LM bundle of the precision not in use from a pack folder, so that a pack holds at
// most the one it loads. A failed deletion is logged as a warning and otherwise ignored: the pack
// still works with the extra bundle beside it.
void removeUnusedFlowlmVariant(const std::filesystem::path& packFolder, PocketTtsPrecision keeping) noexcept;

} // namespace sonqua::PocketTtsFlowlmVariantCleanup
