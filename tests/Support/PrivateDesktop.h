#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/Support/AccessibilityBus.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/XvfbServer.h"

namespace tamsel::testing {

// A desktop session of one test's own, for the app and the programs the test starts on it: a display
// server (Xvfb, or one of the real Wayland compositors headless, with its own Xwayland), a private session
// bus with the accessibility bus on it, and a home whose XDG folders and runtime folder are its own. A
// Wayland session also has the desktop portal, given only that desktop's back end (xdg-desktop-portal
// mixes back ends otherwise). The destructor stops everything it started.
class PrivateDesktop {
public:
    enum class Session {
        // An X server with no window manager.
        x11,
        // sway with xdg-desktop-portal-wlr: a wlroots compositor.
        sway,
        // kwin_wayland with xdg-desktop-portal-kde: KDE Plasma's.
        kwin,
        // mutter with xdg-desktop-portal-gnome: GNOME's.
        mutter,
    };

    struct Options {
        Session session = Session::x11;
        // at-spi2-core's accessibility bus on the session bus, as a user's desktop has it; a test of what a
        // program does without one, or with a stand-in of its own, leaves it out.
        bool accessibilityBus = true;
        // This process's own variables point at the desktop while it lives (see environment()), with Qt's
        // accessibility on, as an assistive technology switches it on: for tests that start the tools
        // beside them with their own environment and read what those show.
        bool entered = false;
    };

    // The screen's size: Xvfb's one screen, or the compositor's one output.
    static constexpr int screenWidth(Session session) { return session == Session::x11 ? 1920 : 1280; }
    static constexpr int screenHeight(Session session) { return session == Session::x11 ? 1200 : 800; }

    // Starts the buses, the display server and, on Wayland, the portals, and waits until each answers.
    // Null when any cannot start, with the reason in `whyNot`; `missingProgram` tells that one of the
    // programs is not installed. In a test, TAMSEL_START_OR_SKIP starts it.
    static std::unique_ptr<PrivateDesktop> start(const Options& options, std::string& whyNot,
                                                 bool& missingProgram);
    ~PrivateDesktop();
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    // "x11", "sway", "kwin" or "mutter", for test names and messages.
    static const char* name(Session session);
    Session session() const { return session_; }

    const std::filesystem::path& home() const { return home_.path(); }
    std::filesystem::path runtime() const { return home() / "runtime"; }
    // The compositor's socket name in the runtime folder; empty on X11.
    const std::string& waylandDisplay() const { return waylandDisplay_; }
    // ":" and the display number of the X server, or of the compositor's Xwayland.
    const std::string& xDisplay() const { return xDisplay_; }
    const std::string& busAddress() const { return bus_->address(); }
    // The variables a program started on this desktop needs: HOME and the XDG folders under the home, the
    // session bus and the X display; on X11 Qt on xcb; on Wayland also the session's type and desktop's
    // name, the Wayland socket and Xwayland's cookie, and GTK and Qt on Wayland (a program meant for
    // Xwayland sets GDK_BACKEND=x11 or QT_QPA_PLATFORM=xcb before these).
    std::vector<std::string> environment() const;
    // The same, for a Qt program on the X server (the app, and the probes that deliver as it does).
    std::vector<std::string> xwaylandQtEnvironment() const;
    // What the display server and the portals wrote, for a failing test's message.
    std::string logs() const;

    // Ends the compositor as a session that ends does (SIGTERM), and with it its Xwayland; the portals
    // stay. True once it has ended within `patience`.
    bool endCompositor(std::chrono::seconds patience);
    // Stops the portal's front end (or the desktop's back end behind it) where it is, holding its name on
    // the bus but answering nothing, or lets it go on and answer what came meanwhile: a portal that answers
    // late, as a session's first minute has.
    enum class PortalPart { frontEnd, backEnd };
    void holdPortal(bool held, PortalPart part = PortalPart::frontEnd);

    // Whether a name is owned on the desktop's session bus now.
    bool busNameOwned(const std::string& name) const;
    // The names of the applications with an active window on the accessibility bus, a line each, as
    // the app reads which window the user is in.
    std::string activeApplications() const;

private:
    explicit PrivateDesktop(Session session) : session_(session) {}

    bool startCompositor(std::string& whyNot, bool& missingProgram);
    bool startPortals(std::string& whyNot, bool& missingProgram);
    // Waits for the file the compositor's first program writes: the Wayland socket name, DISPLAY and
    // XAUTHORITY.
    bool readAnnouncement(std::chrono::seconds patience, std::string& whyNot);
    // A program started on the desktop, its standard error in `log` under the home.
    pid_t launch(const std::vector<std::string>& command, const std::string& log,
                 const std::vector<std::string>& extra = {}) const;
    bool waitForBusName(const std::string& name, pid_t owner, std::chrono::seconds patience) const;
    void enter();

    Session session_;
    TemporaryDirectory home_;
    // The X server of an X11 session; a Wayland session's is the compositor's Xwayland.
    std::unique_ptr<XvfbServer> xvfb_;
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
    ScopedEnvironment entered_;
};

} // namespace tamsel::testing
