#include "Platform/Desktop/EvolutionCalendarModule.h"

#include <dlfcn.h>
#include <utility>

#include "Platform/Log/LogStore.h"
#include "Platform/Log/Logger.h"

namespace platform {

namespace {

void recordInProgramLog(const LogEntry& entry) {
    LogStore& log = LogStore::shared();
    if (log.isEnabled(entry.type)) {
        log.record(entry);
    }
}

const EvolutionCalendarModule::Host programHost{&recordInProgramLog};

} // namespace

EvolutionCalendarModule::EvolutionCalendarModule(std::string moduleFile)
    : moduleFile_(std::move(moduleFile)) {}

EvolutionCalendarModule::~EvolutionCalendarModule() = default;

CalendarStore* EvolutionCalendarModule::store() {
    std::call_once(opened_, [this] {
        std::string failure;
        // Never closed: the store's threads and the GLib types the module registers live until exit.
        if (void* module = ::dlopen(moduleFile_.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            auto entry = reinterpret_cast<EntryPoint>(::dlsym(module, entryPointName));
            store_.reset(entry != nullptr ? entry(&programHost) : nullptr);
            if (!store_) {
                failure = moduleFile_ + " has no " + entryPointName;
            }
        } else {
            const char* error = ::dlerror();
            failure = error != nullptr ? error : moduleFile_;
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
    return opened != nullptr ? opened->watch(std::move(listener)) : nullptr;
}

} // namespace platform
