// The calendar module's entry point: the Evolution Data Server store for EvolutionCalendarModule.
#include "Platform/Desktop/EvolutionCalendarModule.h"
#include "Platform/Desktop/EvolutionDataServer/EvolutionCalendarStore.h"
#include "Platform/Log/ModuleLogHost.h"

extern "C" __attribute__((visibility("default"))) platform::CalendarStore*
tamsel_evolution_calendar_store(const platform::ModuleLogHost* host) {
    if (host == nullptr || host->record == nullptr) {
        return nullptr;
    }
    try {
        platform::forwardModuleLog(*host);
        return new platform::EvolutionCalendarStore();
    } catch (...) {
        return nullptr;
    }
}
