#include "tests/Support/PrivateDesktop.h"

#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/Support/ChildProcess.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;

// Compositors start slowly on a loaded machine (KWin compiles its shaders, Xwayland its keymap).
constexpr auto startPatience = 60s;

const std::filesystem::path portalFiles = "/usr/share/xdg-desktop-portal/portals";
const std::filesystem::path portalFrontEnd = "/usr/libexec/xdg-desktop-portal";
constexpr const char* portalService = "org.freedesktop.portal.Desktop";

struct DesktopTraits {
    const char* currentDesktop;
    const char* portalFile;
    const char* portalProgram;
    const char* portalService;
};

// A Wayland desktop's; an X11 session has no portal and names no desktop.
DesktopTraits traits(PrivateDesktop::Session session) {
    switch (session) {
    case PrivateDesktop::Session::x11:
    case PrivateDesktop::Session::sway:
        return {"sway", "wlr.portal", "xdg-desktop-portal-wlr", "org.freedesktop.impl.portal.desktop.wlr"};
    case PrivateDesktop::Session::kwin:
        return {"KDE", "kde.portal", "xdg-desktop-portal-kde", "org.freedesktop.impl.portal.desktop.kde"};
    case PrivateDesktop::Session::mutter:
        break;
    }
    return {"GNOME", "gnome.portal", "xdg-desktop-portal-gnome", "org.freedesktop.impl.portal.desktop.gnome"};
}

// Portal back ends live in libexec, which Debian splits by architecture for some.
std::filesystem::path libexecProgram(const std::string& name) {
    for (const std::filesystem::path folder : {"/usr/libexec", "/usr/lib/x86_64-linux-gnu/libexec",
                                               "/usr/lib/aarch64-linux-gnu/libexec", "/usr/lib/libexec"}) {
        if (::access((folder / name).c_str(), X_OK) == 0) {
            return folder / name;
        }
    }
    return {};
}

} // namespace

const char* PrivateDesktop::name(Session session) {
    switch (session) {
    case Session::x11:
        return "x11";
    case Session::sway:
        return "sway";
    case Session::kwin:
        return "kwin";
    case Session::mutter:
        break;
    }
    return "mutter";
}

std::unique_ptr<PrivateDesktop> PrivateDesktop::start(const Options& options, std::string& whyNot,
                                                      bool& missingProgram) {
    missingProgram = false;
    std::unique_ptr<PrivateDesktop> desktop(new PrivateDesktop(options.session));
    const bool x11 = options.session == Session::x11;
    std::filesystem::create_directories(desktop->runtime());
    std::filesystem::permissions(desktop->runtime(), std::filesystem::perms::owner_all);
    if (x11) {
        const std::string screen = std::to_string(screenWidth(Session::x11)) + "x" +
                                   std::to_string(screenHeight(Session::x11)) + "x24";
        desktop->xvfb_ = XvfbServer::start({"-screen", "0", screen}, whyNot, missingProgram);
        if (!desktop->xvfb_) {
            return nullptr;
        }
        desktop->xDisplay_ = desktop->xvfb_->display();
    }
    // Services the portal starts on demand (the permission store that keeps restore tokens) come from the
    // bus, with the desktop's variables once the compositor runs. X11 has no portal, and there installed
    // services would start an accessibility bus where a test leaves it out.
    desktop->bus_ =
        PrivateBus::start(x11 ? PrivateBus::Services::none : PrivateBus::Services::installedSessionServices,
                          whyNot, missingProgram);
    if (!desktop->bus_) {
        return nullptr;
    }
    // Toolkits find the accessibility bus as they start, so it comes before any window or portal dialog.
    if (options.accessibilityBus) {
        desktop->accessibility_ = AccessibilityBus::start(
            desktop->busAddress(), desktop->home() / "atspi.log", whyNot, missingProgram);
        if (!desktop->accessibility_) {
            return nullptr;
        }
    }
    if (!x11 && (!desktop->startCompositor(whyNot, missingProgram) ||
                 !desktop->startPortals(whyNot, missingProgram))) {
        return nullptr;
    }
    if (options.entered) {
        desktop->enter();
    }
    return desktop;
}

