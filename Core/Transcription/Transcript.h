#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Model/Meeting.h"
#include "Core/Model/Segment.h"
#include "Core/Model/SpeakerTurn.h"
#include "Core/Model/VocabularyEntry.h"
#include "Core/Transcription/TranscriptTurn.h"

namespace platform {
class SpellChecker;
}

namespace tamsel {

// What people read of a meeting's stored speech: both channels de-duplicated, words
// given to speakers, consecutive speech merged into turns, and the meeting as
// markdown. Pure functions of their arguments; nothing here reads the store or the clock.
struct Transcript {
    Transcript() = delete;

    // A part of the call in milliseconds, both ends inclusive; no end runs to the end.
    struct Range {
        std::int64_t fromMs = 0;
        std::optional<std::int64_t> toMs;

        friend bool operator==(const Range&, const Range&) = default;
    };

    // Within this distance a microphone word counts as the call audio's own word.
    static constexpr std::int64_t echoWindowMs = 500;
    // Where the vocabulary's near matches get their spell checker, fetched only for a question; empty
    // for the system's, whose dictionary starts loading as soon as a near match is possible.
    using SpellCheckerSource = std::function<const platform::SpellChecker&()>;

    // The comparison key of a word: lower case, only letters, marks, numbers and "'".
    static std::string normalize(std::string_view text);
    // "m:ss" with minutes never wrapped into hours.
    static std::string mmss(std::int64_t milliseconds);
    // The segments without the microphone's copy of the call audio, by start.
    static std::vector<Segment> dedupe(const std::vector<Segment>& segments, std::int64_t windowMs);
    static std::vector<TranscriptTurn> turns(const std::vector<Segment>& segments,
                                             const std::vector<VocabularyEntry>& entries,
                                             const std::vector<SpeakerTurn>& speakerTurns,
                                             const SpellCheckerSource& spellChecker = {});
    // Title, date, attendees, the caller's header lines, the notes when not blank, and
    // the turns (only those overlapping `range`, when given).
    static std::string markdown(const Meeting& meeting, const std::vector<Segment>& segments,
                                const std::optional<std::string>& notes,
                                const std::vector<VocabularyEntry>& entries,
                                const std::vector<SpeakerTurn>& speakerTurns,
                                const std::vector<std::string>& headers, const std::optional<Range>& range,
                                const SpellCheckerSource& spellChecker = {});
    // As `markdown` of the range, from the turns a part of the meeting puts together as its segments say
    // them (before fillers and vocabulary), in order: among them every turn overlapping `range` as the
    // whole meeting has it (see TranscriptWindow).
    static std::string markdownOfRawTurns(const Meeting& meeting, std::vector<TranscriptTurn>& rawTurns,
                                          const std::optional<std::string>& notes,
                                          const std::vector<VocabularyEntry>& entries,
                                          const std::vector<std::string>& headers, const Range& range,
                                          const SpellCheckerSource& spellChecker = {});
};

} // namespace tamsel
