/*
 * Carries a meeting from recording through processing to ready with SQL updates whose WHERE
 * clauses hold the preconditions. `setSavedFrames` records how many frames each channel has and
 * puts the meeting into processing, `pendingTranscription` picks such a meeting, `commitSegments`
 * moves a channel's processed count on window by window, and `finishTranscription` makes the
 * meeting ready once both processed counts equal the saved ones. A stored transcription error
 * keeps a meeting out of that path until `retryTranscription` clears it. Where a failed
 * precondition must be reported, the count of changed rows tells.
 */
#include "Core/Store/TranscriptionProgress.h"

#include <string>

#include "Core/Store/Records.h"
#include "Core/Store/StoreDurabilityError.h"

namespace tamsel {

namespace {

using DurabilityError = StoreDurabilityError;

// Sixteen frames to the millisecond means a frame can lie between two milliseconds: frame 24 is at
// 1.5 ms. Hence the two roundings below.
constexpr std::int64_t framesPerMillisecond = 16;
// The most gaps one look-up returns, the earliest by start frame first.
constexpr int maximumGaps = 64;

// Fixed column names, never caller text.
std::string channelColumn(Segment::Channel channel, std::string_view suffix) {
    // SQL cannot bind a column name as a parameter, so the name goes into the statement's text.
    // The channel's raw value has to be the prefix the meeting table uses, as in
    // `you_processed_through_frame`.
    return std::string(channel.rawValue()) + "_" + std::string(suffix);
}

// Equal ends pass as an empty range, and each caller decides what that means: `captureGaps` stores
// it, `gaps` returns nothing for it, and `commitSegments` takes it only without segments.
void checkFrameRange(std::int64_t fromFrame, std::int64_t throughFrame) {
    if (fromFrame < 0 || throughFrame < fromFrame) {
        throw DurabilityError(DurabilityError::invalidFrameRange);
    }
}

std::int64_t floorMilliseconds(std::int64_t frames) {
    return frames / framesPerMillisecond;
}

// Frames are never negative here; computed without `frames + 15`, which could overflow.
std::int64_t ceilingMilliseconds(std::int64_t frames) {
    // 24 frames give 1 + 1 = 2 ms, 32 frames exactly 2 ms.
    return frames / framesPerMillisecond + (frames % framesPerMillisecond != 0 ? 1 : 0);
}

// Every segment and word must lie inside the committed window, on the committed
// meeting and channel.
void checkSegments(const std::vector<Segment>& segments, const platform::UUID& meetingID,
                   Segment::Channel channel, std::int64_t fromFrame, std::int64_t throughFrame) {
    // Needed apart from the bounds below, which widen to whole milliseconds: an empty window at
    // frame 24 would still admit times from 1 to 2 ms.
    if (!segments.empty() && fromFrame == throughFrame) {
        throw DurabilityError(DurabilityError::invalidSegments);
    }
    // Rounding outwards lets times that were rounded either way at the window's edges pass: frames
    // 24 to 40 admit 1 to 3 ms.
    const std::int64_t low = floorMilliseconds(fromFrame);
    const std::int64_t high = ceilingMilliseconds(throughFrame);
    // Both edges belong to the window, and a segment or word of no length is allowed.
    auto inside = [&](std::int64_t startMs, std::int64_t endMs) {
        return low <= startMs && startMs <= endMs && endMs <= high;
    };
    for (const Segment& segment : segments) {
        if (segment.meetingID != meetingID || segment.channel != channel ||
            !inside(segment.startMs, segment.endMs)) {
            throw DurabilityError(DurabilityError::invalidSegments);
        }
        // Words are held to the window, not to the span of their own segment.
        for (const Word& word : segment.words) {
            if (!inside(word.startMs, word.endMs)) {
                throw DurabilityError(DurabilityError::invalidSegments);
            }
        }
    }
}

std::vector<Meeting> decodeMeetings(const std::vector<Row>& rows) {
    std::vector<Meeting> meetings;
    meetings.reserve(rows.size());
    for (const Row& row : rows) {
        meetings.push_back(Records::meeting(row));
    }
    return meetings;
}

} // namespace

// Recording the same gap again leaves one row. All five values make up the conflict target, so the
// same frames with another reason are a row of their own; SQLite accepts the clause only if the
// table has a unique index on exactly these columns.
void TranscriptionProgress::captureGaps(const platform::UUID& meetingID, Segment::Channel channel,
                                        std::int64_t fromFrame, std::int64_t throughFrame,
                                        std::string_view reason) const {
    checkFrameRange(fromFrame, throughFrame);
    dbQueue_.write([&](Database& database) {
        database.execute("INSERT INTO capture_gap (meeting_id, channel, start_frame, end_frame, reason) "
                         "VALUES (?, ?, ?, ?, ?) "
                         "ON CONFLICT(meeting_id, channel, start_frame, end_frame, reason) DO NOTHING",
                         {meetingID, channel.rawValue(), fromFrame, throughFrame, reason});
    });
}

std::vector<Meeting::CaptureGap> TranscriptionProgress::gaps(const platform::UUID& meetingID,
                                                             Segment::Channel channel, std::int64_t fromFrame,
                                                             std::int64_t throughFrame) const {
    checkFrameRange(fromFrame, throughFrame);
    if (fromFrame == throughFrame) {
        return {};
    }
    // The window is half open. For frames 100 to 200, a gap of 50 to 100 or 200 to 250 stays out
    // and one of 199 to 250 is in. The second arm is for a gap of no length at the window's first
    // frame: 100 to 100 does not end after 100, yet belongs here.
    return dbQueue_.read([&](Database& database) {
        std::vector<Meeting::CaptureGap> gaps;
        for (const Row& row : database.fetchAll(
                 "SELECT * FROM capture_gap WHERE meeting_id = ? AND channel = ? AND start_frame < ? "
                 "AND (end_frame > ? OR (end_frame = start_frame AND start_frame = ?)) "
                 "ORDER BY start_frame, end_frame, reason LIMIT ?",
                 {meetingID, channel.rawValue(), throughFrame, fromFrame, fromFrame, maximumGaps})) {
            gaps.push_back(Meeting::CaptureGap{row.uuid("meeting_id"), Records::channel(row.text("channel")),
                                               row.integer("start_frame"), row.integer("end_frame"),
                                               row.text("reason")});
        }
        return gaps;
    });
}

// Replaces whatever error is stored, in any state of the meeting; an unknown id changes nothing
// and raises nothing.
void TranscriptionProgress::setCaptureError(std::string_view error, const platform::UUID& meetingID) const {
    dbQueue_.write([&](Database& database) {
        database.execute("UPDATE meeting SET capture_error = ? WHERE id = ?", {error, meetingID});
    });
}

// The saved counts may stay or grow, but never shrink or fall below what is processed: with 1,600
// frames processed, a call with 1,500 is refused. Repeating a call while the meeting is processing
// succeeds. An error passed as none keeps the stored one, because of the COALESCE.
void TranscriptionProgress::setSavedFrames(const platform::UUID& meetingID, std::int64_t you,
                                           std::int64_t others, const platform::Date& endedAt,
                                           const std::optional<std::string>& error,
                                           const std::optional<std::string>& captureError) const {
    if (you < 0 || others < 0) {
        throw DurabilityError(DurabilityError::invalidSavedFrames);
    }
    dbQueue_.write([&](Database& database) {
        // A NULL processed count fails its comparison, so such a meeting is refused too.
        database.execute(
            "UPDATE meeting SET state = 'processing', ended_at = ?, you_saved_through_frame = ?, "
            "others_saved_through_frame = ?, transcription_error = COALESCE(?, transcription_error), "
            "capture_error = COALESCE(?, capture_error) "
            "WHERE id = ? AND state IN ('recording', 'processing') "
            "AND you_processed_through_frame <= ? AND others_processed_through_frame <= ? "
            "AND (you_saved_through_frame IS NULL OR you_saved_through_frame <= ?) "
            "AND (others_saved_through_frame IS NULL OR others_saved_through_frame <= ?)",
            {endedAt, you, others, error, captureError, meetingID, you, others, you, others});
        // The rules sit in the WHERE clause, so test and change are one statement. No changed row
        // means an unknown meeting, a state past processing or a count that would go backwards,
        // all reported alike.
        if (database.changesCount() != 1) {
            throw DurabilityError(DurabilityError::invalidSavedFrames);
        }
    });
}

// Passing no error clears the stored one, unlike in `setSavedFrames`. An end time already stored
// wins over `interruptedAt`. The saved counts are not touched, so an interrupted meeting that has
// none is passed over by `pendingTranscription` until `setSavedFrames` supplies them.
void TranscriptionProgress::setTranscriptionError(const std::optional<std::string>& error,
                                                  const platform::UUID& meetingID,
                                                  const std::optional<platform::Date>& interruptedAt) const {
    dbQueue_.write([&](Database& database) {
        // Only an interruption moves the meeting on: a transcription that fails while capture runs
        // leaves it recording, with the error, until the recording ends.
        database.execute("UPDATE meeting SET transcription_error = ?, "
                         "state = CASE WHEN ? IS NOT NULL THEN 'processing' ELSE state END, "
                         "ended_at = COALESCE(ended_at, ?) WHERE id = ?",
                         {error, interruptedAt, interruptedAt, meetingID});
    });
}

// With A, B and C pending in that order, `after` = B gives C, and `after` = C gives A again.
// Without `after`, or with an id no longer in the table, the comparison is NULL, COALESCE makes it
// 0 for each row, and the earliest meeting comes first. The meeting named by `after` can come back
// when it is the only one pending.
std::optional<Meeting>
TranscriptionProgress::pendingTranscription(const std::optional<platform::UUID>& after) const {
    return dbQueue_.read([&](Database& database) -> std::optional<Meeting> {
        // Meetings after `after` in (start, id) order sort first, then the rest from the
        // beginning: a round robin over the pending meetings.
        auto row = database.fetchOne(
            "SELECT * FROM meeting WHERE state = 'processing' AND ended_at IS NOT NULL "
            "AND you_processed_through_frame IS NOT NULL AND others_processed_through_frame IS NOT NULL "
            "AND you_saved_through_frame IS NOT NULL AND others_saved_through_frame IS NOT NULL "
            "AND transcription_error IS NULL "
            "ORDER BY COALESCE((started_at, id) > (SELECT started_at, id FROM meeting WHERE id = ?), 0) "
            "DESC, "
            "started_at, id LIMIT 1",
            {after});
        if (!row) {
            return std::nullopt;
        }
        return Records::meeting(*row);
    });
}

// Clearing the error is enough to bring the meeting back into `pendingTranscription`'s round. The
// processed counts stay, so work goes on from the last committed window.
void TranscriptionProgress::retryTranscription(const platform::UUID& meetingID) const {
    dbQueue_.write([&](Database& database) {
        database.execute(
            "UPDATE meeting SET transcription_error = NULL WHERE id = ? AND state = 'processing'",
            {meetingID});
    });
}

// Commits a window only if it starts where the stored count stands. With 1,600 stored, the window
// 1,600 to 3,200 moves the count to 3,200; the same window committed again no longer matches and
// throws, so its segments are not inserted twice.
void TranscriptionProgress::commitSegments(const std::vector<Segment>& segments,
                                           const platform::UUID& meetingID, Segment::Channel channel,
                                           std::int64_t fromFrame, std::int64_t throughFrame) const {
    checkFrameRange(fromFrame, throughFrame);
    checkSegments(segments, meetingID, channel, fromFrame, throughFrame);
    const std::string processed = channelColumn(channel, "processed_through_frame");
    const std::string transcribed = channelColumn(channel, "transcribed_through_ms");
    const std::string sql = "UPDATE meeting SET " + processed + " = ?, " + transcribed +
                            " = ? WHERE id = ? AND " + processed + " = ?";
    dbQueue_.write([&](Database& database) {
        // Rounded down, so that the time never runs past the processed audio: 3,210 frames give
        // 200 ms.
        database.execute(sql, {throughFrame, floorMilliseconds(throughFrame), meetingID, fromFrame});
        // Tested ahead of the inserts, so a window that does not continue the stored count adds no
        // segment. A NULL count matches no `fromFrame` and ends here too.
        if (database.changesCount() != 1) {
            throw DurabilityError(DurabilityError::progressMismatch);
        }
        for (const Segment& segment : segments) {
            Records::insertSegment(segment, database);
        }
    });
}

// Moves only the millisecond mark, without comparing it to the stored one, and leaves the
// processed frames alone. The meeting comes from the first segment, so the list must belong to one
// meeting; an empty list names none and changes nothing.
void TranscriptionProgress::commitSegments(const std::vector<Segment>& segments, Segment::Channel channel,
                                           std::int64_t throughMs) const {
    if (segments.empty()) {
        return;
    }
    const std::string sql =
        "UPDATE meeting SET " + channelColumn(channel, "transcribed_through_ms") + " = ? WHERE id = ?";
    dbQueue_.write([&](Database& database) {
        for (const Segment& segment : segments) {
            Records::insertSegment(segment, database);
        }
        database.execute(sql, {throughMs, segments.front().meetingID});
    });
}

// Deleting first, in the same write, makes a repeated run replace the turns instead of doubling
// them.
void TranscriptionProgress::replaceSpeakerTurns(const std::vector<SpeakerTurn>& turns,
                                                const platform::UUID& meetingID) const {
    dbQueue_.write([&](Database& database) {
        database.execute("DELETE FROM speaker_turn WHERE meeting_id = ?", {meetingID});
        for (const SpeakerTurn& turn : turns) {
            database.execute(
                "INSERT INTO speaker_turn (meeting_id, speaker, start_ms, end_ms) VALUES (?, ?, ?, ?)",
                {meetingID, turn.speaker, turn.startMs, turn.endMs});
        }
    });
}

// True only for the call that makes the move: a second one finds the state no longer processing.
// One channel at 3,200 of 3,200 frames does not suffice while the other is behind, and a NULL
// count equals nothing, so a meeting without saved counts stays in processing.
bool TranscriptionProgress::finishTranscription(const platform::UUID& meetingID) const {
    return dbQueue_.write([&](Database& database) {
        database.execute("UPDATE meeting SET state = 'ready' WHERE id = ? AND state = 'processing' "
                         "AND ended_at IS NOT NULL AND transcription_error IS NULL "
                         "AND you_processed_through_frame = you_saved_through_frame "
                         "AND others_processed_through_frame = others_saved_through_frame",
                         {meetingID});
        return database.changesCount() == 1;
    });
}

// A ready meeting whose turns were replaced by an empty list has no rows left, so it is listed
// again.
std::vector<Meeting> TranscriptionProgress::meetingsLackingSpeakerTurns() const {
    return dbQueue_.read([](Database& database) {
        return decodeMeetings(database.fetchAll(
            "SELECT * FROM meeting WHERE state = ? "
            "AND NOT EXISTS (SELECT 1 FROM speaker_turn WHERE speaker_turn.meeting_id = meeting.id)",
            {"ready"}));
    });
}

} // namespace tamsel
