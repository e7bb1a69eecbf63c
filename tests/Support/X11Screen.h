#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class QImage;
// Xlib's own name for a connection; its header stays out of here, its macros (None, Bool) would break
// gtest and Qt.
struct _XDisplay;

namespace tamsel::testing {

// The screen of an X server as a person sees and works it: top-level windows found by title and read
// through Xlib, keys typed and clicks made with XTest, the clipboard read with xclip. Test fixtures take
// it in as a base, open it in SetUp and close it in TearDown, before their X server ends.
class X11Screen {
public:
    // A top-level window as the X server places it.
    struct ShownWindow {
        unsigned long id = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    X11Screen() = default;
    ~X11Screen();
    X11Screen(const X11Screen&) = delete;
    X11Screen& operator=(const X11Screen&) = delete;

    // Connects to `display` (":" and its number); false when it cannot.
    bool openScreen(const std::string& display);
    void closeScreen();
    _XDisplay* display() const { return display_; }

    // The viewable top-level window with that title (and that width and height, when given).
    std::optional<ShownWindow> shownWindow(const std::string& title, std::optional<int> width = std::nullopt,
                                           std::optional<int> height = std::nullopt);
    // The same, waited for up to 15 s.
    std::optional<ShownWindow> waitForWindow(const std::string& title,
                                             std::optional<int> width = std::nullopt,
                                             std::optional<int> height = std::nullopt);
    // A viewable top-level window that the owner's dialogs stand over (a sheet or an alert).
    std::optional<ShownWindow> shownDialogOf(unsigned long owner);
    // The viewable top-level windows no window manager places: pop-ups, menus, tray windows.
    std::vector<ShownWindow> shownPopups();

    // Gives the window the keyboard, as a window manager would on a click.
    void focus(unsigned long window);
    // A key press and release, with Control held when asked (`key` is an X keysym).
    void type(unsigned long key, bool control = false);
    // Letters, digits and spaces typed one key at a time, capitals with Shift.
    void typeText(const std::string& text);
    // A key held down for `duration`, then let go.
    void holdKey(unsigned long key, std::chrono::milliseconds duration);
    // A key pressed down, and let go, each on its own: a hold that lasts until something shows.
    void pressKey(unsigned long key);
    void releaseKey(unsigned long key);
    // The pointer brought to a point of the screen.
    void movePointer(int x, int y);
    // A left click at a point of the screen.
    void click(int x, int y);
    // A right click at a point of the screen.
    void rightClick(int x, int y);
    // The mouse wheel turned down `steps` times over a point of the screen.
    void scrollDown(int x, int y, int steps);

    // The clipboard's text as xclip reads it, in `target` (a MIME type) when given.
    std::string clipboard(const std::string& target = {});
    // The primary selection's text as xclip reads it.
    std::string primarySelection();
    // The colour at a point of a window, as 0xRRGGBB.
    unsigned long pixel(unsigned long window, int x, int y);
    // What the whole screen shows now.
    QImage screenImage();
    // The whole screen as `name`.png, for looking at: in $TAMSEL_SCREENSHOTS when that names a folder,
    // else in "screenshots" beside the test program. Returns the picture.
    QImage screenshot(const std::string& name);

private:
    // A key pressed and let go, with the `modifier` key held around it when given (both X keysyms).
    void tapKey(unsigned long key, std::optional<unsigned long> modifier);
    std::string readSelection(const std::string& selection, const std::string& target);
    void pressButton(int x, int y, unsigned button);

    _XDisplay* display_ = nullptr;
    std::string displayName_;
};

} // namespace tamsel::testing
