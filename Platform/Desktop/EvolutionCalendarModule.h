#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "Platform/Calendar/CalendarStore.h"
#include "Platform/Log/ModuleLogHost.h"

namespace platform {

// The user's calendars in Evolution Data Server (see EvolutionDataServer/EvolutionCalendarStore.h),
// whose client libraries live in a module of their own, opened on the first call, from any thread: they
// bring about fifteen shared libraries (the mail and security libraries EDS is built on among them) that
// the program would otherwise map and relocate at every start, before its first window. The module is
// never closed. When it cannot be opened, the store cannot be reached: access reads as denied, reads as
// empty, watching cannot tell, and a request for access fails; the reason is logged once.
class EvolutionCalendarModule final : public CalendarStore {
public:
    // `moduleFile` is found along the program's library path.
    explicit EvolutionCalendarModule(std::string moduleFile = moduleFileName);
    ~EvolutionCalendarModule() override;

    CalendarAuthorization authorizationStatus() override;
    bool requestFullAccess() override;
    std::vector<EventCalendar> calendars() override;
    std::vector<EventOccurrence> occurrences(Date start, Date end,
                                             const std::vector<std::string>& calendarIdentifiers) override;
    std::unique_ptr<Subscription> watch(Listener listener) override;

    static constexpr const char* moduleFileName = "libtamsel_evolution_calendar.so";

    // The C function the module exports: a new store (the caller owns it), or nullptr.
    using EntryPoint = CalendarStore* (*)(const ModuleLogHost* host);
    static constexpr const char* entryPointName = "tamsel_evolution_calendar_store";

private:
    // The module's store, made on the first call; nullptr when the module cannot be opened.
    CalendarStore* store();

    const std::string moduleFile_;
    std::once_flag opened_;
    std::unique_ptr<CalendarStore> store_;
};

} // namespace platform
