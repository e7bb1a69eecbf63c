#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace platform {
class X11Connection;
}

namespace tamsel::testing {

// The application a test types into: a window on its own connection to $DISPLAY, mapped and focused,
// that records the keys it is given. Keys are typed with XTest and named by virtual key codes. The
// connection survives the server's end, for tests that stop it.
class FocusedWindow {
public:
    // Null when it cannot open, with the reason in `whyNot`. A window class names its application.
    static std::unique_ptr<FocusedWindow> open(std::string& whyNot, const std::string& windowClass = {});
    ~FocusedWindow();
    FocusedWindow(const FocusedWindow&) = delete;
    FocusedWindow& operator=(const FocusedWindow&) = delete;

    void press(std::int64_t keyCode);
    void release(std::int64_t keyCode);
    // Presses the keys in order and releases them in reverse order.
    void chord(const std::vector<std::int64_t>& keyCodes);

    // The key presses the window got (as virtual key codes) up to and including the first press of
    // `marker`; the test fails when the marker does not arrive within a few seconds.
    std::vector<std::int64_t> pressesUntil(std::int64_t marker);
    // Every key event the window got, presses and releases, as "down 49" and "up 49" (virtual key codes,
    // "sent" after a copy another program sent), up to and including the first press of `marker`.
    std::vector<std::string> keysUntil(std::int64_t marker);

    // Asks the clipboard's owner for its text, as this window's application does on a paste, calling
    // `ownerTurn` while it waits (the owner's event loop, where the owner is the test itself); nullopt
    // when no text comes within a few seconds.
    std::optional<std::string> pasteClipboard(const std::function<void()>& ownerTurn);

private:
    FocusedWindow(std::unique_ptr<platform::X11Connection> connection, unsigned long window);
    void fake(std::int64_t keyCode, bool press);

    std::unique_ptr<platform::X11Connection> connection_;
    Display* display_;
    unsigned long window_;
};

} // namespace tamsel::testing
