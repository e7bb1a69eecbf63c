#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/Support/PipedProcess.h"
#include "tests/Support/PrivateDesktop.h"

namespace tamsel::bench {

// The app's delivery on one desktop (destination-probe's deliver-lines, a Qt program on the desktop's X
// server, Xvfb or Xwayland, with its back ends as the app chooses them there), one dictation's words at a
// time.
class RoadDelivery {
public:
    using Clock = std::chrono::steady_clock;

    // How one dictation's words went, as the delivery reports it.
    struct Outcome {
        // When the delivery started, by the monotonic clock both processes share.
        Clock::time_point started;
        // "pasted" or "copied"; empty when the delivery never answered.
        std::string result;
        // The road the words took ("portalTyping", "xwaylandPaste", ...) and why they were copied.
        std::string road;
        std::string copyCause;
    };

    // Starts the delivery on `desktop`; whyNot() says why it did not.
    explicit RoadDelivery(const testing::PrivateDesktop& desktop);

    const std::string& whyNot() const { return whyNot_; }
    // Delivers `text` and reads the report that follows.
    Outcome deliver(const std::string& text);
    // GNOME asks, in its own dialog, before an app may type: a first delivery with nobody to read it,
    // which shows the dialog, answered as a user answers it. False when it was not.
    bool answerRemoteDesktopDialog(const testing::PrivateDesktop& desktop);

private:
    std::unique_ptr<testing::PipedProcess> probe_;
    std::string whyNot_;
};

} // namespace tamsel::bench
