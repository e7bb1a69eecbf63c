#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/ML/MultiArray.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstantsBundle.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsVoiceData.h"

// The model inputs of PocketTTS text and voices: the cache position a voice takes, the text embeddings
// and the small input arrays. Pure functions; any thread.
namespace sonqua::PocketTtsSynthesizer {

// The cache positions the voice takes: a snapshot's largest layer offset (its cacheSeqLen without
// layers), a cloned voice's prompt length + 1, or 0.
std::int64_t voiceCachePosition(const PocketTtsVoiceData& voice);

// One 1024-value row of the text embedding table per id; an id outside the table takes the nearest
// row, with a warning. Throws PocketTTSError processingFailed for a table without a whole row.
std::vector<std::vector<float>> embedTokens(const std::vector<int>& ids,
                                            const PocketTtsConstantsBundle& constants);

// [1, 1, 32] float32: the first 32 values of the latent. Throws processingFailed for fewer.
std::shared_ptr<platform::MultiArray> createSequenceFromLatent(const std::vector<float>& latent);

// [1, 1, 32] float32 of quiet NaNs (0x7FC00000): a chunk's first sequence when it does not start
// from the BOS embedding.
std::shared_ptr<platform::MultiArray> createNaNSequence();

// [32] float32: the first 32 values of the BOS embedding. Throws processingFailed for fewer.
std::shared_ptr<platform::MultiArray> createBosEmbedding(const std::vector<float>& bosEmbedding);

} // namespace sonqua::PocketTtsSynthesizer
