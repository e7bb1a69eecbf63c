// A long dictation on GNOME (mutter --headless with its own portal back end), into GTK windows on Wayland:
// pasted with one Ctrl+V through the portal's keys, from the portal's clipboard where GNOME's session
// shares it, else from the clipboard of the app's Xwayland, which mutter hands on to its Wayland windows;
// and the clipboard a program of the session held before comes back whole; into a window the accessibility
// bus does not show (foot), typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/Desktop/Wayland/DeliveryProbeTest.h"
#include "tests/Support/FieldTextWindow.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/PythonToolkits.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;

std::string hex(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : bytes) {
        text += std::string{digits[byte >> 4], digits[byte & 15]};
    }
    return text;
}

// Whether `after` offers every format `before` did, with the same bytes, and no mark that keeps it from
// clipboard histories that `before` lacked. mutter offers no data control: the earlier contents come back
// through Xwayland's clipboard, where the X names of text (STRING, TEXT, UTF8_STRING) join them. Qt serves
// that server's STRING, and so mutter a Wayland program's text/plain, in Latin-1 only: an earlier
// text/plain holding more than ASCII does not come back with its bytes, and is left out here.
bool keepsEveryFormat(const std::map<std::string, std::string>& before,
                      const std::map<std::string, std::string>& after) {
    for (const auto& [type, bytes] : before) {
        if (!after.count(type) || after.at(type) != bytes) {
            return false;
        }
    }
    for (const char* mark : {"org.nspasteboard.TransientType", "x-kde-passwordManagerHint"}) {
        if (after.count(mark) && !before.count(mark)) {
            return false;
        }
    }
    return true;
}

// GNOME asks, in its "Remote desktop" dialog, before an app may type: the test ticks "Allow remote
// interaction" and presses Share through the accessibility tree, as a user's clicks would.
class GnomeLongDictationTests : public DeliveryProbeTest {
protected:
    // The delivery, allowed to type: the session's first key gives the seat its keyboard and raises the
    // dialog, which is answered.
    std::unique_ptr<PipedProcess> startAllowedDelivery() {
        std::unique_ptr<PipedProcess> probe = startDelivery();
        if (!probe) {
            return nullptr;
        }
        PipedProcess press({"/usr/bin/python3", ATSPI_PRESS, "--tick", "Allow remote interaction", "Share"},
                           desktop_->environment());
        EXPECT_EQ(deliver(*probe, "a"), "pasted") << deliveryLog();
        EXPECT_EQ(press.line(30s), "_Share Share");
        return probe;
    }
};

// 500 characters whose keys would come out of order if a run of them overtook one another (capitals,
// shifted signs, doubled letters), and one the US layout lacks, land whole and in order in GTK 3 and GTK 4
// fields. What the user copied before in another program, in text, HTML and a format only that program
// knows, comes back in every format with its bytes, to Wayland and X programs alike, unmarked.
TEST_P(GnomeLongDictationTests, LandsWholeAndInOrderWithTheEarlierClipboardBack) {
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(gtk3, gtk4, atspi);
    if (!programInstalled("xclip") || !programInstalled("wl-paste")) {
        GTEST_SKIP() << "xclip or wl-clipboard is not installed";
    }
    std::string text;
    while (text.size() < 500) {
        text += "Book 33 ROOMS (see Aaron's \"Tall Trees\" list!) & add 7 ~odd~ keepers; ok? #{x}|y_z=1+2. ";
    }
    text = text.substr(0, 499) + "\u00e9";
    const std::unique_ptr<PipedProcess> probe = startAllowedDelivery();
    ASSERT_TRUE(probe);
    ASSERT_TRUE(portalClipboardShared().is_boolean()) << deliveryLog();
    // GNOME's portal starts some sessions sharing its clipboard and some not.
    const char* road =
        portalClipboardShared().get<bool>() ? "portalClipboardPaste" : "xwaylandClipboardPaste";
    const struct {
        const char* name;
        const char* script;
        const char* accessibleName;
    } windows[] = {
        {"GTK 3", GTK_TEXT_WINDOW, "gtk-text-window.py"},
        {"GTK 4", GTK4_TEXT_WINDOW, "gtk4-text-window.py"},
    };
    for (const auto& item : windows) {
        SCOPED_TRACE(item.name);
        PipedProcess holder({"/usr/bin/python3", GTK4_CLIPBOARD_HOLDER, "text/plain;charset=utf-8",
                             hex("earlier Grüße"), "text/html", hex("<b>earlier</b> Grüße"),
                             "application/x-tamsel-note", hex(std::string("\x00\x01\xfe note", 8))},
                            desktop_->environment());
        ASSERT_EQ(holder.line(30s), "held") << desktop_->logs();
        Offered wayland;
        ASSERT_TRUE(waitUntil(
            [&] { return (wayland = waylandClipboard()).count("application/x-tamsel-note"); }, 15s, 100ms))
            << described(wayland);
        const Offered x = xClipboard();
        PipedProcess window({"/usr/bin/python3", item.script}, desktop_->environment());
        ASSERT_EQ(window.line(30s), "ready") << desktop_->logs();
        ASSERT_TRUE(waitUntil(
            [&] { return desktop_->activeApplications() == std::string(item.accessibleName) + "\n"; }, 30s,
            100ms));

        EXPECT_EQ(deliver(*probe, text), "pasted") << desktop_->logs() << deliveryLog();
        EXPECT_EQ(this->road(), road) << deliveryLog();
        EXPECT_EQ(waitForFieldText(window, text), text) << desktop_->logs();
        Offered waylandAfter;
        EXPECT_TRUE(waitUntil([&] { return keepsEveryFormat(wayland, waylandAfter = waylandClipboard()); },
                              15s, 100ms))
            << "before:\n"
            << described(wayland) << "after:\n"
            << described(waylandAfter);
        Offered xAfter;
        EXPECT_TRUE(waitUntil([&] { return keepsEveryFormat(x, xAfter = xClipboard()); }, 15s, 100ms))
            << "before:\n"
            << described(x) << "after:\n"
            << described(xAfter);
        window.writeLine("quit");
        holder.writeLine("quit");
    }
}

