/*
 * Takes a list of known speakers into the table: an optional reset first, then one loading step
 * for each speaker, then the counters and a summary line. The loading step stores an id the table
 * lacks and settles a clash by the mode. It reports the largest numeric id it accepted through
 * `highest`, so the numbering is set once, after the whole list.
 */
#include <algorithm>

#include "Sonqua/Diarizer/Speakers/Internal/NumericSpeakerId.h"
#include "Sonqua/Diarizer/Speakers/SpeakerManager.h"

namespace sonqua {

void SpeakerManager::initializeKnownSpeakers(const std::vector<Speaker>& speakers,
                                             SpeakerInitializationMode mode, bool preserveIfPermanent) {
    if (mode == SpeakerInitializationMode::reset) {
        // Runs before the loop, so in this mode a clash can come only from a permanent speaker
        // that was kept or from an id that occurs twice in the list.
        reset(preserveIfPermanent);
    }
    std::int64_t highest = 0;
    for (const Speaker& speaker : speakers) {
        loadKnownSpeaker(speaker, mode, preserveIfPermanent, highest);
    }
    // Covers what this call accepted, not the whole table: with "3" stored and "9" skipped,
    // `highest` is 3.
    setCountersAfter(highest);
    logger_.info("Initialized with " + std::to_string(speakers_.size()) +
                 " known speakers, next ID will be: " + std::to_string(nextSpeakerId_));
}

void SpeakerManager::loadKnownSpeaker(const Speaker& speaker, SpeakerInitializationMode mode,
                                      bool preserveIfPermanent, std::int64_t& highest) {
    const std::string& id = speaker.id();
    if (speaker.currentEmbedding.size() != embeddingSize) {
        logger_.warning("Skipping speaker " + id +
                        " - invalid embedding size: " + std::to_string(speaker.currentEmbedding.size()));
        return;
    }
    const auto found = speakers_.find(id);
    if (found == speakers_.end()) {
        speakers_.emplace(id, speaker);
    } else {
        Speaker& stored = found->second;
        // The stored speaker's flag decides; the incoming speaker's own permanence gives it no
        // right to replace or merge.
        const bool shielded = stored.isPermanent && preserveIfPermanent;
        // A case that returns leaves `highest` alone; one that breaks goes on to count the id.
        switch (mode) {
        case SpeakerInitializationMode::skip:
            logger_.warning("Speaker " + id + " is already initialized. Skipping new speaker.");
            return;
        case SpeakerInitializationMode::merge:
            if (shielded) {
                logger_.warning("Failed to merge Speaker " + id + " into Speaker " + stored.id() +
                                " because the existing speaker is permanent. Skipping");
                return;
            }
            logger_.warning("Speaker " + id + " is already initialized. Merging with old speaker.");
            stored.mergeWith(speaker, speaker.name, now_());
            break;
        case SpeakerInitializationMode::overwrite:
        case SpeakerInitializationMode::reset:
            if (shielded) {
                logger_.warning("Failed to overwrite Speaker " + id + " because it is permanent. Skipping");
                return;
            }
            logger_.warning("Speaker " + id + " is already initialized. Overwriting old speaker.");
            // Replaces the whole record, permanence included. The map key still fits because both
            // records carry the same id.
            stored = speaker;
            break;
        }
    }
    if (const auto number = internal::numericSpeakerId(id)) {
        highest = std::max(highest, *number);
    }
    logger_.info("Initialized known speaker: " + id + " with " +
                 std::to_string(speaker.rawEmbeddings.size()) + " raw embeddings");
}

} // namespace sonqua
