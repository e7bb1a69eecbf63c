/*
 * Builds one history entry of a speaker along two paths. The public constructor normalises the
 * vector, while restored() fills the fields directly, so that reading a stored entry gives back
 * its values unchanged. JSON decoding takes the second path.
 */
#include "Sonqua/Diarizer/Speakers/RawEmbedding.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "Sonqua/Diarizer/Speakers/Internal/StoredValues.h"
#include "Sonqua/Diarizer/VDSPOperations.h"
#include "Sonqua/Shared/JSONFields.h"

namespace sonqua {

RawEmbedding::RawEmbedding(const platform::UUID& segmentId, std::span<const float> embedding,
                           platform::Date timestamp)
    : segmentId_(segmentId), embedding_(VDSPOperations::l2Normalize(embedding)), timestamp_(timestamp) {}

RawEmbedding RawEmbedding::restored(const platform::UUID& segmentId, std::vector<float> embedding,
                                    platform::Date timestamp) {
    // The default constructor is used here because the other one would normalise the values again,
    // which could shift their last digits.
    RawEmbedding restored;
    restored.segmentId_ = segmentId;
    restored.embedding_ = std::move(embedding);
    restored.timestamp_ = timestamp;
    return restored;
}

void to_json(nlohmann::ordered_json& json, const RawEmbedding& embedding) {
    json = nlohmann::ordered_json{{"segmentId", embedding.segmentId().uuidString()},
                                  {"embedding", internal::floatArrayJSON(embedding.embedding())},
                                  {"timestamp", internal::storedSeconds(embedding.timestamp())}};
}

void from_json(const nlohmann::ordered_json& json, RawEmbedding& embedding) {
    // All three members are read before the target is assigned, so a failure leaves it as it was.
    const platform::UUID segmentId = internal::requiredUUID(json, "segmentId");
    auto values = JSONFields::required<std::vector<float>>(json, "embedding");
    const platform::Date timestamp = internal::requiredDate(json, "timestamp");
    embedding = RawEmbedding::restored(segmentId, std::move(values), timestamp);
}

} // namespace sonqua
