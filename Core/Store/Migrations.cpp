/*
 * Builds the store's schema in steps, each a constant SQL script or several, which registerAll
 * hands to the migrator under a short identifier. Later steps alter what earlier ones created, so
 * they depend on the order of registration. The triggers keep search_index in step with the
 * dictations, segments, meetings and notes, so code that writes those tables need not write the
 * index for the inserts and updates they cover. Steps that start to index something new also fill
 * in or rewrite the index rows of data already stored.
 */
#include "Core/Store/Migrations.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tamsel {

namespace {

// v1 (a): the first tables.
constexpr std::string_view v1Tables = R"sql(
CREATE TABLE dictation (
    id BLOB PRIMARY KEY NOT NULL,
    created_at TEXT NOT NULL,
    raw_text TEXT NOT NULL,
    clean_text TEXT,
    duration_ms INTEGER NOT NULL,
    target_bundle_id TEXT
);
CREATE TABLE meeting (
    id BLOB PRIMARY KEY NOT NULL,
    started_at TEXT NOT NULL,
    ended_at TEXT,
    title TEXT NOT NULL,
    state TEXT NOT NULL,
    you_audio_url TEXT NOT NULL,
    you_transcribed_through_ms INTEGER NOT NULL,
    others_audio_url TEXT NOT NULL,
    others_transcribed_through_ms INTEGER NOT NULL
);
CREATE TABLE segment (
    id BLOB PRIMARY KEY NOT NULL,
    meeting_id BLOB NOT NULL REFERENCES meeting(id),
    channel TEXT NOT NULL,
    start_ms INTEGER NOT NULL,
    end_ms INTEGER NOT NULL,
    text TEXT NOT NULL,
    words TEXT NOT NULL
);
CREATE INDEX segment_meeting_id ON segment(meeting_id);
CREATE TABLE speaker_turn (
    meeting_id BLOB NOT NULL REFERENCES meeting(id),
    speaker INTEGER NOT NULL,
    start_ms INTEGER NOT NULL,
    end_ms INTEGER NOT NULL
);
CREATE INDEX speaker_turn_meeting_id ON speaker_turn(meeting_id);
CREATE TABLE meeting_notes (
    meeting_id BLOB PRIMARY KEY NOT NULL REFERENCES meeting(id),
    user_notes TEXT NOT NULL,
    revision INTEGER NOT NULL,
    enhancement_state TEXT NOT NULL,
    enhancement_requested_at TEXT,
    enhancement_notes_revision INTEGER,
    enhancement_markdown TEXT,
    enhancement_done_at TEXT,
    enhancement_failed_reason TEXT
);
)sql";

// v1 (b): stored transcript text never changes.
constexpr std::string_view v1ImmutabilityTriggers = R"sql(
CREATE TRIGGER segment_text_immutable BEFORE UPDATE OF text ON segment
BEGIN
    SELECT RAISE(ABORT, 'segment.text is immutable');
END;
CREATE TRIGGER segment_words_immutable BEFORE UPDATE OF words ON segment
BEGIN
    SELECT RAISE(ABORT, 'segment.words is immutable');
END;
CREATE TRIGGER dictation_raw_text_immutable BEFORE UPDATE OF raw_text ON dictation
BEGIN
    SELECT RAISE(ABORT, 'dictation.raw_text is immutable');
END;
)sql";

// v1 (c): the full-text index, fed by triggers.
constexpr std::string_view v1SearchIndex = R"sql(
CREATE VIRTUAL TABLE search_index USING fts5(kind UNINDEXED, ref_id UNINDEXED, source UNINDEXED, text);
CREATE TRIGGER segment_search_ai AFTER INSERT ON segment
BEGIN
    INSERT INTO search_index (kind, ref_id, source, text) VALUES ('meeting', NEW.meeting_id, 'segment', NEW.text);
END;
CREATE TRIGGER dictation_search_ai AFTER INSERT ON dictation
BEGIN
    INSERT INTO search_index (kind, ref_id, source, text) VALUES ('dictation', NEW.id, 'dictation', NEW.raw_text);
