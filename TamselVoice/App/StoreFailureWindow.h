#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Core/Store/StoreOpenError.h"

class QMessageBox;

namespace platform {
class SingleInstance;
}

namespace tamsel::app {

// What the app shows instead of starting when its store cannot be opened: what is wrong, where the file
// is, which was left as it was, and what the user can do about it. Quitting is all the window does; a
// later launch of the app brings it to the front.
class StoreFailureWindow {
public:
    static constexpr const char* title = "Tamsel Voice can't open its data";

    // The window, not yet shown. `refusal` is the store's, when it refused the file; none for another
    // failure.
    static std::unique_ptr<QMessageBox> make(const std::string& reason, const std::filesystem::path& file,
                                             std::optional<StoreOpenError::Case> refusal);
    // Shows it on top and runs the application until the user closes it or the application is asked to
    // exit; the reopens `instance` is handed meanwhile raise it.
    static void show(const std::string& reason, const std::filesystem::path& file,
                     std::optional<StoreOpenError::Case> refusal, platform::SingleInstance& instance);
    // Where the file is and what to do next, below the reason.
    static std::string details(const std::filesystem::path& file,
                               std::optional<StoreOpenError::Case> refusal);
};

} // namespace tamsel::app
