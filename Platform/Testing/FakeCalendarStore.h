#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Calendar/CalendarStore.h"

namespace platform {

// A calendar store a test fills and changes by hand. Occurrences are kept in the order they were added
// and read back through the window and calendar filter of the interface. A request for access is
// answered as scripted and, like the platform's prompt, moves the status to full access or denied.
// Listeners are called on the thread that calls notifyChanged(). Make it with make().
class FakeCalendarStore final : public CalendarStore, public std::enable_shared_from_this<FakeCalendarStore> {
public:
    // What a window query asked for.
    struct Query {
        Date start;
        Date end;
        std::vector<std::string> calendarIdentifiers;
    };

    static std::shared_ptr<FakeCalendarStore> make();

    CalendarAuthorization authorizationStatus() override;
    bool requestFullAccess() override;
    std::vector<EventCalendar> calendars() override;
    std::vector<EventOccurrence> occurrences(Date start, Date end,
                                             const std::vector<std::string>& calendarIdentifiers) override;
    std::unique_ptr<Subscription> watch(Listener listener) override;

    void setStatus(CalendarAuthorization status);
    // The user's answer to the next requests; with an error text, a request throws CalendarStoreError.
    void answerRequests(bool granted);
    void failRequests(std::string description);
    std::size_t requestCount() const;

    void setCalendars(std::vector<EventCalendar> calendars);
    void addOccurrence(EventOccurrence occurrence);
    void removeOccurrences();
    std::vector<Query> queries() const;

    // Calls every listener, as a change in the store does.
    void notifyChanged();
    std::size_t listenerCount() const;

private:
    class FakeSubscription;

    FakeCalendarStore() = default;

    mutable std::mutex mutex_;
    // Held while listeners are called; a subscription that ends waits for it.
    std::recursive_mutex notifying_;
    CalendarAuthorization status_ = CalendarAuthorization::fullAccess;
    bool grantsRequests_ = true;
    std::optional<std::string> requestError_;
    std::size_t requestCount_ = 0;
    std::vector<EventCalendar> calendars_;
    std::vector<EventOccurrence> occurrences_;
    std::vector<Query> queries_;
    std::map<std::uint64_t, Listener> listeners_;
    std::uint64_t nextListener_ = 0;
};

} // namespace platform
