/*
 * Builds and runs the SQL for full-text search and for the meeting list, then shapes the rows into
 * hits and list rows. A search cuts the query down to words, selects the documents that hold them
 * all and keeps the first row of each. The list query picks its meetings in an inner select, and
 * meetingRow then derives the preview and the enhancement phase from the columns that query names.
 * Both functions grow the SQL text and its arguments side by side, so each argument must be
 * appended in the order its placeholder appears.
 */
#include "Core/Store/Search.h"

#include <set>
#include <string>

#include "Core/Model/Ask.h"
#include "Core/Store/Records.h"
#include "Platform/Foundation/Utf8.h"

namespace tamsel {

namespace {

// Space and tab count as markers, so indented or stacked ones such as "  - # " go in a single
// loop.
bool isListMarker(char32_t character) {
    return character == U'-' || character == U'*' || character == U'\u2022' || character == U'#' ||
           character == U' ' || character == U'\t';
}

// Unicode space separators and tab.
bool isBlank(char32_t character) {
    return character == U'\t' || character == U' ' || character == U'\u00A0' || character == U'\u1680' ||
           (character >= U'\u2000' && character <= U'\u200A') || character == U'\u202F' ||
           character == U'\u205F' || character == U'\u3000';
}

// One preview line from the user's notes: each line without its list and heading
// markers, blank ones dropped, joined by spaces; absent when nothing is left.
std::optional<std::string> gist(const std::optional<std::string>& notes) {
    if (!notes) {
        return std::nullopt;
    }
    std::string result;
    std::size_t start = 0;
    // With <= the text after the last newline is still visited. For "a\nb" (size 3) start goes 0,
    // 2, 4 and the loop ends; empty notes get one pass over an empty line.
    while (start <= notes->size()) {
        std::size_t end = notes->find('\n', start);
        if (end == std::string::npos) {
            end = notes->size();
        }
        // Works on code points, since the bullet and most of the blanks take several bytes in
        // UTF-8 and couldn't be compared char by char.
        std::vector<char32_t> line =
            platform::codePoints(std::string_view(*notes).substr(start, end - start));
        std::size_t first = 0;
        while (first < line.size() && isListMarker(line[first])) {
            ++first;
        }
        // Takes the wider blanks, such as a no-break space, that may follow the markers. A marker
        // that comes after such a blank is kept as text.
        while (first < line.size() && isBlank(line[first])) {
            ++first;
        }
        std::size_t last = line.size();
        while (last > first && isBlank(line[last - 1])) {
            --last;
        }
        // Blank lines leave first equal to last and add nothing, not even a space: "# Plan\n\n-
        // call back " becomes "Plan call back".
        if (first < last) {
            if (!result.empty()) {
                result += ' ';
            }
            for (std::size_t index = first; index < last; ++index) {
                platform::appendUtf8(result, line[index]);
            }
        }
        start = end + 1;
    }
    if (result.empty()) {
        return std::nullopt;
    }
    return result;
}

// A meeting without a notes row has NULL in these columns through the LEFT JOIN. An empty optional
// equals none of the strings below, so it ends up as None, as does any other state text.
MeetingLifecycleSnapshot::EnhancementPhase phase(const Row& row) {
    using Snapshot = MeetingLifecycleSnapshot;
    std::optional<std::string> state = row.optionalText("enhancement_state");
    if (state == "pending") {
        return Snapshot::Pending{};
    }
    if (state == "done") {
        // The enhancement is current only while the notes still have the revision it was made
        // from: made from 3 with the notes now at 4 gives Stale. Two NULLs compare equal and give
        // Current.
        if (row.optionalInteger("enhancement_notes_revision") == row.optionalInteger("revision")) {
            return Snapshot::Current{};
        }
        return Snapshot::Stale{};
    }
    if (state == "failed") {
        return Snapshot::Failed{MeetingNotes::EnhancementFailure::fromReason(
            row.optionalText("enhancement_failed_reason").value_or(""))};
    }
    return Snapshot::None{};
}

// Depends on the column names and aliases chosen in fetchMeetingRows, first_segment and
// has_enhanced_notes included; renaming one there makes the read here fail with "no such column".
MeetingRow meetingRow(const Row& row) {
    platform::UUID id = row.uuid("id");
    std::optional<std::string> preview = gist(row.optionalText("user_notes"));
    // Notes that hold nothing but markers and blanks also fall back to the transcript. With no
    // segment either, the sub-select gives NULL and the preview stays absent.
    if (!preview) {
        preview = row.optionalText("first_segment");
    }
    // The strict boolean read works even without a notes row, because IS NOT NULL yields 0 or 1
    // and never NULL.
    MeetingLifecycleSnapshot lifecycle{id, Records::meetingState(row.text("state")),
                                       row.optionalText("transcription_error"), phase(row),
                                       row.boolean("has_enhanced_notes")};
    return MeetingRow::make(id, row.text("title"), row.text("source"), row.date("started_at"),
                            std::move(preview), row.optionalText("calendar_event_id"),
                            row.optionalDate("ended_at"), Records::attendees(row.text("attendees")),
                            std::move(lifecycle));
}

} // namespace

std::vector<SearchHit> Search::search(Database& database, std::string_view query) {
    std::vector<std::string> words = Ask::keywords(query);
    if (words.empty()) {
        return {};
    }
    // Rows holding any word, of documents that hold every word somewhere: the
    // intersection of the documents each word's prefix term finds on its own.
    std::string sql = "SELECT kind, ref_id, snippet(search_index, 3, '', '', '\u2026', 8) AS snippet "
                      "FROM search_index WHERE search_index MATCH ? AND (kind, ref_id) IN (\n";
    // The outer MATCH comes first in the SQL, so its expression of all the words is bound first,
    // followed by one expression per word.
    StatementArguments arguments{Ask::ftsQuery(words)};
    for (const std::string& word : words) {
        // The outer expression is already in the list, so a size of 1 marks the first sub-select,
        // which takes no INTERSECT. Two words end with three arguments and one INTERSECT.
        if (arguments.size() > 1) {
            sql += "\nINTERSECT\n";
        }
        sql += "SELECT kind, ref_id FROM search_index WHERE search_index MATCH ?";
        arguments.emplace_back(Ask::ftsQuery({word}));
    }
    // This limit counts index rows, of which one document may have several, so it's set far above
    // the number of hits wanted.
    sql += "\n) ORDER BY rank LIMIT " + std::to_string(maximumIndexRows);

    std::vector<SearchHit> hits;
    std::set<platform::UUID> seen;
    for (const Row& row : database.fetchAll(sql, arguments)) {
        platform::UUID id = row.uuid("ref_id");
        // Rows arrive best first, so the first one seen for a document is its best and later ones
        // are dropped.
        if (!seen.insert(id).second) {
            continue;
        }
        // The current document is already counted in seen: the 51st distinct one stops the loop
        // with 50 hits collected.
        if (static_cast<std::int64_t>(seen.size()) > maximumHits) {
            break; // every later row could only be skipped
        }
        std::string snippet = row.optionalText("snippet").value_or("");
        for (char& character : snippet) {
            if (character == '\n') {
                character = ' ';
            }
        }
        SearchHit::Kind kind =
            row.text("kind") == "dictation" ? SearchHit::Kind::dictation : SearchHit::Kind::meeting;
        hits.push_back(SearchHit{kind, id, std::move(snippet)});
    }
    return hits;
}

std::vector<MeetingRow> Search::fetchMeetingRows(Database& database, std::int64_t limit,
                                                 const std::optional<platform::Date>& after,
                                                 const std::optional<platform::Date>& before) {
    // The window and the limit apply before the preview's sub-select, so it runs for the
    // listed meetings only, not for every stored one: the cost stays that of `limit`
    // rows however many meetings the store holds.
    std::string sql = "SELECT r.*, (SELECT s.text FROM segment s WHERE s.meeting_id = r.id "
                      "ORDER BY s.start_ms LIMIT 1) AS first_segment FROM ("
                      "SELECT m.id, m.title, m.source, m.started_at, m.ended_at, m.calendar_event_id, "
                      "m.attendees, m.state, m.transcription_error, n.user_notes, n.revision, "
                      "n.enhancement_state, n.enhancement_notes_revision, n.enhancement_failed_reason, "
                      "n.enhancement_markdown IS NOT NULL AS has_enhanced_notes "
                      "FROM meeting m LEFT JOIN meeting_notes n ON n.meeting_id = m.id";
    StatementArguments arguments;
    std::vector<std::string> filters;
    if (after) {
        filters.emplace_back("m.started_at >= ?");
        arguments.emplace_back(*after);
    }
    if (before) {
        filters.emplace_back("m.started_at < ?");
        arguments.emplace_back(*before);
    } else {
        // The bound's own placeholder takes the limit, so without `before` the limit is bound
        // twice, here and for LIMIT. With only `after` given the arguments are after, limit,
        // limit; with only `before` they are before, limit.
        filters.push_back("m.started_at >= " + Records::newestLowerBound("meeting", "started_at"));
        arguments.emplace_back(limit);
    }
    for (std::size_t index = 0; index < filters.size(); ++index) {
        sql += index == 0 ? " WHERE " : " AND ";
        sql += filters[index];
    }
    // The inner order decides which meetings the limit keeps. The outer one is still needed, since
    // SQL doesn't promise that a sub-select's order survives.
    sql += " ORDER BY m.started_at DESC LIMIT ?) r ORDER BY r.started_at DESC";
    arguments.emplace_back(limit);

    std::vector<MeetingRow> rows;
    for (const Row& row : database.fetchAll(sql, arguments)) {
        rows.push_back(meetingRow(row));
    }
    return rows;
}

} // namespace tamsel
