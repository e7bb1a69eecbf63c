// The hotkey-probe tool run as a program on a private X server.
#include <gtest/gtest.h>

#include "tests/Core/Dictation/Shortcuts/ShortcutTestKeys.h"
#include "tests/Desktop/X11/FocusedWindow.h"
#include "tests/Desktop/X11/X11TestServer.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/ScopedEnvironment.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;

// The probe with a pipe on its standard input and one on its standard output.
class ProbeProcess : public testing::PipedProcess {
public:
    explicit ProbeProcess(const std::vector<std::string>& arguments) : PipedProcess(command(arguments)) {}

private:
    // Static, because it runs to build the base class's argument, before any part of this object
    // exists.
    static std::vector<std::string> command(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{HOTKEY_PROBE};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return command;
    }
};

// Each case is a shortcut's spec with all the lines the probe should print for it, and each gets a
// probe process of its own.
TEST(HotkeyProbeTest, DescribesAShortcutAndWhatEachSlotSaysToIt) {
    std::unique_ptr<testing::XvfbServer> server;
    TAMSEL_START_XVFB(server);
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"ctrl+opt+space", {"text: Ctrl+Alt+Space", "hold: allowed", "toggle: allowed"}},
        {"right-ctrl",
         {"text: Right Ctrl", "hold: allowed",
          "toggle: Toggle needs a key with its modifiers, so a stray tap can't leave the mic on."}},
        {"ctrl+shift+k",
         {"text: Ctrl+Shift+K", "hold: Ctrl shortcuts belong to the app you're in. Add Alt or Super.",
          "toggle: Ctrl shortcuts belong to the app you're in. Add Alt or Super."}},
        {"hyper+a", {"no shortcut"}},
    };
    for (const auto& [spec, lines] : cases) {
        ProbeProcess probe({"describe", spec});
        for (const std::string& expected : lines) {
            EXPECT_EQ(probe.line(), expected) << spec;
        }
        // An empty line here means that nothing follows the expected output.
        EXPECT_EQ(probe.line(), "") << spec;
        // The case with a single line is the spec that names no shortcut, and there the probe ends
        // with 1. The others have three lines and end with 0.
        EXPECT_EQ(probe.status(), lines.size() == 1 ? 1 : 0) << spec;
    }
}

TEST(HotkeyProbeTest, PrintsEachEventUntilItsInputEnds) {
    std::unique_ptr<testing::XvfbServer> server;
    TAMSEL_START_XVFB(server);
    testing::IsolatedHome home;
    std::string whyNot;
    const auto window = testing::FocusedWindow::open(whyNot);
    ASSERT_NE(window, nullptr) << whyNot;
    ProbeProcess probe({"--listening"});
    // Keys typed before the probe reports this could go by unheard, so the typing waits for it.
    ASSERT_EQ(probe.line(), "installed");
    // A chord of one key is a press and its release, which gives both holdPressed and
    // holdReleased.
    window->chord({testing::keys::rightCtrl});
    // Three keys go down but only one line is expected: Left Ctrl and Left Alt on the way to Space
    // must print nothing, or the reads below would be out of step.
    window->chord({testing::keys::leftCtrl, testing::keys::leftAlt, testing::keys::space});
    window->chord({testing::keys::escape});
    EXPECT_EQ(probe.line(), "holdPressed");
    EXPECT_EQ(probe.line(), "holdReleased");
    EXPECT_EQ(probe.line(), "toggled(duringHold: false)");
    EXPECT_EQ(probe.line(), "cancelled");
    // The end of its input is what tells the probe to finish, and it should do so with status 0.
    probe.closeInput();
    EXPECT_EQ(probe.status(), 0);
}

} // namespace
} // namespace tamsel
