#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.h"

namespace tamsel {

// Retrieval for questions about the user's meetings. The text and day functions here
// are shared with the store's full-text search and the command-line tool; the
// retrieval itself is declared in Core/Cloud/AskRetrieval.h.
namespace Ask {

// Up to six distinct lower-case words of `text` in order of first appearance: the
// text is cut at every character that is neither a letter nor a number, and words
// shorter than two characters and stopwords are dropped.
std::vector<std::string> keywords(std::string_view text);

// Each keyword as a prefix term, joined with " OR "; the empty text for no keywords.
// Keywords hold only lower-case letters and numbers, so nothing needs quoting and
// none reads as an operator of the index.
std::string ftsQuery(const std::vector<std::string>& keywords);

// How many words of `text` (cut as for keywords) begin with a keyword, summed over
// the keywords; a word beginning with two keywords counts twice.
std::int64_t score(std::string_view text, const std::vector<std::string>& keywords);

// The instant the local day "yyyy-MM-dd" (exactly so, in ASCII digits) begins in the
// current time zone; absent when the text is no such day.
std::optional<platform::Date> startOfLocalDay(std::string_view day);
// The instant the following local day begins, so that a bound before it includes the
// whole named day however long that day is.
std::optional<platform::Date> startOfLocalDayAfter(std::string_view day);
// The local day of `date` as "yyyy-MM-dd".
std::string todayString(const platform::Date& date);

} // namespace Ask

} // namespace tamsel