END;
CREATE TRIGGER meeting_notes_search_ai AFTER INSERT ON meeting_notes
BEGIN
    INSERT INTO search_index (kind, ref_id, source, text) VALUES ('meeting', NEW.meeting_id, 'notes', NEW.user_notes);
END;
CREATE TRIGGER meeting_notes_search_au AFTER UPDATE OF user_notes ON meeting_notes
BEGIN
    UPDATE search_index SET text = NEW.user_notes WHERE source = 'notes' AND ref_id = NEW.meeting_id;
END;
)sql";

// A term may occur in several rows, as only the id is unique, and `spoken` may be NULL. NOT NULL
// is spelled out beside PRIMARY KEY because SQLite otherwise lets NULL into a primary key that is
// not an INTEGER one.
constexpr std::string_view v2 = R"sql(
CREATE TABLE vocabulary (
    id BLOB PRIMARY KEY NOT NULL,
    term TEXT NOT NULL,
    spoken TEXT
);
)sql";

// SQLite adds a NOT NULL column to an existing table only with a default that is not NULL; the
// meetings already stored take that default.
constexpr std::string_view v3 = "ALTER TABLE meeting ADD COLUMN source TEXT NOT NULL DEFAULT ''";

// Notes of an event are keyed by the event's own id and have no reference to `meeting`, so they
// can be stored while no meeting row names that event. A meeting without an event has NULL in
// calendar_event_id.
constexpr std::string_view v4 = R"sql(
ALTER TABLE meeting ADD COLUMN calendar_event_id TEXT;
CREATE TABLE event_notes (
    event_id TEXT PRIMARY KEY NOT NULL,
    notes TEXT NOT NULL
);
)sql";

// Dictations are indexed with their cleaned text too, existing ones included. Every
// index row of a dictation has its dictation (deleting one deletes its row), so the
// guard only keeps a stray row from losing its text.
constexpr std::string_view v5 = R"sql(
DROP TRIGGER dictation_search_ai;
CREATE TRIGGER dictation_search_ai AFTER INSERT ON dictation
BEGIN
    INSERT INTO search_index (kind, ref_id, source, text)
    VALUES ('dictation', NEW.id, 'dictation', NEW.raw_text || char(10) || coalesce(NEW.clean_text, ''));
END;
UPDATE search_index
SET text = (SELECT d.raw_text || char(10) || coalesce(d.clean_text, '') FROM dictation d WHERE d.id = search_index.ref_id)
WHERE source = 'dictation' AND EXISTS (SELECT 1 FROM dictation d WHERE d.id = search_index.ref_id);
)sql";

// The attendees are a JSON array in text, and the default is a valid empty one. The search text
// built in v12 relies on that form: '["Ann","Bo"]' is indexed as "Ann, Bo", while '[]' gives
// group_concat no rows, hence NULL, which coalesce turns into no text.
constexpr std::string_view v6 = "ALTER TABLE meeting ADD COLUMN attendees TEXT NOT NULL DEFAULT '[]'";

// The frame columns have no default, so meetings from before this step hold NULL, which passes the
// checks: a CHECK fails only when its result is false, and NULL >= 0 is NULL. A gap may be empty
// (end_frame equal to start_frame) but not reversed. The UNIQUE constraint refuses an exact repeat
// only: frames 0 to 480 of one channel may be stored twice under two reasons, and overlapping gaps
// are accepted.
constexpr std::string_view v7 = R"sql(
ALTER TABLE meeting ADD COLUMN you_processed_through_frame INTEGER CHECK (you_processed_through_frame >= 0);
ALTER TABLE meeting ADD COLUMN others_processed_through_frame INTEGER CHECK (others_processed_through_frame >= 0);
ALTER TABLE meeting ADD COLUMN you_saved_through_frame INTEGER CHECK (you_saved_through_frame >= 0);
ALTER TABLE meeting ADD COLUMN others_saved_through_frame INTEGER CHECK (others_saved_through_frame >= 0);
ALTER TABLE meeting ADD COLUMN transcription_error TEXT;
ALTER TABLE meeting ADD COLUMN capture_error TEXT;
CREATE TABLE capture_gap (
    meeting_id BLOB NOT NULL REFERENCES meeting(id),
    channel TEXT NOT NULL CHECK (channel IN ('you', 'others')),
    start_frame INTEGER NOT NULL CHECK (start_frame >= 0),
    end_frame INTEGER NOT NULL CHECK (end_frame >= start_frame),
    reason TEXT NOT NULL,
    UNIQUE (meeting_id, channel, start_frame, end_frame, reason)
);
)sql";

