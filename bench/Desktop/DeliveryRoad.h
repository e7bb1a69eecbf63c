#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/Support/PipedProcess.h"

namespace tamsel::bench {

// A GTK 3 window and the app's delivery (destination-probe's deliver-lines) on one desktop, the delivery's
// back ends as the app chooses them there.
class DeliveryRoad {
public:
    using Clock = std::chrono::steady_clock;

    // When one text went: the delivery's start, when the words went out, when the window showed them all;
    // the road they took, and the longest the delivery's application thread went without turning its
    // event loop meanwhile, and before, since the delivery before ended, with no delivery under way.
    struct Delivered {
        Clock::time_point started;
        Clock::time_point sent;
        Clock::time_point shown;
        std::string road;
        std::chrono::duration<double, std::milli> longestMainStall{};
        std::chrono::duration<double, std::milli> longestIdleStall{};
    };

    // Starts the delivery with `probeVariables` before the desktop's `environment`, then the window.
    // `commandsName`, when given, has the delivery serve `tamsel dictation` as the app of that name does.
    // `answersDialog`, when given, is a command that answers the desktop's permission dialog: it starts
    // with a first delivery, which asks for the permission, before the window opens (GNOME's seat has no
    // keyboard to focus a window with until then).
    DeliveryRoad(const std::vector<std::string>& environment, const std::vector<std::string>& probeVariables,
                 const std::optional<std::string>& commandsName = std::nullopt,
                 const std::vector<std::string>& answersDialog = {});

    // Why the road cannot be measured; empty when it can, and after a failed delivery, why it failed where
    // the delivery said.
    const std::string& whyNot() const { return whyNot_; }

    // Delivers `text` and waits for the window to show it after what it showed before; nothing when it
    // never does.
    std::optional<Delivered> deliver(const std::string& text);
    // Waits for the delivery to take `command` ("start", "stop") through the bus.
    bool awaitCommand(const std::string& command);

private:
    std::unique_ptr<testing::PipedProcess> probe_;
    std::unique_ptr<testing::PipedProcess> window_;
    std::string shown_;
    std::string whyNot_;
};

} // namespace tamsel::bench
