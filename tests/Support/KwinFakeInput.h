#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct org_kde_kwin_fake_input;
struct wl_display;
struct wl_registry;

namespace tamsel::testing {

class PrivateDesktop;

// Key presses injected into KWin as a keyboard would make them, through KDE's fake-input protocol
// (org_kde_kwin_fake_input), for a headless KWin that has no input device: its global shortcuts and its
// focused window take them as a user's. KWin offers the protocol only to a program a desktop entry names
// with it in X-KDE-Wayland-Interfaces, which the desktop fixture writes for the tests' own program.
class KwinFakeInput {
public:
    // Connects to the desktop's compositor and authenticates; null with the reason in `whyNot` when KWin
    // offers no fake input to this program or the connection fails.
    static std::unique_ptr<KwinFakeInput> connect(const PrivateDesktop& desktop, std::string& whyNot);
    ~KwinFakeInput();
    KwinFakeInput(const KwinFakeInput&) = delete;
    KwinFakeInput& operator=(const KwinFakeInput&) = delete;

    // Presses the keys in order and holds them (Linux input key codes, as <linux/input-event-codes.h>
    // names them); each has reached KWin when it returns. False once the connection broke.
    bool press(const std::vector<std::uint32_t>& keys);
    // Releases the keys in the reverse order.
    bool release(const std::vector<std::uint32_t>& keys);

private:
    KwinFakeInput() = default;
    bool key(std::uint32_t code, bool pressed);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    org_kde_kwin_fake_input* fakeInput_ = nullptr;
};

} // namespace tamsel::testing