// Dictations already stored count as not interrupted. The check keeps the integer to the two
// values a Bool is stored as.
constexpr std::string_view v8 =
    "ALTER TABLE dictation ADD COLUMN interrupted INTEGER NOT NULL DEFAULT 0 CHECK (interrupted IN (0, 1))";

// NULL passes both checks, so a dictation stored before this step has no cleanup outcome, which
// differs from 'not_attempted'. The four spellings are part of the schema: writing a fifth fails
// until a later migration rebuilds the table with a wider check.
constexpr std::string_view v9 = R"sql(
ALTER TABLE dictation ADD COLUMN cleanup TEXT CHECK (cleanup IN ('not_attempted', 'used', 'missed', 'failed'));
ALTER TABLE dictation ADD COLUMN cleanup_ms INTEGER CHECK (cleanup_ms >= 0);
)sql";

// NULL means that no time was recorded, while 0 is a valid time; a negative one fails the insert
// or update. ADD COLUMN takes one column, hence a statement for each.
constexpr std::string_view v10 = R"sql(
ALTER TABLE dictation ADD COLUMN local_ms INTEGER CHECK (local_ms >= 0);
ALTER TABLE dictation ADD COLUMN paste_ms INTEGER CHECK (paste_ms >= 0);
)sql";

// Same rules as the times of v10. The search trigger on `dictation` names the columns it reads, so
// added columns leave it working unchanged.
constexpr std::string_view v11 = R"sql(
ALTER TABLE dictation ADD COLUMN server_ms INTEGER CHECK (server_ms >= 0);
ALTER TABLE dictation ADD COLUMN upstream_ms INTEGER CHECK (upstream_ms >= 0);
)sql";

// Meeting titles with their attendees, and generated notes, become searchable. A title
// row holds the title, a line feed and the attendees joined by ", " (nothing when the
// list is empty or not valid JSON).
constexpr std::string_view v12 = R"sql(
INSERT INTO search_index (kind, ref_id, source, text)
SELECT 'meeting', m.id, 'title', m.title || char(10) || coalesce(CASE WHEN json_valid(m.attendees)
    THEN (SELECT group_concat(value, ', ') FROM json_each(m.attendees)) END, '')
FROM meeting m;
CREATE TRIGGER meeting_search_ai AFTER INSERT ON meeting
BEGIN
    INSERT INTO search_index (kind, ref_id, source, text)
    VALUES ('meeting', NEW.id, 'title', NEW.title || char(10) || coalesce(CASE WHEN json_valid(NEW.attendees)
        THEN (SELECT group_concat(value, ', ') FROM json_each(NEW.attendees)) END, ''));
END;
CREATE TRIGGER meeting_search_au AFTER UPDATE OF title, attendees ON meeting
BEGIN
    UPDATE search_index
    SET text = NEW.title || char(10) || coalesce(CASE WHEN json_valid(NEW.attendees)
        THEN (SELECT group_concat(value, ', ') FROM json_each(NEW.attendees)) END, '')
    WHERE source = 'title' AND ref_id = NEW.id;
END;
INSERT INTO search_index (kind, ref_id, source, text)
SELECT 'meeting', meeting_id, 'enhanced', enhancement_markdown FROM meeting_notes
WHERE enhancement_markdown IS NOT NULL;
CREATE TRIGGER meeting_notes_enhanced_ai AFTER INSERT ON meeting_notes
BEGIN
    INSERT INTO search_index (kind, ref_id, source, text)
    SELECT 'meeting', NEW.meeting_id, 'enhanced', NEW.enhancement_markdown
    WHERE NEW.enhancement_markdown IS NOT NULL;
END;
CREATE TRIGGER meeting_notes_enhanced_au AFTER UPDATE OF enhancement_markdown ON meeting_notes
BEGIN
    DELETE FROM search_index WHERE source = 'enhanced' AND ref_id = NEW.meeting_id;
    INSERT INTO search_index (kind, ref_id, source, text)
    SELECT 'meeting', NEW.meeting_id, 'enhanced', NEW.enhancement_markdown
    WHERE NEW.enhancement_markdown IS NOT NULL;
