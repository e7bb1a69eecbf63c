// Dictated text put into the focused window of each real Wayland desktop through the road the app chooses
// there, as the app's own back ends do it: on sway committed whole where the window takes text input and
// typed where it does not, on KWin pasted from the Wayland clipboard read back, into a window on Xwayland
// pasted through the X11 clipboard, and the clipboard as it was afterwards; on GNOME typed through the
// portal where its layout has every character.
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "tests/Desktop/Wayland/DeliveryProbeTest.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/FieldTextWindow.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/PrivateDesktopTest.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/PythonToolkits.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;
using Compositor = PrivateDesktop::Session;

// ASCII, accented and CJK characters, none of which need be on the user's layout.
const std::string dictation = "Grüße aus Köln, naïve café and 東京 too.";
constexpr const char* earlierClipboard = "earlier clipboard";

// A window of another program whose field has the keyboard focus, as the words land in it.
class OpenedField {
public:
    virtual ~OpenedField() = default;
    // The field's text once it is `text`, or the last it showed.
    virtual std::string textOnceItShows(const std::string& text) = 0;
};

// One of the tests' own GTK windows, which prints "ready" once its field has GTK's focus and its text
// on each change.
class TextWindowField final : public OpenedField {
public:
    TextWindowField(const std::vector<std::string>& command, const PrivateDesktop& desktop)
        : window_(command, desktop.environment()) {}
    // GTK 4 says its field has focus before the compositor gives its window the keyboard; the
    // accessibility bus shows the window active once it has.
    bool opened(const PrivateDesktop& desktop, const std::string& accessibleName) {
        return window_.line(30s) == "ready" &&
               waitUntil([&] { return desktop.activeApplications() == accessibleName + "\n"; }, 30s, 100ms);
    }
    std::string textOnceItShows(const std::string& text) override { return waitForFieldText(window_, text); }

private:
    PipedProcess window_;
};

// foot, whose line, read one character at a time, ends up in a file.
class TerminalField final : public OpenedField {
public:
    explicit TerminalField(const PrivateDesktop& desktop) : typed_(desktop.home() / "typed-in-foot") {
        terminal_ = spawnProcess({"foot", "sh", "-c",
                                  "stty -icanon -echo; printf ready > '" + typed_.string() +
                                      ".ready'; exec cat > '" + typed_.string() + "'"},
                                 {desktop.environment(), desktop.home() / "foot.log", {}});
    }
    ~TerminalField() override { stopProcess(terminal_); }
    // A terminal tells nothing of its focus, and keys sent before it has it are lost: the compositor
    // tells whom it gives the keyboard.
    bool opened(const std::function<bool()>& focused) {
        return waitUntil([&] { return std::filesystem::exists(typed_.string() + ".ready") && focused(); },
                         30s, 100ms);
    }
    std::string textOnceItShows(const std::string& text) override {
        waitUntil([&] { return std::filesystem::exists(typed_) && readFile(typed_) == text; }, 30s);
        return std::filesystem::exists(typed_) ? readFile(typed_) : "";
    }

private:
    std::filesystem::path typed_;
    pid_t terminal_ = -1;
};

class WaylandTypingTests : public DeliveryProbeTest {
protected:
    bool setClipboard(const std::string& text) {
        // wl-copy leaves a child serving the clipboard, which would hold a captured output open.
        return runToSuccess({"wl-copy", text},
                            {desktop_->environment(), desktop_->home() / "wl-copy.log", {}});
    }

