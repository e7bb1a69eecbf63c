// The clipboard the user had before a dictation, on the real compositors: it comes back after the paste in
// every format it was offered in, with the same bytes, to Wayland programs and to X programs on Xwayland
// alike, and with no mark of ours added; and a remote desktop portal that answers only after the app's
// launch copies until it answers and types once it does.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Desktop/Wayland/DataControlPasteboard.h"
#include "Platform/Desktop/Wayland/WaylandConnection.h"
#include "tests/Desktop/Wayland/DeliveryProbeTest.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/FieldTextWindow.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/PrivateDesktopTest.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/PythonToolkits.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;
using Compositor = PrivateDesktop::Session;

const std::string spokenWords = "Grüße aus Köln, naïve café.";

class DeliveryRoadTest : public DeliveryProbeTest {
protected:
    // A GTK 3 window of the tests' own, on Wayland or on Xwayland, once its field has the keyboard.
    std::unique_ptr<PipedProcess> openField(bool onXwayland) {
        std::vector<std::string> command{"/usr/bin/python3", GTK_TEXT_WINDOW};
        if (onXwayland) {
            command.insert(command.begin(), {"/usr/bin/env", "GDK_BACKEND=x11"});
        }
        auto window = std::make_unique<PipedProcess>(command, desktop_->environment());
        const bool opened =
            window->line(30s) == "ready" &&
            waitUntil([&] { return desktop_->activeApplications() == "gtk-text-window.py\n"; }, 30s, 100ms);
        return opened ? std::move(window) : nullptr;
    }
};

// What a user copies in a rich program: text in several encodings and under X's names, HTML and a format
// only that program knows, each with bytes of its own (Latin-1 in STRING, as X programs write it).
platform::PasteboardItem copiedInARichProgram() {
    platform::PasteboardItem item;
    item.types = {{platform::Pasteboard::plainTextType, "earlier Grüße"},
                  {"text/plain", "earlier Grüße"},
                  {"UTF8_STRING", "earlier Grüße"},
                  {"STRING", "earlier Gr\xfc\xdf"
                             "e"},
                  {"TEXT", "earlier Grüße"},
                  {"text/html", "<b>earlier</b> Grüße"},
                  {"application/x-tamsel-note", std::string("\x00\x01\xfe note", 8)}};
    return item;
}

class EarlierClipboardTest : public DeliveryRoadTest {};

TEST_P(EarlierClipboardTest, ComesBackInEveryFormatWithItsBytesToWaylandAndXProgramsAlike) {
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(gtk3, atspi);
    if (!programInstalled("xclip") || !programInstalled("wl-paste")) {
        GTEST_SKIP() << "xclip or wl-clipboard is not installed";
    }
    // The user's copy, held by another program of the session, as the program copied from holds it.
    ScopedEnvironment environment;
    environment.set("WAYLAND_DISPLAY", (desktop_->runtime() / desktop_->waylandDisplay()).string());
    const std::shared_ptr<platform::WaylandConnection> connection = platform::WaylandConnection::open();
    ASSERT_NE(connection, nullptr);
    platform::DataControlPasteboard copiedFrom(connection);
    ASSERT_TRUE(copiedFrom.isAvailable());

    const std::unique_ptr<PipedProcess> probe = startDelivery();
    ASSERT_TRUE(probe);
    for (const bool onXwayland : {true, false}) {
        SCOPED_TRACE(onXwayland ? "into GTK 3 on Xwayland" : "into GTK 3 on Wayland");
        copiedFrom.write({copiedInARichProgram()});
        const std::unique_ptr<PipedProcess> window = openField(onXwayland);
        ASSERT_TRUE(window) << desktop_->logs();
        const Offered wayland = waylandClipboard();
        ASSERT_EQ(wayland.at("application/x-tamsel-note"), std::string("\x00\x01\xfe note", 8))
            << described(wayland);
        // The compositors hand the session's clipboard on to Xwayland while one of its windows has the
        // keyboard, and to none otherwise.
        Offered x;
        if (onXwayland) {
            ASSERT_TRUE(waitUntil([&] { return !(x = xClipboard()).empty(); }, 15s, 100ms));
        }

        EXPECT_EQ(deliver(*probe, spokenWords), "pasted") << deliveryLog();
        EXPECT_EQ(waitForFieldText(*window, spokenWords), spokenWords);
        if (onXwayland) {
            EXPECT_EQ(road(), "xwaylandPaste");
        }
        Offered waylandAfter;
        EXPECT_TRUE(waitUntil([&] { return (waylandAfter = waylandClipboard()) == wayland; }, 15s, 100ms))
            << "before:\n"
            << described(wayland) << "after:\n"
            << described(waylandAfter);
        if (onXwayland) {
            Offered xAfter;
            EXPECT_TRUE(waitUntil([&] { return (xAfter = xClipboard()) == x; }, 15s, 100ms))
                << "before:\n"
                << described(x) << "after:\n"
                << described(xAfter);
        }
        window->writeLine("quit");
        EXPECT_EQ(window->status(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, EarlierClipboardTest,
                         ::testing::Values(Compositor::sway, Compositor::kwin),
                         PrivateDesktopTest::desktopName);

// KDE's portal answers only some while after the app's launch (a session's first minute, or paused as
// after a login): neither the app's question at its launch nor a dictation's meanwhile finds an answer,
// so that dictation is copied, and the next types once the portal answers.
class LatePortalTest : public DeliveryRoadTest {};

TEST_P(LatePortalTest, CopiesUntilTheRemoteDesktopPortalAnswersThenTypes) {
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(gtk3, atspi);
    desktop_->holdPortal(true);
    const std::unique_ptr<PipedProcess> probe = startDelivery();
    ASSERT_TRUE(probe);
    ASSERT_EQ(deliver(*probe, spokenWords), "copied") << deliveryLog();
    EXPECT_EQ(copyCause(), "noEventSource") << deliveryLog();
    desktop_->holdPortal(false);
    const std::unique_ptr<PipedProcess> window = openField(false);
    ASSERT_TRUE(window) << desktop_->logs();
    EXPECT_EQ(deliver(*probe, spokenWords), "pasted") << deliveryLog();
    EXPECT_EQ(road(), "waylandClipboardPaste");
    EXPECT_EQ(waitForFieldText(*window, spokenWords), spokenWords);
}

INSTANTIATE_TEST_SUITE_P(Desktops, LatePortalTest, ::testing::Values(Compositor::kwin),
                         PrivateDesktopTest::desktopName);

} // namespace
} // namespace tamsel::testing
