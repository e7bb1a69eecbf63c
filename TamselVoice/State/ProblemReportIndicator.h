#pragma once

#include <functional>
#include <string>

#include "TamselVoice/State/Indicator/IndicatorEvidence.h"

namespace tamsel::app {

// The indicator's part of the problem report, read through a hook that the app shell installs at
// start-up, since only the shell holds the indicator. Main thread only.
class ProblemReportIndicator {
public:
    // Gathers the indicator's evidence and hands it to its argument, on the main queue.
    using Hook = std::function<void(std::function<void(IndicatorEvidence)>)>;

    // Unset until installed; installing again replaces the earlier one.
    static void install(Hook hook);
    static bool isInstalled();

    // The evidence text, or "Indicator: unavailable" without a hook. `completion` runs once, at once
    // without a hook.
    static void section(std::function<void(std::string)> completion);
};

} // namespace tamsel::app
