/*
 * Passes each calendar call on to a store that a separately loaded module creates. The public
 * methods all go through store(), which attempts the load once and then returns the same pointer;
 * when that pointer is null, each method gives its own fallback instead of forwarding.
 */
#include "Platform/Desktop/EvolutionCalendarModule.h"

#include <utility>

#include "Platform/Foundation/LoadableModule.h"
#include "Platform/Log/Logger.h"

namespace platform {

EvolutionCalendarModule::EvolutionCalendarModule(std::string moduleFile)
    : moduleFile_(std::move(moduleFile)) {}

EvolutionCalendarModule::~EvolutionCalendarModule() = default;

CalendarStore* EvolutionCalendarModule::store() {
    // Concurrent first callers wait here until the attempt ends, so store_ can be read afterwards
    // without a lock. A failed attempt that does not throw also uses up the flag, so later calls
    // do not retry.
    std::call_once(opened_, [this] {
        // Never closed: the store's threads and the GLib types the module registers live until exit.
        ModuleEntryPoint found = openModuleEntryPoint(moduleFile_, entryPointName);
        std::string failure = std::move(found.failure);
        if (found.symbol != nullptr) {
            store_.reset(reinterpret_cast<EntryPoint>(found.symbol)(&programLogHost()));
            // A symbol that was found can still return nullptr, as when the store's constructor
            // throws; the log line below then takes its reason from here.
            if (!store_) {
                failure = moduleEntryPointMissing(moduleFile_, entryPointName);
            }
        }
        if (!store_) {
            Logger("com.tamselvoice", "meeting").error("calendar store unavailable: {}", log::pub(failure));
        }
    });
    return store_.get();
}

CalendarAuthorization EvolutionCalendarModule::authorizationStatus() {
    CalendarStore* opened = store();
    return opened != nullptr ? opened->authorizationStatus() : CalendarAuthorization::denied;
}

bool EvolutionCalendarModule::requestFullAccess() {
    CalendarStore* opened = store();
    if (opened == nullptr) {
        // Throwing keeps this case apart from false, which an opened store returns when its
        // registry does not answer.
        throw CalendarStoreError("The calendar store could not be opened.");
    }
    return opened->requestFullAccess();
}

std::vector<EventCalendar> EvolutionCalendarModule::calendars() {
    CalendarStore* opened = store();
    return opened != nullptr ? opened->calendars() : std::vector<EventCalendar>{};
}

std::vector<EventOccurrence>
EvolutionCalendarModule::occurrences(Date start, Date end,
                                     const std::vector<std::string>& calendarIdentifiers) {
    CalendarStore* opened = store();
    return opened != nullptr ? opened->occurrences(start, end, calendarIdentifiers)
                             : std::vector<EventOccurrence>{};
}

std::unique_ptr<CalendarStore::Subscription> EvolutionCalendarModule::watch(Listener listener) {
    CalendarStore* opened = store();
    // On nullptr the listener is dropped without ever being called.
    return opened != nullptr ? opened->watch(std::move(listener)) : nullptr;
}

} // namespace platform
