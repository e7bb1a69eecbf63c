// Reading the destination and pasting, against a Qt Widgets window on a private X server and
// accessibility bus, beside what the platform's own tools take for the same work: one AT-SPI Collection
// query for the focused element, and xclip reading the same clipboard image. Last, one read of a small
// GTK 3 text view and of a small Qt field, each taking the focus in turn.
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/Dictation/Delivery/Paster.h"
#include "Core/Dictation/Destination/DestinationReader.h"
#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Desktop/ModuleAccessibility.h"
#include "Platform/Desktop/QtPasteboard.h"
#include "Platform/Desktop/X11/X11AccessibilityTrust.h"
#include "Platform/Desktop/X11/X11RunningApplications.h"
#include "Platform/Desktop/X11/X11SyntheticKeyboard.h"
#include "Platform/Input/AccessibilityTrust.h"
#include "Platform/Input/Pasteboard.h"
#include "Platform/Input/SyntheticKeyboard.h"
#include "tests/Desktop/Delivery/DeliveryTools.h"
#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/ProcessSpawn.h"

namespace {

// One session for every benchmark: 2,000 labels above a field of 20,000 characters.
struct BenchDesktop {
    std::unique_ptr<tamsel::testing::PrivateDesktop> desktop;
    std::unique_ptr<tamsel::testing::PipedProcess> window;
    std::string whyNot;

    BenchDesktop() {
        bool missing = false;
        desktop = tamsel::testing::PrivateDesktop::start({.entered = true}, whyNot, missing);
        if (!desktop) {
            return;
        }
        window = tamsel::testing::openTextFieldWindow(
            {"--labels", "2000", "--multiline", "--text", std::string(20000, 'w')}, whyNot);
        if (!window) {
            return;
        }
        platform::AccessibilityTrust::install(std::make_shared<platform::X11AccessibilityTrust>());
        platform::RunningApplications::install(std::make_shared<platform::X11RunningApplications>());
        platform::Accessibility::install(std::make_shared<platform::ModuleAccessibility>());
        // The first capture starts following focus, which no search of this tree finds in time: the field
        // takes focus anew.
        tamsel::DestinationReader::capture();
        window->writeLine("refocus");
        window->line();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (tamsel::DestinationReader::capture().focus == tamsel::Destination::Focus::textField) {
                return;
            }
        }
        whyNot = "the field never had focus";
    }

    bool ready(benchmark::State& state) {
        if (!window || !whyNot.empty()) {
            state.SkipWithError(whyNot.c_str());
            return false;
        }
        return true;
    }
};

BenchDesktop& benchDesktop() {
    static BenchDesktop desktop;
    return desktop;
}

void BM_Capture(benchmark::State& state) {
    if (!benchDesktop().ready(state)) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(tamsel::DestinationReader::capture());
    }
}
BENCHMARK(BM_Capture)->Unit(benchmark::kMillisecond);

void BM_WindowText(benchmark::State& state) {
    if (!benchDesktop().ready(state)) {
        return;
    }
    std::size_t length = 0;
    for (auto _ : state) {
        const auto text = tamsel::DestinationReader::windowText(std::nullopt);
        length = text ? text->size() : 0;
    }
    state.counters["bytes"] = static_cast<double>(length);
}
BENCHMARK(BM_WindowText)->Unit(benchmark::kMillisecond);

// A paste whose snapshot reads a 10 MB image another application offers.
void BM_PasteOverLargeImage(benchmark::State& state) {
    if (!benchDesktop().ready(state)) {
        return;
    }
    static int argc = 1;
    static char name[] = "tamsel_desktop_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
    platform::SyntheticKeyboard::install(std::make_shared<platform::X11SyntheticKeyboard>());
    platform::Pasteboard::install(std::make_shared<platform::QtPasteboard>());
    auto& window = *benchDesktop().window;
    for (auto _ : state) {
        state.PauseTiming();
        window.writeLine("copy-image");
        while (!window.line().starts_with("copied")) {
        }
        state.ResumeTiming();
        // Kept on the clipboard: no restore waits on this thread's event loop.
        tamsel::Paster::paste("x", true);
    }
    platform::Pasteboard::install(nullptr);
}
BENCHMARK(BM_PasteOverLargeImage)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_XclipReadsLargeImage(benchmark::State& state) {
    if (!benchDesktop().ready(state)) {
        return;
    }
    auto& window = *benchDesktop().window;
    window.writeLine("copy-image");
    while (!window.line().starts_with("copied")) {
    }
    for (auto _ : state) {
        if (!tamsel::testing::runToSuccess({"xclip", "-selection", "clipboard", "-o", "-t", "image/png"},
                                           {{}, "/dev/null", {}})) {
            state.SkipWithError("xclip failed");
            return;
        }
    }
}
BENCHMARK(BM_XclipReadsLargeImage)->Unit(benchmark::kMillisecond)->Iterations(5);

// One read of a small window's focused field, once the window has shown and the reader follows it.
void captureSmallWindow(benchmark::State& state, const std::vector<std::string>& command,
                        const std::string& text) {
    if (!benchDesktop().ready(state)) {
        return;
    }
    static std::map<std::string, std::unique_ptr<tamsel::testing::PipedProcess>> windows;
    auto& window = windows[command.front()];
    if (!window) {
        window = std::make_unique<tamsel::testing::PipedProcess>(command);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool read = window->line(std::chrono::seconds(30)) == "ready";
        while (read && tamsel::DestinationReader::capture().textBeforeCursor != text) {
            read = std::chrono::steady_clock::now() < deadline;
        }
        if (!read) {
            state.SkipWithError("the window's field was never read");
            return;
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(tamsel::DestinationReader::capture());
    }
}

void BM_CaptureGtkTextView(benchmark::State& state) {
    captureSmallWindow(state, {GTK_TEXT_WINDOW, "--text", "Hello GTK"}, "Hello GTK");
}
BENCHMARK(BM_CaptureGtkTextView)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20);

// The focused element in one request, of the GTK window (Qt answers no Collection queries): in a process
// of its own, for libatspi serves one thread of one process, and here the reader's thread owns it.
void BM_CollectionGetMatches(benchmark::State& state) {
    if (!benchDesktop().ready(state)) {
        return;
    }
    tamsel::testing::PipedProcess query(
        {COLLECTION_QUERY, "gtk-text-window.py", std::to_string(state.max_iterations)});
    for (auto _ : state) {
        const std::string line = query.line();
        if (line.empty() || line == "refused") {
            state.SkipWithError("the application refused the Collection query");
            return;
        }
        state.SetIterationTime(std::stod(line) / 1e6);
    }
}
BENCHMARK(BM_CollectionGetMatches)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_CaptureQtTextField(benchmark::State& state) {
    captureSmallWindow(state, {TEXT_FIELD_WINDOW, "--class", "Notes", "--text", "Hello Qt"}, "Hello Qt");
}
BENCHMARK(BM_CaptureQtTextField)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20);

} // namespace
