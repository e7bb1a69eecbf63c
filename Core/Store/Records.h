#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Model/Dictation.h"
#include "Core/Model/Meeting.h"
#include "Core/Model/MeetingChat.h"
#include "Core/Model/MeetingNotes.h"
#include "Core/Model/Segment.h"
#include "Core/Model/VocabularyEntry.h"
#include "Core/Model/Word.h"
#include "Core/Store/Database.h"
#include "Core/Store/Row.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

class SteppedRow;

// The two audio files of a deleted meeting, for the caller to remove.
struct MeetingAudioFiles {
    std::filesystem::path you;
    std::filesystem::path others;

    friend bool operator==(const MeetingAudioFiles&, const MeetingAudioFiles&) = default;
};

// How records become rows and rows records, and the statements several store
// operations share. Every function runs inside the calling operation's transaction on
// its connection and opens none of its own; errors of the database reach the caller.
//
// Stored forms: UUIDs as 16-byte blobs, times as "yyyy-MM-dd HH:mm:ss.SSS" in UTC
// (milliseconds kept, finer parts dropped), audio locations as file URL text, lists as
// compact JSON, enumerations as their raw values.
struct Records {
    Records() = delete;

    // Decoders of rows selected with "SELECT *" from their table.
    static Dictation dictation(const Row& row);
    static Meeting meeting(const Row& row);
    // From a row stepped to by a statement that selects `segmentColumns`, in their order, without a copy
    // of every value on the way. Throws a DecodingError when `words` is not a JSON word list.
    static Segment segment(const SteppedRow& row);
    static constexpr std::string_view segmentColumns =
        "id, meeting_id, channel, start_ms, end_ms, text, words";
    static MeetingNotes meetingNotes(const Row& row);
    // Throws a DecodingError when `kind` or `state` is no raw value or `passages` is
    // neither NULL (no passages) nor a JSON passage list.
    static MeetingChat meetingChat(const Row& row);

    // A lower bound for the newest `limit` rows of `table` by `column` (a time in stored form), with
    // `limit` as its one argument: the oldest `column` of the last `limit` rows stored. At least `limit`
    // rows are that new, so none older can be among the newest, whatever other lower bound the query
    // adds (not an upper bound). Without an index on `column`, a sort of the newest rows would take every
    // row; rows are stored about as they are made, so this leaves nearly all of them out before the sort,
    // and rows stored out of time order only let more through.
    static std::string newestLowerBound(std::string_view table, std::string_view column);

    static void insertMeeting(const Meeting& meeting, Database& database);
    // Writes the state, the end and both audio locations of the row with the meeting's
    // id; nothing else of the record.
    static void updateMeeting(const Meeting& meeting, Database& database);
    static void renameMeeting(const platform::UUID& meetingID, std::string_view title, Database& database);
    // Creates the notes row at revision 1 or raises its revision by one; the new revision.
    static std::int64_t saveUserNotes(std::string_view notes, const platform::UUID& meetingID,
                                      Database& database);
    // Links the meeting to a calendar event and moves the notes typed for the event in
    // front of the meeting's own; blank event notes are dropped.
    static void attachMeeting(const platform::UUID& meetingID, std::string_view eventID,
                              const std::vector<std::string>& attendees, Database& database);
    // Deletes the meeting with everything that hangs on it; its audio files' locations,
    // absent (and nothing deleted) when there is no such meeting.
    static std::optional<MeetingAudioFiles> deleteMeeting(const platform::UUID& meetingID,
                                                          Database& database);
    static void insertSegment(const Segment& segment, Database& database);
    static void insertDictation(const Dictation& dictation, Database& database);
    // Newest first, at most `limit`, created at or after `since` when it is given.
    static std::vector<Dictation> fetchRecentDictations(Database& database, std::int64_t limit,
                                                        const std::optional<platform::Date>& since);
    static void deleteDictation(const platform::UUID& dictationID, Database& database);
    static void insertVocabularyEntry(const VocabularyEntry& entry, Database& database);
    // Ordered by term.
    static std::vector<VocabularyEntry> fetchVocabulary(Database& database);

    // Column encodings shared with the store's queries.
    static std::string attendeesText(const std::vector<std::string>& attendees);
    // Text that is not a JSON array of strings gives an empty list, never an error.
    static std::vector<std::string> attendees(std::string_view text);
    static std::string wordsText(const std::vector<Word>& words);
    static std::vector<Word> words(std::string_view text);
    // A compact JSON array of passage objects; "startMs" left out when absent.
    static std::string passagesText(const std::vector<ChatPassage>& passages);
    static std::string urlText(const std::filesystem::path& file);
    static std::filesystem::path url(std::string_view text);
    // Any other text reads as `failed`.
    static Meeting::State meetingState(std::string_view text);
    // Any text but "you" reads as `others`.
    static Segment::Channel channel(std::string_view text);
};

} // namespace tamsel
