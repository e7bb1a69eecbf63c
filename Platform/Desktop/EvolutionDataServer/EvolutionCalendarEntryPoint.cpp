// The calendar module's entry point: the Evolution Data Server store for EvolutionCalendarModule.
#include "Platform/Desktop/EvolutionCalendarModule.h"
#include "Platform/Desktop/EvolutionDataServer/EvolutionCalendarStore.h"
#include "Platform/Log/LogStore.h"

namespace {

// The module's own log keeps nothing itself and hands every entry to the program's, which decides what
// it keeps.
class ProgramLog final : public platform::LogSink {
public:
    explicit ProgramLog(const platform::EvolutionCalendarModule::Host& host) : record_(host.record) {}
    void write(const platform::LogEntry& entry) noexcept override { record_(entry); }

private:
    void (*record_)(const platform::LogEntry& entry);
};

} // namespace

extern "C" __attribute__((visibility("default"))) platform::CalendarStore*
tamsel_evolution_calendar_store(const platform::EvolutionCalendarModule::Host* host) {
    if (host == nullptr || host->record == nullptr) {
        return nullptr;
    }
    try {
        static const bool logForwarded = [host] {
            platform::LogStore& log = platform::LogStore::shared();
            platform::LogStore::Configuration configuration = log.configuration();
            configuration.minimumType = platform::LogType::debug;
            configuration.writesRing = false;
            configuration.writesFile = false;
            log.setConfiguration(configuration);
            log.addSink(std::make_shared<ProgramLog>(*host));
            return true;
        }();
        (void)logForwarded;
        return new platform::EvolutionCalendarStore();
    } catch (...) {
        return nullptr;
    }
}
