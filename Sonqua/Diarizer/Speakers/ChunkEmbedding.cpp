/*
 * Converts a chunk embedding to and from a JSON object. nlohmann/json finds both functions by
 * argument-dependent lookup, so the key names written by one and read by the other have to stay
 * identical for an exported object to load again.
 */
#include "Sonqua/Diarizer/Speakers/ChunkEmbedding.h"

#include <nlohmann/json.hpp>

#include "Sonqua/Diarizer/Speakers/Internal/StoredValues.h"
#include "Sonqua/Shared/JSONFields.h"

namespace sonqua {

void to_json(nlohmann::ordered_json& json, const ChunkEmbedding& embedding) {
    // An ordered_json keeps its keys in insertion order, so the order of this list is the order in
    // the output text.
    json = nlohmann::ordered_json{{"speakerId", embedding.speakerId},
                                  {"chunkIndex", embedding.chunkIndex},
                                  {"speakerIndex", embedding.speakerIndex},
                                  {"startTimeSeconds", embedding.startTimeSeconds},
                                  {"endTimeSeconds", embedding.endTimeSeconds},
                                  {"embedding256", internal::floatArrayJSON(embedding.embedding256)},
                                  {"rho128", embedding.rho128}};
}

void from_json(const nlohmann::ordered_json& json, ChunkEmbedding& embedding) {
    // Fields are read into a local and moved out only after the last one succeeded, so a read that
    // throws leaves the caller's embedding as it was.
    ChunkEmbedding decoded;
    decoded.speakerId = JSONFields::required<std::string>(json, "speakerId");
    decoded.chunkIndex = JSONFields::required<std::int64_t>(json, "chunkIndex");
    decoded.speakerIndex = JSONFields::required<std::int64_t>(json, "speakerIndex");
    decoded.startTimeSeconds = JSONFields::required<double>(json, "startTimeSeconds");
    decoded.endTimeSeconds = JSONFields::required<double>(json, "endTimeSeconds");
    decoded.embedding256 = JSONFields::required<std::vector<float>>(json, "embedding256");
    decoded.rho128 = JSONFields::required<std::vector<double>>(json, "rho128");
    embedding = std::move(decoded);
}

} // namespace sonqua
