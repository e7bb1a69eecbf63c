// Full-text search, meeting list rows and the ask feature's candidate meetings.

#include "Core/Store/Store.h"

#include <string>

#include "Core/Model/Ask.h"
#include "Core/Store/Search.h"

namespace tamsel {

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

} // namespace tamsel
