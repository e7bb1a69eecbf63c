#include "Sonqua/TTS/Supertonic/Supertonic3Config.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace sonqua {

Supertonic3Config Supertonic3Config::fromJSON(std::string_view text) {
    const nlohmann::json json = nlohmann::json::parse(text);
    const nlohmann::json& ae = json.at("ae");
    const nlohmann::json& ttl = json.at("ttl");
    Supertonic3Config config;
    config.ae.sampleRate = ae.at("sample_rate").get<std::int64_t>();
    config.ae.baseChunkSize = ae.at("base_chunk_size").get<std::int64_t>();
    config.ttl.chunkCompressFactor = ttl.at("chunk_compress_factor").get<std::int64_t>();
    config.ttl.latentDim = ttl.at("latent_dim").get<std::int64_t>();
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
