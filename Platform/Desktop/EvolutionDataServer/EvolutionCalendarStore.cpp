#include "Platform/Desktop/EvolutionDataServer/EvolutionCalendarStore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <thread>
#include <utility>

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include "Platform/Desktop/EvolutionDataServer/Internal/EvolutionComponents.h"
#include "Platform/Desktop/EvolutionDataServer/Internal/GLibLoopThread.h"
#include "Platform/Desktop/EvolutionDataServer/Internal/RecurrenceExpansion.h"
#include "Platform/Foundation/Environment.h"
#include "Platform/Log/Logger.h"
#include "Platform/Text/Calendar.h"

namespace platform {
namespace {

using glib::GObjectPointer;

// A text EDS hands over to the caller.
struct OwnedText {
    gchar* text = nullptr;
    ~OwnedText() { g_free(text); }
    std::string value() const { return text ? text : ""; }
};

// Without an address for the session bus GLib would try to launch one; the store must not.
bool sessionBusConfigured() {
    if (Environment::nonEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    const std::optional<std::string> runtime = Environment::nonEmpty("XDG_RUNTIME_DIR");
    std::error_code error;
    return runtime && std::filesystem::exists(std::filesystem::path(*runtime) / "bus", error);
}

// Floating and date-only times of events are read in the user's zone, as their calendar shows them.
ICalTimezone* evolutionLocalZone() {
    const std::string name = Calendar::current().timeZoneIdentifier();
    ICalTimezone* zone = i_cal_timezone_get_builtin_timezone(name.c_str());
    return zone ? zone : i_cal_timezone_get_utc_timezone();
}

std::int64_t wholeSecondsBefore(Date date) {
    return static_cast<std::int64_t>(std::floor(date.secondsSince1970()));
}

std::int64_t wholeSecondsAfter(Date date) {
    return static_cast<std::int64_t>(std::ceil(date.secondsSince1970()));
}

// Cancels the read it belongs to once its patience has run out, from a thread of its own: the read
// itself keeps the loop's thread busy.
class ReadDeadline {
public:
    explicit ReadDeadline(std::chrono::seconds patience)
        : timer_([this, patience](std::stop_token done) {
              std::mutex mutex;
              std::condition_variable_any never;
              std::unique_lock lock(mutex);
              never.wait_for(lock, done, patience, [] { return false; });
              if (!done.stop_requested()) {
                  g_cancellable_cancel(cancellable_.get());
              }
          }) {}

    GCancellable* cancellable() const { return cancellable_.get(); }
    bool passed() const { return g_cancellable_is_cancelled(cancellable_.get()); }

private:
    GObjectPointer<GCancellable> cancellable_{g_cancellable_new()};
    std::jthread timer_; // last: it stops before the cancellable goes
};

// An event whose occurrences a read left out: the store logs it once.
struct CutEvent {
    std::string calendarIdentifier;
    std::string uid;
    std::string frequency;
    std::size_t kept = 0;
    // Generating further would have taken too long, rather than given too many.
    bool tooSlow = false;
};

// What generated instances need to become occurrences of the read, and what the read left out.
struct InstanceQuery {
    Date start;
    Date end;
    ICalTimezone* localZone;
    const ReadDeadline& deadline;
    std::vector<EventOccurrence>& found;
    // The calendar being read.
    const std::vector<std::string>* userAddresses = nullptr;
    const std::string* calendarIdentifier = nullptr;
    // The instances a calendar's changed occurrences stand in for, as uid and original start.
    std::set<std::pair<std::string, Date>> replaced;
    // The event being generated: the stretch of the current generation, its instances so far (by
    // start, as stretches meet at their borders), and whether it reached its limit.
    Date spanStart;
    Date spanEnd;
    std::size_t spanInstances = 0;
    std::set<Date> eventStarts;
    std::size_t eventInstances = 0;
    bool eventCut = false;
    std::vector<CutEvent> cut;
    bool readFull = false;

    bool stopped() const { return readFull || deadline.passed(); }
};

gboolean collectInstance(ICalComponent* component, ICalTime* instanceStart, ICalTime* instanceEnd,
                         gpointer data, GCancellable*, GError**) {
    auto& query = *static_cast<InstanceQuery*>(data);
    ++query.spanInstances;
    if (query.deadline.passed()) {
        return FALSE;
    }
    if (query.found.size() == CalendarStore::maximumOccurrencesPerRead) {
        query.readFull = true;
        return FALSE;
    }
    if (query.eventInstances == CalendarStore::maximumOccurrencesPerEvent) {
        query.eventCut = true;
        return FALSE;
    }
    EventOccurrence occurrence = evolution::occurrence(component, instanceStart, instanceEnd, query.localZone,
                                                       *query.userAddresses, *query.calendarIdentifier);
    // Moments a Date cannot hold make no occurrence.
    if (!occurrence.startDate ||
        (instanceEnd && !i_cal_time_is_null_time(instanceEnd) && !occurrence.endDate)) {
        return TRUE;
    }
    // A changed occurrence comes as a component of its own, in place of the one its event generates.
    if (!occurrence.occurrenceDate &&
        query.replaced.contains({occurrence.itemIdentifier, *occurrence.startDate})) {
        return TRUE;
    }
    // EDS counts the window's ends in whole seconds and inclusively; the store's window is exact. An
    // instance before the stretch belongs to an earlier one, or comes from the start of a moved event.
    const Date begins = *occurrence.startDate;
    const Date finishes = occurrence.endDate.value_or(begins);
    if (!occurrenceOverlaps(begins, finishes, query.spanStart, query.spanEnd) ||
        !query.eventStarts.insert(begins).second) {
        return TRUE;
    }
    if (occurrenceOverlaps(begins, finishes, query.start, query.end)) {
        query.found.push_back(std::move(occurrence));
        ++query.eventInstances;
    }
    return TRUE;
}

// The instances of one event from `from` to `to` (seconds since 1970). EDS collects every instance of
// a stretch before it hands out the first, at a cost that grows with their square (a second's for
// 4,000), so a repeating event is generated stretch by stretch, about 512 instances first, then twice
// as long each time but never much more than 1,024 instances at the rate seen, until its limit or the
// end; each stretch from close to it where that can be done, with bounded work, and all of them within
// the event's time.
void generateInstances(ECalClient* client, ICalComponent* component, std::int64_t from, std::int64_t to,
                       InstanceQuery& query) {
    query.eventInstances = 0;
    query.eventCut = false;
    query.eventStarts.clear();
    evolution::RecurrenceExpansion expansion(component, client, query.localZone);
    const auto began = std::chrono::steady_clock::now();
    bool tooSlow = false;
    std::int64_t begin = from;
    std::int64_t span = expansion.firstSpan();
    while (!query.eventCut && !query.stopped()) {
        const std::optional<evolution::RecurrenceExpansion::Step> step =
            expansion.step(begin, expansion.repeats() ? std::min(to, begin + span) : to);
        if (!step) {
            tooSlow = true;
            break;
        }
        query.spanStart = Date::fromSecondsSince1970(static_cast<double>(begin));
        query.spanEnd = Date::fromSecondsSince1970(static_cast<double>(step->end));
        query.spanInstances = 0;
        GObjectPointer<ICalTime> spanStart(i_cal_time_new_from_timet_with_zone(
            static_cast<time_t>(begin), FALSE, i_cal_timezone_get_utc_timezone()));
        GObjectPointer<ICalTime> spanEnd(i_cal_time_new_from_timet_with_zone(
            static_cast<time_t>(step->end), FALSE, i_cal_timezone_get_utc_timezone()));
        e_cal_recur_generate_instances_sync(step->component, spanStart.get(), spanEnd.get(), collectInstance,
                                            &query, e_cal_client_tzlookup_cb, client, query.localZone,
                                            query.deadline.cancellable(), nullptr);
        if (step->end >= to) {
            break;
        }
        if (std::chrono::steady_clock::now() - began > CalendarStore::occurrenceTimePerEvent) {
            tooSlow = true;
            break;
        }
        const std::int64_t covered = step->end - begin;
        begin = step->end;
        span = std::max<std::int64_t>(
            query.spanInstances > 0
                ? std::min(2 * covered, covered * 1024 / static_cast<std::int64_t>(query.spanInstances))
                : 2 * covered,
            1);
    }
    if (query.eventCut || tooSlow) {
        const char* uid = i_cal_component_get_uid(component);
        query.cut.push_back({*query.calendarIdentifier, uid ? uid : "", expansion.frequency(),
                             query.eventInstances, !query.eventCut});
    }
}

} // namespace

// Everything EDS: the source registry, the opened calendars and the listeners, touched only on the
// loop's thread.
class EvolutionCalendarStore::Connection {
public:
    ~Connection() {
        loop.run([this] { release(); });
    }

