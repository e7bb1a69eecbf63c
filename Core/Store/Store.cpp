#include "Core/Store/Store.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

#include "Core/Model/Ask.h"
#include "Core/Store/DatabaseError.h"
#include "Core/Store/DatabaseMigrator.h"
#include "Core/Store/DatabaseObservation.h"
#include "Core/Store/Migrations.h"
#include "Core/Store/NotesEnhancement.h"
#include "Core/Store/Search.h"
#include "Core/Store/SteppedRow.h"
#include "Core/Store/StoreFile.h"
#include "Core/Store/StoreOpenError.h"
#include "Core/Store/StoreOpeningLock.h"
#include "Core/Store/TranscriptionProgress.h"

namespace tamsel {

namespace {

// The app and the command-line tool are separate processes on one file: a lock the other
// holds (the app switching a new file to write-ahead logging, the tool reading it) is
// waited for, not a failure.
constexpr std::chrono::milliseconds busyTimeout{5000};

bool isDamage(const DatabaseError& error) {
    return error.resultCode() == SQLITE_NOTADB || error.resultCode() == SQLITE_CORRUPT;
}

} // namespace

Store::Store(const std::filesystem::path& directory) {
    std::filesystem::path file = directory / fileName;
    StoreFile::prepareFolder(directory, file);
    // Held until the migrations are applied: another copy opening the file meanwhile waits, then finds
    // them applied.
    const StoreOpeningLock opening(directory);
    StoreFile::prepareFile(file);

    DatabaseConfiguration configuration;
    configuration.createIfMissing = true;
    configuration.busyTimeout = busyTimeout;
    configuration.prepareDatabase = [](Database& database) { database.execute("PRAGMA journal_mode = WAL"); };
    try {
        auto database = std::make_unique<Database>(file, configuration);
        DatabaseMigrator migrator;
        Migrations::registerAll(migrator);
        // A newer app's schema is not this build's to run on, as the command-line tool also refuses it.
        const std::vector<std::string> known = migrator.identifiers();
        for (const std::string& identifier : DatabaseMigrator::appliedIdentifiers(*database)) {
            if (std::ranges::find(known, identifier) == known.end()) {
                throw StoreOpenError(StoreOpenError::newerThanApp, file);
            }
        }
        migrator.migrate(*database);
        dbQueue_ = std::make_shared<DatabaseQueue>(std::move(database));
    } catch (const DatabaseError& error) {
        if (isDamage(error)) {
            throw StoreOpenError(StoreOpenError::damaged, file);
        }
        throw;
    }
}

Store Store::readOnlyAt(const std::filesystem::path& directory) {
    std::filesystem::path file = directory / fileName;
    if (!StoreFile::exists(file)) {
        throw ReadOnlyError(ReadOnlyError::noData);
    }

    // Read-only whatever the app left behind, a log full of frames after a crash included
    // (see Database), and never with the create flag: a file that vanished meanwhile is
    // an error, not a new file.
    DatabaseConfiguration configuration;
    configuration.createIfMissing = false;
    configuration.readOnly = true;
    // A connection that never writes checks no references: the switch would only cost a statement.
    configuration.foreignKeysEnabled = false;
    configuration.busyTimeout = busyTimeout;
    // A command reads most pages once and is gone: with SQLite's cache of 2,000 pages every page it read
    // took fresh memory, a page fault each. 128 buffers used again keep the upper pages that are read again
    // and again; a search reads a few pages twice from the system's file cache, and faults in half as many.
    configuration.prepareDatabase = [](Database& database) { database.execute("PRAGMA cache_size = 128"); };
    Store store(std::make_shared<DatabaseQueue>(std::make_unique<Database>(file, configuration)));

    DatabaseMigrator migrator;
    Migrations::registerAll(migrator);
    std::vector<std::string> known = migrator.identifiers();

    // One read: a command that lives for milliseconds pays for each transaction.
    const std::optional<std::set<std::string>> applied =
        store.read([](Database& database) -> std::optional<std::set<std::string>> {
            if (!DatabaseMigrator::hasBookkeepingTable(database)) {
                return std::nullopt;
            }
            return DatabaseMigrator::appliedIdentifiers(database);
        });
    if (!applied) {
        throw ReadOnlyError(ReadOnlyError::noData);
    }
    const std::set<std::string>& recorded = *applied;
    for (const std::string& identifier : known) {
        if (!recorded.contains(identifier) && Migrations::readersNeed(identifier)) {
            throw ReadOnlyError(ReadOnlyError::needsAppLaunch);
        }
    }
    for (const std::string& identifier : recorded) {
        if (std::ranges::find(known, identifier) == known.end()) {
            throw ReadOnlyError(ReadOnlyError::olderThanData);
        }
    }
    return store;
}

// ---- Meetings -----------------------------------------------------------------------

namespace {

// Fixed column names, never caller text.
std::string audioURLColumn(Segment::Channel channel) {
    return std::string(channel.rawValue()) + "_audio_url";
}

// Equal starts in the order the turns were stored, so that a part's turns keep the whole meeting's order.
constexpr std::string_view speakerTurnOrder = " ORDER BY start_ms, rowid";

std::vector<SpeakerTurn> speakerTurnsOf(const platform::UUID& meetingID, Database& database,
                                        std::string_view condition = {},
                                        const StatementArguments& arguments = {}) {
    std::vector<SpeakerTurn> turns;
    StatementArguments all{meetingID};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // Stepped, without a row of named values each: a long meeting has thousands of turns.
    database.forEachSteppedRow(
        "SELECT speaker, start_ms, end_ms FROM speaker_turn WHERE meeting_id = ?" + std::string(condition) +
            std::string(speakerTurnOrder),
        all, [&turns](const SteppedRow& row) {
            turns.push_back(SpeakerTurn{row.integer(0), row.integer(1), row.integer(2)});
        });
    return turns;
}

std::int64_t saturatingAdd(std::int64_t value, std::int64_t amount) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(value, amount, &sum)) {
        return amount < 0 ? std::numeric_limits<std::int64_t>::min()
                          : std::numeric_limits<std::int64_t>::max();
    }
    return sum;
}