END;
)sql";

// At most one chat question in flight per meeting; chat rows go with their meeting.
constexpr std::string_view v13 = R"sql(
CREATE TABLE meetingChat (
    id BLOB PRIMARY KEY NOT NULL,
    meetingID BLOB NOT NULL REFERENCES meeting(id) ON DELETE CASCADE,
    createdAt DATETIME NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('question', 'catchUp')),
    question TEXT NOT NULL,
    sinceMs INTEGER,
    throughMs INTEGER NOT NULL,
    state TEXT NOT NULL CHECK (state IN ('pending', 'answered', 'failed')),
    answer TEXT,
    passages TEXT
);
CREATE INDEX meetingChat_meeting ON meetingChat(meetingID, createdAt);
CREATE UNIQUE INDEX meetingChat_pending ON meetingChat(meetingID) WHERE state = 'pending';
)sql";

// A part of a long meeting is read by the starts of its segments, back to the longest segment's length
// before it (the earliest an overlapping one can start): both are found in an index, not in every row.
constexpr std::string_view v14 = R"sql(
CREATE INDEX segment_meeting_start ON segment(meeting_id, start_ms, end_ms);
CREATE INDEX segment_meeting_length ON segment(meeting_id, end_ms - start_ms);
)sql";

// The speaker turns near a part of a long meeting are found by their starts, within the longest turn's
// length (either way: a turn may be written backwards) of the part.
constexpr std::string_view v15 = R"sql(
CREATE INDEX speaker_turn_meeting_start ON speaker_turn(meeting_id, start_ms);
CREATE INDEX speaker_turn_meeting_length ON speaker_turn(meeting_id, end_ms - start_ms);
)sql";

// Registers one migration that runs its scripts in the order given. The views must point to text
// that outlives the migrator, as the string constants above do, because only the views are kept.
void add(DatabaseMigrator& migrator, std::string identifier,
         std::initializer_list<std::string_view> scripts) {
    // The array behind an initializer_list is gone once the caller's statement ends, while the
    // migration may run much later, so the views are copied into a vector that the lambda then
    // owns.
    std::vector<std::string_view> steps(scripts);
    migrator.registerMigration(std::move(identifier), [steps](Database& database) {
        for (std::string_view script : steps) {
            database.executeScript(script);
        }
    });
}

} // namespace

// The order of these calls matters, and an identifier must stay with its scripts. A new step goes
// at the end, since the ones before it may already have been applied to a store.
void Migrations::registerAll(DatabaseMigrator& migrator) {
    // The tables come first: the triggers of the other two scripts are created on them, and SQLite
    // refuses a trigger on a table that does not exist.
    add(migrator, "v1", {v1Tables, v1ImmutabilityTriggers, v1SearchIndex});
    add(migrator, "v2", {v2});
    add(migrator, "v3", {v3});
    add(migrator, "v4", {v4});
    // Needs v1 before it: DROP TRIGGER fails when the trigger is not there, and creating the new
    // one under the same name fails while the old one is.
    add(migrator, "v5", {v5});
    add(migrator, "v6", {v6});
    add(migrator, "v7", {v7});
    add(migrator, "v8", {v8});
    add(migrator, "v9", {v9});
    add(migrator, "v10", {v10});
    add(migrator, "v11", {v11});
    // Needs the `attendees` column of v6 and the index table of v1. Each of its INSERT ... SELECT
    // statements covers the rows already stored, once; the triggers take over for later ones.
    add(migrator, "v12", {v12});
    add(migrator, "v13", {v13});
    add(migrator, "v14", {v14});
    add(migrator, "v15", {v15});
}

// Answers by exclusion, so an identifier it does not know counts as needed: "v13" gives true,
// "v14" false, and a future "v16" true until it is named here. Only a step whose absence cannot
// make a reader's query fail or change its result belongs in the list.
bool Migrations::readersNeed(std::string_view identifier) {
    return identifier != "v14" && identifier != "v15";
}

} // namespace tamsel
