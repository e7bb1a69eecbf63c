#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"
#include "Sonqua/Diarizer/Speakers/RawEmbedding.h"
#include "Sonqua/Diarizer/Speakers/Speaker.h"
#include "Sonqua/Diarizer/Speakers/SpeakerInitializationMode.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// The in-memory database of the speakers a diarizer knows during a run. Each embedding is matched by
// cosine distance against the stored voice prints: a close match goes to that speaker and may refine its
// print, otherwise long enough speech founds a speaker with the next free number. Around that: loading
// known speakers, permanence (which shields chosen speakers from removal and replacement), merging,
// removal, moving one segment's embedding, and queries. Nothing throws; problems are answered by the
// documented value and a log line under "SpeakerManager".
//
// A plain value: copies are independent, and an owner that shares one between threads serialises the calls.
// The table is ordered by id text, which is the order of every walk and every tie.
class SpeakerManager {
public:
    // The only embedding length assignment and loading accept.
    static constexpr std::size_t embeddingSize = 256;

    struct SpeakerMatch {
        std::optional<std::string> id;
        float distance;
    };
    struct MatchingSpeaker {
        std::string id;
        float distance;
    };
    struct MergeablePair {
        std::string speakerToMerge;
        std::string destination;

        friend bool operator==(const MergeablePair&, const MergeablePair&) = default;
    };
    struct GlobalSpeakerStats {
        std::int64_t totalSpeakers;
        float totalDuration;
        // A tenth of the mean update count, at most 1.
        float averageConfidence;
        std::int64_t speakersWithHistory;
    };

    // `speakerThreshold` bounds the distance at which an embedding belongs to a speaker (and is every
    // search's default); below `embeddingThreshold` it also refines the print; `minSpeechDuration` is the
    // speech that may found a speaker. `minEmbeddingUpdateDuration` is kept for the owner.
    SpeakerManager(float speakerThreshold, float embeddingThreshold, float minSpeechDuration,
                   float minEmbeddingUpdateDuration,
                   std::function<platform::Date()> now = platform::Date::now);

    float speakerThreshold() const { return speakerThreshold_; }
    void setSpeakerThreshold(float threshold) { speakerThreshold_ = threshold; }
    float embeddingThreshold() const { return embeddingThreshold_; }
    void setEmbeddingThreshold(float threshold) { embeddingThreshold_ = threshold; }
    float minSpeechDuration() const { return minSpeechDuration_; }
    void setMinSpeechDuration(float seconds) { minSpeechDuration_ = seconds; }
    float minEmbeddingUpdateDuration() const { return minEmbeddingUpdateDuration_; }
    void setMinEmbeddingUpdateDuration(float seconds) { minEmbeddingUpdateDuration_ = seconds; }

    // The speaker the embedding belongs to (at a distance strictly below the threshold) after folding the
    // segment in, or the speaker it founds, or none for a short segment or a length other than 256. A
    // created speaker takes the next number no stored speaker has, and is named "Speaker " and its id;
    // `confidence` and `newName` have no effect.
    std::optional<Speaker> assignSpeaker(std::span<const float> embedding, float speechDuration,
                                         float confidence = 1, std::optional<float> speakerThreshold = {},
                                         const std::optional<std::string>& newName = {});
    // The steps of assignment, for owners that assign inline: the closest stored print, and folding a
    // matched segment into its speaker.
    SpeakerMatch findClosestSpeaker(std::span<const float> embedding) const;
    void updateExistingSpeaker(const std::string& speakerId, std::span<const float> embedding, float duration,
                               float distance);

    // The searches take the embedding as given and accept a distance equal to the threshold.
    SpeakerMatch findSpeaker(std::span<const float> embedding,
                             std::optional<float> speakerThreshold = {}) const;
    // Closest first; equal distances in table order.
    std::vector<MatchingSpeaker> findMatchingSpeakers(std::span<const float> embedding,
                                                      std::optional<float> speakerThreshold = {}) const;
    std::vector<std::string> findSpeakers(const std::function<bool(const Speaker&)>& predicate) const;
    // Pairs of speakers closer than the threshold; the one to merge is the later one unless only that one
    // is permanent. Merges nothing.
    std::vector<MergeablePair> findMergeablePairs(std::optional<float> speakerThreshold = {},
                                                  bool excludeIfBothPermanent = true) const;

