// How long the app takes from its start to its first window on a long-time user's store (10,000
// dictations, 1,000 meetings), to that window's first painted frame, and with --login-item to its tray
// item's registration, beside a minimal Qt Widgets program's first window and first frame; and the share
// of a core each uses at rest, window shown or hidden. Each run starts the program afresh on a private X
// server and bus.
//
// Compiled on its own: Xlib's macros clash with the other files of a batch.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Core/Model/Dictation.h"
#include "Core/Model/Meeting.h"
#include "Core/Store/Store.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"
#include "bench/TamselVoice/OffscreenBenchApplication.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/XvfbServer.h"
#include "tests/TamselVoice/App/FakeStatusNotifierWatcher.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int startupDictationCount = 10'000;
constexpr int startupMeetingCount = 1'000;

// A home whose data folder holds the long-time user's store; made once.
const tamsel::testing::TemporaryDirectory& startupHome() {
    static const std::unique_ptr<tamsel::testing::TemporaryDirectory> home = [] {
        auto owned = std::make_unique<tamsel::testing::TemporaryDirectory>();
        const tamsel::testing::TemporaryDirectory& directory = *owned;
        const tamsel::Store store(directory.path() / "data" / "com.tamselvoice.app.dev");
        const std::int64_t day = 86'400'000;
        for (int index = 0; index < startupDictationCount; ++index) {
            tamsel::Dictation dictation;
            dictation.id = platform::UUID::random();
            dictation.createdAt =
                platform::Date::fromMillisecondsSince1970(1'700'000'000'000 + index * 60'000LL);
            dictation.rawText = "so the budget review is next week okay";
            dictation.cleanText = "So the budget review is next week, okay.";
            dictation.durationMs = 4000;
            store.insert(dictation);
        }
        for (int index = 0; index < startupMeetingCount; ++index) {
            tamsel::Meeting meeting;
            meeting.id = platform::UUID::random();
            meeting.startedAt = platform::Date::fromMillisecondsSince1970(1'700'000'000'000 + index * day);
            meeting.endedAt =
                platform::Date::fromMillisecondsSince1970(1'700'000'000'000 + index * day + 1'800'000);
            meeting.title = "Weekly sync " + std::to_string(index);
            meeting.state = tamsel::Meeting::State::ready;
            const std::filesystem::path stem = directory.path() / meeting.id.uuidString();
            meeting.you = tamsel::Meeting::Channel{stem.string() + "-you.wav", 0, 0, 0};
            meeting.others = tamsel::Meeting::Channel{stem.string() + "-others.wav", 0, 0, 0};
            store.insert(meeting);
        }
        return owned;
    }();
    return *home;
}

struct StartupDesktop {
    std::unique_ptr<tamsel::testing::XvfbServer> xvfb;
    std::unique_ptr<tamsel::testing::PrivateBus> bus;
    std::unique_ptr<tamsel::app::testing::FakeStatusNotifierWatcher> watcher;
    Display* display = nullptr;
    std::string whyNot;

    StartupDesktop() {
        // The same application as the widget benchmarks beside it, whichever of them runs first.
        tamsel::app::bench::ensureOffscreenBenchApplication();
        bool missing = false;
        xvfb = tamsel::testing::XvfbServer::start({"-screen", "0", "1920x1200x24"}, whyNot, missing);
        bus = tamsel::testing::PrivateBus::start(whyNot, missing);
        // Windows come and go while the tree is read; a vanished one is no error here.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        if (xvfb && bus) {
            watcher = tamsel::app::testing::FakeStatusNotifierWatcher::start(bus->address());
            display = XOpenDisplay(xvfb->display().c_str());
        }
    }
    ~StartupDesktop() {
        if (display) {
            XCloseDisplay(display);
        }
    }
    bool ready() const { return display && watcher; }

    // A top-level window is on screen (the helper windows Qt makes stay unmapped).
    bool windowShown() const {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        bool shown = false;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned index = 0; index < count && !shown; ++index) {
                XWindowAttributes attributes{};
                shown = XGetWindowAttributes(display, children[index], &attributes) &&
                        attributes.map_state == IsViewable;
            }
            XFree(children);
        }
        return shown;
    }

    // A top-level window on screen has drawn its first frame: a point near its left edge, below the
    // menu bar (the app's sidebar, the bare window's background), is no longer the black the server
    // leaves in a window that has not painted.
    bool windowPainted() const {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        bool painted = false;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned index = 0; index < count && !painted; ++index) {
                XWindowAttributes attributes{};
                if (!XGetWindowAttributes(display, children[index], &attributes) ||
                    attributes.map_state != IsViewable || attributes.width < 100 || attributes.height < 400) {
                    continue;
                }
                if (XImage* image = XGetImage(display, children[index], 24, 300, 1, 1, AllPlanes, ZPixmap)) {
                    painted = (XGetPixel(image, 0, 0) & 0xffffff) != 0;
                    XDestroyImage(image);
                }
            }
            XFree(children);
        }
        return painted;
    }
};

