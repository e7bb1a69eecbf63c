#pragma once

#include <span>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"

namespace sonqua {

// The embedding of one audio segment in a speaker's history, kept at unit length.
class RawEmbedding {
public:
    // No values, for the all-zero segment id at 1970; what decoding starts from.
    RawEmbedding() = default;
    // Keeps the unit-length copy of `embedding`.
    RawEmbedding(const platform::UUID& segmentId, std::span<const float> embedding, platform::Date timestamp);
    // The values exactly as stored, nothing normalised.
    static RawEmbedding restored(const platform::UUID& segmentId, std::vector<float> embedding,
                                 platform::Date timestamp);

    const platform::UUID& segmentId() const { return segmentId_; }
    const std::vector<float>& embedding() const { return embedding_; }
    platform::Date timestamp() const { return timestamp_; }

    friend bool operator==(const RawEmbedding&, const RawEmbedding&) = default;

private:
    platform::UUID segmentId_;
    std::vector<float> embedding_;
    platform::Date timestamp_;
};

// {"segmentId", "embedding", "timestamp"}: the identifier's text and seconds since 2001; every key is
// required and nothing is normalised on reading.
void to_json(nlohmann::ordered_json& json, const RawEmbedding& embedding);
void from_json(const nlohmann::ordered_json& json, RawEmbedding& embedding);

} // namespace sonqua
