/*
 * Keeps the process-wide calendar store behind a mutex and reaches it through one shared
 * forwarder, which looks up the current store for each call. A store that denies access and lists
 * nothing stands in until one is installed, and again after a null install, so the forwarder has
 * no null to check for.
 */
#include "Platform/Calendar/CalendarStore.h"

#include <mutex>

namespace platform {
namespace {

// A computer without a calendar store: nothing may be read, nothing ever changes.
class NoCalendarStore final : public CalendarStore {
public:
    CalendarAuthorization authorizationStatus() override { return CalendarAuthorization::denied; }
    bool requestFullAccess() override { return false; }
    std::vector<EventCalendar> calendars() override { return {}; }
    std::vector<EventOccurrence> occurrences(Date, Date, const std::vector<std::string>&) override {
        return {};
    }
    std::unique_ptr<Subscription> watch(Listener) override { return nullptr; }
};

std::mutex calendarStoreMutex;

// Returns a reference to the pointer itself, so callers hold calendarStoreMutex for as long as
// they use it.
std::shared_ptr<CalendarStore>& currentCalendarStore() {
    static std::shared_ptr<CalendarStore> store = std::make_shared<NoCalendarStore>();
    return store;
}

// Copies the pointer and drops the lock before the store is used. A call that blocks, such as
// requestFullAccess(), therefore doesn't hold up install(), and the copy keeps a replaced store
// alive until that call ends.
std::shared_ptr<CalendarStore> installedCalendarStore() {
    std::lock_guard lock(calendarStoreMutex);
    return currentCalendarStore();
}

// Asks whichever store is installed at the time of each call, so that a service made before the app
// installs its store still uses it.
class InstalledCalendarStore final : public CalendarStore {
public:
    CalendarAuthorization authorizationStatus() override {
        return installedCalendarStore()->authorizationStatus();
    }
    bool requestFullAccess() override { return installedCalendarStore()->requestFullAccess(); }
    std::vector<EventCalendar> calendars() override { return installedCalendarStore()->calendars(); }
    std::vector<EventOccurrence> occurrences(Date start, Date end,
                                             const std::vector<std::string>& calendarIdentifiers) override {
        return installedCalendarStore()->occurrences(start, end, calendarIdentifiers);
    }
    std::unique_ptr<Subscription> watch(Listener listener) override {
        return installedCalendarStore()->watch(std::move(listener));
    }
};

} // namespace

bool occurrenceOverlaps(Date begins, Date finishes, Date start, Date end) {
    if (begins >= end) {
        return false;
    }
    // For a window from 9:00 to 10:00, an event from 8:00 to 9:00 is out, while one from 9:00 to
    // 9:00 counts through the second test. An end before the beginning is treated as no duration.
    return finishes > start || (finishes <= begins && begins >= start);
}

std::shared_ptr<CalendarStore> CalendarStore::installed() {
    static const std::shared_ptr<CalendarStore> forwarder = std::make_shared<InstalledCalendarStore>();
    return forwarder;
}

void CalendarStore::install(std::shared_ptr<CalendarStore> store) {
    std::lock_guard lock(calendarStoreMutex);
    currentCalendarStore() = store ? std::move(store) : std::make_shared<NoCalendarStore>();
}

} // namespace platform
