/*
 * Groups search hits and dictations by local day and words their rows. For search, days dates each
 * hit, sorts the hits newest first and cuts them into days, and items flattens those days into
 * selections in the same order. The journal does not sort: its days and selections follow the list
 * it is given. A hit whose record is not in the lists still keeps its place, with a general title
 * and no date.
 */
#include "TamselVoice/State/Pages/ListPagesModel.h"

#include <algorithm>

#include "Platform/Text/DateSkeleton.h"
#include "TamselVoice/State/Pages/HomePageModel.h"

namespace tamsel::app {

WindowSelection SearchResults::selection(const SearchHit& hit) {
    if (hit.kind == SearchHit::Kind::dictation) {
        return WindowSelection::dictation(hit.id);
    }
    return WindowSelection::meeting(hit.id);
}

std::optional<platform::Date> SearchResults::date(const SearchHit& hit,
                                                  const std::vector<Dictation>& dictations,
                                                  const std::vector<MeetingRow>& rows) {
    // The kind picks the list to search, so a dictation and a meeting are never mistaken for each
    // other by their ids.
    if (hit.kind == SearchHit::Kind::dictation) {
        const auto found = std::find_if(dictations.begin(), dictations.end(),
                                        [&](const Dictation& dictation) { return dictation.id == hit.id; });
        // A missing record makes the hit undated rather than failing, and days then puts it last.
        return found == dictations.end() ? std::nullopt : std::optional(found->createdAt);
    }
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const MeetingRow& row) { return row.id == hit.id; });
    return found == rows.end() ? std::nullopt : std::optional(found->startedAt);
}

std::string SearchResults::title(const SearchHit& hit, const std::vector<MeetingRow>& rows) {
    if (hit.kind == SearchHit::Kind::dictation) {
        return "Dictation";
    }
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const MeetingRow& row) { return row.id == hit.id; });
    return found == rows.end() ? "Meeting" : found->title;
}

std::vector<SearchResults::Day> SearchResults::days(const std::vector<SearchHit>& hits,
                                                    const std::vector<Dictation>& dictations,
                                                    const std::vector<MeetingRow>& rows,
                                                    const platform::Calendar& calendar) {
    // Points into `hits`, which must stay unchanged while these are in use. Keeping the date
    // beside the pointer means the lists are searched once per hit, not at every comparison of the
    // sort.
    struct DatedHit {
        std::optional<platform::Date> date;
        const SearchHit* hit;
    };
    std::vector<DatedHit> dated;
    dated.reserve(hits.size());
    for (const SearchHit& hit : hits) {
        dated.push_back({date(hit, dictations, rows), &hit});
    }
    // Undated hits stand for the distant past: after every dated one.
    std::stable_sort(dated.begin(), dated.end(), [](const DatedHit& left, const DatedHit& right) {
        // Two undated hits, or two with the same date, come before neither each other, as a sort
        // requires; being stable, it leaves them in the order of `hits`.
        return left.date.has_value() && (!right.date || *left.date > *right.date);
    });
    std::vector<Day> result;
    for (const DatedHit& item : dated) {
        const std::optional<platform::Date> day =
            item.date ? std::optional(calendar.startOfDay(*item.date)) : std::nullopt;
        // Sorting has made a day's hits neighbours, so looking at the last day is enough. Hits
        // from Tuesday 9:00, Monday 17:00, Tuesday 18:00 and one undated become Tuesday (18:00,
        // 9:00), Monday (17:00), then a day without a date, which gathers all undated hits.
        if (result.empty() || result.back().day != day) {
            result.push_back({day, {}});
        }
        result.back().hits.push_back(*item.hit);
    }
    return result;
}

std::string SearchResults::dayTitle(const Day& day, const platform::Date& now,
                                    const platform::Calendar& calendar) {
    if (day.day) {
        return Timeline::dayTitle(*day.day, now, calendar);
    }
    // What the timeline writes for a day a week back or more in another year.
    return platform::formattedCalendarDay(1, 1, 1, "yMMMMd");
}

std::vector<WindowSelection> SearchResults::items(const std::vector<Day>& days) {
    std::vector<WindowSelection> selections;
    for (const Day& day : days) {
        for (const SearchHit& hit : day.hits) {
            selections.push_back(selection(hit));
        }
    }
    return selections;
}

std::vector<DayGroup<Dictation>> DictationJournal::days(const std::vector<Dictation>& dictations,
                                                        const platform::Calendar& calendar) {
    // Days stand in the order in which each first appears in the list, and a day's items keep
    // their list order, so a newest-first list gives newest-first days.
    std::vector<DayGroup<Dictation>> groups;
    for (const Dictation& dictation : dictations) {
        const platform::Date day = calendar.startOfDay(dictation.createdAt);
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const DayGroup<Dictation>& candidate) { return candidate.day == day; });
        // A list out of order gathers a day's dictations under its one heading rather than repeating it.
        if (group == groups.end()) {
            groups.push_back({day, {}});
            // push_back invalidates the old end iterator and may move the storage, so the new
            // group has to be found again before it is used.
            group = std::prev(groups.end());
        }
        group->items.push_back(dictation);
    }
    return groups;
}

std::int64_t DictationJournal::wordCount(const std::vector<Dictation>& dictations) {
    std::int64_t count = 0;
    for (const Dictation& dictation : dictations) {
        // Uses the same count of the same text as the home page's speech spans, so the totals
        // agree for the same dictations.
        count += HomePageModel::wordCount(dictation.text());
    }
    return count;
}

std::string DictationJournal::wordCountText(std::int64_t count) {
    return count == 1 ? "1 word" : std::to_string(count) + " words";
}

std::string DictationJournal::label(const Dictation& dictation,
                                    const std::function<std::string(const std::string&)>& appName) {
    // Interruption comes before the app's name, so an interrupted dictation reads this way even
    // when it has a target.
    if (dictation.interrupted) {
        return "Interrupted";
    }
    if (dictation.targetBundleID) {
        // Called only for a dictation with a target; `appName` must then hold a function, as
        // calling an empty std::function throws.
        return appName(*dictation.targetBundleID);
    }
    return "Dictation";
}

bool DictationJournal::hasDistinctOriginal(const Dictation& dictation) {
    // False without a clean text as well as with one identical to the raw text; a difference of a
    // single comma is enough for true.
    return dictation.cleanText && *dictation.cleanText != dictation.rawText;
}

bool DictationJournal::showsOriginalToggle(const Dictation& dictation, bool hovered, bool selected,
                                           bool originalShown) {
    // A row showing its original keeps the toggle after the pointer leaves, so the way back does
    // not vanish. Without a distinct original, none of the three flags brings it up.
    return hasDistinctOriginal(dictation) && (hovered || selected || originalShown);
}

// Follows the list rather than the day groups; the two orders match as long as each day's
// dictations stand together in the list.
std::vector<WindowSelection> DictationJournal::items(const std::vector<Dictation>& dictations) {
    std::vector<WindowSelection> selections;
    selections.reserve(dictations.size());
    for (const Dictation& dictation : dictations) {
        selections.push_back(WindowSelection::dictation(dictation.id));
    }
    return selections;
}

} // namespace tamsel::app
