// Reading the destination and pasting, against a Qt Widgets window on a private X server and
// accessibility bus, beside what the platform's own tools take for the same work: one AT-SPI Collection
// query for the focused element, and xclip reading the same clipboard image.
#include <QGuiApplication>

#include <atspi/atspi.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "Core/Dictation/Delivery/Paster.h"
#include "Core/Dictation/Destination/DestinationReader.h"
#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Desktop/AtSpi/AtSpiAccessibility.h"
#include "Platform/Desktop/QtPasteboard.h"
#include "Platform/Desktop/X11/X11AccessibilityTrust.h"
#include "Platform/Desktop/X11/X11RunningApplications.h"
#include "Platform/Desktop/X11/X11SyntheticKeyboard.h"
#include "Platform/Input/AccessibilityTrust.h"
#include "Platform/Input/Pasteboard.h"
#include "Platform/Input/SyntheticKeyboard.h"
#include "tests/Desktop/Delivery/AccessibleDesktop.h"
#include "tests/Support/ProcessSpawn.h"

namespace {

// One session for every benchmark: 2,000 labels above a field of 20,000 characters.
struct BenchDesktop {
    std::unique_ptr<tamsel::testing::AccessibleDesktop> desktop;
    std::unique_ptr<tamsel::testing::PipedProcess> window;
    std::string whyNot;

    BenchDesktop() {
        bool missing = false;
        desktop = tamsel::testing::AccessibleDesktop::start(true, whyNot, missing);
        if (!desktop) {
            return;
        }
        window = desktop->openWindow({"--labels", "2000", "--multiline", "--text", std::string(20000, 'w')},
                                     whyNot);
        platform::AccessibilityTrust::install(std::make_shared<platform::X11AccessibilityTrust>());
        platform::RunningApplications::install(std::make_shared<platform::X11RunningApplications>());
        platform::Accessibility::install(std::make_shared<platform::AtSpiAccessibility>());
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

// The focused element in one request, where the application answers Collection queries.
void BM_CollectionGetMatches(benchmark::State& state) {
    if (!benchDesktop().ready(state)) {
        return;
    }
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* application = nullptr;
    const gint count = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint index = 0; index < count && application == nullptr; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(desktop, index, nullptr);
        gchar* name = child ? atspi_accessible_get_name(child, nullptr) : nullptr;
        if (name != nullptr && std::string(name) == "text-field-window") {
            application = child;
        } else if (child != nullptr) {
            g_object_unref(child);
        }
        g_free(name);
    }
    AtspiCollection* collection = application ? atspi_accessible_get_collection_iface(application) : nullptr;
    if (collection == nullptr) {
        state.SkipWithError("the application offers no Collection interface");
        return;
    }
    AtspiStateSet* focused = atspi_state_set_new(nullptr);
    atspi_state_set_add(focused, ATSPI_STATE_FOCUSED);
    AtspiMatchRule* rule = atspi_match_rule_new(
        focused, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_NONE, nullptr,
        ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE, FALSE);
    bool failed = false;
    for (auto _ : state) {
        GError* error = nullptr;
        GArray* matches = atspi_collection_get_matches(
            collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, &error);
        if (error != nullptr) {
            failed = true;
            g_error_free(error);
        }
        if (matches != nullptr) {
            for (guint index = 0; index < matches->len; ++index) {
                g_object_unref(g_array_index(matches, AtspiAccessible*, index));
            }
            g_array_free(matches, TRUE);
        }
    }
    if (failed) {
        state.SkipWithError("the application refused the Collection query");
    }
    g_object_unref(rule);
    g_object_unref(focused);
    g_object_unref(collection);
    g_object_unref(application);
    g_object_unref(desktop);
}
BENCHMARK(BM_CollectionGetMatches)->Unit(benchmark::kMillisecond);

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

} // namespace
