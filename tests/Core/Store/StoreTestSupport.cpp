/*
 * Builds sample records and reads raw rows for the store tests. Builders return plain values that
 * are not stored until a test inserts them, while the readers query the tables directly, so a test
 * can check what was written without relying on the store's own lookups. StoreTest ties both to a
 * store in its own folder.
 */
#include "tests/Core/Store/StoreTestSupport.h"

#include "Core/Store/Records.h"
#include "Core/Store/SteppedRow.h"

namespace tamsel::testing {

// Offset in seconds from the start time newMeeting() uses; at(600) is 1'700'000'600'000 ms.
platform::Date at(std::int64_t seconds) {
    return platform::Date::fromMillisecondsSince1970(1'700'000'000'000 + seconds * 1000);
}

Meeting newMeeting(std::string title, std::vector<std::string> attendees) {
    Meeting meeting;
    meeting.id = platform::UUID::random();
    meeting.startedAt = platform::Date::fromMillisecondsSince1970(1'700'000'000'000);
    meeting.title = std::move(title);
    // The file names contain the id, so it must be set first. Counts start at zero, which lets a
    // first commit begin at frame 0.
    meeting.you = Meeting::Channel{"/data/Meetings/" + meeting.id.uuidString() + "-you.wav", 0, 0, 0};
    meeting.others = Meeting::Channel{"/data/Meetings/" + meeting.id.uuidString() + "-others.wav", 0, 0, 0};
    meeting.attendees = std::move(attendees);
    return meeting;
}

Dictation newDictation(std::string rawText, std::optional<std::string> cleanText, platform::Date createdAt) {
    Dictation dictation;
    dictation.id = platform::UUID::random();
    dictation.createdAt = createdAt;
    dictation.rawText = std::move(rawText);
    dictation.cleanText = std::move(cleanText);
    dictation.durationMs = 1200;
    return dictation;
}

std::vector<std::string> indexTexts(Database& database, std::string_view source,
                                    const platform::UUID& refID) {
    std::vector<std::string> texts;
    for (const Row& row :
         database.fetchAll("SELECT text FROM search_index WHERE source = ? AND ref_id = ? ORDER BY rowid",
                           {source, refID})) {
        // A null text stays visible as a placeholder instead of dropping out of the list.
        texts.push_back(row.optionalText("text").value_or("(null)"));
    }
    return texts;
}

std::int64_t rowCount(Database& database, std::string_view table) {
    // Table names here are the tests' own fixed texts.
    return database.fetchOne("SELECT count(*) AS n FROM " + std::string(table))->integer("n");
}

std::vector<Segment> storedSegments(Database& database, std::string_view clauses,
                                    const StatementArguments& arguments) {
    std::vector<Segment> segments;
    database.forEachSteppedRow(
        "SELECT " + std::string(Records::segmentColumns) + " FROM segment " + std::string(clauses), arguments,
        [&segments](const SteppedRow& row) { segments.push_back(Records::segment(row)); });
    return segments;
}

Segment newSegment(const platform::UUID& meetingID, Segment::Channel channel, std::int64_t startMs,
                   std::int64_t endMs, std::string text) {
    // Copies the text before the next line moves it. The one word spans the whole segment, so it
    // fits any window the segment fits.
    Word word{text, startMs, endMs};
    return Segment{platform::UUID::random(), meetingID, channel, startMs, endMs, std::move(text), {word}};
}

// The path comes from folder_, so that member must be constructed before store_.
StoreTest::StoreTest() : store_(folder_.path() / "data") {}

Meeting StoreTest::insertedMeeting(std::string title, std::vector<std::string> attendees) {
    Meeting meeting = newMeeting(std::move(title), std::move(attendees));
    store_.insert(meeting);
    // Returns the value as inserted, not reread, so tests can compare later records with it.
    return meeting;
}

std::int64_t StoreTest::count(std::string_view table) const {
    return store_.read([&](Database& database) { return rowCount(database, table); });
}

} // namespace tamsel::testing
