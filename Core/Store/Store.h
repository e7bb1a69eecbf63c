#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Core/Model/Dictation.h"
#include "Core/Model/Meeting.h"
#include "Core/Model/MeetingChat.h"
#include "Core/Model/MeetingNotes.h"
#include "Core/Model/MeetingRow.h"
#include "Core/Model/SearchHit.h"
#include "Core/Model/Segment.h"
#include "Core/Model/SpeakerTurn.h"
#include "Core/Model/VocabularyEntry.h"
#include "Core/Store/DatabaseQueue.h"
#include "Core/Store/EnhancementWriteOutcome.h"
#include "Core/Store/Records.h"
#include "Core/Store/StoreDurabilityError.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

// Why the command-line tool cannot read the store; the description is what it tells
// the user.
class ReadOnlyError : public platform::Error {
public:
    enum class Case {
        // No store file, or a file the app never migrated.
        noData,
        // A migration this build knows is not recorded in the file.
        needsAppLaunch,
        // The file records a migration this build does not know.
        olderThanData,
    };
    using enum Case;

    explicit ReadOnlyError(Case value);

    Case value() const { return value_; }

    friend bool operator==(const ReadOnlyError& first, const ReadOnlyError& second) {
        return first.value_ == second.value_;
    }

private:
    Case value_;
};

// The one gateway to the store file "tamsel.sqlite" in the data folder. It owns one
// serial connection, and every operation runs on it as one read or one write
// transaction; operations interleave only between whole operations. Every operation
// blocks its caller until it has run and throws the database's errors; nothing is
// retried or logged here.
//
// The app opens it read-write (creating the folder and the file and migrating the
// schema); the command-line tool opens it read-only, never creating or writing
// anything, and refuses a file whose migrations differ from this build's.
//
// Writes that depend on earlier state (transcription progress, notes enhancement) are
// guarded inside their SQL and judged by the number of rows they changed, so a late or
// repeated write changes nothing instead of undoing newer work.
class Store final {
public:
    static constexpr std::string_view fileName = "tamsel.sqlite";

    // A meeting read whole, in one consistent read.
    struct WholeMeeting {
        Meeting meeting;
        // By start; equal starts in the database's order.
        std::vector<Segment> segments;
        std::vector<SpeakerTurn> speakerTurns;
        // A default (empty, revision 0, no enhancement) when the meeting has no notes yet.
        MeetingNotes notes;

        friend bool operator==(const WholeMeeting&, const WholeMeeting&) = default;
    };

    // Where a read of one meeting left off, so that a later read hands over only what changed since.
    struct MeetingMark {
        // The store that made it: a mark of another store is nothing to go on.
        std::uint64_t storeSerial = 0;
        // The last segment row handed over. A stored segment never changes and goes only with its
        // meeting, and a new row is numbered after every row there is, so the rows after it are the
        // segments committed since.
        std::int64_t lastSegmentRow = 0;
        // The store's count of commits that changed speaker turns when the turns were read: turns are
        // replaced whole, so an equal count means the same turns.
        std::uint64_t speakerTurnCommits = 0;

        friend bool operator==(const MeetingMark&, const MeetingMark&) = default;
    };

    // A meeting read whole, with the mark a later read of its changes starts from.
    struct MarkedMeeting {
        WholeMeeting whole;
        MeetingMark mark;
    };

    // Part of a meeting, all read at once, and whether segments were left out before or after it.
    struct MeetingPart {
        WholeMeeting whole;
        // No segment starts before the part (or after it): none was left out on that side.
        bool fromFirstSegment = false;
        bool throughLastSegment = false;
    };

    // What changed in a meeting between two reads, all read at once: its row (state, progress, title)
    // and notes as they are now, the segments committed since, and its speaker turns when they were
    // replaced.
    struct MeetingChanges {
        // The mark the read started from, and the one the next starts from.
        MeetingMark since;
        MeetingMark mark;
        Meeting meeting;
        // By start; equal starts in the order they were committed.
        std::vector<Segment> segments;
        std::optional<std::vector<SpeakerTurn>> speakerTurns;
        MeetingNotes notes;
    };