    // Stores the speakers as they are (skipping any whose print is not 256 values long); one whose id is
    // stored already is handled by the mode, a permanent stored one left alone with `preserveIfPermanent`.
    // The numbering then continues after the largest numeric id of this call.
    void initializeKnownSpeakers(const std::vector<Speaker>& speakers, SpeakerInitializationMode mode,
                                 bool preserveIfPermanent = true);
    // Empties the table, or keeps only the permanent speakers, and restarts the numbering after them.
    void reset(bool keepIfPermanent = false);

    // A new id is stored with its print at unit length (and named after itself without a name); a known one
    // takes the print as given, the duration, history and update count, and the name when one is given.
    void upsertSpeaker(const Speaker& speaker);
    void upsertSpeaker(const std::string& id, const std::optional<std::string>& name,
                       std::span<const float> currentEmbedding, float duration = 0,
                       const std::vector<RawEmbedding>& rawEmbeddings = {}, std::int64_t updateCount = 1,
                       std::optional<platform::Date> createdAt = {},
                       std::optional<platform::Date> updatedAt = {}, bool isPermanent = false);

    void makeSpeakerPermanent(const std::string& id);
    void revokePermanence(const std::string& id);
    void resetPermanentFlags();

    // The destination absorbs the source, which leaves the table; nothing for equal or unknown ids, or a
    // permanent source with `stopIfPermanent`.
    void mergeSpeaker(const std::string& sourceId, const std::string& destinationId,
                      const std::optional<std::string>& mergedName = {}, bool stopIfPermanent = true);

    void removeSpeaker(const std::string& id, bool keepIfPermanent = true);
    // Removes the speakers last updated strictly before `date`.
    void removeSpeakersInactive(platform::Date date, bool keepIfPermanent = true);
    // Removes the speakers not updated for more than `seconds`.
    void removeSpeakersInactive(double seconds, bool keepIfPermanent = true);
    void removeSpeakers(const std::function<bool(const Speaker&)>& predicate, bool keepIfPermanent = true);

    // Moves the segment's history entry from one speaker to the end of the other's, leaving prints,
    // durations and dates alone. False when a speaker is missing, the source lacks the segment, or the two
    // are the same speaker.
    bool reassignSegment(const platform::UUID& segmentId, const std::string& fromId, const std::string& toId);

    bool hasSpeaker(const std::string& id) const { return speakers_.contains(id); }
    std::size_t speakerCount() const { return speakers_.size(); }
    // Ascending text order.
    std::vector<std::string> speakerIds() const;
    std::vector<std::string> permanentSpeakerIds() const;
    std::map<std::string, Speaker> getAllSpeakers() const { return speakers_; }
    std::vector<Speaker> getSpeakerList() const;
    std::optional<Speaker> getSpeaker(const std::string& id) const;
    // The sorted ids, not display names.
    std::vector<std::string> getCurrentSpeakerNames() const { return speakerIds(); }
    GlobalSpeakerStats getGlobalSpeakerStats() const;

private:
    // The next number no stored speaker has, from nextSpeakerId_ on; none when the numbers ran out.
    std::optional<std::int64_t> freeSpeakerNumber() const;
    // Raises the counters to cover a stored numeric id.
    void coverNumber(std::int64_t number);
    void setCountersAfter(std::int64_t highest);

    AppLogger logger_;
    std::map<std::string, Speaker> speakers_;
    std::int64_t nextSpeakerId_ = 1;
    std::int64_t highestSpeakerId_ = 0;
    float speakerThreshold_;
    float embeddingThreshold_;
    float minSpeechDuration_;
    float minEmbeddingUpdateDuration_;
    std::function<platform::Date()> now_;
};

} // namespace sonqua
