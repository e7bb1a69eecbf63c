#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Core/Model/MeetingRow.h"
#include "Core/Model/SearchHit.h"
#include "Core/Store/Database.h"
#include "Platform/Foundation/Date.h"

namespace tamsel {

// The read models of the browsing side: full-text hits and meeting list rows. Each
// function runs inside the caller's read on its connection and keeps no state.
struct Search {
    Search() = delete;

    static constexpr std::int64_t maximumHits = 50;
    static constexpr std::int64_t maximumIndexRows = 500;

    // Documents (meetings, dictations) holding every search word of `query` as a word
    // prefix, in any of their index rows; one hit per document, from its best-ranked
    // row, best first. No search words: no hits, and no SQL runs.
    static std::vector<SearchHit> search(Database& database, std::string_view query);

    // Newest first, at most `limit`, started in [after, before) when those are given.
    static std::vector<MeetingRow> fetchMeetingRows(Database& database, std::int64_t limit,
                                                    const std::optional<platform::Date>& after,
                                                    const std::optional<platform::Date>& before);
};

} // namespace tamsel
