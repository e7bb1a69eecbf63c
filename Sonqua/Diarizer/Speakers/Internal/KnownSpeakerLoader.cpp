/*
 * Enters already known speakers into a speaker map one at a time, and tracks the highest numeric
 * id among them. Each speaker passes a size check, then a lookup by id, and only an id that is
 * already taken brings the mode and the permanence shield into play.
 */
#include "Sonqua/Diarizer/Speakers/Internal/KnownSpeakerLoader.h"

#include <algorithm>

#include "Sonqua/Diarizer/Speakers/Internal/NumericSpeakerId.h"

namespace sonqua::internal {

KnownSpeakerLoader::KnownSpeakerLoader(std::map<std::string, Speaker>& speakers, std::size_t embeddingSize,
                                       const AppLogger& logger, const std::function<platform::Date()>& now)
    : speakers_(speakers), embeddingSize_(embeddingSize), logger_(logger), now_(now) {}

// Every refusal logs a warning and returns early, so the id tracking and the closing log line run
// only for a speaker that was added, merged or overwritten.
void KnownSpeakerLoader::load(const Speaker& speaker, SpeakerInitializationMode mode,
                              bool preserveIfPermanent) {
    const std::string& id = speaker.id();
    if (speaker.currentEmbedding.size() != embeddingSize_) {
        logger_.warning("Skipping speaker " + id +
                        " - invalid embedding size: " + std::to_string(speaker.currentEmbedding.size()));
        return;
    }
    const auto found = speakers_.find(id);
    if (found == speakers_.end()) {
        speakers_.emplace(id, speaker);
    } else {
        Speaker& stored = found->second;
        // Permanence alone does not protect an entry; the caller must also ask for it to be
        // preserved.
        const bool shielded = stored.isPermanent && preserveIfPermanent;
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
            // The incoming speaker's name is passed along with the current time from the injected
            // clock.
            stored.mergeWith(speaker, speaker.name, now_());
            break;
        case SpeakerInitializationMode::overwrite:
        // Both modes act alike for a single speaker: the incoming one replaces the whole stored
        // entry, its permanent flag included.
        case SpeakerInitializationMode::reset:
            if (shielded) {
                logger_.warning("Failed to overwrite Speaker " + id + " because it is permanent. Skipping");
                return;
            }
            logger_.warning("Speaker " + id + " is already initialized. Overwriting old speaker.");
            stored = speaker;
            break;
        }
    }
    if (const auto number = internal::numericSpeakerId(id)) {
        // Taking the maximum makes the load order irrelevant: 7 followed by 3 leaves at least 7.
        // Ids that yield no number leave it unchanged.
        highest_ = std::max(highest_, *number);
    }
    logger_.info("Initialized known speaker: " + id + " with " +
                 std::to_string(speaker.rawEmbeddings.size()) + " raw embeddings");
}

} // namespace sonqua::internal
