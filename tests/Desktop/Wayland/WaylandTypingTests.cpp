// Dictated text put into the focused window of each real Wayland desktop through the road the app chooses
// there, as the app's own back ends do it: on sway committed whole where the window takes text input and
// typed where it does not, on KWin pasted from the Wayland clipboard read back, and the clipboard as it was
// afterwards.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/Support/AccessibilityBus.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/FieldTextWindow.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"
#include "tests/Support/WaylandDesktopTest.h"

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;
using Compositor = WaylandDesktop::Compositor;

// ASCII, accented and CJK characters, none of which need be on the user's layout.
const std::string dictation = "Grüße aus Köln, naïve café and 東京 too.";
constexpr const char* earlierClipboard = "earlier clipboard";

struct Target {
    const char* name;
    // Prints "ready" once its field has focus, then "text: " and the field's text as JSON on each change.
    std::vector<std::string> command;
};

class WaylandTypingTests : public WaylandDesktopTest {
protected:
    void SetUp() override {
        WaylandDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // On, as the app leaves it once started, so that windows show their fields from the start.
        ASSERT_TRUE(AccessibilityBus::switchOn(desktop_->busAddress()));
    }

    bool setClipboard(const std::string& text) {
        // wl-copy leaves a child serving the clipboard, which would hold a captured output open.
        return runToSuccess({"wl-copy", text},
                            {desktop_->environment(), desktop_->home() / "wl-copy.log", {}});
    }

    std::string clipboard() const {
        return runProcess("/usr/bin/wl-paste", {"--no-newline"}, environmentChanges(desktop_->environment()))
            .output;
    }

    // The app's delivery, with its back ends as the app chooses them in this session, on Xwayland. It runs
    // before any window opens, as the app does: a seat that had no keyboard gains the app's.
    std::unique_ptr<PipedProcess> startDelivery() {
        auto probe = std::make_unique<PipedProcess>(
            std::vector<std::string>{DESTINATION_PROBE, "deliver-lines"}, desktop_->xwaylandQtEnvironment());
        return probe->line(30s) == "ready" ? std::move(probe) : nullptr;
    }

    // What the delivery logged, for a failing test's message.
    std::string deliveryLog() const {
        const std::filesystem::path log =
            desktop_->home() / "state" / "com.tamselvoice.app.dev" / "tamsel.log";
        return std::filesystem::exists(log) ? readFile(log) : "";
    }

    // "pasted" or "copied", as the dictation tells; empty when the delivery failed.
    static std::string deliver(PipedProcess& probe, const std::string& text) {
        probe.writeLine(nlohmann::json(text).dump());
        if (probe.line(30s).rfind("started: ", 0) != 0 || probe.line(30s) != "delivered") {
            return {};
        }
        return probe.line(30s);
    }

    // Whether sway gives the keyboard focus to the window with this app id, as its tree says.
    bool swayFocuses(const std::string& appId) const {
        std::filesystem::path socket;
        for (const auto& entry : std::filesystem::directory_iterator(desktop_->runtime())) {
            if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) {
                socket = entry.path();
            }
        }
        const ProcessResult tree =
            runProcess("/usr/bin/swaymsg", {"-r", "-s", socket.string(), "-t", "get_tree"}, {});
        const nlohmann::json root = nlohmann::json::parse(tree.output, nullptr, false);
        std::vector<const nlohmann::json*> nodes{&root};
        while (!nodes.empty()) {
            const nlohmann::json& node = *nodes.back();
            nodes.pop_back();
            if (!node.is_object()) {
                continue;
            }
            if (node.value("focused", false) && node.value("app_id", nlohmann::json()).is_string()) {
                return node["app_id"].get<std::string>() == appId;
            }
            for (const char* children : {"nodes", "floating_nodes"}) {
                if (node.contains(children)) {
                    for (const nlohmann::json& child : node[children]) {
                        nodes.push_back(&child);
                    }
                }
            }
        }
        return false;
    }
};

