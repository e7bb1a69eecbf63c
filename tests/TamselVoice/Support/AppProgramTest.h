#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include <QImage>

#include "tests/Support/PrivateBus.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/XvfbServer.h"

// Xlib's own name for a connection; its header stays out of here, its macros would break gtest and Qt.
struct _XDisplay;

namespace tamsel::app::testing {

// Waits, polling every 50 ms, until `done` holds; false when `patience` runs out first.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds patience = std::chrono::milliseconds(15000));
// Two 0xRRGGBB colours whose channels lie within `tolerance` steps of each other.
bool pixelNear(unsigned long actual, unsigned long expected, int tolerance = 4);

// The desktop app's own program as a person uses it: on a private X server and session bus, with a home
// folder of its own, read through Xlib and driven by XTest key presses and clicks. Skips the test where
// Xvfb or the bus daemon is not installed.
class AppProgramTest : public ::testing::Test {
public:
    // A top-level window as the X server places it.
    struct ShownWindow {
        unsigned long id = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

protected:
    static constexpr int screenWidth = 1920;
    static constexpr int screenHeight = 1200;

    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& home() const { return home_.path(); }
    // The data folder of a build-tree program, where stores are filled before a launch.
    std::filesystem::path dataFolder() const;
    // Starts the program with its folders under the test's home, and the extra variables; its standard
    // error goes to `errorLog()`.
    void launch(const std::vector<std::string>& extraEnvironment = {});
    std::string errorLog() const;

    // The viewable top-level window with that title (and that width, when given).
    std::optional<ShownWindow> shownWindow(const std::string& title, std::optional<int> width = std::nullopt);
    // A viewable top-level window that the owner's dialogs stand over (a sheet or an alert).
    std::optional<ShownWindow> shownDialogOf(unsigned long owner);
    // Gives the window the keyboard, as a window manager would on a click.
    void focus(unsigned long window);
    // A key press and release, with Control held when asked (`key` is an X keysym).
    void type(unsigned long key, bool control = false);
    // Letters, digits and spaces typed one key at a time, capitals with Shift.
    void typeText(const std::string& text);
    // A left click at a point of the screen.
    void click(int x, int y);
    // The mouse wheel turned down `steps` times over a point of the screen.
    void scrollDown(int x, int y, int steps);
    // The clipboard's text as xclip reads it, in `target` (a MIME type) when given.
    std::string clipboard(const std::string& target = {});
    // The colour at a point of a window, as 0xRRGGBB.
    unsigned long pixel(unsigned long window, int x, int y);
    // What the whole screen shows now.
    QImage screenImage();
    // The whole screen as `name`.png, for looking at: in $TAMSEL_SCREENSHOTS when that names a folder,
    // else in the working directory. Returns the picture.
    QImage screenshot(const std::string& name);

    _XDisplay* display() const { return display_; }

private:
    tamsel::testing::TemporaryDirectory home_;
    std::unique_ptr<tamsel::testing::XvfbServer> xvfb_;
    std::unique_ptr<tamsel::testing::PrivateBus> bus_;
    _XDisplay* display_ = nullptr;
    pid_t app_ = -1;
};

} // namespace tamsel::app::testing