    // Opens or creates the store in `directory` for the app: the folder is created if
    // missing and narrowed to owner-only access (0700) each time, the file is created
    // owner-only (0600), the journal is write-ahead, and every migration not yet
    // applied runs. Throws StoreOpenError, without changing the file, when the folder or
    // the file cannot be written, the file is damaged or no database, or a newer app
    // migrated it; otherwise platform::FileError or the database's error.
    explicit Store(const std::filesystem::path& directory);

    // Opens the existing store in `directory` without writing: no folder or file is
    // created, the connection is query-only, and no migration runs. Throws
    // ReadOnlyError when there is no data or its migrations differ from this build's,
    // or the database's error.
    static Store readOnlyAt(const std::filesystem::path& directory);

    Store(Store&&) noexcept = default;
    Store& operator=(Store&&) noexcept = default;

    template <typename Body> std::invoke_result_t<Body&, Database&> read(Body&& body) const {
        return dbQueue_->read(std::forward<Body>(body));
    }

    template <typename Body> std::invoke_result_t<Body&, Database&> write(Body&& body) const {
        return dbQueue_->write(std::forward<Body>(body));
    }

    DatabaseQueue& dbQueue() const { return *dbQueue_; }

    // Closes the file now, once the operation under way has ended, as an orderly end of the process
    // would; every later operation fails with a DatabaseError. For a process that ends without
    // unwinding, whose store is shared with threads still running.
    void close() const { dbQueue_->close(); }

    // ---- Meetings -------------------------------------------------------------------

    // A new meeting row with every field of the record; fails when the id exists.
    void insert(const Meeting& meeting) const;
    // Writes the record's state, end and audio locations; nothing else.
    void update(const Meeting& meeting) const;
    void renameMeeting(const platform::UUID& meetingID, std::string_view title) const;
    // Swaps one channel's audio file only while the row still names `from`; whether it did.
    bool replaceAudioURL(const platform::UUID& meetingID, Segment::Channel channel,
                         const std::filesystem::path& from, const std::filesystem::path& to) const;
    // Links the meeting to a calendar event and takes over the notes typed for the event.
    void attachMeeting(const platform::UUID& meetingID, std::string_view eventID,
                       const std::vector<std::string>& attendees) const;
    // Deletes the meeting with everything that hangs on it; the audio files it named at
    // that moment, for the caller to remove. Absent when there is no such meeting.
    std::optional<MeetingAudioFiles> deleteMeeting(const platform::UUID& meetingID) const;
    std::optional<WholeMeeting> meeting(const platform::UUID& meetingID) const;
    // The meetings of `meetingIDs` as `meeting` reads each, in that order and in one read; an id with no
    // meeting is left out. Each query is compiled once for all of them.
    std::vector<WholeMeeting> wholeMeetings(const std::vector<platform::UUID>& meetingIDs) const;
    // The same, with the mark its changes can later be read from.
    std::optional<MarkedMeeting> markedMeeting(const platform::UUID& meetingID) const;
    // A meeting as `meeting` reads it but for its segments: only those overlapping [fromMs, toMs], both
    // ends inclusive, in the same order; and for its speaker turns: only those that begin, end or lie
    // within `turnReachMs` of a moment of those segments (their starts, ends and words), in the same
    // order, or one turn of the meeting when none does and it has any, so that a part of a diarized
    // meeting reads as diarized. Read through an index, it costs what the part holds, not what the
    // meeting does.
    std::optional<MeetingPart> meetingPart(const platform::UUID& meetingID, std::int64_t fromMs,
                                           std::int64_t toMs, std::int64_t turnReachMs) const;
    // What changed in the meeting since `since`, which an earlier read of it by this store gave; a mark of
    // another store, or none made yet, reads every segment and the turns. Absent when there is no
    // such meeting.
    std::optional<MeetingChanges> meetingChanges(const platform::UUID& meetingID,
                                                 const MeetingMark& since) const;
    // The meetings in any of `states`, in the database's order.
    std::vector<Meeting> meetings(const std::vector<Meeting::State>& states) const;
    std::optional<Meeting> meetingRecord(const platform::UUID& meetingID) const;
    // The notes typed for a calendar event before its meeting exists; empty when none.
    std::string eventNotes(std::string_view eventID) const;
    void saveEventNotes(std::string_view notes, std::string_view eventID) const;
    // The new notes revision: 1 for the first save, then one more per save.
    std::int64_t saveUserNotes(std::string_view notes, const platform::UUID& meetingID) const;

