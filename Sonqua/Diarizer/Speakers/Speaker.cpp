/*
 * Maintains one speaker's main embedding together with the history it is computed from. Adding,
 * removing and merging entries change the history first and then go through
 * recalculateMainEmbedding, which averages it. An update with a new segment goes one step further
 * and blends the fresh average with the segment's own vector. JSON reading bypasses these steps
 * and writes the stored fields directly.
 */
#include "Sonqua/Diarizer/Speakers/Speaker.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "Sonqua/Diarizer/Speakers/Internal/EmbeddingSums.h"
#include "Sonqua/Diarizer/Speakers/Internal/StoredValues.h"
#include "Sonqua/Diarizer/Speakers/Internal/UnitLengthMean.h"
#include "Sonqua/Diarizer/VDSPOperations.h"
#include "Sonqua/Shared/JSONFields.h"
#include "Sonqua/Shared/ShortestFloat.h"

namespace sonqua {

Speaker::Speaker() : Speaker(std::nullopt, std::nullopt, {}) {}

Speaker::Speaker(std::optional<std::string> givenId, std::optional<std::string> givenName,
                 std::span<const float> embedding, float seconds, std::optional<platform::Date> created,
                 std::optional<platform::Date> updated, bool permanent)
    : currentEmbedding(VDSPOperations::l2Normalize(embedding)), duration(seconds), isPermanent(permanent) {
    const platform::Date now = platform::Date::now();
    id_ = givenId ? std::move(*givenId) : platform::UUID::random().uuidString();
    // The id must be set first, because a missing name copies it.
    name = givenName ? std::move(*givenName) : id_;
    createdAt = created.value_or(now);
    updatedAt = updated.value_or(now);
}

// The segment counts twice: once within the history's mean and once more in the blend. With alpha
// 0.9, a mean of (1, 0) and a new vector (0, 1), the blend is (0.9, 0.1), which normalises to
// about (0.994, 0.110).
void Speaker::updateMainEmbedding(float seconds, std::span<const float> embedding,
                                  const platform::UUID& segmentId, float alpha, platform::Date now) {
    // The gate looks at the vector as given; after normalising, its original strength would no
    // longer show.
    if (!internal::passesEnergyGate(embedding)) {
        return;
    }
    const std::vector<float> normalized = VDSPOperations::l2Normalize(embedding);
    // This replaces currentEmbedding with the history's mean, so it has to run before the blend
    // reads it.
    addRawEmbedding(RawEmbedding(segmentId, normalized, now), now);
    // The mean takes its length from the first history entry, which can differ from the new
    // vector's. The blend is then left out, but the duration and the update still count.
    if (currentEmbedding.size() == normalized.size()) {
        std::vector<float> blended(normalized.size());
        for (std::size_t index = 0; index < blended.size(); ++index) {
            blended[index] = alpha * currentEmbedding[index] + (1 - alpha) * normalized[index];
        }
        currentEmbedding = VDSPOperations::l2Normalize(blended);
    }
    duration += seconds;
    updatedAt = now;
    updateCount += 1;
}

void Speaker::addRawEmbedding(const RawEmbedding& embedding, platform::Date now) {
    if (!internal::passesEnergyGate(embedding.embedding())) {
        return;
    }
    // Making room before appending keeps a history of 50 at 50.
    if (rawEmbeddings.size() >= maxRawEmbeddings) {
        rawEmbeddings.erase(rawEmbeddings.begin());
    }
    rawEmbeddings.push_back(embedding);
    recalculateMainEmbedding(now);
}

std::optional<RawEmbedding> Speaker::removeRawEmbedding(const platform::UUID& segmentId, platform::Date now) {
    const auto found = std::find_if(rawEmbeddings.begin(), rawEmbeddings.end(),
                                    [&](const RawEmbedding& raw) { return raw.segmentId() == segmentId; });
    if (found == rawEmbeddings.end()) {
        return std::nullopt;
    }
    // The copy is taken before the erase, which invalidates the iterator.
    RawEmbedding removed = *found;
    rawEmbeddings.erase(found);
    recalculateMainEmbedding(now);
    return removed;
}

void Speaker::recalculateMainEmbedding(platform::Date now) {
    // unitLengthMean requires at least one vector and a first one that is not empty.
    if (rawEmbeddings.empty() || rawEmbeddings.front().embedding().empty()) {
        return;
    }
    // The spans point into the entries' own vectors, so the history must not change until the mean
    // is made.
    std::vector<std::span<const float>> vectors;
    vectors.reserve(rawEmbeddings.size());
    for (const RawEmbedding& raw : rawEmbeddings) {
        vectors.emplace_back(raw.embedding());
    }
    currentEmbedding = internal::unitLengthMean(vectors);
    updatedAt = now;
}

void Speaker::mergeWith(const Speaker& other, const std::optional<std::string>& keepName,
                        platform::Date now) {
    // Working on a copy, and reading the other speaker's numbers before this one's change, keeps
    // the result correct even if both are the same object.
    std::vector<RawEmbedding> combined = rawEmbeddings;
    combined.insert(combined.end(), other.rawEmbeddings.begin(), other.rawEmbeddings.end());
    if (combined.size() > maxRawEmbeddings) {
        // The sort runs only above the limit: 30 and 40 entries make 70, of which the 20 oldest
        // go. At 50 or fewer, this speaker's entries stay in front in their existing order.
        std::stable_sort(combined.begin(), combined.end(), [](const RawEmbedding& a, const RawEmbedding& b) {
            return a.timestamp() > b.timestamp();
        });
        combined.resize(maxRawEmbeddings);
    }
    const float otherDuration = other.duration;
    const std::int64_t otherUpdates = other.updateCount;
    rawEmbeddings = std::move(combined);
    duration += otherDuration;
    if (keepName) {
        name = *keepName;
    }
    recalculateMainEmbedding(now);
    // Set here as well, since the recalculation returns without touching the date when there is no
    // history.
    updatedAt = now;
    updateCount += otherUpdates;
}

void to_json(nlohmann::ordered_json& json, const Speaker& speaker) {
    // The ordered JSON type writes the keys in the order listed.
    json = nlohmann::ordered_json{{"id", speaker.id()},
                                  {"name", speaker.name},
                                  {"currentEmbedding", internal::floatArrayJSON(speaker.currentEmbedding)},
                                  {"duration", shortestDouble(speaker.duration)},
                                  {"createdAt", internal::storedSeconds(speaker.createdAt)},
                                  {"updatedAt", internal::storedSeconds(speaker.updatedAt)},
                                  {"updateCount", speaker.updateCount},
                                  {"rawEmbeddings", speaker.rawEmbeddings},
                                  {"isPermanent", speaker.isPermanent}};
}

void from_json(const nlohmann::ordered_json& json, Speaker& speaker) {
    auto id = JSONFields::required<std::string>(json, "id");
    auto name = JSONFields::required<std::string>(json, "name");
    auto embedding = JSONFields::required<std::vector<float>>(json, "currentEmbedding");
    const auto duration = JSONFields::required<float>(json, "duration");
    const platform::Date createdAt = internal::requiredDate(json, "createdAt");
    const platform::Date updatedAt = internal::requiredDate(json, "updatedAt");
    const auto updateCount = JSONFields::required<std::int64_t>(json, "updateCount");
    const auto& rawList = JSONFields::list(JSONFields::member(json, "rawEmbeddings"), "rawEmbeddings");
    std::vector<RawEmbedding> raw;
    raw.reserve(rawList.size());
    for (const auto& element : rawList) {
        // Each element is decoded by RawEmbedding's own from_json, and one bad entry fails the
        // whole speaker.
        raw.push_back(element.get<RawEmbedding>());
    }
    const auto isPermanent = JSONFields::required<bool>(json, "isPermanent");

    // The constructor gets an empty embedding because it would normalise a real one; the stored
    // values are put in afterwards.
    Speaker decoded(std::move(id), std::move(name), {}, duration, createdAt, updatedAt, isPermanent);
    decoded.currentEmbedding = std::move(embedding);
    decoded.updateCount = updateCount;
    decoded.rawEmbeddings = std::move(raw);
    // The target is assigned only once everything has been read.
    speaker = std::move(decoded);
}

} // namespace sonqua