// foot shows itself to no accessibility bus, so the chord it pastes with is unknown, and it passes Ctrl+V
// on to its program as a key: a long dictation into it is typed whole, with no stray key before it, where
// a paste would leave a ^V in the terminal and the words only on the clipboard.
TEST_P(GnomeLongDictationTests, IsTypedIntoAWindowTheAccessibilityBusDoesNotShow) {
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(atspi);
    if (!programInstalled("foot")) {
        GTEST_SKIP() << "foot is not installed";
    }
    std::string text;
    while (text.size() < 500) {
        text += "Ship 25 CRATES of pears (not 52!) to Dana's shop by noon; call #4 if late? ";
    }
    text = text.substr(0, 500);
    const std::unique_ptr<PipedProcess> probe = startAllowedDelivery();
    ASSERT_TRUE(probe);
    ASSERT_EQ(portalClipboardShared(), false) << "GNOME's portal shares its clipboard: no Xwayland road";

    // Raw and silent, as an editor or a password prompt: every byte the terminal sends goes to the file.
    const std::filesystem::path typed = desktop_->home() / "typed-in-foot";
    const pid_t terminal = spawnProcess({"foot", "sh", "-c",
                                         "stty raw -echo; printf ready > '" + typed.string() +
                                             ".ready'; exec cat > '" + typed.string() + "'"},
                                        {desktop_->environment(), desktop_->home() / "foot.log", {}});
    const auto shown = [&typed] { return std::filesystem::exists(typed) ? readFile(typed) : std::string(); };
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(typed.string() + ".ready"); }, 30s));
    // A terminal tells nothing of its focus: a short word, typed, shows once foot has the keyboard.
    ASSERT_TRUE(waitUntil([&] { return deliver(*probe, "k") == "pasted" && !shown().empty(); }, 30s, 500ms))
        << desktop_->logs();
    // What came after those words, one of which may still be on its way.
    const auto afterTheWords = [&shown] {
        const std::string all = shown();
        return all.substr(std::min(all.find_first_not_of('k'), all.size()));
    };

    EXPECT_EQ(deliver(*probe, text), "pasted") << copyCause() << deliveryLog();
    EXPECT_EQ(road(), "portalTyping");
    std::string after;
    EXPECT_TRUE(waitUntil([&] { return (after = afterTheWords()) == text; }, 30s))
        << described({{"foot", after}});
    stopProcess(terminal);
}

INSTANTIATE_TEST_SUITE_P(Desktops, GnomeLongDictationTests,
                         ::testing::Values(PrivateDesktop::Session::mutter), PrivateDesktopTest::desktopName);

} // namespace
} // namespace tamsel::testing
