#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Core/Model/Segment.h"
#include "Core/Model/SpeakerTurn.h"
#include "Core/Model/Vocabulary.h"
#include "Core/Model/VocabularyEntry.h"
#include "Core/Transcription/DedupedSegments.h"
#include "Core/Transcription/Transcript.h"
#include "Core/Transcription/TurnMerger.h"

namespace tamsel {

// A meeting's turns as Transcript::turns gives them, kept up to date as the meeting is read again: new
// segments extend the turns from the first segment they change (an echo heard late reaches back to the
// segment it echoes), and only the turns from there on are put together and finished again. Other speaker
// turns or another vocabulary build them all again. Not shared between threads.
class GrowingTurns {
public:
    GrowingTurns();
    ~GrowingTurns();

    // Brings `turns()` up to Transcript::turns(segments, entries, speakerTurns); returns how many of its
    // first turns are as they were.
    std::size_t update(const std::vector<Segment>& segments, const std::vector<VocabularyEntry>& entries,
                       const std::vector<SpeakerTurn>& speakerTurns);
    const std::vector<TranscriptTurn>& turns() const { return turns_; }
    // Forgets everything: the next update builds from nothing.
    void reset();

private:
    // Where the raw turns stood after one de-duplicated segment: the last of them can still grow.
    struct Checkpoint {
        std::size_t turnCount = 0;
        std::size_t lastTextSize = 0;
        std::int64_t lastEndMs = 0;
        std::optional<std::int64_t> carriedSpeaker;
    };

    // Takes the raw turns back to where they stood after the first `segmentCount` segments; returns the
    // index of the first raw turn that may differ from now on.
    std::size_t rollBackTo(std::size_t segmentCount);

    DedupedSegments deduped_{Transcript::echoWindowMs};
    std::vector<VocabularyEntry> entries_;
    std::unique_ptr<Vocabulary::Pass> vocabulary_;
    std::vector<SpeakerTurn> speakerTurns_;
    std::optional<TurnMerger> merger_;
    // One per de-duplicated segment taken in.
    std::vector<Checkpoint> checkpoints_;
    // The turns with the texts as the segments say them, before fillers and vocabulary.
    std::vector<TranscriptTurn> raw_;
    std::vector<TranscriptTurn> turns_;
};

} // namespace tamsel