    // Bounded: a clipboard owner that never writes its data would hold wl-paste for good.
    std::string clipboard() const {
        return runProcess("/usr/bin/timeout", {"10", "wl-paste", "--no-newline"},
                          environmentChanges(desktop_->environment()))
            .output;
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
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(gtk3, gtk4, atspi);
    ASSERT_TRUE(setClipboard(earlierClipboard));
    const std::unique_ptr<PipedProcess> probe = startDelivery();
    ASSERT_TRUE(probe);
    struct Destination {
        const char* name;
        std::function<std::unique_ptr<OpenedField>()> open;
        // An X client of the delivery's own Xwayland, which reads the X11 clipboard itself.
        bool xwayland = false;
    };
    const auto textWindow = [this](std::vector<std::string> command, const std::string& accessibleName) {
        return [this, command, accessibleName]() -> std::unique_ptr<OpenedField> {
            auto window = std::make_unique<TextWindowField>(command, *desktop_);
            return window->opened(*desktop_, accessibleName) ? std::move(window) : nullptr;
        };
    };
    std::vector<Destination> destinations{
        {"GTK 3", textWindow({"/usr/bin/python3", GTK_TEXT_WINDOW}, "gtk-text-window.py")},
        {"GTK 4", textWindow({"/usr/bin/python3", GTK4_TEXT_WINDOW}, "gtk4-text-window.py")},
    };
    // foot 1.13 divides by the output's physical size, which headless KWin's virtual output leaves
    // unknown, and ends at once there; a real monitor tells its size.
    if (GetParam() == Compositor::sway) {
        destinations.push_back({"foot", [this]() -> std::unique_ptr<OpenedField> {
                                    auto terminal = std::make_unique<TerminalField>(*desktop_);
                                    return terminal->opened([this] { return swayFocuses("foot"); })
                                               ? std::move(terminal)
                                               : nullptr;
                                }});
    }
    // A window on Xwayland gets the X11 paste, which a Wayland window never does.
    destinations.push_back(
        {"GTK 3 on Xwayland",
         textWindow({"/usr/bin/env", "GDK_BACKEND=x11", "/usr/bin/python3", GTK_TEXT_WINDOW},
                    "gtk-text-window.py"),
         true});
    for (const Destination& destination : destinations) {
        SCOPED_TRACE(destination.name);
        const std::unique_ptr<OpenedField> field = destination.open();
        ASSERT_TRUE(field) << desktop_->logs();
        EXPECT_EQ(deliver(*probe, dictation), "pasted") << deliveryLog();
        EXPECT_EQ(field->textOnceItShows(dictation), dictation);
        EXPECT_EQ(road() == "xwaylandPaste", destination.xwayland) << road();
        // A paste puts the earlier clipboard back once the window has taken the text.
        EXPECT_TRUE(waitUntil([&] { return clipboard() == earlierClipboard; }, 15s, 100ms)) << clipboard();
    }
}

// A field that takes no input is read before and after: the words go on the clipboard as a copy, and
// nothing, the earlier clipboard least of all, lands in the field.
TEST_P(WaylandTypingTests, AFieldThatIgnoresTheWordsLeavesThemCopied) {
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(gtk3);
    ASSERT_TRUE(setClipboard(earlierClipboard));
    const std::unique_ptr<PipedProcess> probe = startDelivery();
    ASSERT_TRUE(probe);
    PipedProcess window({"/usr/bin/python3", GTK_TEXT_WINDOW, "--text", "Notes: ", "--read-only"},
                        desktop_->environment());
    ASSERT_EQ(window.line(30s), "ready") << desktop_->logs();
    EXPECT_EQ(deliver(*probe, dictation), "copied");
    EXPECT_EQ(copyCause(), "fieldUnchanged") << deliveryLog();
    EXPECT_EQ(clipboard(), dictation);
    EXPECT_EQ(window.line(1s), "") << "the field changed";
}

// The user leaves the app's window for a field and starts a dictation at once: the words go to the field,
// though the app's own window on Xwayland still shows itself active for a moment.
TEST_P(WaylandTypingTests, ADictationStartedJustAfterSwitchingWindowsGoesToTheWindowSwitchedTo) {
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(gtk3, atspi);
    const std::unique_ptr<PipedProcess> probe = startDelivery("--own-window");
    ASSERT_TRUE(probe);
    ASSERT_TRUE(
        waitUntil([&] { return desktop_->activeApplications() == "destination-probe\n"; }, 30s, 100ms))
        << desktop_->activeApplications();
    PipedProcess window({"/usr/bin/python3", GTK_TEXT_WINDOW}, desktop_->environment());
    ASSERT_EQ(window.line(30s), "ready") << desktop_->logs();
    EXPECT_EQ(deliver(*probe, dictation), "pasted") << deliveryLog();
    EXPECT_EQ(waitForFieldText(window, dictation), dictation);
}

// The onboarding's practice dictation goes into a field of the app's own window on Xwayland: it is pasted
// there as into any other application's, and the earlier clipboard comes back.
TEST_P(WaylandTypingTests, ADictationIntoTheAppsOwnFieldIsPastedWithTheEarlierClipboardBack) {
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(atspi);
    ASSERT_TRUE(setClipboard(earlierClipboard));
    const std::unique_ptr<PipedProcess> probe = startDelivery("--own-field");
    ASSERT_TRUE(probe);
    ASSERT_TRUE(
        waitUntil([&] { return desktop_->activeApplications() == "destination-probe\n"; }, 30s, 100ms))
        << desktop_->activeApplications();
    EXPECT_EQ(deliver(*probe, dictation), "pasted") << deliveryLog();
    EXPECT_EQ(probe->line(30s), "field: " + nlohmann::json(dictation).dump());
    EXPECT_TRUE(waitUntil([&] { return clipboard() == earlierClipboard; }, 15s, 100ms)) << clipboard();
}

// The app's window was in front until the user went to a terminal, which the accessibility bus does not
// know, and the app's thread is busy as the dictation starts, so that its window goes on showing itself
// active for a while: neither as the dictation starts nor as its words go out is the app's own window
// taken for the one in front, and the words go to the terminal the compositor gave the keyboard to.
TEST_P(WaylandTypingTests, AtKeyDownTheAppsOwnWindowThatLostTheKeyboardIsNotTheDestination) {
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(atspi);
    if (GetParam() != Compositor::sway) {
        GTEST_SKIP() << "foot runs on sway's headless output only";
    }
    const std::unique_ptr<PipedProcess> probe = startDelivery("--own-window");
    ASSERT_TRUE(probe);
    ASSERT_TRUE(
        waitUntil([&] { return desktop_->activeApplications() == "destination-probe\n"; }, 30s, 100ms))
        << desktop_->activeApplications();
    probe->writeLine(nlohmann::json({{"stall", true}}).dump());
    ASSERT_EQ(probe->line(30s), "stalled");
    TerminalField terminal(*desktop_);
    ASSERT_TRUE(terminal.opened([this] { return swayFocuses("foot"); })) << desktop_->logs();
    EXPECT_EQ(deliver(*probe, dictation), "pasted") << deliveryLog();
    EXPECT_EQ(destination().value("bundleID", nlohmann::json()), nullptr);
    EXPECT_EQ(terminal.textOnceItShows(dictation), dictation) << deliveryLog();
}

// The window the dictation began in closes before the words go out: the desktop gives the keyboard to the
// window behind it, here another of the same program, which the words were never meant for. They are
// copied, and the window behind is left as it was.
TEST_P(WaylandTypingTests, WordsForAWindowClosedMeanwhileAreCopiedNotTypedIntoTheOneBehind) {
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(gtk3, atspi);
    const std::unique_ptr<PipedProcess> probe = startDelivery();
    ASSERT_TRUE(probe);
    const auto onlyOneActive = [&] { return desktop_->activeApplications() == "gtk-text-window.py\n"; };
    PipedProcess behind({"/usr/bin/python3", GTK_TEXT_WINDOW}, desktop_->environment());
    ASSERT_EQ(behind.line(30s), "ready") << desktop_->logs();
    PipedProcess front({"/usr/bin/python3", GTK_TEXT_WINDOW}, desktop_->environment());
    ASSERT_EQ(front.line(30s), "ready") << desktop_->logs();
    // The window behind has let the keyboard go.
    ASSERT_TRUE(waitUntil(onlyOneActive, 30s, 100ms)) << desktop_->activeApplications();

    probe->writeLine(nlohmann::json({{"text", dictation}, {"held", true}}).dump());
    ASSERT_EQ(probe->line(30s).rfind("started: ", 0), 0u);
    front.writeLine("quit");
    EXPECT_EQ(front.status(), 0);
    ASSERT_TRUE(waitUntil(onlyOneActive, 30s, 100ms)) << desktop_->activeApplications();
    probe->writeLine("");
    EXPECT_EQ(probe->line(30s), "delivered");
    EXPECT_EQ(probe->line(30s), "copied") << deliveryLog();
    EXPECT_TRUE(readReport(*probe));
    EXPECT_EQ(road(), "copiedOnly");
    EXPECT_EQ(copyCause(), "keyDownWindowGone") << deliveryLog();
    EXPECT_EQ(clipboard(), dictation);
    EXPECT_EQ(behind.line(1s), "") << "the window behind changed";
}

// A program in the terminal that reads without echo (a password prompt, an editor in raw mode) leaves the
// terminal's line as the delivery read it before: the words are typed, and the clipboard is left alone.
TEST_P(WaylandTypingTests, ATerminalProgramThatShowsNothingGetsTheWordsTypedNotAlsoCopied) {
    if (GetParam() != Compositor::sway || !programInstalled("lxterminal")) {
        GTEST_SKIP() << "on sway, with lxterminal installed";
    }
    const std::string text = "Order 48 blue folders, then call Sam at 3.";
    ASSERT_TRUE(setClipboard(earlierClipboard));
    const std::unique_ptr<PipedProcess> probe = startDelivery();
    ASSERT_TRUE(probe);
    const std::filesystem::path ready = desktop_->home() / "terminal-ready";
    const std::filesystem::path read = desktop_->home() / "terminal-read";
    // The program goes on after its read, as a prompt's does: lxterminal closes with it.
    const pid_t terminal =
        spawnProcess({"lxterminal", "--no-remote", "-e",
                      "sh -c \"stty raw -echo; printf 'Password: '; : > '" + ready.string() + "'; head -c " +
                          std::to_string(text.size()) + " > '" + read.string() + "'; exec sleep 600\""},
                     {desktop_->environment(), desktop_->home() / "lxterminal.log", {}});
    // On the accessibility bus, so that the delivery reads the terminal's line before and after.
    ASSERT_TRUE(waitUntil(
        [&] { return std::filesystem::exists(ready) && desktop_->activeApplications() == "lxterminal\n"; },
        30s, 100ms))
        << desktop_->activeApplications() << desktop_->logs();
    EXPECT_EQ(deliver(*probe, text), "pasted") << deliveryLog();
    EXPECT_EQ(copyCause(), "none");
    EXPECT_EQ(destination().value("textBeforeCursor", nlohmann::json()), "Password: ")
        << "the line was not read";
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(read) && readFile(read) == text; }, 30s))
        << (std::filesystem::exists(read) ? readFile(read) : "") << deliveryLog();
    EXPECT_EQ(clipboard(), earlierClipboard);
    stopProcess(terminal);
}

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandTypingTests, ::testing::Values(Compositor::sway, Compositor::kwin),
                         PrivateDesktopTest::desktopName);

} // namespace
} // namespace tamsel::testing

