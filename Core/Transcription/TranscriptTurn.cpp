/*
 * Picks a turn's label by channel first, then speaker: stored 0 reads "Speaker 1".
 */
#include "Core/Transcription/TranscriptTurn.h"

namespace tamsel {

std::string TranscriptTurn::label() const {
    if (channel == Segment::Channel::you) {
        return "You";
    }
    return speaker ? "Speaker " + std::to_string(*speaker + 1) : "Others";
}

} // namespace tamsel