PrivateDesktop::~PrivateDesktop() {
    for (auto portal = portals_.rbegin(); portal != portals_.rend(); ++portal) {
        // A held portal ends only once it runs again.
        ::kill(*portal, SIGCONT);
        stopProcess(*portal);
    }
    if (sessionLifeline_ >= 0) {
        ::close(sessionLifeline_);
    }
    // SIGTERM lets the compositor stop its Xwayland too.
    stopProcess(compositorProcess_, 10s);
}

bool PrivateDesktop::endCompositor(std::chrono::seconds patience) {
    if (compositorProcess_ <= 0 || ::kill(compositorProcess_, SIGTERM) != 0) {
        return false;
    }
    const bool ended = waitUntil(
        [&] { return ::waitpid(compositorProcess_, nullptr, WNOHANG) == compositorProcess_; }, patience);
    if (ended) {
        compositorProcess_ = -1;
    }
    return ended;
}

std::vector<std::string> PrivateDesktop::xwaylandQtEnvironment() const {
    // Of a variable given twice, the first counts.
    std::vector<std::string> variables{"QT_QPA_PLATFORM=xcb"};
    const std::vector<std::string> desktop = environment();
    variables.insert(variables.end(), desktop.begin(), desktop.end());
    return variables;
}

std::vector<std::string> PrivateDesktop::environment() const {
    std::vector<std::string> variables{
        "HOME=" + home().string(),
        "XDG_DATA_HOME=" + (home() / "data").string(),
        "XDG_CONFIG_HOME=" + (home() / "config").string(),
        "XDG_STATE_HOME=" + (home() / "state").string(),
        "XDG_CACHE_HOME=" + (home() / "cache").string(),
        "XDG_RUNTIME_DIR=" + runtime().string(),
        "DBUS_SESSION_BUS_ADDRESS=" + busAddress(),
        "DISPLAY=" + xDisplay_,
    };
    if (session_ == Session::x11) {
        variables.push_back("QT_QPA_PLATFORM=xcb");
        return variables;
    }
    const std::vector<std::string> wayland{
        "XDG_SESSION_TYPE=wayland",
        std::string("XDG_CURRENT_DESKTOP=") + traits(session_).currentDesktop,
        "WAYLAND_DISPLAY=" + waylandDisplay_,
        // mutter's Xwayland lets in only the programs that show its cookie.
        "XAUTHORITY=" + xAuthority_,
        "GDK_BACKEND=wayland",
        "QT_QPA_PLATFORM=wayland",
        // No session manager or settings daemon runs: GLib keeps its settings in memory.
        "GSETTINGS_BACKEND=memory",
    };
    variables.insert(variables.end(), wayland.begin(), wayland.end());
    return variables;
}

