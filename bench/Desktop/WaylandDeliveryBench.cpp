// Dictated text from its delivery to its last character in a GTK 3 field, on each road the app takes: the
// X11 paste (Xvfb), on sway the input method's commit (a Wayland window), pasting from the Wayland clipboard
// read back on KWin, on both the X11 paste through Xwayland's own clipboard (a window on Xwayland), and
// on GNOME typing through the remote desktop portal (a sentence) and a long text pasted with the portal's
// Ctrl+V (from the portal's clipboard where its session shares it, else from the app's Xwayland's, which
// mutter hands on to its Wayland windows), in the same run. The sentence is what a 5 s
// utterance gives; a 500-character text is the delivery's own goal (250 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/Desktop/DeliveryRoad.h"
#include "tests/Support/PrivateDesktop.h"

namespace {

using tamsel::bench::DeliveryRoad;
using tamsel::testing::PrivateDesktop;

const std::string sentence = "Let us meet on Thursday at ten to go over the budget and the launch plan.";

double seconds(DeliveryRoad::Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// From the delivery's start to the window showing the whole text; `sent_ms` up to the words going out;
// `main_stall_ms` the longest the delivery's application thread went without turning its event loop in
// any of the deliveries, beside a 1 ms timer's own gap, and `idle_stall_ms` the same between deliveries
// (after the first), when it has nothing to deliver: what a busy machine's scheduling alone costs it; the
// label, the road the words took.
void measure(benchmark::State& state, DeliveryRoad& road, const std::string& text) {
    if (!road.whyNot().empty()) {
        state.SkipWithError(road.whyNot().c_str());
        return;
    }
    double sent = 0;
    double longestStall = 0;
    double longestIdleStall = 0;
    bool first = true;
    for (auto _ : state) {
        const std::optional<DeliveryRoad::Delivered> delivered = road.deliver(text);
        if (!delivered) {
            state.SkipWithError(road.whyNot().empty() ? "the text never arrived" : road.whyNot().c_str());
            return;
        }
        state.SetIterationTime(seconds(delivered->shown - delivered->started));
        sent += seconds(delivered->sent - delivered->started);
        longestStall = std::max(longestStall, delivered->longestMainStall.count());
        if (!std::exchange(first, false)) {
            longestIdleStall = std::max(longestIdleStall, delivered->longestIdleStall.count());
        }
        state.SetLabel(delivered->road);
    }
    state.counters["sent_ms"] = benchmark::Counter(sent * 1000, benchmark::Counter::kAvgIterations);
    state.counters["main_stall_ms"] = longestStall;
    state.counters["idle_stall_ms"] = longestIdleStall;
}

void X11Paste(benchmark::State& state) {
    std::string whyNot;
    bool missing = false;
    const auto desktop = PrivateDesktop::start({.accessibilityBus = false}, whyNot, missing);
    if (!desktop) {
        state.SkipWithError(whyNot.c_str());
        return;
    }
    std::vector<std::string> environment = desktop->environment();
    environment.push_back("GDK_BACKEND=x11");
    DeliveryRoad road(environment, {"WAYLAND_DISPLAY=", "XDG_SESSION_TYPE=x11"});
    measure(state, road, sentence);
}

// The window on the desktop's Wayland socket, or on its Xwayland.
enum class Window { wayland, xwayland };

void onWayland(benchmark::State& state, PrivateDesktop::Session compositor, const std::string& text,
               Window window = Window::wayland, const std::vector<std::string>& answersDialog = {}) {
    std::string whyNot;
    bool missing = false;
    const auto desktop = PrivateDesktop::start({.session = compositor}, whyNot, missing);
    if (!desktop) {
        state.SkipWithError(whyNot.c_str());
        return;
    }
    std::vector<std::string> environment = desktop->environment();
    if (window == Window::xwayland) {
        // The first of a variable's values is the one a program gets.
        environment.insert(environment.begin(), "GDK_BACKEND=x11");
    }
    DeliveryRoad road(environment, {"QT_QPA_PLATFORM=xcb"}, std::nullopt, answersDialog);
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
    onWayland(state, PrivateDesktop::Session::sway, sentence);
}

void SwayInputMethod500Characters(benchmark::State& state) {
    onWayland(state, PrivateDesktop::Session::sway, fiveHundredCharacters());
}

void SwayXwayland(benchmark::State& state) {
    onWayland(state, PrivateDesktop::Session::sway, sentence, Window::xwayland);
}

void SwayXwayland500Characters(benchmark::State& state) {
    onWayland(state, PrivateDesktop::Session::sway, fiveHundredCharacters(), Window::xwayland);
}

void KWinReadBackPaste(benchmark::State& state) {
    onWayland(state, PrivateDesktop::Session::kwin, sentence);
}

void KWinXwayland(benchmark::State& state) {
    onWayland(state, PrivateDesktop::Session::kwin, sentence, Window::xwayland);
}

void KWinXwayland500Characters(benchmark::State& state) {
    onWayland(state, PrivateDesktop::Session::kwin, fiveHundredCharacters(), Window::xwayland);
}

// After the test's click through GNOME's "Remote desktop" dialog.
void GnomePortalTyping(benchmark::State& state) {
    onWayland(state, PrivateDesktop::Session::mutter, sentence, Window::wayland,
              {"/usr/bin/python3", ATSPI_PRESS, "--tick", "Allow remote interaction", "Share"});
}

// A long dictation that GNOME's US layout types whole, capitals and shifted signs among it: pasted, as the
// label says from which clipboard, and typed key by key only where mutter takes neither over.
std::string fiveHundredTypedCharacters() {
    std::string text;
    while (text.size() < 500) {
        text += "Order 48 BLUE folders (and 12 grey binders!) for Anna's team: \"by Friday\", okay? ";
    }
    return text.substr(0, 500);
}

void GnomePortal500Characters(benchmark::State& state) {
    onWayland(state, PrivateDesktop::Session::mutter, fiveHundredTypedCharacters(), Window::wayland,
              {"/usr/bin/python3", ATSPI_PRESS, "--tick", "Allow remote interaction", "Share"});
}

BENCHMARK(X11Paste)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(SwayInputMethod)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(SwayInputMethod500Characters)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SwayXwayland)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(SwayXwayland500Characters)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(KWinReadBackPaste)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(KWinXwayland)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(KWinXwayland500Characters)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(GnomePortalTyping)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(GnomePortal500Characters)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
