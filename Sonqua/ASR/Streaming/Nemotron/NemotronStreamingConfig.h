#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace sonqua {

// The geometry of an English Nemotron streaming model set. A default-made value describes the
// 2240 ms set; load() falls back to the 1120 ms set's values for keys its file lacks. In both,
// totalMelFrames = chunkMelFrames + preEncodeCache, which the chunk step relies on.
struct NemotronStreamingConfig {
    std::int64_t sampleRate = 16000;
    std::int64_t melFeatures = 128;
    // Mel frames (10 ms each) of new audio per chunk.
    std::int64_t chunkMelFrames = 224;
    // For names and logs.
    std::int64_t chunkMs = 2240;
    // Mel frames of the previous chunk put in front of each chunk.
    std::int64_t preEncodeCache = 9;
    // Mel frames the encoder takes per call.
    std::int64_t totalMelFrames = 233;
    std::int64_t vocabSize = 1024;
    std::int64_t blankIdx = 1024;
    std::int64_t encoderDim = 1024;
    std::int64_t decoderHidden = 640;
    std::int64_t decoderLayers = 2;
    std::vector<std::int64_t> cacheChannelShape{1, 24, 70, 1024};
    std::vector<std::int64_t> cacheTimeShape{1, 24, 1024, 8};

    // A folder's "metadata.json". A key that is absent or not an integer (a whole float such as 112.0
    // counts; 56.5 and "56" do not) takes the 1120 ms set's value; a shape that is not a list of
    // integers takes the default shape. The file is downloaded, so every count, width and layer count
    // must lie in 1 to 2^20 (the blank id in 0 to 2^20, the cache no longer than the encoder input)
    // and every shape's sizes be positive with a product under 2^26. Throws platform::FileError when
    // the file cannot be read, and ASRError.processingFailed for text that is no JSON (naming the
    // file), a top level that is no object ("Invalid metadata.json format") or a value out of range
    // (naming the key).
    static NemotronStreamingConfig load(const std::filesystem::path& path);

    // 16 kHz samples of new audio per chunk: chunkMelFrames × 160.
    std::int64_t chunkSamples() const { return chunkMelFrames * 160; }

    friend bool operator==(const NemotronStreamingConfig&, const NemotronStreamingConfig&) = default;
};

} // namespace sonqua