namespace tamsel::testing {
namespace {

// GNOME asks, in its own "Remote desktop" dialog, before an app may type: the test ticks "Allow remote
// interaction" and presses Share through the accessibility tree, as a user's clicks would (Share stays
// insensitive until the box is ticked, which is why an untouched dialog never answered). Headless mutter's
// seat has no keyboard until the remote desktop session gives it one. Mutter types a keysym only on a key
// of its layout (here the US one), so a text with a character the layout lacks is copied, never typed in
// part.
class GnomePortalTypingTests : public WaylandTypingTests {};

TEST_P(GnomePortalTypingTests, TextTheLayoutTypesLandsExactlyAndTheRestIsCopied) {
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(gtk3, atspi);
    // Every printable ASCII character, letters doubled and the shifted ones beside the plain, as a run
    // whose keys would come out of order if the portal's calls overtook one another.
    std::string ascii = "Too good, all well: ";
    for (char character = ' '; character <= '~'; ++character) {
        ascii += character;
    }
    const std::unique_ptr<PipedProcess> probe = startDelivery();
    ASSERT_TRUE(probe);
    PipedProcess press({"/usr/bin/python3", ATSPI_PRESS, "--tick", "Allow remote interaction", "Share"},
                       desktop_->environment());
    // Before any window: the seat gets its keyboard from this first session.
    EXPECT_EQ(deliver(*probe, ascii), "pasted") << desktop_->logs() << deliveryLog();
    EXPECT_EQ(press.line(30s), "_Share Share");
    // Typed through the portal's session, which the desktop started: no refusal copied the words.
    EXPECT_EQ(road(), "portalTyping") << deliveryLog();
    PipedProcess window({"/usr/bin/python3", GTK_TEXT_WINDOW}, desktop_->environment());
    ASSERT_EQ(window.line(30s), "ready") << "the session gave the seat no keyboard";

    EXPECT_EQ(deliver(*probe, ascii), "pasted") << deliveryLog();
    EXPECT_EQ(waitForFieldText(window, ascii), ascii) << desktop_->logs();
    EXPECT_EQ(deliver(*probe, dictation), "copied") << deliveryLog();
    EXPECT_EQ(copyCause(), "untypable") << deliveryLog();
    EXPECT_EQ(window.line(1s), "") << "the field changed";
}

// The user dictates into a window that is open before GNOME's dialog is answered: the first words after the
// answer land whole, every character of them, and only then is the dictation reported as pasted (the field
// is read, and words it shows only in part are copied).
TEST_P(GnomePortalTypingTests, TheFirstDictationAfterTheDialogLandsWhole) {
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(gtk3, atspi);
    const std::string order = "Order 48 blue folders for the new team.";
    const std::unique_ptr<PipedProcess> probe = startDelivery();
    ASSERT_TRUE(probe);
    // Open before the dialog, as the user's window is: it binds the session's keyboard only once the seat
    // announces one, which headless mutter's does at the session's first key.
    PipedProcess window({"/usr/bin/python3", GTK_TEXT_WINDOW}, desktop_->environment());
    PipedProcess press({"/usr/bin/python3", ATSPI_PRESS, "--tick", "Allow remote interaction", "Share"},
                       desktop_->environment());
    EXPECT_EQ(deliver(*probe, order), "pasted") << desktop_->logs() << deliveryLog();
    EXPECT_EQ(press.line(30s), "_Share Share");
    EXPECT_EQ(waitForFieldText(window, order), order) << desktop_->logs();
}

// GNOME's dialog shows at the launch, before any dictation; cancelled there and again at the first
// dictation, that dictation is copied, and the next one asks once more and types.
TEST_P(GnomePortalTypingTests, TheDialogShowsAtLaunchAndAfterACancelTheNextDictationAsksAgain) {
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(gtk3, atspi);
    const std::string order = "Order 48 blue folders for the new team.";
    const std::unique_ptr<PipedProcess> probe = startDelivery();
    ASSERT_TRUE(probe);
    {
        PipedProcess cancel({"/usr/bin/python3", ATSPI_PRESS, "Cancel"}, desktop_->environment());
        EXPECT_EQ(cancel.line(60s), "_Cancel Cancel") << "no dialog at the launch";
    }
    PipedProcess window({"/usr/bin/python3", GTK_TEXT_WINDOW}, desktop_->environment());
    {
        PipedProcess cancel({"/usr/bin/python3", ATSPI_PRESS, "Cancel"}, desktop_->environment());
        EXPECT_EQ(deliver(*probe, order), "copied") << deliveryLog();
        EXPECT_EQ(cancel.line(30s), "_Cancel Cancel") << "no dialog at the dictation";
    }
    PipedProcess share({"/usr/bin/python3", ATSPI_PRESS, "--tick", "Allow remote interaction", "Share"},
                       desktop_->environment());
    EXPECT_EQ(deliver(*probe, order), "pasted") << desktop_->logs() << deliveryLog();
    EXPECT_EQ(share.line(30s), "_Share Share");
    EXPECT_EQ(waitForFieldText(window, order), order) << desktop_->logs();
}

// The practice of the first run: the words go into the app's own field, a window of its Xwayland, with the
// earlier clipboard back. mutter hands its X clients the clipboard through a copy of its own, so the app
// never sees its own window take the text: the field showing the words tells it.
TEST_P(GnomePortalTypingTests, ADictationIntoTheAppsOwnFieldIsPastedWithTheEarlierClipboardBack) {
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(atspi);
    if (!programInstalled("xclip")) {
        GTEST_SKIP() << "xclip is not installed";
    }
    const auto xClipboard = [&] {
        return runProcess("/usr/bin/timeout", {"10", "xclip", "-o", "-selection", "clipboard"},
                          environmentChanges(desktop_->environment()))
            .output;
    };
    const std::unique_ptr<PipedProcess> probe = startDelivery("--own-field");
    ASSERT_TRUE(probe);
    PipedProcess press({"/usr/bin/python3", ATSPI_PRESS, "--tick", "Allow remote interaction", "Share"},
                       desktop_->environment());
    EXPECT_EQ(press.line(30s), "_Share Share");
    ASSERT_TRUE(
        runToSuccess({"sh", "-c", "printf %s \"$1\" | xclip -selection clipboard", "hold", earlierClipboard},
                     {desktop_->environment(), desktop_->home() / "xclip.log", {}}));
    ASSERT_TRUE(
        waitUntil([&] { return desktop_->activeApplications() == "destination-probe\n"; }, 30s, 100ms))
        << desktop_->activeApplications();
    // One the layout types, and one it cannot.
    std::string shown;
    for (const std::string& text : {std::string("Order 48 blue folders. "), dictation}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(deliver(*probe, text), "pasted") << deliveryLog();
        shown += text;
        EXPECT_EQ(probe->line(30s), "field: " + nlohmann::json(shown).dump()) << deliveryLog();
        EXPECT_TRUE(waitUntil([&] { return xClipboard() == earlierClipboard; }, 15s, 100ms)) << xClipboard();
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, GnomePortalTypingTests, ::testing::Values(Compositor::mutter),
                         PrivateDesktopTest::desktopName);

} // namespace
} // namespace tamsel::testing

namespace tamsel::testing {
namespace {

// Xwayland takes the keymap of the seat's latest keyboard: after the virtual keyboard typed keys with a
// keymap made for its text, that keymap has no Ctrl+V, so a window on Xwayland gets the words typed, never
// a stray "v".
class XwaylandKeymapTests : public WaylandTypingTests {};

TEST_P(XwaylandKeymapTests, AfterTypedKeysAWindowOnXwaylandIsTypedInto) {
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(gtk3);
    const std::unique_ptr<PipedProcess> probe = startDelivery();
    ASSERT_TRUE(probe);
    {
        // A line break is a key, so the whole text is typed key by key.
        PipedProcess window({"/usr/bin/python3", GTK_TEXT_WINDOW}, desktop_->environment());
        ASSERT_EQ(window.line(30s), "ready") << desktop_->logs();
        EXPECT_EQ(deliver(*probe, "Zwölf\n"), "pasted");
        EXPECT_EQ(waitForFieldText(window, "Zwölf"), "Zwölf");
    }
    PipedProcess window({"/usr/bin/env", "GDK_BACKEND=x11", "/usr/bin/python3", GTK_TEXT_WINDOW},
                        desktop_->environment());
    ASSERT_EQ(window.line(30s), "ready") << desktop_->logs();
    EXPECT_EQ(deliver(*probe, dictation), "pasted") << deliveryLog();
    EXPECT_EQ(waitForFieldText(window, dictation), dictation);
    EXPECT_EQ(road(), "virtualKeyboardTyping") << deliveryLog();
}

INSTANTIATE_TEST_SUITE_P(Desktops, XwaylandKeymapTests, ::testing::Values(Compositor::sway),
                         PrivateDesktopTest::desktopName);

} // namespace
} // namespace tamsel::testing

namespace tamsel::testing {
namespace {

// Plain text, for an X terminal reads bytes in whatever encoding its locale gives it.
const std::string terminalDictation = "Order 48 blue folders, then call Sam at 3.";
constexpr const char* earlierPrimary = "earlier selection";

// X terminals on Xwayland get what they get in an X11 session: xterm its Shift+Insert from the primary
// selection, lxterminal (GTK 3 on X11) its Ctrl+Shift+V, never the Ctrl+V that a terminal takes as a key
// of its own; the clipboard and the primary selection hold what they held before.
class XwaylandTerminalTests : public WaylandTypingTests {
protected:
    // The session's selections as its X clients see them, through the app's own Xwayland.
    bool holdSelection(const std::string& selection, const std::string& text) {
        return runToSuccess(
            {"sh", "-c", "printf %s \"$1\" | xclip -selection \"$2\"", "hold", text, selection},
            {desktop_->environment(), desktop_->home() / "xclip.log", {}});
    }

