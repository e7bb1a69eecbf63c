#pragma once

#include <filesystem>
#include <memory>
#include <string>

class QMessageBox;

namespace tamsel::app {

// What the app shows instead of starting when its store cannot be opened: what is wrong and where the
// file is, which was left as it was. Quitting is all there is to do.
class StoreFailureWindow {
public:
    static constexpr const char* title = "Tamsel Voice can't open its data";

    // The window, not yet shown.
    static std::unique_ptr<QMessageBox> make(const std::string& reason, const std::filesystem::path& file);
    // Shows it and returns once the user has closed it.
    static void show(const std::string& reason, const std::filesystem::path& file);
};

} // namespace tamsel::app
