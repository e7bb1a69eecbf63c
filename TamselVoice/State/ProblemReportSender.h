#pragma once

#include <functional>
#include <optional>
#include <string>

#include "TamselVoice/State/ProblemReportEnvironment.h"
#include "TamselVoice/State/ProblemReportMessage.h"

namespace tamsel::app {

class AppState;

// Makes the report from the app's condition through the process-wide environment, and sends it: the
// clipboard, the notice that says so, and the mail draft. Main thread only.
class ProblemReportSender {
public:
    static constexpr int noticeSeconds = 5;

    // Replaces the process-wide environment; an empty one restores the app's own.
    static void setEnvironment(ProblemReportEnvironment environment);
    static void make(AppState& state, std::function<void(ProblemReportMessage)> completion);
    static void send(AppState& state, bool openMail,
                     std::function<void(std::optional<std::string> url)> completion);
};

} // namespace tamsel::app
