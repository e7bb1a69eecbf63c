#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sonqua {

// The geometry, prompt table and language-tag ids of a multilingual Nemotron streaming model, as its
// folder's "metadata.json" gives them. A default-made value is the built-in configuration.
struct NemotronMultilingualStreamingConfig {
    std::int64_t sampleRate = 16000;
    std::int64_t melFeatures = 128;
    // Mel frames (10 ms each) of new audio per chunk.
    std::int64_t chunkMelFrames = 112;
    std::int64_t chunkMs = 1120;
    // Mel frames of the previous chunk put in front of each chunk.
    std::int64_t preEncodeCache = 9;
    // Mel frames the encoder takes per chunk.
    std::int64_t totalMelFrames = 121;
    std::int64_t vocabSize = 13087;
    std::int64_t blankIdx = 13087;
    std::int64_t encoderDim = 1024;
    std::int64_t decoderHidden = 640;
    std::int64_t decoderLayers = 2;
    std::vector<std::int64_t> cacheChannelShape{1, 24, 56, 1024};
    std::vector<std::int64_t> cacheTimeShape{1, 24, 1024, 8};
    std::int64_t numPrompts = 128;
    std::int64_t defaultPromptId = 101;
    std::map<std::string, std::int64_t> promptDictionary{{"auto", 101}};
    std::set<std::int64_t> langTagTokenIds;

    // Every key that is absent or not of its type (integers are integral JSON numbers, 56.0 too, never
    // a Boolean) keeps its default; "chunk_ms" and "total_mel_frames" default from the
    // "chunk_mel_frames" read, "blank_idx" from "vocab_size". No range is checked here. Throws
    // platform::FileError when the file cannot be read, and ASRError.processingFailed for text that is
    // no JSON (naming the file), a top level that is no object ("Invalid multilingual metadata.json
    // format") and a "chunk_mel_frames" whose chunk cannot be counted in samples.
    static NemotronMultilingualStreamingConfig load(const std::filesystem::path& path);

    // 16 kHz samples of new audio per chunk: chunkMelFrames × 160 (saturating).
    std::int64_t chunkSamples() const;

    // The prompt id for a language code: the code itself, then with "_" as "-", then as "ll-CC",
    // then its lower-cased language alone; defaultPromptId for no code or no match.
    std::int64_t promptId(std::optional<std::string_view> language) const;

    // What a recognizer needs before it makes arrays from these values: sizes and shape entries of at
    // least 1, 0 ≤ preEncodeCache < totalMelFrames, no array above 2^26 elements, and the blank id,
    // default prompt id and prompt ids within 32 bits. Throws ASRError.processingFailed naming the key.
    void requireUsable() const;

    friend bool operator==(const NemotronMultilingualStreamingConfig&,
                           const NemotronMultilingualStreamingConfig&) = default;
};

} // namespace sonqua
