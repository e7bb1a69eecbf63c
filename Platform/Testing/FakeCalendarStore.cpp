/*
 * Serves calendars, occurrences and access requests from memory and records the window queries
 * made. State sits behind mutex_, while notifying_ is held as listeners run. The setters are
 * silent: a test changes the data first and then calls notifyChanged() to tell the watchers.
 */
#include "Platform/Testing/FakeCalendarStore.h"

#include <algorithm>

namespace platform {

class FakeCalendarStore::FakeSubscription final : public Subscription {
public:
    FakeSubscription(std::shared_ptr<FakeCalendarStore> store, std::uint64_t id)
        : store_(std::move(store)), id_(id) {}
    ~FakeSubscription() override {
        {
            std::lock_guard lock(store_->mutex_);
            // Erased first, so a round in progress skips this listener if it has not reached it
            // yet. mutex_ is then released before notifying_ is awaited, because notifyChanged()
            // takes mutex_ while holding notifying_.
            store_->listeners_.erase(id_);
        }
        // Waits for a round on another thread to finish, so the listener is not running once the
        // destructor returns. On the notifying thread the recursive mutex lets this pass.
        std::lock_guard notifying(store_->notifying_);
    }

private:
    std::shared_ptr<FakeCalendarStore> store_;
    std::uint64_t id_;
};

std::shared_ptr<FakeCalendarStore> FakeCalendarStore::make() {
    return std::shared_ptr<FakeCalendarStore>(new FakeCalendarStore());
}

CalendarAuthorization FakeCalendarStore::authorizationStatus() {
    std::lock_guard lock(mutex_);
    return status_;
}

bool FakeCalendarStore::requestFullAccess() {
    std::lock_guard lock(mutex_);
    // Counted before a scripted failure throws. A failed request leaves the status unchanged,
    // whereas an answered one overwrites it, even if it was set by setStatus().
    ++requestCount_;
    if (requestError_) {
        throw CalendarStoreError(*requestError_);
    }
    status_ = grantsRequests_ ? CalendarAuthorization::fullAccess : CalendarAuthorization::denied;
    return grantsRequests_;
}

std::vector<EventCalendar> FakeCalendarStore::calendars() {
    std::lock_guard lock(mutex_);
    return calendars_;
}

std::vector<EventOccurrence>
FakeCalendarStore::occurrences(Date start, Date end, const std::vector<std::string>& calendarIdentifiers) {
    std::lock_guard lock(mutex_);
    // Each query is recorded, even one that finds nothing. The authorization status is not
    // consulted here.
    queries_.push_back({start, end, calendarIdentifiers});
    std::vector<EventOccurrence> found;
    for (const EventOccurrence& occurrence : occurrences_) {
        // An empty identifier list matches no calendar, so the result is then empty rather than
        // unfiltered.
        const bool inCalendars = std::ranges::find(calendarIdentifiers, occurrence.calendarIdentifier) !=
                                 calendarIdentifiers.end();
        // An occurrence without a start counts as beginning with the window, and one without an
        // end as finishing when it begins. For a window from 10 to 20, no dates gives 10 to 10,
        // and a start of 15 alone gives 15 to 15. The returned copy keeps its missing dates.
        const Date begins = occurrence.startDate.value_or(start);
        const Date finishes = occurrence.endDate.value_or(begins);
        if (inCalendars && occurrenceOverlaps(begins, finishes, start, end)) {
            found.push_back(occurrence);
        }
    }
    return found;
}

std::unique_ptr<CalendarStore::Subscription> FakeCalendarStore::watch(Listener listener) {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return std::make_unique<FakeSubscription>(shared_from_this(), id);
}

void FakeCalendarStore::setStatus(CalendarAuthorization status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void FakeCalendarStore::answerRequests(bool granted) {
    std::lock_guard lock(mutex_);
    grantsRequests_ = granted;
    // Clears a scripted error, which would otherwise take precedence over the answer. After
    // failRequests(), requests keep throwing until this is called.
    requestError_.reset();
}

void FakeCalendarStore::failRequests(std::string description) {
    std::lock_guard lock(mutex_);
    requestError_ = std::move(description);
}

std::size_t FakeCalendarStore::requestCount() const {
    std::lock_guard lock(mutex_);
    return requestCount_;
}

void FakeCalendarStore::setCalendars(std::vector<EventCalendar> calendars) {
    std::lock_guard lock(mutex_);
    calendars_ = std::move(calendars);
}

void FakeCalendarStore::addOccurrence(EventOccurrence occurrence) {
    std::lock_guard lock(mutex_);
    occurrences_.push_back(std::move(occurrence));
}

void FakeCalendarStore::removeOccurrences() {
    std::lock_guard lock(mutex_);
    occurrences_.clear();
}

std::vector<FakeCalendarStore::Query> FakeCalendarStore::queries() const {
    std::lock_guard lock(mutex_);
    return queries_;
}

void FakeCalendarStore::notifyChanged() {
    std::lock_guard notifying(notifying_);
    std::vector<std::pair<std::uint64_t, Listener>> listeners;
    {
        std::lock_guard lock(mutex_);
        // Copies the listeners, so callbacks may watch or unsubscribe without disturbing the loop.
        // A listener added now is first called in the next round.
        listeners.assign(listeners_.begin(), listeners_.end());
    }
    for (const auto& [id, listener] : listeners) {
        {
            std::lock_guard lock(mutex_);
            // Skips a listener whose subscription ended earlier in this round.
            if (!listeners_.contains(id)) {
                continue;
            }
        }
        // Called without mutex_, so the listener can read the store again through calendars() or
        // occurrences().
        listener();
    }
}

std::size_t FakeCalendarStore::listenerCount() const {
    std::lock_guard lock(mutex_);
    return listeners_.size();
}

} // namespace platform
