// Pasting into real terminals on a private X server: the text reaches the program that reads the
// terminal, and the clipboard and the primary selection hold what they held before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Support/PipedProcess.h"
#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/StartOrSkip.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/WaitUntil.h"
#include "tests/Support/X11Screen.h"

namespace tamsel {
namespace {

const std::string dictated = "hello from dictation";

std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::stringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

// Gives a selection of the X server to an xclip that serves `text` until another program takes it.
bool hold(const std::string& selection, const std::string& text) {
    return testing::runToSuccess(
        {"sh", "-c", "printf %s \"$1\" | xclip -selection \"$2\"", "hold", text, selection});
}

// The program inside the terminal: it takes keys as they come, says it is ready, and keeps what it
// reads until it has as many bytes as the dictated text.
std::string reader(const std::filesystem::path& ready, const std::filesystem::path& read) {
    return "stty -icanon -echo; : > " + ready.string() + "; head -c " + std::to_string(dictated.size()) +
           " > " + read.string();
}

class TerminalPasteTest : public ::testing::Test {
protected:
    // Starts the terminal (its command given the reader's script), focuses it, pastes the dictated text
    // and checks what the reader got and what the selections hold afterwards.
    void pasteInto(const std::string& program,
                   const std::function<std::vector<std::string>(const std::string&)>& command) {
        if (!testing::programInstalled(program)) {
            GTEST_SKIP() << program << " is not installed";
        }
        TAMSEL_START_OR_SKIP(desktop, testing::PrivateDesktop, {.accessibilityBus = false, .entered = true});
        ASSERT_TRUE(screen.openScreen(std::getenv("DISPLAY")));
        ASSERT_TRUE(hold("clipboard", "copied before"));
        ASSERT_TRUE(hold("primary", "selected before"));
        const std::filesystem::path ready = directory.path() / "ready";
        const std::filesystem::path read = directory.path() / "read";
        // The terminal itself is not read through the accessibility bus.
        terminal = testing::spawnProcess(command(reader(ready, read)), {{"NO_AT_BRIDGE=1"}, {}, {}});
        ASSERT_GT(terminal, 0);
        const auto window = screen.waitForWindow("paste-target");
        ASSERT_TRUE(window);
        ASSERT_TRUE(testing::waitUntil([&] { return std::filesystem::exists(ready); }));
        screen.focus(window->id);

        testing::PipedProcess probe({DESTINATION_PROBE, "paste", dictated});
        ASSERT_EQ(probe.line(), "delivered");
        EXPECT_TRUE(testing::waitUntil([&] { return contentsOf(read) == dictated; })) << contentsOf(read);
        // The paster serves the earlier contents once it has put them back, for as long as it runs.
        EXPECT_TRUE(testing::waitUntil([&] {
            return screen.clipboard() == "copied before" && screen.primarySelection() == "selected before";
        })) << screen.clipboard()
            << " / " << screen.primarySelection();
        probe.closeInput();
        EXPECT_EQ(probe.status(), 0);
    }

    void TearDown() override {
        if (terminal > 0) {
            testing::stopProcess(terminal);
        }
        screen.closeScreen();
    }

    std::unique_ptr<testing::PrivateDesktop> desktop;
    testing::X11Screen screen;
    testing::TemporaryDirectory directory;
    pid_t terminal = -1;
};

// Its stock binding is Shift+Insert, which pastes the primary selection.
TEST_F(TerminalPasteTest, AnXtermGetsTheTextThroughThePrimarySelection) {
    pasteInto("xterm", [](const std::string& script) {
        return std::vector<std::string>{"xterm", "-fn", "fixed", "-T",  "paste-target",
                                        "-e",    "sh",  "-c",    script};
    });
}

// Ctrl+Shift+V, which pastes the clipboard.
TEST_F(TerminalPasteTest, LxterminalGetsTheTextThroughTheClipboard) {
    pasteInto("lxterminal", [](const std::string& script) {
        return std::vector<std::string>{"lxterminal",   "--no-remote", "-t",
                                        "paste-target", "-e",          "sh -c '" + script + "'"};
    });
}

} // namespace
} // namespace tamsel
