#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace platform {

class WaylandConnection;

// Text committed whole into the focused field through the compositor's input method protocol (wlroots'
// zwp_input_method_manager_v2), where that field takes text input (GTK 3 and 4, foot, Firefox): the window
// gets the whole text as one event, where typed text costs it the work of a key press per character. The
// input method lives for one text only, so that the user's own input method is never kept off the seat;
// where that one holds it, nothing is committed. Thread-safe.
class WaylandInputMethod {
public:
    explicit WaylandInputMethod(std::shared_ptr<WaylandConnection> connection);

    bool isAvailable() const;
    // Commits `text` (UTF-8) once the compositor says the focused field takes text input, waiting at most
    // `patience` for that; false, with nothing sent, when it does not say so in time.
    bool commit(const std::string& text, std::chrono::milliseconds patience);

private:
    const std::shared_ptr<WaylandConnection> connection_;
};

} // namespace platform