// The turns a lookup at any moment of `segments` can answer from: the turns that hold such a moment, and
// those that begin or end within `reachMs` of one, the nearest a lookup takes (a turn written backwards
// included).
std::vector<SpeakerTurn> speakerTurnsNear(const platform::UUID& meetingID,
                                          const std::vector<Segment>& segments, std::int64_t reachMs,
                                          Database& database) {
    if (segments.empty()) {
        return {};
    }
    std::int64_t earliestMs = std::numeric_limits<std::int64_t>::max();
    std::int64_t latestMs = std::numeric_limits<std::int64_t>::min();
    for (const Segment& segment : segments) {
        earliestMs = std::min({earliestMs, segment.startMs, segment.endMs});
        latestMs = std::max({latestMs, segment.startMs, segment.endMs});
        for (const Word& word : segment.words) {
            earliestMs = std::min({earliestMs, word.startMs, word.endMs});
            latestMs = std::max({latestMs, word.startMs, word.endMs});
        }
    }
    const std::int64_t fromMs = saturatingAdd(earliestMs, -std::max<std::int64_t>(reachMs, 0));
    const std::int64_t toMs = saturatingAdd(latestMs, std::max<std::int64_t>(reachMs, 0));
    constexpr std::string_view near = " AND ((start_ms <= ? AND end_ms >= ?) OR start_ms BETWEEN ? AND ? OR "
                                      "end_ms BETWEEN ? AND ?)";
    const StatementArguments nearArguments{toMs, fromMs, fromMs, toMs, fromMs, toMs};
    // Each is a look-up in the index of lengths. A turn near the span starts at most the longest length,
    // either way, from it, so the turns are read by their starts, not all of the meeting's.
    const std::optional<Row> lengths = database.fetchOne(
        "SELECT (SELECT max(end_ms - start_ms) FROM speaker_turn WHERE meeting_id = ?) AS "
        "longest, (SELECT min(end_ms - start_ms) FROM speaker_turn WHERE meeting_id = ?) AS "
        "shortest",
        {meetingID, meetingID});
    const auto* longest = std::get_if<std::int64_t>(&(*lengths)["longest"].storage());
    const auto* shortest = std::get_if<std::int64_t>(&(*lengths)["shortest"].storage());
    if (!longest || !shortest) {
        // No turns; or lengths past the integers, which SQLite gives as reals: every turn is looked at.
        return (*lengths)["longest"].isNull() ? std::vector<SpeakerTurn>{}
                                              : speakerTurnsOf(meetingID, database, near, nearArguments);
    }
    const std::int64_t backwards = *shortest == std::numeric_limits<std::int64_t>::min()
                                       ? std::numeric_limits<std::int64_t>::max()
                                       : -*shortest;
    const std::int64_t reach = std::max({*longest, backwards, std::int64_t{0}});
    StatementArguments arguments{saturatingAdd(fromMs, -reach), saturatingAdd(toMs, reach)};
    arguments.insert(arguments.end(), nearArguments.begin(), nearArguments.end());
    return speakerTurnsOf(meetingID, database, " AND start_ms BETWEEN ? AND ?" + std::string(near),
                          arguments);
}

