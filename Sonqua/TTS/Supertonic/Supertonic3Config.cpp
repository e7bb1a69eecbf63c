#include "Sonqua/TTS/Supertonic/Supertonic3Config.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "Sonqua/Shared/JSONFields.h"

namespace sonqua {

Supertonic3Config Supertonic3Config::fromJSON(std::string_view text) {
    const nlohmann::json json = nlohmann::json::parse(text);
    const nlohmann::json& ae = JSONFields::member(json, "ae");
    const nlohmann::json& ttl = JSONFields::member(json, "ttl");
    // Strictly integers: nlohmann alone would take 22050.7 for 22050.
    Supertonic3Config config;
    config.ae.sampleRate = JSONFields::required<std::int64_t>(ae, "sample_rate", "ae");
    config.ae.baseChunkSize = JSONFields::required<std::int64_t>(ae, "base_chunk_size", "ae");
    config.ttl.chunkCompressFactor = JSONFields::required<std::int64_t>(ttl, "chunk_compress_factor", "ttl");
    config.ttl.latentDim = JSONFields::required<std::int64_t>(ttl, "latent_dim", "ttl");
    // The values size the latent and the noise; a file that makes them empty or absurd is refused like
    // one that does not decode.
    for (std::int64_t value : {config.ae.sampleRate, config.ae.baseChunkSize, config.ttl.chunkCompressFactor,
                               config.ttl.latentDim}) {
        if (value <= 0 || value > maxValue) {
            throw std::out_of_range("tts.json value " + std::to_string(value) + " is outside 1..." +
                                    std::to_string(maxValue));
        }
    }
    return config;
}

std::string Supertonic3Config::toJSON() const {
    const nlohmann::json json = {
        {"ae", {{"sample_rate", ae.sampleRate}, {"base_chunk_size", ae.baseChunkSize}}},
        {"ttl", {{"chunk_compress_factor", ttl.chunkCompressFactor}, {"latent_dim", ttl.latentDim}}}};
    return json.dump();
}

} // namespace sonqua
