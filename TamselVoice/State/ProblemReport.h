#pragma once

#include <functional>
#include <string>

#include "TamselVoice/State/Indicator/IndicatorEvidence.h"

namespace tamsel::app {

// The problem report's hooks into the rest of the app. Main thread only.
class ProblemReport {
public:
    // Gathers the indicator's evidence and hands it to its argument, on the main queue.
    using IndicatorHook = std::function<void(std::function<void(IndicatorEvidence)>)>;

    // Unset until the app shell installs it at start-up; installing again replaces the earlier one.
    static void setIndicator(IndicatorHook hook);
    static bool hasIndicator();

    // The indicator's part of the report body: the evidence text, or "Indicator: unavailable" without a
    // hook. `completion` runs once, at once without a hook.
    static void indicatorSection(std::function<void(std::string)> completion);
};

} // namespace tamsel::app
