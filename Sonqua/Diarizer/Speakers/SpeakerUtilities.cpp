/*
 * Works out speaker decisions and voice print changes from the values passed in, without keeping
 * any speaker itself. A distance from cosineDistance picks the closest candidate and feeds the
 * assignment decision. A new segment is validated, brought to unit length, appended to a history
 * and blended into the main print. Histories are taken and returned as values, so a caller has to
 * store the result for a change to take effect. Bad input is answered by an empty result, a
 * failure reason or an infinite distance.
 */
#include "Sonqua/Diarizer/Speakers/SpeakerUtilities.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "Platform/Text/DecimalText.h"
#include "Sonqua/Diarizer/Speakers/Internal/EmbeddingSums.h"
#include "Sonqua/Diarizer/Speakers/Internal/UnitLengthMean.h"
#include "Sonqua/Diarizer/VDSPOperations.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {
namespace {

// Infinity loses every `<` comparison, so embeddings that cannot be compared are never picked as
// the closest.
constexpr float noMatchDistance = std::numeric_limits<float>::infinity();
// Closer than this, a segment goes to the speaker however short it is.
constexpr float veryCloseDistance = 0.2f;
// Recalculating the main embedding from a history pays from this many entries on.
constexpr std::size_t recalculationHistory = 3;

// A local static is built on first use, so the logger does not depend on the initialisation order
// of other files.
const AppLogger& logger() {
    static const AppLogger shared("SpeakerUtilities");
    return shared;
}

// The sort is stable: entries with equal timestamps keep their order, which in mergeSpeakers puts
// the first speaker's ahead of the second's.
void sortNewestFirst(std::vector<RawEmbedding>& history) {
    std::stable_sort(history.begin(), history.end(), [](const RawEmbedding& a, const RawEmbedding& b) {
        return a.timestamp() > b.timestamp();
    });
}

} // namespace

SpeakerUtilities::SpeakerCreationParams::SpeakerCreationParams(std::string speakerId,
                                                               std::optional<std::string> speakerName,
                                                               float seconds,
                                                               std::vector<float> unitEmbedding,
                                                               platform::Date created, platform::Date updated)
    : id(std::move(speakerId)), duration(seconds), embedding(std::move(unitEmbedding)), createdAt(created),
      updatedAt(updated) {
    // Reads the member `id`, because the parameter `speakerId` has been moved from by now. Id "4"
    // without a name gives "Speaker 4"; a name that is present but empty is kept as it is.
    name = speakerName ? std::move(*speakerName) : "Speaker " + id;
}

// Gives 0 for the same direction, 1 for a right angle and 2 for opposite directions, whatever the
// lengths. For (3, 4) and (4, 3) the dot product is 24 and both sums of squares are 25, so the
// similarity is 24 / 25 = 0.96 and the distance 0.04.
float SpeakerUtilities::cosineDistance(std::span<const float> a, std::span<const float> b) {
    if (a.empty() || a.size() != b.size()) {
        logger().error("Invalid embeddings: a.count=" + std::to_string(a.size()) +
                       ", b.count=" + std::to_string(b.size()));
        return noMatchDistance;
    }
    const float dot = internal::dotProduct(a, b);
    const float squaresA = internal::sumOfSquares(a);
    const float squaresB = internal::sumOfSquares(b);
    // The negated form also catches NaN, for which `squares <= 0` would be false.
    if (!(squaresA > 0) || !(squaresB > 0)) {
        logger().warning("Zero magnitude embedding detected");
        return noMatchDistance;
    }
    // Stored voice prints are unit vectors already: no roots or division for them.
    const bool bothUnit = std::abs(squaresA - 1) <= 0.001f && std::abs(squaresB - 1) <= 0.001f;
    // With both sums of squares at 1.001 the skipped divisor would be 1.001, so the shortcut
    // shifts the similarity by about a thousandth at most.
    const float similarity = bothUnit ? dot : dot / (std::sqrt(squaresA) * std::sqrt(squaresB));
    // Rounding can carry the similarity slightly past -1 or 1; the two limits keep the distance
    // between 0 and 2.
    if (similarity <= -1) {
        return 2;
    }
    return 1 - std::min(similarity, 1.0f);
}

bool SpeakerUtilities::validateEmbedding(std::span<const float> embedding, float minMagnitude) {
    if (embedding.empty()) {
        logger().error("Empty embedding");
        return false;
    }
    const float magnitude = std::sqrt(internal::sumOfSquares(embedding));
    // The magnitude must be strictly above the minimum. A NaN value makes the magnitude NaN and is
    // refused here, while an infinite one passes and is caught by the check on single values
    // below.
    if (!(magnitude > minMagnitude)) {
        logger().warning("Low magnitude embedding: " + platform::decimalText(magnitude));
        return false;
    }
    if (!std::all_of(embedding.begin(), embedding.end(), [](float value) { return std::isfinite(value); })) {
        logger().error("Embedding contains NaN or Inf");
        return false;
    }
    return true;
}

