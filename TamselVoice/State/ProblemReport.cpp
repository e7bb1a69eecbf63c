// The report's entry points, the indicator hook, and what the header and log read from the machine.
#include "TamselVoice/State/ProblemReport.h"

#include <exception>
#include <utility>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Log/LogStore.h"
#include "Platform/Text/DateFormatter.h"
#include "Sonqua/Shared/Runtime/SystemInfo.h"
#include "TamselVoice/State/ProblemReportBody.h"
#include "TamselVoice/State/ProblemReportSender.h"

namespace tamsel::app {
namespace {

ProblemReport::IndicatorHook& installedIndicatorHook() {
    static ProblemReport::IndicatorHook hook;
    return hook;
}

} // namespace

void ProblemReport::setIndicator(IndicatorHook hook) {
    installedIndicatorHook() = std::move(hook);
}

bool ProblemReport::hasIndicator() {
    return static_cast<bool>(installedIndicatorHook());
}

void ProblemReport::indicatorSection(std::function<void(std::string)> completion) {
    const IndicatorHook hook = installedIndicatorHook();
    if (!hook) {
        completion("Indicator: unavailable");
        return;
    }
    hook([completion = std::move(completion)](IndicatorEvidence evidence) {
        completion(evidence.rendered());
    });
}

void ProblemReport::setEnvironment(Environment environment) {
    ProblemReportSender::setEnvironment(std::move(environment));
}

void ProblemReport::send(AppState& state, bool openMail,
                         std::function<void(std::optional<std::string> url)> completion) {
    ProblemReportSender::send(state, openMail, std::move(completion));
}

void ProblemReport::make(AppState& state, std::function<void(Report)> completion) {
    ProblemReportSender::make(state, std::move(completion));
}

std::string ProblemReport::body(const std::vector<std::string>& header, const std::string& indicator,
                                std::vector<std::string> log) {
    return ProblemReportBody::compose(header, indicator, std::move(log));
}

std::optional<std::string> ProblemReport::mailLink(const std::string& address, const std::string& body) {
    return ProblemReportBody::mailLink(address, body);
}

bool ProblemReport::isOneMailbox(std::string_view address) {
    return ProblemReportBody::isOneMailbox(address);
}

std::vector<std::string> ProblemReport::recentLog(const platform::LogStore& store, platform::Date now,
                                                  int processID) {
    std::vector<platform::LogEntry> entries;
    try {
        entries = store.entries(now.addingSeconds(-logSeconds), std::string("com.tamselvoice"));
    } catch (const std::exception& error) {
        return {std::string("Log unavailable: ") + error.what()};
    }
    // The log file also holds earlier runs and the command-line tool's entries.
    static const platform::DateFormatter time("HH:mm:ss", "en_US_POSIX");
    std::vector<std::string> lines;
    for (const platform::LogEntry& entry : entries) {
        if (entry.processID == processID) {
            lines.push_back(time.string(entry.date) + " " + entry.category + " " + entry.message);
        }
    }
    if (lines.size() > logLineLimit) {
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(logLineLimit));
    }
    return lines;
}

std::vector<std::string> ProblemReport::machineLines() {
    const platform::Bundle& bundle = platform::Bundle::main();
    const sonqua::SystemInfo::Host host = sonqua::SystemInfo::currentHost();
    return {"Tamsel Voice " + bundle.shortVersion().value_or("?") + " (" +
                bundle.buildVersion().value_or("?") + ")",
            host.operatingSystemVersion, host.cpuBrand.value_or("")};
}

} // namespace tamsel::app