void PrivateDesktop::enter() {
    for (const std::string& variable : environment()) {
        const std::size_t equals = variable.find('=');
        entered_.set(variable.substr(0, equals), variable.substr(equals + 1));
    }
    entered_.set("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    // The accessibility bus is the one the desktop's session bus names.
    entered_.unset("AT_SPI_BUS_ADDRESS");
}

pid_t PrivateDesktop::launch(const std::vector<std::string>& command, const std::string& log,
                             const std::vector<std::string>& extra) const {
    std::vector<std::string> variables = extra;
    const std::vector<std::string> desktop = environment();
    variables.insert(variables.end(), desktop.begin(), desktop.end());
    return spawnProcess(command, {variables, home() / log, {}});
}

bool PrivateDesktop::startCompositor(std::string& whyNot, bool& missingProgram) {
    const std::filesystem::path announcement = home() / "session-started";
    // The first program of the session writes where it runs, which only the compositor knows, then
    // lives as long as the desktop: mutter ends with it. It reads a named pipe that only the fixture
    // writes to, which ends when the fixture closes it (mutter gives its program no input of ours).
    const std::filesystem::path lifeline = home() / "session-lifeline";
    if (::mkfifo(lifeline.c_str(), 0600) != 0 ||
        (sessionLifeline_ = ::open(lifeline.c_str(), O_RDWR | O_CLOEXEC)) < 0) {
        whyNot = "no pipe for the session";
        return false;
    }
    const std::filesystem::path session = home() / "session";
    writeFile(session,
              "#!/bin/sh\nprintf '%s\\n%s\\n%s\\n' \"$WAYLAND_DISPLAY\" \"$DISPLAY\" \"$XAUTHORITY\" > '" +
                  announcement.string() + ".partial'\nmv '" + announcement.string() + ".partial' '" +
                  announcement.string() + "'\nexec cat '" + lifeline.string() + "' > /dev/null\n");
    std::filesystem::permissions(session, std::filesystem::perms::owner_all);
    const std::string size =
        std::to_string(screenWidth(session_)) + "x" + std::to_string(screenHeight(session_));
    // The compositor names its own socket and display; the test's own must not leak into it.
    const std::vector<std::string> withoutDisplays{"env", "-u", "WAYLAND_DISPLAY", "-u", "DISPLAY"};
    // Xwayland (KWin's, and mutter before it starts one) refuses a socket folder without the mode a
    // desktop's /tmp/.X11-unix has: sticky and writable by all.
    struct stat sockets {};
    if (session_ != Session::x11 && ::stat("/tmp/.X11-unix", &sockets) == 0 &&
        (sockets.st_mode & 07777) != 01777) {
        ::chmod("/tmp/.X11-unix", 01777);
    }
    std::vector<std::string> command;
    std::vector<std::string> variables;
    switch (session_) {
    case Session::x11:
        break;
    case Session::sway:
        writeFile(home() / "sway.conf", "output HEADLESS-1 resolution " + size + "\nxwayland enable\nexec " +
                                            session.string() + "\n");
        // sway refuses to run as root; in a user namespace of its own it runs as an ordinary user, and
        // files and sockets stay the test's.
        command = {"unshare",
                   "--user",
                   "--map-user=1000",
                   "--map-group=1000",
                   "sway",
                   "--config",
                   (home() / "sway.conf").string()};
        variables = {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"};
        break;
    case Session::kwin: {
        // kwin_wayland carries a file capability that containers outside the bounding set refuse to
        // execute; a copy runs without it, and KWin needs none of it headless.
        const std::filesystem::path kwin = home() / "kwin_wayland";
        std::filesystem::copy_file("/usr/bin/kwin_wayland", kwin);
        // KWin offers its fake input (which the tests press keys through, as headless KWin has no
        // keyboard) only to the programs a desktop entry grants it to, as KDE's own remote-input tools.
        std::filesystem::create_directories(home() / "data" / "applications");
        writeFile(home() / "data" / "applications" / "tamsel-tests.desktop",
                  "[Desktop Entry]\nType=Application\nName=Tamsel Voice tests\nExec=" +
                      std::filesystem::canonical("/proc/self/exe").string() +
                      "\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n");
        command = {kwin.string(),   "--virtual",
                   "--xwayland",    "--no-lockscreen",
                   "--socket",      "wayland-tamsel",
                   "--width",       std::to_string(screenWidth(session_)),
                   "--height",      std::to_string(screenHeight(session_)),
                   session.string()};
        break;
    }
    case Session::mutter:
        command = {
            "mutter",         "--headless", "--wayland",     "--virtual-monitor", size, "--wayland-display",
            "wayland-tamsel", "--",         session.string()};
        break;
    }
    const std::string program = session_ == Session::sway   ? "sway"
                                : session_ == Session::kwin ? "kwin_wayland"
                                                            : "mutter";
    if (!programInstalled(program)) {
        missingProgram = true;
        whyNot = program + " is not installed";
        return false;
    }
    command.insert(command.begin(), withoutDisplays.begin(), withoutDisplays.end());
    compositorProcess_ = launch(command, "compositor.log", variables);
    if (compositorProcess_ < 0) {
        whyNot = "could not start " + program;
        return false;
    }
    return readAnnouncement(startPatience, whyNot);
}

bool PrivateDesktop::readAnnouncement(std::chrono::seconds patience, std::string& whyNot) {
    const std::filesystem::path announcement = home() / "session-started";
    const bool announced = waitUntil(
        [&] { return std::filesystem::exists(announcement) || !processRunning(compositorProcess_); },
        patience, 50ms);
    if (!announced || !std::filesystem::exists(announcement)) {
        whyNot = std::string(name(session_)) + " did not start: " + logs();
        return false;
    }
    std::istringstream lines(readFile(announcement));
    std::getline(lines, waylandDisplay_);
    std::getline(lines, xDisplay_);
    std::getline(lines, xAuthority_);
    if (waylandDisplay_.empty()) {
        whyNot = std::string(name(session_)) + " named no Wayland socket";
        return false;
    }
    return true;
}

bool PrivateDesktop::startPortals(std::string& whyNot, bool& missingProgram) {
    const DesktopTraits desktop = traits(session_);
    const std::filesystem::path backEnd = libexecProgram(desktop.portalProgram);
    if (backEnd.empty() || ::access(portalFrontEnd.c_str(), X_OK) != 0 ||
        !std::filesystem::exists(portalFiles / desktop.portalFile)) {
        missingProgram = true;
        whyNot = std::string(desktop.portalProgram) + " or xdg-desktop-portal is not installed";
        return false;
    }
    // Only this desktop's back end, so that the portal never answers with another desktop's.
    const std::filesystem::path portals = home() / "portals";
    std::filesystem::create_directories(portals);
    std::filesystem::copy_file(portalFiles / desktop.portalFile, portals / desktop.portalFile);
    const std::string portalFolder = "XDG_DESKTOP_PORTAL_DIR=" + portals.string();

    std::vector<std::string> update{"dbus-update-activation-environment"};
    for (const std::string& variable : environment()) {
        update.push_back(variable);
    }
    update.push_back(portalFolder);
    if (!runToSuccess(update, {{"DBUS_SESSION_BUS_ADDRESS=" + busAddress()}, home() / "portals.log", {}})) {
        whyNot = "the session bus took no activation environment";
        return false;
    }

    if (session_ == Session::sway) {
        // xdg-desktop-portal-wlr ends at once without a PipeWire server to share screens through.
        if (!programInstalled("pipewire")) {
            missingProgram = true;
            whyNot = "pipewire is not installed";
            return false;
        }
        const pid_t pipewire = launch({"pipewire"}, "portals.log");
        portals_.push_back(pipewire);
        if (!waitUntil([&] { return std::filesystem::exists(runtime() / "pipewire-0"); }, startPatience)) {
            whyNot = "pipewire did not come up: " + logs();
            return false;
        }
    }
    const pid_t implementation = launch({backEnd.string()}, "portals.log");
    portals_.push_back(implementation);
    if (!waitForBusName(desktop.portalService, implementation, startPatience)) {
        whyNot = std::string(desktop.portalProgram) + " did not come up: " + logs();
        return false;
    }
    const pid_t frontEnd = launch({portalFrontEnd.string()}, "portals.log", {portalFolder});
    portals_.push_back(frontEnd);
    if (!waitForBusName(portalService, frontEnd, startPatience)) {
        whyNot = "xdg-desktop-portal did not come up: " + logs();
        return false;
    }
    return true;
}

void PrivateDesktop::holdPortal(bool held, PortalPart part) {
    // The front end is the last of the portals started, the back end the one before it.
    const std::size_t fromEnd = part == PortalPart::frontEnd ? 1 : 2;
    if (portals_.size() >= fromEnd) {
        ::kill(portals_[portals_.size() - fromEnd], held ? SIGSTOP : SIGCONT);
    }
}

bool PrivateDesktop::busNameOwned(const std::string& name) const {
    // Asked of the bus itself: a call to the name would start an installed service of that name.
    const ProcessResult answer =
        runProcess("/usr/bin/dbus-send",
                   {"--bus=" + busAddress(), "--print-reply", "--dest=org.freedesktop.DBus",
                    "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name},
                   {});
    return answer.status == 0 && answer.output.find("boolean true") != std::string::npos;
}

std::string PrivateDesktop::activeApplications() const {
    constexpr const char* script = R"(import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi
desktop = Atspi.get_desktop(0)
for application in (desktop.get_child_at_index(i) for i in range(desktop.get_child_count())):
    frames = (application.get_child_at_index(j) for j in range(application.get_child_count()))
    if any(f.get_state_set().contains(Atspi.StateType.ACTIVE) for f in frames if f):
        print(application.get_name())
)";
    return runProcess("/usr/bin/python3", {"-c", script}, environmentChanges(environment())).output;
}

bool PrivateDesktop::waitForBusName(const std::string& name, pid_t owner,
                                    std::chrono::seconds patience) const {
    return waitUntil([&] { return !processRunning(owner) || busNameOwned(name); }, patience, 100ms) &&
           processRunning(owner);
}

std::string PrivateDesktop::logs() const {
    std::string text = xvfb_ ? "--- Xvfb\n" + xvfb_->log() : "";
    for (const char* log : {"compositor.log", "portals.log"}) {
        if (std::filesystem::exists(home() / log)) {
            text += std::string("--- ") + log + "\n" + readFile(home() / log);
        }
    }
    return text;
}

} // namespace tamsel::testing
