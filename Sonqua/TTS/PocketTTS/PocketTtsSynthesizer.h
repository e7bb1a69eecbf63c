#pragma once

#include "Sonqua/Shared/AppLogger.h"

// The PocketTTS generation code: a namespace of functions without state, split by concern into
// PocketTtsSynthesizerText.h (cleaning, chunking, budgets, embeddings and input arrays) and the
// cache and frame steps beside it.
namespace sonqua::PocketTtsSynthesizer {

// Category "PocketTtsSynthesizer" under the package's default subsystem.
const AppLogger& logger();

} // namespace sonqua::PocketTtsSynthesizer
