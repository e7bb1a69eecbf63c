#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Model/Segment.h"
#include "Core/Model/SpeakerTurn.h"
#include "Core/Model/Vocabulary.h"
#include "Core/Transcription/SpeakerLookup.h"
#include "Core/Transcription/TranscriptTurn.h"

namespace tamsel {

// Puts de-duplicated segments, taken by start, into turns: the call's words go to the speaker the
// diarizer heard at their midpoint (a word it heard nobody at keeps the speaker before it), and speech
// of one channel and speaker in a row is one turn. The texts are raw until `finishedText`.
class TurnMerger {
public:
    explicit TurnMerger(const std::vector<SpeakerTurn>& speakerTurns);

    // Adds `segment`'s words to the end of `turns`, the last of which came from this merger.
    void add(const Segment& segment, std::vector<TranscriptTurn>& turns);

    // The speaker the next call word without one of its own takes; a merger restarted from a point in
    // the middle is given the one it had there.
    const std::optional<std::int64_t>& carriedSpeaker() const { return carry_; }
    void carrySpeaker(std::optional<std::int64_t> speaker) { carry_ = speaker; }

    // A turn's text as people read it: fillers out, then the vocabulary's replacements when there is one.
    static std::string finishedText(std::string_view raw, Vocabulary::Pass* vocabulary);
    // Appends `finishedText(raw, vocabulary)` to `to`, for turns written into one document.
    static void appendFinishedText(std::string_view raw, Vocabulary::Pass* vocabulary, std::string& to);

private:
    SpeakerLookup speakers_;
    bool diarized_;
    std::optional<std::int64_t> carry_;
};

} // namespace tamsel