    // ---- Transcription progress -----------------------------------------------------
    // Frames are 16 kHz sample frames from the start of a channel's recording.

    // Notes frames [fromFrame, throughFrame) of a channel as not captured; recording the
    // same gap again is harmless.
    void captureGaps(const platform::UUID& meetingID, Segment::Channel channel, std::int64_t fromFrame,
                     std::int64_t throughFrame, std::string_view reason) const;
    // Up to 64 gaps overlapping [fromFrame, throughFrame), by start, end and reason; a
    // gap of no length counts when its position lies in the window.
    std::vector<Meeting::CaptureGap> gaps(const platform::UUID& meetingID, Segment::Channel channel,
                                          std::int64_t fromFrame, std::int64_t throughFrame) const;
    void setCaptureError(std::string_view error, const platform::UUID& meetingID) const;
    // Closes capture: the meeting moves to processing with its end and final saved frame
    // counts. An absent error keeps the stored one. Throws invalidSavedFrames when a
    // count is negative, or the meeting is missing, ready or failed, or the counts would
    // fall below the processed frames or shrink.
    void setSavedFrames(const platform::UUID& meetingID, std::int64_t you, std::int64_t others,
                        const platform::Date& endedAt, const std::optional<std::string>& error,
                        const std::optional<std::string>& captureError) const;
    // Sets or clears the transcription error, in any state. With `interruptedAt` the
    // meeting also moves to processing and takes it as its end if it has none; without it
    // state and end stay as they are.
    void setTranscriptionError(const std::optional<std::string>& error, const platform::UUID& meetingID,
                               const std::optional<platform::Date>& interruptedAt) const;
    // The next meeting to transcribe after `after` in (start, id) order, wrapping
    // around, so pending meetings are served in turn; the first one without `after`.
    std::optional<Meeting> pendingTranscription(const std::optional<platform::UUID>& after) const;
    // Clears the transcription error of a processing meeting.
    void retryTranscription(const platform::UUID& meetingID) const;
    // Stores the segments transcribed from frames [fromFrame, throughFrame) of one
    // channel together with the channel's new progress. Throws progressMismatch, storing
    // nothing, unless the stored processed frames are exactly `fromFrame`.
    void commitSegments(const std::vector<Segment>& segments, const platform::UUID& meetingID,
                        Segment::Channel channel, std::int64_t fromFrame, std::int64_t throughFrame) const;
    // Stores segments and sets the channel's transcribed milliseconds, unchecked; no
    // segments, no change.
    void commitSegments(const std::vector<Segment>& segments, Segment::Channel channel,
                        std::int64_t throughMs) const;
    // Replaces the meeting's speaker turns whole.
    void replaceSpeakerTurns(const std::vector<SpeakerTurn>& turns, const platform::UUID& meetingID) const;
    // Moves a processing meeting to ready once both channels are processed through
    // their saved frames without error; whether it did.
    bool finishTranscription(const platform::UUID& meetingID) const;
    // Ready meetings without speaker turns, in the database's order.
    std::vector<Meeting> meetingsLackingSpeakerTurns() const;

    // ---- Notes enhancement ----------------------------------------------------------

    // Marks an enhancement of notes revision `notesRevision` requested now; false when
    // the meeting is gone or its notes are at another revision (then send nothing).
    bool markEnhancementPending(const platform::UUID& meetingID, std::int64_t notesRevision) const;
    // Stores the generated notes only while that revision is still pending, and gives a
    // placeholder-titled meeting the suggested title.
    EnhancementWriteOutcome completeEnhancement(std::string_view markdown,
                                                const std::optional<std::string>& title,
                                                const platform::UUID& meetingID,
                                                std::int64_t notesRevision) const;
    // Fails the enhancement only while that revision is pending; otherwise does nothing.
    void failEnhancement(const MeetingNotes::EnhancementFailure& failure, const platform::UUID& meetingID,
                         std::int64_t notesRevision) const;
    void failEnhancement(std::string_view reason, const platform::UUID& meetingID,
                         std::int64_t notesRevision) const;
    // At launch: requests a previous run left pending can no longer complete.
    void failInterruptedEnhancements() const;

