#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QMessageBox;

namespace tamsel::app {

// What a launch shows when another copy holds the app but did not take its request in time (it is stopped
// or hangs): which copy that is and how to end it, so that the launch does not end unseen. `holder` is
// its process id, when it could be told.
class SilentCopyWindow {
public:
    static constexpr const char* title = "Tamsel Voice is not answering";

    static std::string reason(std::optional<std::int64_t> holder);
    static std::string details(std::optional<std::int64_t> holder);
    // The window, not yet shown.
    static std::unique_ptr<QMessageBox> make(std::optional<std::int64_t> holder);
    // Shows it on top and runs the application until the user closes it or the application is asked to
    // exit.
    static void show(std::optional<std::int64_t> holder);
};

} // namespace tamsel::app
