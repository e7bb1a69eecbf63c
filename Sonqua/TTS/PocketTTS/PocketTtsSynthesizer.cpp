/*
 * Small helpers for the synthesis code: a shared logger, a null check on the store and a default
 * for the seed.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizer.h"

#include "Platform/Foundation/SecureRandom.h"
#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"

namespace sonqua::PocketTtsSynthesizer {

const AppLogger& logger() {
    static const AppLogger shared("PocketTtsSynthesizer");
    return shared;
}

PocketTtsModelStore& requireModelStore(const std::shared_ptr<PocketTtsModelStore>& store) {
    if (!store) {
        throw PocketTTSError::processingFailedError("PocketTtsSynthesizer requires a model store context.");
    }
    // The reference doesn't extend the store's life; the caller's shared pointer must outlive its
    // use.
    return *store;
}

std::uint64_t seedOrRandom(std::optional<std::uint64_t> seed) {
    return seed ? *seed : platform::secureRandomUInt64();
}

} // namespace sonqua::PocketTtsSynthesizer
