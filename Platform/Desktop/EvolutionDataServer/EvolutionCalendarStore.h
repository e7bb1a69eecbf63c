#pragma once

#include <memory>

#include "Platform/Calendar/CalendarStore.h"

namespace platform {

// The user's calendars in Evolution Data Server, where GNOME's Calendar, Evolution and the online
// accounts (Google, Microsoft 365, CalDAV) keep them, reached over the session bus. There is no
// permission to ask for: access is granted once the source registry answers, and denied while it does
// not (no session bus, no EDS); nothing prompts. The calendars are the enabled calendar sources; events
// are read through calendar clients, which are opened on first use without waiting for a remote
// calendar to come online. Changes are watched through the source registry and a view of every opened
// calendar. All of it runs on a GLib main context of its own, on a thread the store owns.
// It is built into a module of its own, which the program reaches through EvolutionCalendarModule.
class EvolutionCalendarStore final : public CalendarStore {
public:
    EvolutionCalendarStore();
    ~EvolutionCalendarStore() override;

    CalendarAuthorization authorizationStatus() override;
    bool requestFullAccess() override;
    std::vector<EventCalendar> calendars() override;
    std::vector<EventOccurrence> occurrences(Date start, Date end,
                                             const std::vector<std::string>& calendarIdentifiers) override;
    std::unique_ptr<Subscription> watch(Listener listener) override;

private:
    class Connection;
    class EvolutionSubscription;

    std::shared_ptr<Connection> connection_;
};

} // namespace platform
