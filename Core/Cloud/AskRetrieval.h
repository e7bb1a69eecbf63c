#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/Cloud/AskSearch.h"
#include "Core/Model/Ask.h"
#include "Core/Model/Meeting.h"
#include "Core/Model/MeetingNotes.h"
#include "Core/Model/Segment.h"
#include "Core/Model/SpeakerTurn.h"
#include "Core/Transcription/Transcript.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

class Store;

// Passages of the stored meetings for a list of searches, scored by keyword hits and
// ranked best first. Reads the store, never writes it, and never fails.
namespace Ask {

// One retrieved stretch of one meeting.
struct Passage {
    platform::UUID meetingID;
    std::string meetingTitle;
    // The local day the meeting started, "yyyy-MM-dd".
    std::string date;
    // The window's start as "m:ss", or "notes" for the enhanced notes.
    std::string at;
    // Absent for the notes passage.
    std::optional<std::int64_t> startMs;
    // At most `maximumPassageCharacters` characters.
    std::string text;
    std::int64_t score = 0;

    friend bool operator==(const Passage&, const Passage&) = default;
};

// A stretch of transcript: whole turns, one per line, labelled by speaker.
struct Window {
    std::int64_t startMs = 0;
    std::string text;

    friend bool operator==(const Window&, const Window&) = default;
};

inline constexpr std::size_t maximumPassageCharacters = 2000;
inline constexpr std::size_t maximumPassages = 12;

// Consecutive turns grouped into windows that start within 90 s of their first turn
// and hold at most 250 words (unless a single turn is longer).
std::vector<Window> windows(const std::vector<TranscriptTurn>& turns);

// Up to two best transcript windows and the current enhanced notes when they match;
// when nothing matches, one passage for a matching title or attendee.
std::vector<Passage> passages(const Meeting& meeting, const std::vector<Segment>& segments,
                              const std::vector<SpeakerTurn>& speakerTurns, const MeetingNotes& notes,
                              const std::vector<std::string>& keywords);

// At most 12 passages over all `searches`, best first, never of meeting `excluding`.
// With `retryBare`, a filtered search that finds no meeting is asked again without
// its filters.
std::vector<Passage> retrieve(const std::vector<AskSearch>& searches, const Store& store, bool retryBare,
                              const std::optional<platform::UUID>& excluding);

} // namespace Ask

} // namespace tamsel