// Segments read in row order, by start; equal starts stay in row order, as SQLite's sort keeps them.
void sortByStart(std::vector<Segment>& segments) {
    const auto byStart = [](const Segment& first, const Segment& second) {
        return first.startMs < second.startMs;
    };
    if (!std::is_sorted(segments.begin(), segments.end(), byStart)) {
        std::stable_sort(segments.begin(), segments.end(), byStart);
    }
}

// Segments by start, each run of equal starts put in the order of `rows`, their row ids.
void orderEqualStartsByRow(std::vector<Segment>& segments, const std::vector<std::int64_t>& rows) {
    for (std::size_t begin = 0; begin < segments.size();) {
        std::size_t end = begin + 1;
        while (end < segments.size() && segments[end].startMs == segments[begin].startMs) {
            ++end;
        }
        if (end - begin > 1 && !std::is_sorted(rows.begin() + static_cast<std::ptrdiff_t>(begin),
                                               rows.begin() + static_cast<std::ptrdiff_t>(end))) {
            std::vector<std::size_t> order(end - begin);
            for (std::size_t index = 0; index < order.size(); ++index) {
                order[index] = begin + index;
            }
            std::ranges::sort(
                order, [&rows](std::size_t first, std::size_t second) { return rows[first] < rows[second]; });
            std::vector<Segment> run;
            run.reserve(order.size());
            for (std::size_t index : order) {
                run.push_back(std::move(segments[index]));
            }
            std::ranges::move(run, segments.begin() + static_cast<std::ptrdiff_t>(begin));
        }
        begin = end;
    }
}

// A meeting without a notes row yet has the default notes.
MeetingNotes notesFrom(const std::optional<Row>& notesRow, const platform::UUID& meetingID) {
    return notesRow ? Records::meetingNotes(*notesRow) : MeetingNotes{meetingID, "", 0, {}, {}};
}