    std::string selection(const std::string& selection) const {
        return runProcess("/usr/bin/timeout", {"10", "xclip", "-o", "-selection", selection},
                          environmentChanges(desktop_->environment()))
            .output;
    }

    // The WM_CLASS of the window the X window manager calls active, as xprop prints it.
    std::string activeXWindowClass() const {
        const auto environment = environmentChanges(desktop_->environment());
        const std::string active =
            runProcess("/usr/bin/xprop", {"-root", "_NET_ACTIVE_WINDOW"}, environment).output;
        const std::size_t id = active.find("0x");
        if (id == std::string::npos) {
            return {};
        }
        const std::string window = active.substr(id, active.find_first_of(",\n", id) - id);
        return runProcess("/usr/bin/xprop", {"-id", window, "WM_CLASS"}, environment).output;
    }

    // Starts the terminal with `command` running the reader, and waits until it has the keyboard.
    pid_t startTerminal(const std::vector<std::string>& command, const std::string& windowClass) {
        const pid_t terminal =
            spawnProcess(command, {desktop_->environment(), desktop_->home() / "terminal.log", {}});
        const bool focused = waitUntil(
            [&] {
                return std::filesystem::exists(ready()) &&
                       activeXWindowClass().find(windowClass) != std::string::npos;
            },
            30s, 100ms);
        if (!focused) {
            stopProcess(terminal);
            return -1;
        }
        return terminal;
    }

