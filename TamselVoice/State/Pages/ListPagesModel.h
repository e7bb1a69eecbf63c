#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/Model/Dictation.h"
#include "Core/Model/MeetingRow.h"
#include "Core/Model/SearchHit.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Text/Calendar.h"
#include "TamselVoice/State/Timeline.h"
#include "TamselVoice/State/WindowSelection.h"

namespace tamsel::app {

// What the search and dictations pages list, decided without a display.
namespace SearchResults {

// The meeting or dictation selection of a hit.
WindowSelection selection(const SearchHit& hit);
// When the hit's item happened: the dictation's creation or the meeting's start, from the loaded lists;
// none when the item is not loaded.
std::optional<platform::Date> date(const SearchHit& hit, const std::vector<Dictation>& dictations,
                                   const std::vector<MeetingRow>& rows);
// "Dictation", the meeting row's title, or "Meeting" for a meeting not loaded.
std::string title(const SearchHit& hit, const std::vector<MeetingRow>& rows);

// One day of hits; `day` none for the hits whose item is not loaded, which come last.
struct Day {
    std::optional<platform::Date> day;
    std::vector<SearchHit> hits;

    friend bool operator==(const Day&, const Day&) = default;
};
// Newest first by date, equal dates in the store's order, grouped by local day; the hits without a date
// last, as of the earliest day there is.
std::vector<Day> days(const std::vector<SearchHit>& hits, const std::vector<Dictation>& dictations,
                      const std::vector<MeetingRow>& rows, const platform::Calendar& calendar);
// The day title of a group: the timeline's, and for the hits without a date that of 1 January of the
// year 1.
std::string dayTitle(const Day& day, const platform::Date& now, const platform::Calendar& calendar);
// Every hit's selection, day after day, for the keyboard.
std::vector<WindowSelection> items(const std::vector<Day>& days);

} // namespace SearchResults

namespace DictationJournal {

// The days that hold dictations, newest first when the list is, each once, with the day's dictations in
// list order.
std::vector<DayGroup<Dictation>> days(const std::vector<Dictation>& dictations,
                                      const platform::Calendar& calendar);
// The words of the day's delivered texts (the raw text where none was delivered).
std::int64_t wordCount(const std::vector<Dictation>& dictations);
// "1 word", else "N words".
std::string wordCountText(std::int64_t count);
// "Interrupted" for an interrupted dictation, else its application's name, else "Dictation".
std::string label(const Dictation& dictation, const std::function<std::string(const std::string&)>& appName);
// A delivered text that differs from the raw one.
bool hasDistinctOriginal(const Dictation& dictation);
// The toggle shows for a distinct original while the row is hovered or selected or the original shows.
bool showsOriginalToggle(const Dictation& dictation, bool hovered, bool selected, bool originalShown);
// The selections of all dictations, for the keyboard.
std::vector<WindowSelection> items(const std::vector<Dictation>& dictations);

} // namespace DictationJournal

} // namespace tamsel::app