MeetingNotes notesOf(const platform::UUID& meetingID, Database& database) {
    return notesFrom(database.fetchOne("SELECT * FROM meeting_notes WHERE meeting_id = ?", {meetingID}),
                     meetingID);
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

bool Store::replaceAudioURL(const platform::UUID& meetingID, Segment::Channel channel,
                            const std::filesystem::path& from, const std::filesystem::path& to) const {
    const std::string column = audioURLColumn(channel);
    return write([&](Database& database) {
        database.execute("UPDATE meeting SET " + column + " = ? WHERE id = ? AND " + column + " = ?",
                         {Records::urlText(to), meetingID, Records::urlText(from)});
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

std::optional<Store::WholeMeeting> Store::meeting(const platform::UUID& meetingID) const {
    std::optional<MarkedMeeting> marked = markedMeeting(meetingID);
    if (!marked) {
        return std::nullopt;
    }
    return std::move(marked->whole);
}

std::vector<Store::WholeMeeting> Store::wholeMeetings(const std::vector<platform::UUID>& meetingIDs) const {
    return read([&](Database& database) {
        std::vector<WholeMeeting> wholes;
        if (meetingIDs.empty()) {
            return wholes;
        }
        Database::PreparedStatement meetingRows = database.prepare("SELECT * FROM meeting WHERE id = ?");
        // In row order and sorted here, as meetingChanges reads them.
        Database::PreparedStatement segmentRows =
            database.prepare("SELECT " + std::string(Records::segmentColumns) +
                             " FROM segment WHERE meeting_id = ? ORDER BY rowid");
        Database::PreparedStatement turnRows =
            database.prepare("SELECT speaker, start_ms, end_ms FROM speaker_turn WHERE meeting_id = ?" +
                             std::string(speakerTurnOrder));
        Database::PreparedStatement notesRows =
            database.prepare("SELECT * FROM meeting_notes WHERE meeting_id = ?");
        for (const platform::UUID& meetingID : meetingIDs) {
            std::optional<Row> meetingRow = meetingRows.fetchOne({meetingID});
            if (!meetingRow) {
                continue;
            }
            WholeMeeting whole;
            segmentRows.forEachSteppedRow({meetingID}, [&whole](const SteppedRow& row) {
                whole.segments.push_back(Records::segment(row));
            });
            sortByStart(whole.segments);
            turnRows.forEachSteppedRow({meetingID}, [&whole](const SteppedRow& row) {
                whole.speakerTurns.push_back(SpeakerTurn{row.integer(0), row.integer(1), row.integer(2)});
            });
            whole.notes = notesFrom(notesRows.fetchOne({meetingID}), meetingID);
            whole.meeting = Records::meeting(*meetingRow);
            wholes.push_back(std::move(whole));
        }
        return wholes;
    });
}

std::optional<Store::MeetingPart> Store::meetingPart(const platform::UUID& meetingID, std::int64_t fromMs,
                                                     std::int64_t toMs, std::int64_t turnReachMs) const {
    return read([&](Database& database) -> std::optional<MeetingPart> {
        auto meetingRow = database.fetchOne("SELECT * FROM meeting WHERE id = ?", {meetingID});
        if (!meetingRow) {
            return std::nullopt;
        }
        MeetingPart part;
        // One aggregate a query, so that each is a look-up in an index, not a walk through the meeting.
        auto bounds =
            database.fetchOne("SELECT (SELECT min(start_ms) FROM segment WHERE meeting_id = ?) AS first, "
                              "(SELECT max(start_ms) FROM segment WHERE meeting_id = ?) AS last, "
                              "(SELECT max(end_ms - start_ms) FROM segment WHERE meeting_id = ?) AS longest",
                              {meetingID, meetingID, meetingID});
        const std::optional<std::int64_t> longest = bounds->optionalInteger("longest");
        part.fromFirstSegment = !longest || fromMs <= bounds->integer("first");
        part.throughLastSegment = !longest || toMs >= bounds->integer("last");
        if (longest && fromMs <= toMs) {
            // A segment overlapping the part starts at most the longest segment's length before it.
            std::int64_t earliestStartMs = 0;
            if (__builtin_sub_overflow(fromMs, std::max<std::int64_t>(*longest, 0), &earliestStartMs)) {
                earliestStartMs = std::numeric_limits<std::int64_t>::min();
            }
            // In the order of the meeting's start index, which SQLite follows as it reads; ordered by
            // start and row here, since sorting in SQL would copy every row, word timings and all, into a
            // sorter first. Only segments with one start change places, in row order as elsewhere.
            std::vector<std::int64_t> rows;
            database.forEachSteppedRow(
                "SELECT " + std::string(Records::segmentColumns) +
                    ", rowid FROM segment WHERE meeting_id = ? AND start_ms BETWEEN ? AND ? "
                    "AND end_ms >= ? ORDER BY start_ms, end_ms",
                {meetingID, earliestStartMs, toMs, fromMs}, [&part, &rows](const SteppedRow& row) {
                    part.whole.segments.push_back(Records::segment(row));
                    rows.push_back(row.integer(7));
                });
            orderEqualStartsByRow(part.whole.segments, rows);
        }
        part.whole.speakerTurns = speakerTurnsNear(meetingID, part.whole.segments, turnReachMs, database);
        if (part.whole.speakerTurns.empty()) {
            // One turn out of reach of every moment answers no lookup, and says the meeting was diarized.
            database.forEachSteppedRow(
                "SELECT speaker, start_ms, end_ms FROM speaker_turn WHERE meeting_id = ? LIMIT 1",
                {meetingID}, [&part](const SteppedRow& row) {
                    part.whole.speakerTurns.push_back(
                        SpeakerTurn{row.integer(0), row.integer(1), row.integer(2)});
                });
        }
        part.whole.notes = notesOf(meetingID, database);
        part.whole.meeting = Records::meeting(*meetingRow);
        return part;
    });
}

std::optional<Store::MarkedMeeting> Store::markedMeeting(const platform::UUID& meetingID) const {
    std::optional<MeetingChanges> all = meetingChanges(meetingID, MeetingMark{});
    if (!all) {
        return std::nullopt;
    }
    return MarkedMeeting{WholeMeeting{std::move(all->meeting), std::move(all->segments),
                                      std::move(*all->speakerTurns), std::move(all->notes)},
                         all->mark};
}

std::optional<Store::MeetingChanges> Store::meetingChanges(const platform::UUID& meetingID,
                                                           const MeetingMark& since) const {
    return read([&](Database& database) -> std::optional<MeetingChanges> {
        auto meetingRow = database.fetchOne("SELECT * FROM meeting WHERE id = ?", {meetingID});
        if (!meetingRow) {
            return std::nullopt;
        }
        const std::uint64_t serial = dbQueue_->serial();
        const std::uint64_t turnCommits = dbQueue_->commitsChanging("speaker_turn");
        const bool known = since.storeSerial == serial;
        MeetingChanges changes;
        changes.since = known ? since : MeetingMark{serial, 0, 0};
        changes.mark = changes.since;
        const bool everything = !known || since == MeetingMark{serial, 0, 0};
        if (everything) {
            // Row by row: a long meeting's rows are never all held at once beside the records made of them.
            changes.segments.reserve(static_cast<std::size_t>(
                database.fetchOne("SELECT count(*) AS count FROM segment WHERE meeting_id = ?", {meetingID})
                    ->integer("count")));
        }
        // In row order, which the meeting's index gives as it is (the rows after a mark are found in it
        // at once), and sorted by start here: sorting in SQL would copy every row, word timings and all,
        // into a sorter first. SQLite's sort keeps equal starts in row order, and so does this one.
        database.forEachSteppedRow(
            "SELECT " + std::string(Records::segmentColumns) +
                ", rowid FROM segment WHERE meeting_id = ? AND rowid > ? ORDER BY rowid",
            {meetingID, changes.since.lastSegmentRow}, [&changes](const SteppedRow& row) {
                changes.segments.push_back(Records::segment(row));
                changes.mark.lastSegmentRow = row.integer(7);
            });
        sortByStart(changes.segments);
        if (everything || turnCommits != since.speakerTurnCommits) {
            changes.speakerTurns = speakerTurnsOf(meetingID, database);
        }
        changes.mark.speakerTurnCommits = turnCommits;
        changes.notes = notesOf(meetingID, database);
        changes.meeting = Records::meeting(*meetingRow);
        return changes;
    });
}

std::vector<Meeting> Store::meetings(const std::vector<Meeting::State>& states) const {
    std::string sql = "SELECT * FROM meeting WHERE state IN (";
    StatementArguments arguments;
    for (const Meeting::State& state : states) {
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
        return row ? row->text("notes") : std::string();
    });
}

void Store::saveEventNotes(std::string_view notes, std::string_view eventID) const {
    write([&](Database& database) {
        database.execute("INSERT INTO event_notes (event_id, notes) VALUES (?, ?) "
                         "ON CONFLICT(event_id) DO UPDATE SET notes = excluded.notes",
                         {eventID, notes});
    });
}

std::int64_t Store::saveUserNotes(std::string_view notes, const platform::UUID& meetingID) const {
    return write([&](Database& database) { return Records::saveUserNotes(notes, meetingID, database); });
}

// ---- Transcription progress ---------------------------------------------------------

void Store::captureGaps(const platform::UUID& meetingID, Segment::Channel channel, std::int64_t fromFrame,
                        std::int64_t throughFrame, std::string_view reason) const {
    TranscriptionProgress(*dbQueue_).captureGaps(meetingID, channel, fromFrame, throughFrame, reason);
}

std::vector<Meeting::CaptureGap> Store::gaps(const platform::UUID& meetingID, Segment::Channel channel,
                                             std::int64_t fromFrame, std::int64_t throughFrame) const {
    return TranscriptionProgress(*dbQueue_).gaps(meetingID, channel, fromFrame, throughFrame);
}

void Store::setCaptureError(std::string_view error, const platform::UUID& meetingID) const {
    TranscriptionProgress(*dbQueue_).setCaptureError(error, meetingID);
}

void Store::setSavedFrames(const platform::UUID& meetingID, std::int64_t you, std::int64_t others,
                           const platform::Date& endedAt, const std::optional<std::string>& error,
                           const std::optional<std::string>& captureError) const {
    TranscriptionProgress(*dbQueue_).setSavedFrames(meetingID, you, others, endedAt, error, captureError);
}

void Store::setTranscriptionError(const std::optional<std::string>& error, const platform::UUID& meetingID,
                                  const std::optional<platform::Date>& interruptedAt) const {
    TranscriptionProgress(*dbQueue_).setTranscriptionError(error, meetingID, interruptedAt);
}

std::optional<Meeting> Store::pendingTranscription(const std::optional<platform::UUID>& after) const {
    return TranscriptionProgress(*dbQueue_).pendingTranscription(after);
}

void Store::retryTranscription(const platform::UUID& meetingID) const {
    TranscriptionProgress(*dbQueue_).retryTranscription(meetingID);
}

void Store::commitSegments(const std::vector<Segment>& segments, const platform::UUID& meetingID,
                           Segment::Channel channel, std::int64_t fromFrame,
                           std::int64_t throughFrame) const {
    TranscriptionProgress(*dbQueue_).commitSegments(segments, meetingID, channel, fromFrame, throughFrame);
}

void Store::commitSegments(const std::vector<Segment>& segments, Segment::Channel channel,
                           std::int64_t throughMs) const {
    TranscriptionProgress(*dbQueue_).commitSegments(segments, channel, throughMs);
}

void Store::replaceSpeakerTurns(const std::vector<SpeakerTurn>& turns,
                                const platform::UUID& meetingID) const {
    TranscriptionProgress(*dbQueue_).replaceSpeakerTurns(turns, meetingID);
}

bool Store::finishTranscription(const platform::UUID& meetingID) const {
    return TranscriptionProgress(*dbQueue_).finishTranscription(meetingID);
}

std::vector<Meeting> Store::meetingsLackingSpeakerTurns() const {
    return TranscriptionProgress(*dbQueue_).meetingsLackingSpeakerTurns();
}

// ---- Notes enhancement --------------------------------------------------------------

bool Store::markEnhancementPending(const platform::UUID& meetingID, std::int64_t notesRevision) const {
    return NotesEnhancement(*dbQueue_).markPending(meetingID, notesRevision);
}

EnhancementWriteOutcome Store::completeEnhancement(std::string_view markdown,
                                                   const std::optional<std::string>& title,
                                                   const platform::UUID& meetingID,
                                                   std::int64_t notesRevision) const {
    return NotesEnhancement(*dbQueue_).complete(markdown, title, meetingID, notesRevision);
}

void Store::failEnhancement(const MeetingNotes::EnhancementFailure& failure, const platform::UUID& meetingID,
                            std::int64_t notesRevision) const {
    NotesEnhancement(*dbQueue_).fail(failure, meetingID, notesRevision);
}

void Store::failEnhancement(std::string_view reason, const platform::UUID& meetingID,
                            std::int64_t notesRevision) const {
    NotesEnhancement(*dbQueue_).fail(reason, meetingID, notesRevision);
}

void Store::failInterruptedEnhancements() const {
    NotesEnhancement(*dbQueue_).failInterrupted();
}

// ---- Search and meeting rows --------------------------------------------------------

namespace {

constexpr int maximumAskMeetings = 5;

// A LIKE pattern matching `title` anywhere, its wildcard and escape characters taken
// literally (with backslash as the escape character).
std::string containsPattern(std::string_view title) {
    std::string pattern = "%";
    for (char character : title) {
        if (character == '\\' || character == '%' || character == '_') {
            pattern += '\\';
        }
        pattern += character;
    }
    pattern += '%';
    return pattern;
}

} // namespace

std::vector<SearchHit> Store::search(std::string_view query) const {
    return read([&](Database& database) { return Search::search(database, query); });
}

std::vector<MeetingRow> Store::meetingRows(std::int64_t limit, const std::optional<platform::Date>& after,
                                           const std::optional<platform::Date>& before) const {
    return read([&](Database& database) { return Search::fetchMeetingRows(database, limit, after, before); });
}

std::vector<platform::UUID> Store::askMeetingIDs(std::string_view match,
                                                 const std::optional<platform::Date>& after,
                                                 const std::optional<platform::Date>& before,
                                                 const std::optional<std::string>& title) const {
    // Only prefix terms of search words reach the index, never the caller's text as
    // such: rebuilt from its words, a well-formed expression comes out unchanged, and
    // anything else cannot act as an operator, a column filter or a syntax error.
    const std::string expression = Ask::ftsQuery(Ask::keywords(match));
    if (expression.empty()) {
        return {};
    }
    std::string sql =
        "SELECT meeting.id AS id, min(search_index.rank) AS best FROM search_index "
        "JOIN meeting ON meeting.id = search_index.ref_id "
        "WHERE search_index MATCH ? AND search_index.kind = 'meeting' AND meeting.state = 'ready'";
    StatementArguments arguments{expression};
    if (after) {
        sql += " AND meeting.started_at >= ?";
        arguments.emplace_back(*after);
    }
    if (before) {
        sql += " AND meeting.started_at < ?";
        arguments.emplace_back(*before);
    }
    if (title && !title->empty()) {
        sql += " AND meeting.title LIKE ? ESCAPE '\\'";
        arguments.emplace_back(containsPattern(*title));
    }
    sql += " GROUP BY meeting.id ORDER BY best LIMIT " + std::to_string(maximumAskMeetings);
    return read([&](Database& database) {
        std::vector<platform::UUID> ids;
        for (const Row& row : database.fetchAll(sql, arguments)) {
            ids.push_back(row.uuid("id"));
        }
        return ids;
    });
}

// ---- Dictations and vocabulary ------------------------------------------------------

void Store::insert(const Dictation& dictation) const {
    write([&](Database& database) { Records::insertDictation(dictation, database); });
}

std::vector<Dictation> Store::recentDictations(std::int64_t limit,
                                               const std::optional<platform::Date>& since) const {
    return read([&](Database& database) { return Records::fetchRecentDictations(database, limit, since); });
}

std::vector<Dictation> Store::dictations(const std::vector<std::string>& words, std::int64_t limit,
                                         const std::optional<platform::Date>& since) const {
    if (words.empty()) {
        return {};
    }
    // Search words pass through unchanged; anything else is cut down to search words,
    // so the caller's text never acts as an operator of the index.
    std::string joined;
    for (const std::string& word : words) {
        joined += word;
        joined += ' ';
    }
    // Every term must occur in the dictation's one index row (the index's implicit AND).
    std::string expression;
    for (const std::string& word : Ask::keywords(joined)) {
        if (!expression.empty()) {
            expression += ' ';
        }
        expression += word;
        expression += '*';
    }
    if (expression.empty()) {
        return {};
    }
    return read([&](Database& database) {
        std::vector<Dictation> result;
        for (const Row& row : database.fetchAll(
                 "SELECT dictation.* FROM dictation JOIN search_index ON dictation.id = search_index.ref_id "
                 "WHERE search_index MATCH ? AND search_index.kind = 'dictation' "
                 "AND (? IS NULL OR dictation.created_at >= ?) ORDER BY dictation.created_at DESC LIMIT ?",
                 {expression, since, since, limit})) {
            result.push_back(Records::dictation(row));
        }
        return result;
    });
}

void Store::deleteDictation(const platform::UUID& dictationID) const {
    write([&](Database& database) { Records::deleteDictation(dictationID, database); });
}

std::vector<VocabularyEntry> Store::vocabulary() const {
    return read([](Database& database) { return Records::fetchVocabulary(database); });
}

VocabularyEntry Store::insertVocabularyEntry(std::string term, std::optional<std::string> spoken) const {
    VocabularyEntry entry{platform::UUID::random(), std::move(term), std::move(spoken)};
    write([&](Database& database) { Records::insertVocabularyEntry(entry, database); });
    return entry;
}

void Store::deleteVocabularyEntry(const platform::UUID& entryID) const {
    write([&](Database& database) { database.execute("DELETE FROM vocabulary WHERE id = ?", {entryID}); });
}

// ---- Meeting chat -------------------------------------------------------------------

namespace {

std::vector<MeetingChat> fetchChat(Database& database, const platform::UUID& meetingID) {
    std::vector<MeetingChat> thread;
    for (const Row& row : database.fetchAll(
             "SELECT * FROM meetingChat WHERE meetingID = ? ORDER BY createdAt, rowid", {meetingID})) {
        thread.push_back(Records::meetingChat(row));
    }
    return thread;
}

} // namespace

std::vector<MeetingChat> Store::meetingChat(const platform::UUID& meetingID) const {
    return read([&](Database& database) { return fetchChat(database, meetingID); });
}

void Store::insertChat(const MeetingChat& chat, const std::optional<platform::UUID>& replacingFailed) const {
    write([&](Database& database) {
        if (replacingFailed) {
            database.execute("DELETE FROM meetingChat WHERE id = ? AND meetingID = ? AND state = 'failed'",
                             {*replacingFailed, chat.meetingID});
        }
        // The answer and passages are written only by updateChat.
        database.execute("INSERT INTO meetingChat (id, meetingID, createdAt, kind, question, sinceMs, "
                         "throughMs, state) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                         {chat.id, chat.meetingID, chat.createdAt, chat.kind.rawValue(), chat.question,
                          chat.sinceMs, chat.throughMs, chat.state.rawValue()});
    });
}

void Store::updateChat(const MeetingChat& chat) const {
    const std::string passages = Records::passagesText(chat.passages);
    write([&](Database& database) {
        database.execute("UPDATE meetingChat SET state = ?, answer = ?, passages = ? WHERE id = ?",
                         {chat.state.rawValue(), chat.answer, passages, chat.id});
    });
}

void Store::failInterruptedChats() const {
    write([](Database& database) {
        database.execute("UPDATE meetingChat SET state = 'failed' WHERE state = 'pending'");
    });
}

// ---- Observation --------------------------------------------------------------------

namespace {

// The lists the app keeps are capped, so a re-run stays cheap however large the store grows.
constexpr std::int64_t observedRowLimit = 200;

} // namespace

platform::AsyncStream<std::vector<Dictation>> Store::observeDictations() const {
    return observeQuery<std::vector<Dictation>, false>(dbQueue_, {"dictation"}, [](Database& database) {
        return Records::fetchRecentDictations(database, observedRowLimit, std::nullopt);
    });
}

platform::AsyncStream<std::vector<MeetingRow>> Store::observeMeetingRows() const {
    return observeQuery<std::vector<MeetingRow>, false>(
        dbQueue_, {"meeting", "meeting_notes", "segment"}, [](Database& database) {
            return Search::fetchMeetingRows(database, observedRowLimit, std::nullopt, std::nullopt);
        });
}

platform::AsyncStream<std::vector<VocabularyEntry>> Store::observeVocabulary() const {
    return observeQuery<std::vector<VocabularyEntry>, false>(
        dbQueue_, {"vocabulary"}, [](Database& database) { return Records::fetchVocabulary(database); });
}

platform::AsyncThrowingStream<std::vector<MeetingChat>>
Store::observeChat(const platform::UUID& meetingID) const {
    return observeQuery<std::vector<MeetingChat>, true>(
        dbQueue_, {"meetingChat"},
        [meetingID](Database& database) { return fetchChat(database, meetingID); });
}

namespace {

const char* describe(ReadOnlyError::Case value) {
    switch (value) {
    case ReadOnlyError::noData:
        return "No Tamsel Voice data yet. Open Tamsel Voice first.";
    case ReadOnlyError::needsAppLaunch:
        return "Open Tamsel Voice once to finish updating, then try again.";
    case ReadOnlyError::olderThanData:
        break;
    }
    return "This tamsel is older than your Tamsel Voice data. Use the one installed with Tamsel Voice.";
}

} // namespace

ReadOnlyError::ReadOnlyError(Case value) : platform::Error(describe(value)), value_(value) {}

} // namespace tamsel
