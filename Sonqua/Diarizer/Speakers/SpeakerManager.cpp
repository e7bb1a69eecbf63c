/*
 * Keeps a table of speakers by id and matches voice embeddings against it by cosine distance. A
 * segment enters through assignSpeaker, which normalises it, finds the closest stored voice and
 * then updates that speaker or creates one under the next free number. Loading, upserting and
 * resetting change the same table and also adjust two counters, the highest number and the next
 * one to try. Merging, removing and reassigning leave the counters alone. Lookups hand out copies
 * and ids, so a caller's later edits do not reach the table.
 */
#include "Sonqua/Diarizer/Speakers/SpeakerManager.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "Platform/Text/DecimalText.h"
#include "Sonqua/Diarizer/Speakers/Internal/EmbeddingSums.h"
#include "Sonqua/Diarizer/Speakers/Internal/KnownSpeakerLoader.h"
#include "Sonqua/Diarizer/Speakers/Internal/NumericSpeakerId.h"
#include "Sonqua/Diarizer/Speakers/SpeakerUtilities.h"
#include "Sonqua/Diarizer/VDSPOperations.h"

namespace sonqua {
namespace {

// Infinity stands for "no speaker", so any finite distance beats it in a comparison.
constexpr float noSpeakerDistance = std::numeric_limits<float>::infinity();
constexpr std::int64_t largestNumber = std::numeric_limits<std::int64_t>::max();
// The weight a matched segment leaves on the stored voice print.
constexpr float updateAlpha = 0.9f;

// The number after `number`; the largest one has none, so it stays.
std::int64_t numberAfter(std::int64_t number) {
    // Adding one to the largest value would be signed overflow, which is undefined. Staying there
    // lets freeSpeakerNumber find that number taken and report that none is left.
    return number == largestNumber ? largestNumber : number + 1;
}

} // namespace

// The clock must hold a callable: it is asked whenever a speaker is created, matched, upserted or
// merged, and calling an empty std::function throws.
SpeakerManager::SpeakerManager(float speakerThreshold, float embeddingThreshold, float minSpeechDuration,
                               float minEmbeddingUpdateDuration, std::function<platform::Date()> now)
    : logger_("SpeakerManager"), speakerThreshold_(speakerThreshold), embeddingThreshold_(embeddingThreshold),
      minSpeechDuration_(minSpeechDuration), minEmbeddingUpdateDuration_(minEmbeddingUpdateDuration),
      now_(std::move(now)) {}

// Returns a copy of the matched or newly created speaker. The result is empty when the embedding
// has the wrong length, when an unmatched segment is too short, or when no number is free. The
// confidence and the new name have no influence.
std::optional<Speaker> SpeakerManager::assignSpeaker(std::span<const float> embedding, float speechDuration,
                                                     float /*confidence*/,
                                                     std::optional<float> speakerThreshold,
                                                     const std::optional<std::string>& /*newName*/) {
    // A wrong length is turned away before anything in the table or the counters changes.
    if (embedding.size() != embeddingSize) {
        logger_.error("Invalid embedding size: " + std::to_string(embedding.size()));
        return std::nullopt;
    }
    const std::vector<float> normalized = VDSPOperations::l2Normalize(embedding);
    const float threshold = speakerThreshold.value_or(speakerThreshold_);
    const SpeakerMatch closest = findClosestSpeaker(normalized);
    // The comparison is strict, so at a threshold of 0.65 a distance of exactly 0.65 is no match
    // here, while findSpeaker accepts it. A match counts however short the speech is; the minimum
    // duration applies only to new speakers.
    if (closest.id && closest.distance < threshold) {
        updateExistingSpeaker(*closest.id, normalized, speechDuration, closest.distance);
        // Looked up again after the update, so the copy carries the new duration and embedding.
        return getSpeaker(*closest.id);
    }
    // Written as a negation so that a NaN duration is refused too. With a minimum of 1 s, 0.9 s
    // creates nothing and 1 s does.
    if (!(speechDuration >= minSpeechDuration_)) {
        logger_.debug("Audio segment too short (" + platform::decimalText(speechDuration) +
                      "s) to create new speaker");
        return std::nullopt;
    }
    // The number is secured before the counters move, so running out leaves them unchanged.
    const std::optional<std::int64_t> number = freeSpeakerNumber();
    if (!number) {
        logger_.error("No speaker number is left for a new speaker");
        return std::nullopt;
    }
    // If the next number is 3 while "3" and "4" are taken, the speaker becomes "5" and the next
    // number 6.
    nextSpeakerId_ = numberAfter(*number);
    highestSpeakerId_ = std::max(highestSpeakerId_, *number);

    const std::string id = std::to_string(*number);
    const platform::Date now = now_();
    Speaker speaker(id, "Speaker " + id, {}, speechDuration, now, now);
    // The vector already has unit length, so it is set directly instead of through the
    // constructor.
    speaker.currentEmbedding = normalized;
    // The founding vector must enter the history as well: later updates recompute the main
    // embedding from the history, and without this entry the first of them would drop it.
    speaker.addRawEmbedding(RawEmbedding(platform::UUID::random(), normalized, now), now);
    auto [stored, inserted] = speakers_.insert_or_assign(id, std::move(speaker));
    // For the first speaker in an empty table the logged distance is infinity.
    logger_.info("Created new speaker " + id +
                 " (distance to closest: " + platform::decimalText(closest.distance) + ")");
    return stored->second;
}

SpeakerManager::SpeakerMatch SpeakerManager::findClosestSpeaker(std::span<const float> embedding) const {
    SpeakerMatch closest{std::nullopt, noSpeakerDistance};
    for (const auto& [id, speaker] : speakers_) {
        const float distance = SpeakerUtilities::cosineDistance(embedding, speaker.currentEmbedding);
        // On a tie the earlier key wins, and keys are ordered as text, so "10" comes before "2". A
        // NaN distance is never chosen, and if no distance is finite the id stays empty.
        if (distance < closest.distance) {
            closest = {id, distance};
        }
    }
    return closest;
}

// A match falls into one of two bands. Below the embedding threshold the voice print is updated
// along with duration, time and update count; from the threshold upwards only duration and time
// change. With a threshold of 0.45, a distance of 0.3 reshapes the print and 0.5 does not.
void SpeakerManager::updateExistingSpeaker(const std::string& speakerId, std::span<const float> embedding,
                                           float duration, float distance) {
    const auto found = speakers_.find(speakerId);
    if (found == speakers_.end()) {
        logger_.error("Speaker " + speakerId + " not found in database");
        return;
    }
    Speaker& speaker = found->second;
    const platform::Date now = now_();
    if (distance < embeddingThreshold_) {
        // A close match without enough energy changes nothing at all, not even the duration.
        if (internal::passesEnergyGate(embedding)) {
            speaker.updateMainEmbedding(duration, embedding, platform::UUID::random(), updateAlpha, now);
        }
        return;
    }
    // The update count stays, as the embedding took nothing in.
    speaker.duration += duration;
    speaker.updatedAt = now;
}

// Looks without changing anything. A miss reports infinity rather than the distance of the nearest
// speaker that was rejected.
SpeakerManager::SpeakerMatch SpeakerManager::findSpeaker(std::span<const float> embedding,
                                                         std::optional<float> speakerThreshold) const {
    const SpeakerMatch closest = findClosestSpeaker(embedding);
    if (closest.id && closest.distance <= speakerThreshold.value_or(speakerThreshold_)) {
        return closest;
    }
    return {std::nullopt, noSpeakerDistance};
}

std::vector<SpeakerManager::MatchingSpeaker>
SpeakerManager::findMatchingSpeakers(std::span<const float> embedding,
                                     std::optional<float> speakerThreshold) const {
    const float threshold = speakerThreshold.value_or(speakerThreshold_);
    std::vector<MatchingSpeaker> matches;
    for (const auto& [id, speaker] : speakers_) {
        const float distance = SpeakerUtilities::cosineDistance(embedding, speaker.currentEmbedding);
        // The limit itself is included, as in findSpeaker.
        if (distance <= threshold) {
            matches.push_back({id, distance});
        }
    }
    // Closest first; the stable sort leaves equal distances in id order.
    std::stable_sort(matches.begin(), matches.end(), [](const MatchingSpeaker& a, const MatchingSpeaker& b) {
        return a.distance < b.distance;
    });
    return matches;
}

// The ids come back in the table's text order, and the predicate is called once per speaker.
std::vector<std::string>
SpeakerManager::findSpeakers(const std::function<bool(const Speaker&)>& predicate) const {
    std::vector<std::string> ids;
    for (const auto& [id, speaker] : speakers_) {
        if (predicate(speaker)) {
            ids.push_back(id);
        }
    }
    return ids;
}

// Compares each pair once, so 4 speakers take 6 comparisons. One speaker can appear in several
// pairs; after merging one pair, another may name an id that is gone, which mergeSpeaker ignores.
std::vector<SpeakerManager::MergeablePair>
SpeakerManager::findMergeablePairs(std::optional<float> speakerThreshold, bool excludeIfBothPermanent) const {
    const float threshold = speakerThreshold.value_or(speakerThreshold_);
    const std::vector<Speaker> speakers = getSpeakerList();
    std::vector<MergeablePair> pairs;
    for (std::size_t i = 0; i < speakers.size(); ++i) {
        for (std::size_t j = i + 1; j < speakers.size(); ++j) {
            const Speaker& first = speakers[i];
            const Speaker& second = speakers[j];
            if (excludeIfBothPermanent && first.isPermanent && second.isPermanent) {
                logger_.info("findMergeablePairs: Skipping " + first.id() + " and " + second.id() +
                             " as both are permanent");
                continue;
            }
            // The negated form also leaves out a pair whose distance is NaN.
            if (!(SpeakerUtilities::cosineDistance(first.currentEmbedding, second.currentEmbedding) <
                  threshold)) {
                continue;
            }
            // A permanent speaker is put in the second place. If both are permanent it is the
            // later one in id order, and if neither is, the earlier one.
            if (second.isPermanent) {
                pairs.push_back({first.id(), second.id()});
            } else {
                pairs.push_back({second.id(), first.id()});
            }
        }
    }
    return pairs;
}

void SpeakerManager::initializeKnownSpeakers(const std::vector<Speaker>& speakers,
                                             SpeakerInitializationMode mode, bool preserveIfPermanent) {
    // Only this mode clears the table first; it may still leave permanent speakers for the loader
    // to meet.
    if (mode == SpeakerInitializationMode::reset) {
        reset(preserveIfPermanent);
    }
    // The loader writes straight into the table through references and lives only for this call.
    internal::KnownSpeakerLoader loader(speakers_, embeddingSize, logger_, now_);
    for (const Speaker& speaker : speakers) {
        loader.load(speaker, mode, preserveIfPermanent);
    }
    // Numbering follows the loaded speakers alone. If "5" was kept and "2" is loaded, the next
    // number is 3, and freeSpeakerNumber steps over 5 when it gets there.
    setCountersAfter(loader.highestNumber());
    logger_.info("Initialized with " + std::to_string(speakers_.size()) +
                 " known speakers, next ID will be: " + std::to_string(nextSpeakerId_));
}

void SpeakerManager::reset(bool keepIfPermanent) {
    std::int64_t highest = 0;
    if (keepIfPermanent) {
        std::erase_if(speakers_, [](const auto& entry) { return !entry.second.isPermanent; });
        // Only the survivors count. With "3", "12" and "guest" kept, the highest is 12 and the
        // next number 13; ids that are negative or not numeric count as 0.
        for (const auto& [id, speaker] : speakers_) {
            highest = std::max(highest, internal::numericSpeakerId(id).value_or(0));
        }
    } else {
        speakers_.clear();
    }
    setCountersAfter(highest);
    logger_.info("Speaker database reset");
}

// Passes every field on, so for a stored speaker the name and the update time are replaced too.
void SpeakerManager::upsertSpeaker(const Speaker& speaker) {
    upsertSpeaker(speaker.id(), speaker.name, speaker.currentEmbedding, speaker.duration,
                  speaker.rawEmbeddings, speaker.updateCount, speaker.createdAt, speaker.updatedAt,
                  speaker.isPermanent);
}

void SpeakerManager::upsertSpeaker(const std::string& id, const std::optional<std::string>& name,
                                   std::span<const float> currentEmbedding, float duration,
                                   const std::vector<RawEmbedding>& rawEmbeddings, std::int64_t updateCount,
                                   std::optional<platform::Date> createdAt,
                                   std::optional<platform::Date> updatedAt, bool isPermanent) {
    const platform::Date now = now_();
    const auto found = speakers_.find(id);
    if (found == speakers_.end()) {
        // The constructor normalises the embedding of a new speaker and uses the id when no name
        // is given.
        Speaker speaker(id, name.value_or(id), currentEmbedding, duration, createdAt.value_or(now),
                        updatedAt.value_or(now), isPermanent);
        // Set directly, so the main embedding stays the one passed in and is not recomputed from
        // this history.
        speaker.rawEmbeddings = rawEmbeddings;
        speaker.updateCount = updateCount;
        speakers_.emplace(id, std::move(speaker));
        // Keeps automatic numbering clear of an id chosen by the caller; ids that are not numeric
        // need no such care.
        if (const auto number = internal::numericSpeakerId(id)) {
            coverNumber(*number);
        }
        logger_.info("Inserted new speaker: " + id);
        return;
    }
    Speaker& stored = found->second;
    stored.currentEmbedding.assign(currentEmbedding.begin(), currentEmbedding.end());
    stored.duration = duration;
    stored.rawEmbeddings = rawEmbeddings;
    stored.updateCount = updateCount;
    // A missing time means now. The creation time of a stored speaker is kept, even when another
    // is passed.
    stored.updatedAt = updatedAt.value_or(now);
    if (name) {
        stored.name = *name;
    }
    // Upserting never takes permanence away.
    stored.isPermanent = stored.isPermanent || isPermanent;
    logger_.info("Updated existing speaker: " + id);
}

void SpeakerManager::makeSpeakerPermanent(const std::string& id) {
    const auto found = speakers_.find(id);
    if (found == speakers_.end()) {
        logger_.warning("Failed to mark speaker " + id + " as permanent (speaker not found).");
        return;
    }
    logger_.info("Marking speaker " + id + " as permanent.");
    found->second.isPermanent = true;
}

void SpeakerManager::revokePermanence(const std::string& id) {
    const auto found = speakers_.find(id);
    if (found == speakers_.end()) {
        logger_.warning("Failed to revoke permanence from speaker " + id + " (speaker not found).");
        return;
    }
    logger_.info("Revoking permanence from speaker " + id + ".");
    found->second.isPermanent = false;
}

// Clears the flag only; the speakers and their update times stay.
void SpeakerManager::resetPermanentFlags() {
    for (auto& [id, speaker] : speakers_) {
        speaker.isPermanent = false;
    }
}

// The destination survives under its own id and the source disappears. Unknown ids end the call
// without a change.
void SpeakerManager::mergeSpeaker(const std::string& sourceId, const std::string& destinationId,
                                  const std::optional<std::string>& mergedName, bool stopIfPermanent) {
    // Merging a speaker into itself would double its figures and then erase it.
    if (sourceId == destinationId) {
        return;
    }
    const auto source = speakers_.find(sourceId);
    const auto destination = speakers_.find(destinationId);
    if (source == speakers_.end() || destination == speakers_.end()) {
        return;
    }
    // Only the source is checked, because it is the one that would be lost.
    if (stopIfPermanent && source->second.isPermanent) {
        return;
    }
    // The merge reads the source, so it has to come before the erase.
    destination->second.mergeWith(source->second, mergedName, now_());
    speakers_.erase(source);
}

void SpeakerManager::removeSpeaker(const std::string& id, bool keepIfPermanent) {
    const auto found = speakers_.find(id);
    if (found == speakers_.end()) {
        logger_.warning("Failed to remove speaker: " + id + " (Speaker not found)");
        return;
    }
    // A permanent speaker is refused only when the caller asks for that.
    if (keepIfPermanent && found->second.isPermanent) {
        logger_.warning("Failed to remove speaker: " + id + " (Speaker is permanent)");
        return;
    }
    speakers_.erase(found);
    logger_.info("Removing speaker: " + id);
}

void SpeakerManager::removeSpeakersInactive(platform::Date date, bool keepIfPermanent) {
    std::erase_if(speakers_, [&](const auto& entry) {
        const Speaker& speaker = entry.second;
        // A speaker last updated exactly at the given date stays.
        if (!(speaker.updatedAt < date) || (keepIfPermanent && speaker.isPermanent)) {
            return false;
        }
        logger_.info("Removing speaker " + entry.first + " due to inactivity");
        return true;
    });
}

void SpeakerManager::removeSpeakersInactive(double seconds, bool keepIfPermanent) {
    // With 60 seconds, speakers not updated within the last minute go.
    removeSpeakersInactive(now_().addingSeconds(-seconds), keepIfPermanent);
}

void SpeakerManager::removeSpeakers(const std::function<bool(const Speaker&)>& predicate,
                                    bool keepIfPermanent) {
    // The predicate sees the table as it was before the first removal.
    const std::vector<Speaker> snapshot = getSpeakerList();
    // Walking over copies lets the loop erase from the table freely and keeps each id usable for
    // the log line after its entry is gone.
    for (const Speaker& speaker : snapshot) {
        // The predicate runs for permanent speakers too, before their flag is looked at.
        if (!predicate(speaker) || (keepIfPermanent && speaker.isPermanent)) {
            continue;
        }
        speakers_.erase(speaker.id());
        logger_.info("Removing speaker " + speaker.id() + " based on predicate");
    }
}

// Moves the first history entry with this segment id from one speaker to the other and tells
// whether it did. Durations, dates and main embeddings stay as they are.
bool SpeakerManager::reassignSegment(const platform::UUID& segmentId, const std::string& fromId,
                                     const std::string& toId) {
    const auto from = speakers_.find(fromId);
    const auto to = speakers_.find(toId);
    if (from == speakers_.end() || to == speakers_.end()) {
        logger_.warning("One or both speakers not found: from=" + fromId + ", to=" + toId);
        return false;
    }
    // With two distinct speakers, the append below cannot reallocate the list that the found
    // iterator points into.
    if (from == to) {
        return false;
    }
    std::vector<RawEmbedding>& source = from->second.rawEmbeddings;
    const auto found = std::find_if(source.begin(), source.end(),
                                    [&](const RawEmbedding& raw) { return raw.segmentId() == segmentId; });
    if (found == source.end()) {
        logger_.warning("Segment " + segmentId.uuidString() + " not found in speaker " + fromId);
        return false;
    }
    // Copied before the erase, which would invalidate the iterator.
    to->second.rawEmbeddings.push_back(*found);
    source.erase(found);
    logger_.info("Reassigned segment " + segmentId.uuidString() + " from " + fromId + " to " + toId);
    return true;
}

std::vector<std::string> SpeakerManager::speakerIds() const {
    return findSpeakers([](const Speaker&) { return true; });
}

std::vector<std::string> SpeakerManager::permanentSpeakerIds() const {
    return findSpeakers([](const Speaker& speaker) { return speaker.isPermanent; });
}

std::vector<Speaker> SpeakerManager::getSpeakerList() const {
    std::vector<Speaker> speakers;
    speakers.reserve(speakers_.size());
    for (const auto& [id, speaker] : speakers_) {
        speakers.push_back(speaker);
    }
    return speakers;
}

// The copy is independent of the table; changes to it must come back through upsertSpeaker to take
// effect.
std::optional<Speaker> SpeakerManager::getSpeaker(const std::string& id) const {
    const auto found = speakers_.find(id);
    if (found == speakers_.end()) {
        return std::nullopt;
    }
    return found->second;
}

SpeakerManager::GlobalSpeakerStats SpeakerManager::getGlobalSpeakerStats() const {
    // An empty table returns early, since the average divides by the number of speakers.
    if (speakers_.empty()) {
        return {0, 0, 0, 0};
    }
    float totalDuration = 0;
    double totalUpdates = 0;
    std::int64_t withHistory = 0;
    for (const auto& [id, speaker] : speakers_) {
        totalDuration += speaker.duration;
        // Summed as a double, so large counts cannot overflow an integer.
        totalUpdates += static_cast<double>(speaker.updateCount);
        withHistory += speaker.rawEmbeddings.empty() ? 0 : 1;
    }
    const auto count = static_cast<std::int64_t>(speakers_.size());
    // The average is updates per speaker divided by 10. Three speakers with 45 updates give 1.5,
    // which is logged as 1.50 but returned as 1.
    const auto average = static_cast<float>(totalUpdates / static_cast<double>(count) / 10);
    logger_.info(fmt::format(
        "Global stats - Speakers: {}, Duration: {:.1f}s, Avg confidence: {:.2f}, With history: {}", count,
        totalDuration, average, withHistory));
    return {count, totalDuration, std::min(average, 1.0f), withHistory};
}

std::optional<std::int64_t> SpeakerManager::freeSpeakerNumber() const {
    // Loading keeps earlier speakers but numbers after its own, so the next number may be taken.
    std::int64_t number = nextSpeakerId_;
    // Tries numbers upwards from the next one until its text is not a key in the table.
    while (speakers_.contains(std::to_string(number))) {
        // Checked before the increment, which would overflow at the largest number.
        if (number == largestNumber) {
            return std::nullopt;
        }
        ++number;
    }
    return number;
}

// Only ever raises the counters: after "7" the next number is at least 8, and a later "3" changes
// nothing.
void SpeakerManager::coverNumber(std::int64_t number) {
    highestSpeakerId_ = std::max(highestSpeakerId_, number);
    nextSpeakerId_ = std::max(nextSpeakerId_, numberAfter(number));
}

// Sets both counters outright, so unlike coverNumber it can also lower them; 0 makes numbering
// start at 1.
void SpeakerManager::setCountersAfter(std::int64_t highest) {
    highestSpeakerId_ = highest;
    nextSpeakerId_ = numberAfter(highest);
}

} // namespace sonqua