TEST_P(WaylandTypingTests, LandsInGtkAndAWaylandTerminalWithTheEarlierClipboardBack) {
    if (!pythonRuns("import gi; gi.require_version('Gtk', '3.0')") ||
        !pythonRuns("import gi; gi.require_version('Gtk', '4.0')")) {
        GTEST_SKIP() << "GTK's Python bindings are not installed";
    }
    const bool dataControl = GetParam() != Compositor::mutter;
    if (dataControl) {
        ASSERT_TRUE(setClipboard(earlierClipboard));
    }
    // Headless, neither compositor gives a GTK 4 window's keyboard the focus (no wl_keyboard.enter, even
    // after a workspace switch on sway), so nothing reaches one; only GTK 3 is tried.
    std::vector<Target> windows{{"GTK 3", {"/usr/bin/python3", GTK_TEXT_WINDOW}}};
    // On sway a window that takes text input gets the words committed whole; one on Xwayland takes none,
    // and gets them typed key by key.
    if (GetParam() == Compositor::sway) {
        windows.push_back(
            {"GTK 3 on Xwayland", {"/usr/bin/env", "GDK_BACKEND=x11", "/usr/bin/python3", GTK_TEXT_WINDOW}});
    }
    const std::unique_ptr<PipedProcess> probe = startDelivery();
    ASSERT_TRUE(probe);
    for (const Target& target : windows) {
        PipedProcess window(target.command, desktop_->environment());
        ASSERT_EQ(window.line(30s), "ready") << target.name << desktop_->logs();
        EXPECT_EQ(deliver(*probe, dictation), "pasted") << target.name << deliveryLog();
        EXPECT_EQ(waitForFieldText(window, dictation), dictation) << target.name;
    }

    // foot's line, read one character at a time, ends up in a file. foot does not start on headless KWin.
    // A paste puts the earlier clipboard back once the window has taken the text.
    if (GetParam() != Compositor::sway) {
        EXPECT_TRUE(waitUntil([&] { return clipboard() == earlierClipboard; }, 15s, 100ms)) << clipboard();
        return;
    }
    const std::filesystem::path typed = desktop_->home() / "typed-in-foot";
    const pid_t foot = spawnProcess({"foot", "sh", "-c",
                                     "stty -icanon -echo; printf ready > '" + typed.string() +
                                         ".ready'; exec cat > '" + typed.string() + "'"},
                                    {desktop_->environment(), desktop_->home() / "foot.log", {}});
    // A terminal tells nothing of its focus; keys sent before it has it are lost.
    ASSERT_TRUE(
        waitUntil([&] { return std::filesystem::exists(typed.string() + ".ready") && swayFocuses("foot"); },
                  30s, 100ms));
    EXPECT_EQ(deliver(*probe, dictation), "pasted");
    EXPECT_TRUE(
        waitUntil([&] { return std::filesystem::exists(typed) && readFile(typed) == dictation; }, 30s))
        << (std::filesystem::exists(typed) ? readFile(typed) : "");
    stopProcess(foot);

    if (dataControl) {
        EXPECT_EQ(clipboard(), earlierClipboard);
    }
}

// A field that takes no input is read before and after: the words go on the clipboard as a copy, and
// nothing, the earlier clipboard least of all, lands in the field.
TEST_P(WaylandTypingTests, AFieldThatIgnoresTheWordsLeavesThemCopied) {
    if (!pythonRuns("import gi; gi.require_version('Gtk', '3.0')")) {
        GTEST_SKIP() << "GTK's Python bindings are not installed";
    }
    ASSERT_TRUE(setClipboard(earlierClipboard));
    const std::unique_ptr<PipedProcess> probe = startDelivery();
    ASSERT_TRUE(probe);
    PipedProcess window({"/usr/bin/python3", GTK_TEXT_WINDOW, "--text", "Notes: ", "--read-only"},
                        desktop_->environment());
    ASSERT_EQ(window.line(30s), "ready") << desktop_->logs();
    EXPECT_EQ(deliver(*probe, dictation), "copied");
    EXPECT_NE(deliveryLog().find("copied: the paste left the field unchanged"), std::string::npos)
        << deliveryLog();
    EXPECT_EQ(clipboard(), dictation);
    EXPECT_EQ(window.line(1s), "") << "the field changed";
}

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandTypingTests, ::testing::Values(Compositor::sway, Compositor::kwin),
                         [](const ::testing::TestParamInfo<Compositor>& parameter) {
                             return std::string(WaylandDesktop::name(parameter.param));
                         });

} // namespace
} // namespace tamsel::testing

namespace tamsel::testing {
namespace {

// GNOME asks, in its own "Allow remote interaction" dialog, before an app may type; the test answers it
// through the accessibility tree as a user's click would. Headless mutter's portal session never answers
// its start once the dialog is allowed (its seat has no keyboard), so GNOME is tried up to the dialog.
class GnomePortalTypingTests : public WaylandTypingTests {};

TEST_P(GnomePortalTypingTests, TheFirstDictationAsksThroughTheRemoteDesktopDialog) {
    if (!pythonRuns("import gi; gi.require_version('Atspi', '2.0')")) {
        GTEST_SKIP() << "AT-SPI's Python bindings are not installed";
    }
    const std::unique_ptr<PipedProcess> probe = startDelivery();
    ASSERT_TRUE(probe);
    PipedProcess press({"/usr/bin/python3", ATSPI_PRESS, "Share"}, desktop_->environment());
    probe->writeLine(nlohmann::json(dictation).dump());
    EXPECT_EQ(press.line(70s), "_Share Share") << desktop_->logs() << deliveryLog();
}

INSTANTIATE_TEST_SUITE_P(Desktops, GnomePortalTypingTests, ::testing::Values(Compositor::mutter),
                         [](const ::testing::TestParamInfo<Compositor>& parameter) {
                             return std::string(WaylandDesktop::name(parameter.param));
                         });

} // namespace
} // namespace tamsel::testing