SpeakerUtilities::AssignmentDecision SpeakerUtilities::shouldAssignSpeaker(float distance, float duration,
                                                                           const AssignmentConfig& config) {
    // Falls below zero for distances over 1: a distance of 1.4 gives -0.4.
    const float confidence = 1 - distance;
    // Tested first, so it holds even if the configured assignment limit is lower. The update then
    // depends on duration alone, not on `maxDistanceForUpdate`.
    if (distance < veryCloseDistance) {
        return {true, duration >= config.minSpeakerDuration, confidence, "Very high confidence match"};
    }
    if (distance < config.maxDistanceForAssignment && duration >= config.minSegmentDuration) {
        // Assigning and refining have separate limits. With 0.6 for assignment and 0.4 for update,
        // a long segment at 0.5 goes to the speaker but leaves its print alone. The update limit
        // itself still counts as close enough, the assignment limit does not.
        const bool update = duration >= config.minSpeakerDuration && distance <= config.maxDistanceForUpdate;
        return {true, update, confidence, "Sufficient confidence and duration"};
    }
    // Distance is reported before duration, so a segment that fails both is answered with
    // "Distance too far".
    if (distance >= config.maxDistanceForAssignment) {
        return {false, false, confidence, "Distance too far"};
    }
    return {false, false, confidence, "Duration too short"};
}

SpeakerUtilities::ClosestSpeaker SpeakerUtilities::findClosestSpeaker(std::span<const float> embedding,
                                                                      std::span<const Speaker> candidates) {
    const Speaker* closest = nullptr;
    float closestDistance = noMatchDistance;
    for (const Speaker& candidate : candidates) {
        const float distance = cosineDistance(embedding, candidate.currentEmbedding);
        // The strict comparison lets the first of several equally close candidates win.
        if (distance < closestDistance) {
            closest = &candidate;
            closestDistance = distance;
        }
    }
    if (closest == nullptr) {
        return {std::nullopt, noMatchDistance};
    }
    return {*closest, closestDistance};
}

SpeakerUtilities::SpeakerCreationResult
SpeakerUtilities::validateSpeakerCreation(const std::string& id, const std::optional<std::string>& name,
                                          float duration, std::span<const float> embedding,
                                          const AssignmentConfig& config) {
    // Negated so that a NaN duration is refused as well.
    if (!(duration >= config.minSpeakerDuration)) {
        return SpeakerCreationFailure{"Duration " + platform::decimalText(duration) + " < minimum " +
                                      platform::decimalText(config.minSpeakerDuration)};
    }
    if (!validateEmbedding(embedding, minEmbeddingMagnitude)) {
        return SpeakerCreationFailure{"Invalid embedding: failed quality checks"};
    }
    // One clock reading serves both dates, so a new speaker starts with equal creation and update
    // times.
    const platform::Date now = platform::Date::now();
    return SpeakerCreationParams(id, name, duration, VDSPOperations::l2Normalize(embedding), now, now);
}

std::optional<Speaker> SpeakerUtilities::createSpeaker(const std::string& id,
                                                       const std::optional<std::string>& name, float duration,
                                                       std::span<const float> embedding,
                                                       const AssignmentConfig& config) {
    SpeakerCreationResult result = validateSpeakerCreation(id, name, duration, embedding, config);
    if (const auto* failure = std::get_if<SpeakerCreationFailure>(&result)) {
        logger().error("Failed to create speaker: " + failure->reason);
        return std::nullopt;
    }
    // The failure has been ruled out above, so std::get finds the params. The reference is not
    // const, which lets the embedding be moved out below.
    auto& params = std::get<SpeakerCreationParams>(result);
    Speaker speaker(params.id, params.name, {}, params.duration, params.createdAt, params.updatedAt);
    // Already at unit length: normalising twice could move it by a rounding step.
    speaker.currentEmbedding = std::move(params.embedding);
    return speaker;
}

// `alpha` is the weight of the current print. With (1, 0) as current, (0, 1) as new and 0.9 as
// alpha, the blend is (0.9, 0.1), which at unit length is about (0.994, 0.110).
std::optional<std::vector<float>> SpeakerUtilities::updateEmbedding(std::span<const float> current,
                                                                    std::span<const float> newEmbedding,
                                                                    float alpha) {
    if (current.empty() || current.size() != newEmbedding.size() ||
        !validateEmbedding(newEmbedding, minEmbeddingMagnitude)) {
        logger().error("Invalid embeddings for update");
        return std::nullopt;
    }
    // Both sides are brought to unit length first; otherwise the longer vector would pull the
    // blend further than `alpha` allows.
    const std::vector<float> kept = VDSPOperations::l2Normalize(current);
    const std::vector<float> added = VDSPOperations::l2Normalize(newEmbedding);
    std::vector<float> blended(kept.size());
    for (std::size_t index = 0; index < blended.size(); ++index) {
        blended[index] = alpha * kept[index] + (1 - alpha) * added[index];
    }
    // A blend of two different unit vectors is shorter than 1, so the length has to be restored.
    return VDSPOperations::l2Normalize(blended);
}