    // ---- Search and meeting rows ----------------------------------------------------

    // Meetings and dictations holding every word of `query` (as word prefixes, spread
    // over any of their texts), best first, at most 50.
    std::vector<SearchHit> search(std::string_view query) const;
    // Newest first, at most `limit`, started at or after `after` and before `before`.
    std::vector<MeetingRow> meetingRows(std::int64_t limit, const std::optional<platform::Date>& after,
                                        const std::optional<platform::Date>& before) const;
    // Up to 5 ready meetings best matching `match` (a prefix-term expression of search
    // words, rebuilt from its words so no other text reaches the index), optionally
    // within a start window and with `title` literally in their title.
    std::vector<platform::UUID> askMeetingIDs(std::string_view match,
                                              const std::optional<platform::Date>& after,
                                              const std::optional<platform::Date>& before,
                                              const std::optional<std::string>& title) const;

    // ---- Dictations and vocabulary --------------------------------------------------

    void insert(const Dictation& dictation) const;
    // Newest first, at most `limit`, created at or after `since` when given.
    std::vector<Dictation> recentDictations(std::int64_t limit,
                                            const std::optional<platform::Date>& since) const;
    // Dictations holding every one of `words` (search words; other text is cut down to
    // search words) as a word prefix, newest first.
    std::vector<Dictation> dictations(const std::vector<std::string>& words, std::int64_t limit,
                                      const std::optional<platform::Date>& since) const;
    void deleteDictation(const platform::UUID& dictationID) const;
    // Ordered by term, byte-wise (upper case before lower case).
    std::vector<VocabularyEntry> vocabulary() const;
    // Stores a new entry with a fresh id, the texts unchanged; duplicates are allowed.
    VocabularyEntry insertVocabularyEntry(std::string term, std::optional<std::string> spoken) const;
    void deleteVocabularyEntry(const platform::UUID& entryID) const;

    // ---- Meeting chat ---------------------------------------------------------------

    // The meeting's thread, oldest first.
    std::vector<MeetingChat> meetingChat(const platform::UUID& meetingID) const;
    // Stores a new pending request (without answer or passages), replacing the failed
    // request `replacingFailed` of the same meeting in the same write. Fails, keeping the
    // failed request, when the meeting already has a pending one.
    void insertChat(const MeetingChat& chat, const std::optional<platform::UUID>& replacingFailed) const;
    // Writes the state, answer and passages of the request with the record's id.
    void updateChat(const MeetingChat& chat) const;
    // At launch: pending requests of a previous run become failed.
    void failInterruptedChats() const;

    // ---- Observation ----------------------------------------------------------------
    // Each stream delivers the current result at once and a fresh one after every
    // committed write that touched a table its query reads (commits in quick succession
    // may share one delivery; results are not compared). It ends when the consumer
    // cancels or drops it; results stay queued until taken. A stream keeps the store's
    // connection open until it ends. Creating one runs the first query on the calling
    // thread, so open streams off the main thread.

    // The 200 most recent dictations; a failing query ends the stream quietly.
    platform::AsyncStream<std::vector<Dictation>> observeDictations() const;
    // The 200 newest meeting rows; a failing query ends the stream quietly.
    platform::AsyncStream<std::vector<MeetingRow>> observeMeetingRows() const;
    // The whole vocabulary by term; a failing query ends the stream quietly.
    platform::AsyncStream<std::vector<VocabularyEntry>> observeVocabulary() const;
    // One meeting's thread; a failing query ends the stream with its error.
    platform::AsyncThrowingStream<std::vector<MeetingChat>>
    observeChat(const platform::UUID& meetingID) const;

private:
    explicit Store(std::shared_ptr<DatabaseQueue> dbQueue) : dbQueue_(std::move(dbQueue)) {}

    // Shared with the observation streams, which may outlive the Store object.
    std::shared_ptr<DatabaseQueue> dbQueue_;
};

} // namespace tamsel
