#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"
#include "Sonqua/Diarizer/Speakers/RawEmbedding.h"
#include "Sonqua/Diarizer/Speakers/Speaker.h"

namespace sonqua {

// Stateless rules over speaker embeddings: the cosine distance, the quality check, whether a segment may
// go to a known speaker and refine its voice print, and the bookkeeping of a speaker's history. Nothing
// throws; invalid input gets the documented answer and a log line under "SpeakerUtilities". "Unit length"
// is VDSPOperations::l2Normalize's.
struct SpeakerUtilities {
    SpeakerUtilities() = delete;

    struct AssignmentConfig {
        // Below this distance a segment may be assigned to the speaker.
        float maxDistanceForAssignment;
        // At or below this distance an assigned segment may also update the voice print.
        float maxDistanceForUpdate;
        // Seconds a segment needs to update a voice print or found a speaker.
        float minSpeakerDuration;
        // Seconds an assignment needs, unless the match is very close.
        float minSegmentDuration;

        static AssignmentConfig macOS() { return {0.65f, 0.45f, 4.0f, 1.0f}; }
        static AssignmentConfig iOS() { return {0.55f, 0.45f, 4.0f, 1.0f}; }
        // The desktop build's preset.
        static AssignmentConfig current() { return macOS(); }

        friend bool operator==(const AssignmentConfig&, const AssignmentConfig&) = default;
    };

    struct AssignmentDecision {
        bool shouldAssign;
        // Never true when shouldAssign is false.
        bool shouldUpdate;
        // 1 − distance.
        float confidence;
        std::string reason;
    };

    struct SpeakerCreationParams {
        // A missing name is "Speaker " and the id.
        SpeakerCreationParams(std::string speakerId, std::optional<std::string> speakerName, float seconds,
                              std::vector<float> unitEmbedding, platform::Date created,
                              platform::Date updated);

        std::string id;
        std::string name;
        float duration;
        std::vector<float> embedding;
        platform::Date createdAt;
        platform::Date updatedAt;
    };
    struct SpeakerCreationFailure {
        std::string reason;
    };
    using SpeakerCreationResult = std::variant<SpeakerCreationParams, SpeakerCreationFailure>;

    struct SpeakerUpdateResult {
        // Absent when the voice print could not be updated.
        std::optional<std::vector<float>> updatedMainEmbedding;
        std::vector<RawEmbedding> updatedRawEmbeddings;
        float updatedDuration;
        bool shouldRecalculate;
    };

    struct ClosestSpeaker {
        std::optional<Speaker> speaker;
        float distance;
    };
    struct HistoryAppend {
        std::vector<RawEmbedding> updated;
        bool shouldRecalculate;
    };
    struct HistoryRemoval {
        std::vector<RawEmbedding> updated;
        std::optional<RawEmbedding> removed;
        bool shouldRecalculate;
    };
    struct HistoryMerge {
        std::vector<RawEmbedding> mergedRaw;
        float mergedDuration;
        std::optional<std::vector<float>> newMainEmbedding;
    };

    // The embedding quality bar of creation, updates and history appends.
    static constexpr float minEmbeddingMagnitude = 0.1f;
    static constexpr int historyCapacity = 50;

    // 1 − cosine similarity, in [0, 2]; +infinity for an empty vector, different lengths or a zero vector.
    // Two vectors both within 0.001 of unit squared length are compared by their bare dot product.
    static float cosineDistance(std::span<const float> a, std::span<const float> b);
    // Not empty, magnitude strictly above `minMagnitude`, and every value finite.
    static bool validateEmbedding(std::span<const float> embedding,
                                  float minMagnitude = minEmbeddingMagnitude);
    static AssignmentDecision
    shouldAssignSpeaker(float distance, float duration,
                        const AssignmentConfig& config = AssignmentConfig::current());
    // The first candidate at the smallest finite distance; none and +infinity when there is none.
    static ClosestSpeaker findClosestSpeaker(std::span<const float> embedding,
                                             std::span<const Speaker> candidates);
    // A long enough segment with a good embedding gives the new speaker's fields, the embedding at unit
    // length and both dates now.
    static SpeakerCreationResult
    validateSpeakerCreation(const std::string& id, const std::optional<std::string>& name, float duration,
                            std::span<const float> embedding,
                            const AssignmentConfig& config = AssignmentConfig::current());
    static std::optional<Speaker> createSpeaker(const std::string& id, const std::optional<std::string>& name,
                                                float duration, std::span<const float> embedding,
                                                const AssignmentConfig& config = AssignmentConfig::current());
    // alpha · current + (1 − alpha) · new, both and the result at unit length; `alpha` weighs the print kept.
    static std::optional<std::vector<float>>
    updateEmbedding(std::span<const float> current, std::span<const float> newEmbedding, float alpha);
    // The unit-length mean of the vectors as long as the first one; others are skipped.
    static std::optional<std::vector<float>>
    averageEmbeddings(const std::vector<std::vector<float>>& embeddings);
    // Appends the embedding at unit length, dropping the front entry first when `maxCapacity` or more are
    // held (one entry at most, and only when there is one). Recalculating pays from three entries on.
    static std::optional<HistoryAppend> addRawEmbedding(std::vector<RawEmbedding> history,
                                                        const platform::UUID& segmentId,
                                                        std::span<const float> embedding,
                                                        platform::Date timestamp,
                                                        int maxCapacity = historyCapacity);
    static HistoryRemoval removeRawEmbedding(std::vector<RawEmbedding> history,
                                             const platform::UUID& segmentId);
    // None for a segment shorter than `minSegmentDuration` or with a poor embedding.
    static std::optional<SpeakerUpdateResult>
    updateSpeakerWithSegment(std::span<const float> currentMainEmbedding,
                             const std::vector<RawEmbedding>& currentRawEmbeddings, float currentDuration,
                             float segmentDuration, std::span<const float> segmentEmbedding,
                             const platform::UUID& segmentId, float alpha, float minSegmentDuration);
    // Both histories, the first speaker's first; beyond `maxCapacity` (a negative one counts as 0) only the
    // newest entries, newest first.
    static HistoryMerge mergeSpeakers(const std::vector<RawEmbedding>& speaker1Raw, float speaker1Duration,
                                      const std::vector<RawEmbedding>& speaker2Raw, float speaker2Duration,
                                      int maxCapacity = historyCapacity);
};

} // namespace sonqua
