// Meeting rows, their notes and the notes typed for calendar events.

#include "Core/Store/Store.h"

#include <string>

namespace tamsel {

namespace {

// Fixed column names, never caller text.
std::string audioURLColumn(Segment::Channel channel) {
    // The channel's raw value is part of the column name, so changing one means changing the
    // schema's column with it.
    return std::string(channel.rawValue()) + "_audio_url";
}

} // namespace

void Store::insert(const Meeting& meeting) const {
    write([&](Database& database) { Records::insertMeeting(meeting, database); });
}

void Store::update(const Meeting& meeting) const {
    write([&](Database& database) { Records::updateMeeting(meeting, database); });
}

void Store::renameMeeting(const platform::UUID& meetingID, std::string_view title) const {
    write([&](Database& database) { Records::renameMeeting(meetingID, title, database); });
}

// Swaps the path only if the column still holds `from`, so a path that was changed in the meantime
// isn't overwritten. Returns false when the meeting is gone or the column holds something else.
bool Store::replaceAudioURL(const platform::UUID& meetingID, Segment::Channel channel,
                            const std::filesystem::path& from, const std::filesystem::path& to) const {
    const std::string column = audioURLColumn(channel);
    return write([&](Database& database) {
        // A column name can't be a bound parameter, so it's spliced into the SQL, while the paths
        // are bound. `from` goes through the same urlText as `to`, because the comparison is on
        // the stored text.
        database.execute("UPDATE meeting SET " + column + " = ? WHERE id = ? AND " + column + " = ?",
                         {Records::urlText(to), meetingID, Records::urlText(from)});
        // Read inside the same write, before another statement on the connection can change the
        // count.
        return database.changesCount() > 0;
    });
}

void Store::attachMeeting(const platform::UUID& meetingID, std::string_view eventID,
                          const std::vector<std::string>& attendees) const {
    write([&](Database& database) { Records::attachMeeting(meetingID, eventID, attendees, database); });
}

std::optional<MeetingAudioFiles> Store::deleteMeeting(const platform::UUID& meetingID) const {
    return write([&](Database& database) { return Records::deleteMeeting(meetingID, database); });
}

// Gathers the meeting, its segments, its speaker turns and its notes within one read. The meeting
// row comes first, so an unknown id returns nothing without running the other queries.
std::optional<Store::WholeMeeting> Store::meeting(const platform::UUID& meetingID) const {
    return read([&](Database& database) -> std::optional<WholeMeeting> {
        auto meetingRow = database.fetchOne("SELECT * FROM meeting WHERE id = ?", {meetingID});
        if (!meetingRow) {
            return std::nullopt;
        }
        // Row by row: a long meeting's rows are never all held at once beside the records made of them.
        std::vector<Segment> segments;
        database.forEachRow("SELECT * FROM segment WHERE meeting_id = ? ORDER BY start_ms", {meetingID},
                            [&segments](Row row) { segments.push_back(Records::segment(row)); });
        std::vector<SpeakerTurn> turns;
        database.forEachRow("SELECT * FROM speaker_turn WHERE meeting_id = ? ORDER BY start_ms", {meetingID},
                            [&turns](Row row) {
                                turns.push_back(SpeakerTurn{row.integer("speaker"), row.integer("start_ms"),
                                                            row.integer("end_ms")});
                            });
        auto notesRow = database.fetchOne("SELECT * FROM meeting_notes WHERE meeting_id = ?", {meetingID});
        // A meeting without a notes row gets empty notes, so callers needn't handle their absence.
        MeetingNotes notes =
            notesRow ? Records::meetingNotes(*notesRow) : MeetingNotes{meetingID, "", 0, {}, {}};
        return WholeMeeting{Records::meeting(*meetingRow), std::move(segments), std::move(turns),
                            std::move(notes)};
    });
}

// The rows come in no promised order, as the query has no ORDER BY. An empty list of states gives
// "IN ()", which SQLite accepts and which matches nothing.
std::vector<Meeting> Store::meetings(const std::vector<Meeting::State>& states) const {
    std::string sql = "SELECT * FROM meeting WHERE state IN (";
    StatementArguments arguments;
    for (const Meeting::State& state : states) {
        // Tested before the state is appended, so only the first goes without a comma: two states
        // give "IN (?,?)".
        sql += arguments.empty() ? "?" : ",?";
        arguments.emplace_back(state.rawValue());
    }
    sql += ")";
    return read([&](Database& database) {
        std::vector<Meeting> result;
        for (const Row& row : database.fetchAll(sql, arguments)) {
            result.push_back(Records::meeting(row));
        }
        return result;
    });
}

// Reads the meeting's own row only, which spares callers the segments, turns and notes that
// meeting() loads.
std::optional<Meeting> Store::meetingRecord(const platform::UUID& meetingID) const {
    return read([&](Database& database) -> std::optional<Meeting> {
        auto row = database.fetchOne("SELECT * FROM meeting WHERE id = ?", {meetingID});
        if (!row) {
            return std::nullopt;
        }
        return Records::meeting(*row);
    });
}

std::string Store::eventNotes(std::string_view eventID) const {
    return read([&](Database& database) {
        auto row = database.fetchOne("SELECT notes FROM event_notes WHERE event_id = ?", {eventID});
        // An event without a row reads the same as one whose saved notes are empty.
        return row ? row->text("notes") : std::string();
    });
}

// The notes come before the event id here, but the SQL binds them the other way round. Both are
// string views, so swapped arguments would still compile.
void Store::saveEventNotes(std::string_view notes, std::string_view eventID) const {
    write([&](Database& database) {
        // The first save inserts and later ones replace the text, which relies on event_id being
        // unique in the table. Empty notes are stored as an empty row, not deleted.
        database.execute("INSERT INTO event_notes (event_id, notes) VALUES (?, ?) "
                         "ON CONFLICT(event_id) DO UPDATE SET notes = excluded.notes",
                         {eventID, notes});
    });
}

std::int64_t Store::saveUserNotes(std::string_view notes, const platform::UUID& meetingID) const {
    return write([&](Database& database) { return Records::saveUserNotes(notes, meetingID, database); });
}

} // namespace tamsel
