// Dictated text from its delivery to its last character in a GTK 3 field, on each road the app takes: the
// X11 paste (Xvfb), on sway the input method's commit (a Wayland window) and the virtual keyboard's keys (a
// window on Xwayland, which takes no text input), and pasting from the Wayland clipboard read back on KWin,
// in the same run. The sentence is what a 5 s utterance gives; a 500-character text on sway is the typing
// road's own goal (250 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/Support/PipedProcess.h"
#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/WaylandDesktop.h"

namespace {

using namespace std::chrono_literals;
using tamsel::testing::PipedProcess;
using tamsel::testing::WaylandDesktop;

const std::string sentence = "Let us meet on Thursday at ten to go over the budget and the launch plan.";

std::chrono::steady_clock::time_point fromNanoseconds(const std::string& line) {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(std::stoll(line.substr(9))));
}

// A GTK 3 window and the app's delivery on one desktop, the delivery's back ends as the app chooses them.
struct Road {
    std::unique_ptr<PipedProcess> probe;
    std::unique_ptr<PipedProcess> window;
    std::string shown;
    std::string whyNot;

    void open(const std::vector<std::string>& environment, const std::vector<std::string>& probeVariables) {
        std::vector<std::string> probeEnvironment = probeVariables;
        probeEnvironment.insert(probeEnvironment.end(), environment.begin(), environment.end());
        probe = std::make_unique<PipedProcess>(std::vector<std::string>{DESTINATION_PROBE, "deliver-lines"},
                                               probeEnvironment);
        if (probe->line(30s) != "ready") {
            whyNot = "the delivery did not start";
            return;
        }
        window = std::make_unique<PipedProcess>(std::vector<std::string>{"/usr/bin/python3", GTK_TEXT_WINDOW},
                                                environment);
        if (window->line(30s) != "ready") {
            whyNot = "the window took no focus";
        }
    }

    // Seconds from the delivery's start until the words went out (typed, or pasted), as last told.
    double sent = 0;

    // Seconds from the delivery's start to the window showing the whole text; negative when it never does.
    double deliver(const std::string& text) {
        probe->writeLine(nlohmann::json(text).dump());
        const std::string started = probe->line(30s);
        if (started.rfind("started: ", 0) != 0) {
            return -1;
        }
        // The probe tells "delivered" once the compositor has taken every key; read as it comes, it times
        // the typing itself, apart from the window's work on each key.
        if (probe->line(30s) != "delivered") {
            return -1;
        }
        sent = std::chrono::duration<double>(std::chrono::steady_clock::now() - fromNanoseconds(started))
                   .count();
        const std::string wanted = shown + text;
        while (shown != wanted) {
            const std::string line = window->line(10s);
            if (line.empty()) {
                return -1;
            }
            if (line.rfind("text: ", 0) == 0) {
                shown = nlohmann::json::parse(line.substr(6)).get<std::string>();
            }
        }
        const auto arrived = std::chrono::steady_clock::now();
        // Whether the words count as pasted.
        probe->line(10s);
        return std::chrono::duration<double>(arrived - fromNanoseconds(started)).count();
    }
};

void measure(benchmark::State& state, Road& road, const std::string& text) {
    if (!road.whyNot.empty()) {
        state.SkipWithError(road.whyNot.c_str());
        return;
    }
    double sent = 0;
    for (auto _ : state) {
        const double seconds = road.deliver(text);
        if (seconds < 0) {
            state.SkipWithError("the text never arrived");
            return;
        }
        state.SetIterationTime(seconds);
        sent += road.sent;
    }
    state.counters["sent_ms"] = benchmark::Counter(sent * 1000, benchmark::Counter::kAvgIterations);
}

void X11Paste(benchmark::State& state) {
    std::string whyNot;
    bool missing = false;
    const auto desktop = tamsel::testing::PrivateDesktop::start(whyNot, missing);
    Road road;
    road.whyNot = whyNot;
    if (desktop) {
        std::vector<std::string> environment = desktop->environment();
        environment.push_back("GDK_BACKEND=x11");
        road.open(environment, {"WAYLAND_DISPLAY=", "XDG_SESSION_TYPE=x11"});
    }
    measure(state, road, sentence);
}

// The window on the desktop's Wayland socket, or on its Xwayland.
enum class Window { wayland, xwayland };

void onWayland(benchmark::State& state, WaylandDesktop::Compositor compositor, const std::string& text,
               Window window = Window::wayland) {
    std::string whyNot;
    bool missing = false;
    const auto desktop = WaylandDesktop::start(compositor, whyNot, missing);
    Road road;
    road.whyNot = whyNot;
    if (desktop) {
        std::vector<std::string> environment = desktop->environment();
        if (window == Window::xwayland) {
            // The first of a variable's values is the one a program gets.
            environment.insert(environment.begin(), "GDK_BACKEND=x11");
        }
        road.open(environment, {"QT_QPA_PLATFORM=xcb"});
    }
    measure(state, road, text);
}

std::string fiveHundredCharacters() {
    std::string text;
    while (text.size() < 500) {
        text += "Zwölf Boxkämpfer jagen Viktor quer über den großen Sylter Deich. ";
    }
    return text.substr(0, 500);
}

void SwayInputMethod(benchmark::State& state) {
    onWayland(state, WaylandDesktop::Compositor::sway, sentence);
}

void SwayInputMethod500Characters(benchmark::State& state) {
    onWayland(state, WaylandDesktop::Compositor::sway, fiveHundredCharacters());
}

void SwayVirtualKeyboard(benchmark::State& state) {
    onWayland(state, WaylandDesktop::Compositor::sway, sentence, Window::xwayland);
}

void SwayVirtualKeyboard500Characters(benchmark::State& state) {
    onWayland(state, WaylandDesktop::Compositor::sway, fiveHundredCharacters(), Window::xwayland);
}

void KWinReadBackPaste(benchmark::State& state) {
    onWayland(state, WaylandDesktop::Compositor::kwin, sentence);
}

BENCHMARK(X11Paste)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(SwayInputMethod)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(SwayInputMethod500Characters)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SwayVirtualKeyboard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(SwayVirtualKeyboard500Characters)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(KWinReadBackPaste)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
