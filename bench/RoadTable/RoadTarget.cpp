/*
 * Opens the windows that dictated words are delivered into and reads back what each one shows.
 * RoadTarget::open picks the command for a kind, and a helper starts it and hands it out once it
 * is ready for keys, or returns null with the reason in whyNot. A text window reports its content
 * over a pipe, while a terminal runs a reader whose file is polled. Text piles up in a target over
 * several deliveries, so a caller takes shown() first and then waits for that text plus the new
 * words. The time waitFor returns marks the end of a delivery.
 */
#include "bench/RoadTable/RoadTarget.h"

#include <cstring>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"

namespace tamsel::bench {
namespace {

using namespace std::chrono_literals;

// A text window that prints "ready" once its field has the focus and "text: " and its text on each
// change; open once the accessibility bus shows it as the only active application (GTK 4 says its field has
// the focus before the compositor gives its window the keyboard, and the window before it, closed, can
// still show as active a moment later).
class TextWindow final : public RoadTarget {
public:
    TextWindow(const std::vector<std::string>& command, const std::vector<std::string>& environment)
        : window_(command, environment) {}

    // Without `accessibleName` "ready" alone tells: Qt 5 on Xwayland says its field has the focus only once
    // its X window has the keyboard from the compositor.
    bool opened(const testing::PrivateDesktop& desktop, const std::string& accessibleName) {
        // The first line must be exactly "ready". This reads the same pipe as waitFor, so it has
        // to run first, or waitFor would swallow that line. The bus lists each active application
        // on a line of its own, so a second active one makes the text longer and the comparison
        // fails until it is gone.
        return window_.line(60s) == "ready" &&
               (accessibleName.empty() ||
                testing::waitUntil([&] { return desktop.activeApplications() == accessibleName + "\n"; }, 30s,
                                   100ms));
    }

    // The content as of the last line waitFor read, not a fresh look: changes the window has
    // printed since then stay in the pipe until the next waitFor.
    std::string shown() override { return shown_; }

    std::optional<Clock::time_point> waitFor(const std::string& wanted,
                                             std::chrono::milliseconds patience) override {
        // The whole content is compared, not just its end, so one missing or extra character keeps
        // the loop going. If the text already matches, nothing is read.
        const Clock::time_point end = Clock::now() + patience;
        while (shown_ != wanted) {
            // A window that stops changing has shown all it will.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            // Waits for the shorter of the time left and five seconds. With 30 s of patience and a
            // last change at 2 s, the wait gives up at about 7 s.
            const std::string line = window_.line(std::min<std::chrono::milliseconds>(left, 5s));
            if (line.empty()) {
                return std::nullopt;
            }
            if (line.rfind("text: ", 0) == 0) {
                // The text comes as a JSON string, which keeps content with line breaks on one
                // line of the pipe. Each report replaces the whole text rather than adding to it.
                shown_ = nlohmann::json::parse(line.substr(6)).get<std::string>();
            }
        }
        return Clock::now();
    }

private:
    testing::PipedProcess window_;
    std::string shown_;
};

// A terminal running the road table's reader, which appends what it reads to a file.
class Terminal final : public RoadTarget {
public:
    Terminal(const std::vector<std::string>& terminal, const testing::PrivateDesktop& desktop,
             const std::string& name)
        : read_(desktop.home() / (name + ".read")), ready_(desktop.home() / (name + ".ready")),
          log_(desktop.home() / (name + ".log")) {
        // Files from an earlier terminal of the same name on this desktop would otherwise make
        // opened() succeed at once and shown() start with old text.
        std::filesystem::remove(read_);
        std::filesystem::remove(ready_);
        std::vector<std::string> command = terminal;
        // The reader and its two paths go in as one argument, because the command ends in an
        // option that takes a whole shell command line.
        command.push_back("/usr/bin/python3 " + std::string(TERMINAL_READER) + " '" + read_.string() + "' '" +
                          ready_.string() + "'");
        process_ = testing::spawnProcess(command, {desktop.environment(), log_, {}});
    }
    ~Terminal() override { testing::stopProcess(process_); }

    bool opened() {
        // The file must have content as well as exist, since it can appear a moment before
        // anything is written to it.
        return testing::waitUntil(
            [&] { return std::filesystem::exists(ready_) && !testing::readFile(ready_).empty(); }, 60s, 50ms);
    }

