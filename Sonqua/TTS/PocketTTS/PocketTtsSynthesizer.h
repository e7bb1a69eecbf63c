#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {
class PocketTtsModelStore;
}

// The PocketTTS generation code: a namespace of functions without state, split by concern into
// PocketTtsSynthesizerText.h (cleaning, sentences, estimates), PocketTtsSynthesizerChunking.h (chunks
// and their budget), PocketTtsSynthesizerEmbedding.h (embeddings and input arrays), the cache and frame
// steps, and the streaming, whole-text and session entry points beside them. Every entry point takes the
// model store it reads first.
namespace sonqua::PocketTtsSynthesizer {

// Category "PocketTtsSynthesizer" under the package's default subsystem.
const AppLogger& logger();

// The store, or PocketTTSError processingFailed "PocketTtsSynthesizer requires a model store context."
// when there is none.
PocketTtsModelStore& requireModelStore(const std::shared_ptr<PocketTtsModelStore>& store);

// The seed given, or a fresh one from the system's random source.
std::uint64_t seedOrRandom(std::optional<std::uint64_t> seed);

} // namespace sonqua::PocketTtsSynthesizer
