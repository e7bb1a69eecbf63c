// Key release (or `tamsel dictation stop`) to the last character in a GTK 3 field, for a 5 s utterance on
// the real recognizer, on X11 (Xvfb), sway and KWin in the same run, the desktops taking turns. One
// controller with the real speech engine over the real Parakeet TDT v3 int8 models (the ControllerRig of the
// controller's tests, as the key-release benchmark drives it) recognizes every dictation, so that the
// desktops differ in what they do apart from recognition; its paste hands the words to that desktop's
// delivery, the app's own back ends there (destination-probe's deliver-lines), which puts them into the
// window. On X11 the time starts at the hold's release; on the Wayland desktops at the start of
// `tamsel dictation stop`, which the delivery serves on the desktop's bus as the app does and which
// releases the hold. The goal: each Wayland desktop at most 1.1 times the X11 figure (`x11_ratio`).
#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Foundation/Bundle.h"
#include "bench/Desktop/DeliveryRoad.h"
#include "bench/RealAsr/BenchFigures.h"
#include "bench/RealAsr/PasteWatch.h"
#include "bench/RealAsr/ReadyEngine.h"
#include "bench/RealAsr/RealRecognizer.h"
#include "bench/RealAsr/RealSpeech.h"
#include "tests/Core/Dictation/Controller/ControllerTestSupport.h"
#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/ProcessSpawn.h"

namespace tamsel::bench {
namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;
using testing::PrivateDesktop;

// One desktop, its window and the app's delivery there, and what it measured.
struct Desktop {
    std::string name;
    std::unique_ptr<PrivateDesktop> desktop;
    std::unique_ptr<DeliveryRoad> road;
    // From the release: the words in the field; the hold released (the command taken); the words
    // recognized, handed to the delivery. From there to the words in the field.
    std::vector<double> releaseToField;
    std::vector<double> holdReleased;
    std::vector<double> recognized;
    std::vector<double> delivery;
};

std::unique_ptr<Desktop> x11Desktop(std::string& whyNot) {
    bool missing = false;
    auto desktop = std::make_unique<Desktop>();
    desktop->name = "x11";
    desktop->desktop = PrivateDesktop::start({.accessibilityBus = false}, whyNot, missing);
    if (!desktop->desktop) {
        return nullptr;
    }
    std::vector<std::string> environment = desktop->desktop->environment();
    environment.push_back("GDK_BACKEND=x11");
    desktop->road = std::make_unique<DeliveryRoad>(
        environment, std::vector<std::string>{"WAYLAND_DISPLAY=", "XDG_SESSION_TYPE=x11"});
    return desktop;
}

std::unique_ptr<Desktop> waylandDesktop(PrivateDesktop::Session compositor, std::string& whyNot) {
    bool missing = false;
    auto desktop = std::make_unique<Desktop>();
    desktop->name = PrivateDesktop::name(compositor);
    desktop->desktop = PrivateDesktop::start({.session = compositor}, whyNot, missing);
    if (!desktop->desktop) {
        return nullptr;
    }
    desktop->road = std::make_unique<DeliveryRoad>(desktop->desktop->environment(),
                                                   std::vector<std::string>{"QT_QPA_PLATFORM=xcb"},
                                                   platform::developmentBundleIdentifier);
    return desktop;
}

void BM_ReleaseToField(benchmark::State& state) {
    if (const auto why = RealRecognizer::unavailable()) {
        state.SkipWithError(why->c_str());
        return;
    }
    const std::vector<float> utterance = RealSpeech::speech(RealSpeech::scratch(), 5);
    if (utterance.empty()) {
        state.SkipWithError("espeak-ng made no speech");
        return;
    }
    std::vector<std::unique_ptr<Desktop>> desktops;
    std::string whyNot;
    desktops.push_back(x11Desktop(whyNot));
    desktops.push_back(waylandDesktop(PrivateDesktop::Session::sway, whyNot));
    desktops.push_back(waylandDesktop(PrivateDesktop::Session::kwin, whyNot));
    for (const std::unique_ptr<Desktop>& desktop : desktops) {
        if (!desktop || !desktop->road->whyNot().empty()) {
            const std::string why = desktop ? desktop->name + ": " + desktop->road->whyNot() : whyNot;
            state.SkipWithError(why.c_str());
            return;
        }
    }

    testing::ControllerRig rig;
    rig.engine = readyEngine(*RealRecognizer::folder());
    if (!rig.engine) {
        state.SkipWithError("the speech engine failed to load the model folder");
        return;
    }
    PasteWatch watch;
    std::string pastedText;
    watchPastes(rig, watch, &pastedText);
    rig.start();

    std::size_t dictations = 0;
    const auto dictate = [&](Desktop& desktop) -> std::optional<std::string> {
        watch.reset();
        rig.hearWhileHeld(utterance);
        const Clock::time_point released = Clock::now();
        if (desktop.desktop->session() != PrivateDesktop::Session::x11) {
            const pid_t command =
                testing::spawnProcess({TAMSEL_CLI, "dictation", "stop"}, {desktop.desktop->environment()});
            const bool taken = desktop.road->awaitCommand("stop");
            ::waitpid(command, nullptr, 0);
            if (!taken) {
                return desktop.name + ": the stop command did not reach the app";
            }
        }
        const Clock::time_point holdReleased = Clock::now();
        rig.holdUp();
        const std::optional<Clock::time_point> pasted = watch.wait(std::chrono::seconds(60));
        if (!pasted) {
            return desktop.name + ": nothing was pasted within a minute";
        }
        if (pastedText.empty()) {
            return desktop.name + ": the paste held no text";
        }
        const std::optional<DeliveryRoad::Delivered> delivered = desktop.road->deliver(pastedText);
        if (!delivered) {
            return desktop.name + ": the words never reached the field";
        }
        desktop.releaseToField.push_back(Milliseconds(delivered->shown - released).count());
        desktop.holdReleased.push_back(Milliseconds(holdReleased - released).count());
        desktop.recognized.push_back(Milliseconds(*pasted - released).count());
        desktop.delivery.push_back(Milliseconds(delivered->shown - *pasted).count());
        rig.waitForRows(++dictations);
        return std::nullopt;
    };
    for (auto _ : state) {
        // Each round starts on the next desktop, so that none always follows the same one.
        const std::size_t first = desktops.front()->releaseToField.size() % desktops.size();
        for (std::size_t turn = 0; turn < desktops.size(); ++turn) {
            if (const std::optional<std::string> failure =
                    dictate(*desktops[(first + turn) % desktops.size()])) {
                state.SkipWithError(failure->c_str());
                return;
            }
        }
    }
    const double x11 = median(desktops.front()->releaseToField);
    for (const std::unique_ptr<Desktop>& desktop : desktops) {
        state.counters[desktop->name + "_ms"] = median(desktop->releaseToField);
        state.counters[desktop->name + "_recognized_ms"] = median(desktop->recognized);
        state.counters[desktop->name + "_delivery_ms"] = median(desktop->delivery);
        if (desktop->desktop->session() != PrivateDesktop::Session::x11) {
            state.counters[desktop->name + "_command_ms"] = median(desktop->holdReleased);
            state.counters[desktop->name + "_x11_ratio"] = median(desktop->releaseToField) / x11;
        }
    }
    state.counters["utterance_seconds"] = static_cast<double>(utterance.size()) / 16000;
    state.SetLabel(pastedText);
}
// Rounds of one dictation on each desktop; the figures are medians over the rounds.
BENCHMARK(BM_ReleaseToField)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(11);

} // namespace
} // namespace tamsel::bench