    evolution::GLibLoopThread loop; // first: it is joined after the members below are released

    bool ensureRegistry();
    // The calendars, remembered as the ones the caller knows.
    std::vector<EventCalendar> readCalendars() {
        reported_ = listCalendars();
        return reported_;
    }
    std::vector<EventOccurrence> readOccurrences(Date start, Date end,
                                                 const std::vector<std::string>& identifiers);

    std::uint64_t addListener(Listener listener) {
        listeners_.emplace(nextListener_, std::move(listener));
        return nextListener_++;
    }
    void removeListener(std::uint64_t id) { listeners_.erase(id); }

private:
    struct OpenCalendar {
        GObjectPointer<EClient> client;
        GObjectPointer<ECalClientView> view;
        std::vector<std::string> userAddresses;
    };

    static void onRegistryChanged(ESourceRegistry*, ESource*, gpointer connection) {
        static_cast<Connection*>(connection)->registryChanged();
    }
    static void onViewChanged(ECalClientView*, gpointer, gpointer connection) {
        static_cast<Connection*>(connection)->notifyListeners();
    }

    // Only a change in what the calendars read as counts: a source also changes when its calendar
    // merely connects or goes offline, which opening it for a read can cause itself.
    void registryChanged() {
        std::vector<EventCalendar> calendars = listCalendars();
        if (calendars != reported_) {
            reported_ = std::move(calendars);
            notifyListeners();
        }
    }
    void notifyListeners() {
        const std::map<std::uint64_t, Listener> listeners = listeners_;
        for (const auto& [id, listener] : listeners) {
            if (listeners_.contains(id)) {
                listener();
            }
        }
    }
    std::vector<EventCalendar> listCalendars();
    void readCalendar(ECalClient* client, InstanceQuery& query);
    OpenCalendar* openCalendar(const std::string& identifier);
    void closeCalendar(OpenCalendar& calendar);
    void release();