std::string builtProgram(const std::string& relative) {
    return (platform::executablePath().parent_path() / relative).lexically_normal().string();
}

// The app under test: this tree's build, or the one TAMSEL_BENCH_APP names, so that one run can time a
// copy of an earlier build beside this one.
std::string appProgram() {
    const char* other = std::getenv("TAMSEL_BENCH_APP");
    return other && *other ? std::string(other) : builtProgram(TAMSEL_VOICE_EXECUTABLE);
}

// A program started on a private desktop with `home` as its home, stopped when this goes.
class StartedProgram {
public:
    StartedProgram(const StartupDesktop& desktop, const tamsel::testing::TemporaryDirectory& home,
                   const std::vector<std::string>& command)
        : home_(home) {
        std::filesystem::remove_all(home.path() / "runtime");
        std::filesystem::create_directories(home.path() / "runtime");
        std::filesystem::permissions(home.path() / "runtime", std::filesystem::perms::owner_all);
        tamsel::testing::SpawnOptions options;
        options.environment = {
            "HOME=" + home.path().string(),
            "XDG_DATA_HOME=" + (home.path() / "data").string(),
            "XDG_CONFIG_HOME=" + (home.path() / "config").string(),
            "XDG_STATE_HOME=" + (home.path() / "state").string(),
            "XDG_CACHE_HOME=" + (home.path() / "cache").string(),
            "XDG_RUNTIME_DIR=" + (home.path() / "runtime").string(),
            "DBUS_SESSION_BUS_ADDRESS=" + desktop.bus->address(),
            "DISPLAY=" + desktop.xvfb->display(),
            "QT_QPA_PLATFORM=xcb",
            "REGISTRY_URL=http://127.0.0.1:9",
        };
        options.errorLog = home.path() / "stderr.log";
        process_ = tamsel::testing::spawnProcess(command, options);
    }
    ~StartedProgram() { tamsel::testing::stopProcess(process_); }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    pid_t process() const { return process_; }

    // Waits a minute at most for `arrived`; when it never comes, prints the program's logs.
    bool awaited(const std::function<bool()>& arrived) const {
        const Clock::time_point start = Clock::now();
        bool appeared = false;
        while (!(appeared = arrived()) && Clock::now() - start < 60s) {
            std::this_thread::sleep_for(2ms);
        }
        if (!appeared) {
            std::fprintf(
                stderr, "%s\n%s\n", tamsel::testing::readFile(home_.path() / "stderr.log").c_str(),
                tamsel::testing::readFile(home_.path() / "state/com.tamselvoice.app.dev/tamsel.log").c_str());
        }
        return appeared;
    }

private:
    const tamsel::testing::TemporaryDirectory& home_;
    pid_t process_ = -1;
};

