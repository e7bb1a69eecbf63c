#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace tamsel::app {

// The app's command line, read before anything starts: --help and --version answer and end the process,
// so they need no display and never reach a copy already running; --login-item is the session's
// autostart; Qt's own options (-platform, -style, -session…, with one or two dashes) are left to Qt.
// Anything else is refused with the usage.
struct LaunchOptions {
    // Exit statuses of an answered command line.
    static constexpr int success = 0;
    static constexpr int usage = 2;

    static const std::string usageText;

    // The status to end with when the command line is answered here (the answer written to `output`, a
    // refusal with the usage to `errors`); nullopt when the app should start.
    static std::optional<int> answer(int argc, char** argv, std::ostream& output, std::ostream& errors);
};

} // namespace tamsel::app
