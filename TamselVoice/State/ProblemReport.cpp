// The report's entry points; each hands its work to the piece that does it.
#include "TamselVoice/State/ProblemReport.h"

#include <utility>

#include "TamselVoice/State/ProblemReportBody.h"
#include "TamselVoice/State/ProblemReportSender.h"

namespace tamsel::app {

// Replaces whatever hook was there; hasIndicator and indicatorSection read the same one.
void ProblemReport::setIndicator(ProblemReportIndicator::Hook hook) {
    ProblemReportIndicator::install(std::move(hook));
}

bool ProblemReport::hasIndicator() {
    return ProblemReportIndicator::isInstalled();
}

// With a hook installed, the hook decides when `completion` runs, so it must not rely on the
// caller's locals still being there.
void ProblemReport::indicatorSection(std::function<void(std::string)> completion) {
    ProblemReportIndicator::section(std::move(completion));
}

void ProblemReport::setEnvironment(ProblemReportEnvironment environment) {
    ProblemReportSender::setEnvironment(std::move(environment));
}

// `completion` may be empty, as it is by default, and is handed on unchecked.
void ProblemReport::send(AppState& state, bool openMail,
                         std::function<void(std::optional<std::string> url)> completion) {
    ProblemReportSender::send(state, openMail, std::move(completion));
}

void ProblemReport::make(AppState& state, std::function<void(ProblemReportMessage)> completion) {
    ProblemReportSender::make(state, std::move(completion));
}

// The log is taken by value and moved on, so a caller done with its lines can move them in without
// a copy.
std::string ProblemReport::body(const std::vector<std::string>& header, const std::string& indicator,
                                std::vector<std::string> log) {
    return ProblemReportBody::compose(header, indicator, std::move(log));
}

// Gives none exactly when isOneMailbox is false: "a@b,c@d" has a second '@' and so gets no link.
std::optional<std::string> ProblemReport::mailLink(const std::string& address, const std::string& body) {
    return ProblemReportBody::mailLink(address, body);
}

bool ProblemReport::isOneMailbox(std::string_view address) {
    return ProblemReportBody::isOneMailbox(address);
}

// Reads the given store directly, so an environment set through setEnvironment does not change the
// result. The same holds for machineLines.
std::vector<std::string> ProblemReport::recentLog(const platform::LogStore& store, platform::Date now,
                                                  int processID) {
    return ProblemReportEnvironment::readRecentLog(store, now, processID);
}

std::vector<std::string> ProblemReport::machineLines() {
    return ProblemReportEnvironment::readMachineLines();
}

} // namespace tamsel::app