// The processor time a process has used, all its threads, user and system.
double cpuSeconds(pid_t process) {
    std::ifstream file("/proc/" + std::to_string(process) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name, in parentheses, may hold spaces; the state is the third field, the user and
    // system times the fourteenth and fifteenth.
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string skipped;
    for (int field = 3; field < 14; ++field) {
        fields >> skipped;
    }
    long long user = 0;
    long long system = 0;
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Starts `command` on a fresh desktop, times it until `arrived`, ends it.
// What a run waits for.
enum class Arrival { window, paintedWindow, trayItem };

bool arrived(const StartupDesktop& desktop, Arrival arrival) {
    switch (arrival) {
    case Arrival::window:
        return desktop.windowShown();
    case Arrival::paintedWindow:
        return desktop.windowPainted();
    case Arrival::trayItem:
        return !desktop.watcher->registeredItems().empty();
    }
    return false;
}

void timeUntil(benchmark::State& state, std::vector<std::string> command, Arrival arrival) {
    // Made before the clock starts: the first run would otherwise time the writing of the store.
    const tamsel::testing::TemporaryDirectory& home = startupHome();
    for (auto _ : state) {
        StartupDesktop desktop;
        if (!desktop.ready()) {
            state.SkipWithError(desktop.whyNot.empty() ? "no private desktop" : desktop.whyNot.c_str());
            return;
        }
        const Clock::time_point start = Clock::now();
        const StartedProgram program(desktop, home, command);
        const bool appeared = program.awaited([&] { return arrived(desktop, arrival); });
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Beside the wall time, which other work on the machine stretches: the processor time the program
        // had used by then.
        const double used = cpuSeconds(program.process());
        if (!appeared) {
            state.SkipWithError("nothing appeared within a minute");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["cpu_ms"] = 1000 * used;
    }
}

// Starts `command` on a fresh desktop with `home`, lets it settle once `arrived`, and reports the share of
// one core it then uses over 20 seconds with nothing happening.
void cpuAtRest(benchmark::State& state, const tamsel::testing::TemporaryDirectory& home,
               std::vector<std::string> command, bool tray) {
    for (auto _ : state) {
        StartupDesktop desktop;
        if (!desktop.ready()) {
            state.SkipWithError(desktop.whyNot.empty() ? "no private desktop" : desktop.whyNot.c_str());
            return;
        }
        const StartedProgram program(desktop, home, command);
        if (!program.awaited(
                [&] { return tray ? !desktop.watcher->registeredItems().empty() : desktop.windowShown(); })) {
            state.SkipWithError("nothing appeared within a minute");
            return;
        }
        // The start's own work (the first lists, the services) is over well within this.
        std::this_thread::sleep_for(5s);
        const double before = cpuSeconds(program.process());
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(20s);
        const double used = cpuSeconds(program.process()) - before;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["core_percent"] = 100 * used / seconds;
    }
}

// A home without any dictation or meeting: the app shows its first-run window.
const tamsel::testing::TemporaryDirectory& firstRunHome() {
    static const tamsel::testing::TemporaryDirectory home;
    return home;
}

void BM_AppStartToFirstWindow(benchmark::State& state) {
    timeUntil(state, {appProgram()}, Arrival::window);
}

void BM_AppStartToFirstPaint(benchmark::State& state) {
    timeUntil(state, {appProgram()}, Arrival::paintedWindow);
}

void BM_AppLoginItemStartToTrayItem(benchmark::State& state) {
    timeUntil(state, {appProgram(), "--login-item"}, Arrival::trayItem);
}

void BM_MinimalQtWidgetsFirstWindow(benchmark::State& state) {
    timeUntil(state, {builtProgram(MINIMAL_QT_WINDOW)}, Arrival::window);
}

void BM_MinimalQtWidgetsFirstPaint(benchmark::State& state) {
    timeUntil(state, {builtProgram(MINIMAL_QT_WINDOW)}, Arrival::paintedWindow);
}

void BM_AppAtRestMainWindowShown(benchmark::State& state) {
    cpuAtRest(state, startupHome(), {appProgram()}, false);
}

void BM_AppAtRestFirstRunWindowShown(benchmark::State& state) {
    cpuAtRest(state, firstRunHome(), {appProgram()}, false);
}

void BM_AppAtRestWindowHidden(benchmark::State& state) {
    cpuAtRest(state, startupHome(), {appProgram(), "--login-item"}, true);
}

void BM_MinimalQtWidgetsWindowAtRest(benchmark::State& state) {
    cpuAtRest(state, startupHome(), {builtProgram(MINIMAL_QT_WINDOW)}, false);
}

BENCHMARK(BM_AppStartToFirstWindow)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppStartToFirstPaint)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinimalQtWidgetsFirstPaint)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppLoginItemStartToTrayItem)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinimalQtWidgetsFirstWindow)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Each run takes 25 seconds or more; once is enough to tell a quiet program from a busy one.
BENCHMARK(BM_AppAtRestMainWindowShown)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_AppAtRestFirstRunWindowShown)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_AppAtRestWindowHidden)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_MinimalQtWidgetsWindowAtRest)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
