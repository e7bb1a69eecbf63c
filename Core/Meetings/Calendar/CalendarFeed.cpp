/*
 * Builds snapshots of the calendars and upcoming meetings and yields them to a stream. Each
 * snapshot is built from scratch by current, which checks access, lists the calendars with the
 * user's choices and reads the occurrences of the included ones. The first read with access also
 * subscribes to store and day changes, which then queue further reads. The private methods take no
 * lock, so they must run on the queue.
 */
#include "Core/Meetings/Calendar/CalendarFeed.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "Core/Meetings/Calendar/CalendarChoices.h"
#include "Platform/Foundation/RawValues.h"
#include "Platform/Text/UnicodeNormalization.h"

namespace tamsel {
namespace {

using platform::CalendarAuthorization;
using platform::Date;

constexpr std::array<std::pair<CalendarFeed::Access::Case, std::string_view>, 3> accessRawValues{{
    {CalendarFeed::Access::notDetermined, "notDetermined"},
    {CalendarFeed::Access::granted, "granted"},
    {CalendarFeed::Access::denied, "denied"},
}};

// How far ahead events are read: the next meeting days lie within these calendar days from today.
constexpr int readAheadDays = 14;

// A slow consumer skips straight to the newest snapshot. Nothing is lost by that, since each one
// is complete and not a difference from the last.
std::pair<CalendarFeed::SnapshotStream, CalendarFeed::SnapshotStream::Continuation> makeSnapshotStream() {
    return CalendarFeed::SnapshotStream::makeStream(platform::BufferingPolicy::bufferingNewest(1));
}

// Compares by code point, so the order does not depend on the locale; the id settles equal
// accounts and names.
bool calendarPrecedes(const CalendarInfo& left, const CalendarInfo& right) {
    if (const auto order = platform::compareCodePoints(left.account, right.account); order != 0) {
        return order < 0;
    }
    if (const auto order = platform::compareCodePoints(left.name, right.name); order != 0) {
        return order < 0;
    }
    return platform::compareCodePoints(left.id, right.id) < 0;
}

} // namespace

CalendarFeed::Access CalendarFeed::Access::of(CalendarAuthorization status) {
    switch (status) {
    case CalendarAuthorization::notDetermined:
        return notDetermined;
    case CalendarAuthorization::fullAccess:
        return granted;
    // Write-only access counts as denied because the feed has to read events.
    case CalendarAuthorization::restricted:
    case CalendarAuthorization::denied:
    case CalendarAuthorization::writeOnly:
        break;
    }
    return denied;
}

std::optional<CalendarFeed::Access> CalendarFeed::Access::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<Access>(accessRawValues, rawValue);
}

std::string_view CalendarFeed::Access::rawValue() const {
    return platform::raw_values::nameOf(accessRawValues, value_);
}

CalendarFeed::CalendarFeed() : CalendarFeed(Sources{}) {}

CalendarFeed::CalendarFeed(Sources sources) : CalendarFeed(std::move(sources), makeSnapshotStream()) {}

CalendarFeed::CalendarFeed(Sources sources, std::pair<SnapshotStream, SnapshotStream::Continuation> stream)
    : sources_(std::move(sources)), snapshots_(std::move(stream.first)),
      continuation_(std::move(stream.second)), logger_("com.tamselvoice", "meeting") {}

CalendarFeed::~CalendarFeed() {
    std::unique_ptr<platform::CalendarStore::Subscription> storeChanges;
    std::unique_ptr<platform::DayChangeTimer> dayChanges;
    // The subscriptions are moved out on the queue, where observeChanges sets them, but destroyed
    // outside it. observing_ stays true, so a re-read still queued does not subscribe again.
    queue_.sync([&] {
        storeChanges = std::move(storeChanges_);
        dayChanges = std::move(dayChanges_);
    });
    // Once these are gone nothing posts to the queue any more; its destructor runs what is queued.
    storeChanges.reset();
    dayChanges.reset();
}

void CalendarFeed::start() {
    // Does not ask for access: without it, the snapshot published carries the access state and
    // empty lists.
    queue_.sync([this] { publish(current()); });
}

CalendarFeed::Snapshot CalendarFeed::requestAccess() {
    // An empty result means the user still has to be asked, which must happen off the queue or
    // every other operation would wait for the prompt.
    std::optional<Snapshot> answered = queue_.sync([this]() -> std::optional<Snapshot> {
        if (sources_.store->authorizationStatus() != CalendarAuthorization::notDetermined) {
            return current();
        }
        return std::nullopt;
    });
    if (answered) {
        return *answered;
    }
    // The platform's prompt may stay open for long; the feed goes on serving meanwhile.
    try {
        const bool granted = sources_.store->requestFullAccess();
        logger_.notice("calendar access {}", platform::log::pub(granted ? "granted" : "denied"));
    } catch (const std::exception& error) {
        logger_.error("calendar access request failed: {}", platform::log::pub(error.what()));
    }
    // The status is read anew instead of relying on the request's answer, so a snapshot is
    // published even after a request that threw.
    return queue_.sync([this] {
        Snapshot snapshot = current();
        publish(snapshot);
        return snapshot;
    });
}

CalendarFeed::Snapshot CalendarFeed::setIncluded(bool included, std::string_view calendarID) {
    return queue_.sync([&] {
        if (sources_.store->authorizationStatus() != CalendarAuthorization::fullAccess) {
            return current();
        }
        // Checking against the store's list keeps choices for unknown identifiers out of the
        // defaults.
        const std::vector<CalendarInfo> calendars = readCalendars();
        if (std::ranges::none_of(calendars,
                                 [&](const CalendarInfo& info) { return info.id == calendarID; })) {
            return current();
        }
        CalendarChoices::setIncluded(included, calendarID, *sources_.defaults);
        // Built after the write, so it shows the new choice and the meetings that follow from it.
        // If the write throws, nothing is published.
        Snapshot snapshot = current();
        publish(snapshot);
        return snapshot;
    });
}