    std::string shown() override { return std::filesystem::exists(read_) ? testing::readFile(read_) : ""; }
    // Why the terminal never ran its program: whether it ended, and its last complaint.
    std::string complaint() const {
        // Zeroed because waitid with WNOHANG also returns 0 while the child still runs, and si_pid
        // left at 0 is what tells the two apart.
        siginfo_t ended{};
        std::string why = "it runs on";
        // WNOWAIT leaves the ended child to be reaped later, so the destructor can still stop and
        // collect it.
        if (::waitid(P_PID, static_cast<id_t>(process_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid != 0) {
            // si_status holds the exit status after a normal exit and the signal number otherwise.
            why = ended.si_code == CLD_EXITED ? "it exited with status " + std::to_string(ended.si_status)
                                              : std::string("it ended on ") + ::strsignal(ended.si_status);
        }
        std::istringstream log(std::filesystem::exists(log_) ? testing::readFile(log_) : "");
        std::string last;
        for (std::string line; std::getline(log, line);) {
            if (line.find("err") != std::string::npos || line.find("warn") != std::string::npos) {
                last = line;
            }
        }
        return last.empty() ? why : why + ": \"" + last + "\"";
    }

    std::optional<Clock::time_point> waitFor(const std::string& wanted,
                                             std::chrono::milliseconds patience) override {
        const Clock::time_point end = Clock::now() + patience;
        std::string last = shown();
        // Counts from the start of the wait, so a terminal that shows nothing new at all is given
        // up after five seconds too, if patience lasts that long.
        Clock::time_point changed = Clock::now();
        while (Clock::now() < end) {
            const std::string now = shown();
            if (now == wanted) {
                return Clock::now();
            }
            if (now != last) {
                last = now;
                changed = Clock::now();
            } else if (Clock::now() - changed > 5s) {
                return std::nullopt;
            }
            // This pause bounds how late a match is noticed, so it adds only a few milliseconds to
            // a measured delivery.
            std::this_thread::sleep_for(2ms);
        }
        return std::nullopt;
    }

private:
    std::filesystem::path read_;
    std::filesystem::path ready_;
    std::filesystem::path log_;
    pid_t process_ = -1;
};

std::unique_ptr<RoadTarget> textWindow(const std::vector<std::string>& command,
                                       const testing::PrivateDesktop& desktop,
                                       const std::string& accessibleName, std::string& whyNot) {
    auto window = std::make_unique<TextWindow>(command, desktop.environment());
    if (!window->opened(desktop, accessibleName)) {
        // Asks the bus again, so the reason names whichever application was active instead.
        whyNot = "the window never had the keyboard (active: " + desktop.activeApplications() + ")";
        return nullptr;
    }
    return window;
}

std::unique_ptr<RoadTarget> terminal(const std::vector<std::string>& command,
                                     const testing::PrivateDesktop& desktop, const std::string& name,
                                     std::string& whyNot) {
    auto opened = std::make_unique<Terminal>(command, desktop, name);
    if (!opened->opened()) {
        // The complaint has to be taken while the terminal object lives, since destroying it stops
        // the process.
        whyNot = "the terminal never ran its program (" + opened->complaint() + ")";
        return nullptr;
    }
    return opened;
}

} // namespace

// This order is also the order of the runs and table rows when no target is named.
const std::vector<RoadTarget::Kind>& RoadTarget::kinds() {
    static const std::vector<Kind> all{Kind::gtk3,  Kind::gtk4,       Kind::waylandTerminal,
                                       Kind::xterm, Kind::lxterminal, Kind::qt5OnXwayland};
    return all;
}

std::string RoadTarget::name(Kind kind) {
    switch (kind) {
    case Kind::gtk3:
        return "GTK 3";
    case Kind::gtk4:
        return "GTK 4";
    case Kind::waylandTerminal:
        return "foot";
    case Kind::xterm:
        return "xterm (Xwayland)";
    case Kind::lxterminal:
        return "lxterminal";
    case Kind::qt5OnXwayland:
        return "Qt 5 (Xwayland)";
    }
    return {};
}

std::optional<RoadTarget::Kind> RoadTarget::fromOption(const std::string& option) {
    static const std::map<std::string, Kind> options{{"gtk3", Kind::gtk3},
                                                     {"gtk4", Kind::gtk4},
                                                     {"foot", Kind::waylandTerminal},
                                                     {"xterm", Kind::xterm},
                                                     {"lxterminal", Kind::lxterminal},
                                                     {"qt5", Kind::qt5OnXwayland}};
    // Gets values of other options too, such as "sway", so an unknown word is an ordinary answer
    // here and gives nullopt.
    const auto found = options.find(option);
    return found == options.end() ? std::nullopt : std::optional<Kind>(found->second);
}

std::unique_ptr<RoadTarget> RoadTarget::open(Kind kind, const testing::PrivateDesktop& desktop,
                                             std::string& whyNot) {
    switch (kind) {
    case Kind::gtk3:
        return textWindow({"/usr/bin/python3", GTK_TEXT_WINDOW}, desktop, "gtk-text-window.py", whyNot);
    case Kind::gtk4:
        return textWindow({"/usr/bin/python3", GTK4_TEXT_WINDOW}, desktop, "gtk4-text-window.py", whyNot);
    case Kind::qt5OnXwayland:
        // Forces Qt onto X11 through the environment, which puts the window on Xwayland in a
        // Wayland session. The empty name skips the bus check.
        return textWindow({"/usr/bin/env", "QT_QPA_PLATFORM=xcb", "/usr/bin/python3", QT5_TEXT_WINDOW},
                          desktop, "", whyNot);
    case Kind::waylandTerminal:
        return terminal({"foot", "sh", "-c"}, desktop, "foot", whyNot);
    case Kind::xterm:
        return terminal({"xterm", "-fn", "fixed", "-e", "sh", "-c"}, desktop, "xterm", whyNot);
    // With --no-remote the window belongs to the process started here instead of an lxterminal
    // already running, so stopping that process closes it.
    case Kind::lxterminal:
        // lxterminal runs its -e command through the shell itself.
        return terminal({"lxterminal", "--no-remote", "-e"}, desktop, "lxterminal", whyNot);
    }
    return nullptr;
}

} // namespace tamsel::bench
