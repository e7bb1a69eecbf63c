#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/Support/AccessibilityBus.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// A Wayland desktop of one test's own, as its users' sessions run it but headless: one of the real
// compositors with its own runtime folder and Xwayland, a private session bus with the accessibility bus
// on it, and the desktop portal given only that desktop's back end (xdg-desktop-portal mixes back ends
// otherwise). The destructor stops everything it started.
class WaylandDesktop {
public:
    enum class Compositor {
        // sway with xdg-desktop-portal-wlr: a wlroots compositor.
        sway,
        // kwin_wayland with xdg-desktop-portal-kde: KDE Plasma's.
        kwin,
        // mutter with xdg-desktop-portal-gnome: GNOME's.
        mutter,
    };
    static constexpr int screenWidth = 1280;
    static constexpr int screenHeight = 800;

    // Starts the bus, the compositor and the portals, and waits until the portal answers. Null when any
    // cannot start, with the reason in `whyNot`; `missingProgram` tells that one of the programs is not
    // installed.
    static std::unique_ptr<WaylandDesktop> start(Compositor compositor, std::string& whyNot,
                                                 bool& missingProgram);
    ~WaylandDesktop();
    WaylandDesktop(const WaylandDesktop&) = delete;
    WaylandDesktop& operator=(const WaylandDesktop&) = delete;

    // "sway", "kwin" or "mutter", for test names and messages.
    static const char* name(Compositor compositor);
    Compositor compositor() const { return compositor_; }

    const std::filesystem::path& home() const { return home_.path(); }
    std::filesystem::path runtime() const { return home() / "runtime"; }
    // The compositor's socket name in the runtime folder.
    const std::string& waylandDisplay() const { return waylandDisplay_; }
    // Xwayland's ":" and display number.
    const std::string& xDisplay() const { return xDisplay_; }
    const std::string& busAddress() const { return bus_->address(); }
    // The variables a program started on this desktop needs: HOME and the XDG folders under the home,
    // the desktop's name, the session bus, the Wayland socket and Xwayland's display, and GTK and Qt on
    // Wayland (a program meant for Xwayland sets GDK_BACKEND=x11 or QT_QPA_PLATFORM=xcb after these).
    std::vector<std::string> environment() const;
    // The same, for a Qt program on Xwayland (the app, and the probes that deliver as it does).
    std::vector<std::string> xwaylandQtEnvironment() const;
    // Ends the compositor as a session that ends does (SIGTERM), and with it its Xwayland; the portals
    // stay. True once it has ended within `patience`.
    bool endCompositor(std::chrono::seconds patience);
    // What the compositor and the portals wrote, for a failing test's message.
    std::string logs() const;

    // Stops the portal's front end where it is, holding its name on the bus but answering nothing, or lets
    // it go on and answer what came meanwhile: a portal that answers late, as a session's first minute has.
    void holdPortal(bool held);

    // Whether a name is owned on the desktop's session bus now.
    bool busNameOwned(const std::string& name) const;
    // The names of the applications with an active window on the accessibility bus, a line each, as
    // the app reads which window the user is in.
    std::string activeApplications() const;

private:
    explicit WaylandDesktop(Compositor compositor) : compositor_(compositor) {}

    bool startCompositor(std::string& whyNot, bool& missingProgram);
    bool startPortals(std::string& whyNot, bool& missingProgram);
    // Waits for the file the compositor's first program writes: the Wayland socket name, DISPLAY and
    // XAUTHORITY.
    bool readAnnouncement(std::chrono::seconds patience, std::string& whyNot);
    // A program started on the desktop, its standard error in `log` under the home.
    pid_t launch(const std::vector<std::string>& command, const std::string& log,
                 const std::vector<std::string>& extra = {}) const;
    bool waitForBusName(const std::string& name, pid_t owner, std::chrono::seconds patience) const;

    Compositor compositor_;
    TemporaryDirectory home_;
    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<AccessibilityBus> accessibility_;
    std::string waylandDisplay_;
    std::string xDisplay_;
    std::string xAuthority_;
    pid_t compositorProcess_ = -1;
    // The session's first program, which mutter ends with, ends when this named pipe closes.
    int sessionLifeline_ = -1;
    // The portal back end, then xdg-desktop-portal itself.
    std::vector<pid_t> portals_;
};

} // namespace tamsel::testing
