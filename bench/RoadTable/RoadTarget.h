#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/Support/PipedProcess.h"
#include "tests/Support/PrivateDesktop.h"

namespace tamsel::bench {

// A window of another program that dictations go into, opened on one desktop with the keyboard focus: one
// of the tests' own text windows (GTK 3, GTK 4, Qt 5 on Xwayland) or a terminal running a prompt that
// shows nothing (foot, xterm on Xwayland, lxterminal).
class RoadTarget {
public:
    using Clock = std::chrono::steady_clock;

    enum class Kind { gtk3, gtk4, waylandTerminal, xterm, lxterminal, qt5OnXwayland };
    static const std::vector<Kind>& kinds();
    static std::string name(Kind kind);
    // The short name the road table's options take ("gtk3", "gtk4", "foot", "xterm", "lxterminal", "qt5").
    static std::optional<Kind> fromOption(const std::string& option);
    // Whether it is a client of the desktop's Xwayland, which the clipboard reaches only while it has the
    // keyboard.
    static bool onXwayland(Kind kind) { return kind == Kind::xterm || kind == Kind::qt5OnXwayland; }

    // Opens it and waits until it has the keyboard; null with the reason in `whyNot` when it never does.
    static std::unique_ptr<RoadTarget> open(Kind kind, const testing::PrivateDesktop& desktop,
                                            std::string& whyNot);
    virtual ~RoadTarget() = default;

    // All it shows: its field's text, or what its terminal's program read.
    virtual std::string shown() = 0;
    // Waits until it shows `wanted`; when it does, the time it first did. Otherwise nothing once it has
    // shown the same for a while or `patience` ran out.
    virtual std::optional<Clock::time_point> waitFor(const std::string& wanted,
                                                     std::chrono::milliseconds patience) = 0;
};

} // namespace tamsel::bench
