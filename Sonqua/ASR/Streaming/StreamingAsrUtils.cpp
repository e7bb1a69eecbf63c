/*
 * Holds the steps around a sample buffer that each recognizer owns: converted audio goes in at the
 * back, and the short rest of a stream is padded, run and discarded.
 */
#include "Sonqua/ASR/Streaming/StreamingAsrUtils.h"

#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Shared/Tokenizer.h"

namespace sonqua {

void StreamingAsrUtils::appendAudio(const platform::AudioPCMBuffer& buffer, const AudioConverter& converter,
                                    std::vector<float>& audioBuffer) {
    const std::vector<float> samples = converter.resampleBuffer(buffer);
    audioBuffer.insert(audioBuffer.end(), samples.begin(), samples.end());
}

void StreamingAsrUtils::resetSharedState(std::vector<float>& audioBuffer,
                                         std::vector<int>& accumulatedTokenIds,
                                         std::int64_t& processedChunks) {
    audioBuffer.clear();
    accumulatedTokenIds.clear();
    processedChunks = 0;
}

bool StreamingAsrUtils::processRemainingAudio(std::vector<float>& audioBuffer, std::size_t chunkSamples,
                                              const ChunkStep& processChunk) {
    if (audioBuffer.empty()) {
        return false;
    }
    // Only a short buffer is padded: 1000 samples with chunks of 2560 gain 1560 zeros, while a
    // longer buffer keeps its size.
    if (audioBuffer.size() < chunkSamples) {
        audioBuffer.resize(chunkSamples, 0.0f);
    }
    // The span points into audioBuffer, so processChunk must not resize or clear it.
    processChunk(std::span<const float>(audioBuffer).first(chunkSamples));
    audioBuffer.clear();
    return true;
}

std::string StreamingAsrUtils::decodeTokens(std::span<const int> ids, const Tokenizer& tokenizer) {
    return tokenizer.decode(ids);
}

} // namespace sonqua
