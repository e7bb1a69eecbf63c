#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace sonqua {

// The speaker embedding of one local speaker slot in one analysis window, as the offline pipeline
// exports it: the 256 values and their projection into the 128-value clustering space.
struct ChunkEmbedding {
    std::string speakerId;
    std::int64_t chunkIndex = 0;
    std::int64_t speakerIndex = 0;
    double startTimeSeconds = 0;
    double endTimeSeconds = 0;
    std::vector<float> embedding256;
    std::vector<double> rho128;

    friend bool operator==(const ChunkEmbedding&, const ChunkEmbedding&) = default;
};

// One object keyed by the field names; every key is required on reading.
void to_json(nlohmann::ordered_json& json, const ChunkEmbedding& embedding);
void from_json(const nlohmann::ordered_json& json, ChunkEmbedding& embedding);

} // namespace sonqua
