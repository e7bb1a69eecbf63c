#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "Platform/Media/AudioPCMBuffer.h"

namespace sonqua {

class AudioConverter;
class Tokenizer;

// The buffering steps the streaming recognizers share.
class StreamingAsrUtils {
public:
    StreamingAsrUtils() = delete;

    using ChunkStep = std::function<void(std::span<const float> chunk)>;

    // Appends the buffer's samples in the converter's target format (converted unless they already
    // are). A conversion failure throws the converter's error and leaves `audioBuffer` as it was.
    static void appendAudio(const platform::AudioPCMBuffer& buffer, const AudioConverter& converter,
                            std::vector<float>& audioBuffer);
    static void resetSharedState(std::vector<float>& audioBuffer, std::vector<int>& accumulatedTokenIds,
                                 std::int64_t& processedChunks);
    // The last, short chunk of a stream: pads the buffer with zeros to `chunkSamples`, hands its first
    // `chunkSamples` samples to `processChunk`, then empties it and returns true; an empty buffer
    // returns false. When `processChunk` throws, the buffer keeps its padded samples. Samples past the
    // first chunk are dropped, so callers decode whole chunks first.
    static bool processRemainingAudio(std::vector<float>& audioBuffer, std::size_t chunkSamples,
                                      const ChunkStep& processChunk);
    // Tokenizer::decode.
    static std::string decodeTokens(std::span<const int> ids, const Tokenizer& tokenizer);
};

} // namespace sonqua
