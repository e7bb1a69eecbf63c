#include "Sonqua/TTS/Supertonic/Supertonic3Config.h"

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
    return config;
}

std::string Supertonic3Config::toJSON() const {
    const nlohmann::json json = {
        {"ae", {{"sample_rate", ae.sampleRate}, {"base_chunk_size", ae.baseChunkSize}}},
        {"ttl", {{"chunk_compress_factor", ttl.chunkCompressFactor}, {"latent_dim", ttl.latentDim}}}};
    return json.dump();
}

} // namespace sonqua
