#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sonqua {

// The model family's configuration, the repository's "tts.json".
struct Supertonic3Config {
    struct AEConfig {
        std::int64_t sampleRate = 44100;
        std::int64_t baseChunkSize = 512;
        friend bool operator==(const AEConfig&, const AEConfig&) = default;
    };
    struct TTLConfig {
        std::int64_t chunkCompressFactor = 6;
        std::int64_t latentDim = 24;
        friend bool operator==(const TTLConfig&, const TTLConfig&) = default;
    };

    AEConfig ae;
    TTLConfig ttl;

    static Supertonic3Config defaults() { return {}; }

    // Far above any real tts.json (a few kilobytes); a bigger file is not read into memory.
    static constexpr std::size_t maxFileBytes = std::size_t{1} << 20;
    // The largest value any field may hold.
    static constexpr std::int64_t maxValue = 1 << 20;

    // All six keys required, as JSON integers (a fraction does not decode) from 1 to maxValue; other
    // keys ignored. Throws the JSON library's error, or std::out_of_range.
    static Supertonic3Config fromJSON(std::string_view text);
    std::string toJSON() const;

    friend bool operator==(const Supertonic3Config&, const Supertonic3Config&) = default;
};

} // namespace sonqua