std::optional<std::vector<float>>
SpeakerUtilities::averageEmbeddings(const std::vector<std::vector<float>>& embeddings) {
    if (embeddings.empty() || embeddings.front().empty()) {
        return std::nullopt;
    }
    // The spans only view the caller's vectors, so no values are copied for the mean.
    const std::vector<std::span<const float>> vectors(embeddings.begin(), embeddings.end());
    return internal::unitLengthMean(vectors);
}

std::optional<SpeakerUtilities::HistoryAppend>
SpeakerUtilities::addRawEmbedding(std::vector<RawEmbedding> history, const platform::UUID& segmentId,
                                  std::span<const float> embedding, platform::Date timestamp,
                                  int maxCapacity) {
    if (!validateEmbedding(embedding, minEmbeddingMagnitude)) {
        logger().warning("Invalid embedding for segment " + segmentId.uuidString());
        return std::nullopt;
    }
    RawEmbedding entry(segmentId, embedding, timestamp);
    // One entry at most: a history already over the capacity stays over it.
    if (!history.empty() && static_cast<std::int64_t>(history.size()) >= maxCapacity) {
        history.erase(history.begin());
    }
    history.push_back(std::move(entry));
    // Counts the entry just added, so a history of two reaches the limit of three with this
    // segment.
    const bool recalculate = history.size() >= recalculationHistory;
    return HistoryAppend{std::move(history), recalculate};
}

SpeakerUtilities::HistoryRemoval SpeakerUtilities::removeRawEmbedding(std::vector<RawEmbedding> history,
                                                                      const platform::UUID& segmentId) {
    // Finds the first entry of the segment; a later one with the same id would stay.
    const auto found = std::find_if(history.begin(), history.end(),
                                    [&](const RawEmbedding& raw) { return raw.segmentId() == segmentId; });
    if (found == history.end()) {
        return {std::move(history), std::nullopt, false};
    }
    // Copied out first, because erasing ends the validity of `found`.
    RawEmbedding removed = *found;
    history.erase(found);
    // Taken before the history is moved into the result. An emptied history has nothing to
    // recalculate from.
    const bool recalculate = !history.empty();
    return {std::move(history), std::move(removed), recalculate};
}

std::optional<SpeakerUtilities::SpeakerUpdateResult> SpeakerUtilities::updateSpeakerWithSegment(
    std::span<const float> currentMainEmbedding, const std::vector<RawEmbedding>& currentRawEmbeddings,
    float currentDuration, float segmentDuration, std::span<const float> segmentEmbedding,
    const platform::UUID& segmentId, float alpha, float minSegmentDuration) {
    // Too short a segment is turned away without a log line; one exactly at the minimum is
    // accepted.
    if (segmentDuration < minSegmentDuration) {
        return std::nullopt;
    }
    if (!validateEmbedding(segmentEmbedding, minEmbeddingMagnitude)) {
        return std::nullopt;
    }
    const std::vector<float> normalized = VDSPOperations::l2Normalize(segmentEmbedding);
    // A refusal here has logged its own warning.
    std::optional<HistoryAppend> appended =
        addRawEmbedding(currentRawEmbeddings, segmentId, normalized, platform::Date::now(), historyCapacity);
    if (!appended) {
        return std::nullopt;
    }
    // Must be read before the next statement moves the history out, as the size of a moved-from
    // vector cannot be relied on.
    const bool recalculate = appended->updated.size() >= recalculationHistory;
    // The new main embedding may be empty, for example when the current print has another length,
    // while the history and the summed duration are still returned. Callers have to check it
    // before replacing a print.
    return SpeakerUpdateResult{updateEmbedding(currentMainEmbedding, normalized, alpha),
                               std::move(appended->updated), currentDuration + segmentDuration, recalculate};
}

SpeakerUtilities::HistoryMerge SpeakerUtilities::mergeSpeakers(const std::vector<RawEmbedding>& speaker1Raw,
                                                               float speaker1Duration,
                                                               const std::vector<RawEmbedding>& speaker2Raw,
                                                               float speaker2Duration, int maxCapacity) {
    std::vector<RawEmbedding> combined = speaker1Raw;
    combined.insert(combined.end(), speaker2Raw.begin(), speaker2Raw.end());
    // A negative capacity becomes 0; cast directly, it would turn into a huge limit and trim
    // nothing.
    const auto capacity = static_cast<std::size_t>(std::max(maxCapacity, 0));
    // Sorting happens only when something must go: histories of 30 and 40 at capacity 50 keep the
    // 50 newest. Within the capacity the first speaker's entries simply precede the second's.
    if (combined.size() > capacity) {
        sortNewestFirst(combined);
        combined.resize(capacity);
    }
    std::vector<std::vector<float>> embeddings;
    embeddings.reserve(combined.size());
    for (const RawEmbedding& raw : combined) {
        embeddings.push_back(raw.embedding());
    }
    // Averages only the entries that were kept, and is empty when none are left. The durations are
    // summed in full regardless of trimming.
    std::optional<std::vector<float>> main = averageEmbeddings(embeddings);
    return {std::move(combined), speaker1Duration + speaker2Duration, std::move(main)};
}

} // namespace sonqua