    std::filesystem::path ready() const { return desktop_->home() / "terminal-ready"; }
    std::filesystem::path read() const { return desktop_->home() / "terminal-read"; }

    // The program in the terminal: it takes bytes as they come, raw, so that a stray control key
    // lands too, and keeps as many as the dictation has.
    std::string reader() const {
        return "stty raw -echo; : > '" + ready().string() + "'; head -c " +
               std::to_string(terminalDictation.size()) + " > '" + read().string() + "'";
    }

    // The earlier clipboard is copied as a user copies it, on the session's clipboard, where another
    // program can set it (mutter lets none: there on its Xwayland, which it keeps in step); the primary
    // selection on Xwayland, where the terminal reads it.
    void dictateInto(const std::vector<std::string>& command, const std::string& windowClass) {
        const bool waylandClipboard = GetParam() != Compositor::mutter;
        ASSERT_TRUE(waylandClipboard ? setClipboard(earlierClipboard)
                                     : holdSelection("clipboard", earlierClipboard));
        ASSERT_TRUE(holdSelection("primary", earlierPrimary));
        const std::unique_ptr<PipedProcess> probe = startDelivery();
        ASSERT_TRUE(probe);
        if (GetParam() == Compositor::mutter) {
            // GNOME's dialog shows as the app starts, in front of whatever opens next: a user answers it first.
            PipedProcess share({"/usr/bin/python3", ATSPI_PRESS, "--tick", "Allow remote interaction", "Share"},
                               desktop_->environment());
            ASSERT_EQ(share.line(60s), "_Share Share") << desktop_->logs();
        }
        const pid_t terminal = startTerminal(command, windowClass);
        ASSERT_GT(terminal, 0) << activeXWindowClass() << desktop_->logs();
        // The compositor has handed the session's clipboard on to the terminal's server.
        ASSERT_TRUE(waitUntil([&] { return selection("clipboard") == earlierClipboard; }, 15s, 100ms))
            << selection("clipboard");
        EXPECT_EQ(deliver(*probe, terminalDictation), "pasted") << deliveryLog();
        EXPECT_EQ(road(), "xwaylandPaste");
        EXPECT_TRUE(waitUntil(
            [&] { return std::filesystem::exists(read()) && readFile(read()) == terminalDictation; }, 30s))
            << (std::filesystem::exists(read()) ? readFile(read()) : "") << deliveryLog();
        EXPECT_TRUE(waitUntil([&] { return selection("primary") == earlierPrimary; }, 15s, 100ms))
            << selection("primary");
        // sway's window manager takes its Xwayland's clipboard over as the session's is put back, and the
        // app's own write after it cannot take it back: sway's Xwayland then reads it empty, as it did
        // before the terminal got its own chord.
        if (GetParam() != Compositor::sway) {
            EXPECT_TRUE(waitUntil([&] { return selection("clipboard") == earlierClipboard; }, 15s, 100ms))
                << selection("clipboard");
        }
        if (waylandClipboard) {
            EXPECT_TRUE(waitUntil([&] { return clipboard() == earlierClipboard; }, 15s, 100ms))
                << clipboard();
        }
        stopProcess(terminal);
    }
};

TEST_P(XwaylandTerminalTests, XtermPastesThePrimarySelection) {
    if (!programInstalled("xterm") || !programInstalled("xprop") || !programInstalled("xclip")) {
        GTEST_SKIP() << "xterm, xprop or xclip is not installed";
    }
    dictateInto({"xterm", "-fn", "fixed", "-T", "paste-target", "-e", "sh", "-c", reader()}, "XTerm");
}

TEST_P(XwaylandTerminalTests, LxterminalOnX11PastesTheClipboard) {
    if (!programInstalled("lxterminal") || !programInstalled("xprop") || !programInstalled("xclip")) {
        GTEST_SKIP() << "lxterminal, xprop or xclip is not installed";
    }
    dictateInto({"/usr/bin/env", "GDK_BACKEND=x11", "lxterminal", "--no-remote", "-t", "paste-target", "-e",
                 "sh -c \"" + reader() + "\""},
                "Lxterminal");
}

INSTANTIATE_TEST_SUITE_P(Desktops, XwaylandTerminalTests,
                         ::testing::Values(Compositor::sway, Compositor::kwin, Compositor::mutter),
                         PrivateDesktopTest::desktopName);

} // namespace
} // namespace tamsel::testing