std::uint32_t CalendarFeed::colorHex(const std::optional<platform::CalendarColor>& color) {
    if (!color) {
        return defaultColorHex;
    }
    std::uint32_t hex = 0;
    for (const double component : {color->red, color->green, color->blue}) {
        // Outside 0...1 the colour is not in sRGB; NaN fails both tests too.
        if (!(component >= 0 && component <= 1)) {
            return defaultColorHex;
        }
        // Multiplying by 256 moves the earlier components up one byte. Red 1, green 0.5 and blue 0
        // become 255, 128 and 0, which gives 0xFF8000.
        hex = hex * 256 + static_cast<std::uint32_t>(std::round(component * 255));
    }
    return hex;
}

CalendarFeed::Snapshot CalendarFeed::current() {
    const Access access = Access::of(sources_.store->authorizationStatus());
    if (access != Access::granted) {
        return {access, {}, {}};
    }
    // The time is taken once and handed on, so the read window, the day watch and the choice of
    // meeting days agree on today even if midnight passes meanwhile.
    const Date now = sources_.days.now();
    const platform::Calendar calendar = sources_.days.calendar();
    std::vector<CalendarInfo> calendars = readCalendars();
    std::vector<CalendarMeeting> meetings =
        CalendarMeeting::nextMeetingDays(read(calendars, now, calendar), now, calendar);
    return {access, std::move(meetings), std::move(calendars)};
}

std::vector<CalendarInfo> CalendarFeed::readCalendars() {
    std::vector<CalendarInfo> calendars;
    for (const platform::EventCalendar& calendar : sources_.store->calendars()) {
        // The default applies only while the user has recorded no choice for this calendar.
        const bool fallback =
            CalendarInfo::defaultIncluded(calendar.title, calendar.subscribed, calendar.birthday);
        calendars.push_back({calendar.identifier, calendar.title, calendar.sourceTitle,
                             colorHex(calendar.color),
                             CalendarChoices::included(calendar.identifier, fallback, *sources_.defaults)});
    }
    std::ranges::stable_sort(calendars, calendarPrecedes);
    return calendars;
}

std::vector<CalendarMeeting> CalendarFeed::read(const std::vector<CalendarInfo>& calendars, Date now,
                                                const platform::Calendar& calendar) {
    std::vector<std::string> included;
    for (const CalendarInfo& info : calendars) {
        if (info.included) {
            included.push_back(info.id);
        }
    }
    // Comes before the early return, so the feed notices changes even with every calendar
    // excluded, and before the occurrences are read, so a change during that read leads to
    // another.
    observeChanges(now);
    if (included.empty()) {
        return {};
    }
    // Starting at midnight keeps today's earlier meetings in the read. At 15:00 on a Monday the
    // window runs from that day's midnight to midnight two Mondays later.
    const Date windowStart = calendar.startOfDay(now);
    const Date windowEnd = calendar.addingDays(readAheadDays, windowStart);
    // The store's calendars again, in its order: one may have gone since they were listed.
    std::vector<std::string> chosen;
    for (const platform::EventCalendar& storeCalendar : sources_.store->calendars()) {
        if (std::ranges::find(included, storeCalendar.identifier) != included.end()) {
            chosen.push_back(storeCalendar.identifier);
        }
    }
    std::vector<CalendarEvent> events;
    // Whatever the store hands out, the feed keeps no more than a store may.
    std::map<std::string, std::size_t> perEvent;
    std::size_t kept = 0;
    std::size_t cut = 0;
    for (const platform::EventOccurrence& occurrence :
         sources_.store->occurrences(windowStart, windowEnd, chosen)) {
        // An occurrence over its event's limit takes no place in the total. If an event could have
        // 2, the sequence A, A, A, B would keep A, A and B and cut one.
        if (kept == platform::CalendarStore::maximumOccurrencesPerRead ||
            ++perEvent[occurrence.itemIdentifier] > platform::CalendarStore::maximumOccurrencesPerEvent) {
            ++cut;
            continue;
        }
        // Counted before conversion, so an occurrence without dates uses up a place too.
        ++kept;
        if (std::optional<CalendarEvent> event = CalendarEvent::from(occurrence)) {
            events.push_back(std::move(*event));
        }
    }
    if (cut > 0) {
        logger_.notice("calendar read cut {} occurrences", platform::log::pub(cut));
    }
    return CalendarMeeting::meetings(events);
}

void CalendarFeed::observeChanges(Date now) {
    // Every read with access passes through here, but only the first one subscribes.
    if (observing_) {
        return;
    }
    observing_ = true;
    // Both callbacks only post to the queue, so the re-read takes its turn with the other
    // operations whichever thread reports the change.
    storeChanges_ = sources_.store->watch([this] { queue_.async([this] { publishAfterChange(); }); });
    dayChanges_ = std::make_unique<platform::DayChangeTimer>(
        sources_.days, now, [this] { queue_.async([this] { publishAfterChange(); }); });
}

void CalendarFeed::publish(const Snapshot& snapshot) {
    continuation_.yield(snapshot);
}

// Runs as a queued task with no caller to catch an exception, so errors end here. The last
// snapshot then stands until a later publish replaces it.
void CalendarFeed::publishAfterChange() {
    try {
        publish(current());
    } catch (const std::exception& error) {
        logger_.error("calendar read failed: {}", platform::log::pub(error.what()));
    }
}

} // namespace tamsel
