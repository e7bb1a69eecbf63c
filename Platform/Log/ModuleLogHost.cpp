/*
 * Carries a module's log entries into the program's log through one function pointer. The program
 * hands out a host whose function records in its own store; the module adds a sink to its store
 * that calls this function.
 */
#include "Platform/Log/ModuleLogHost.h"

#include <memory>

#include "Platform/Log/LogSink.h"
#include "Platform/Log/LogStore.h"

namespace platform {

namespace {

void recordInProgramLog(const LogEntry& entry) {
    LogStore& log = LogStore::shared();
    // record() does not test the type itself, so the program's minimum has to be applied here.
    if (log.isEnabled(entry.type)) {
        log.record(entry);
    }
}

class HostLog final : public LogSink {
public:
    explicit HostLog(const ModuleLogHost& host) : record_(host.record) {}
    void write(const LogEntry& entry) noexcept override { record_(entry); }

private:
    // Copied from the host, which therefore need not outlive forwardModuleLog().
    void (*record_)(const LogEntry& entry);
};

} // namespace

const ModuleLogHost& programLogHost() {
    static const ModuleLogHost host{&recordInProgramLog};
    return host;
}

void forwardModuleLog(const ModuleLogHost& host) {
    // A local static is initialised once even under concurrent calls, so no second sink is added.
    static const bool forwarded = [&host] {
        LogStore& log = LogStore::shared();
        LogStore::Configuration configuration = log.configuration();
        // The lowest type lets every entry through to the host.
        configuration.minimumType = LogType::debug;
        configuration.writesRing = false;
        configuration.writesFile = false;
        log.setConfiguration(configuration);
        log.addSink(std::make_shared<HostLog>(host));
        return true;
    }();
    (void)forwarded;
}

} // namespace platform
