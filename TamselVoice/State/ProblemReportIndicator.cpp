/*
 * Keeps one process-wide hook and turns the evidence it delivers into the report's indicator text,
 * or gives a fixed line without a hook.
 */
#include "TamselVoice/State/ProblemReportIndicator.h"

#include <utility>

namespace tamsel::app {
namespace {

// Built on first use, so installing does not depend on the order in which other statics are set
// up.
ProblemReportIndicator::Hook& installedIndicatorHook() {
    static ProblemReportIndicator::Hook hook;
    return hook;
}

} // namespace

void ProblemReportIndicator::install(Hook hook) {
    installedIndicatorHook() = std::move(hook);
}

bool ProblemReportIndicator::isInstalled() {
    return static_cast<bool>(installedIndicatorHook());
}

void ProblemReportIndicator::section(std::function<void(std::string)> completion) {
    // Calls a copy, so a hook that gets replaced while it runs is not destroyed under itself.
    const Hook hook = installedIndicatorHook();
    if (!hook) {
        completion("Indicator: unavailable");
        return;
    }
    hook([completion = std::move(completion)](IndicatorEvidence evidence) {
        completion(evidence.rendered());
    });
}

} // namespace tamsel::app
