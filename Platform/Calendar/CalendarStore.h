#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Calendar/EventCalendar.h"
#include "Platform/Calendar/EventOccurrence.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Error.h"

namespace platform {

// Whether the program may read the user's events.
enum class CalendarAuthorization { notDetermined, restricted, denied, fullAccess, writeOnly };

// A request for access could not be made at all (as opposed to being answered no).
class CalendarStoreError : public Error {
public:
    using Error::Error;
};

// Whether an occurrence from `begins` to `finishes` overlaps the window [start, end), as the store's
// window queries count it: it begins before the end and finishes after the start, or, without
// duration, begins inside.
bool occurrenceOverlaps(Date begins, Date finishes, Date start, Date end);

// The user's calendars and events, as the desktop keeps them. Thread-safe; every call blocks until the
// store has answered. Reads never throw: a store that cannot be reached reads as empty.
class CalendarStore {
public:
    // Called on a thread of the store, one call at a time; must not block.
    using Listener = std::function<void()>;

    // A registered listener. Destroying it unregisters the listener: once the destructor returns, the
    // listener is not running and is never called again. Never destroy it from inside its own listener.
    class Subscription {
    public:
        virtual ~Subscription() = default;
    };

    virtual ~CalendarStore() = default;

    virtual CalendarAuthorization authorizationStatus() = 0;
    // Asks the user for full access to events where the platform asks; blocks while it asks. True when
    // access was granted. Throws CalendarStoreError when the request could not be made.
    virtual bool requestFullAccess() = 0;
    // Every calendar of events, in the store's order.
    virtual std::vector<EventCalendar> calendars() = 0;
    // The occurrences in the named calendars that overlap [start, end): they begin before `end` and
    // finish after `start` (one without duration counts when it begins inside), in the store's order.
    virtual std::vector<EventOccurrence> occurrences(Date start, Date end,
                                                     const std::vector<std::string>& calendarIdentifiers) = 0;
    // Calls `listener` whenever calendars or events may have changed; nullptr when the store cannot
    // tell.
    virtual std::unique_ptr<Subscription> watch(Listener listener) = 0;

    // The store the process uses, followed call by call: until the app installs one there is none, and
    // access reads as denied.
    static std::shared_ptr<CalendarStore> installed();
    // Replaces the process-wide store (nullptr restores none). Subscriptions already made stay with the
    // store that made them.
    static void install(std::shared_ptr<CalendarStore> store);
};

} // namespace platform
