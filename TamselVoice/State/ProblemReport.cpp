#include "TamselVoice/State/ProblemReport.h"

#include <utility>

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

} // namespace tamsel::app