    GObjectPointer<GDBusConnection> bus_;
    GObjectPointer<ESourceRegistry> registry_;
    std::map<std::string, OpenCalendar> open_;
    std::vector<EventCalendar> reported_;
    // The events, as calendar and uid, whose cut a read has logged: a calendar is read again at every
    // change, and each time the same events are cut.
    std::set<std::pair<std::string, std::string>> eventsReportedCut_;
    std::map<std::uint64_t, Listener> listeners_;
    std::uint64_t nextListener_ = 0;
    const Logger logger_{"com.tamselvoice", "meeting"};
};

bool EvolutionCalendarStore::Connection::ensureRegistry() {
    if (registry_ && !g_dbus_connection_is_closed(bus_.get())) {
        return true;
    }
    // The bus went away (EDS's with it); start over on the next one.
    release();
    if (!sessionBusConfigured()) {
        return false;
    }
    GError* error = nullptr;
    bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    g_clear_error(&error);
    if (!bus_) {
        return false;
    }
    // The registry shares the process's session bus connection; losing it must not end the program.
    g_dbus_connection_set_exit_on_close(bus_.get(), FALSE);
    registry_.reset(e_source_registry_new_sync(nullptr, &error));
    g_clear_error(&error);
    if (!registry_) {
        bus_.reset();
        return false;
    }
    for (const char* signal :
         {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"}) {
        g_signal_connect(registry_.get(), signal, G_CALLBACK(onRegistryChanged), this);
    }
    return true;
}

std::vector<EventCalendar> EvolutionCalendarStore::Connection::listCalendars() {
    std::vector<EventCalendar> calendars;
    GList* sources = e_source_registry_list_enabled(registry_.get(), E_SOURCE_EXTENSION_CALENDAR);
    for (GList* item = sources; item; item = item->next) {
        ESource* source = E_SOURCE(item->data);
        auto* extension =
            static_cast<ESourceSelectable*>(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
        EventCalendar calendar;
        calendar.identifier = e_source_get_uid(source);
        calendar.title = OwnedText{e_source_dup_display_name(source)}.value();
        const OwnedText parent{e_source_dup_parent(source)};
        if (parent.text) {
            GObjectPointer<ESource> account(e_source_registry_ref_source(registry_.get(), parent.text));
            if (account) {
                calendar.sourceTitle = OwnedText{e_source_dup_display_name(account.get())}.value();
            }
        }
        calendar.color =
            evolution::calendarColor(OwnedText{e_source_selectable_dup_color(extension)}.value().c_str());
        const std::string backend =
            OwnedText{e_source_backend_dup_backend_name(E_SOURCE_BACKEND(extension))}.value();
        calendar.subscribed = backend == "webcal";
        calendar.birthday = backend == "contacts";
        calendars.push_back(std::move(calendar));
    }
    g_list_free_full(sources, g_object_unref);
    return calendars;
}

std::vector<EventOccurrence>
EvolutionCalendarStore::Connection::readOccurrences(Date start, Date end,
                                                    const std::vector<std::string>& identifiers) {
    std::set<std::string> enabled;
    for (const EventCalendar& calendar : listCalendars()) {
        enabled.insert(calendar.identifier);
    }
    // Calendars that went away are closed; the others stay open and watched.
    for (auto calendar = open_.begin(); calendar != open_.end();) {
        if (enabled.contains(calendar->first)) {
            ++calendar;
        } else {
            closeCalendar(calendar->second);
            calendar = open_.erase(calendar);
        }
    }
    std::vector<EventOccurrence> found;
    ICalTimezone* localZone = evolutionLocalZone();
    const ReadDeadline deadline(CalendarStore::occurrenceReadPatience);
    InstanceQuery query{start, end, localZone, deadline, found};
    for (const std::string& identifier : identifiers) {
        OpenCalendar* calendar = enabled.contains(identifier) ? openCalendar(identifier) : nullptr;
        if (!calendar) {
            continue;
        }
        auto* client = E_CAL_CLIENT(calendar->client.get());
        e_cal_client_set_default_timezone(client, localZone);
        query.userAddresses = &calendar->userAddresses;
        query.calendarIdentifier = &identifier;
        readCalendar(client, query);
        if (query.stopped()) {
            break;
        }
    }
    for (const CutEvent& event : query.cut) {
        if (!eventsReportedCut_.emplace(event.calendarIdentifier, event.uid).second) {
            continue;
        }
        if (event.tooSlow) {
            logger_.notice(
                "calendar event repeating {} cut after {} occurrences: expanding it takes too long",
                log::pub(event.frequency), log::pub(event.kept));
        } else {
            logger_.notice("calendar event repeating {} cut after {} occurrences", log::pub(event.frequency),
                           log::pub(event.kept));
        }
    }
    if (query.readFull) {
        logger_.notice("calendar read stopped at {} occurrences", log::pub(found.size()));
    }
    if (deadline.passed()) {
        logger_.notice("calendar read stopped after {} s with {} occurrences",
                       log::pub(CalendarStore::occurrenceReadPatience.count()), log::pub(found.size()));
    }
    return found;
}

// The events of one calendar that occur in the window, each expanded here rather than by the client,
// which would generate every instance of every event before handing out the first.
void EvolutionCalendarStore::Connection::readCalendar(ECalClient* client, InstanceQuery& query) {
    const std::int64_t from = wholeSecondsBefore(query.start);
    const std::int64_t to = wholeSecondsAfter(query.end);
    // Every event: asking the calendar which occur in the window has it generate all their instances.
    const std::string expression = "#t";
    GSList* components = nullptr;
    GError* error = nullptr;
    if (!e_cal_client_get_object_list_as_comps_sync(client, expression.c_str(), &components,
                                                    query.deadline.cancellable(), &error)) {
        g_clear_error(&error);
        return;
    }
    query.replaced.clear();
    for (GSList* item = components; item; item = item->next) {
        ICalComponent* component = e_cal_component_get_icalcomponent(E_CAL_COMPONENT(item->data));
        GObjectPointer<ICalTime> recurrence(i_cal_component_get_recurrenceid(component));
        const std::optional<Date> original = evolution::moment(recurrence.get(), query.localZone);
        if (original && i_cal_component_get_uid(component)) {
            query.replaced.emplace(i_cal_component_get_uid(component), *original);
        }
    }
    for (GSList* item = components; item && !query.stopped(); item = item->next) {
        generateInstances(client, e_cal_component_get_icalcomponent(E_CAL_COMPONENT(item->data)), from, to,
                          query);
    }
    g_slist_free_full(components, g_object_unref);
}

EvolutionCalendarStore::Connection::OpenCalendar*
EvolutionCalendarStore::Connection::openCalendar(const std::string& identifier) {
    if (const auto open = open_.find(identifier); open != open_.end()) {
        return &open->second;
    }
    GObjectPointer<ESource> source(e_source_registry_ref_source(registry_.get(), identifier.c_str()));
    if (!source) {
        return nullptr;
    }
    GError* error = nullptr;
    // A calendar on this computer never reports itself connected, and a remote one answers from its
    // cache until it is: waiting would only hold up the read.
    constexpr guint32 doNotWaitForConnected = static_cast<guint32>(-1);
    OpenCalendar calendar;
    calendar.client = GObjectPointer<EClient>(e_cal_client_connect_sync(
        source.get(), E_CAL_CLIENT_SOURCE_TYPE_EVENTS, doNotWaitForConnected, nullptr, &error));
    g_clear_error(&error);
    if (!calendar.client) {
        return nullptr;
    }
    OwnedText address;
    e_client_get_backend_property_sync(calendar.client.get(), E_CAL_BACKEND_PROPERTY_CAL_EMAIL_ADDRESS,
                                       &address.text, nullptr, nullptr);
    calendar.userAddresses = evolution::ownAddresses(address.text);
    ECalClientView* view = nullptr;
    if (e_cal_client_get_view_sync(E_CAL_CLIENT(calendar.client.get()), "#t", &view, nullptr, &error)) {
        calendar.view.reset(view);
        // The events already there are read by the caller; only later changes are news.
        e_cal_client_view_set_flags(view, E_CAL_CLIENT_VIEW_FLAGS_NONE, nullptr);
        // The calendar's service starts the view after this returns, and a change made meanwhile reaches no
        // signal: once the view is live ("complete") the calendars count as changed, so they are read again.
        for (const char* signal : {"objects-added", "objects-modified", "objects-removed", "complete"}) {
            g_signal_connect(view, signal, G_CALLBACK(onViewChanged), this);
        }
        e_cal_client_view_start(view, &error);
    }
    g_clear_error(&error);
    return &open_.emplace(identifier, std::move(calendar)).first->second;
}

void EvolutionCalendarStore::Connection::closeCalendar(OpenCalendar& calendar) {
    if (calendar.view) {
        g_signal_handlers_disconnect_by_data(calendar.view.get(), this);
        e_cal_client_view_stop(calendar.view.get(), nullptr);
    }
    calendar.view.reset();
    calendar.client.reset();
}

void EvolutionCalendarStore::Connection::release() {
    for (auto& [identifier, calendar] : open_) {
        closeCalendar(calendar);
    }
    open_.clear();
    if (registry_) {
        g_signal_handlers_disconnect_by_data(registry_.get(), this);
    }
    registry_.reset();
    bus_.reset();
    reported_.clear();
}

class EvolutionCalendarStore::EvolutionSubscription final : public Subscription {
public:
    EvolutionSubscription(std::shared_ptr<Connection> connection, std::uint64_t id)
        : connection_(std::move(connection)), id_(id) {}
    ~EvolutionSubscription() override {
        connection_->loop.run([this] { connection_->removeListener(id_); });
    }

private:
    std::shared_ptr<Connection> connection_;
    std::uint64_t id_;
};

EvolutionCalendarStore::EvolutionCalendarStore() : connection_(std::make_shared<Connection>()) {}

EvolutionCalendarStore::~EvolutionCalendarStore() = default;

CalendarAuthorization EvolutionCalendarStore::authorizationStatus() {
    bool reachable = false;
    connection_->loop.run([&] { reachable = connection_->ensureRegistry(); });
    return reachable ? CalendarAuthorization::fullAccess : CalendarAuthorization::denied;
}

bool EvolutionCalendarStore::requestFullAccess() {
    return authorizationStatus() == CalendarAuthorization::fullAccess;
}

std::vector<EventCalendar> EvolutionCalendarStore::calendars() {
    std::vector<EventCalendar> calendars;
    connection_->loop.run([&] {
        if (connection_->ensureRegistry()) {
            calendars = connection_->readCalendars();
        }
    });
    return calendars;
}

std::vector<EventOccurrence>
EvolutionCalendarStore::occurrences(Date start, Date end,
                                    const std::vector<std::string>& calendarIdentifiers) {
    std::vector<EventOccurrence> found;
    connection_->loop.run([&] {
        if (connection_->ensureRegistry()) {
            found = connection_->readOccurrences(start, end, calendarIdentifiers);
        }
    });
    return found;
}

std::unique_ptr<CalendarStore::Subscription> EvolutionCalendarStore::watch(Listener listener) {
    std::uint64_t id = 0;
    connection_->loop.run([&] {
        connection_->ensureRegistry();
        id = connection_->addListener(std::move(listener));
    });
    return std::make_unique<EvolutionSubscription>(connection_, id);
}

} // namespace platform
